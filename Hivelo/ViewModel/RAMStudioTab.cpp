/*
 * Maps each tab to its case-name text and back; the reverse lookup tries every tab's text in turn,
 * so there is only one table to keep in step.
 */
#include "Hivelo/ViewModel/RAMStudioTab.h"

namespace hivelo {

std::string rawValue(RAMStudioTab tab) {
    switch (tab) {
        case RAMStudioTab::overview: return "overview";
        case RAMStudioTab::appFreezer: return "appFreezer";
        case RAMStudioTab::activeOffload: return "activeOffload";
        case RAMStudioTab::diskLab: return "diskLab";
        case RAMStudioTab::settings: return "settings";
    }
    // Reached only for a value outside the five cases, such as one cast from an integer; it falls
    // back to the overview's text.
    return "overview";
}

std::optional<RAMStudioTab> ramStudioTabFromRawValue(std::string_view raw) {
    for (RAMStudioTab tab : kAllRAMStudioTabs)
        if (rawValue(tab) == raw) return tab;
    return std::nullopt;
}

}  // namespace hivelo
