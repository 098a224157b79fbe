#pragma once
// A push button drawn in one of the kit's button styles. Its label is one line of text, shortened
// with an ellipsis when the button gets less room than it asks for, optionally led by a symbol.
// Only the filled rounded rectangle takes clicks. Its setters do nothing for the value it has.
#include "QuilKit/UI/Look/QuilButtonStyle.h"

#include <QAbstractButton>
#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QString>

#include <optional>
#include <string>

class QVariantAnimation;

namespace quil {

class QuilButton : public QAbstractButton {
    Q_OBJECT
public:
    QuilButton(const QString& text, QuilButtonStyle style, QWidget* parent = nullptr);

    const QuilButtonStyle& buttonStyle() const { return style_; }
    void setButtonStyle(QuilButtonStyle style);

    // How far the press has got, 0 (released) to 1 (held); animated for the primary style.
    double pressProgress() const { return progress_; }
    QuilButtonLook currentLook() const;

    // A label that sets its own type keeps it inside the style's padding and colours.
    void setLabelFont(std::optional<QFont> font);
    QFont labelFont() const;
    // A symbol before the text, as large as the label font, kSymbolSpacing apart from it.
    static constexpr double kSymbolSpacing = 5;
    void setSymbolName(std::string name);
    const std::string& symbolName() const { return symbol_; }
    // The symbol's own colour; none draws it in the label's. The same colour again does nothing.
    void setSymbolColor(std::optional<QColor> color);
    const std::optional<QColor>& symbolColor() const { return symbolColor_; }
    // A turning spinner in the symbol's place (in place of the symbol, if any) while work runs.
    void setShowsActivity(bool shows);
    bool showsActivity() const { return activity_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void timerEvent(QTimerEvent* event) override;

private:
    void pressChanged(bool down);

    double symbolSide() const;

    // The label's width and height in its font, and the ellipsis's width: measured once per text
    // and font, since every relayout of a flowing row asks each button for its hints again.
    struct Measured {
        QString text;
        QFont font;
        double width = 0;
        double height = 0;
        double ellipsisWidth = 0;
    };
    const Measured& measured() const;
    mutable std::optional<Measured> measured_;

    QuilButtonStyle style_;
    std::optional<QFont> labelFont_;
    std::string symbol_;
    std::optional<QColor> symbolColor_;
    double progress_ = 0;
    QVariantAnimation* animation_ = nullptr;
    bool activity_ = false;
    int activityPhase_ = 0;
    QBasicTimer activityTimer_;
};

}  // namespace quil
