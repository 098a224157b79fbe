/*
 * Draws the language pill by hand and turns its clicks into a popup menu that is rebuilt on every
 * aboutToShow, so the system entry's native name and the check mark match the moment of opening.
 * Menu choices go through the picker state, which stores the preference and then calls the
 * caller's handler. The pill's code changes only when the caller passes the new language back
 * through setLanguage. Showing the button reads the stored preference into that state again.
 */
#include "QuilKit/UI/Language/QuilLanguageMenuButton.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/UI/Language/QuilLanguagePickerState.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quil {
namespace {

// Shared by sizeHint and paintEvent so the measured and the drawn pill agree: an 11-point globe, 4
// points before the code, 8 points of padding at each side and 4 above and below.
constexpr double kSize = 11, kSpacing = 4, kHPad = 8, kVPad = 4;

QFont codeFont() { return ui::font(kSize, QuilFontWeight::semibold, QuilFontDesign::rounded); }

}  // namespace

QString QuilLanguageMenuButton::rowText(QuilLanguage language, Qt::LayoutDirection menuDirection) {
    QString text = ui::text(displayName(language));
    // In a left-to-right menu a name in a right-to-left script is still read left to right, so it
    // shows "العربية (Arabic)" like every other row instead of opening with its parenthesis.
    if (isRTL(language) && menuDirection != Qt::RightToLeft) text.prepend(QChar(0x200E));
    return text;
}

QuilLanguageMenuButton::QuilLanguageMenuButton(QuilLanguage language, SelectHandler onSelect, QWidget* parent)
    : QAbstractButton(parent),
      language_(language),
      onSelect_(std::move(onSelect)),
      state_(new QuilLanguagePickerState(this)),
      menu_(new QMenu(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setFocusPolicy(Qt::NoFocus);
    menu_->setFont(ui::font(13));
    connect(menu_, &QMenu::aboutToShow, this, &QuilLanguageMenuButton::populateMenu);
    connect(this, &QAbstractButton::clicked, this, &QuilLanguageMenuButton::showMenu);
    // Sets the code and tooltip for the starting language; a later setLanguage with the same
    // language skips this.
    applyLanguage();
}

void QuilLanguageMenuButton::setLanguage(QuilLanguage language) {
    if (language == language_) return;
    language_ = language;
    applyLanguage();
}

void QuilLanguageMenuButton::applyLanguage() {
    // sizeHint and paintEvent both measure this text, so updateGeometry lets the layout resize the
    // pill for a longer code such as "PT-PT".
    setText(ui::text(shortCode(language_)));
    setToolTip(ui::text(quilText("Language", "Dil", std::nullopt, language_)));
    updateGeometry();
    update();
}

bool QuilLanguageMenuButton::isFollowingSystem() const { return state_->isFollowingSystem(); }

void QuilLanguageMenuButton::populateMenu() {
    // Runs on aboutToShow, so the previous opening's actions are removed before the rows are added
    // again.
    menu_->clear();
    // The check mark in the menu's own text colour.
    const QIcon check = ui::symbolIcon("checkmark", menu_->palette().color(QPalette::Text));
    // While following the system only the first row is checked; otherwise only the row that
    // matches language_ is.
    const bool following = state_->isFollowingSystem();
    QAction* system = menu_->addAction(ui::text(QuilLanguagePickerState::systemEntryText(language_)));
    if (following) system->setIcon(check);
    // The lambdas capture this; their connections go away with the actions when the menu is
    // cleared or the button is destroyed.
    connect(system, &QAction::triggered, this, [this] { state_->chooseSystem(onSelect_); });
    menu_->addSeparator();
    for (QuilLanguage each : language::sortedCases()) {
        QAction* action = menu_->addAction(rowText(each, menu_->layoutDirection()));
        action->setData(ui::text(rawValue(each)));
        if (!following && each == language_) action->setIcon(check);
        connect(action, &QAction::triggered, this, [this, each] { state_->chooseLanguage(each, onSelect_); });
    }
}

// Opens under the button's bottom-left corner, mapped to screen coordinates.
void QuilLanguageMenuButton::showMenu() { menu_->popup(mapToGlobal(QPoint(0, height()))); }

QSize QuilLanguageMenuButton::sizeHint() const {
    const QFontMetricsF metrics(codeFont());
    // Width is globe, spacing, code advance and both paddings: a code 14 points wide gives 11 + 4
    // + 14 + 16 = 45. Height is the larger of 11 and the font's line height, plus 8.
    return {static_cast<int>(std::ceil(kSize + kSpacing + metrics.horizontalAdvance(text()) + 2 * kHPad)),
            static_cast<int>(std::ceil(std::max(kSize, metrics.height()) + 2 * kVPad))};
}

QRectF QuilLanguageMenuButton::pillRect() const {
    // Taller rows leave the pill at its own height, centred.
    const double h = std::min<double>(sizeHint().height(), height());
    return QRectF(0, (height() - h) / 2, width(), h);
}

bool QuilLanguageMenuButton::hitButton(const QPoint& pos) const {
    // Presses in the corners outside the rounded ends do not count; the half-pixel shift tests the
    // pixel's centre.
    return ui::capsule(pillRect()).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void QuilLanguageMenuButton::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    // Another control may have changed the stored preference while this one was hidden.
    state_->syncFromDefaults();
}

void QuilLanguageMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Pressed feedback: the whole pill fades while it is held.
    if (isDown()) painter.setOpacity(0.7);
    const QRectF bounds = pillRect();
    painter.fillPath(ui::capsule(bounds), ui::color(QuilGlassTokens::surface2));
    ui::strokeInnerCapsuleBorder(painter, bounds, ui::color(QuilGlassTokens::borderSubtle));
    const QColor foreground = ui::color(QuilGlassTokens::textPrimary);
    const QFontMetricsF metrics(codeFont());
    // Globe plus code as one group, centred in the pill.
    const double used = kSize + kSpacing + metrics.horizontalAdvance(text());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double start = bounds.center().x() - used / 2;
    // In a right-to-left layout the globe moves to the trailing end and the code takes the leading
    // side.
    const double globeX = rtl ? start + used - kSize : start;
    ui::drawSymbol(painter, QRectF(globeX, bounds.center().y() - kSize / 2, kSize, kSize), "globe", foreground);
    painter.setFont(codeFont());
    painter.setPen(foreground);
    painter.drawText(QRectF(rtl ? start : start + kSize + kSpacing, bounds.top(), used - kSize - kSpacing, bounds.height()),
                     Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace quil
