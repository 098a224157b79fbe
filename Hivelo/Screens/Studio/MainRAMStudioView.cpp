/*
 * Builds the studio window and keeps it in step with the model. A titlebar frame wraps a content
 * widget whose children are built on first need and torn down whenever the model says the window
 * is hidden. refresh(), which bindToModel ties to the model, builds the content if it is missing
 * and then syncs the palette, suite strip, offload banner, tab body, toast and sheets in that
 * order. The ground, toast layer and sheet backdrops are siblings placed by hand over the whole
 * content area rather than by a layout, so placeOverlays() resizes and restacks them on every
 * resize. Widget pointers are raw, and clearWindowContent() resets them to null.
 */
#include "Hivelo/Screens/Studio/MainRAMStudioView.h"

#include "Hivelo/Screens/Offload/ActiveOffloadView.h"
#include "Hivelo/Screens/Freezer/AppFreezerView.h"
#include "Hivelo/Screens/Freezer/AppMemoryInspectorSheet.h"
#include "Hivelo/Screens/DiskLab/DiskMemoryLabView.h"
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "Hivelo/Screens/Overview/OverviewMemoryView.h"
#include "Hivelo/Screens/Settings/SettingsAndRulesView.h"
#include "Hivelo/Screens/Studio/StudioHeaderBar.h"
#include "Hivelo/Screens/Studio/StudioSidebarView.h"
#include "HiveloCore/Configuration/HiveloVersion.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"
#include "QuilKit/UI/Suite/QuilOffloadProgressBanner.h"
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsStrip.h"
#include "QuilKit/UI/Look/QuilToastBanner.h"
#include "QuilKit/UI/Look/QuilUIPort.h"
#include "QuilKit/UI/Chrome/QuilUnifiedTitlebarFrame.h"
#include "QuilKit/UI/Chrome/QuilVersionAndLogsView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <functional>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;

// The sheet keeps this gap to the backdrop's edges unless its minimum size is larger. On an
// 800x600 backdrop, the area left is 752x552.
constexpr int kSheetMargin = 24;

// A widget that reports its resizes, for children placed by hand.
class ResizeReporter final : public QWidget {
public:
    explicit ResizeReporter(std::function<void()> onResize, QWidget* parent = nullptr)
        : QWidget(parent), onResize_(std::move(onResize)) {}

protected:
    // The base handler runs first. An empty std::function is skipped, because calling one would
    // throw std::bad_function_call.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (onResize_) onResize_();
    }

private:
    std::function<void()> onResize_;
};

// The dimmed backdrop of a sheet, holding the sheet in its middle; it takes every click so the
// window under it waits until the sheet is closed.
class SheetBackdrop final : public QWidget {
public:
    // Reparenting the sheet means deleting the backdrop deletes the sheet too. That is why
    // syncSheets deletes only the layer and then just nulls the sheet pointer.
    SheetBackdrop(QWidget* sheet, QSize minimum, QSize ideal, QSize maximum, QWidget* parent)
        : QWidget(parent), sheet_(sheet), minimum_(minimum), ideal_(ideal), maximum_(maximum) {
        sheet_->setParent(this);
        setObjectName("sheetBackdrop");
    }

    // The size is clamped to the maximum, then to the margin area, then raised to the minimum, so
    // the minimum wins over the margin. With ideal 780x600, maximum 900x700 and a 1000x700
    // backdrop, the area is 952x652, the size stays 780x600, and the sheet sits at (110, 50). A
    // backdrop smaller than the minimum yields a negative origin, and the sheet is cut on both
    // sides.
    void place() {
        const QRect area = rect().adjusted(kSheetMargin, kSheetMargin, -kSheetMargin, -kSheetMargin);
        QSize size = ideal_.boundedTo(maximum_).boundedTo(area.size()).expandedTo(minimum_);
        sheet_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }

protected:
    // Dims the whole backdrop with black at alpha 115 of 255. It then strokes around a rect one
    // pixel larger than the sheet on every side.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 115));
        painter.setRenderHint(QPainter::Antialiasing);
        ui::strokeInnerBorder(painter, QRectF(sheet_->geometry()).adjusted(-1, -1, 1, 1), 0,
                              ui::color(T::borderStrong));
    }
    // The base handler is not called. The backdrop's geometry comes from placeOverlays, so each of
    // its calls re-centres the sheet here.
    void resizeEvent(QResizeEvent*) override { place(); }
    // Children see a click first, so clicks on the sheet still reach it. Clicks on the dimmed area
    // are accepted here and go no further: they neither reach the window beneath nor close the
    // sheet.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

private:
    QWidget* sheet_;
    QSize minimum_, ideal_, maximum_;
};

// A 1 pt vertical line in borderSubtle.
QWidget* verticalDivider() {
    // setAutoFillBackground makes the frame paint its palette's Window colour. Only the width is
    // fixed, so the row layout stretches the line over the body's full height.
    auto* line = new QFrame;
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, qcolor(T::borderSubtle));
    line->setPalette(p);
    line->setObjectName("divider");
    return line;
}

// Gives the shared divider() the same object name as verticalDivider, so both kinds can be found
// or styled by one name.
QWidget* namedDivider() {
    QWidget* line = divider();
    line->setObjectName("divider");
    return line;
}

}  // namespace

// windowContent_ is the frame's content. It can resize before buildWindowContent has run;
// placeOverlays then skips the null layers, and placeToast returns early.
MainRAMStudioView::MainRAMStudioView(StudioScreenModel& model, QWidget* parent,
                                     quil::QuilSuiteQuickActionsEnvironment* suiteEnvironment)
    : QWidget(parent), model_(model), suiteEnvironment_(suiteEnvironment) {
    windowContent_ = new ResizeReporter([this] { placeOverlays(); });
    windowContent_->setObjectName("windowContent");
    frame_ = new quil::QuilUnifiedTitlebarFrame(quil::QuilUnifiedTitlebarMode::unifiedHeader,
                                                quil::QuilUnifiedTitlebarMetrics::fullscreenLeadingMargin,
                                                quil::QuilUnifiedTitlebarMetrics::trafficLightGap, windowContent_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    // Bound last, once windowContent_ and frame_ exist, since refresh() and placeOverlays() use
    // them.
    bindToModel(model_, this, [this] { refresh(); });
}

MainRAMStudioView::~MainRAMStudioView() = default;

// A body exactly kWideBodyWidth wide already counts as wide.
double MainRAMStudioView::sidebarWidth(double bodyWidth) {
    return bodyWidth >= kWideBodyWidth ? kWideSidebarWidth : kNarrowSidebarWidth;
}

QWidget* MainRAMStudioView::makeSidebar() { return new StudioSidebarView(model_); }

// Every enumerator has a case. The trailing widget covers a value outside them, such as one cast
// from an integer, so callers never get null.
QWidget* MainRAMStudioView::makeTabContent(RAMStudioTab tab) {
    switch (tab) {
        case RAMStudioTab::overview: return new OverviewMemoryView(model_);
        case RAMStudioTab::appFreezer: return new AppFreezerView(model_);
        case RAMStudioTab::activeOffload: return new ActiveOffloadView(model_);
        case RAMStudioTab::diskLab: return new DiskMemoryLabView(model_);
        case RAMStudioTab::settings: return new SettingsAndRulesView(model_);
    }
    return new QWidget;
}

// While hidden, the window holds no content widgets, and the next visible refresh rebuilds
// everything. The build must come before the syncs, because they use strip_, columnLayout_ and
// tabBox_.
void MainRAMStudioView::refresh() {
    if (!model_.isStudioWindowVisible()) {
        clearWindowContent();
        return;
    }
    if (!ground_) buildWindowContent();
    ground_->setProductPalette(model_.config().palette);
    strip_->setVarnokStatus(model_.suiteVarnokStatus());
    strip_->setLanguage(model_.language());
    syncBanner();
    syncBody();
    syncToast();
    syncSheets();
}

// Column order is header (0), divider (1), strip (2), divider (3), body (4). syncBanner relies on
// these indices when it inserts the banner.
void MainRAMStudioView::buildWindowContent() {
    ground_ = new quil::QuilGroundBackground(model_.config().palette, windowContent_);
    column_ = new QWidget;
    column_->setObjectName("contentColumn");
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(0, 0, 0, 0);
    columnLayout_->setSpacing(0);
    auto* groundLayout = new QVBoxLayout(ground_);
    groundLayout->setContentsMargins(0, 0, 0, 0);
    groundLayout->addWidget(column_);

    header_ = new StudioHeaderBar(model_);
    columnLayout_->addWidget(header_);
    columnLayout_->addWidget(namedDivider());
    strip_ = new quil::QuilSuiteQuickActionsStrip(
        quil::QuilSuiteApp::hivelo, std::nullopt, model_.suiteVarnokStatus(), model_.language(), false,
        [this](const std::string& text, bool succeeded) { model_.showToast(text, !succeeded); },
        suiteEnvironment_ ? *suiteEnvironment_ : quil::QuilSuiteQuickActionsEnvironment::system());
    columnLayout_->addWidget(strip_);
    columnLayout_->addWidget(namedDivider());

    // The callback can fire before sidebarBox_ is assigned a few lines down, hence the null check.
    body_ = new ResizeReporter([this] {
        if (sidebarBox_) sidebarBox_->setFixedWidth(static_cast<int>(sidebarWidth(body_->width())));
    });
    body_->setObjectName("body");
    auto* bodyLayout = new QHBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    sidebarBox_ = new QWidget;
    sidebarBox_->setObjectName("sidebarContainer");
    // body_ has no real width yet at this point, so the first width is taken from this view; the
    // body's resize callback corrects it once laid out.
    sidebarBox_->setFixedWidth(static_cast<int>(sidebarWidth(width())));
    auto* sidebarLayout = new QVBoxLayout(sidebarBox_);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    sidebarLayout->addWidget(makeSidebar());
    bodyLayout->addWidget(sidebarBox_);
    bodyLayout->addWidget(verticalDivider());
    tabBox_ = new QWidget;
    tabBox_->setObjectName("tabContainer");
    auto* tabLayout = new QVBoxLayout(tabBox_);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(tabBox_, 1);
    columnLayout_->addWidget(body_, 1);

    // Parented to windowContent_ directly, outside every layout. Transparent to the mouse so
    // clicks pass through to the ground beneath.
    toastLayer_ = new QWidget(windowContent_);
    toastLayer_->setObjectName("toastLayer");
    toastLayer_->setAttribute(Qt::WA_TransparentForMouseEvents);
    toastLayer_->setAttribute(Qt::WA_TranslucentBackground);

    // Placed before showing, so the first frame already has full size.
    placeOverlays();
    ground_->show();
    toastLayer_->show();
}

// Only the four direct children of windowContent_ are deleted. Qt deletes each child with its
// parent, so the column, the toasts with their animations, and the sheets all go with them.
// Deleting a null layer is a no-op.
void MainRAMStudioView::clearWindowContent() {
    if (!ground_) return;
    delete toastLayer_;
    delete versionLayer_;
    delete inspectorLayer_;
    delete ground_;
    ground_ = nullptr;
    column_ = nullptr;
    columnLayout_ = nullptr;
    header_ = nullptr;
    strip_ = nullptr;
    bannerRow_ = nullptr;
    bannerDivider_ = nullptr;
    banner_ = nullptr;
    body_ = nullptr;
    sidebarBox_ = nullptr;
    tabBox_ = nullptr;
    tabContent_ = nullptr;
    // Without this reset, the rebuilt content would see an unchanged tab in syncBody and leave
    // tabBox_ empty.
    shownTab_.reset();
    toastLayer_ = nullptr;
    toast_ = nullptr;
    toastAnimation_ = nullptr;
    versionLayer_ = nullptr;
    versionSheet_ = nullptr;
    inspectorLayer_ = nullptr;
    inspectorSheet_ = nullptr;
}

// The banner is built on the first progress and afterwards only updated, shown or hidden.
void MainRAMStudioView::syncBanner() {
    const auto& progress = model_.activeOffloadBanner();
    if (!progress) {
        // Kept for the next offload, hidden meanwhile.
        if (bannerRow_) {
            setShown(bannerRow_, false);
            setShown(bannerDivider_, false);
        }
        return;
    }
    if (banner_) {
        banner_->setProgress(*progress);
        banner_->setLanguage(model_.language());
        setShown(bannerRow_, true);
        setShown(bannerDivider_, true);
        return;
    }
    // Cancel and dismiss only notify the model; the banner hides on a later refresh once the model
    // reports no progress.
    banner_ = new quil::QuilOffloadProgressBanner(
        *progress, model_.language(), false, [this] { model_.cancelOffload(); },
        [this] { model_.dismissOffloadBanner(); });
    bannerRow_ = new QWidget;
    bannerRow_->setObjectName("bannerRow");
    auto* rowLayout = new QVBoxLayout(bannerRow_);
    rowLayout->setContentsMargins(kBannerHPad, kBannerVPad, kBannerHPad, kBannerVPad);
    rowLayout->addWidget(banner_);
    bannerDivider_ = namedDivider();
    // After the header, its divider, the strip and its divider.
    columnLayout_->insertWidget(4, bannerRow_);
    // Inserting the divider at 5, after the row at 4, keeps it below the banner and leaves the
    // body last.
    columnLayout_->insertWidget(5, bannerDivider_);
}

// Tab content is rebuilt only on a tab change, so switching tabs destroys the old tab's widgets
// and any state they held.
void MainRAMStudioView::syncBody() {
    const RAMStudioTab tab = model_.selectedTab();
    if (shownTab_ == tab) return;
    if (tabContent_) {
        tabBox_->layout()->removeWidget(tabContent_);
        delete tabContent_;
    }
    tabContent_ = makeTabContent(tab);
    tabBox_->layout()->addWidget(tabContent_);
    shownTab_ = tab;
}

// On an empty message, the current toast fades out and slides down by its distance to the layer's
// bottom. With a 600-high layer and the toast at y 530, travel is 70, so halfway it sits at 565 at
// opacity 0.5.
void MainRAMStudioView::syncToast() {
    const auto& message = model_.toastMessage();
    if (!message) {
        if (!toast_) return;
        // The toast leaves on its own; a new one may come meanwhile.
        quil::QuilToastBanner* leaving = toast_;
        // Nulled at once, so a message arriving during the fade starts a fresh toast beside the
        // leaving one.
        toast_ = nullptr;
        // The running animation was started with DeleteWhenStopped, so stop() deletes it; the
        // pointer must be cleared right after.
        if (toastAnimation_) toastAnimation_->stop();
        toastAnimation_ = nullptr;
        toastProgress_ = 1;
        auto* effect = new QGraphicsOpacityEffect(leaving);
        leaving->setGraphicsEffect(effect);
        auto* animation = new QVariantAnimation(leaving);
        animation->setDuration(kToastAnimationMilliseconds);
        animation->setEasingCurve(ui::easeOut());
        animation->setStartValue(1.0);
        animation->setEndValue(0.0);
        const QPoint rest = leaving->pos();
        const int travel = std::max(0, toastLayer_->height() - rest.y());
        connect(animation, &QVariantAnimation::valueChanged, leaving, [leaving, effect, rest, travel](const QVariant& v) {
            const double p = v.toDouble();
            effect->setOpacity(p);
            leaving->move(rest.x(), rest.y() + static_cast<int>((1 - p) * travel));
        });
        // Both the effect and the animation are children of the leaving toast, so deleteLater
        // frees all three together.
        connect(animation, &QVariantAnimation::finished, leaving, &QObject::deleteLater);
        animation->start();
        return;
    }
    const QString text = ui::text(*message);
    // A new message replaces the shown one in place; a first one comes in from the bottom edge.
    if (toast_) {
        toast_->setMessage(text, model_.toastIsError());
        placeToast();
        return;
    }
    showToastNow(*message, model_.toastIsError());
}

// At progress 0, placeToast puts the toast's top at rest + travel, which is the layer's bottom
// edge. The animation then lifts it to rest while it fades in.
void MainRAMStudioView::showToastNow(const std::string& message, bool isError) {
    toastAnimation_ = nullptr;
    toast_ = new quil::QuilToastBanner(ui::text(message), isError, toastLayer_);
    toast_->setObjectName("toast");
    toast_->show();
    toastProgress_ = 0;
    auto* effect = new QGraphicsOpacityEffect(toast_);
    effect->setOpacity(0);
    toast_->setGraphicsEffect(effect);
    placeToast();
    toastAnimation_ = new QVariantAnimation(toast_);
    toastAnimation_->setDuration(kToastAnimationMilliseconds);
    toastAnimation_->setEasingCurve(ui::easeOut());
    toastAnimation_->setStartValue(0.0);
    toastAnimation_->setEndValue(1.0);
    quil::QuilToastBanner* toast = toast_;
    // The toast is the connection context, so deleting the toast mid-animation drops both handlers
    // before they can run.
    connect(toastAnimation_, &QVariantAnimation::valueChanged, toast, [this, effect](const QVariant& v) {
        toastProgress_ = v.toDouble();
        effect->setOpacity(toastProgress_);
        placeToast();
    });
    // Removing the effect lets the settled toast draw without it. The pointer is cleared because
    // DeleteWhenStopped deletes the animation once it finishes.
    connect(toastAnimation_, &QVariantAnimation::finished, toast, [this, toast] {
        toastProgress_ = 1;
        toast->setGraphicsEffect(nullptr);
        toastAnimation_ = nullptr;
        placeToast();
    });
    toastAnimation_->start(QAbstractAnimation::DeleteWhenStopped);
}

// The toast's top is rest + (1 - progress) * travel, and travel equals layer height minus rest, so
// progress 0 places the top on the bottom edge. On a 300-wide layer with a 500-wide one-line hint,
// w is 300 and the height comes from heightForWidth(300).
void MainRAMStudioView::placeToast() {
    if (!toast_ || !toastLayer_) return;
    const QSize oneLine = toast_->sizeHint();
    // Wider than the window leaves it, the message wraps.
    const int w = std::min(oneLine.width(), toastLayer_->width());
    const QSize hint(w, w < oneLine.width() ? toast_->heightForWidth(w) : oneLine.height());
    // The capsule, not the shadow room round it, stands 18 points above the bottom edge.
    const double capsuleBottom = QRectF(QPointF(0, 0), QSizeF(w, hint.height()))
                                     .marginsRemoved(QMarginsF(quil::QuilToastBanner::kShadowMargins))
                                     .bottom();
    const int rest = toastLayer_->height() - kToastBottomInset - static_cast<int>(std::lround(capsuleBottom));
    const int travel = toastLayer_->height() - rest;
    const QRect place((toastLayer_->width() - w) / 2, rest + static_cast<int>((1 - toastProgress_) * travel), w,
                      hint.height());
    // Geometry is set only on a change, because this runs on every animation frame.
    if (toast_->geometry() != place) toast_->setGeometry(place);
}

// Each sheet exists exactly while its model flag is set. It is created on the refresh that sees
// the flag turn on and deleted on the one that sees it turn off.
void MainRAMStudioView::syncSheets() {
    if (model_.isVersionLogsSheetPresented() && !versionLayer_) {
        versionSheet_ = new quil::QuilVersionAndLogsView(
            "Hivelo", quil::QuilAppVersion{HiveloVersion::shortVersion(), HiveloVersion::buildNumber()},
            model_.logger(), model_.config().palette, model_.language(), {},
            [this] { model_.setIsVersionLogsSheetPresented(false); });
        versionLayer_ = new SheetBackdrop(versionSheet_, kVersionSheetMinimum, QSize(780, 600), QSize(900, 700),
                                          windowContent_);
        versionLayer_->setObjectName("versionSheetLayer");
        placeOverlays();
        versionLayer_->show();
        versionSheet_->setFocus();
    } else if (!model_.isVersionLogsSheetPresented() && versionLayer_) {
        delete versionLayer_;
        versionLayer_ = nullptr;
        versionSheet_ = nullptr;
    }

    // The inspector is created after the version sheet, and placeOverlays raises it later, so it
    // stacks above when both are shown.
    const bool inspecting = model_.inspectedGroupID().has_value();
    if (inspecting && !inspectorLayer_) {
        inspectorSheet_ = new AppMemoryInspectorSheet(model_);
        using S = AppMemoryInspectorSheet;
        inspectorLayer_ = new SheetBackdrop(inspectorSheet_, QSize(S::kMinWidth, S::kMinHeight),
                                            QSize(S::kIdealWidth, S::kIdealHeight), QSize(S::kMaxWidth, S::kMaxHeight),
                                            windowContent_);
        inspectorLayer_->setObjectName("inspectorSheetLayer");
        placeOverlays();
        inspectorLayer_->show();
        inspectorSheet_->setFocus();
    } else if (!inspecting && inspectorLayer_) {
        delete inspectorLayer_;
        inspectorLayer_ = nullptr;
        inspectorSheet_ = nullptr;
    }
}

// Raising in list order leaves the stack, bottom to top, as ground, toast layer, version backdrop,
// inspector backdrop, so toasts sit under any sheet's dimming. placeToast runs last because the
// toast's position depends on the layer's new height.
void MainRAMStudioView::placeOverlays() {
    const QRect all = windowContent_->rect();
    for (QWidget* layer : {static_cast<QWidget*>(ground_), toastLayer_, versionLayer_, inspectorLayer_}) {
        if (!layer) continue;
        layer->setGeometry(all);
        layer->raise();
    }
    placeToast();
}

// Overlays are re-placed on this view's own resize as well as on windowContent_'s.
void MainRAMStudioView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

}  // namespace hivelo
