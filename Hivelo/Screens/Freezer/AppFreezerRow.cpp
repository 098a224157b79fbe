/*
 * Builds one App Freezer row and the process lines shown under it while it is expanded.
 * AppFreezerRow creates its widgets once; setGroup stores a copy of the group and calls refresh,
 * which rewrites texts, colours and visibility and syncs the process lines keyed by PID. The
 * chevron flips the group's id in the filter state the row shares by reference, then refreshes at
 * once. Buttons, context menus and process lines all act through StudioScreenModel, and menu items
 * capture copies of the group and process as they stood when the menu was built.
 */
#include "Hivelo/Screens/Freezer/AppFreezerRow.h"

#include "Hivelo/Screens/Shared/AppIconCache.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/SymbolMenu.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilProductPalette.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilFlowLayout.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <fmt/format.h>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;
using Item = AppFreezerMenuItem;

// The colour of the TAB badge on process lines.
constexpr quil::QuilColor kCyan = quil::QuilColor::fromHex(0x38E8FF);

// Returns the widget so it can be set inside a row or column call.
QWidget* fixedWidth(QWidget* widget, int width) {
    widget->setFixedWidth(width);
    return widget;
}

// The object name is set only when one is given.
SymbolText* textItem(const std::string& text, QFont font, quil::QuilColor color, const char* name = nullptr) {
    auto* item = new SymbolText({}, text, std::move(font), qcolor(color));
    if (name) item->setObjectName(name);
    return item;
}

// A one-line text right-aligned in a fixed width.
QWidget* trailing(QWidget* item, int width) {
    auto* box = row(0, {nullptr, item});
    return fixedWidth(box, width);
}

// The fill is the badge colour at 22% alpha, and the tooltip is set only when help text is given.
CapsuleBadge* badge(const std::string& text, quil::QuilColor color, const std::string& help = {}) {
    const QColor c = qcolor(color);
    auto* b = new CapsuleBadge({}, text, ui::font(9, QuilFontWeight::bold), c, ui::withAlpha(c, 0.22), 5, 1.5);
    b->setObjectName("badge");
    if (!help.empty()) b->setToolTip(ui::text(help));
    return b;
}

void setHelp(QWidget* widget, const std::string& help) { widget->setToolTip(ui::text(help)); }

// A fixed size policy keeps the button at its natural size in the row.
quil::QuilButton* primaryButton(const std::string& text, const std::string& symbol, QFont font) {
    auto* button = new quil::QuilButton(ui::text(text), quil::QuilPrimaryButtonStyle{});
    button->setLabelFont(std::move(font));
    if (!symbol.empty()) button->setSymbolName(symbol);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// The name and its badges, flowing onto further lines; a name wider than the line is cut with
// an ellipsis rather than at the edge.
class NameLine final : public QWidget {
public:
    explicit NameLine(SymbolText* name) : name_(name) {}

protected:
    // Caps the name at the line's width so a long name ellipsizes inside the flow; the floor of 1
    // keeps the cap positive at zero width.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        name_->setMaximumWidth(std::max(width(), 1));
    }

private:
    SymbolText* name_;
};

// The identifier, then the CPU and peak figures. The identifier gives way to the figures down to
// a readable stub; narrower still, the figures go to a line of their own. Figures are never cut.
class DetailLine final : public SelfArrangingWidget {
public:
    // kShortestIdentifier is the stub the identifier may shrink to before the figures move to
    // their own line.
    static constexpr int kGap = 8, kLineGap = 2, kShortestIdentifier = 64;

    DetailLine(SymbolText* identifier, SymbolText* cpu, SymbolText* peak)
        : identifier_(identifier), cpu_(cpu), peak_(peak) {
        // The three parts are children placed by hand in arrange, not through a layout.
        setAttribute(Qt::WA_TranslucentBackground);
        for (auto* part : {identifier_, cpu_, peak_}) part->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // With height-for-width the enclosing layout asks heightForWidth and makes room when the
        // figures wrap.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // With an identifier 200 wide and 14 tall and figures 120 wide and 12 tall, width 180 fails
    // oneLine (64 + 8 + 120 = 192), so the height is 14 + 2 + 12 = 28; at width 200 it is 14.
    int heightForWidth(int width) const override {
        const int id = shown(identifier_) ? identifier_->sizeHint().height() : 0;
        return oneLine(width) ? std::max(id, figuresHeight()) : id + kLineGap + figuresHeight();
    }
    QSize sizeHint() const override {
        // The natural width puts both parts side by side, with the gap only when both are present.
        const int id = identifierWidth(), figures = figuresWidth();
        const int width = id + (id > 0 && figures > 0 ? kGap : 0) + figures;
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override {
        // The wider of the figures and the identifier's stub: 120 in the example above, where the
        // figures decide.
        const int width = std::max(figuresWidth(), std::min(identifierWidth(), kShortestIdentifier));
        return {width, heightForWidth(width)};
    }

protected:
    // On one line the identifier gets what the figures leave: at width 200, room is 200 - 8 - 120
    // = 72, so it is cut to 72 and the figures start at 80. oneLine guarantees that room is at
    // least the stub.
    void arrange() override {
        const int width = this->width(), id = identifierWidth(), figures = figuresWidth();
        int x = 0, y = 0, lineHeight = height();
        if (oneLine(width)) {
            if (id > 0) {
                // Without figures the identifier may take the whole width.
                const int room = figures > 0 ? width - kGap - figures : width;
                place(identifier_, 0, 0, std::min(id, room), lineHeight);
                x = std::min(id, room) + kGap;
            }
        } else {
            // Two lines: the identifier at its own height, cut only to the widget's width, and the
            // figures below from x = 0.
            lineHeight = identifier_->sizeHint().height();
            place(identifier_, 0, 0, std::min(id, width), lineHeight);
            y = lineHeight + kLineGap;
            lineHeight = figuresHeight();
        }
        // Figures always get their natural width, which is why they are never cut.
        for (auto* figure : {cpu_, peak_}) {
            if (!shown(figure)) continue;
            place(figure, x, y, figure->sizeHint().width(), lineHeight);
            x += figure->sizeHint().width() + kGap;
        }
    }

private:
    static bool shown(const QWidget* part) { return !part->isHidden(); }
    // At `width` by its natural height, centred in a line `lineHeight` tall from `y`.
    static void place(QWidget* part, int x, int y, int width, int lineHeight) {
        const int h = part->sizeHint().height();
        part->setGeometry(x, y + (lineHeight - h) / 2, width, h);
    }
    int identifierWidth() const { return shown(identifier_) ? identifier_->sizeHint().width() : 0; }
    int figuresWidth() const {
        const bool cpu = shown(cpu_), peak = shown(peak_);
        return (cpu ? cpu_->sizeHint().width() : 0) + (cpu && peak ? kGap : 0) + (peak ? peak_->sizeHint().width() : 0);
    }
    int figuresHeight() const {
        return std::max(shown(cpu_) ? cpu_->sizeHint().height() : 0, shown(peak_) ? peak_->sizeHint().height() : 0);
    }
    bool oneLine(int width) const {
        const int id = identifierWidth(), figures = figuresWidth();
        // One line when either side is missing, or when the identifier's stub, the gap and the
        // figures together fit.
        return id == 0 || figures == 0 || std::min(id, kShortestIdentifier) + kGap + figures <= width;
    }

    SymbolText* identifier_;
    SymbolText* cpu_;
    SymbolText* peak_;
};

}  // namespace

// MARK: Process line

AppFreezerProcessLine::AppFreezerProcessLine(StudioScreenModel& model,
                                             std::function<void(const ProcessMemoryRow&, QPoint)> onMenu,
                                             QWidget* parent)
    : QWidget(parent), model_(model) {
    pid_ = textItem({}, ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced), T::textMuted);
    name_ = textItem({}, ui::font(11, QuilFontWeight::medium), T::textSecondary);
    // Only the name elides; the PID, badges, CPU and memory keep their full text.
    name_->setElides(true);
    stopped_ = badge({}, T::textMuted);
    tab_ = badge({}, kCyan);
    cpu_ = textItem({}, ui::font(9.5, QuilFontWeight::regular, QuilFontDesign::monospaced), T::textMuted);
    memory_ = textItem({}, ui::font(11, QuilFontWeight::semibold, QuilFontDesign::monospaced), T::textPrimary);
    // Thaw for a stopped process, else Freeze PID where the group allows it: what it shows at the
    // release is what it does.
    action_ = glassButton({}, {}, false, ui::font(QuilTextStyle::caption));
    action_->setObjectName("processButton");
    // The click decides from group_ and process_ as the last setProcess left them.
    connect(action_, &QAbstractButton::clicked, this, [this] {
        switch (appFreezerProcessAction(group_, process_)) {
        case AppFreezerProcessAction::thaw: model_.thawSingleProcess(process_); break;
        case AppFreezerProcessAction::freeze: model_.freezeSingleProcess(process_, group_); break;
        case AppFreezerProcessAction::none: break;
        }
    });
    // The PID takes a fixed 68 so names line up across process lines; the panel fill is white at
    // 3% alpha.
    panel_ = new FilledPanel(row(8, {fixedWidth(pid_, 68), name_, stopped_, tab_, cpu_, nullptr, memory_, action_}),
                             QColor(255, 255, 255, static_cast<int>(0.03 * 255)), 6, 10, 4);
    // The menu point comes in panel coordinates and is mapped to the screen before onMenu receives
    // it with the current process_.
    panel_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel_, &QWidget::customContextMenuRequested, this,
            [this, onMenu = std::move(onMenu)](const QPoint& at) { onMenu(process_, panel_->mapToGlobal(at)); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel_);
}

// Stores copies of the process and group for the button and menu; the object name carries the PID,
// e.g. processLine-4312.
void AppFreezerProcessLine::setProcess(const ProcessMemoryRow& process, const AppMemoryGroup& group) {
    process_ = process;
    group_ = group;
    const auto t = [&](std::string_view en, std::string_view tr) { return model_.text(en, tr); };
    const QColor accent = qcolor(quil::accentColor(model_.config().palette));
    panel_->setObjectName("processLine-" + QString::number(process.pid));
    pid_->setText("PID " + std::to_string(process.pid));
    name_->setText(process.name);
    stopped_->setText(t("STOPPED", "DONUK"));
    stopped_->setColors(accent, ui::withAlpha(accent, 0.22));
    setShown(stopped_, process.isStopped);
    tab_->setText(t("TAB", "SEKME"));
    setShown(tab_, process.isBrowserRendererProcess());
    cpu_->setText(fmt::format("{:.1f}% CPU", process.cpuPercent));
    // CPU shows only from 1.5%: 1.4 is hidden, 1.5 reads "1.5% CPU".
    setShown(cpu_, process.cpuPercent >= 1.5);
    memory_->setText(quil::QuilByteFormatter::format(process.effectiveMemoryBytes()));
    const auto action = appFreezerProcessAction(group, process);
    // Thaw gets the active glass look; the button is hidden when the process has no action.
    const bool thaw = action == AppFreezerProcessAction::thaw;
    action_->setText(ui::text(thaw ? t("Thaw", "Uyandır") : t("Freeze PID", "PID Dondur")));
    setGlassButtonActive(action_, thaw);
    setShown(action_, action != AppFreezerProcessAction::none);
}

// MARK: Row

AppFreezerRow::AppFreezerRow(StudioScreenModel& model, AppFreezerFilterState& filter, int barRoom, QWidget* parent)
    : QWidget(parent), model_(model), filter_(filter) {
    // Disclosure: the chevron for an expandable group, else an empty space of its size.
    chevron_ = new PlainButton("chevron.right", {}, ui::font(10, QuilFontWeight::bold), qcolor(T::textSecondary));
    chevron_->setObjectName("disclosure");
    chevron_->setFixedSize(14, 14);
    // The toggle writes into the filter state the tab owns, and the refresh after it builds or
    // drops the process lines without waiting for the model.
    connect(chevron_, &QAbstractButton::clicked, this, [this] {
        filter_.toggleExpanded(group_.id);
        refresh();
    });
    // An empty square the chevron's size, so icons line up in rows that cannot expand.
    noChevron_ = new QWidget;
    noChevron_->setFixedSize(14, 14);

    icon_ = new QLabel;
    icon_->setFixedSize(24, 24);

    // Name line; badges carry on below the name where the row is too narrow for all of them.
    name_ = textItem({}, ui::font(13, QuilFontWeight::semibold), T::textPrimary, "nameText");
    name_->setElides(true);
    processCount_ = new CapsuleBadge({}, {}, ui::font(9.5, QuilFontWeight::medium, QuilFontDesign::monospaced),
                                     qcolor(T::textSecondary), qcolor(T::surface2), 5, 1);
    processCount_->setObjectName("processCount");
    auto* nameLine = new NameLine(name_);
    nameLine->setObjectName("nameLine");
    auto* nameFlow = new quil::QuilFlowLayout(6, 3, nameLine);
    nameFlow->addWidget(name_);
    nameFlow->addWidget(processCount_);
    // badges_ is a fixed set of slots made once; refresh fills, colours and shows or hides them.
    for (auto& b : badges_) {
        b = badge({}, T::textMuted);
        nameFlow->addWidget(b);
    }

    // Detail line.
    bundle_ = textItem({}, ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced), T::textMuted, "bundleText");
    bundle_->setElides(true);
    cpu_ = textItem({}, ui::font(9.5, QuilFontWeight::medium, QuilFontDesign::monospaced), T::textMuted, "cpuText");
    peak_ = textItem({}, ui::font(9.5, QuilFontWeight::regular, QuilFontDesign::monospaced), T::textMuted, "peakText");
    // DetailLine reparents the three texts to itself.
    auto* detailLine = new DetailLine(bundle_, cpu_, peak_);
    detailLine->setObjectName("detailLine");
    auto* nameColumn = column(2, {nameLine, detailLine});
    // The name column takes the free width but never drops below 60.
    nameColumn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    nameColumn->setMinimumWidth(60);

    // Memory column: the figure and at most one of the two second lines.
    memory_ = textItem({}, ui::font(12.5, QuilFontWeight::bold, QuilFontDesign::monospaced), T::textPrimary, "memoryText");
    reclaimed_ = textItem({}, ui::font(9.5, QuilFontWeight::bold, QuilFontDesign::monospaced), T::success,
                          "memorySecondLine");
    growth_ = textItem({}, ui::font(9.5, QuilFontWeight::semibold, QuilFontDesign::monospaced), T::textPrimary,
                       "memorySecondLine");
    // Both second lines are built here; refresh shows at most one.
    reclaimedLine_ = trailing(reclaimed_, kMemoryWidth);
    growthLine_ = trailing(growth_, kMemoryWidth);
    auto* memoryColumn =
        fixedWidth(column(1, {trailing(memory_, kMemoryWidth), reclaimedLine_, growthLine_}, Qt::AlignRight), kMemoryWidth);

    const QFont figureFont = ui::font(11, QuilFontWeight::regular, QuilFontDesign::monospaced);
    rss_ = textItem({}, figureFont, T::textSecondary, "rssText");
    // The RSS figure is kept inside its cell so refresh can hide the whole column.
    rssCell_ = trailing(rss_, kRSSWidth);
    idle_ = textItem({}, figureFont, T::textSecondary, "idleText");

    // Actions.
    const QFont caption = ui::font(QuilTextStyle::caption);
    inspect_ = glassButton({}, "chart.bar.doc.horizontal", false, caption);
    inspect_->setObjectName("inspectButton");
    // Each button reads group_ at click time, so it acts on the group of the last refresh.
    connect(inspect_, &QAbstractButton::clicked, this, [this] { model_.inspectGroup(group_.id); });
    protect_ = glassButton({}, "lock.open", false, caption);
    protect_->setObjectName("protectButton");
    connect(protect_, &QAbstractButton::clicked, this, [this] { model_.toggleWhitelist(group_); });
    thaw_ = primaryButton({}, "play.fill", ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
    thaw_->setObjectName("thawButton");
    connect(thaw_, &QAbstractButton::clicked, this, [this] { model_.thawGroup(group_); });
    freeze_ = glassButton({}, "snowflake", false, ui::font(QuilTextStyle::caption, QuilFontWeight::medium));
    freeze_->setObjectName("freezeButton");
    connect(freeze_, &QAbstractButton::clicked, this, [this] { model_.freezeGroup(group_); });
    actionText_ = textItem({}, ui::font(QuilTextStyle::caption2), T::textMuted, "actionText");

    auto* line = row(kSpacing, {chevron_, noChevron_, icon_, nameColumn, memoryColumn, rssCell_,
                                trailing(idle_, kIdleWidth),
                                fixedWidth(row(6, {nullptr, inspect_, protect_, thaw_, freeze_, actionText_}),
                                           kActionsWidth)});
    line->setObjectName("mainLine");
    // barRoom widens the right margin; the process list adds it too, so both end at the same edge.
    line->layout()->setContentsMargins(kHPad, kVPad, kHPad + barRoom, kVPad);

    processList_ = column(4, {});
    processList_->setObjectName("processList");
    processList_->layout()->setContentsMargins(42, 0, 14 + barRoom, 8);
    // Process lines live in processList_'s box layout and are keyed by PID.
    processLines_ = std::make_unique<KeyedRows<std::int32_t, AppFreezerProcessLine>>(
        static_cast<QBoxLayout*>(processList_->layout()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(column(0, {line, processList_}));
}

AppFreezerRow::~AppFreezerRow() = default;

void AppFreezerRow::setGroup(const AppMemoryGroup& group, bool showRSS) {
    group_ = group;
    showRSS_ = showRSS;
    refresh();
}

AppFreezerProcessLine* AppFreezerRow::processLine(std::int32_t pid) const { return processLines_->row(pid); }

// Reads trends, language and palette from the model on every call, so calling it again with
// nothing changed leaves the same state.
void AppFreezerRow::refresh() {
    const auto language = model_.language();
    const auto t = [&](std::string_view en, std::string_view tr) { return model_.text(en, tr); };
    const auto accent = quil::accentColor(model_.config().palette);
    const auto found = model_.appTrends().find(group_.id);
    const AppMemoryTrend* trend = found == model_.appTrends().end() ? nullptr : &found->second;
    const bool expandable = isExpandable(group_);
    // An id left in expandedGroupIDs has no effect once the group stops being expandable.
    const bool expanded = expandable && filter_.expandedGroupIDs.contains(group_.id);

    setShown(chevron_, expandable);
    setShown(noChevron_, !expandable);
    chevron_->setLabel(expanded ? "chevron.down" : "chevron.right", {});

    // The icon is loaded on the first refresh and again only when the bundle path changes; a
    // missing or null image clears the label.
    if (!iconPath_ || *iconPath_ != group_.appBundlePath) {
        iconPath_.emplace(group_.appBundlePath);
        if (auto image = AppIconCache::shared().icon(group_.appBundlePath); image && !image->isNull())
            icon_->setPixmap(QPixmap::fromImage(image->scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        else
            icon_->clear();
    }

    name_->setText(group_.displayName);
    processCount_->setText(std::to_string(group_.processCount()) + " proc");
    // The process count appears only for two or more processes.
    setShown(processCount_, group_.processCount() >= 2);
    const auto slots = appFreezerRowBadgeSlots(group_, trend, model_.isOverBudget(group_), accent, language);
    // The loop stops at the shorter of the slots and the badge widgets.
    for (std::size_t i = 0; i < badges_.size() && i < slots.size(); ++i) {
        const auto& b = slots[i].badge;
        const QColor c = qcolor(b.color);
        badges_[i]->setText(b.text);
        badges_[i]->setColors(c, ui::withAlpha(c, 0.22));
        setHelp(badges_[i], b.help);
        setShown(badges_[i], slots[i].shown);
    }

    // Without an identifier the text is empty and hidden, which DetailLine then leaves out of its
    // widths.
    bundle_->setText(group_.bundleIdentifier.value_or(std::string()));
    setShown(bundle_, group_.bundleIdentifier.has_value());
    cpu_->setText(fmt::format("CPU {:.1f}%", group_.cpuPercent));
    // Under 1% the CPU is hidden; from 15% it turns to the warning colour, e.g. "CPU 22.0%".
    cpu_->setColor(qcolor(group_.cpuPercent >= 15 ? T::warning : T::textMuted));
    setShown(cpu_, group_.cpuPercent >= 1);
    const std::string peak = appFreezerPeakText(group_, language);
    peak_->setText(peak);
    setShown(peak_, !peak.empty());

    const std::int64_t memory = group_.effectiveMemoryBytes();
    memory_->setText(quil::QuilByteFormatter::format(memory));
    memory_->setColor(qcolor(memoryValueColor(memory)));
    const auto second = appFreezerMemorySecondLine(group_, trend);
    // rfind at position 0 tests whether the text starts with the down arrow; such a line goes to
    // the reclaimed label, any other to the growth label, each taking the line's own colour.
    const bool reclaimed = second && second->text.rfind("\u2193", 0) == 0;
    if (second) {
        SymbolText* shown = reclaimed ? reclaimed_ : growth_;
        shown->setText(second->text);
        shown->setColor(qcolor(second->color));
    }
    // With no second line both are hidden.
    setShown(reclaimedLine_, second && reclaimed);
    setShown(growthLine_, second && !reclaimed);
    rss_->setText(quil::QuilByteFormatter::format(group_.totalResidentBytes));
    setShown(rssCell_, showRSS_);
    idle_->setText(appFreezerIdleText(group_));

    setHelp(inspect_, t("Deep Memory Forensics & RAM Budget", "Derin Bellek Analizi & RAM Bütçesi"));
    // Protection is offered only to groups with a bundle identifier that are not protected; its
    // lock symbol and active look follow the whitelist flag.
    setShown(protect_, group_.bundleIdentifier && !group_.isProtected);
    setButtonSymbol(protect_, group_.isWhitelisted ? "lock.fill" : "lock.open");
    setGlassButtonActive(protect_, group_.isWhitelisted);
    setHelp(protect_, t("Protect app from freezing", "Uygulamayı dondurma korumasına al"));
    // Thaw, Freeze and the text each show for their own actions only, so any other action shows
    // none of them.
    const auto action = appFreezerRowAction(group_);
    thaw_->setText(ui::text(t("Thaw", "Uyandır")));
    setShown(thaw_, action == AppFreezerRowAction::thaw);
    freeze_->setText(ui::text(t("Freeze", "Dondur")));
    setShown(freeze_, action == AppFreezerRowAction::freeze);
    // The text is set to Protected for anything but In Focus, but it is shown only for the two
    // text actions.
    actionText_->setText(action == AppFreezerRowAction::inFocusText ? t("In Focus", "Ön Planda") : t("Protected", "Korumalı"));
    setShown(actionText_, action == AppFreezerRowAction::inFocusText || action == AppFreezerRowAction::protectedText);

    // Lines exist only while the list is open.
    static const std::vector<ProcessMemoryRow> none;
    // New PIDs get a line from the factory, kept PIDs are updated, and a collapsed row syncs
    // against an empty list.
    processLines_->sync(
        expanded ? group_.childProcesses : none, [](const ProcessMemoryRow& p) { return p.pid; },
        [this](const ProcessMemoryRow& p) {
            // The line's menu is built by this row from its current group_; WA_DeleteOnClose frees
            // it once closed.
            auto* line = new AppFreezerProcessLine(model_, [this](const ProcessMemoryRow& process, QPoint at) {
                auto* menu = buildProcessMenu(process, this);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(at);
            });
            line->setProcess(p, group_);
            return line;
        },
        [this](AppFreezerProcessLine* line, const ProcessMemoryRow& p) { line->setProcess(p, group_); });
    setShown(processList_, expanded);

    // A frozen group gets an 8% accent tint; update runs only when the tint changes, not on every
    // refresh.
    const std::optional<QColor> tint =
        isInFrozenState(group_) ? std::optional(ui::withAlpha(qcolor(accent), 0.08)) : std::nullopt;
    if (tint != tint_) {
        tint_ = tint;
        update();
    }
}

void AppFreezerRow::paintEvent(QPaintEvent*) {
    // Without a tint nothing is painted, so the row stays transparent.
    if (!tint_) return;
    QPainter painter(this);
    painter.fillRect(rect(), *tint_);
}

void AppFreezerRow::contextMenuEvent(QContextMenuEvent* event) {
    // The menu is freed on close, so each right-click builds a new one.
    auto* menu = buildGroupMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QMenu* AppFreezerRow::buildGroupMenu(QWidget* parent) {
    // Whether that suite app is installed goes to the menu builder along with the group and
    // language.
    return menuOf(appFreezerGroupMenu(group_, model_.isSuiteAppInstalled(quil::QuilSuiteApp::varnok), model_.language()),
                  nullptr, parent);
}

QMenu* AppFreezerRow::buildProcessMenu(const ProcessMemoryRow& process, QWidget* parent) {
    return menuOf(appFreezerProcessMenu(group_, process, model_.isSuiteAppInstalled(quil::QuilSuiteApp::varnok),
                                        model_.language()),
                  &process, parent);
}

QMenu* AppFreezerRow::menuOf(const std::vector<AppFreezerMenuItem>& items, const ProcessMemoryRow* process,
                             QWidget* parent) {
    auto* menu = new SymbolMenu(parent);
    // The copy lets each item's closure hold the process by value rather than pointing at the
    // caller's.
    std::optional<ProcessMemoryRow> target;
    if (process) target = *process;
    for (const auto& item : items) {
        // A divider becomes a separator with no action behind it.
        if (item.action == Item::Action::divider) {
            menu->addSeparator();
            continue;
        }
        auto* action = menu->addSymbolItem(ui::text(item.title), item.symbol, item.destructive);
        // The group as the menu was built, so a later tick cannot change what the item acts on.
        connect(action, &QAction::triggered, this, [this, kind = item.action, target, group = group_] {
            perform(kind, group, target ? &*target : nullptr);
        });
    }
    return menu;
}

void AppFreezerRow::perform(AppFreezerMenuItem::Action action, const AppMemoryGroup& group,
                            const ProcessMemoryRow* process) {
    // Process items do nothing without a process; kill and inspect fall back to the group's lead
    // PID and display name when no process is given.
    switch (action) {
    case Item::Action::divider: break;
    case Item::Action::inspect: model_.inspectGroup(group.id); break;
    case Item::Action::freezeGroup: model_.freezeGroup(group); break;
    case Item::Action::thawGroup: model_.thawGroup(group); break;
    case Item::Action::toggleProtection: model_.toggleWhitelist(group); break;
    case Item::Action::freezeProcess:
        if (process) model_.freezeSingleProcess(*process, group);
        break;
    case Item::Action::thawProcess:
        if (process) model_.thawSingleProcess(*process);
        break;
    case Item::Action::killTree:
        if (process) model_.killProcessTree(process->pid, process->name, true);
        else model_.killProcessTree(group.leadPID, group.displayName, false);
        break;
    case Item::Action::inspectInVarnok:
        if (process) model_.inspectInVarnok(process->pid, process->name);
        else model_.inspectInVarnok(group.leadPID, group.displayName);
        break;
    }
}

}  // namespace hivelo
