#pragma once
// A row that scrolls sideways where it is wider than its room, without scroll indicators. A
// chevron marker stands at each edge beyond which part of the row is hidden; a press on it pages
// that way, a page being the room less what the two markers cover, so nothing passes unseen. The
// wheel turns the row sideways, a vertical wheel too, except inside a page that scrolls up and
// down: that page keeps its vertical wheel, and only a sideways wheel turns the row.
//
// Directions follow the layout: the leading marker stands at the left of a left-to-right row and
// at the right of a right-to-left one. The ground behind the row shows through.
#include <QScrollArea>

class QAbstractButton;

namespace quil {

class QuilSideScrollArea : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMarkerWidth = 18, kMarkerHeight = 22;

    explicit QuilSideScrollArea(QWidget* parent = nullptr);

    // Shown while part of the row lies beyond the start, or the end, of the room.
    QAbstractButton* leadingMarker() const;
    QAbstractButton* trailingMarker() const;

    // One page towards the start, or the end, of the row.
    void pageBackward();
    void pageForward();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Marker;

    int pageStep() const;
    void placeMarkers();
    // Inside a page that can scroll up and down, the vertical wheel is the page's.
    bool inVerticalPage() const;

    Marker* leading_ = nullptr;
    Marker* trailing_ = nullptr;
};

}  // namespace quil
