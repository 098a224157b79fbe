#pragma once
// The number rules of the credits views: credit amounts in the interface language's number style,
// model sizes in binary units, and the text of a spending cap as the user types it and as a stored
// cap is put back into a field. Pure functions, callable from any thread.
#include "QuilKit/Foundation/QuilLanguage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quil {

struct QuilLimitInput {
    bool valid = false;
    // None means "no cap" (an empty field or 0).
    std::optional<double> value;
    bool operator==(const QuilLimitInput&) const = default;
};

namespace QuilCreditsUIFormatter {

// Grouped in the language's style, without a unit. Below 100: up to two fraction digits, or up to
// one when the amount is within 0.005 of a whole number; from 100 on, whole numbers. Negative and
// non-finite amounts count as 0.
std::string formatCredits(double amount, QuilLanguage language);
// "%.1f GB" from one binary gigabyte on, else "%.0f MB"; empty below one byte.
std::string formatBytes(std::int64_t bytes);
// A typed cap: blanks around it and spaces inside are ignored and a comma is a decimal mark.
// Empty or 0 is a valid "no cap"; negative, non-numeric, infinite or not-a-number input is invalid.
QuilLimitInput parseLimitInput(std::string_view text);
// A stored cap for an input field: empty for none, 0 or less, or non-finite; a near-whole value as
// plain digits; otherwise two decimals.
std::string editableNumberText(std::optional<double> value);

}  // namespace QuilCreditsUIFormatter
}  // namespace quil
