/*
 * Passes both wordings and the current language to screenText, which picks the one shown.
 */
#include "Hivelo/Screens/StudioScreenModel.h"

#include "Hivelo/Screens/OverviewCardFigures.h"

namespace hivelo {

std::string StudioScreenModel::text(std::string_view en, std::string_view tr) const {
    return screenText(en, tr, language());
}

}  // namespace hivelo
