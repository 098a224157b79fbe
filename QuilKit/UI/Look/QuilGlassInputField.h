#pragma once
// Styles a text field (or any widget) as a glass input: 12.5 pt text in textPrimary, padding
// inside, a surface2 rounded background with a borderSubtle inner border. On a QLineEdit it also
// drops the field's own frame and background; other widgets get everything else.
#include <QObject>

class QWidget;

namespace quil {

class QuilGlassInputField : public QObject {
    Q_OBJECT
public:
    double cornerRadius() const { return cornerRadius_; }

    // Styles `view` and returns it. Calling it again replaces the earlier styling.
    static QWidget* apply(QWidget* view, double cornerRadius, double horizontalPadding, double verticalPadding);
    // The styling installed on `view`, if any.
    static QuilGlassInputField* of(const QWidget* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QuilGlassInputField(QWidget* view, double cornerRadius);
    double cornerRadius_;
};

inline QWidget* quilGlassInputField(QWidget* view, double cornerRadius, double horizontalPadding,
                                    double verticalPadding) {
    return QuilGlassInputField::apply(view, cornerRadius, horizontalPadding, verticalPadding);
}

}  // namespace quil
