#pragma once
// What the Rules & Settings tab shows and how its controls step, apart from the widgets: value
// labels in both languages, the steppers' ranges, the refresh-interval segments, palette names,
// the shortcut reminder and the protected-identifier list edits.
#include "HiveloCore/Configuration/HiveloConfiguration.h"
#include "HiveloCore/Memory/DynamicLimitsProfile.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "platform/login_items.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hivelo {

// A stepper's closed range and step. An upper bound below the lower one is raised to it, so a
// range is never inverted.
struct SettingsStepRange {
    std::int64_t lower = 0;
    std::int64_t upper = 0;
    std::int64_t step = 1;

    static SettingsStepRange of(std::int64_t lower, std::int64_t upper, std::int64_t step);
    // One step up (+1) or down (-1) from `value`, kept inside the range.
    std::int64_t stepped(std::int64_t value, int direction) const;
    bool canStep(std::int64_t value, int direction) const { return stepped(value, direction) != value; }
    bool operator==(const SettingsStepRange&) const = default;
};

// Ranges of the automatic freezer's and the general card's steppers; the dynamic upper bounds
// come from the limits of the moment.
SettingsStepRange idleMinutesRange();
SettingsStepRange minAppMemoryRange(const DynamicLimitsProfile& limits);
SettingsStepRange maxConcurrentFrozenRange(const DynamicLimitsProfile& limits);
SettingsStepRange cpuGuardRange();
SettingsStepRange swapReserveRange(const DynamicLimitsProfile& limits);
inline constexpr int kTriggerSliderMinimum = 50, kTriggerSliderMaximum = 95;

// A stored percentage or threshold as a whole number, truncated toward zero; any double gives a
// text (a hand-edited file may hold anything).
std::string wholeNumberText(double value);

// Value labels of the automatic freezer card; Turkish puts the percent sign before the number.
std::string triggerThresholdLabel(double percent, quil::QuilLanguage language);
std::string idleTimeLabel(std::int64_t minutes, quil::QuilLanguage language);
std::string minAppMemoryLabel(std::int64_t megabytes, quil::QuilLanguage language);
std::string maxConcurrentFrozenLabel(std::int64_t apps, quil::QuilLanguage language);
std::string cpuGuardLabel(double percent, quil::QuilLanguage language);
std::string swapReserveLabel(std::int64_t gigabytes, quil::QuilLanguage language);

// The refresh-interval segments, texts the same in every language.
struct IntervalSegment {
    std::string_view title;
    double seconds;
};
inline constexpr std::array<IntervalSegment, 4> kIntervalSegments{
    {{"1s", 1.0}, {"2s", 2.0}, {"3s", 3.0}, {"5s", 5.0}}};
// The segment of exactly this interval; none for any other value.
std::optional<std::size_t> selectedIntervalSegment(double seconds);

// The raw value without "deep" ("deepCobalt" -> "Cobalt"), the same in every language.
std::string paletteDisplayName(quil::QuilProductPalette palette);

// The global shortcuts as this desktop spells them.
std::string shortcutReminderText();
// Why the reminder's keys do nothing in this session, if they don't: global hot keys are X11 key
// grabs, which a Wayland session or one without a display refuses.
std::optional<std::string> hotKeysUnavailableText(platform::DisplayServer server, quil::QuilLanguage language);

// "5 bundle IDs".
std::string protectedCountText(std::size_t count);
// The list with the typed identifier appended, trimmed of white space and line breaks; none when
// it is empty after trimming or already listed (exact, case-sensitive comparison).
std::optional<std::vector<std::string>> addingProtectedBundleID(const std::vector<std::string>& list,
                                                                 std::string_view typed);
// The list without any entry equal to `id`, the others in order.
std::vector<std::string> removingProtectedBundleID(const std::vector<std::string>& list, const std::string& id);

}  // namespace hivelo
