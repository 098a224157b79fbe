#pragma once
// Small pieces the overview's cards are built from: the card that redraws from the screens'
// model, the label-and-value row, the symbol-and-text label (as a text, a badge and a plain
// button), the row that stacks when narrow and the grid of adaptive or fixed columns.
#include "Hivelo/Screens/Shared/StudioScreenModel.h"
#include "QuilKit/Foundation/QuilColor.h"

#include <QAbstractButton>
#include <QFont>
#include <QWidget>

#include <array>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPainter;
class QScrollArea;

namespace quil {
class QuilGlassCard;
}

class QVBoxLayout;

namespace hivelo {

// A glass card over the screens' model. The subclass builds its content once in its constructor
// and hands it to setContent(), which shows the state at once; refresh() then sets the values on
// those widgets after each published change (see ModelBinding.h).
class ModelCard : public QWidget {
    Q_OBJECT
public:
    ModelCard(StudioScreenModel& model, double padding, double cornerRadius, QWidget* parent = nullptr);

    quil::QuilGlassCard* card() const { return card_; }

protected:
    // Once, at the end of the subclass's constructor.
    void setContent(QWidget* content);
    // Sets what the model shows now on the widgets built once.
    virtual void refresh() = 0;
    StudioScreenModel& model() const { return model_; }

private:
    StudioScreenModel& model_;
    double padding_;
    double cornerRadius_;
    quil::QuilGlassCard* card_ = nullptr;
};

// A symbol and/or a one-line text in one font and colour, optionally on a capsule: measured and
// painted the same way wherever the cards show one (plain texts, badges, plain buttons, titles).
struct SymbolLabel {
    SymbolLabel(std::string symbol, std::string text, QFont font, QColor color, double gap = 5)
        : symbol(std::move(symbol)), text(std::move(text)), font(std::move(font)), color(color), gap(gap) {}

    std::string symbol;
    std::string text;
    QFont font;
    QColor color;
    double gap = 5;  // between the symbol and the text
    std::optional<QColor> symbolColor;
    std::optional<QFont> symbolFont;
    std::optional<QColor> fill;  // a capsule behind the label
    double hPad = 0;
    double vPad = 0;

    // Measured once per text, symbol, fonts and padding: a relayout asks it of every label again.
    QSize sizeHint() const;
    // Cut with an ellipsis when `rect` is narrower than the label.
    void paint(QPainter& painter, const QRectF& rect, bool elide) const;

private:
    struct Measured {
        std::string symbol;
        std::string text;
        QFont font;
        std::optional<QFont> symbolFont;
        double gap = 0;
        double hPad = 0;
        double vPad = 0;
        QSize size;
    };
    mutable std::optional<Measured> measured_;
};

// A one-line text with an optional leading symbol, in one font and colour.
class SymbolText : public QWidget {
    Q_OBJECT
public:
    SymbolText(std::string symbol, std::string text, QFont font, QColor color, QWidget* parent = nullptr);
    const std::string& text() const { return label_.text; }
    const std::string& symbol() const { return label_.symbol; }
    QColor color() const { return label_.color; }
    // Each setter relayouts or repaints only when the value changes.
    void setText(const std::string& text);
    void setSymbol(const std::string& symbol);
    void setColor(QColor color);
    // Cuts the text with an ellipsis when narrower than its hint, instead of growing.
    void setElides(bool elides);
    // The symbol in its own colour and size (by default the text's).
    void setSymbolColor(QColor color);
    void setSymbolFont(QFont font);
    QSize sizeHint() const override { return label_.sizeHint(); }
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    SymbolLabel label_;

private:
    bool elides_ = false;
};

// A text (with an optional leading symbol) on a capsule.
class CapsuleBadge final : public SymbolText {
    Q_OBJECT
public:
    CapsuleBadge(std::string symbol, std::string text, QFont font, QColor foreground, QColor fill, double hPad,
                 double vPad, QWidget* parent = nullptr);
    QColor foreground() const { return label_.color; }
    QColor fill() const { return label_.fill.value_or(QColor()); }
    void setColors(QColor foreground, QColor fill);
};

// A symbol and/or a text in one font and colour; the whole label takes clicks. With a fill the
// label sits on a capsule of it, padded as given.
class PlainButton final : public QAbstractButton {
    Q_OBJECT
public:
    PlainButton(std::string symbol, std::string text, QFont font, QColor color, QWidget* parent = nullptr);
    void setCapsule(QColor fill, double hPad, double vPad);

    const std::string& symbol() const { return label_.symbol; }
    const std::string& label() const { return label_.text; }
    QColor color() const { return label_.color; }
    // Each setter relayouts or repaints only when the value changes.
    void setLabel(const std::string& symbol, const std::string& text);
    void setColor(QColor color);
    QSize sizeHint() const override { return label_.sizeHint(); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolLabel label_;
};

// One label and value row: the label (caption, textSecondary), a flexible space, the value
// (11.5 pt semibold monospaced, textPrimary).
class DetailRow final : public QWidget {
    Q_OBJECT
public:
    DetailRow(const std::string& label, const std::string& value, QWidget* parent = nullptr);
    void setLabel(const std::string& label);
    void setValue(const std::string& value);
    const std::string& label() const;
    const std::string& value() const;

private:
    void updateAccessibleName();
    SymbolText* label_;
    SymbolText* value_;
};

// A DetailRow that is never changed.
QWidget* detailKV(const std::string& label, const std::string& value);

// A widget that places its children itself: on a resize, and when a child's size hint changes
// (a text set in place), after which its own hint is given anew too.
class SelfArrangingWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    virtual void arrange() = 0;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    // The height `width` needs, measured once until a child or a setting changes: a relayout of the
    // tab asks it of every grid and row again, and a tick changes one figure in one of them.
    int rememberedHeight(int width, const std::function<int(int)>& measure) const;
    // For a setter that changes how the children are placed.
    void forgetHeights() { heightCount_ = 0; }

private:
    // A few widths at most are asked between two changes (the hint's, the minimum's, the current).
    mutable std::array<std::pair<int, int>, 6> heights_{};
    mutable std::size_t heightCount_ = 0;
    mutable std::size_t nextHeight_ = 0;
};

// Two widgets side by side where both fit the width at their natural widths with at least
// `rowGap` between them (the trailing one at the far edge), else stacked with `columnSpacing`
// between them; the leading one is cut to the width when even alone it does not fit. A hidden
// trailing widget takes no place: the leading one stands alone.
class RowOrColumn final : public SelfArrangingWidget {
    Q_OBJECT
public:
    RowOrColumn(QWidget* leading, QWidget* trailing, double rowGap, double columnSpacing, QWidget* parent = nullptr);
    bool isStacked() const { return stacked_; }
    bool fits(int width) const;
    // Stacked, both take the whole width and the trailing one the height it needs there (a row of
    // buttons that wraps); the narrowest width is then that of its widest child.
    void setTrailingWraps(bool wraps);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void arrange() override;

private:
    int trailingStackedHeight(int width) const;
    int measureHeight(int width) const;

    QWidget* leading_;
    QWidget* trailing_;
    double rowGap_;
    double columnSpacing_;
    bool trailingWraps_ = false;
    bool stacked_ = false;
};

// Two widgets side by side when the first has `firstWidth` (its own minimum when negative) beside
// the second at its natural width, the first then filling the row; else one above the other.
// Unlike RowOrColumn, either part gets the height its width needs (wrapping text, a flow of
// buttons). `onArrangement` hears whether it became a row, on the first layout and each change.
class FillingRowOrColumn final : public SelfArrangingWidget {
    Q_OBJECT
public:
    FillingRowOrColumn(QWidget* first, QWidget* second, int rowSpacing, int columnSpacing, int firstWidth,
                       std::function<void(bool)> onArrangement = {}, QWidget* parent = nullptr);
    bool fitsRow(int width) const;
    bool isRow() const { return isRow_; }
    // The first part's width in the row (as given when made); relayouts only when it changes.
    void setFirstWidth(int firstWidth);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void arrange() override;

private:
    int measureHeight(int width) const;
    QWidget* first_;
    QWidget* second_;
    int rowSpacing_;
    int columnSpacing_;
    int firstWidth_;
    std::function<void(bool)> onArrangement_;
    bool isRow_ = false;
    bool arranged_ = false;
};

// Cells in columns of equal width: as many as fit at `minColumnWidth` (at least one), or a fixed
// number; hidden cells take no place. Rows are as tall as their tallest cell; cells keep their own
// height, aligned as asked.
class AdaptiveGrid final : public SelfArrangingWidget {
    Q_OBJECT
public:
    static AdaptiveGrid* adaptive(double minColumnWidth, double spacing, double rowSpacing, Qt::Alignment alignment);
    static AdaptiveGrid* fixed(int columns, double spacing, double rowSpacing, Qt::Alignment alignment);

    void addCell(QWidget* cell);
    // For rows kept by id (KeyedRows): a cell put at an index, taken out, and its index or -1.
    void insertWidget(int index, QWidget* cell);
    void removeWidget(QWidget* cell);
    int indexOf(QWidget* cell) const;
    // With fewer cells than the columns that fit, the cells share the whole width instead of
    // leaving empty columns (for a fixed set of panels, not for a list of tiles).
    void setFillsWidth(bool fills);
    // Cells take their row's full height (the tallest cell's) instead of their own.
    void setStretchesCells(bool stretches);
    const std::vector<QWidget*>& cells() const { return cells_; }
    int columns(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void arrange() override;

private:
    AdaptiveGrid(std::optional<double> minColumnWidth, int fixedColumns, double spacing, double rowSpacing,
                 Qt::Alignment alignment);
    int cellHeight(QWidget* cell, double columnWidth) const;
    int measureHeight(int width) const;
    // A hidden cell takes no place.
    std::vector<QWidget*> shownCells() const;
    double columnWidth(int width) const;

    std::optional<double> minColumnWidth_;
    int fixedColumns_;
    double spacing_;
    double rowSpacing_;
    Qt::Alignment alignment_;
    bool fillsWidth_ = false;
    bool stretchesCells_ = false;
    std::vector<QWidget*> cells_;
};

// A vertical or horizontal box without margins.
QWidget* column(double spacing, std::vector<QWidget*> items, Qt::Alignment alignment = Qt::AlignLeft);
// Items stretched between, where a null item stands for a flexible space.
QWidget* row(double spacing, std::vector<QWidget*> items, Qt::Alignment alignment = Qt::AlignVCenter);
// A text that wraps onto as many lines as it needs.
QLabel* wrappingText(const std::string& text, QFont font, QColor color);
// A 1 pt line in borderSubtle.
QWidget* divider();

// Lets the studio's ground show through the scroll area and its viewport, as behind every card.
void showGroundThrough(QScrollArea* scroll);
// Sets up a tab's vertical scroll area (no frame, no horizontal bar, the glass scroll indicator,
// ground showing through) and makes a see-through column with the inset and spacing; returns the
// column's layout. The tab puts the filled column in with quil::ui::setScrolledContent, so the page
// ends with its last card and its cards keep their width when the scroll bar comes: the bar lies
// in the right inset.
QVBoxLayout* setUpTabColumn(QScrollArea* scroll, QWidget*& column, double inset, double spacing);

QColor qcolor(const quil::QuilColor& color);

}  // namespace hivelo
