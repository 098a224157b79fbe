/*
 * Paints the emblems of the productivity and utility applications from a table of drawing
 * functions indexed by the identity's numeric value. Each drawing lays flat shapes in tone colours
 * onto the canvas back to front, with cutout colours for lines and holes cut into the primary
 * shapes. A badge that overlaps another shape is drawn over a slightly larger halo from
 * QuilFlatDraw laid down first. draw returns false and paints nothing for identities past the
 * table.
 */
#include "QuilKit/UI/Emblems/QuilEmblemArtworkProductivity.h"

#include "QuilKit/UI/Look/QuilFlatDraw.h"

#include <array>
#include <cmath>
#include <numbers>

namespace quil::QuilEmblemArtworkProductivity {
namespace {

using namespace QuilFlatDraw;
using Canvas = QuilEmblemCanvas;
using Tone = QuilEmblemTone;

QRectF box(double x, double y, double w, double h) { return {x, y, w, h}; }
double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// A notepad with binder rings and three ruled lines.
void drawNoteKeeper(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(27, 22, 46, 56, 8), t.primary());
    // Line alpha falls 0.9, 0.75, 0.6 down the pad, and the last line is shorter.
    c.strokePath(line({36, 40}, {64, 40}), t.cutout(0.9), 3.6);
    c.strokePath(line({36, 50}, {64, 50}), t.cutout(0.75), 3.6);
    c.strokePath(line({36, 60}, {54, 60}), t.cutout(0.6), 3.6);
    // The rings start 3 units above the pad's top edge at y 22 and cross it.
    c.strokePath(line({38, 19}, {38, 28}), t.mid(), 4);
    c.strokePath(line({62, 19}, {62, 28}), t.mid(), 4);
}

// A calendar sheet with two rings, a header rule and today's square.
void drawCalendarDesk(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(24, 26, 52, 50, 9), t.primary());
    // A 3.2-unit band across the full width, 11 units below the top, marks the header.
    c.fillPath(rect(24, 37, 52, 3.2), t.cutout(0.6));
    c.strokePath(line({37, 20}, {37, 31}), t.mid(), 4.4);
    c.strokePath(line({63, 20}, {63, 31}), t.mid(), 4.4);
    c.fillEllipse(box(33, 48, 7, 7), t.cutout(0.6));
    c.fillEllipse(box(46.5, 48, 7, 7), t.cutout(0.6));
    c.fillPath(roundedRect(58, 59, 11, 11, 3), t.onPrimaryAccent());
}

// An envelope.
void drawMailDesk(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(21, 30, 58, 40, 7), t.primary());
    // The flap's V meets at (50, 54); the two side lines run from the lower corners towards it.
    c.strokePath(polyline({{25, 35}, {50, 54}, {75, 35}}), t.cutout(1), 4);
    c.strokePath(line({25, 66}, {41, 52}), t.cutout(0.6), 3);
    c.strokePath(line({75, 66}, {59, 52}), t.cutout(0.6), 3);
}

// A clipboard with its clip and three lines.
void drawClipShelf(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(26, 25, 48, 53, 8), t.primary());
    // A cutout plate 3 units wider than the clip on each side separates the clip from the board.
    c.fillPath(roundedRect(37, 19, 26, 12, 4), t.cutout(1));
    c.fillPath(roundedRect(40, 21, 20, 8, 3), t.accent());
    c.strokePath(line({36, 46}, {64, 46}), t.cutout(0.8), 3.4);
    c.strokePath(line({36, 56}, {64, 56}), t.cutout(0.7), 3.4);
    c.strokePath(line({36, 66}, {54, 66}), t.cutout(0.6), 3.4);
}

// A text card with three lines and a cursor.
void drawTextSnippets(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(22, 28, 56, 44, 10), t.soft());
    c.strokePath(roundedRect(22, 28, 56, 44, 10), t.primary(), 3.4);
    c.strokePath(line({32, 42}, {56, 42}), t.primary(), 3.6);
    c.strokePath(line({32, 52}, {48, 52}), t.mid(), 3.6);
    c.strokePath(line({32, 62}, {52, 62}), t.mid(), 3.6);
    // The cursor stands 9 units past the end of the longest line at x 56.
    c.strokePath(line({65, 38}, {65, 62}), t.accent(), 3.6);
}

// The Markdown sign: an M and a down arrow cut from a plate.
void drawMarkdownPad(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(20, 30, 60, 40, 9), t.primary());
    // The M's middle dips to (38, 51); the arrow's shaft and head share the x 62 axis.
    c.strokePath(polyline({{30, 60}, {30, 41}, {38, 51}, {46, 41}, {46, 60}}), t.cutout(1), 4.4);
    c.strokePath(line({62, 41}, {62, 58}), t.cutout(1), 4.4);
    c.strokePath(polyline({{55, 52}, {62, 59}, {69, 52}}), t.cutout(1), 4.4);
}

// A central idea with three branches.
void drawMindMap(Canvas& c, const Tone& t) {
    // The branches are drawn first, so the nodes cover their ends at the centre and at the tips.
    c.strokePath(line({50, 50}, {27, 32}), t.mid(), 3);
    c.strokePath(line({50, 50}, {74, 36}), t.mid(), 3);
    c.strokePath(line({50, 50}, {62, 74}), t.mid(), 3);
    c.fillEllipse(box(38, 38, 24, 24), t.primary());
    c.fillEllipse(box(19, 24, 15, 15), t.accent());
    c.fillEllipse(box(67, 29, 14, 14), t.primary());
    c.fillEllipse(box(55, 67, 14, 14), t.accent());
}

// A grid of day squares with a done badge.
void drawHabitTracker(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(22, 24, 46, 46, 9), t.primary());
    c.fillPath(roundedRect(29, 31, 13, 13, 3), t.cutout(0.9));
    c.fillPath(roundedRect(48, 31, 13, 13, 3), t.cutout(0.6));
    c.fillPath(roundedRect(29, 50, 13, 13, 3), t.cutout(0.6));
    // The halo of 30 and the badge of 24 share the centre (66, 66), leaving a 3-unit ring where
    // the badge overlaps the grid.
    haloEllipse(c, t, 51, 51, 30, 30);
    c.fillEllipse(box(54, 54, 24, 24), t.accent());
    c.strokePath(line({60, 66}, {72, 66}), t.cutout(1), 3.4);
}

// An open book with a ribbon.
void drawReadingList(Canvas& c, const Tone& t) {
    QPainterPath left;
    left.moveTo(48, 30);
    // Each page is one closed shape with a curved top, a straight outer edge and a curved bottom;
    // the right page mirrors the left about x 50 with a 4-unit gutter.
    left.cubicTo(40, 25, 30, 24, 22, 26);
    left.lineTo(22, 70);
    left.cubicTo(30, 68, 40, 69, 48, 74);
    left.closeSubpath();
    c.fillPath(left, t.primary());
    QPainterPath right;
    right.moveTo(52, 30);
    right.cubicTo(60, 25, 70, 24, 78, 26);
    right.lineTo(78, 70);
    right.cubicTo(70, 68, 60, 69, 52, 74);
    right.closeSubpath();
    c.fillPath(right, t.mid());
    // Ribbon notch: the bottom edge rises to (64, 42) between two points at y 46.
    c.fillPath(polygon({{60, 27}, {68, 26}, {68, 46}, {64, 42}, {60, 46}}), t.accent());
    c.strokePath(line({28, 40}, {42, 42}), t.cutout(0.7), 2.6);
    c.strokePath(line({28, 50}, {42, 52}), t.cutout(0.6), 2.6);
}

// A folder with a bookmark standing out of it.
void drawBookmarkVault(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(20, 26, 26, 12, 5), t.mid());
    c.fillPath(roundedRect(20, 32, 60, 42, 8), t.primary());
    // The halo polygon is 3 units larger than the bookmark on the top and the sides.
    haloPath(c, t, polygon({{50, 18}, {72, 18}, {72, 55}, {61, 47}, {50, 55}}));
    c.fillPath(polygon({{53, 21}, {69, 21}, {69, 50}, {61, 43}, {53, 50}}), t.accent());
    c.strokePath(line({28, 63}, {42, 63}), t.cutout(0.6), 3);
}

// A padlock.
void drawPasswordVault(Canvas& c, const Tone& t) {
    // The shackle arc's ends lie on y 44, the body's top edge, and the body drawn next covers
    // their lower half.
    c.strokeArc({50, 44}, 12, radians(180), radians(360), t.mid(), 5.2);
    c.fillPath(roundedRect(28, 44, 44, 34, 8), t.primary());
    c.fillEllipse(box(45, 53, 10, 10), t.onPrimaryAccent());
    // Keyhole: a round head with a slot below it, both in one colour so they read as one shape.
    c.fillPath(roundedRect(48, 59, 4, 10, 2), t.onPrimaryAccent());
}

// A contact card with a person and index tabs.
void drawContactBook(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(22, 24, 54, 52, 9), t.primary());
    // Head and shoulders are both cutout, so the person shows through the card.
    c.fillEllipse(box(39, 32, 20, 20), t.cutout(1));
    QPainterPath shoulders;
    shoulders.moveTo(31, 68);
    shoulders.cubicTo(31, 58, 39, 54, 49, 54);
    shoulders.cubicTo(59, 54, 67, 58, 67, 68);
    shoulders.closeSubpath();
    c.fillPath(shoulders, t.cutout(1));
    // The tabs stand 5 units right of the card's edge at x 76.
    c.strokePath(line({81, 34}, {81, 42}), t.accent(), 3);
    c.strokePath(line({81, 50}, {81, 58}), t.mid(), 3);
}

// A receipt with a torn edge and a coin.
void drawInvoiceDesk(Canvas& c, const Tone& t) {
    // The bottom edge zigzags between y 78 and y 74 every 5.5 units, from right to left.
    c.fillPath(polygon({{28, 22}, {72, 22}, {72, 78}, {66.5, 74}, {61, 78}, {55.5, 74}, {50, 78}, {44.5, 74},
                        {39, 78}, {33.5, 74}, {28, 78}}),
               t.primary());
    c.strokePath(line({36, 34}, {64, 34}), t.cutout(0.85), 3.4);
    c.strokePath(line({36, 44}, {56, 44}), t.cutout(0.6), 3.4);
    c.fillEllipse(box(48, 52, 16, 16), t.onPrimaryAccent());
}

// A wallet with a card sticking out.
void drawExpenseLog(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(26, 22, 42, 12, 4), t.mid());
    c.fillPath(roundedRect(20, 30, 60, 42, 9), t.primary());
    // The card sticks 2 units past the wallet's right edge at x 80 and carries a primary dot.
    c.fillPath(roundedRect(56, 43, 26, 16, 6), t.onPrimaryAccent());
    c.fillEllipse(box(62, 48, 6, 6), t.primary());
}

// A clock face with a tracked quarter.
void drawTimeSheet(Canvas& c, const Tone& t) {
    c.fillEllipse(box(23, 23, 54, 54), t.primary());
    c.strokePath(line({50, 50}, {50, 33}), t.cutout(1), 4.2);
    c.strokePath(line({50, 50}, {63, 57}), t.cutout(1), 4.2);
    c.fillEllipse(box(46.5, 46.5, 7, 7), t.accent());
    // A quarter arc from -90 to 0 degrees just outside the face (radius 30.5 against the face's
    // 27); on white glass it takes the mid tone instead of the accent.
    c.strokeArc({50, 50}, 30.5, radians(-90), radians(0), t.isWhiteGlass ? t.mid() : t.accent(), 3);
}

// Three columns of a board with cards.
void drawKanbanBoard(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(22, 24, 16, 52, 4), t.primary());
    c.fillPath(roundedRect(42, 24, 16, 36, 4), t.mid());
    c.fillPath(roundedRect(62, 24, 16, 44, 4), t.primary());
    // Only the first and last columns carry a card.
    c.fillPath(roundedRect(25, 29, 10, 9, 2.5), t.cutout(0.9));
    c.fillPath(roundedRect(65, 29, 10, 9, 2.5), t.onPrimaryAccent());
}

void drawLenwick(Canvas& c, const Tone& t) {
    // A small bar above a round face of radius 23 centred at (50, 53); the arc sweeps 125 degrees,
    // from -90 to 35, on the rim itself.
    c.fillPath(roundedRect(43, 21, 14, 5.5, 2.75), t.primary());
    c.fillEllipse(box(27, 30, 46, 46), t.soft());
    c.strokeEllipse(box(27, 30, 46, 46), t.mid(), 4.8);
    c.strokeArc({50, 53}, 23, radians(-90), radians(35), t.isWhiteGlass ? t.primary() : t.accent(), 5.2);
    c.strokePath(line({50, 53}, {50, 39}), t.primary(), 3.8);
    c.strokePath(line({50, 53}, {60, 58}), t.primary(), 3.6);
    c.fillEllipse(box(46.5, 49.5, 7, 7), t.accent());
}

void drawBrevik(Canvas& c, const Tone& t) {
    // A mid sheet behind, 7 units right and 7 up, then a halo 1 unit larger than the front sheet
    // so the two sheets stay apart.
    c.fillPath(roundedRect(29, 21, 48, 52, 8), t.mid());
    haloRoundedRect(c, t, 21, 27, 50, 52, 9);
    c.fillPath(roundedRect(22, 28, 48, 50, 8), t.primary());
    // Three rows of a dot and a bar: the first dot is accented, alphas then fall to 0.55 and the
    // bars shorten from 23 to 13 units.
    c.fillEllipse(box(28.6, 36.6, 6.8, 6.8), t.onPrimaryAccent());
    c.fillPath(roundedRect(39, 38, 23, 4, 2), t.cutout(0.88));
    c.fillEllipse(box(28.6, 49.6, 6.8, 6.8), t.cutout(0.75));
    c.fillPath(roundedRect(39, 51, 19, 4, 2), t.cutout(0.72));
    c.fillEllipse(box(28.6, 62.6, 6.8, 6.8), t.cutout(0.55));
    c.fillPath(roundedRect(39, 64, 13, 4, 2), t.cutout(0.55));
    haloEllipse(c, t, 54.5, 52.5, 29, 29);
    c.fillEllipse(box(56.8, 54.8, 24.4, 24.4), t.accent());
    // The check mark sits inside the badge centred at (69, 67).
    c.strokePath(polyline({{63.5, 67.2}, {67.4, 71.2}, {75.2, 62.8}}), t.cutout(1), 3.4);
}

// Two speech bubbles, one with text.
void drawMeetingNotes(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(40, 44, 40, 28, 9), t.mid());
    // Each bubble's tail is a triangle in the bubble's colour, overlapping its lower edge.
    c.fillPath(polygon({{70, 70}, {74, 80}, {62, 71}}), t.mid());
    c.fillPath(roundedRect(20, 24, 42, 30, 9), t.primary());
    c.fillPath(polygon({{28, 52}, {26, 63}, {38, 53}}), t.primary());
    c.strokePath(line({29, 34}, {52, 34}), t.cutout(0.8), 3);
    c.strokePath(line({29, 43}, {45, 43}), t.cutout(0.6), 3);
}

// A page inside the four corners of a scanner's frame, crossed by the scan line.
void drawDocScanner(Canvas& c, const Tone& t) {
    // Four corner brackets, each 12 units along both edges, frame the page.
    c.strokePath(polyline({{22, 34}, {22, 22}, {34, 22}}), t.primary(), 4.4);
    c.strokePath(polyline({{66, 22}, {78, 22}, {78, 34}}), t.primary(), 4.4);
    c.strokePath(polyline({{78, 66}, {78, 78}, {66, 78}}), t.primary(), 4.4);
    c.strokePath(polyline({{34, 78}, {22, 78}, {22, 66}}), t.primary(), 4.4);
    c.fillPath(roundedRect(34, 31, 32, 38, 5), t.mid());
    // The scan line runs 6 units past the page on each side.
    c.strokePath(line({28, 50}, {72, 50}), t.accent(), 3.6);
}

// A page with a pencil laid across its corner.
void drawPdfStudio(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(24, 20, 40, 54, 7), t.primary());
    c.strokePath(line({32, 33}, {54, 33}), t.cutout(0.8), 3.2);
    c.strokePath(line({32, 43}, {48, 43}), t.cutout(0.6), 3.2);
    c.saveState();
    // Pencil placed at (62, 62) and turned 45 degrees: a cutout outline stroke, the accent body
    // over it, then the primary tip past its end.
    c.translate(62, 62);
    c.rotate(radians(-45));
    c.strokePath(roundedRect(-20, -5, 32, 10, 2), t.cutout(1), 3);
    c.fillPath(roundedRect(-20, -5, 32, 10, 2), t.accent());
    c.fillPath(polygon({{13, -5}, {22, 0}, {13, 5}}), t.primary());
    c.restoreState();
}

// A name field with a cursor and a next arrow.
void drawFileRenamer(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(18, 34, 64, 32, 8), t.primary());
    c.strokePath(line({28, 50}, {44, 50}), t.cutout(0.9), 4);
    // The text bar, then a cursor at x 52, then a chevron pointing right.
    c.strokePath(line({52, 41}, {52, 59}), t.cutout(1), 3.4);
    c.strokePath(polyline({{62, 44}, {70, 50}, {62, 56}}), t.onPrimaryAccent(), 3.4);
}

// A lightning tile with an add badge.
void drawQuickLauncher(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(22, 22, 46, 46, 11), t.primary());
    // The lightning bolt is a six-point polygon cut from the tile.
    c.fillPath(polygon({{49, 27}, {34, 49}, {45, 49}, {41, 63}, {57, 40}, {46, 40}}), t.cutout(1));
    // The halo (52, 52, 30) and the badge (55, 55, 24) share the centre (67, 67), where the plus
    // crosses.
    haloEllipse(c, t, 52, 52, 30, 30);
    c.fillEllipse(box(55, 55, 24, 24), t.accent());
    c.strokePath(line({67, 61}, {67, 73}), t.cutout(1), 3.2);
    c.strokePath(line({61, 67}, {73, 67}), t.cutout(1), 3.2);
}

void drawPemrose(Canvas& c, const Tone& t) {
    static constexpr std::array<double, 6> kAngles{-90, -30, 30, 90, 150, 210};
    // A point on a 23.5-unit ring about (50, 50): -90 gives (50, 26.5), and 30 gives about (70.4,
    // 61.8).
    auto point = [](double degrees) {
        return QPointF(50 + 23.5 * std::cos(radians(degrees)), 50 + 23.5 * std::sin(radians(degrees)));
    };
    for (double a : kAngles) c.strokePath(line({50, 50}, point(a)), t.mid(), 3);
    for (std::size_t i = 0; i < kAngles.size(); ++i) {
        const QPointF p = point(kAngles[i]);
        // Nodes alternate primary and accent by their position in kAngles, starting primary at the
        // top.
        c.fillEllipse(box(p.x() - 5.5, p.y() - 5.5, 11, 11), i % 2 == 0 ? t.primary() : t.accent());
    }
    c.fillEllipse(box(40.5, 40.5, 19, 19), t.primary());
    // The hub is drawn last, covering the spokes' inner ends, with a cutout centre.
    c.fillEllipse(box(46.2, 46.2, 7.6, 7.6), t.cutout(1));
}

// Four window tiles, one lifted out of the grid.
void drawWindowTiler(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(22, 22, 26, 26, 5), t.primary());
    c.fillPath(roundedRect(52, 22, 26, 26, 5), t.mid());
    c.fillPath(roundedRect(22, 52, 26, 26, 5), t.mid());
    // The lifted tile's halo is 3 units larger than the tile on every side.
    haloRoundedRect(c, t, 47, 47, 36, 36, 9);
    c.fillPath(roundedRect(50, 50, 30, 30, 7), t.accent());
}

// A ruler laid diagonally, with ticks.
void drawScreenRuler(Canvas& c, const Tone& t) {
    // A parallelogram turned 45 degrees; ticks cross it, short and long in turn.
    c.fillPath(polygon({{20, 64}, {64, 20}, {80, 36}, {36, 80}}), t.primary());
    c.strokePath(line({28, 56}, {34, 62}), t.cutout(1), 2.6);
    c.strokePath(line({36, 48}, {45, 57}), t.cutout(1), 2.6);
    c.strokePath(line({44, 40}, {50, 46}), t.cutout(1), 2.6);
    c.strokePath(line({52, 32}, {61, 41}), t.cutout(1), 2.6);
}

// An eyedropper and the drop it picked up.
void drawColorPicker(Canvas& c, const Tone& t) {
    // The stem, then a wide cutout stroke across it for the collar, then a narrower primary stroke
    // on top, leaving a 2-unit border.
    c.strokePath(line({30, 70}, {56, 44}), t.primary(), 6);
    c.strokePath(line({49, 37}, {63, 51}), t.cutout(1), 9);
    c.strokePath(line({50, 38}, {62, 50}), t.primary(), 5);
    c.fillEllipse(box(56, 22, 22, 22), t.primary());
    c.fillEllipse(box(20, 71, 9, 9), t.accent());
}

using Drawing = void (*)(Canvas&, const Tone&);

// Entry i is drawn for the identity whose numeric value is i, so this order must follow the enum's
// first 27 cases.
constexpr Drawing kDrawings[] = {
    drawNoteKeeper,  drawCalendarDesk, drawMailDesk,     drawClipShelf,    drawTextSnippets,  drawMarkdownPad,
    drawMindMap,     drawHabitTracker, drawReadingList,  drawBookmarkVault, drawPasswordVault, drawContactBook,
    drawInvoiceDesk, drawExpenseLog,   drawTimeSheet,    drawKanbanBoard,  drawLenwick,       drawBrevik,
    drawMeetingNotes, drawDocScanner,  drawPdfStudio,    drawFileRenamer,  drawQuickLauncher, drawPemrose,
    drawWindowTiler, drawScreenRuler,  drawColorPicker,
};
// Fails the build if an entry is added or dropped without this count changing.
static_assert(std::size(kDrawings) == 27);

}  // namespace

bool draw(QuilAppIdentity identity, QuilEmblemCanvas& canvas, const QuilEmblemTone& tone) {
    const auto index = static_cast<std::size_t>(identity);
    // Identities from 27 on are not in this table: nothing is drawn and false is returned.
    if (index >= std::size(kDrawings)) return false;
    kDrawings[index](canvas, tone);
    return true;
}

}  // namespace quil::QuilEmblemArtworkProductivity
