#pragma once
// The three window buttons of a frameless window (close, minimise, zoom), drawn by the kit as the
// suite's coloured dots: red, amber and green while the window is active, grey while it is not,
// each showing its glyph while the pointer is over the group. Close closes the window, minimise
// minimises it, and zoom toggles between maximised and normal.
#include <QAbstractButton>
#include <QWidget>

namespace quil {

class QuilWindowButtons : public QWidget {
    Q_OBJECT
public:
    enum class Kind { close, miniaturize, zoom };

    static constexpr double kDiameter = 12;
    static constexpr double kSpacing = 8;
    // The left edge of the close button from the window's left edge.
    static constexpr double kLeadingInset = 12;
    static constexpr const char* kObjectName = "quilWindowButtons";

    explicit QuilWindowButtons(QWidget* owner);

    QAbstractButton* button(Kind kind) const;
    // The window's buttons, when it has them.
    static QuilWindowButtons* of(const QWidget& window);

    bool isHovered() const { return hovered_; }
    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QAbstractButton* buttons_[3];
    bool hovered_ = false;
};

}  // namespace quil
