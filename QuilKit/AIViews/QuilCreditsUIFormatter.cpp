/*
 * Turns credit amounts, byte counts and spending-cap text into display strings, and cap text back
 * into numbers. formatCredits rounds with the language's QLocale and then trims trailing zeros.
 * parseLimitInput and editableNumberText are a matched pair: one reads what the user typed into an
 * optional cap, the other writes a stored cap back as editable text.
 */
#include "QuilKit/AIViews/QuilCreditsUIFormatter.h"

#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "QuilKit/UI/Language/QuilLanguageEnvironment.h"

#include <QLocale>

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace quil::QuilCreditsUIFormatter {

std::string formatCredits(double amount, QuilLanguage language) {
    const double value = std::isfinite(amount) && amount > 0 ? amount : 0;
    int minDigits = 0;
    int maxDigits = 0;
    // From 100 on, both counts stay 0, so 150.6 prints as "151".
    if (value < 100) {
        // Example: 12.004 is near whole, so it prints with one digit as "12.0" and then trims to
        // "12". 3.5 gets two digits, "3.50", and trims to "3.5".
        const bool nearWhole = std::fabs(value - std::round(value)) < 0.005;
        minDigits = nearWhole ? 0 : 1;
        maxDigits = nearWhole ? 1 : 2;
    }
    const QLocale locale = ui::qtLocale(language);
    QString text = locale.toString(value, 'f', maxDigits);
    if (text.isEmpty()) return fmt::format("{:.1f}", value);
    // Trailing zeros beyond the least number of fraction digits go, and the mark with them.
    const QString mark = locale.decimalPoint();
    const qsizetype markAt = text.lastIndexOf(mark);
    if (markAt >= 0) {
        const QString zero = locale.zeroDigit();
        qsizetype end = text.size();
        const qsizetype keepUntil = markAt + mark.size() + minDigits;
        while (end > keepUntil && text.mid(end - zero.size(), zero.size()) == zero) end -= zero.size();
        // No fraction digit was kept, so the mark itself is cut as well.
        if (end == markAt + mark.size()) end = markAt;
        text.truncate(end);
    }
    return text.toStdString();
}

std::string formatBytes(std::int64_t bytes) {
    if (bytes < 1) return {};
    // 1073741824 is 2^30, so 1610612736 bytes give "1.5 GB" and 524288000 bytes give "500 MB".
    const double gigabytes = static_cast<double>(bytes) / 1073741824.0;
    if (gigabytes >= 1) return fmt::format("{:.1f} GB", gigabytes);
    return fmt::format("{:.0f} MB", static_cast<double>(bytes) / 1048576.0);
}

QuilLimitInput parseLimitInput(std::string_view text) {
    const std::string trimmed = unicode::trimmedWhitespaceAndNewlines(text);
    if (trimmed.empty()) return {true, std::nullopt};
    std::string compact;
    for (const char c : trimmed) {
        if (c == ' ') continue;
        compact.push_back(c == ',' ? '.' : c);
    }
    // from_chars reads the C locale's syntax whatever the process locale is, but takes no '+'.
    std::string_view digits = compact;
    // A lone "+", or a sign right after it, is left in place, so "+" and "+-1" both fail to parse.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '+' && digits[1] != '-') digits.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return {false, std::nullopt};
    if (!std::isfinite(value) || value < 0) return {false, std::nullopt};
    // A typed "-0" lands here too, since -0.0 is not below 0.
    if (value == 0) return {true, std::nullopt};
    return {true, value};
}

std::string editableNumberText(std::optional<double> value) {
    if (!value || !std::isfinite(*value) || *value <= 0) return {};
    const double whole = std::round(*value);
    // 2^63 and above cannot be written as a 64-bit whole number; they keep the decimal form.
    if (std::fabs(*value - whole) < 0.005 && whole < 9223372036854775808.0) {
        return fmt::format("{}", static_cast<std::int64_t>(whole));
    }
    return fmt::format("{:.2f}", *value);
}

}  // namespace quil::QuilCreditsUIFormatter
