#pragma once
// A tray picture kept as its drawing rather than as pixels: the drawing holds copies of what it
// shows and runs again at whatever size and pixel ratio the tray host asks for, so one image
// serves every display scale. A template image carries only shape: the tray tints it with the
// panel's text colour, as the panel draws its own symbols.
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

    RAMTrayImage() = default;
    RAMTrayImage(QSizeF size, bool isTemplate, Drawing drawing);

    QSizeF size() const { return size_; }
    bool isTemplate() const { return isTemplate_; }
    bool isNull() const { return !drawing_; }

    // Runs the drawing into `target` (in points), scaled to fit and centred, keeping the aspect.
    // A template image with a tint keeps its shape and takes the tint as its only colour.
    void paint(QPainter& painter, const QRectF& target, std::optional<QColor> templateTint = std::nullopt) const;
    // The picture at `pixelRatio` pixels per point, transparent around the marks.
    QImage toImage(double pixelRatio = 1, std::optional<QColor> templateTint = std::nullopt) const;
    // An icon that draws on demand at every size the tray host asks for.
    QIcon toIcon(std::optional<QColor> templateTint = std::nullopt) const;

private:
    QSizeF size_;
    bool isTemplate_ = false;
    Drawing drawing_;
};

}  // namespace hivelo
