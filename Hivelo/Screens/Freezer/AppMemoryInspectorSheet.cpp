/*
 * Shows a live, read-and-act view of one application memory group, or an empty state once the
 * model has no inspected group. The constructor builds every widget once through the build*
 * methods, which store the widgets the sheet later writes to, and then binds refresh to the model.
 * Each refresh calls showGroup, which copies the group into group_ and its budget rule into rule_
 * before filling in texts, colors and visibility. Button handlers read group_ and rule_ when
 * clicked, so they act on the last shown values. Process lines are keyed by pid, and each line
 * keeps its own copies of its process and group for its action button.
 */
#include "Hivelo/Screens/Freezer/AppMemoryInspectorSheet.h"

#include "Hivelo/Screens/Charts/RAMChartsAndGauges.h"
#include "Hivelo/Screens/Freezer/AppFreezerRowFigures.h"
#include "Hivelo/Screens/Freezer/AppInspectorFigures.h"
#include "Hivelo/Screens/Shared/AppIconCache.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/RAMColorSemantics.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilFlowLayout.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

#include <fmt/format.h>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

constexpr quil::QuilColor kCyan = quil::QuilColor::fromHex(0x38E8FF);
constexpr quil::QuilColor kViolet = quil::QuilColor::fromHex(0xA98BFF);
// Page-ins per second at or above this count as thrashing: the group gets the THRASH badge and the
// Page-Ins tile turns danger-colored. A rate of 12.0/s trips both, 11.9/s trips neither.
constexpr double kThrashingPageIns = 12;

// Builds a SymbolText with no symbol. The object name is set only when one is given, so unnamed
// items keep Qt's empty default.
SymbolText* textItem(const std::string& text, QFont font, quil::QuilColor color, const char* name = nullptr) {
    auto* item = new SymbolText({}, text, std::move(font), qcolor(color));
    if (name) item->setObjectName(name);
    return item;
}

// Creates the badge with empty text, so callers must set its text later. Its fill is the text
// color at 22% alpha, and every badge shares the object name "badge".
CapsuleBadge* badge(quil::QuilColor color) {
    const QColor c = qcolor(color);
    auto* b = new CapsuleBadge({}, {}, ui::font(9, QuilFontWeight::bold), c, ui::withAlpha(c, 0.22), 5, 1.5);
    b->setObjectName("badge");
    return b;
}

// Uses the same 22% fill rule as badge(), so a recolored badge looks like a freshly built one.
void setBadgeColor(CapsuleBadge* badge, QColor color) { badge->setColors(color, ui::withAlpha(color, 0.22)); }

// Builds an empty tile that setTile fills in later. The index only names the panel; buildTiles
// passes i + 1, so the panels are named "tile-1" through "tile-6". The title and sub lines elide,
// but the value line is not set to.
InspectorTile metricTile(int index) {
    InspectorTile tile;
    tile.value = textItem({}, ui::font(14, QuilFontWeight::bold, QuilFontDesign::monospaced), T::textPrimary, "tileValue");
    tile.sub = textItem({}, ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced), T::textMuted, "tileSub");
    tile.sub->setElides(true);
    tile.title = textItem({}, ui::font(QuilTextStyle::caption2), T::textSecondary, "tileTitle");
    tile.title->setElides(true);
    tile.panel = new FilledPanel(column(3, {tile.title, tile.value, tile.sub}), qcolor(T::surface2), 9, 10, 10);
    tile.panel->setObjectName("tile-" + QString::number(index));
    return tile;
}

// Only the value line takes the color; the title and sub lines keep the colors set in metricTile.
void setTile(const InspectorTile& tile, const std::string& title, const std::string& value, const std::string& sub,
             quil::QuilColor color) {
    tile.title->setText(title);
    tile.value->setText(value);
    tile.value->setColor(qcolor(color));
    tile.sub->setText(sub);
}

// A card's title row: the label with its symbol, a flexible space and an optional trailing item.
QWidget* cardTitle(const std::string& symbol, SymbolText*& label, QWidget* trailing) {
    // The label is handed back through the reference, so the caller keeps it and sets its text
    // later in showGroup.
    label = new SymbolText(symbol, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::bold), qcolor(T::textPrimary));
    return row(8, {label, nullptr, trailing});
}

// The name becomes the card's object name, for example "trendCard".
QWidget* card(QWidget* content, const char* name) {
    auto* c = new quil::QuilGlassCard(12, 11, content);
    c->setObjectName(name);
    return c;
}

}  // namespace

// MARK: Process line

// One process of the tree, kept by pid.
class InspectorProcessLine final : public QWidget {
public:
    // Builds the widgets empty; setProcess must run before the line means anything, and the sync
    // create lambda calls it at once. The pid and memory columns have fixed widths, so lines
    // stacked in one card line up.
    explicit InspectorProcessLine(StudioScreenModel& model) : model_(model) {
        pid_ = textItem({}, ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced), T::textMuted);
        pid_->setFixedWidth(58);
        name_ = textItem({}, ui::font(11, QuilFontWeight::medium), T::textPrimary);
        name_->setElides(true);
        tab_ = badge(kCyan);
        stopped_ = badge(T::textMuted);
        pageIns_ = textItem({}, ui::font(9.5, QuilFontWeight::regular, QuilFontDesign::monospaced), T::warning);
        cpu_ = textItem({}, ui::font(9.5, QuilFontWeight::regular, QuilFontDesign::monospaced), T::textSecondary);
        memory_ = textItem({}, ui::font(11, QuilFontWeight::bold, QuilFontDesign::monospaced), T::textPrimary);
        // The leading null acts as flexible space, so the memory figure sits right-aligned inside
        // its 72 px.
        auto* memory = row(0, {nullptr, memory_});
        memory->setFixedWidth(72);
        // Thaw for a stopped process, else Freeze where the group allows it: what it shows at the
        // release is what it does.
        action_ = glassButton({}, {}, false, ui::font(QuilTextStyle::caption));
        // The action is worked out again from process_ and group_ as stored by the latest
        // setProcess, not from the values at construction. For the none case nothing happens;
        // setProcess hides the button then anyway.
        connect(action_, &QAbstractButton::clicked, this, [this] {
            switch (appFreezerProcessAction(group_, process_)) {
            case AppFreezerProcessAction::thaw: model_.thawSingleProcess(process_); break;
            case AppFreezerProcessAction::freeze: model_.freezeSingleProcess(process_, group_); break;
            case AppFreezerProcessAction::none: break;
            }
        });
        // The alpha 0.03 * 255 = 7.65 is truncated by the cast to 7, a near-invisible white wash
        // behind each line.
        panel_ = new FilledPanel(row(8, {pid_, name_, tab_, stopped_, nullptr, pageIns_, cpu_, memory, action_}),
                                 QColor(255, 255, 255, static_cast<int>(0.03 * 255)), 6, 8, 5);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel_);
    }

    // Stores copies for the click handler, then names the widgets by pid. Pid 4312 gives
    // "processLine-4312" and "processButton-4312".
    void setProcess(const ProcessMemoryRow& process, const AppMemoryGroup& group) {
        process_ = process;
        group_ = group;
        const auto t = [&](std::string_view en, std::string_view tr) { return model_.text(en, tr); };
        const QString pid = QString::number(process.pid);
        panel_->setObjectName("processLine-" + pid);
        action_->setObjectName("processButton-" + pid);
        pid_->setText(std::to_string(process.pid));
        name_->setText(process.name);
        tab_->setText(t("TAB", "SEKME"));
        setShown(tab_, process.isBrowserRendererProcess());
        stopped_->setText(t("STOPPED", "DONUK"));
        // The stopped badge is recolored to the palette accent on every call, so a palette change
        // reaches existing lines on their next update.
        setBadgeColor(stopped_, qcolor(quil::accentColor(model_.config().palette)));
        setShown(stopped_, process.isStopped);
        pageIns_->setText(fmt::format("{:.0f} pg/s", process.pageInsPerSec));
        // The page-in rate shows only from 2 pg/s and is rounded to a whole number, so 2.4 shows
        // "2 pg/s" and 1.9 is hidden. CPU shows from 0.5%, so 0.49 is hidden and 0.5 reads "0.5%".
        setShown(pageIns_, process.pageInsPerSec >= 2);
        cpu_->setText(fmt::format("{:.1f}%", process.cpuPercent));
        setShown(cpu_, process.cpuPercent >= 0.5);
        memory_->setText(quil::QuilByteFormatter::format(process.effectiveMemoryBytes()));
        const auto action = appFreezerProcessAction(group, process);
        const bool thaw = action == AppFreezerProcessAction::thaw;
        // The label reads Thaw only for the thaw action. For both freeze and none it reads Freeze,
        // but none hides the button below. The active glass look marks the thaw case.
        action_->setText(ui::text(thaw ? t("Thaw", "Uyandır") : t("Freeze", "Dondur")));
        setGlassButtonActive(action_, thaw);
        setShown(action_, action != AppFreezerProcessAction::none);
    }

private:
    StudioScreenModel& model_;
    ProcessMemoryRow process_;
    AppMemoryGroup group_;
    FilledPanel* panel_;
    SymbolText* pid_;
    SymbolText* name_;
    CapsuleBadge* tab_;
    CapsuleBadge* stopped_;
    SymbolText* pageIns_;
    SymbolText* cpu_;
    SymbolText* memory_;
    quil::QuilButton* action_;
};

// MARK: Sheet

AppMemoryInspectorSheet::AppMemoryInspectorSheet(StudioScreenModel& model, QWidget* parent)
    : quil::QuilGroundBackground(model.config().palette, parent), model_(model) {
    // Width and height stay between the header's min and max constants; sizeHint asks for the
    // ideal ones in between.
    setMinimumSize(kMinWidth, kMinHeight);
    setMaximumSize(kMaxWidth, kMaxHeight);
    // Strong focus lets the sheet receive the Escape press handled in keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The scroll area and the empty state share one layout, and refresh shows exactly one of them.
    scroll_ = ui::glassScrollArea(nullptr);
    // Turning off the viewport's own fill lets the ground background show through.
    scroll_->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll_);

    emptyClose_ = glassButton({}, {}, false, ui::font(QuilTextStyle::callout));
    emptyClose_->setObjectName("emptyClose");
    connect(emptyClose_, &QAbstractButton::clicked, this, [this] { model_.closeInspector(); });
    emptyText_ = textItem({}, ui::font(QuilTextStyle::callout, QuilFontWeight::semibold), T::textPrimary, "emptyText");
    empty_ = column(12, {new SymbolText("app.dashed", {}, ui::font(32), qcolor(T::textMuted)), emptyText_, emptyClose_},
                    Qt::AlignHCenter);
    empty_->setObjectName("emptyState");
    layout->addWidget(empty_, 0, Qt::AlignCenter);

    // Each build call stores the widget pointers that showGroup writes to. All five must run
    // before refresh first runs, or showGroup would dereference nulls. The cards stack in this
    // order.
    content_ = column(14, {buildHeader(), buildTiles(), buildTrendCard(), buildBudgetCard(), buildProcessCard()});
    content_->setObjectName("inspectorContent");
    content_->layout()->setContentsMargins(18, 18, 18, 18);
    // Spare height stays below the cards instead of stretching them.
    static_cast<QVBoxLayout*>(content_->layout())->addStretch(1);
    ui::setScrolledContent(scroll_, content_);
    content_->setAutoFillBackground(false);  // the scroll area turns it on; the ground shows through

    // refresh is the only path that fills the widgets, so binding it here makes every model change
    // re-render the sheet.
    bindToModel(model_, this, [this] { refresh(); });
}

AppMemoryInspectorSheet::~AppMemoryInspectorSheet() = default;

// isHidden reflects only an explicit hide, so the answer holds even while the sheet itself is not
// on screen.
bool AppMemoryInspectorSheet::showsEmptyState() const { return !empty_->isHidden(); }

// The scroll area is hidden exactly when refresh found no group, so callers get null in the empty
// state.
QWidget* AppMemoryInspectorSheet::content() const { return scroll_->isHidden() ? nullptr : content_; }

// Escape closes the inspector only while a group is shown. In the empty state, and for any other
// key, the event goes to the base class.
void AppMemoryInspectorSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !scroll_->isHidden()) {
        model_.closeInspector();
        return;
    }
    quil::QuilGroundBackground::keyPressEvent(event);
}

// Builds the identity row, the action buttons and close. All five badges start danger-colored and
// empty; showGroup recolors, retexts and shows or hides them. The copy, thaw and freeze handlers
// read group_ at click time.
QWidget* AppMemoryInspectorSheet::buildHeader() {
    icon_ = new QLabel;
    icon_->setFixedSize(34, 34);
    name_ = textItem({}, ui::font(17, QuilFontWeight::bold), T::textPrimary, "nameText");
    name_->setElides(true);
    std::vector<QWidget*> nameItems{name_};
    // Fills all five slots of badges_ in order, and that order must match the badge table in
    // showGroup index by index.
    for (auto& b : badges_) {
        b = badge(T::danger);
        nameItems.push_back(b);
    }
    subtitle_ = textItem({}, ui::font(11, QuilFontWeight::regular, QuilFontDesign::monospaced), T::textSecondary,
                         "subtitleText");
    auto* identity = column(2, {row(6, nameItems), subtitle_});
    identity->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    const QFont caption = ui::font(QuilTextStyle::caption, QuilFontWeight::semibold);
    copy_ = glassButton({}, "doc.on.doc", false, caption);
    copy_->setObjectName("copyMarkdown");
    connect(copy_, &QAbstractButton::clicked, this, [this] { model_.copyAppForensicsMarkdown(group_); });
    thaw_ = new quil::QuilButton({}, quil::QuilPrimaryButtonStyle{});
    thaw_->setLabelFont(caption);
    thaw_->setSymbolName("play.fill");
    thaw_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    thaw_->setObjectName("headerThaw");
    connect(thaw_, &QAbstractButton::clicked, this, [this] { model_.thawGroup(group_); });
    freeze_ = glassButton({}, "snowflake", false, caption);
    freeze_->setObjectName("headerFreeze");
    connect(freeze_, &QAbstractButton::clicked, this, [this] { model_.freezeGroup(group_); });
    auto* close = new PlainButton("xmark.circle.fill", {}, ui::font(19), qcolor(T::textSecondary));
    close->setObjectName("closeButton");
    connect(close, &QAbstractButton::clicked, this, [this] { model_.closeInspector(); });
    return row(12, {icon_, identity, nullptr, copy_, thaw_, freeze_, close});
}

QWidget* AppMemoryInspectorSheet::buildTiles() {
    auto* grid = AdaptiveGrid::adaptive(175, 10, 10, Qt::AlignLeft | Qt::AlignTop);
    grid->setObjectName("tiles");
    // tiles_[i] holds the tile in cell i; showGroup fills them by fixed index 0 to 5.
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        tiles_[i] = metricTile(static_cast<int>(i) + 1);
        grid->addCell(tiles_[i].panel);
    }
    return grid;
}

// The collecting label and the sparkline share the card; showGroup shows exactly one of them,
// depending on the sample count.
QWidget* AppMemoryInspectorSheet::buildTrendCard() {
    sampleCount_ = textItem({}, ui::font(QuilTextStyle::caption2, std::nullopt, QuilFontDesign::monospaced),
                            T::textMuted, "sampleCount");
    collecting_ = ui::plainLabel({}, ui::font(QuilTextStyle::caption2), qcolor(T::textMuted), true);
    collecting_->setObjectName("collectingText");
    collecting_->setContentsMargins(0, 12, 0, 12);
    sparkline_ = new RAMSparklineView({}, 128, T::textPrimary, 74);
    sparkline_->setObjectName("sparkline");
    return card(column(8, {cardTitle("chart.xyaxis.line", trendTitle_, sampleCount_), collecting_, sparkline_}),
                "trendCard");
}

QWidget* AppMemoryInspectorSheet::buildBudgetCard() {
    activeRule_ = textItem({}, ui::font(QuilTextStyle::caption2, std::nullopt, QuilFontDesign::monospaced),
                           T::textPrimary, "activeRule");
    auto* presets = new QWidget;
    presets->setObjectName("presets");
    auto* flow = new quil::QuilFlowLayout(8, 6, presets);
    const QFont font = ui::font(QuilTextStyle::caption, QuilFontWeight::medium);
    // One button per presets_ slot, each taking its size from kInspectorBudgetPresetsMB at the
    // same index. That array must have at least presets_.size() entries.
    for (std::size_t i = 0; i < presets_.size(); ++i) {
        const std::int64_t megabytes = kInspectorBudgetPresetsMB[i];
        auto* preset = glassButton({}, {}, false, font);
        preset->setObjectName("preset-" + QString::number(megabytes));
        // Captures the megabytes by value but reads group_ and rule_ when clicked. The write is
        // therefore built against the rule the sheet last showed, not the one present at
        // construction.
        connect(preset, &QAbstractButton::clicked, this, [this, megabytes] {
            const auto write = inspectorPresetWrite(group_, rule_, megabytes);
            model_.upsertBudgetRule(write.groupID, write.displayName, write.maxMemoryMB, write.action);
        });
        flow->addWidget(preset);
        presets_[i] = preset;
    }
    removeLimit_ = glassButton({}, {}, false, font);
    removeLimit_->setObjectName("removeLimit");
    connect(removeLimit_, &QAbstractButton::clicked, this, [this] {
        // Does nothing without a rule; showGroup also hides the button in that case.
        if (rule_) model_.removeBudgetRule(rule_->id);
    });
    flow->addWidget(removeLimit_);
    return card(column(8, {cardTitle("gauge.with.dots.needle.bottom.100percent", budgetTitle_, activeRule_), presets}),
                "budgetCard");
}

QWidget* AppMemoryInspectorSheet::buildProcessCard() {
    openInVarnok_ = glassButton({}, "magnifyingglass", false, ui::font(QuilTextStyle::caption2, QuilFontWeight::semibold));
    openInVarnok_->setObjectName("openInVarnok");
    connect(openInVarnok_, &QAbstractButton::clicked, this,
            [this] { model_.inspectInVarnok(group_.leadPID, group_.displayName); });
    auto* lines = column(8, {cardTitle("list.bullet.indent", processTitle_, openInVarnok_)});
    // The process lines go into the same column layout as the card's title row.
    processLines_ = std::make_unique<KeyedRows<std::int32_t, InspectorProcessLine>>(
        static_cast<QBoxLayout*>(lines->layout()), 1);
    return card(lines, "processCard");
}

// The palette and the empty-state texts are set on every pass, even while a group shows, so a
// language change is already in place when the group disappears. showGroup runs before the
// visibility switch, so the scroll area never appears with stale values.
void AppMemoryInspectorSheet::refresh() {
    setProductPalette(model_.config().palette);
    emptyText_->setText(model_.text("Process exited or is no longer active.", "Uygulama kapandı veya artık aktif değil."));
    emptyClose_->setText(ui::text(model_.text("Close", "Kapat")));
    const auto group = model_.inspectedGroup();
    if (group) showGroup(*group);
    setShown(scroll_, group.has_value());
    setShown(empty_, !group.has_value());
}

// Copies the group first, because the process-line factory below and every button handler read
// group_. Each section sets the texts it owns in the current language.
void AppMemoryInspectorSheet::showGroup(const AppMemoryGroup& g) {
    group_ = g;
    const auto t = [&](std::string_view en, std::string_view tr) { return model_.text(en, tr); };
    const auto format = [](std::int64_t bytes) { return quil::QuilByteFormatter::format(bytes); };
    const auto accent = quil::accentColor(model_.config().palette);
    const auto found = model_.appTrends().find(g.id);
    // A group without a trend entry gets a null pointer here. The peak tile then shows a dash, and
    // its color and the sparkline color use the non-leak branch.
    const AppMemoryTrend* trend = found == model_.appTrends().end() ? nullptr : &found->second;

    // Header.
    if (!iconPath_ || *iconPath_ != g.appBundlePath) {
        iconPath_.emplace(g.appBundlePath);
        if (auto image = AppIconCache::shared().icon(g.appBundlePath); image && !image->isNull())
            icon_->setPixmap(QPixmap::fromImage(image->scaled(34, 34, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        else
            icon_->clear();
    }
    name_->setText(g.displayName);
    // The rows match badges_ one to one by index; both have five entries. The NPU badge shows for
    // any neural footprint of at least one byte, and its text is not translated.
    const struct {
        std::string text;
        quil::QuilColor color;
        bool shown;
    } badges[] = {
        {t("AUDIO", "SES"), kCyan, g.isPlayingAudio},
        {t("MIC", "MİKROFON"), T::danger, g.isUsingMicrophone},
        {t("THRASH", "SWAP I/O"), T::danger, g.pageInsPerSec >= kThrashingPageIns},
        {"NPU", kViolet, g.totalNeuralFootprintBytes >= 1},
        {t("OVER BUDGET", "BÜTÇE AŞIMI"), T::danger, model_.isOverBudget(g)},
    };
    for (std::size_t i = 0; i < badges_.size(); ++i) {
        badges_[i]->setText(badges[i].text);
        setBadgeColor(badges_[i], qcolor(badges[i].color));
        setShown(badges_[i], badges[i].shown);
    }
    // Without a bundle identifier the subtitle falls back to the lead pid, for example "PID 812".
    subtitle_->setText(g.bundleIdentifier ? *g.bundleIdentifier : "PID " + std::to_string(g.leadPID));
    copy_->setText(ui::text(t("Copy Markdown", "Markdown Kopyala")));
    // Thaw shows only while frozen, and freeze only while not frozen and canFreeze holds, so at
    // most one of the two appears.
    const bool frozen = isInFrozenState(g);
    thaw_->setText(ui::text(t("Thaw", "Uyandır")));
    setShown(thaw_, frozen);
    freeze_->setText(ui::text(t("Freeze", "Dondur")));
    setShown(freeze_, !frozen && g.canFreeze());

    // Tiles.
    const std::int64_t memory = g.effectiveMemoryBytes();
    setTile(tiles_[0], t("Physical Footprint", "Fiziksel RAM"), format(memory), "RSS " + format(g.totalResidentBytes),
            accent);
    // The peak is the larger of the recorded peak and current memory, so it never reads below the
    // first tile. Growth in bytes per minute divided by 1048576 gives signed MB/min: 3145728 B/min
    // reads "+3.0 MB/min", and -524288 reads "-0.5 MB/min".
    setTile(tiles_[1], t("Lifetime Peak RAM", "Yaşam Boyu Zirve"), format(std::max(g.peakFootprintBytes, memory)),
            trend ? fmt::format("{:+.1f} MB/min", trend->growthBytesPerMinute / 1'048'576.0) : std::string("\u2014"),
            trend && trend->isSuspectedLeak ? T::danger : T::warning);
    // A neural footprint under one byte shows the fixed "NPU: 0 B" text instead of a formatted
    // zero.
    setTile(tiles_[2], t("Wired (Non-Swappable)", "Wired (Swap Edilemez)"), format(g.totalWiredBytes),
            g.totalNeuralFootprintBytes < 1 ? t("NPU: 0 B", "NPU: 0 B") : "NPU " + format(g.totalNeuralFootprintBytes),
            RAMColorSemantics::wiredColor);
    // The total uses the default locale's digit grouping; in an English locale 1234567 reads
    // "1,234,567".
    const std::string total = QLocale().toString(static_cast<qulonglong>(g.pageInsTotal)).toStdString();
    setTile(tiles_[3], t("Page-Ins (Swap Culprit)", "Page-In (Swap Okuma)"), fmt::format("{:.1f} /s", g.pageInsPerSec),
            t(total + " total", total + " toplam"), g.pageInsPerSec >= kThrashingPageIns ? T::danger : kCyan);
    setTile(tiles_[4], t("Live CPU & Disk I/O", "Canlı CPU & Disk I/O"), fmt::format("{:.1f}% CPU", g.cpuPercent),
            quil::QuilByteFormatter::formatRate(g.diskIOBytesPerSec), g.isActiveBackgroundWork ? T::warning : T::success);
    // The sub line shows Frontmost for the front app; otherwise it shows how long the group has
    // been idle.
    setTile(tiles_[5], t("Processes & Idle", "Süreç & Boşta Süre"), std::to_string(g.processCount()) + " proc",
            g.isFrontmost ? t("Frontmost", "Ön Planda") : quil::QuilByteFormatter::formatDuration(g.idleSeconds),
            T::textPrimary);

    // Trend.
    const auto samples = model_.sampleHistory(g.id);
    const std::string count = std::to_string(samples.size());
    trendTitle_->setText(t("Live Session Memory Trend", "Canlı Oturum Bellek Eğrisi"));
    sampleCount_->setText(t(count + " samples", count + " örnek"));
    collecting_->setText(ui::text(t("Collecting samples every 10s — keep Hivelo open to watch this app's memory curve.",
                                    "Her 10 saniyede örnek toplanıyor — uygulamanın bellek eğrisi kısa sürede burada "
                                    "çizilir.")));
    // A curve needs at least two samples; with zero or one, the collecting text shows instead. The
    // sparkline is not updated then and simply stays hidden with its old values.
    const bool charted = samples.size() >= 2;
    if (charted) {
        const auto values = inspectorSparklineValues(samples);
        sparkline_->setValues(values, inspectorSparklineCeiling(values),
                              trend && trend->isSuspectedLeak ? T::danger : accent);
    }
    setShown(collecting_, !charted);
    setShown(sparkline_, charted);

    // Budget.
    rule_ = inspectorBudgetRule(model_.config().appBudgetRules, g);
    budgetTitle_->setText(t("Per-App RAM Budget Watchdog", "Uygulama RAM Bütçe Koruması"));
    activeRule_->setText(inspectorActiveRuleText(rule_, model_.language()));
    activeRule_->setColor(qcolor(accent));
    setShown(activeRule_, rule_.has_value());
    for (std::size_t i = 0; i < presets_.size(); ++i) {
        presets_[i]->setText(ui::text(inspectorPresetLabel(kInspectorBudgetPresetsMB[i], model_.language())));
        // A preset is marked active when isActivePreset matches it against the current rule; with
        // no rule, that check decides alone.
        setGlassButtonActive(presets_[i], isActivePreset(rule_, kInspectorBudgetPresetsMB[i]));
    }
    removeLimit_->setText(ui::text(t("Remove Limit", "Limiti Kaldır")));
    setShown(removeLimit_, rule_.has_value());

    // Process tree.
    const std::string processes = std::to_string(g.childProcesses.size());
    processTitle_->setText(t("Process Tree Breakdown (" + processes + ")", "Alt Süreç Dökümü (" + processes + ")"));
    openInVarnok_->setText(ui::text(t("Open in Varnok", "Varnok'de Aç")));
    // The open button shows only when that suite app is installed and the group is not protected.
    setShown(openInVarnok_, model_.isSuiteAppInstalled(quil::QuilSuiteApp::varnok) && !g.isProtected);
    // Lines are keyed by pid. A new pid creates a line filled at once, an existing pid gets
    // setProcess with fresh data, and the sync removes lines whose pid is gone. Both lambdas pass
    // group_, which was already replaced at the top of this method.
    processLines_->sync(
        g.childProcesses, [](const ProcessMemoryRow& p) { return p.pid; },
        [this](const ProcessMemoryRow& p) {
            auto* line = new InspectorProcessLine(model_);
            line->setProcess(p, group_);
            return line;
        },
        [this](InspectorProcessLine* line, const ProcessMemoryRow& p) { line->setProcess(p, group_); });
}

}  // namespace hivelo
