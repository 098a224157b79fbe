#pragma once
// A tray picture kept as its drawing rather than as pixels: the drawing holds copies of what it
// shows and runs again at whatever size and pixel ratio the tray host asks for, so one image
// serves every display scale. A template image carries only shape: the tray tints it with the
// panel's text colour, as the panel draws its own symbols.
//
// A wide picture may carry a square form beside it. XEmbed hosts give an item a square slot of
// their own size and StatusNotifierItem hosts ask for square icons; shrunk into such a slot a
// wide picture is a few specks, so where the picture would fill too little of the slot's height
// the square form is drawn instead, as large as the slot. A slot as wide as the picture still
// gets the picture.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSizeF>

#include <functional>
#include <optional>

class QPainter;

namespace hivelo {

class RAMTrayImage {
public:
    // Paints in points, origin at the top-left, into a painter already scaled to the target.
    using Drawing = std::function<void(QPainter&)>;

    // Below this share of a slot's height the wide picture gives way to the square form.
    static constexpr double kSquareFormBelowHeightShare = 0.8;

    RAMTrayImage() = default;
    RAMTrayImage(QSizeF size, bool isTemplate, Drawing drawing);

    // The same picture with a square form: `drawing` in a box `side` points square.
    RAMTrayImage withSquareForm(double side, Drawing drawing) const;

    QSizeF size() const { return size_; }
    bool isTemplate() const { return isTemplate_; }
    bool isNull() const { return !drawing_; }
    bool hasSquareForm() const { return static_cast<bool>(squareDrawing_); }
    double squareSide() const { return squareSide_; }
    // Whether a slot of `slot` gets the square form rather than the picture.
    bool drawsSquareFormIn(QSizeF slot) const;
    // What is drawn in `slot`: the picture or the square form, scaled to fit and keeping its aspect.
    QSizeF drawnSizeIn(QSizeF slot) const;

    // Runs the drawing for `target` (in points), scaled to fit and centred, keeping the aspect.
    // A template image with a tint keeps its shape and takes the tint as its only colour.
    void paint(QPainter& painter, const QRectF& target, std::optional<QColor> templateTint = std::nullopt) const;
    // The picture at `pixelRatio` pixels per point, transparent around the marks.
    QImage toImage(double pixelRatio = 1, std::optional<QColor> templateTint = std::nullopt) const;
    // An icon that draws on demand at every size the tray host asks for. Hosts that pick from the
    // sizes an icon offers are offered square ones when there is a square form.
    QIcon toIcon(std::optional<QColor> templateTint = std::nullopt) const;

private:
    QImage renderForm(const QSizeF& size, const Drawing& drawing, double pixelRatio,
                      std::optional<QColor> templateTint) const;

    QSizeF size_;
    bool isTemplate_ = false;
    Drawing drawing_;
    double squareSide_ = 0;
    Drawing squareDrawing_;
};

}  // namespace hivelo
