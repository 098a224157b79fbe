#pragma once
// Where a one-line label's text baseline lies in another widget's coordinates, as QLabel draws
// it: the text's line box placed in the contents rectangle by the label's vertical alignment.
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>

namespace aiviewstest {

inline int firstBaseline(const QLabel* label, const QWidget* in) {
    const QRect box = label->contentsRect();
    const QFontMetrics metrics(label->font());
    int top = box.top();
    const Qt::Alignment v = label->alignment() & Qt::AlignVertical_Mask;
    if (v & Qt::AlignBottom) top = box.bottom() + 1 - metrics.height();
    else if (!(v & Qt::AlignTop)) top = box.top() + (box.height() - metrics.height()) / 2;
    return label->mapTo(in, QPoint(0, top + metrics.ascent())).y();
}

}  // namespace aiviewstest
