#pragma once
// Small pieces the overview's cards are built from: the card that redraws from the screens'
// model, the label-and-value row, a line of text with a leading symbol, a capsule badge and the
// grid of adaptive or fixed columns.
#include "Hivelo/Screens/StudioScreenModel.h"
#include "QuilKit/Foundation/QuilColor.h"

#include <QFont>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quil {
class QuilGlassCard;
}

namespace hivelo {

// A glass card whose content is built afresh from the model: at once, then once per turn of the
// event loop after the model reports a change (a tick changes several properties in a row).
class ModelCard : public QWidget {
    Q_OBJECT
public:
    ModelCard(StudioScreenModel& model, double padding, double cornerRadius, QWidget* parent = nullptr);

    // Builds the content again now.
    void refresh();
    quil::QuilGlassCard* card() const { return card_; }

protected:
    // Called by the subclass's constructor once it is complete, and by refresh().
    virtual QWidget* buildContent() = 0;
    StudioScreenModel& model() const { return model_; }

private:
    StudioScreenModel& model_;
    double padding_;
    double cornerRadius_;
    quil::QuilGlassCard* card_ = nullptr;
    bool refreshPending_ = false;
};

// One label and value row: the label (caption, textSecondary), a flexible space, the value
// (11.5 pt semibold monospaced, textPrimary).
QWidget* detailKV(const std::string& label, const std::string& value);

// A one-line text with an optional leading symbol, in one font and colour.
class SymbolText final : public QWidget {
    Q_OBJECT
public:
    SymbolText(std::string symbol, std::string text, QFont font, QColor color, QWidget* parent = nullptr);
    const std::string& text() const { return text_; }
    // Cuts the text with an ellipsis when narrower than its hint, instead of growing.
    void setElides(bool elides);
    // The symbol in its own colour and size (by default the text's).
    void setSymbolColor(QColor color);
    void setSymbolFont(QFont font);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    std::string text_;
    QFont font_;
    QColor color_;
    std::optional<QColor> symbolColor_;
    std::optional<QFont> symbolFont_;
    bool elides_ = false;
};

// A text (with an optional leading symbol) on a capsule.
class CapsuleBadge final : public QWidget {
    Q_OBJECT
public:
    CapsuleBadge(std::string symbol, std::string text, QFont font, QColor foreground, QColor fill, double hPad,
                 double vPad, QWidget* parent = nullptr);
    const std::string& text() const { return text_; }
    const std::string& symbol() const { return symbol_; }
    QColor foreground() const { return foreground_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    std::string text_;
    QFont font_;
    QColor foreground_;
    QColor fill_;
    double hPad_;
    double vPad_;
};

// Cells in columns of equal width: as many as fit at `minColumnWidth` (at least one), or a fixed
// number. Rows are as tall as their tallest cell; cells keep their own height, aligned as asked.
class AdaptiveGrid final : public QWidget {
    Q_OBJECT
public:
    static AdaptiveGrid* adaptive(double minColumnWidth, double spacing, double rowSpacing, Qt::Alignment alignment);
    static AdaptiveGrid* fixed(int columns, double spacing, double rowSpacing, Qt::Alignment alignment);

    void addCell(QWidget* cell);
    const std::vector<QWidget*>& cells() const { return cells_; }
    int columns(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    AdaptiveGrid(std::optional<double> minColumnWidth, int fixedColumns, double spacing, double rowSpacing,
                 Qt::Alignment alignment);
    int cellHeight(QWidget* cell, double columnWidth) const;
    double columnWidth(int width) const;

    std::optional<double> minColumnWidth_;
    int fixedColumns_;
    double spacing_;
    double rowSpacing_;
    Qt::Alignment alignment_;
    std::vector<QWidget*> cells_;
};

// A vertical or horizontal box without margins.
QWidget* column(double spacing, std::vector<QWidget*> items, Qt::Alignment alignment = Qt::AlignLeft);
// Items stretched between, where a null item stands for a flexible space.
QWidget* row(double spacing, std::vector<QWidget*> items, Qt::Alignment alignment = Qt::AlignVCenter);

QColor qcolor(const quil::QuilColor& color);

}  // namespace hivelo
