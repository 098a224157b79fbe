#include "Hivelo/Screens/Overview/MemorySnapshotDiffCard.h"

#include "Hivelo/Screens/Shared/OverviewActionParts.h"
#include "Hivelo/Screens/Shared/OverviewCardFigures.h"
#include "Hivelo/Screens/Overview/OverviewInsightFigures.h"
#include "Hivelo/ViewModel/RAMStudioViewModel.h"
#include "QuilKit/Foundation/QuilByteFormatter.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QLabel>

#include <algorithm>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

std::string bytes(std::int64_t count) { return quil::QuilByteFormatter::format(count); }

QWidget* diffRowLine(const AppMemoryDiffRow& diffRow, QColor tint, QColor accent, quil::QuilLanguage language) {
    auto* name = new SymbolText({}, diffRow.displayName, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold),
                                qcolor(T::textPrimary));
    name->setElides(true);
    CapsuleBadge* badge = nullptr;
    const QFont badgeFont = ui::font(8.5, QuilFontWeight::bold);
    if (diffRow.isNewApp)
        badge = new CapsuleBadge({}, screenText("NEW", "YENİ", language), badgeFont, accent, ui::withAlpha(accent, 0.22),
                                 4, 1);
    else if (diffRow.isExitedApp)
        badge = new CapsuleBadge({}, screenText("CLOSED", "KAPANDI", language), badgeFont, qcolor(T::textSecondary),
                                 ui::withAlpha(qcolor(T::textMuted), 0.22), 4, 1);
    auto* sizes = new SymbolText({}, bytes(diffRow.beforeBytes) + " → " + bytes(diffRow.afterBytes),
                                 ui::font(9.5, QuilFontWeight::regular, QuilFontDesign::monospaced), qcolor(T::textMuted));
    auto* delta = new QLabel(ui::text(RAMStudioViewModel::signedBytes(diffRow.deltaBytes)));
    delta->setFont(ui::font(11, QuilFontWeight::bold, QuilFontDesign::monospaced));
    delta->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    delta->setMinimumWidth(68);
    delta->setAttribute(Qt::WA_TranslucentBackground);
    QPalette p = delta->palette();
    p.setColor(QPalette::WindowText, tint);
    delta->setPalette(p);
    delta->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* line = new FilledPanel(row(8, {name, badge, nullptr, sizes, delta}), qcolor(quil::QuilColor::white(0.03)), 7,
                                 8, 5);
    line->setObjectName(QStringLiteral("diffRow"));
    return line;
}

QWidget* diffColumn(const std::string& title, const std::string& symbol, QColor tint,
                    const std::vector<AppMemoryDiffRow>& rows, QColor accent, quil::QuilLanguage language) {
    std::vector<QWidget*> items{
        new SymbolText(symbol, title, ui::font(QuilTextStyle::caption, QuilFontWeight::bold), tint)};
    for (std::size_t i = 0; i < std::min(rows.size(), kVisibleDiffRows); ++i)
        items.push_back(diffRowLine(rows[i], tint, accent, language));
    auto* panel = new FilledPanel(column(6, items), qcolor(T::surface2), 10, 10, 10);
    panel->setObjectName(QStringLiteral("diffColumn"));
    return panel;
}

}  // namespace

// MARK: MemorySnapshotDiffCard

MemorySnapshotDiffCard::MemorySnapshotDiffCard(StudioScreenModel& model, QWidget* parent)
    : RebuiltModelCard(model, 13, 12, parent) {
    refresh();
}

QWidget* MemorySnapshotDiffCard::buildContent() {
    take_ = nullptr;
    actions_.clear();
    deltas_.clear();
    titleRow_ = nullptr;
    const auto& report = model().latestDiffReport();
    if (!report) return emptyBaselineBar();
    return activeDiffBody(*report);
}

QWidget* MemorySnapshotDiffCard::emptyBaselineBar() {
    const QColor accent = qcolor(quil::accentColor(model().config().palette));
    auto* icon = new SymbolText("camera.metering.matrix", {}, ui::font(QuilTextStyle::title3), accent);
    auto* title = new SymbolText(
        {}, model().text("Memory Snapshot Diff (Before vs. After)", "Bellek Farkı Takibi (Önce vs. Sonra)"),
        ui::font(QuilTextStyle::callout, QuilFontWeight::bold), qcolor(T::textPrimary));
    title->setElides(true);
    auto* description = wrappingText(
        model().text("Pin a baseline before running builds, AI models, or heavy tabs to pinpoint exactly which apps "
                     "grew RAM, Swap, or GPU memory.",
                     "Derleme, AI modeli veya ağır tarayıcı oturumu öncesi referans görüntü alın; hangi uygulamanın "
                     "RAM, Swap veya GPU belleğini büyüttüğünü net görün."),
        ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
    auto* text = column(2, {title, description});
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* spacer = new QWidget;
    spacer->setFixedWidth(10);
    spacer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* take = glassButton(model().text("Take Baseline", "Referans Al"), "camera.fill", true,
                             ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
    take->setObjectName(QStringLiteral("takeBaseline"));
    connect(take, &QAbstractButton::clicked, this, [this] { model().captureMemoryBaseline(); });
    take_ = take;
    return row(12, {icon, text, spacer, take});
}

QWidget* MemorySnapshotDiffCard::activeDiffBody(const MemoryDiffReport& report) {
    const quil::QuilLanguage language = model().language();
    const QColor accent = qcolor(quil::accentColor(model().config().palette));

    auto* label = new SymbolText("camera.metering.matrix", model().text("Live Snapshot Diff", "Canlı Bellek Farkı"),
                                 ui::font(QuilTextStyle::callout, QuilFontWeight::bold), accent);
    auto* status = new SymbolText({}, diffStatusLine(report, language),
                                  ui::font(10.5, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                  qcolor(T::textSecondary));
    status->setObjectName(QStringLiteral("diffStatus"));
    auto* title = row(8, {label, status});

    const QFont buttonFont = ui::font(QuilTextStyle::caption2, QuilFontWeight::semibold);
    auto* copy = glassButton(model().text("Copy Markdown", "Markdown Kopyala"), "doc.on.doc", false, buttonFont);
    connect(copy, &QAbstractButton::clicked, this, [this] { model().copyDiffMarkdownReport(); });
    auto* retake = glassButton(model().text("Retake", "Yenile"), "camera", false, buttonFont);
    connect(retake, &QAbstractButton::clicked, this, [this] { model().captureMemoryBaseline(); });
    auto* clear = glassButton({}, "xmark", false, ui::font(QuilTextStyle::caption2, QuilFontWeight::bold));
    clear->setToolTip(ui::text(model().text("Clear Snapshot Diff", "Karşılaştırmayı Temizle")));
    clear->setAccessibleName(clear->toolTip());
    connect(clear, &QAbstractButton::clicked, this, [this] { model().clearMemoryBaseline(); });
    actions_ = {copy, retake, clear};
    auto* buttons = row(6, {copy, retake, clear});
    buttons->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Title and buttons share a row (10 apart around a gap of at least 8) where they fit.
    titleRow_ = new RowOrColumn(title, buttons, 10 + 8 + 10, 8);

    auto* chips = AdaptiveGrid::adaptive(155, 8, 8, Qt::AlignVCenter);
    chips->setFillsWidth(true);
    const std::pair<std::string, std::int64_t> deltas[] = {
        {model().text("Physical RAM", "Fiziksel RAM"), report.physicalUsedDeltaBytes},
        {model().text("Compressed", "Sıkıştırılmış"), report.compressedDeltaBytes},
        {model().text("SSD Swap", "SSD Swap"), report.swapUsedDeltaBytes},
        {model().text("GPU Memory", "GPU Belleği"), report.gpuInUseDeltaBytes},
    };
    for (const auto& [chipTitle, delta] : deltas) {
        auto* t = new SymbolText({}, chipTitle, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
        t->setElides(true);
        auto* v = new SymbolText({}, RAMStudioViewModel::signedBytes(delta),
                                 ui::font(11.5, QuilFontWeight::bold, QuilFontDesign::monospaced),
                                 qcolor(diffChipColor(delta)));
        v->setObjectName(QStringLiteral("deltaValue"));
        deltas_.push_back(v);
        chips->addCell(new FilledPanel(row(6, {t, nullptr, v}), qcolor(T::surface2), 8, 10, 6));
    }

    QWidget* apps = nullptr;
    if (report.topGrowers.empty() && report.topShrinkers.empty()) {
        auto* none = wrappingText(
            model().text("No app changed by >= 5 MB since baseline. Keep working or open apps to watch live "
                         "attribution.",
                         "Referanstan bu yana >= 5 MB değişen uygulama yok. Çalışmaya devam edin; büyüyen "
                         "uygulamalar burada anlık listelenir."),
            ui::font(QuilTextStyle::caption2), qcolor(T::textMuted));
        none->setContentsMargins(0, 4, 0, 4);
        none->setObjectName(QStringLiteral("noChange"));
        apps = none;
    } else {
        auto* grid = AdaptiveGrid::adaptive(300, 12, 10, Qt::AlignTop);
        grid->setFillsWidth(true);
        grid->setObjectName(QStringLiteral("diffColumns"));
        if (!report.topGrowers.empty())
            grid->addCell(diffColumn(model().text("Top RAM Growers", "En Çok Büyüyenler"), "arrow.up.right",
                                     qcolor(T::danger), report.topGrowers, accent, language));
        if (!report.topShrinkers.empty())
            grid->addCell(diffColumn(model().text("Reclaimed / Shrunk", "Azalan / Serbest Kalanlar"),
                                     "arrow.down.right", qcolor(T::success), report.topShrinkers, accent, language));
        apps = grid;
    }
    return column(11, {titleRow_, chips, apps});
}

}  // namespace hivelo
