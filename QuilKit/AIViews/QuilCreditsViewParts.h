#pragma once
// Small widgets the credits views are built from: a rounded surface to hold a layout, a lone
// symbol, a disclosure row (chevron, title, optional trailing word, the whole row clickable), a
// capsule badge and a hairline divider.
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QWidget>

#include <initializer_list>
#include <optional>
#include <string>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace quil {

// A layout host painted as a continuous rounded rectangle, optionally outlined inside its edge.
class QuilRoundedSurface : public QWidget {
    Q_OBJECT
public:
    QuilRoundedSurface(QColor fill, double radius, std::optional<QColor> border = std::nullopt,
                       QWidget* parent = nullptr);
    void setColors(QColor fill, std::optional<QColor> border);
    QColor fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    double radius_;
    std::optional<QColor> border_;
};

class QuilSymbolGlyph : public QWidget {
    Q_OBJECT
public:
    QuilSymbolGlyph(std::string name, double size, QColor color, QWidget* parent = nullptr);
    void setSymbol(std::string name, QColor color);
    const std::string& name() const { return name_; }
    QColor color() const { return color_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    double size_;
    QColor color_;
};

// "chevron.down" while open, "chevron.right" while closed, then the title, a gap, and the
// trailing word at the far edge.
class QuilDisclosureRow : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        double chevronSize;
        QColor chevronColor;
        QFont titleFont;
        QColor titleColor;
        double spacing;
        QFont trailingFont;
        QColor trailingColor;
    };
    QuilDisclosureRow(Look look, QWidget* parent = nullptr);

    bool isOpen() const { return open_; }
    void setOpen(bool open);
    void setTitle(const QString& title);
    QString trailingText() const { return trailing_; }
    void setTrailingText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
    bool open_ = false;
    QString trailing_;
};

// A short word on a capsule of its colour at opacity 0.16.
class QuilCapsuleBadge : public QWidget {
    Q_OBJECT
public:
    explicit QuilCapsuleBadge(QWidget* parent = nullptr);
    void setBadge(const QString& text, QColor color);
    QString text() const { return text_; }
    QColor color() const { return color_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
};

// A 1 pt line in borderSubtle across the width it is given.
class QuilHairline : public QWidget {
    Q_OBJECT
public:
    explicit QuilHairline(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

namespace ui {
// Layouts without margins.
QVBoxLayout* column(QWidget* host, int spacing);
QHBoxLayout* row(QWidget* host, int spacing);
// A plain widget that paints nothing of its own.
QWidget* clearWidget(QWidget* parent = nullptr);
// Adds one-line labels to a row so their first text baselines line up: box layouts ignore
// Qt::AlignBaseline, so each label stands at the top with the difference of ascents above it.
void addOnFirstBaseline(QHBoxLayout* row, std::initializer_list<QLabel*> labels);
}  // namespace ui

// The credits store's last error: a warning glyph beside the wrapped text, on a faint danger fill.
struct QuilCreditsErrorBanner {
    QuilRoundedSurface* surface = nullptr;
    QLabel* label = nullptr;
};
QuilCreditsErrorBanner makeCreditsErrorBanner(int padding, double fontSize);

}  // namespace quil
