/*
 * Builds the pieces the overview cards share. A CollapsibleCard keeps its open state in a
 * configuration flag reached through a member pointer. Its toggle's click inverts that flag
 * through the model, and refresh reads the flag back to set the toggle and to show or hide the
 * body built once in setUp. heading, FilledPanel and the glass button helpers wrap kit widgets,
 * and the setters compare before setting, so a tick that changes nothing touches nothing.
 */
#include "Hivelo/Screens/Shared/OverviewActionParts.h"

#include "Hivelo/Screens/Shared/ModelBinding.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;

int ceilInt(double value) { return static_cast<int>(std::ceil(value)); }
double symbolSide(const QFont& font) { return QFontMetricsF(font).height() * 0.95; }

QFont titleFont() { return ui::font(quil::QuilTextStyle::callout, quil::QuilFontWeight::bold); }
QFont chevronFont() { return ui::font(10.5, quil::QuilFontWeight::bold); }

}  // namespace

// MARK: DisclosureToggle

DisclosureToggle::DisclosureToggle(bool expanded, std::string symbol, std::string title, QWidget* parent)
    : QAbstractButton(parent),
      expanded_(expanded),
      title_(std::move(symbol), std::move(title), titleFont(), qcolor(T::textPrimary), kSymbolGap) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setText(ui::text(title_.text));
    setAccessibleName(ui::text(title_.text));
}

void DisclosureToggle::setExpanded(bool expanded) {
    if (expanded_ == expanded) return;
    expanded_ = expanded;
    update();
}

// A new title changes the size hint, so the layout is told about it as well as repainted.
void DisclosureToggle::setTitle(const std::string& title) {
    if (title_.text == title) return;
    title_.text = title;
    setText(ui::text(title_.text));
    setAccessibleName(ui::text(title_.text));
    updateGeometry();
    update();
}

QSize DisclosureToggle::sizeHint() const {
    const QSize title = title_.sizeHint();
    return {ceilInt(kChevronWidth + kSpacing) + title.width(), title.height()};
}

QSize DisclosureToggle::minimumSizeHint() const {
    // Leaves room for the chevron, the gap, the symbol and 20 px of title. For example, a 16 px
    // line height gives 12 + 8 + 15.2 + 20 = 55.2, rounded up to 56.
    return {ceilInt(kChevronWidth + kSpacing + symbolSide(titleFont()) + 20), sizeHint().height()};
}

void DisclosureToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const double chevron = QFontMetricsF(chevronFont()).height();
    // The chevron is centred in its 12-wide column and vertically in the row; the title gets the
    // width past the chevron and the gap.
    ui::drawSymbol(painter,
                   QRectF(r.left() + (kChevronWidth - chevron) / 2, r.center().y() - chevron / 2, chevron, chevron),
                   expanded_ ? "chevron.down" : "chevron.right", qcolor(T::textSecondary));
    title_.paint(painter, r.adjusted(kChevronWidth + kSpacing, 0, 0, 0), true);
}

// MARK: CollapsibleCard

CollapsibleCard::CollapsibleCard(StudioScreenModel& model, bool HiveloConfiguration::*flag, std::string symbol,
                                 QWidget* parent, bool divided)
    : ModelCard(model, 13, 12, parent), flag_(flag), symbol_(std::move(symbol)), divided_(divided) {}

bool CollapsibleCard::isExpanded() const { return model().config().*flag_; }

void CollapsibleCard::toggleExpanded() {
    // Copies the member pointer into the lambda. The toggle shows the new state only when refresh
    // reads the flag back, not here.
    model().modifyConfig([flag = flag_](HiveloConfiguration& c) { c.*flag = !(c.*flag); });
}

void CollapsibleCard::setUp(QWidget* trailing, std::vector<QWidget*> body) {
    toggle_ = new DisclosureToggle(isExpanded(), symbol_, title());
    connect(toggle_, &QAbstractButton::clicked, this, &CollapsibleCard::toggleExpanded);
    // The trailing items sit 10 from the toggle around a gap of at least 8.
    QWidget* header = toggle_;
    if (trailing) {
        trailing->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        header = new RowOrColumn(toggle_, trailing, 10 + 8 + 10, 8);
    }
    // The divider is the body's first row, so it hides and shows with the body.
    if (divided_) body.insert(body.begin(), divider());
    body_ = column(12, std::move(body));
    body_->setObjectName(QStringLiteral("collapsibleBody"));
    // Closed, the header stands alone: the hidden body takes no place and no spacing.
    setContent(column(12, {header, body_}));
}

void CollapsibleCard::refresh() {
    const bool expanded = isExpanded();
    toggle_->setExpanded(expanded);
    toggle_->setTitle(title());
    refreshHeader();
    // The body is brought up to date before it is shown, so an opening card does not show figures
    // from before it was closed.
    if (expanded) refreshBody();
    setShown(body_, expanded);
}

// MARK: heading

QWidget* heading(const std::string& symbol, const std::string& title, QFont font, QColor color, QWidget* trailing,
                 double rowGap, SymbolText** text) {
    auto* label = new SymbolText(symbol, title, std::move(font), color);
    label->setElides(true);
    label->setObjectName(QStringLiteral("heading"));
    // Set before the trailing check, so the caller gets the text even when the heading is wrapped
    // in a row.
    if (text) *text = label;
    if (!trailing) return label;
    trailing->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return new RowOrColumn(label, trailing, rowGap, 6);
}

// MARK: FilledPanel

FilledPanel::FilledPanel(QWidget* content, QColor fill, double radius, double hPad, double vPad, QWidget* parent)
    : QWidget(parent), fill_(fill), radius_(radius) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    // Padding is rounded to whole pixels for the layout's integer margins; the stretch keeps the
    // content at the top of a taller panel.
    const int h = static_cast<int>(std::lround(hPad));
    const int v = static_cast<int>(std::lround(vPad));
    layout->setContentsMargins(h, v, h, v);
    layout->setSpacing(0);
    layout->addWidget(content);
    layout->addStretch(1);
}

void FilledPanel::setFill(QColor fill) {
    if (fill == fill_) return;
    fill_ = fill;
    update();
}

void FilledPanel::setBorder(std::optional<QColor> border) {
    if (border_ == border) return;
    border_ = border;
    update();
}

void FilledPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    painter.fillPath(ui::continuousRoundedRect(r, radius_), fill_);
    // A fully transparent border counts as none; the half-pixel inset keeps the 1 pt line inside
    // the fill's edge.
    if (border_ && border_->alpha() > 0) {
        painter.setPen(QPen(*border_, 1));
        painter.drawPath(ui::continuousRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius_));
    }
}

// MARK: buttons

quil::QuilButton* glassButton(const std::string& text, const std::string& symbol, bool isActive, QFont font) {
    auto* button = new quil::QuilButton(ui::text(text), quil::QuilGlassButtonStyle{isActive});
    button->setLabelFont(std::move(font));
    if (!symbol.empty()) button->setSymbolName(symbol);
    // The fixed size policy keeps the button at its natural width; an empty symbol leaves the
    // button without one.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

void setGlassButton(quil::QuilButton* button, const std::string& text, const std::string& symbol, bool isActive) {
    button->setText(ui::text(text));  // nothing happens on the same text
    setButtonSymbol(button, symbol);
    setGlassButtonActive(button, isActive);
}

bool isActiveGlassButton(const QAbstractButton* button) {
    const auto* kit = dynamic_cast<const quil::QuilButton*>(button);
    if (!kit) return false;
    // The style is a variant. A button in any other style counts as inactive, as does a button
    // that is not a kit button.
    const auto* glass = std::get_if<quil::QuilGlassButtonStyle>(&kit->buttonStyle());
    return glass && glass->isActive;
}

void setGlassButtonActive(quil::QuilButton* button, bool isActive) {
    const quil::QuilButtonStyle style = quil::QuilGlassButtonStyle{isActive};
    // Compares the whole style, so a button in another style is switched to the glass one.
    if (button->buttonStyle() != style) button->setButtonStyle(style);
}

void setButtonSymbol(quil::QuilButton* button, const std::string& symbol) {
    if (button->symbolName() != symbol) button->setSymbolName(symbol);
}

}  // namespace hivelo
