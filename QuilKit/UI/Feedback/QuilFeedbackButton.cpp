/*
 * Builds the feedback button as a fixed-size wrapper around one child button: an IconCapsule for
 * the compact style, otherwise a QuilButton pill. The child is laid out with no margins, so the
 * wrapper takes the child's size. Each click goes to open, which hands the stored application,
 * version, kind, language and address to the feedback service. applyTexts runs once from the
 * constructor and again from setLanguage whenever the language actually changes.
 */
#include "QuilKit/UI/Feedback/QuilFeedbackButton.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Services/QuilFeedbackService.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace quil {
namespace {

// Symbol side and padding; the capsule's size hint is ceil(10 + 13) × ceil(10 + 6) = 23 × 16.
constexpr double kIconSize = 10, kIconHPad = 6.5, kIconVPad = 3;

// The compact look: the symbol on a small glass capsule that keeps its own size.
class IconCapsule final : public QAbstractButton {
public:
    explicit IconCapsule(QWidget* parent) : QAbstractButton(parent) {
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override {
        return {static_cast<int>(std::ceil(kIconSize + 2 * kIconHPad)), static_cast<int>(std::ceil(kIconSize + 2 * kIconVPad))};
    }

protected:
    bool hitButton(const QPoint& pos) const override {
        // Only presses inside the rounded capsule count, not its square corners; the half-pixel
        // shift tests the centre of the pixel.
        return ui::capsule(QRectF(rect())).contains(QPointF(pos) + QPointF(0.5, 0.5));
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // While pressed, the whole capsule dims to 0.7.
        if (isDown()) painter.setOpacity(0.7);
        const QRectF bounds(rect());
        painter.fillPath(ui::capsule(bounds), ui::color(QuilGlassTokens::surface2));
        ui::strokeInnerCapsuleBorder(painter, bounds, ui::color(QuilGlassTokens::borderSubtle));
        const QRectF symbol(bounds.center().x() - kIconSize / 2, bounds.center().y() - kIconSize / 2, kIconSize, kIconSize);
        ui::drawSymbol(painter, symbol, QuilFeedbackButton::kSymbol, ui::color(QuilGlassTokens::textSecondary));
    }
};

}  // namespace

QuilFeedbackButton::QuilFeedbackButton(std::string appName, QuilAppVersion version, QuilFeedbackKind kind,
                                       QuilLanguage language, QuilFeedbackButtonStyle style,
                                       std::optional<std::string> baseURL, QuilURLOpener& opener, QWidget* parent)
    : QWidget(parent),
      appName_(std::move(appName)),
      version_(std::move(version)),
      kind_(kind),
      language_(language),
      style_(style),
      baseURL_(std::move(baseURL)),
      opener_(opener) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (style_ == QuilFeedbackButtonStyle::compactIcon) {
        button_ = new IconCapsule(this);
    } else {
        auto* pill = new QuilButton(QString(), QuilGlassButtonStyle{false}, this);
        pill->setLabelFont(ui::font(QuilTextStyle::caption, QuilFontWeight::medium));
        pill->setSymbolName(kSymbol);
        button_ = pill;
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_);
    // Both looks route through open, so they share one action.
    connect(button_, &QAbstractButton::clicked, this, [this] { open(); });
    applyTexts();
}

std::string QuilFeedbackButton::tooltip(QuilLanguage language) {
    return quilText("Listening to you \u2014 Report a bug or share an idea",
                    "Sizi dinliyoruz \u2014 Hata bildir veya fikir paylaş", std::nullopt, language);
}

std::string QuilFeedbackButton::caption(QuilLanguage language) {
    return quilText("Send Feedback & Ideas", "Geri Bildirim & Fikir Gönder", std::nullopt, language);
}

void QuilFeedbackButton::setLanguage(QuilLanguage language) {
    // An unchanged language rebuilds nothing.
    if (language == language_) return;
    language_ = language;
    applyTexts();
}

void QuilFeedbackButton::applyTexts() {
    const QString help = ui::text(tooltip(language_));
    button_->setToolTip(help);
    // The capsule shows no text, so the tooltip doubles as its accessible name; the pill shows the
    // caption instead.
    if (style_ == QuilFeedbackButtonStyle::compactIcon) button_->setAccessibleName(help);
    else button_->setText(ui::text(caption(language_)));
    // The pill's width follows its caption, which differs per language, so the layout must be
    // told.
    updateGeometry();
}

void QuilFeedbackButton::open() {
    QuilFeedbackService::openInBrowser(appName_, version_, kind_, language_, baseURL_, opener_);
}

}  // namespace quil
