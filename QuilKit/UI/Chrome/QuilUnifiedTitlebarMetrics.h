#pragma once
// Where the window buttons of a unified title bar sit, as content that runs up under them needs
// to know: how much room to leave on the leading side, the buttons' centre line and bottom, and
// the top inset of a full-height sidebar. Lengths are points from the window's top-left corner.
namespace quil {

enum class QuilUnifiedTitlebarMode {
    // The window carries the kit's toolbar; a header row runs across the title strip beside the buttons.
    unifiedHeader,
    // No kit toolbar; content such as a sidebar runs the full height of the window under the buttons.
    fullHeightSidebar,
};

struct QuilUnifiedTitlebarMetrics {
    double leadingClearance = 93;
    double trafficLightCenterY = 26;
    double trafficLightBottomY = 33;
    double sidebarTopClearance = 37;
    bool isFullScreen = false;

    static constexpr double standardHeight = 52;
    static constexpr double fallbackLeadingClearance = 93;
    static constexpr double fullscreenLeadingMargin = 16;
    static constexpr double trafficLightGap = 14;
    static constexpr double sidebarTrafficLightVerticalGap = 14;

    // What content sees before any window has been measured: (93, 26, 33, 37, false).
    static QuilUnifiedTitlebarMetrics defaultValue() { return {}; }

    // From the buttons' raw right edge, centre and bottom. In full screen the raw values are
    // ignored; otherwise a value of 0 or less takes its fallback (93, 26 and 23), and the two
    // clearances are rounded up to whole points.
    static QuilUnifiedTitlebarMetrics calculate(double trafficLightMaxX, double trafficLightCenterY,
                                                double trafficLightBottomY, bool isFullScreen,
                                                double fullscreenLeading, double gap, double sidebarVerticalGap);

    bool operator==(const QuilUnifiedTitlebarMetrics&) const = default;
};

}  // namespace quil
