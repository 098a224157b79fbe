#pragma once
// The studio window's root view. Everything the window shows hangs from it: the header bar, the
// suite quick-actions strip, the offload banner while one is up, the sidebar and the selected
// tab's screen, the toast and the two sheets (Version & Logs, the app memory inspector). It keeps
// no state of its own: it reads the screens' model and calls it.
//
// While the model says the window is hidden it holds nothing at all; what it shows again is
// built afresh. A tab's screen is built afresh whenever its tab is selected, so screens with local
// state (the App Freezer's filters) start clean after a tab switch. Anything else a published
// change only sets on the widgets there (ModelBinding.h): the banner and the toast stay the same
// widgets while they show, and the banner is hidden, not deleted, between offloads.
//
// The sheets are drawn inside the window over a dimmed backdrop that takes the clicks meant for
// the window under them; each writes its closing back to the model.
#include "Hivelo/Screens/Shared/StudioScreenModel.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;
class QVariantAnimation;

namespace quil {
class QuilGroundBackground;
class QuilOffloadProgressBanner;
class QuilSuiteQuickActionsEnvironment;
class QuilSuiteQuickActionsStrip;
class QuilToastBanner;
class QuilUnifiedTitlebarFrame;
class QuilVersionAndLogsView;
}  // namespace quil

namespace hivelo {

class AppMemoryInspectorSheet;
class StudioHeaderBar;

class MainRAMStudioView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kWideBodyWidth = 1060;
    static constexpr double kWideSidebarWidth = 232, kNarrowSidebarWidth = 196;
    static constexpr int kToastBottomInset = 18;
    static constexpr int kToastAnimationMilliseconds = 200;
    static constexpr int kBannerHPad = 14, kBannerVPad = 8;
    static constexpr QSize kVersionSheetMinimum{680, 540};

    // `suiteEnvironment` none: the suite as the system has it (tests and the gallery script one).
    explicit MainRAMStudioView(StudioScreenModel& model, QWidget* parent = nullptr,
                               quil::QuilSuiteQuickActionsEnvironment* suiteEnvironment = nullptr);
    ~MainRAMStudioView() override;

    // 232 points from a body 1060 points wide, else 196.
    static double sidebarWidth(double bodyWidth);

    // Shows the model's state now (a change of the model does so on the next pass).
    void refresh();

    // Keeps the window's title bar unified, shown or hidden.
    quil::QuilUnifiedTitlebarFrame* titlebarFrame() const { return frame_; }
    // What is built now; all null while the window is hidden.
    quil::QuilGroundBackground* ground() const { return ground_; }
    // Header, dividers, strip, banner row and body, top to bottom.
    QWidget* contentColumn() const { return column_; }
    StudioHeaderBar* header() const { return header_; }
    quil::QuilSuiteQuickActionsStrip* suiteStrip() const { return strip_; }
    quil::QuilOffloadProgressBanner* offloadBanner() const { return banner_; }
    // The container the sidebar fills.
    QWidget* sidebarContainer() const { return sidebarBox_; }
    QWidget* tabContent() const { return tabContent_; }
    std::optional<RAMStudioTab> shownTab() const { return shownTab_; }
    // The layer over everything that holds the toast; it takes no clicks.
    QWidget* toastLayer() const { return toastLayer_; }
    quil::QuilToastBanner* toast() const { return toast_; }
    quil::QuilVersionAndLogsView* versionSheet() const { return versionSheet_; }
    AppMemoryInspectorSheet* inspectorSheet() const { return inspectorSheet_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The hosted pieces built elsewhere.
    QWidget* makeSidebar();
    QWidget* makeTabContent(RAMStudioTab tab);

    void buildWindowContent();
    void clearWindowContent();
    void syncBanner();
    void syncBody();
    void syncToast();
    void syncSheets();
    void placeOverlays();
    void placeToast();
    // A first toast, coming in from the bottom edge.
    void showToastNow(const std::string& message, bool isError);

    StudioScreenModel& model_;
    quil::QuilSuiteQuickActionsEnvironment* suiteEnvironment_;

    quil::QuilUnifiedTitlebarFrame* frame_ = nullptr;
    QWidget* windowContent_ = nullptr;
    quil::QuilGroundBackground* ground_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* columnLayout_ = nullptr;
    StudioHeaderBar* header_ = nullptr;
    quil::QuilSuiteQuickActionsStrip* strip_ = nullptr;
    QWidget* bannerRow_ = nullptr;
    QWidget* bannerDivider_ = nullptr;
    quil::QuilOffloadProgressBanner* banner_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* sidebarBox_ = nullptr;
    QWidget* tabBox_ = nullptr;
    QWidget* tabContent_ = nullptr;
    std::optional<RAMStudioTab> shownTab_;

    QWidget* toastLayer_ = nullptr;
    quil::QuilToastBanner* toast_ = nullptr;
    QVariantAnimation* toastAnimation_ = nullptr;
    double toastProgress_ = 1;

    QWidget* versionLayer_ = nullptr;
    quil::QuilVersionAndLogsView* versionSheet_ = nullptr;
    QWidget* inspectorLayer_ = nullptr;
    AppMemoryInspectorSheet* inspectorSheet_ = nullptr;
};

}  // namespace hivelo
