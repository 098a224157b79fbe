#pragma once
// Pieces of the overview's advice and analysis cards: the plain (borderless) button with an
// optional capsule behind it, the collapsible cards' header toggle, a panel on a filled rounded
// rectangle, and the kit's buttons as these cards use them.
#include "Hivelo/Screens/OverviewCardParts.h"

#include <QAbstractButton>

#include <optional>
#include <string>

namespace quil {
class QuilButton;
}

namespace hivelo {

// A symbol and/or a text in one font and colour; the whole label takes clicks. With a fill the
// label sits on a capsule of it, padded as given.
class PlainButton final : public QAbstractButton {
    Q_OBJECT
public:
    PlainButton(std::string symbol, std::string text, QFont font, QColor color, QWidget* parent = nullptr);
    void setCapsule(QColor fill, double hPad, double vPad);

    const std::string& symbol() const { return symbol_; }
    const std::string& label() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    std::string text_;
    QFont font_;
    QColor color_;
    std::optional<QColor> fill_;
    double hPad_ = 0;
    double vPad_ = 0;
};

// The header of a collapsible card: chevron (down while expanded), symbol and title; the whole
// label takes clicks.
class DisclosureToggle final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kChevronWidth = 12, kSpacing = 8, kSymbolGap = 5;

    DisclosureToggle(bool expanded, std::string symbol, std::string title, QWidget* parent = nullptr);
    bool expanded() const { return expanded_; }
    const std::string& title() const { return title_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool expanded_;
    std::string symbol_;
    std::string title_;
};

// Content on a filled rounded rectangle, with an optional 1 pt inner border.
class FilledPanel final : public QWidget {
    Q_OBJECT
public:
    FilledPanel(QWidget* content, QColor fill, double radius, double hPad, double vPad, QWidget* parent = nullptr);
    void setBorder(std::optional<QColor> border);
    std::optional<QColor> border() const { return border_; }
    QColor fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    double radius_;
    std::optional<QColor> border_;
};

// A button in the glass style with a symbol and a label font of its own, at its natural width.
quil::QuilButton* glassButton(const std::string& text, const std::string& symbol, bool isActive, QFont font);
// Whether a kit button is drawn in the highlighted glass style.
bool isActiveGlassButton(const QAbstractButton* button);

}  // namespace hivelo
