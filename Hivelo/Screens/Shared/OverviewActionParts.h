#pragma once
// Pieces of the overview's advice and analysis cards: the collapsible card with its header toggle,
// a card's or panel's heading, a panel on a filled rounded rectangle, and the kit's buttons as
// these cards use them.
#include "Hivelo/Screens/Shared/OverviewCardParts.h"

#include <QAbstractButton>

#include <optional>
#include <string>

namespace quil {
class QuilButton;
}

namespace hivelo {

// The header of a collapsible card: chevron (down while expanded), symbol and title; the whole
// label takes clicks.
class DisclosureToggle final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kChevronWidth = 12, kSpacing = 8, kSymbolGap = 5;

    DisclosureToggle(bool expanded, std::string symbol, std::string title, QWidget* parent = nullptr);
    bool expanded() const { return expanded_; }
    const std::string& title() const { return title_.text; }
    // Each setter relayouts or repaints only when the value changes.
    void setExpanded(bool expanded);
    void setTitle(const std::string& title);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool expanded_;
    SymbolLabel title_;
};

// A card that opens and closes on its header's toggle and keeps that state in a configuration
// flag. The header holds the toggle and, at their natural size, the trailing items (below the
// title where the row is too narrow for both); while open, a divider and the body follow. Header
// and body are built once: closing the card hides the body, opening shows it again.
class CollapsibleCard : public ModelCard {
    Q_OBJECT
public:
    QAbstractButton* toggleButton() const { return toggle_; }
    bool isExpanded() const;
    // Inverts the flag and hands the whole configuration back to the model, which saves it.
    void toggleExpanded();

protected:
    // Padding 13, corner radius 12; the divider only where the card draws one.
    CollapsibleCard(StudioScreenModel& model, bool HiveloConfiguration::*flag, std::string symbol,
                    QWidget* parent = nullptr, bool divided = true);
    // Once, at the end of the subclass's constructor: the header's trailing items (none gives no
    // trailing row) and the rows below the divider.
    void setUp(QWidget* trailing, std::vector<QWidget*> body);
    // The title in the language.
    virtual std::string title() const = 0;
    // Sets the header's trailing items to the model's state, on every refresh.
    virtual void refreshHeader() = 0;
    // Sets the body to the model's state; only while open, so a closed card does no more than its
    // header on a tick.
    virtual void refreshBody() = 0;

private:
    void refresh() final;

    bool HiveloConfiguration::*flag_;
    std::string symbol_;
    bool divided_;
    DisclosureToggle* toggle_ = nullptr;
    QWidget* body_ = nullptr;
};

// A heading: symbol and title in one font and colour, cut with an ellipsis only where even a line
// of its own is too narrow; with a trailing element it shares the row where both fit, else the
// element goes below. `label`, when given, receives the symbol-and-title text, to be set later.
QWidget* heading(const std::string& symbol, const std::string& title, QFont font, QColor color,
                 QWidget* trailing = nullptr, double rowGap = 8, SymbolText** label = nullptr);

// Content on a filled rounded rectangle, with an optional 1 pt inner border.
class FilledPanel final : public QWidget {
    Q_OBJECT
public:
    FilledPanel(QWidget* content, QColor fill, double radius, double hPad, double vPad, QWidget* parent = nullptr);
    // Each setter repaints only when the value changes.
    void setBorder(std::optional<QColor> border);
    void setFill(QColor fill);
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
// Sets such a button's label, symbol and highlight, touching only what changed.
void setGlassButton(quil::QuilButton* button, const std::string& text, const std::string& symbol, bool isActive);
// Whether a kit button is drawn in the highlighted glass style.
bool isActiveGlassButton(const QAbstractButton* button);
// Set the glass style's highlight and the symbol of a kit button, leaving an unchanged one alone
// (the kit's setters repaint and relayout on every call).
void setGlassButtonActive(quil::QuilButton* button, bool isActive);
void setButtonSymbol(quil::QuilButton* button, const std::string& symbol);

}  // namespace hivelo
