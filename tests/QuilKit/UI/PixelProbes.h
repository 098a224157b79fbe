#pragma once
// Colour comparisons for pixel probes: a colour laid over another at an opacity, and a tolerant
// match that says what it got.
#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace uitest {

// `top` at opacity `alpha` over the opaque `base`.
inline QColor over(QColor base, QColor top, double alpha) {
    auto ch = [&](int b, int t) { return static_cast<int>(std::lround(b + (t - b) * alpha)); };
    return QColor(ch(base.red(), top.red()), ch(base.green(), top.green()), ch(base.blue(), top.blue()));
}

inline ::testing::AssertionResult near(QColor actual, QColor expected, int tolerance) {
    const int d = std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                            std::abs(actual.blue() - expected.blue())});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.red() << "," << actual.green() << "," << actual.blue()
                                         << ") expected (" << expected.red() << "," << expected.green() << ","
                                         << expected.blue() << ")";
}

}  // namespace uitest
