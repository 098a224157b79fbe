/*
 * Builds two bodies once and stacks them in a column: a bar inviting the user to take a baseline,
 * and the active diff body. Each refresh shows exactly one of them, chosen by whether the model
 * has a latest diff report, and rewrites only that one's texts in the current language. The active
 * body fills four delta chips in a fixed order and syncs two application lists, growers and
 * shrinkers, keyed by id and capped at kVisibleDiffRows. Every button only forwards to the model:
 * take and retake both capture a baseline, copy exports the Markdown report, and clear drops the
 * baseline. DiffRowLine is the row widget those lists create and update.
 */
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
#include <QVBoxLayout>

#include <algorithm>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;
using quil::QuilFontDesign;
using quil::QuilFontWeight;
using quil::QuilTextStyle;

// Byte counts in this file all go through QuilByteFormatter, so the before and after sizes read
// the same as elsewhere in the overview.
std::string bytes(std::int64_t count) { return quil::QuilByteFormatter::format(count); }

}  // namespace

// One application's line: name, a NEW or CLOSED badge, before → after, and the change in the
// column's tint.
class DiffRowLine final : public QWidget {
public:
    // The tint is fixed for the row's whole life: buildColumn passes danger for growers and
    // success for shrinkers, and it colours only the delta label, through its WindowText palette
    // role.
    explicit DiffRowLine(QColor tint) {
        setAttribute(Qt::WA_TranslucentBackground);
        name_ = new SymbolText({}, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold), qcolor(T::textPrimary));
        name_->setElides(true);
        // The badge starts blank; set() gives it text and colours, or hides it.
        badge_ = new CapsuleBadge({}, {}, ui::font(8.5, QuilFontWeight::bold), {}, {}, 4, 1);
        sizes_ = new SymbolText({}, {}, ui::font(9.5, QuilFontWeight::regular, QuilFontDesign::monospaced),
                                qcolor(T::textMuted));
        delta_ = new QLabel;
        delta_->setFont(ui::font(11, QuilFontWeight::bold, QuilFontDesign::monospaced));
        delta_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Every row builds its delta label the same way: right-aligned, fixed policy, at least 68
        // wide. The deltas therefore end at the same edge down a column.
        delta_->setMinimumWidth(68);
        delta_->setAttribute(Qt::WA_TranslucentBackground);
        QPalette p = delta_->palette();
        p.setColor(QPalette::WindowText, tint);
        delta_->setPalette(p);
        delta_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* panel = new FilledPanel(row(8, {name_, badge_, nullptr, sizes_, delta_}),
                                      qcolor(quil::QuilColor::white(0.03)), 7, 8, 5);
        panel->setObjectName(QStringLiteral("diffRow"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
    }

    // Called both when sync creates a row and when it updates one in place, so it must rewrite
    // every field. If both flags are set, NEW wins. When neither is set, the badge keeps its old
    // text but is hidden.
    void set(const AppMemoryDiffRow& diffRow, QColor accent, quil::QuilLanguage language) {
        name_->setText(diffRow.displayName);
        if (diffRow.isNewApp) {
            badge_->setText(screenText("NEW", "YENİ", language));
            badge_->setColors(accent, ui::withAlpha(accent, 0.22));
        } else if (diffRow.isExitedApp) {
            badge_->setText(screenText("CLOSED", "KAPANDI", language));
            badge_->setColors(qcolor(T::textSecondary), ui::withAlpha(qcolor(T::textMuted), 0.22));
        }
        setShown(badge_, diffRow.isNewApp || diffRow.isExitedApp);
        // For example, 120 MB before and 310 MB after gives "<120 MB> → <310 MB>" in the
        // formatter's units. The signed delta sits in its own label.
        sizes_->setText(bytes(diffRow.beforeBytes) + " → " + bytes(diffRow.afterBytes));
        delta_->setText(ui::text(RAMStudioViewModel::signedBytes(diffRow.deltaBytes)));
    }

private:
    SymbolText* name_;
    CapsuleBadge* badge_;
    SymbolText* sizes_;
    QLabel* delta_;
};

// MARK: MemorySnapshotDiffCard

MemorySnapshotDiffCard::MemorySnapshotDiffCard(StudioScreenModel& model, QWidget* parent)
    : ModelCard(model, 13, 12, parent) {
    // One of the two states shows at a time; the other takes no place.
    setContent(column(0, {buildEmptyBaselineBar(), buildActiveDiffBody()}));
}

// Defined here rather than in the header because DiffColumn owns a unique_ptr to KeyedRows<…,
// DiffRowLine>, and DiffRowLine is only forward-declared there. Destroying it needs the complete
// type.
MemorySnapshotDiffCard::~MemorySnapshotDiffCard() = default;

QAbstractButton* MemorySnapshotDiffCard::takeBaselineButton() const { return take_; }

// The order Copy, Retake, clear matches the header's promise to callers.
std::vector<QAbstractButton*> MemorySnapshotDiffCard::actionButtons() const { return {copy_, retake_, clear_}; }

// The spacer keeps at least 10 between the expanding text and the button, so a long description
// cannot press against it.
QWidget* MemorySnapshotDiffCard::buildEmptyBaselineBar() {
    emptyIcon_ = new SymbolText("camera.metering.matrix", {}, ui::font(QuilTextStyle::title3), {});
    emptyTitle_ = new SymbolText({}, {}, ui::font(QuilTextStyle::callout, QuilFontWeight::bold), qcolor(T::textPrimary));
    emptyTitle_->setElides(true);
    emptyDescription_ = wrappingText({}, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
    auto* text = column(2, {emptyTitle_, emptyDescription_});
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* spacer = new QWidget;
    spacer->setFixedWidth(10);
    spacer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    take_ = glassButton({}, "camera.fill", true, ui::font(QuilTextStyle::caption, QuilFontWeight::semibold));
    take_->setObjectName(QStringLiteral("takeBaseline"));
    // Passing this as the context object ties the connection to the card, so the lambda cannot run
    // after the card is destroyed.
    connect(take_, &QAbstractButton::clicked, this, [this] { model().captureMemoryBaseline(); });
    emptyBar_ = row(12, {emptyIcon_, text, spacer, take_});
    return emptyBar_;
}

QWidget* MemorySnapshotDiffCard::buildActiveDiffBody() {
    label_ = new SymbolText("camera.metering.matrix", {}, ui::font(QuilTextStyle::callout, QuilFontWeight::bold), {});
    status_ = new SymbolText({}, {}, ui::font(10.5, QuilFontWeight::regular, QuilFontDesign::monospaced),
                             qcolor(T::textSecondary));
    status_->setObjectName(QStringLiteral("diffStatus"));
    auto* title = row(8, {label_, status_});

    const QFont buttonFont = ui::font(QuilTextStyle::caption2, QuilFontWeight::semibold);
    copy_ = glassButton({}, "doc.on.doc", false, buttonFont);
    connect(copy_, &QAbstractButton::clicked, this, [this] { model().copyDiffMarkdownReport(); });
    retake_ = glassButton({}, "camera", false, buttonFont);
    // Retake calls the same model method as the empty bar's Take button; taking a baseline while
    // one exists replaces it.
    connect(retake_, &QAbstractButton::clicked, this, [this] { model().captureMemoryBaseline(); });
    clear_ = glassButton({}, "xmark", false, ui::font(QuilTextStyle::caption2, QuilFontWeight::bold));
    connect(clear_, &QAbstractButton::clicked, this, [this] { model().clearMemoryBaseline(); });
    auto* buttons = row(6, {copy_, retake_, clear_});
    buttons->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Title and buttons share a row (10 apart around a gap of at least 8) where they fit.
    titleRow_ = new RowOrColumn(title, buttons, 10 + 8 + 10, 8);

    // The loop runs deltas_.size() times, which is four. Index i pairs a chip's title with its
    // value, and refreshActiveDiffBody fills them by that same index.
    auto* chips = AdaptiveGrid::adaptive(155, 8, 8, Qt::AlignVCenter);
    chips->setFillsWidth(true);
    for (std::size_t i = 0; i < deltas_.size(); ++i) {
        chipTitles_[i] = new SymbolText({}, {}, ui::font(QuilTextStyle::caption2), qcolor(T::textSecondary));
        chipTitles_[i]->setElides(true);
        deltas_[i] = new SymbolText({}, {}, ui::font(11.5, QuilFontWeight::bold, QuilFontDesign::monospaced), {});
        deltas_[i]->setObjectName(QStringLiteral("deltaValue"));
        chips->addCell(new FilledPanel(row(6, {chipTitles_[i], nullptr, deltas_[i]}), qcolor(T::surface2), 8, 10, 6));
    }

    noChange_ = wrappingText({}, ui::font(QuilTextStyle::caption2), qcolor(T::textMuted));
    noChange_->setContentsMargins(0, 4, 0, 4);
    noChange_->setObjectName(QStringLiteral("noChange"));
    // Cells appear in the order buildColumn is called, so growers always come before shrinkers.
    columns_ = AdaptiveGrid::adaptive(300, 12, 10, Qt::AlignTop);
    columns_->setFillsWidth(true);
    columns_->setObjectName(QStringLiteral("diffColumns"));
    buildColumn(growers_, "arrow.up.right", qcolor(T::danger));
    buildColumn(shrinkers_, "arrow.down.right", qcolor(T::success));
    // The title row, chips, no-change note and columns stack in that order. Refresh toggles only
    // the last two.
    active_ = column(11, {titleRow_, chips, noChange_, columns_});
    return active_;
}

// Each column keeps its tint so that every DiffRowLine it creates later colours its delta the same
// way.
void MemorySnapshotDiffCard::buildColumn(DiffColumn& diffColumn, const std::string& symbol, QColor tint) {
    diffColumn.tint = tint;
    diffColumn.title = new SymbolText(symbol, {}, ui::font(QuilTextStyle::caption, QuilFontWeight::bold), tint);
    auto* content = column(6, {diffColumn.title});
    // The rows are placed in the content column's layout, beneath the title that column() already
    // holds. The cast relies on column() giving the content a QBoxLayout.
    diffColumn.rows =
        std::make_unique<KeyedRows<std::string, DiffRowLine>>(static_cast<QBoxLayout*>(content->layout()), 1);
    diffColumn.panel = new FilledPanel(content, qcolor(T::surface2), 10, 10, 10);
    diffColumn.panel->setObjectName(QStringLiteral("diffColumn"));
    columns_->addCell(diffColumn.panel);
}

// Only the visible state is refreshed; the hidden one keeps stale text until the report appears or
// goes away, and then it is rewritten before being shown.
void MemorySnapshotDiffCard::refresh() {
    const auto& report = model().latestDiffReport();
    if (report)
        refreshActiveDiffBody(*report);
    else
        refreshEmptyBaselineBar();
    setShown(emptyBar_, !report);
    setShown(active_, report.has_value());
}

void MemorySnapshotDiffCard::refreshEmptyBaselineBar() {
    // The accent is read from the palette on every refresh, so a palette change shows without
    // rebuilding the card.
    emptyIcon_->setColor(qcolor(quil::accentColor(model().config().palette)));
    emptyTitle_->setText(model().text("Memory Snapshot Diff (Before vs. After)", "Bellek Farkı Takibi (Önce vs. Sonra)"));
    emptyDescription_->setText(ui::text(
        model().text("Pin a baseline before running builds, AI models, or heavy tabs to pinpoint exactly which apps "
                     "grew RAM, Swap, or GPU memory.",
                     "Derleme, AI modeli veya ağır tarayıcı oturumu öncesi referans görüntü alın; hangi uygulamanın "
                     "RAM, Swap veya GPU belleğini büyüttüğünü net görün.")));
    take_->setText(ui::text(model().text("Take Baseline", "Referans Al")));
}

void MemorySnapshotDiffCard::refreshActiveDiffBody(const MemoryDiffReport& report) {
    const quil::QuilLanguage language = model().language();
    label_->setText(model().text("Live Snapshot Diff", "Canlı Bellek Farkı"));
    label_->setColor(qcolor(quil::accentColor(model().config().palette)));
    status_->setText(diffStatusLine(report, language));
    copy_->setText(ui::text(model().text("Copy Markdown", "Markdown Kopyala")));
    retake_->setText(ui::text(model().text("Retake", "Yenile")));
    const QString clearHelp = ui::text(model().text("Clear Snapshot Diff", "Karşılaştırmayı Temizle"));
    // Comparing first skips re-setting the tooltip and accessible name on every refresh when the
    // language has not changed.
    if (clear_->toolTip() != clearHelp) {
        clear_->setToolTip(clearHelp);
        clear_->setAccessibleName(clearHelp);
    }

    // Exactly four entries, in the order the chips were built. The loop below indexes this array
    // by deltas_.size(), so both must stay four.
    const std::pair<std::string, std::int64_t> deltas[] = {
        {model().text("Physical RAM", "Fiziksel RAM"), report.physicalUsedDeltaBytes},
        {model().text("Compressed", "Sıkıştırılmış"), report.compressedDeltaBytes},
        {model().text("SSD Swap", "SSD Swap"), report.swapUsedDeltaBytes},
        // Linux has no unified memory: the GPU's figure is its own memory in use.
        {model().text("GPU Memory", "GPU Belleği"), report.gpuInUseDeltaBytes},
    };
    for (std::size_t i = 0; i < deltas_.size(); ++i) {
        chipTitles_[i]->setText(deltas[i].first);
        deltas_[i]->setText(RAMStudioViewModel::signedBytes(deltas[i].second));
        // diffChipColor uses strict 25 MB thresholds: +30,000,000 is danger, −30,000,000 is
        // success, and +25,000,000 exactly stays the primary text colour.
        deltas_[i]->setColor(qcolor(diffChipColor(deltas[i].second)));
    }

    // Both columns are still synced when none is true, so their rows and panels empty out while
    // noChange_ takes their place.
    const bool none = report.topGrowers.empty() && report.topShrinkers.empty();
    if (none)
        noChange_->setText(ui::text(
            model().text("No app changed by >= 5 MB since baseline. Keep working or open apps to watch live "
                         "attribution.",
                         "Referanstan bu yana >= 5 MB değişen uygulama yok. Çalışmaya devam edin; büyüyen "
                         "uygulamalar burada anlık listelenir.")));
    refreshColumn(growers_, model().text("Top RAM Growers", "En Çok Büyüyenler"), report.topGrowers);
    refreshColumn(shrinkers_, model().text("Reclaimed / Shrunk", "Azalan / Serbest Kalanlar"), report.topShrinkers);
    setShown(noChange_, none);
    setShown(columns_, !none);
}

void MemorySnapshotDiffCard::refreshColumn(DiffColumn& diffColumn, const std::string& title,
                                           const std::vector<AppMemoryDiffRow>& rows) {
    const QColor accent = qcolor(quil::accentColor(model().config().palette));
    const quil::QuilLanguage language = model().language();
    diffColumn.title->setText(title);
    // Copies at most the first kVisibleDiffRows (five). Eight rows give five, three give three,
    // and the min keeps the end iterator within the vector.
    const std::vector<AppMemoryDiffRow> shown(rows.begin(), rows.begin() + std::min(rows.size(), kVisibleDiffRows));
    // Rows are matched by the application's id: a known id updates its existing line through
    // set(), and an unknown id builds a new DiffRowLine with the column's tint.
    diffColumn.rows->sync(
        shown, [](const AppMemoryDiffRow& r) { return r.id; },
        [&](const AppMemoryDiffRow& r) {
            auto* line = new DiffRowLine(diffColumn.tint);
            line->set(r, accent, language);
            return line;
        },
        [&](DiffRowLine* line, const AppMemoryDiffRow& r) { line->set(r, accent, language); });
    // A column whose list is empty hides its panel, so the other column can stand alone in the
    // grid.
    setShown(diffColumn.panel, !rows.empty());
}

}  // namespace hivelo
