/*
 * Draws the quick-pick tiles and runs the card that lays them out. On each sync the card asks
 * QuilAIModelSelection for the row behind each of the four picks, keeps the picks that have a row
 * in a fixed order, and places their tiles two per grid row under a header whose badge names the
 * active model. Each pick gets one tile in pickTiles_, made the first time that pick shows, hidden
 * rather than deleted when it drops out, and moved in the grid only when the set of picks changes.
 * A press finds its pick's current position in shownPicks_, writes that row's model into the
 * configuration and syncs again; tiles_, shownPicks_ and tileRows_ stay index-aligned for this.
 */
#include "QuilKit/AIViews/QuilAIQuickPicksCard.h"

#include "QuilKit/AI/QuilAIModelCatalogStore.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/AIViews/QuilAIModelSelection.h"
#include "QuilKit/AIViews/QuilCreditsViewParts.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quil {
namespace {

using T = QuilGlassTokens;

// Inner padding and corner radius of a tile; sizeHint, hitButton and paintEvent all use them, so
// the clickable shape matches the drawn one.
constexpr double kPadding = 11, kRadius = 11;

// Fonts are built on each call, and sizeHint and paintEvent measure the same ones, so the height a
// tile asks for fits what it draws.
QFont titleFont() { return ui::font(12.5, QuilFontWeight::semibold); }
QFont badgeFont() { return ui::font(10, QuilFontWeight::semibold); }
QFont descriptionFont() { return ui::font(11); }
QFont nameFont() { return ui::font(10.5, QuilFontWeight::medium); }

// The model in use, on an accent capsule with a faint accent border.
class ActiveBadge final : public QLabel {
public:
    // The 9 by 4 margins leave room for the capsule around the text, and the Maximum horizontal
    // policy keeps the badge no wider than its text.
    explicit ActiveBadge(QColor accent) : accent_(accent) {
        setFont(ui::font(11, QuilFontWeight::semibold));
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, accent);
        setPalette(palette);
        setContentsMargins(9, 4, 9, 4);
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

protected:
    // The painter lives in its own scope so it ends before QLabel::paintEvent opens one on the
    // same widget; the capsule is drawn first and the label's text lands on top of it.
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF box(rect());
            painter.fillPath(ui::capsule(box), ui::withAlpha(accent_, 0.14));
            ui::strokeInnerCapsuleBorder(painter, box, ui::withAlpha(accent_, 0.35));
        }
        QLabel::paintEvent(event);
    }

private:
    QColor accent_;
};

// Up to `maxLines` lines of `text` wrapped to `width`, the last one shortened with an ellipsis.
double drawWrapped(QPainter& painter, const QString& text, const QFont& font, QPointF origin, double width,
                   int maxLines) {
    // Lays out the text line by line at the given width, drawing each line's slice from its
    // top-left origin, and returns the height used, which is the number of drawn lines times the
    // line spacing.
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    double y = origin.y();
    int lines = 0;
    while (lines < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        QString piece = text.mid(line.textStart(), line.textLength());
        // Only the last allowed line, and only when text remains past it, takes the whole rest of
        // the text elided to the width. For example, with maxLines 2 and text that wraps into
        // three lines, line one is drawn as laid out and line two shows lines two and three cut
        // with an ellipsis.
        if (lines == maxLines - 1 && line.textStart() + line.textLength() < text.size())
            piece = metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
        // trimmed() drops the space the wrap leaves at a line's end; the baseline sits one ascent
        // below the line's top.
        painter.drawText(QPointF(origin.x(), y + metrics.ascent()), piece.trimmed());
        y += metrics.lineSpacing();
        ++lines;
    }
    layout.endLayout();
    return y - origin.y();
}

}  // namespace

QuilAIQuickPickTile::QuilAIQuickPickTile(QColor accentColor, QWidget* parent)
    : QAbstractButton(parent), accent_(accentColor) {
    // A translucent background lets the rounded corners show the card behind them, since
    // paintEvent fills only the rounded shape.
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

void QuilAIQuickPickTile::setContent(QString title, QString badge, QColor badgeTint, QString description,
                                     QString modelName, bool selected, QString selectedBadge) {
    // Returns early when nothing changed, so a sync that repeats the same values does not repaint
    // the tile.
    if (title == title_ && badge == badge_ && badgeTint == badgeTint_ && description == description_ &&
        modelName == modelName_ && selected == selected_ && selectedBadge == selectedBadge_)
        return;
    title_ = std::move(title);
    badge_ = std::move(badge);
    badgeTint_ = badgeTint;
    description_ = std::move(description);
    modelName_ = std::move(modelName);
    selected_ = selected;
    selectedBadge_ = std::move(selectedBadge);
    // The button's text mirrors the title, although paintEvent draws title_ itself.
    setText(title_);
    update();
}

// A selected tile shows its badge in the success colour; otherwise the badge uses the tint given
// to setContent.
QColor QuilAIQuickPickTile::shownBadgeColor() const { return selected_ ? ui::color(T::success) : badgeTint_; }

QSize QuilAIQuickPickTile::sizeHint() const {
    // Height is the title line, a 5 pt gap, two description lines, a 5 pt gap and the model-name
    // line, plus padding on both sides. For example, heights of 16, 14 (line spacing), 13 give 16
    // + 5 + 28 + 5 + 13 = 67, plus 22 is 89, which is above the 84 minimum.
    const double lines = QFontMetricsF(titleFont()).height() + 5 + 2 * QFontMetricsF(descriptionFont()).lineSpacing() +
                         5 + QFontMetricsF(nameFont()).height();
    return {200, std::max(kMinimumHeight, static_cast<int>(std::ceil(lines + 2 * kPadding)))};
}

// The small minimum width lets the two grid columns narrow; the texts then elide instead of
// widening the card.
QSize QuilAIQuickPickTile::minimumSizeHint() const { return {80, sizeHint().height()}; }

bool QuilAIQuickPickTile::hitButton(const QPoint& pos) const {
    // Only presses inside the rounded shape count, so a click in a transparent corner does
    // nothing.
    return ui::continuousRoundedRect(QRectF(rect()), kRadius).contains(QPointF(pos));
}

void QuilAIQuickPickTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Dimming while the button is held down gives press feedback.
    if (isDown()) painter.setOpacity(0.8);
    const QRectF box(rect());
    // A selected tile gets an accent wash and a strong accent border; the others get the plain
    // surface and a subtle border.
    painter.fillPath(ui::continuousRoundedRect(box, kRadius),
                     selected_ ? ui::withAlpha(accent_, 0.16) : ui::color(T::surface1));
    ui::strokeInnerBorder(painter, box, kRadius,
                          selected_ ? ui::withAlpha(accent_, 0.8) : ui::color(T::borderSubtle));

    const QRectF inner = box.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // Badge at the far edge of the title line.
    const QFontMetricsF badgeMetrics(badgeFont());
    const QString badgeText = shownBadge();
    const QColor badgeColor = shownBadgeColor();
    const QFontMetricsF titleMetrics(titleFont());
    // The badge is 13 pt wider and 4 pt taller than its text. The title line is as tall as the
    // taller of title and badge, and the badge is centred vertically in it.
    const double badgeW = badgeMetrics.horizontalAdvance(badgeText) + 13, badgeH = badgeMetrics.height() + 4;
    const double lineH = std::max(titleMetrics.height(), badgeH);
    const QRectF badgeBox(inner.right() - badgeW, inner.top() + (lineH - badgeH) / 2, badgeW, badgeH);
    painter.fillPath(ui::capsule(badgeBox), ui::withAlpha(badgeColor, 0.15));
    painter.setFont(badgeFont());
    painter.setPen(badgeColor);
    painter.drawText(badgeBox, Qt::AlignCenter, badgeText);

    painter.setFont(titleFont());
    painter.setPen(ui::color(T::textPrimary));
    // The title takes the space left of the badge less a 4 pt gap, clamped at zero so a narrow
    // tile elides the title to nothing rather than getting a negative width.
    const double titleW = std::max(0.0, badgeBox.left() - 4 - inner.left());
    painter.drawText(QRectF(inner.left(), inner.top(), titleW, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title_, Qt::ElideRight, titleW));

    painter.setFont(descriptionFont());
    painter.setPen(ui::color(T::textSecondary));
    // The description starts 5 pt below the title line and is capped at two lines, the two lines
    // sizeHint reserves.
    drawWrapped(painter, description_, descriptionFont(), QPointF(inner.left(), inner.top() + lineH + 5),
                inner.width(), 2);

    const QFontMetricsF nameMetrics(nameFont());
    painter.setFont(nameFont());
    painter.setPen(ui::color(T::textMuted));
    // The model name sits on the bottom padding edge: its baseline is one descent above
    // inner.bottom(), so its descenders stay inside the tile.
    painter.drawText(QPointF(inner.left(), inner.bottom() - nameMetrics.descent()),
                     nameMetrics.elidedText(modelName_, Qt::ElideRight, inner.width()));
}

QuilAIQuickPicksCard::QuilAIQuickPicksCard(QuilAIModelCatalogStore& catalogStore, QuilAIConfigBinding config,
                                           QColor accentColor, std::optional<QuilLanguage> language, QWidget* parent)
    : QWidget(parent),
      catalogStore_(catalogStore),
      config_(std::move(config)),
      accent_(accentColor),
      languageOverride_(language) {
    // The card is assembled once here: a header with a title column that stretches and the active
    // badge aligned top, then the grid host, all inside a glass card.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* content = ui::clearWidget();
    auto* column = ui::column(content, 11);
    auto* header = ui::clearWidget();
    auto* headerRow = ui::row(header, 8);
    auto* texts = ui::clearWidget();
    auto* textColumn = ui::column(texts, 2);
    title_ = ui::plainLabel({}, ui::font(13.5, QuilFontWeight::bold), ui::color(T::textPrimary));
    subtitle_ = ui::plainLabel({}, ui::font(11.5), ui::color(T::textSecondary), true);
    textColumn->addWidget(title_);
    textColumn->addWidget(subtitle_);
    headerRow->addWidget(texts, 1, Qt::AlignTop);
    headerRow->addSpacing(6);
    active_ = new ActiveBadge(accent_);
    headerRow->addWidget(active_, 0, Qt::AlignTop);
    column->addWidget(header);
    auto* gridHost = ui::clearWidget();
    grid_ = new QGridLayout(gridHost);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(8);
    // Equal stretch with a 10 pt minimum splits the width evenly between the two columns and still
    // lets both shrink.
    grid_->setColumnStretch(0, 1);
    grid_->setColumnStretch(1, 1);
    grid_->setColumnMinimumWidth(0, 10);
    grid_->setColumnMinimumWidth(1, 10);
    column->addWidget(gridHost);
    ui::column(this, 0)->addWidget(new QuilGlassCard(16, 14, content));
    // The first sync fills the labels and, with no rows yet, shows no tiles.
    sync();
}

QuilLanguage QuilAIQuickPicksCard::language() const {
    // With no override, the language is read on every call, so the next sync follows a change of
    // the interface language.
    return languageOverride_ ? *languageOverride_ : language::current();
}

std::string QuilAIQuickPicksCard::say(std::string_view en, std::string_view tr) const {
    return quilText(en, tr, std::nullopt, language());
}

void QuilAIQuickPicksCard::setRows(std::vector<QuilUnifiedModelRowItem> rows) {
    // Rows are kept so that later syncs, including those triggered by a tile press, work from the
    // same list.
    rows_ = std::move(rows);
    sync();
}

void QuilAIQuickPicksCard::sync() {
    // The texts are set again on every sync so that a change of language shows up without
    // rebuilding the card.
    title_->setText(ui::text(say("2. Quick Model Selection", "2. Hızlı Model Seçimi")));
    subtitle_->setText(ui::text(say("Not sure which to pick? Auto selects the best model for each task.",
                                    "Emin değilseniz Otomatik seçeneği sizin için en uygun modeli seçer.")));
    const QuilAIConfig config = config_.get();
    active_->setText(ui::text(say("Active", "Aktif") + ": " + QuilAIModelSelection::activeModelName(config, rows_)));

    const auto rows = QuilAIModelSelection::quickPickRows(rows_);
    // Each entry refers to an optional inside `rows`, which outlives the loop below; a pick with
    // no row is skipped.
    struct Entry {
        Pick pick;
        const std::optional<QuilUnifiedModelRowItem>& row;
    };
    const Entry entries[] = {{Pick::automatic, rows.automatic},
                             {Pick::fastAndEconomical, rows.fastAndEconomical},
                             {Pick::mostCapable, rows.mostCapable},
                             {Pick::freeLocal, rows.freeLocal}};
    std::vector<Pick> picks;
    std::vector<QuilUnifiedModelRowItem> tileRows;
    for (const auto& entry : entries) {
        if (!entry.row) continue;
        picks.push_back(entry.pick);
        tileRows.push_back(*entry.row);
    }
    // A pick keeps its tile; only a change of the set of picks moves tiles in the grid.
    if (picks != shownPicks_) {
        // removeWidget only detaches a tile from the grid. The tiles are then added again in the
        // new order, at row i / 2, column i % 2; for example, picks automatic, mostCapable and
        // freeLocal land at (0,0), (0,1) and (1,0).
        for (auto* tile : tiles_) grid_->removeWidget(tile);
        tiles_.clear();
        for (std::size_t i = 0; i < picks.size(); ++i) {
            // pickTiles_ is indexed by the pick's enum value, so each pick's tile and its click
            // connection are made only once.
            QuilAIQuickPickTile*& tile = pickTiles_[static_cast<std::size_t>(picks[i])];
            if (!tile) {
                tile = new QuilAIQuickPickTile(accent_);
                // The handler captures the pick, not its index, and looks the index up at click
                // time, because positions shift whenever the set of picks changes. If the pick is
                // no longer shown, or has no row, the press does nothing.
                connect(tile, &QAbstractButton::clicked, this, [this, pick = picks[i]] {
                    const auto at = std::find(shownPicks_.begin(), shownPicks_.end(), pick);
                    const auto index = static_cast<std::size_t>(at - shownPicks_.begin());
                    if (at == shownPicks_.end() || index >= tileRows_.size()) return;
                    config_.set(QuilAIModelSelection::applyModelSelection(tileRows_[index], config_.get(),
                                                                          catalogStore_.document()));
                    sync();
                });
            }
            grid_->addWidget(tile, static_cast<int>(i / 2), static_cast<int>(i % 2));
            tile->show();
            tiles_.push_back(tile);
        }
        // Tiles whose pick left the set are hidden, not deleted, so they can come back with their
        // connection intact.
        for (auto* tile : pickTiles_)
            if (tile && std::find(tiles_.begin(), tiles_.end(), tile) == tiles_.end()) tile->hide();
        shownPicks_ = picks;
    }
    // Rows are replaced on every sync even when the picks are unchanged, since the model behind a
    // pick can change.
    tileRows_ = std::move(tileRows);

    const QString selectedText = ui::text("✓ " + say("Selected", "Seçili"));
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const auto& row = tileRows_[i];
        // The selection is checked against the configuration read at the top of this sync, so
        // after a press the new choice shows as selected.
        const bool selected = QuilAIModelSelection::isRowSelected(config, row);
        QString title, badge, description;
        // Success is the default badge tint and is kept by automatic and freeLocal; the other two
        // picks override it.
        QColor tint = ui::color(T::success);
        switch (shownPicks_[i]) {
            case Pick::automatic:
                title = ui::text(say("Auto", "Otomatik"));
                badge = ui::text(say("Recommended", "Önerilen"));
                description = ui::text(say("Picks fast models for simple tasks and strong models for complex ones.",
                                           "Basit işlerde hızlı, zor işlerde güçlü modeli sizin yerinize kendi seçer."));
                break;
            case Pick::fastAndEconomical:
                title = ui::text(say("Fast & Economical", "Hızlı & Ekonomik"));
                badge = ui::text(say("Everyday", "Günlük"));
                tint = ui::color(T::accentCyan);
                description = ui::text(say("Great for summaries, quick answers, and everyday tasks.",
                                           "Özetleme, hızlı yanıtlar ve günlük kullanım için ideal."));
                break;
            case Pick::mostCapable:
                title = ui::text(say("Most Capable", "En Güçlü"));
                badge = ui::text(say("Detailed", "Detaylı"));
                tint = accent_;
                description = ui::text(say("Best for deep analysis, coding, and complex multi-step work.",
                                           "Detaylı analiz, kodlama ve karmaşık görevler için."));
                break;
            case Pick::freeLocal:
                title = ui::text(say("Free (Local)", "Ücretsiz (Yerel)"));
                // The local pick's badge and text depend on whether the row's model is already
                // installed on this computer.
                if (row.isInstalledLocally) {
                    badge = ui::text(say("Ready on Linux", "Linux'ta Hazır"));
                    description = ui::text(say("Runs right on your computer with zero credits.",
                                               "Kredi harcamadan doğrudan bilgisayarınızda çalışır."));
                } else {
                    badge = ui::text(say("Offline", "Çevrimdışı"));
                    description =
                        ui::text(say("Runs free on your computer when Ollama is open.",
                                     "Ollama kuruluysa kredi harcamadan bilgisayarınızda ücretsiz çalışır."));
                }
                break;
        }
        tiles_[i]->setContent(title, badge, tint, description, ui::text(row.displayName), selected, selectedText);
    }
}

}  // namespace quil
