#pragma once
// The conventions every Qt view of the kit is built on. Screens use these helpers instead of
// choosing fonts, colours, shapes or icons on their own, so the whole suite looks the same.
//
// Units. A point is a Qt device-independent pixel. Tests and screenshots pin QT_FONT_DPI=96 and
// QT_SCALE_FACTOR=1 (see pinOffscreenEnvironment), so one point is one pixel there.
//
// Fonts. font(size, weight, design) is the one way to get a font: Inter for the standard and
// rounded designs, DejaVu Sans Mono for the monospaced design. `size` is in points; it becomes a
// Qt point size of size × 72 / 96, exact at 96 DPI and following the user's font DPI elsewhere.
// font(QuilTextStyle, weight) gives the fixed sizes of the named text styles (body 13, callout 12,
// caption 10, ...), as the desktop system draws them at its default text size.
//
// Symbols. Symbol names are the suite's dotted icon names ("checkmark.circle.fill"); symbolCodepoint
// maps them onto glyphs of the Material Icons font. drawSymbol draws one centred in a square as
// large as the surrounding font, in the colour given (views pass their foreground colour); a name
// without a mapping draws a dot, so a missing icon shows but never breaks a layout. Add a row to
// the table in QuilUIPort.cpp for a new name.
//
// Widgets. Components are QWidgets configured by their constructors. Views built from other views
// (cards, flows) take child widgets; views that only draw expose a static paint(QPainter&, ...)
// beside paintEvent, so screens can draw them inside their own painting.
//
// Shapes. continuousRoundedRect is the rounded rectangle of every glass surface: corners that ease
// into the edges (Apple's "continuous" style) wherever the sides are long enough, circular corners
// where they are not; a radius of 0 or less gives a plain rectangle. capsule is fully rounded.
// strokeInnerBorder strokes a line of the given width wholly inside such a shape (butt caps, miter
// joins, miter limit 10), the 1 pt border of glass surfaces.
//
// Direction. Gradients and anything else placed by leading/trailing edges go through
// unitPoint(rect, QuilUnitPoint, direction): leading is left in a left-to-right layout and right
// in a right-to-left one. Pass the widget's layoutDirection().
//
// Colours. color(QuilColor) turns a kit colour (QuilGlassTokens, palettes) into a QColor;
// withAlpha replaces, never multiplies, the alpha.
//
// Texts. The kit's texts are UTF-8 std::string (quilText); text() makes the QString a view shows.
//
// Motion. easeOut() is the ease-out timing curve of press animations.
//
// Shadows. paintShadow draws the blurred shadow of a path (colour, blur radius, offset); the widget
// must leave room for it inside its own rectangle.
//
// Images. Bitmaps that may be made off the GUI thread (the emblems) are QImage, never QPixmap, and
// are shared through the thread-safe QuilLRUCache (QuilLRUCache.h); the emblem renderer keeps 256.
// The emblem design space is y-down like a QImage, so the renderer does not flip it.
#include "QuilKit/Foundation/QuilColor.h"

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QIcon>
#include <QGradientStops>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class QPainter;
class QLabel;
class QAbstractScrollArea;
class QScrollArea;
class QScrollBar;
class QWidget;

namespace quil {

enum class QuilFontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
enum class QuilFontDesign { standard, rounded, monospaced };
enum class QuilTextStyle { largeTitle, title, title2, title3, headline, subheadline, body, callout, footnote, caption, caption2 };

// The nine anchor points of a rectangle, named by leading/trailing rather than left/right.
enum class QuilUnitPoint { topLeading, top, topTrailing, leading, center, trailing, bottomLeading, bottom, bottomTrailing };

namespace ui {

inline constexpr const char* kDefaultFamily = "Inter";
inline constexpr const char* kMonospacedFamily = "DejaVu Sans Mono";
inline constexpr const char* kSymbolFamily = "Material Icons";

// Sets QT_QPA_PLATFORM=offscreen, QT_FONT_DPI=96 and QT_SCALE_FACTOR=1 for this process; call
// before the QApplication exists (tests and the gallery do).
void pinOffscreenEnvironment();

QFont font(double size, QuilFontWeight weight = QuilFontWeight::regular,
           QuilFontDesign design = QuilFontDesign::standard);
// The style's fixed size; headline is semibold unless another weight is asked for.
QFont font(QuilTextStyle style, std::optional<QuilFontWeight> weight = std::nullopt,
           QuilFontDesign design = QuilFontDesign::standard);
double textStyleSize(QuilTextStyle style);

// Material Icons code point of a symbol name; none for a name without a mapping.
std::optional<char16_t> symbolCodepoint(std::string_view name);
// Every name with a mapping, in name order.
std::vector<std::string_view> symbolNames();
QFont symbolFont(double size);
// Draws the symbol centred in `rect`, at a glyph size of the rectangle's smaller side; an unknown
// name draws a dot of a third of that size.
void drawSymbol(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& color);
// A title as a menu shows it: an "&" stands for itself, not for the mark of a shortcut letter.
QString menuText(const QString& title);
// The symbol as a menu item's icon of `side` points in `color`, sharp on a doubled display.
QIcon symbolIcon(std::string_view name, const QColor& color, int side = 16);

QColor color(const QuilColor& c);
QString text(std::string_view utf8);
// Up to `maxLines` lines of `text` wrapped at `width`, at word boundaries where there are any;
// the last one shortened at its tail when the text goes on.
QStringList wrappedLines(const QString& text, const QFont& font, double width, int maxLines);
QColor withAlpha(const QColor& c, double alpha);

QPainterPath continuousRoundedRect(const QRectF& rect, double radius);
QPainterPath capsule(const QRectF& rect);
// The inner border of a continuous rounded rectangle of radius `radius` (its inset copy).
void strokeInnerBorder(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double width = 1);
void strokeInnerCapsuleBorder(QPainter& painter, const QRectF& rect, const QColor& color, double width = 1);

QPointF unitPoint(const QRectF& rect, QuilUnitPoint point, Qt::LayoutDirection direction);
// Stops at evenly spaced locations when given as plain colours.
QLinearGradient linearGradient(const QRectF& rect, QuilUnitPoint start, QuilUnitPoint end,
                               Qt::LayoutDirection direction, const QGradientStops& stops);
QGradientStops evenStops(std::initializer_list<QColor> colors);
// A radial gradient whose first stop lies at startRadius and last at endRadius from the centre;
// inside startRadius it keeps the first colour, beyond endRadius the last.
QRadialGradient radialGradient(const QRectF& rect, QuilUnitPoint centre, Qt::LayoutDirection direction,
                               double startRadius, double endRadius, const QColor& from, const QColor& to);

QEasingCurve easeOut();

void paintShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double blurRadius,
                 const QPointF& offset);

// A frameless vertical scroll area for sheets on the glass ground, with a slim glass indicator
// rather than the desktop's light scroll bar.
QScrollArea* glassScrollArea(QWidget* parent);
// Draws the vertical scroll bar of `scroll`, or a vertical `bar` of its own, as that slim glass
// indicator.
void useGlassScrollIndicator(QAbstractScrollArea* scroll);
void useGlassScrollIndicator(QScrollBar* bar);
// Makes `content` the widget of `scroll`, resized to its width and as tall as it is at that width,
// so that it scrolls to its last item and no further. Left to itself a scroll area makes its
// widget at least its minimum height, which for content that wraps is its height at its narrowest.
// The scroll bar's room is kept (keepScrollBarRoom) and taken out of the right margin of the
// content's layout, as far as that margin reaches: the content keeps its insets from the page's
// edges, and the bar, when shown, lies in the right one.
void setScrolledContent(QScrollArea* scroll, QWidget* content);
// As setScrolledContent, for content with no right inset to give up, such as a list whose rows are
// tinted and divided from edge to edge: the content spans the whole width of `scroll` and the
// vertical bar lies over its right edge, drawn only while there is something to scroll. The content
// keeps scrollBarRoom(scroll) clear at its right itself, so nothing it shows lies under the bar.
// Returns the drawn bar, `inset` points in from the right edge.
QScrollBar* setScrolledContentUnderBar(QScrollArea* scroll, QWidget* content, int inset = 0);
// Keeps the room of the vertical scroll bar at the right edge whether or not there is anything to
// scroll, so the width of what `scroll` shows never depends on its height: content that grows
// below the pointer moves nothing beside it. The bar is drawn only while there is something to scroll.
void keepScrollBarRoom(QAbstractScrollArea* scroll);
// The width the vertical scroll bar of `scroll` takes at its right edge.
int scrollBarRoom(const QAbstractScrollArea* scroll);

// A label that shows its text as plain text (never as markup) in one font and colour.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, bool wraps = false);
// A one-line label that shortens its text with "…" (at `mode`) when it gets less than the whole
// text's width; it asks for the whole width and can shrink to the ellipsis. text() is the whole text.
QLabel* elidingLabel(const QString& text, const QFont& font, const QColor& color, Qt::TextElideMode mode);

// A widget that only fills its whole rectangle as a continuous rounded rectangle: the backdrop of
// tiles and panels laid out with other widgets on top.
QWidget* roundedFill(const QColor& fill, double radius, QWidget* parent = nullptr);

// Calls `action` once on the next pass of the event loop, however often it is asked before then;
// `pending` is the owner's flag for it. Views use it for change announcements that come before
// the values change, so they read the values afterwards. Nothing runs once `owner` is gone.
void runOnceOnNextPass(QObject* owner, bool& pending, std::function<void()> action);

}  // namespace ui
}  // namespace quil
