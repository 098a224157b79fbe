/*
 * Builds the tray popover once and then refreshes it in place from StudioScreenModel. It holds a
 * header with the pressure badge, feedback and Studio buttons, then a scrolled column with the
 * memory card, the quick buttons, an offload banner, the top-consumer list and the suite
 * quick-actions strip, then a footer. refresh reads the snapshot, offload state, frozen records
 * and app groups, and pushes them into widgets kept as members. The constructor hands refresh to
 * bindToModel at its very end. Clicks go to the model, except Studio and Quit, which call the
 * shell's callbacks.
 */
#include "Hivelo/Screens/Glance/MenuBarRAMPopoverView.h"

#include "Hivelo/Screens/Shared/AppIconCache.h"
#include "Hivelo/Screens/Glance/GlanceSurfaceFigures.h"
#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "Hivelo/Screens/Shared/OverviewCardParts.h"
#include "Hivelo/Screens/Charts/RAMChartsAndGauges.h"
#include "QuilKit/Foundation/QuilAppVersion.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Emblems/QuilBrandMark.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Feedback/QuilFeedbackButton.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"
#include "QuilKit/UI/Suite/QuilOffloadProgressBanner.h"
#include "QuilKit/UI/Suite/QuilSuiteQuickActionsStrip.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// An application's icon, drawn at `side` points.
class IconView final : public QWidget {
public:
    explicit IconView(int side) {
        setAttribute(Qt::WA_TranslucentBackground);
        // The fixed square keeps the row's layout reserving the icon's space even before an icon
        // has loaded.
        setFixedSize(side, side);
    }
    void setIcon(AppIconCache::Icon icon) {
        // An equal icon returns early, so repeated refresh passes with the same cached icon cause
        // no repaint.
        if (icon == icon_) return;
        icon_ = std::move(icon);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // A missing or null image leaves the square transparent.
        if (!icon_ || icon_->isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The image is stretched or shrunk to fill the whole square, so smoothing is turned on.
        painter.drawImage(QRectF(rect()), *icon_);
    }

private:
    AppIconCache::Icon icon_;
};

QHBoxLayout* paddedRow(QWidget* host, int h, int v, int spacing) {
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(h, v, h, v);
    layout->setSpacing(spacing);
    return layout;
}

void setToolTipText(QWidget* widget, const std::string& text) {
    const QString tip = ui::text(text);
    // Comparing first avoids resetting an unchanged tooltip on every refresh pass.
    if (widget->toolTip() != tip) widget->setToolTip(tip);
}

// A widget while it shows, else none.
template <class W>
W* ifShown(W* widget) {
    // Lets the accessors report a hidden control as absent, so callers see the same thing the user
    // sees.
    return widget && !widget->isHidden() ? widget : nullptr;
}

}  // namespace

// One listed application: icon, name with the frozen badge, process count, memory and the one
// button its state allows. The row stays while its group is listed; set() gives it the group's
// values of the moment, which its button then acts on.
class MenuBarRAMPopoverView::ConsumerRowView final : public QWidget {
public:
    ConsumerRowView(MenuBarRAMPopoverView& view) : view_(view) {
        setAttribute(Qt::WA_TranslucentBackground);
        setObjectName(QStringLiteral("consumerRow"));
        icon_ = new IconView(18);
        name_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold), qcolor(T::textPrimary));
        // Long names elide, so the memory figure and the button keep their place.
        name_->setElides(true);
        frozen_ = new CapsuleBadge({}, {}, ui::font(8.5, QuilFontWeight::bold), {}, {}, 4, 1);
        count_ = new SymbolText({}, {}, ui::font(9.5), qcolor(T::textMuted));
        auto* nameLine = row(5, {name_, frozen_, nullptr});
        auto* text = column(1, {nameLine, count_});
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        memory_ = new SymbolText({}, {}, ui::font(11, QuilFontWeight::bold, QuilFontDesign::monospaced),
                                 qcolor(T::textPrimary));
        // set() replaces this symbol and style on each pass according to the group's action.
        action_ = glassButton({}, "snowflake", false, ui::font(QuilTextStyle::caption2));
        connect(action_, &QAbstractButton::clicked, this, [this] {
            // The action is worked out again from the group stored by the last set(), so a click
            // acts on what the row currently shows. A group with no action does nothing.
            if (consumerAction(group_) == ConsumerAction::resume) view_.model_.thawGroup(group_);
            else if (consumerAction(group_) == ConsumerAction::freeze) view_.model_.freezeGroup(group_);
        });
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->setSpacing(8);
        for (QWidget* item : std::initializer_list<QWidget*>{icon_, text, memory_, action_})
            layout->addWidget(item, 0, Qt::AlignVCenter);
    }

    void set(const AppMemoryGroup& group) {
        // The group is stored first, so the click handler and entry() both use this pass's values.
        group_ = group;
        const StudioScreenModel& model = view_.model_;
        // Icons come from the shared cache by bundle path; IconView::setIcon skips the repaint
        // when the icon is unchanged.
        icon_->setIcon(AppIconCache::shared().icon(group.appBundlePath));
        name_->setText(group.displayName);
        const QColor accent = qcolor(quil::accentColor(model.config().palette));
        frozen_->setText(model.text("FROZEN", "DONUK"));
        // The badge colours are re-read on each pass from the palette's accent, with a 25% alpha
        // fill, so a palette change reaches rows that already exist.
        frozen_->setColors(accent, ui::withAlpha(accent, 0.25));
        setShown(frozen_, isShownFrozen(group));
        count_->setText(std::to_string(group.processCount()) + " proc");
        memory_->setText(consumerMemoryText(group));
        const ConsumerAction action = consumerAction(group);
        // Resume uses the filled style with a play symbol, and freeze uses the plain style with a
        // snowflake. With no action the button is only hidden and keeps its last look.
        if (action == ConsumerAction::resume) {
            action_->setButtonStyle(quil::QuilGlassButtonStyle{true});
            action_->setSymbolName("play.fill");
            setToolTipText(action_, model.text("Resume app", "Uygulamayı uyandır"));
        } else if (action == ConsumerAction::freeze) {
            action_->setButtonStyle(quil::QuilGlassButtonStyle{false});
            action_->setSymbolName("snowflake");
            setToolTipText(action_, model.text("Freeze background app to offload RAM",
                                               "Arka plan uygulamasını dondur (RAM rahatlat)"));
        }
        setShown(action_, action != ConsumerAction::none);
    }

    ConsumerRow entry() const {
        // Hidden parts come back null, matching the view's accessors. The id lets a caller match a
        // row to its group.
        return {group_.id, name_, ifShown(frozen_), count_, memory_, ifShown(static_cast<QAbstractButton*>(action_))};
    }

private:
    MenuBarRAMPopoverView& view_;
    AppMemoryGroup group_;
    IconView* icon_;
    SymbolText* name_;
    CapsuleBadge* frozen_;
    SymbolText* count_;
    SymbolText* memory_;
    quil::QuilButton* action_;
};

MenuBarRAMPopoverView::MenuBarRAMPopoverView(StudioScreenModel& model, std::function<void()> onOpenStudio,
                                             std::function<void()> onQuit, QWidget* parent,
                                             quil::QuilSuiteQuickActionsEnvironment& suite)
    : QWidget(parent), model_(model), onOpenStudio_(std::move(onOpenStudio)), onQuit_(std::move(onQuit)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The size is fixed. The scroll area added below takes up whatever content does not fit
    // between the header and the footer.
    setFixedSize(kWidth, kHeight);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header.
    auto* header = new QWidget;
    header->setAttribute(Qt::WA_TranslucentBackground);
    auto* headerLayout = paddedRow(header, 14, 11, 8);
    headerLayout->addWidget(new quil::QuilBrandMark(18, quil::QuilBrandMarkStyle::currentApp()), 0, Qt::AlignVCenter);
    headerLayout->addWidget(new SymbolText({}, "Hivelo", ui::font(14, QuilFontWeight::bold), qcolor(T::textPrimary)), 0,
                            Qt::AlignVCenter);
    pressure_ = new CapsuleBadge({}, {}, ui::font(QuilTextStyle::caption2, QuilFontWeight::bold), {}, {}, 7, 2);
    pressure_->setObjectName(QStringLiteral("popoverPressure"));
    headerLayout->addWidget(pressure_, 0, Qt::AlignVCenter);
    headerLayout->addStretch(1);
    feedback_ = new quil::QuilFeedbackButton(
        "Hivelo", quil::QuilAppVersion::current(quil::QuilBundleInfo::mainBundle(), "1.0.0", "100"),
        quil::QuilFeedbackKind::feature, model_.language(), quil::QuilFeedbackButtonStyle::compactIcon);
    headerLayout->addWidget(feedback_, 0, Qt::AlignVCenter);
    studio_ = glassButton({}, "macwindow", false, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
    studio_->setObjectName(QStringLiteral("popoverStudio"));
    // An empty callback makes the click do nothing.
    connect(studio_, &QAbstractButton::clicked, this, [this] {
        if (onOpenStudio_) onOpenStudio_();
    });
    headerLayout->addWidget(studio_, 0, Qt::AlignVCenter);
    root->addWidget(header);
    root->addWidget(divider());

    // The scrolled sections.
    scroll_ = ui::glassScrollArea(this);
    showGroundThrough(scroll_);
    auto* sections = new QWidget;
    sections->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(sections);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(11);
    bannerHost_ = new QWidget;
    bannerHost_->setAttribute(Qt::WA_TranslucentBackground);
    auto* bannerLayout = new QVBoxLayout(bannerHost_);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    // The host starts hidden and holds no banner until updateBanner first sees an active offload.
    bannerHost_->hide();
    strip_ = new quil::QuilSuiteQuickActionsStrip(
        quil::QuilSuiteApp::hivelo, std::nullopt, model_.suiteVarnokStatus(), model_.language(), true,
        [this](const std::string& message, bool succeeded) { model_.showToast(message, !succeeded); }, suite);
    // This order is the on-screen order from top to bottom.
    for (QWidget* item : std::initializer_list<QWidget*>{buildMemoryCard(), buildQuickButtons(), bannerHost_,
                                                         buildConsumersCard(), strip_})
        column->addWidget(item);
    // The stretch keeps the sections packed at the top when they are shorter than the scroll area.
    column->addStretch(1);
    // The offload banner can make the column taller while the popover is open; its width stays,
    // with the scroll bar's room in the right inset.
    ui::setScrolledContent(scroll_, sections);
    root->addWidget(scroll_, 1);

    root->addWidget(divider());
    root->addWidget(buildFooter());

    // Placed last so that every widget the refresh pass touches already exists.
    bindToModel(model_, this, [this] { refresh(); });
}

MenuBarRAMPopoverView::~MenuBarRAMPopoverView() = default;

QAbstractButton* MenuBarRAMPopoverView::browserTabsButton() const { return ifShown(browserTabs_); }
QAbstractButton* MenuBarRAMPopoverView::thawAllButton() const { return ifShown(thawAll_); }
SymbolText* MenuBarRAMPopoverView::emptyConsumersText() const {
    // The empty line's host is hidden whenever consumers are listed. The label itself is reported
    // only while that host shows, even though the label never hides on its own.
    return ifShown(emptyConsumersHost_) ? emptyConsumers_ : nullptr;
}

std::vector<MenuBarRAMPopoverView::ConsumerRow> MenuBarRAMPopoverView::consumerRows() const {
    std::vector<ConsumerRow> rows;
    // Each entry reflects the group given to that row's last set().
    for (const auto& [id, row] : consumers_->rows()) rows.push_back(row->entry());
    return rows;
}

QWidget* MenuBarRAMPopoverView::buildMemoryCard() {
    // The gauge starts at 0 in the success colour. refresh replaces its value, detail and colour
    // with the snapshot's.
    gauge_ = new RAMRingGauge(0, "RAM", {}, T::success, 78, 7);
    gauge_->setObjectName(QStringLiteral("popoverGauge"));
    std::vector<QWidget*> rows;
    // Four rows match popoverStatRows, which always returns four; refresh still stops at the
    // shorter of the two lists.
    for (int i = 0; i < 4; ++i) {
        auto* label = new SymbolText({}, {}, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
        // Only the labels are set to elide, so a long translated label gives way before the figure
        // does.
        label->setElides(true);
        auto* value = new SymbolText({}, {}, ui::font(11, QuilFontWeight::bold, QuilFontDesign::monospaced), {});
        stats_.push_back({label, value});
        rows.push_back(row(8, {label, nullptr, value}));
    }
    // The row widgets are kept so refresh can give each one an accessible name that joins its
    // label and value.
    statLines_ = rows;
    auto* stats = column(4, rows);
    stats->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* top = row(14, {gauge_, stats});
    // The bar starts from the snapshot present at build time and receives each new snapshot in
    // refresh.
    memoryBar_ = new SegmentedRAMBar(model_.snapshot());
    auto* card = new quil::QuilGlassCard(12, 12, column(10, {top, memoryBar_}));
    card->setObjectName(QStringLiteral("popoverMemoryCard"));
    return card;
}

QWidget* MenuBarRAMPopoverView::buildQuickButtons() {
    offload_ = new quil::QuilButton({}, quil::QuilPrimaryButtonStyle{});
    offload_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    offload_->setObjectName(QStringLiteral("popoverOffload"));
    connect(offload_, &QAbstractButton::clicked, this,
            [this] { model_.runOffload(OffloadMode::gentleFreeze, kOffloadTargetMB); });

    const QFont countFont = ui::font(QuilTextStyle::caption, QuilFontWeight::semibold);
    browserTabs_ = glassButton({}, "square.stack.3d.down.right", false, countFont);
    browserTabs_->setObjectName(QStringLiteral("popoverBrowserTabs"));
    connect(browserTabs_, &QAbstractButton::clicked, this,
            [this] { model_.freezeIdleBrowserRenderers(kBrowserRendererMinimumMB); });
    thawAll_ = glassButton({}, "sun.max.fill", true, countFont);
    thawAll_->setObjectName(QStringLiteral("popoverThawAll"));
    connect(thawAll_, &QAbstractButton::clicked, this, [this] { model_.thawAllFrozenApps(); });
    auto* host = new QWidget;
    host->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Only the offload button stretches; the two count buttons keep their natural width.
    layout->addWidget(offload_, 1);
    layout->addWidget(browserTabs_);
    layout->addWidget(thawAll_);
    return host;
}

QWidget* MenuBarRAMPopoverView::buildConsumersCard() {
    consumersTitle_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::bold),
                                     qcolor(T::textSecondary));
    consumersHint_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption2), qcolor(T::textMuted));
    emptyConsumers_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption), qcolor(T::textMuted));
    // The empty line sits in its own host so its visibility can be switched without touching the
    // title row.
    emptyConsumersHost_ = new QWidget;
    emptyConsumersHost_->setAttribute(Qt::WA_TranslucentBackground);
    auto* emptyLayout = new QHBoxLayout(emptyConsumersHost_);
    emptyLayout->setContentsMargins(0, 14, 0, 14);
    emptyLayout->addWidget(emptyConsumers_, 0, Qt::AlignCenter);
    auto* list = column(7, {row(8, {consumersTitle_, nullptr, consumersHint_}), emptyConsumersHost_});
    // The rows go after the header and the empty line.
    consumers_ = std::make_unique<KeyedRows<std::string, ConsumerRowView>>(static_cast<QBoxLayout*>(list->layout()), 2);
    auto* card = new quil::QuilGlassCard(10, 12, list);
    card->setObjectName(QStringLiteral("popoverConsumers"));
    return card;
}

QWidget* MenuBarRAMPopoverView::buildFooter() {
    autoThaw_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption2), qcolor(T::textMuted));
    autoThaw_->setElides(true);
    auto* quit = new PlainButton({}, {}, ui::font(QuilTextStyle::caption), qcolor(T::textSecondary));
    quit->setObjectName(QStringLiteral("popoverQuit"));
    connect(quit, &QAbstractButton::clicked, this, [this] {
        if (onQuit_) onQuit_();
    });
    // Kept as the base button pointer. refresh casts it back to PlainButton, the type created
    // here, to relabel it.
    quit_ = quit;
    auto* footer = new QWidget;
    footer->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = paddedRow(footer, 14, 9, 8);
    layout->addWidget(autoThaw_, 1, Qt::AlignVCenter);
    layout->addWidget(quit, 0, Qt::AlignVCenter);
    // The fixed height leaves all spare vertical room to the scroll area, which was added with
    // stretch 1.
    footer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return footer;
}

void MenuBarRAMPopoverView::refresh() {
    const auto& snapshot = model_.snapshot();
    // One pressure colour drives the badge text, the badge fill at 22% alpha, and the gauge.
    const QColor pressureColor = qcolor(hivelo::pressureColor(snapshot.pressureLevel));
    pressure_->setText(pressureWord(snapshot.pressureLevel, model_.language()));
    pressure_->setColors(pressureColor, ui::withAlpha(pressureColor, 0.22));
    // All texts are set on every pass, so a language change takes effect without rebuilding any
    // widget.
    studio_->setText(ui::text(model_.text("Studio", "Stüdyo")));
    feedback_->setLanguage(model_.language());

    // Memory card.
    gauge_->setValues(snapshot.usedPercent(), "RAM", quil::QuilByteFormatter::format(snapshot.usedBytes),
                      hivelo::pressureColor(snapshot.pressureLevel));
    const auto stats = popoverStatRows(snapshot, model_.config().palette, model_.language());
    for (std::size_t i = 0; i < stats_.size() && i < stats.size(); ++i) {
        stats_[i].first->setText(stats[i].label);
        stats_[i].second->setText(stats[i].value);
        stats_[i].second->setColor(qcolor(stats[i].color));
        const QString name = ui::text(stats[i].label + ": " + stats[i].value);
        // The name is set only when it changed, so refresh does not reset unchanged accessible
        // names.
        if (statLines_[i]->accessibleName() != name) statLines_[i]->setAccessibleName(name);
    }
    memoryBar_->setSnapshot(snapshot);

    // Quick buttons.
    const bool offloading = model_.isOffloading();
    offload_->setText(ui::text(offloading ? model_.text("Offloading…", "Aktarılıyor…")
                                          : model_.text("Smart RAM Offload", "Akıllı RAM Aç")));
    // While offloading, the button shows activity and the "Offloading…" text, has no symbol, and
    // cannot be pressed.
    offload_->setShowsActivity(offloading);
    offload_->setSymbolName(offloading ? std::string() : std::string("bolt.fill"));
    offload_->setEnabled(!offloading);
    const int renderers = model_.freezableBrowserRendererCount();
    // The count text changes only when there is a count. At zero the button is hidden and keeps
    // its last number.
    if (renderers > 0) browserTabs_->setText(ui::text(std::to_string(renderers)));
    setToolTipText(browserTabs_,
                   model_.text("Freeze idle heavy browser tabs", "Ağır pasif tarayıcı sekmelerini dondur"));
    setShown(browserTabs_, renderers > 0);
    const auto& frozen = model_.frozenRecords();
    // This count is the number of frozen records, not the distinct applications that
    // frozenApplicationCount would give.
    if (!frozen.empty()) thawAll_->setText(ui::text(std::to_string(frozen.size())));
    setToolTipText(thawAll_, model_.text("Thaw all frozen apps", "Tüm donmuş uygulamaları uyandır"));
    setShown(thawAll_, !frozen.empty());

    updateBanner();

    // Top consumers.
    consumersTitle_->setText(model_.text("Top Memory Consumers", "En Çok RAM Kullananlar"));
    consumersHint_->setText(model_.text("Freeze → Swap", "Dondur → Swap"));
    emptyConsumers_->setText(model_.text("Scanning processes…", "Süreçler taranıyor…"));
    // topMemoryConsumers picks at most five groups. An empty result shows the scanning line in
    // place of rows.
    const auto chosen = topMemoryConsumers(model_.appGroups());
    setShown(emptyConsumersHost_, chosen.empty());
    // Rows are matched by group id. A new id builds and fills a row, and an existing id refills
    // its row with set(), so icons and buttons stay with the same application across passes.
    consumers_->sync(
        chosen, [](const AppMemoryGroup& group) { return group.id; },
        [this](const AppMemoryGroup& group) {
            auto* row = new ConsumerRowView(*this);
            row->set(group);
            return row;
        },
        [](ConsumerRowView* row, const AppMemoryGroup& group) { row->set(group); });

    strip_->setLanguage(model_.language());
    // The strip was built with the language and status present at construction, so both are pushed
    // again on each pass.
    strip_->setVarnokStatus(model_.suiteVarnokStatus());

    // Footer.
    autoThaw_->setText(model_.config().autoFreeze.autoThawOnFocus
                           ? model_.text("Auto-Thaw on focus: ON", "Odaklanınca oto-uyandırma: AÇIK")
                           : model_.text("Auto-Thaw on focus: OFF", "Odaklanınca oto-uyandırma: KAPALI"));
    // The cast holds because quit_ was created as a PlainButton in buildFooter.
    static_cast<PlainButton*>(quit_)->setLabel({}, model_.text("Quit", "Çıkış"));
}

void MenuBarRAMPopoverView::updateBanner() {
    const auto& progress = model_.activeOffloadBanner();
    // Without an active banner the host is hidden, but any banner widget already built stays for
    // the next offload.
    if (!progress) {
        setShown(bannerHost_, false);
        return;
    }
    // The banner is created lazily, the first time progress exists, with cancel and dismiss wired
    // to the model. Later passes only update its progress and language.
    if (!banner_) {
        banner_ = new quil::QuilOffloadProgressBanner(
            *progress, model_.language(), true, [this] { model_.cancelOffload(); },
            [this] { model_.dismissOffloadBanner(); });
        banner_->setObjectName(QStringLiteral("popoverBanner"));
        bannerHost_->layout()->addWidget(banner_);
    } else {
        banner_->setProgress(*progress);
        banner_->setLanguage(model_.language());
    }
    setShown(bannerHost_, true);
}

void MenuBarRAMPopoverView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Paints the palette's ground under the translucent children, following the widget's layout
    // direction.
    quil::QuilGroundBackground::paint(painter, QRectF(rect()), model_.config().palette, layoutDirection());
}

}  // namespace hivelo
