/*
 * Implements the screen model's two shared helpers: a configuration edit that assigns only on a
 * real change, and the language's text pick.
 */
#include "Hivelo/Screens/Shared/StudioScreenModel.h"

#include "Hivelo/Screens/Shared/OverviewCardFigures.h"

namespace hivelo {

void StudioScreenModel::modifyConfig(const std::function<void(HiveloConfiguration&)>& change) {
    HiveloConfiguration copy = config();
    change(copy);
    // Comparing first means an edit that changes nothing never reaches setConfig and its save.
    if (copy != config()) setConfig(std::move(copy));
}

std::string StudioScreenModel::text(std::string_view en, std::string_view tr) const {
    return screenText(en, tr, language());
}

}  // namespace hivelo
