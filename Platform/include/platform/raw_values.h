#pragma once
// The raw values of an enumeration in one table: each case once, with the text that stands for
// it in files, defaults and messages. An enumeration makes its table known to the JSON record
// coding (platform/json_fields.h) by a function `rawValuesOf(Enum)` beside it:
//
//   inline constexpr auto kPoolAllocationModeRawValues = platform::rawValues<PoolAllocationMode>({
//       {PoolAllocationMode::sparse, "sparse"},
//       {PoolAllocationMode::preallocated, "preallocated"},
//   });
//   constexpr const auto& rawValuesOf(PoolAllocationMode) { return kPoolAllocationModeRawValues; }
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace platform {

template <class Enum, std::size_t N>
class RawValues {
public:
    struct Case {
        Enum value;
        std::string_view raw;
    };

    constexpr explicit RawValues(std::array<Case, N> cases) : cases_(cases) {}

    // The case's raw value; a value outside the table reads as the first case.
    constexpr std::string_view rawValue(Enum value) const {
        for (const auto& c : cases_)
            if (c.value == value) return c.raw;
        return cases_[0].raw;
    }

    // Exactly one of the raw values (case-sensitive); none for any other text.
    constexpr std::optional<Enum> fromRawValue(std::string_view raw) const {
        for (const auto& c : cases_)
            if (c.raw == raw) return c.value;
        return std::nullopt;
    }

    // The cases in table order.
    constexpr std::array<Enum, N> allCases() const {
        std::array<Enum, N> all{};
        for (std::size_t i = 0; i < N; ++i) all[i] = cases_[i].value;
        return all;
    }

    constexpr const std::array<Case, N>& cases() const { return cases_; }

private:
    std::array<Case, N> cases_;
};

template <class Enum, std::size_t N>
constexpr RawValues<Enum, N> rawValues(const std::pair<Enum, std::string_view> (&cases)[N]) {
    std::array<typename RawValues<Enum, N>::Case, N> table{};
    for (std::size_t i = 0; i < N; ++i) table[i] = {cases[i].first, cases[i].second};
    return RawValues<Enum, N>(table);
}

}  // namespace platform
