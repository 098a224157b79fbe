#pragma once
// Sets its items in rows from the leading edge (the right one in a right-to-left layout), in order, wrapping to a new row when the next item
// no longer fits. Every item gets exactly its size hint. Rows are top-aligned and not justified.
// Measuring wraps at any overshoot; placing lets an item run up to 0.5 pt past the right edge
// before it wraps, so rounding never pushes a row that just fits onto two lines.
#include <QLayout>
#include <QList>

#include <optional>
#include <vector>

namespace quil {

class QuilFlowLayout : public QLayout {
    Q_OBJECT
public:
    QuilFlowLayout(double spacing, double lineSpacing, QWidget* parent = nullptr);
    ~QuilFlowLayout() override;

    double itemSpacing() const { return spacing_; }
    double lineSpacing() const { return lineSpacing_; }
    void setItemSpacing(double spacing);
    void setLineSpacing(double lineSpacing);

    // The size the flow needs for a width (none or infinite: unlimited). The width reported is the
    // width offered when that is finite, else the widest row.
    static QSizeF measure(const std::vector<QSizeF>& sizes, std::optional<double> width, double spacing,
                          double lineSpacing);
    // The top-leading corner of each item placed in `bounds`.
    static std::vector<QPointF> place(const QRectF& bounds, const std::vector<QSizeF>& sizes, double spacing,
                                      double lineSpacing);

    // Puts a widget at `index` (at the end when out of range), as a box layout does.
    void insertWidget(int index, QWidget* widget);
    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSizeF> itemSizes() const;

    QList<QLayoutItem*> items_;
    double spacing_;
    double lineSpacing_;
};

}  // namespace quil
