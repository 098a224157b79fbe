#pragma once
// The five tabs of the studio window. The selection is not persisted: every launch starts on
// the overview. The window gives the tabs their titles and symbols.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace hivelo {

enum class RAMStudioTab { overview, appFreezer, activeOffload, diskLab, settings };

inline constexpr std::array<RAMStudioTab, 5> kAllRAMStudioTabs{RAMStudioTab::overview, RAMStudioTab::appFreezer,
                                                               RAMStudioTab::activeOffload, RAMStudioTab::diskLab,
                                                               RAMStudioTab::settings};

// The case name, which is also the tab's id.
std::string rawValue(RAMStudioTab tab);
// Exactly the five raw values, letter case included; none for any other text.
std::optional<RAMStudioTab> ramStudioTabFromRawValue(std::string_view raw);

}  // namespace hivelo
