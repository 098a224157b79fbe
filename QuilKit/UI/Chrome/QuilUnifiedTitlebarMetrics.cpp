/*
 * Turns measured window-button geometry into titlebar metrics, using fixed values in full screen
 * and fallbacks for any measurement of 0 or less.
 */
#include "QuilKit/UI/Chrome/QuilUnifiedTitlebarMetrics.h"

#include <cmath>

namespace quil {

QuilUnifiedTitlebarMetrics QuilUnifiedTitlebarMetrics::calculate(double trafficLightMaxX, double trafficLightCenterY,
                                                                 double trafficLightBottomY, bool isFullScreen,
                                                                 double fullscreenLeading, double gap,
                                                                 double sidebarVerticalGap) {
    if (isFullScreen) return {fullscreenLeading, 26, 0, fullscreenLeading, true};
    // A right edge of 68.4 with a gap of 14 gives ceil(82.4) = 83.
    const double leading = trafficLightMaxX > 0 ? std::ceil(trafficLightMaxX + gap) : fallbackLeadingClearance;
    const double centre = trafficLightCenterY > 0 ? trafficLightCenterY : 26;
    // The measuring fallback for the bottom is 23, not the 33 of the unmeasured default.
    const double bottom = trafficLightBottomY > 0 ? trafficLightBottomY : 23;
    // The sidebar inset builds on the bottom: an unmeasured bottom with a gap of 14 gives ceil(23
    // + 14) = 37.
    return {leading, centre, bottom, std::ceil(bottom + sidebarVerticalGap), false};
}

}  // namespace quil
