#include "Hivelo/Screens/Freezer/AppMemoryInspectorSheet.h"

#include "Hivelo/Screens/Freezer/AppFreezerRowFigures.h"
#include "Hivelo/Screens/Shared/AppIconCache.h"
#include "Hivelo/Screens/Freezer/AppInspectorFigures.h"
#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Charts/RAMChartsAndGauges.h"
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
#include <QScrollBar>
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
constexpr double kThrashingPageIns = 12;

SymbolText* textItem(const std::string& text, QFont font, quil::QuilColor color, const char* name = nullptr) {
    auto* item = new SymbolText({}, text, std::move(font), qcolor(color));
    if (name) item->setObjectName(name);
    return item;
}

CapsuleBadge* badge(const std::string& text, quil::QuilColor color) {
    const QColor c = qcolor(color);
    auto* b = new CapsuleBadge({}, text, ui::font(9, QuilFontWeight::bold), c, ui::withAlpha(c, 0.22), 5, 1.5);
    b->setObjectName("badge");
    return b;
}

QWidget* metricTile(const std::string& title, const std::string& value, const std::string& sub, quil::QuilColor color,
                    int index) {
    auto* valueText = textItem(value, ui::font(14, QuilFontWeight::bold, QuilFontDesign::monospaced), color, "tileValue");
    auto* subText = textItem(sub, ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced), T::textMuted, "tileSub");
    subText->setElides(true);
    auto* titleText = textItem(title, ui::font(QuilTextStyle::caption2), T::textSecondary, "tileTitle");
    titleText->setElides(true);
    auto* tile = new FilledPanel(column(3, {titleText, valueText, subText}), qcolor(T::surface2), 9, 10, 10);
    tile->setObjectName("tile-" + QString::number(index));
    return tile;
}

// A card's title row: the label with its symbol, a flexible space and an optional trailing item.
QWidget* cardTitle(const std::string& symbol, const std::string& title, QWidget* trailing) {
    auto* label = new SymbolText(symbol, title, ui::font(QuilTextStyle::caption, QuilFontWeight::bold), qcolor(T::textPrimary));
    std::vector<QWidget*> items{label, nullptr};
    if (trailing) items.push_back(trailing);
    return row(8, items);
}

QWidget* card(std::vector<QWidget*> items, const char* name) {
    auto* c = new quil::QuilGlassCard(12, 11, column(8, std::move(items)));
    c->setObjectName(name);
    return c;
}

}  // namespace

AppMemoryInspectorSheet::AppMemoryInspectorSheet(StudioScreenModel& model, QWidget* parent)
    : quil::QuilGroundBackground(model.config().palette, parent), model_(model) {
    setMinimumSize(kMinWidth, kMinHeight);
    setMaximumSize(kMaxWidth, kMaxHeight);
    setFocusPolicy(Qt::StrongFocus);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    scroll_ = ui::glassScrollArea(nullptr);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setWidgetResizable(true);
    layout_->addWidget(scroll_);

    auto* close = glassButton(model_.text("Close", "Kapat"), {}, false, ui::font(QuilTextStyle::callout));
    close->setObjectName("emptyClose");
    connect(close, &QAbstractButton::clicked, this, [this] { model_.closeInspector(); });
    auto* emptyText = textItem({}, ui::font(QuilTextStyle::callout, QuilFontWeight::semibold), T::textPrimary, "emptyText");
    empty_ = column(12, {new SymbolText("app.dashed", {}, ui::font(32), qcolor(T::textMuted)), emptyText, close},
                    Qt::AlignHCenter);
    empty_->setObjectName("emptyState");
    layout_->addWidget(empty_, 0, Qt::AlignCenter);

    connect(&model_, &StudioScreenModel::stateChanged, this,
            [this] { ui::runOnceOnNextPass(this, refreshPending_, [this] { refresh(); }); });
    refresh();
}

bool AppMemoryInspectorSheet::showsEmptyState() const { return !empty_->isHidden(); }

void AppMemoryInspectorSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && content_) {
        model_.closeInspector();
        return;
    }
    quil::QuilGroundBackground::keyPressEvent(event);
}

void AppMemoryInspectorSheet::refresh() {
    setProductPalette(model_.config().palette);
    const auto group = model_.inspectedGroup();
    if (!group) {
        const std::string text =
            model_.text("Process exited or is no longer active.", "Uygulama kapandı veya artık aktif değil.");
        if (auto* old = empty_->findChild<SymbolText*>("emptyText"); old && old->text() != text) {
            auto* replacement = textItem(text, ui::font(QuilTextStyle::callout, QuilFontWeight::semibold), T::textPrimary,
                                         "emptyText");
            delete empty_->layout()->replaceWidget(old, replacement);
            delete old;
        }
        if (auto* close = empty_->findChild<quil::QuilButton*>("emptyClose"))
            close->setText(ui::text(model_.text("Close", "Kapat")));
        // Its controls act through the model, whose changes arrive on the next pass.
        delete scroll_->takeWidget();
        content_ = nullptr;
        scroll_->hide();
        empty_->show();
        return;
    }
    // The content is built afresh on every change; the reader keeps his place in it.
    const int scrolled = scroll_->verticalScrollBar()->value();
    auto* fresh = inspectorContent(*group);
    delete scroll_->takeWidget();
    content_ = fresh;
    scroll_->setWidget(content_);
    content_->setAutoFillBackground(false);  // the scroll area turns it on; the ground shows through
    scroll_->verticalScrollBar()->setValue(scrolled);
    empty_->hide();
    scroll_->show();
}

QWidget* AppMemoryInspectorSheet::inspectorContent(const AppMemoryGroup& g) {
    const auto found = model_.appTrends().find(g.id);
    const AppMemoryTrend* trend = found == model_.appTrends().end() ? nullptr : &found->second;
    auto* content = column(14, {header(g), tiles(g, trend), trendCard(g, trend), budgetCard(g), processCard(g)});
    content->setObjectName("inspectorContent");
    content->layout()->setContentsMargins(18, 18, 18, 18);
    // Spare height stays below the cards instead of stretching them.
    static_cast<QVBoxLayout*>(content->layout())->addStretch(1);
    return content;
}

QWidget* AppMemoryInspectorSheet::header(const AppMemoryGroup& g) {
    const auto t = [&](std::string_view en, std::string_view tr) { return model_.text(en, tr); };
    auto* icon = new QLabel;
    icon->setFixedSize(34, 34);
    if (auto image = AppIconCache::shared().icon(g.appBundlePath); image && !image->isNull())
        icon->setPixmap(QPixmap::fromImage(image->scaled(34, 34, Qt::KeepAspectRatio, Qt::SmoothTransformation)));

    auto* name = textItem(g.displayName, ui::font(17, QuilFontWeight::bold), T::textPrimary, "nameText");
    name->setElides(true);
    std::vector<QWidget*> nameItems{name};
    if (g.isPlayingAudio) nameItems.push_back(badge(t("AUDIO", "SES"), kCyan));
    if (g.isUsingMicrophone) nameItems.push_back(badge(t("MIC", "MİKROFON"), T::danger));
    if (g.pageInsPerSec >= kThrashingPageIns) nameItems.push_back(badge(t("THRASH", "SWAP I/O"), T::danger));
    if (g.totalNeuralFootprintBytes >= 1) nameItems.push_back(badge("ANE", kViolet));
    if (model_.isOverBudget(g)) nameItems.push_back(badge(t("OVER BUDGET", "BÜTÇE AŞIMI"), T::danger));
    auto* subtitle = textItem(g.bundleIdentifier ? *g.bundleIdentifier : "PID " + std::to_string(g.leadPID),
                              ui::font(11, QuilFontWeight::regular, QuilFontDesign::monospaced), T::textSecondary,
                              "subtitleText");
    auto* identity = column(2, {row(6, nameItems), subtitle});
    identity->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    std::vector<QWidget*> items{icon, identity, nullptr};
    const QFont caption = ui::font(QuilTextStyle::caption, QuilFontWeight::semibold);
    auto* copy = glassButton(t("Copy Markdown", "Markdown Kopyala"), "doc.on.doc", false, caption);
    copy->setObjectName("copyMarkdown");
    connect(copy, &QAbstractButton::clicked, this, [this, g] { model_.copyAppForensicsMarkdown(g); });
    items.push_back(copy);
    if (isInFrozenState(g)) {
        auto* thaw = new quil::QuilButton(ui::text(t("Thaw", "Uyandır")), quil::QuilPrimaryButtonStyle{});
        thaw->setLabelFont(caption);
        thaw->setSymbolName("play.fill");
        thaw->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        thaw->setObjectName("headerAction");
        connect(thaw, &QAbstractButton::clicked, this, [this, g] { model_.thawGroup(g); });
        items.push_back(thaw);
    } else if (g.canFreeze()) {
        auto* freeze = glassButton(t("Freeze", "Dondur"), "snowflake", false, caption);
        freeze->setObjectName("headerAction");
        connect(freeze, &QAbstractButton::clicked, this, [this, g] { model_.freezeGroup(g); });
        items.push_back(freeze);
    }
    auto* close = new PlainButton("xmark.circle.fill", {}, ui::font(19), qcolor(T::textSecondary));
    close->setObjectName("closeButton");
    connect(close, &QAbstractButton::clicked, this, [this] { model_.closeInspector(); });
    items.push_back(close);
    return row(12, items);
}

QWidget* AppMemoryInspectorSheet::tiles(const AppMemoryGroup& g, const AppMemoryTrend* trend) {
    const auto t = [&](std::string_view en, std::string_view tr) { return model_.text(en, tr); };
    const auto format = [](std::int64_t bytes) { return quil::QuilByteFormatter::format(bytes); };
    const auto accent = quil::accentColor(model_.config().palette);
    const std::int64_t memory = g.effectiveMemoryBytes();
    auto* grid = AdaptiveGrid::adaptive(175, 10, 10, Qt::AlignLeft | Qt::AlignTop);
    grid->setObjectName("tiles");
    grid->addCell(metricTile(t("Physical Footprint", "Fiziksel RAM"), format(memory), "RSS " + format(g.totalResidentBytes),
                             accent, 1));
    grid->addCell(metricTile(
        t("Lifetime Peak RAM", "Yaşam Boyu Zirve"), format(std::max(g.peakFootprintBytes, memory)),
        trend ? fmt::format("{:+.1f} MB/min", trend->growthBytesPerMinute / 1'048'576.0) : std::string("\u2014"),
        trend && trend->isSuspectedLeak ? T::danger : T::warning, 2));
    grid->addCell(metricTile(t("Wired (Non-Swappable)", "Wired (Swap Edilemez)"), format(g.totalWiredBytes),
                             g.totalNeuralFootprintBytes < 1 ? t("ANE: 0 B", "ANE: 0 B")
                                                             : "ANE " + format(g.totalNeuralFootprintBytes),
                             RAMColorSemantics::wiredColor, 3));
    const std::string total = QLocale().toString(static_cast<qulonglong>(g.pageInsTotal)).toStdString();
    grid->addCell(metricTile(t("Page-Ins (Swap Culprit)", "Page-In (Swap Okuma)"), fmt::format("{:.1f} /s", g.pageInsPerSec),
                             t(total + " total", total + " toplam"),
                             g.pageInsPerSec >= kThrashingPageIns ? T::danger : kCyan, 4));
    grid->addCell(metricTile(t("Live CPU & Disk I/O", "Canlı CPU & Disk I/O"), fmt::format("{:.1f}% CPU", g.cpuPercent),
                             quil::QuilByteFormatter::formatRate(g.diskIOBytesPerSec),
                             g.isActiveBackgroundWork ? T::warning : T::success, 5));
    grid->addCell(metricTile(t("Processes & Idle", "Süreç & Boşta Süre"), std::to_string(g.processCount()) + " proc",
                             g.isFrontmost ? t("Frontmost", "Ön Planda")
                                           : quil::QuilByteFormatter::formatDuration(g.idleSeconds),
                             T::textPrimary, 6));
    return grid;
}

QWidget* AppMemoryInspectorSheet::trendCard(const AppMemoryGroup& g, const AppMemoryTrend* trend) {
    const auto t = [&](std::string_view en, std::string_view tr) { return model_.text(en, tr); };
    const auto samples = model_.sampleHistory(g.id);
    const std::string count = std::to_string(samples.size());
    auto* countText = textItem(t(count + " samples", count + " örnek"),
                               ui::font(QuilTextStyle::caption2, std::nullopt, QuilFontDesign::monospaced), T::textMuted,
                               "sampleCount");
    std::vector<QWidget*> items{
        cardTitle("chart.xyaxis.line", t("Live Session Memory Trend", "Canlı Oturum Bellek Eğrisi"), countText)};
    if (samples.size() < 2) {
        auto* collecting = ui::plainLabel(
            ui::text(t("Collecting samples every 10s — keep Hivelo open to watch this app's memory curve.",
                       "Her 10 saniyede örnek toplanıyor — uygulamanın bellek eğrisi kısa sürede burada çizilir.")),
            ui::font(QuilTextStyle::caption2), qcolor(T::textMuted), true);
        collecting->setObjectName("collectingText");
        collecting->setContentsMargins(0, 12, 0, 12);
        items.push_back(collecting);
    } else {
        const auto values = inspectorSparklineValues(samples);
        const auto color = trend && trend->isSuspectedLeak ? T::danger : quil::accentColor(model_.config().palette);
        auto* chart = new RAMSparklineView(values, inspectorSparklineCeiling(values), color, 74);
        chart->setObjectName("sparkline");
        items.push_back(chart);
    }
    return card(items, "trendCard");
}

QWidget* AppMemoryInspectorSheet::budgetCard(const AppMemoryGroup& g) {
    const auto t = [&](std::string_view en, std::string_view tr) { return model_.text(en, tr); };
    const auto rule = inspectorBudgetRule(model_.config().appBudgetRules, g);
    SymbolText* active = nullptr;
    if (rule) {
        active = textItem(inspectorActiveRuleText(rule, model_.language()),
                          ui::font(QuilTextStyle::caption2, std::nullopt, QuilFontDesign::monospaced),
                          quil::accentColor(model_.config().palette), "activeRule");
    }
    auto* presets = new QWidget;
    presets->setObjectName("presets");
    auto* flow = new quil::QuilFlowLayout(8, 6, presets);
    const QFont font = ui::font(QuilTextStyle::caption, QuilFontWeight::medium);
    for (const auto megabytes : kInspectorBudgetPresetsMB) {
        auto* preset = glassButton(inspectorPresetLabel(megabytes, model_.language()), {}, isActivePreset(rule, megabytes), font);
        preset->setObjectName("preset-" + QString::number(megabytes));
        connect(preset, &QAbstractButton::clicked, this, [this, g, rule, megabytes] {
            const auto write = inspectorPresetWrite(g, rule, megabytes);
            model_.upsertBudgetRule(write.groupID, write.displayName, write.maxMemoryMB, write.action);
        });
        flow->addWidget(preset);
    }
    if (rule) {
        auto* remove = glassButton(t("Remove Limit", "Limiti Kaldır"), {}, false, font);
        remove->setObjectName("removeLimit");
        connect(remove, &QAbstractButton::clicked, this, [this, id = rule->id] { model_.removeBudgetRule(id); });
        flow->addWidget(remove);
    }
    return card({cardTitle("gauge.with.dots.needle.bottom.100percent",
                           t("Per-App RAM Budget Watchdog", "Uygulama RAM Bütçe Koruması"), active),
                 presets},
                "budgetCard");
}

QWidget* AppMemoryInspectorSheet::processCard(const AppMemoryGroup& g) {
    const auto t = [&](std::string_view en, std::string_view tr) { return model_.text(en, tr); };
    const auto accent = quil::accentColor(model_.config().palette);
    QWidget* varnok = nullptr;
    if (model_.isSuiteAppInstalled(quil::QuilSuiteApp::varnok) && !g.isProtected) {
        auto* open = glassButton(t("Open in Varnok", "Varnok'de Aç"), "magnifyingglass", false,
                                 ui::font(QuilTextStyle::caption2, QuilFontWeight::semibold));
        open->setObjectName("openInVarnok");
        connect(open, &QAbstractButton::clicked, this, [this, g] { model_.inspectInVarnok(g.leadPID, g.displayName); });
        varnok = open;
    }
    const std::string count = std::to_string(g.childProcesses.size());
    std::vector<QWidget*> items{cardTitle("list.bullet.indent",
                                          t("Process Tree Breakdown (" + count + ")", "Alt Süreç Dökümü (" + count + ")"),
                                          varnok)};
    const QFont buttonFont = ui::font(QuilTextStyle::caption);
    for (const auto& process : g.childProcesses) {
        std::vector<QWidget*> line{textItem(std::to_string(process.pid),
                                            ui::font(10, QuilFontWeight::regular, QuilFontDesign::monospaced), T::textMuted)};
        line.front()->setFixedWidth(58);
        auto* name = textItem(process.name, ui::font(11, QuilFontWeight::medium), T::textPrimary);
        name->setElides(true);
        line.push_back(name);
        if (process.isBrowserRendererProcess()) line.push_back(badge(t("TAB", "SEKME"), kCyan));
        if (process.isStopped) line.push_back(badge(t("STOPPED", "DONUK"), accent));
        line.push_back(nullptr);
        if (process.pageInsPerSec >= 2)
            line.push_back(textItem(fmt::format("{:.0f} pg/s", process.pageInsPerSec),
                                    ui::font(9.5, QuilFontWeight::regular, QuilFontDesign::monospaced), T::warning));
        if (process.cpuPercent >= 0.5)
            line.push_back(textItem(fmt::format("{:.1f}%", process.cpuPercent),
                                    ui::font(9.5, QuilFontWeight::regular, QuilFontDesign::monospaced), T::textSecondary));
        auto* memory = row(0, {nullptr, textItem(quil::QuilByteFormatter::format(process.effectiveMemoryBytes()),
                                                 ui::font(11, QuilFontWeight::bold, QuilFontDesign::monospaced),
                                                 T::textPrimary)});
        memory->setFixedWidth(72);
        line.push_back(memory);
        switch (appFreezerProcessAction(g, process)) {
        case AppFreezerProcessAction::thaw: {
            auto* thaw = glassButton(t("Thaw", "Uyandır"), {}, true, buttonFont);
            thaw->setObjectName("processButton-" + QString::number(process.pid));
            connect(thaw, &QAbstractButton::clicked, this, [this, process] { model_.thawSingleProcess(process); });
            line.push_back(thaw);
            break;
        }
        case AppFreezerProcessAction::freeze: {
            auto* freeze = glassButton(t("Freeze", "Dondur"), {}, false, buttonFont);
            freeze->setObjectName("processButton-" + QString::number(process.pid));
            connect(freeze, &QAbstractButton::clicked, this,
                    [this, process, g] { model_.freezeSingleProcess(process, g); });
            line.push_back(freeze);
            break;
        }
        case AppFreezerProcessAction::none:
            break;
        }
        auto* panel = new FilledPanel(row(8, line), QColor(255, 255, 255, static_cast<int>(0.03 * 255)), 6, 8, 5);
        panel->setObjectName("processLine-" + QString::number(process.pid));
        items.push_back(panel);
    }
    return card(items, "processCard");
}

}  // namespace hivelo
