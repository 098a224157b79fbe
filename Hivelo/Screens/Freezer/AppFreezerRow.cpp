#include "Hivelo/Screens/Freezer/AppFreezerRow.h"

#include "Hivelo/Screens/Shared/AppIconCache.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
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

constexpr quil::QuilColor kCyan = quil::QuilColor::fromHex(0x38E8FF);

QWidget* fixedWidth(QWidget* widget, int width) {
    widget->setFixedWidth(width);
    return widget;
}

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

CapsuleBadge* badge(const std::string& text, quil::QuilColor color, const std::string& help = {}) {
    const QColor c = qcolor(color);
    auto* b = new CapsuleBadge({}, text, ui::font(9, QuilFontWeight::bold), c, ui::withAlpha(c, 0.22), 5, 1.5);
    b->setObjectName("badge");
    if (!help.empty()) b->setToolTip(ui::text(help));
    return b;
}

quil::QuilButton* primaryButton(const std::string& text, const std::string& symbol, QFont font) {
    auto* button = new quil::QuilButton(ui::text(text), quil::QuilPrimaryButtonStyle{});
    button->setLabelFont(std::move(font));
    if (!symbol.empty()) button->setSymbolName(symbol);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

}  // namespace

AppFreezerRow::AppFreezerRow(StudioScreenModel& model, AppFreezerFilterState& filter, QWidget* parent)
    : QWidget(parent), model_(model), filter_(filter) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void AppFreezerRow::setGroup(const AppMemoryGroup& group, bool showRSS) {
    group_ = group;
    showRSS_ = showRSS;
    const auto trend = model_.appTrends().find(group.id);
    Drawn now{group,
              showRSS,
              trend == model_.appTrends().end() ? std::nullopt : std::optional<AppMemoryTrend>(trend->second),
              model_.isOverBudget(group),
              filter_.expandedGroupIDs.contains(group.id),
              model_.language(),
              model_.config().palette};
    if (drawn_ && *drawn_ == now) return;
    drawn_ = std::move(now);
    rebuild();
}

void AppFreezerRow::rebuild() {
    ++buildCount_;
    // Every control of the row acts through the model or on the next pass, so none of them is
    // inside its own handler here.
    delete content_;
    std::vector<QWidget*> parts{mainLine()};
    if (isExpandable(group_) && drawn_->expanded) {
        std::vector<QWidget*> lines;
        for (const auto& process : group_.childProcesses) lines.push_back(processLine(process));
        auto* list = column(4, lines);
        list->setObjectName("processList");
        list->layout()->setContentsMargins(42, 0, 14, 8);
        parts.push_back(list);
    }
    content_ = column(0, parts);
    layout()->addWidget(content_);
    update();
}

QWidget* AppFreezerRow::mainLine() {
    const auto language = model_.language();
    const auto t = [&](std::string_view en, std::string_view tr) { return model_.text(en, tr); };
    const auto accent = quil::accentColor(model_.config().palette);
    const AppMemoryTrend* trend = drawn_->trend ? &*drawn_->trend : nullptr;

    QWidget* disclosure = nullptr;
    if (isExpandable(group_)) {
        auto* chevron = new PlainButton(drawn_->expanded ? "chevron.down" : "chevron.right", {},
                                        ui::font(10, QuilFontWeight::bold), qcolor(T::textSecondary));
        connect(chevron, &QAbstractButton::clicked, this, [this] {
            filter_.toggleExpanded(group_.id);
            // The chevron goes with the content it is part of: rebuild once its click is over.
            QMetaObject::invokeMethod(this, [this] { setGroup(group_, showRSS_); }, Qt::QueuedConnection);
        });
        disclosure = chevron;
    } else {
        disclosure = new QWidget;
    }
    disclosure->setObjectName("disclosure");
    disclosure->setFixedSize(14, 14);

    auto* icon = new QLabel;
    icon->setFixedSize(24, 24);
    if (auto image = AppIconCache::shared().icon(group_.appBundlePath); image && !image->isNull())
        icon->setPixmap(QPixmap::fromImage(image->scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation)));

    // Name line.
    auto* name = textItem(group_.displayName, ui::font(13, QuilFontWeight::semibold), T::textPrimary, "nameText");
    name->setElides(true);
    std::vector<QWidget*> nameItems{name};
    if (group_.processCount() >= 2) {
        nameItems.push_back(new CapsuleBadge({}, std::to_string(group_.processCount()) + " proc",
                                             ui::font(9.5, QuilFontWeight::medium, QuilFontDesign::monospaced),
                                             qcolor(T::textSecondary), qcolor(T::surface2), 5, 1));
        nameItems.back()->setObjectName("processCount");
    }
    for (const auto& b : appFreezerRowBadges(group_, trend, drawn_->overBudget, accent, language))
        nameItems.push_back(badge(b.text, b.color, b.help));
    // Badges carry on below the name where the row is too narrow for all of them.
    auto* nameLine = new QWidget;
    nameLine->setObjectName("nameLine");
    auto* nameFlow = new quil::QuilFlowLayout(6, 3, nameLine);
    for (auto* item : nameItems) nameFlow->addWidget(item);

    // Detail line.
    std::vector<QWidget*> detailItems;
    if (group_.bundleIdentifier)
        detailItems.push_back(textItem(*group_.bundleIdentifier, ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                       T::textMuted, "bundleText"));
    if (group_.cpuPercent >= 1)
        detailItems.push_back(textItem(fmt::format("CPU {:.1f}%", group_.cpuPercent),
                                       ui::font(9.5, QuilFontWeight::medium, QuilFontDesign::monospaced),
                                       group_.cpuPercent >= 15 ? T::warning : T::textMuted, "cpuText"));
    if (const auto peak = appFreezerPeakText(group_, language); !peak.empty())
        detailItems.push_back(textItem(peak, ui::font(9.5, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                       T::textMuted, "peakText"));
    detailItems.push_back(nullptr);
    auto* nameColumn = column(2, {nameLine, row(8, detailItems)});
    nameColumn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    nameColumn->setMinimumWidth(60);

    // Memory column.
    const std::int64_t memory = group_.effectiveMemoryBytes();
    std::vector<QWidget*> memoryLines{trailing(
        textItem(quil::QuilByteFormatter::format(memory), ui::font(12.5, QuilFontWeight::bold, QuilFontDesign::monospaced),
                 memoryValueColor(memory), "memoryText"),
        kMemoryWidth)};
    if (const auto second = appFreezerMemorySecondLine(group_, trend)) {
        const bool reclaimed = second->text.rfind("\u2193", 0) == 0;
        memoryLines.push_back(trailing(
            textItem(second->text,
                     ui::font(9.5, reclaimed ? QuilFontWeight::bold : QuilFontWeight::semibold, QuilFontDesign::monospaced),
                     second->color, "memorySecondLine"),
            kMemoryWidth));
    }
    auto* memoryColumn = fixedWidth(column(1, memoryLines, Qt::AlignRight), kMemoryWidth);

    std::vector<QWidget*> items{disclosure, icon, nameColumn, memoryColumn};
    const QFont figureFont = ui::font(11, QuilFontWeight::regular, QuilFontDesign::monospaced);
    if (showRSS_)
        items.push_back(trailing(textItem(quil::QuilByteFormatter::format(group_.totalResidentBytes), figureFont,
                                          T::textSecondary, "rssText"),
                                 kRSSWidth));
    items.push_back(trailing(textItem(appFreezerIdleText(group_), figureFont, T::textSecondary, "idleText"), kIdleWidth));

    // Actions.
    std::vector<QWidget*> actions{nullptr};
    const QFont caption = ui::font(QuilTextStyle::caption);
    auto* inspect = glassButton({}, "chart.bar.doc.horizontal", false, caption);
    inspect->setObjectName("inspectButton");
    inspect->setToolTip(ui::text(t("Deep Memory Forensics & RAM Budget", "Derin Bellek Analizi & RAM Bütçesi")));
    connect(inspect, &QAbstractButton::clicked, this, [this] { model_.inspectGroup(group_.id); });
    actions.push_back(inspect);
    if (group_.bundleIdentifier && !group_.isProtected) {
        auto* protect = glassButton({}, group_.isWhitelisted ? "lock.fill" : "lock.open", group_.isWhitelisted, caption);
        protect->setObjectName("protectButton");
        protect->setToolTip(ui::text(t("Protect app from freezing", "Uygulamayı dondurma korumasına al")));
        connect(protect, &QAbstractButton::clicked, this, [this] { model_.toggleWhitelist(group_); });
        actions.push_back(protect);
    }
    switch (appFreezerRowAction(group_)) {
    case AppFreezerRowAction::thaw: {
        auto* thaw = primaryButton(t("Thaw", "Uyandır"), "play.fill", ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
        thaw->setObjectName("actionButton");
        connect(thaw, &QAbstractButton::clicked, this, [this] { model_.thawGroup(group_); });
        actions.push_back(thaw);
        break;
    }
    case AppFreezerRowAction::freeze: {
        auto* freeze = glassButton(t("Freeze", "Dondur"), "snowflake", false,
                                   ui::font(QuilTextStyle::caption, QuilFontWeight::medium));
        freeze->setObjectName("actionButton");
        connect(freeze, &QAbstractButton::clicked, this, [this] { model_.freezeGroup(group_); });
        actions.push_back(freeze);
        break;
    }
    case AppFreezerRowAction::inFocusText:
    case AppFreezerRowAction::protectedText: {
        const bool focus = appFreezerRowAction(group_) == AppFreezerRowAction::inFocusText;
        actions.push_back(textItem(focus ? t("In Focus", "Ön Planda") : t("Protected", "Korumalı"),
                                   ui::font(QuilTextStyle::caption2), T::textMuted, "actionText"));
        break;
    }
    }
    items.push_back(fixedWidth(row(6, actions), kActionsWidth));

    auto* line = row(kSpacing, items);
    line->setObjectName("mainLine");
    line->layout()->setContentsMargins(kHPad, kVPad, kHPad, kVPad);
    return line;
}

QWidget* AppFreezerRow::processLine(const ProcessMemoryRow& process) {
    const auto t = [&](std::string_view en, std::string_view tr) { return model_.text(en, tr); };
    const auto accent = quil::accentColor(model_.config().palette);
    std::vector<QWidget*> items{
        fixedWidth(textItem("PID " + std::to_string(process.pid),
                            ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced), T::textMuted),
                   68)};
    auto* name = textItem(process.name, ui::font(11, QuilFontWeight::medium), T::textSecondary);
    name->setElides(true);
    items.push_back(name);
    if (process.isStopped) items.push_back(badge(t("STOPPED", "DONUK"), accent));
    if (process.isBrowserRendererProcess()) items.push_back(badge(t("TAB", "SEKME"), kCyan));
    if (process.cpuPercent >= 1.5)
        items.push_back(textItem(fmt::format("{:.1f}% CPU", process.cpuPercent),
                                 ui::font(9.5, QuilFontWeight::regular, QuilFontDesign::monospaced), T::textMuted));
    items.push_back(nullptr);
    items.push_back(textItem(quil::QuilByteFormatter::format(process.effectiveMemoryBytes()),
                             ui::font(11, QuilFontWeight::semibold, QuilFontDesign::monospaced), T::textPrimary));
    const QFont buttonFont = ui::font(QuilTextStyle::caption);
    switch (appFreezerProcessAction(group_, process)) {
    case AppFreezerProcessAction::thaw: {
        auto* thaw = glassButton(t("Thaw", "Uyandır"), {}, true, buttonFont);
        thaw->setObjectName("processButton");
        connect(thaw, &QAbstractButton::clicked, this, [this, process] { model_.thawSingleProcess(process); });
        items.push_back(thaw);
        break;
    }
    case AppFreezerProcessAction::freeze: {
        auto* freeze = glassButton(t("Freeze PID", "PID Dondur"), {}, false, buttonFont);
        freeze->setObjectName("processButton");
        connect(freeze, &QAbstractButton::clicked, this,
                [this, process] { model_.freezeSingleProcess(process, group_); });
        items.push_back(freeze);
        break;
    }
    case AppFreezerProcessAction::none:
        break;
    }
    auto* line = new FilledPanel(row(8, items), QColor(255, 255, 255, static_cast<int>(0.03 * 255)), 6, 10, 4);
    line->setObjectName("processLine-" + QString::number(process.pid));
    line->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(line, &QWidget::customContextMenuRequested, this, [this, line, process](const QPoint& at) {
        auto* menu = buildProcessMenu(process, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(line->mapToGlobal(at));
    });
    return line;
}

void AppFreezerRow::paintEvent(QPaintEvent*) {
    if (!isInFrozenState(group_)) return;
    QPainter painter(this);
    painter.fillRect(rect(), ui::withAlpha(qcolor(quil::accentColor(model_.config().palette)), 0.08));
}

void AppFreezerRow::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = buildGroupMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QMenu* AppFreezerRow::buildGroupMenu(QWidget* parent) {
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
    auto* menu = new QMenu(parent);
    std::optional<ProcessMemoryRow> target;
    if (process) target = *process;
    for (const auto& item : items) {
        if (item.action == Item::Action::divider) {
            menu->addSeparator();
            continue;
        }
        auto* action = menu->addAction(ui::text(item.title));
        action->setData(ui::text(item.symbol));
        if (item.destructive) action->setProperty("destructive", true);
        // The group as the menu was built, so a later tick cannot change what the item acts on.
        connect(action, &QAction::triggered, this, [this, kind = item.action, target, group = group_] {
            perform(kind, group, target ? &*target : nullptr);
        });
    }
    return menu;
}

void AppFreezerRow::perform(AppFreezerMenuItem::Action action, const AppMemoryGroup& group,
                            const ProcessMemoryRow* process) {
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
