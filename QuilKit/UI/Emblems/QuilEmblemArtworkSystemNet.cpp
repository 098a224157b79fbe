/*
 * Draws the emblems of identity cases 43 to 75, one function per case, each painting onto a
 * QuilEmblemCanvas with colours from a QuilEmblemTone in a design space laid out around (50, 50).
 * draw turns the identity into an index into kDrawings and calls the matching function. Inside
 * each function order matters: later shapes paint over earlier ones, and cutout paints remove
 * coverage from what is already drawn, so a hole must come after the shape it punches. Arc angles
 * are radians measured clockwise on screen from the positive x axis, so -90 degrees points
 * straight up.
 */
#include "QuilKit/UI/Emblems/QuilEmblemArtworkSystemNet.h"

#include "QuilKit/UI/Look/QuilFlatDraw.h"

#include <cmath>
#include <numbers>

namespace quil::QuilEmblemArtworkSystemNet {
namespace {

using namespace QuilFlatDraw;
using Canvas = QuilEmblemCanvas;
using Tone = QuilEmblemTone;

// Builds a rectangle from left, top, width and height, the form fillEllipse and strokeEllipse
// take; box(56, 60, 7, 7) spans 56 to 63 across and is centred on (59.5, 63.5).
QRectF box(double x, double y, double w, double h) { return {x, y, w, h}; }
// Converts degrees to the radians strokeArc expects; radians(180) gives pi.
double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// A drive with a sparkle over it.
void drawDiskCleaner(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(20, 36, 50, 38, 9), t.primary());
    // The dot and the stripe are cut out of the body, so they must follow it; cutout(1) removes
    // the body fully there, while cutout(0.7) leaves 30 percent of it.
    c.fillEllipse(box(56, 60, 7, 7), t.cutout(1));
    c.strokePath(line({29, 48}, {45, 48}), t.cutout(0.7), 3);
    // Tips lie 11 units from (70, 29) along each axis and the inner corners only 3 units off them,
    // giving a thin four-pointed sparkle.
    c.fillPath(polygon({{70, 18}, {73, 26}, {81, 29}, {73, 32}, {70, 40}, {67, 32}, {59, 29}, {67, 26}}), t.accent());
    c.fillEllipse(box(75, 42, 6, 6), t.accent());
}

void drawHivelo(Canvas& c, const Tone& t) {
    // p takes 38, 50 and 62; each pass draws one 8-unit pin per side, ending at 30 or starting at
    // 70 so it meets the edge of the body drawn afterwards.
    for (int i = 0; i < 3; ++i) {
        const double p = 38 + 12 * i;
        c.strokePath(line({p, 22}, {p, 30}), t.mid(), 3.8);
        c.strokePath(line({p, 70}, {p, 78}), t.mid(), 3.8);
        c.strokePath(line({22, p}, {30, p}), t.mid(), 3.8);
        c.strokePath(line({70, p}, {78, p}), t.mid(), 3.8);
    }
    // The inner square is inset 10.5 units from the body, so its 19-unit side stays centred on
    // (50, 50).
    c.fillPath(roundedRect(30, 30, 40, 40, 8), t.primary());
    c.fillPath(roundedRect(40.5, 40.5, 19, 19, 4.5), t.onPrimaryAccent());
}

void drawTelmar(Canvas& c, const Tone& t) {
    c.fillEllipse(box(24.5, 24.5, 51, 51), t.soft());
    c.strokeEllipse(box(24.5, 24.5, 51, 51), t.primary(), 4.2);
    // The trace runs flat at y = 52 at both ends, with its high peak at (43, 36) and its low peak
    // at (51, 63).
    c.strokePath(polyline({{27, 52}, {37, 52}, {43, 36}, {51, 63}, {57, 45}, {62, 52}, {73, 52}}), t.primary(), 4);
    // The dot's box is centred on (43, 36), the trace's highest vertex.
    c.fillEllipse(box(39.8, 32.8, 6.4, 6.4), t.accent());
}

void drawVarnok(Canvas& c, const Tone& t) {
    // An octagon whose corners are cut 16 units in from each edge of the 23-to-77 square.
    c.fillPath(polygon({{39, 23}, {61, 23}, {77, 39}, {77, 61}, {61, 77}, {39, 77}, {23, 61}, {23, 39}}), t.primary());
    // The two strokes cross at (50, 50) and are cut fully through the octagon.
    c.strokePath(line({40, 40}, {60, 60}), t.cutout(1), 5.8);
    c.strokePath(line({60, 40}, {40, 60}), t.cutout(1), 5.8);
}

// A battery with its charge level.
void drawBatteryMonitor(Canvas& c, const Tone& t) {
    c.strokePath(roundedRect(20, 34, 54, 32, 8), t.primary(), 4);
    c.fillPath(roundedRect(76, 44, 6, 12, 3), t.primary());
    // On a white-glass tone the charge block takes the primary colour instead of the accent.
    c.fillPath(roundedRect(27, 41, 28, 18, 4), t.isWhiteGlass ? t.primary() : t.accent());
    // The divider at x = 62 stands in the empty part between the charge block's right edge at 55
    // and the body's inner side.
    c.strokePath(line({62, 44}, {62, 56}), t.mid(), 3);
}

// A globe with a traffic graph badge.
void drawNetworkMonitor(Canvas& c, const Tone& t) {
    c.fillEllipse(box(20, 20, 50, 50), t.primary());
    c.strokeEllipse(box(34, 20, 22, 50), t.cutout(0.7), 2.6);
    c.strokePath(line({20, 45}, {70, 45}), t.cutout(0.7), 2.6);
    // The halo's rectangle reaches 3 units past the badge drawn next on every side: 48 against 51,
    // and 36 wide against 30.
    haloRoundedRect(c, t, 48, 50, 36, 30, 9);
    c.fillPath(roundedRect(51, 53, 30, 24, 7), t.accent());
    c.strokePath(polyline({{56, 69}, {61, 63}, {66, 67}, {76, 59}}), t.cutout(1), 3);
}

// Wireless waves.
void drawWifiScanner(Canvas& c, const Tone& t) {
    // All three arcs share the centre (50, 70) and the span from -135 to -45 degrees, a 90-degree
    // fan pointing straight up; the radii 38, 25 and 12 step by 13, with only the outermost in the
    // mid tone.
    c.strokeArc({50, 70}, 38, radians(-135), radians(-45), t.mid(), 5);
    c.strokeArc({50, 70}, 25, radians(-135), radians(-45), t.primary(), 5);
    c.strokeArc({50, 70}, 12, radians(-135), radians(-45), t.primary(), 5);
    c.fillEllipse(box(45, 65, 10, 10), t.accent());
}

// A network socket with three contacts.
void drawPortScanner(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(22, 26, 56, 48, 9), t.primary());
    // The socket opening is cut out fully; its tab between x = 42 and 58 reaches 6 units below the
    // main opening.
    c.fillPath(polygon({{34, 38}, {66, 38}, {66, 58}, {58, 58}, {58, 64}, {42, 64}, {42, 58}, {34, 58}}), t.cutout(1));
    // The contacts are drawn after the cutout, so they paint into the emptied socket; x = 42, 50
    // and 58 space them 8 apart.
    c.strokePath(line({42, 42}, {42, 48}), t.accent(), 2.4);
    c.strokePath(line({50, 42}, {50, 48}), t.accent(), 2.4);
    c.strokePath(line({58, 42}, {58, 48}), t.accent(), 2.4);
}

// A globe on a screen.
void drawDnsSwitcher(Canvas& c, const Tone& t) {
    displayFrame(c, t);
    c.strokeEllipse(box(38, 32.5, 24, 24), t.accent(), 3);
    c.strokePath(line({38, 44.5}, {62, 44.5}), t.accent(), 2.4);
    c.strokeEllipse(box(45, 32.5, 10, 24), t.accent(), 2.4);
}

// A brick wall under a flame.
void drawFirewallPanel(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(20, 46, 60, 30, 5), t.primary());
    // Mortar is cut out as one course line at y = 61 plus one joint per course, at x = 40 above
    // and x = 60 below, so the bricks are staggered.
    c.strokePath(line({20, 61}, {80, 61}), t.cutout(1), 2.6);
    c.strokePath(line({40, 46}, {40, 61}), t.cutout(1), 2.6);
    c.strokePath(line({60, 61}, {60, 76}), t.cutout(1), 2.6);
    QPainterPath flame;
    // The outline runs from the tip at (50, 18) down the right side, along the rounded base at y =
    // 45 and back up the left, mirrored about x = 50.
    flame.moveTo(50, 18);
    flame.cubicTo(54, 27, 64, 30, 64, 37);
    flame.cubicTo(64, 42, 58, 45, 50, 45);
    flame.cubicTo(42, 45, 36, 42, 36, 37);
    flame.cubicTo(36, 30, 46, 27, 50, 18);
    flame.closeSubpath();
    c.fillPath(flame, t.accent());
}

// A locked tunnel: a padlock inside a ring.
void drawVpnPanel(Canvas& c, const Tone& t) {
    c.strokeEllipse(box(22, 22, 56, 56), t.mid(), 4);
    // With clockwise angles, 180 to 360 degrees is the upper half, so the shackle rises from the
    // body's top at y = 47 to y = 38.
    c.strokeArc({50, 47}, 9, radians(180), radians(360), t.primary(), 4);
    c.fillPath(roundedRect(36, 47, 28, 21, 5), t.primary());
    c.fillEllipse(box(47, 53, 6, 6), t.onPrimaryAccent());
}

// A platter with a gauge and its needle.
void drawDiskMonitor(Canvas& c, const Tone& t) {
    c.fillEllipse(box(22, 22, 56, 56), t.primary());
    c.fillEllipse(box(44, 44, 12, 12), t.cutout(1));
    // The end angle 30 is below the start angle 150, so the sweep wraps to 240 degrees, running
    // clockwise from lower left over the top to lower right and leaving the gauge open at the
    // bottom.
    c.strokeArc({50, 50}, 20, radians(150), radians(30), t.cutout(0.6), 3);
    c.strokePath(line({50, 50}, {64, 38}), t.accent(), 3.4);
}

// A shield with a clock on it: kept history.
void drawBackupAgent(Canvas& c, const Tone& t) {
    splitShield(c, t);
    // 210 to 480 degrees is a 270-degree sweep that ends at 120, leaving a 90-degree gap on the
    // left between 120 and 210; the hands then run from the centre up to y = 40 and out to (55,
    // 50).
    c.strokeArc({50, 47}, 11, radians(210), radians(480), t.cutout(1), 3.6);
    c.strokePath(polyline({{50, 40}, {50, 47}, {55, 50}}), t.cutout(1), 3);
}

// Two pages with sync arrows.
void drawFileSync(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(22, 22, 34, 42, 6), t.mid());
    // As with the network badge, the halo reaches 3 units past the front page on every side.
    haloRoundedRect(c, t, 38, 30, 42, 50, 8);
    c.fillPath(roundedRect(41, 33, 36, 44, 6), t.primary());
    // Two 140-degree arcs around (59, 55), 200 to 340 over the top and 20 to 160 under the bottom,
    // leave 40-degree gaps on the right and on the left.
    c.strokeArc({59, 55}, 10, radians(200), radians(340), t.cutout(1), 3.2);
    c.strokeArc({59, 55}, 10, radians(20), radians(160), t.cutout(1), 3.2);
}

// A log: levels and lines.
void drawLogViewer(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(20, 22, 52, 56, 8), t.primary());
    // Each row pairs a short level marker from x = 28 to 33 with a text line cut out at 60
    // percent; the text lines end at 62, 56 and 60.
    c.strokePath(line({28, 34}, {33, 34}), t.onPrimaryAccent(), 3.4);
    c.strokePath(line({40, 34}, {62, 34}), t.cutout(0.6), 3.4);
    c.strokePath(line({28, 47}, {33, 47}), t.onPrimaryAccent(), 3.4);
    c.strokePath(line({40, 47}, {56, 47}), t.cutout(0.6), 3.4);
    c.strokePath(line({28, 60}, {33, 60}), t.onPrimaryAccent(), 3.4);
    c.strokePath(line({40, 60}, {60, 60}), t.cutout(0.6), 3.4);
}

// A warning triangle.
void drawCrashReporter(Canvas& c, const Tone& t) {
    c.fillPath(polygon({{50, 24}, {76, 71}, {24, 71}}), t.primary());
    // Stroking the filled triangle with a 6-unit round-joined pen grows it by 3 units on each side
    // and rounds its corners.
    c.strokePath(polygon({{50, 24}, {76, 71}, {24, 71}}), t.primary(), 6);
    c.strokePath(line({50, 40}, {50, 55}), t.cutout(1), 5);
    c.fillEllipse(box(47, 60, 6, 6), t.cutout(1));
}

// A power sign under a rising arc.
void drawStartupManager(Canvas& c, const Tone& t) {
    // -50 to 230 degrees sweeps 280 degrees clockwise through the right, the bottom and the left,
    // leaving an 80-degree gap at the top for the accent bar from y = 26 to 50.
    c.strokeArc({50, 54}, 21, radians(-50), radians(230), t.primary(), 6);
    c.strokePath(line({50, 26}, {50, 50}), t.accent(), 6);
    // The outer arc covers 130 degrees, from 205 to 335, centred straight up at radius 33.
    c.strokeArc({50, 54}, 33, radians(205), radians(335), t.mid(), 3);
}

// A bin.
void drawUninstaller(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(28, 32, 44, 46, 7), t.primary());
    // The lid sits above the body and the handle sits above the lid, both in the mid tone.
    c.fillPath(roundedRect(22, 25, 56, 6, 3), t.mid());
    c.fillPath(roundedRect(42, 19, 16, 6, 3), t.mid());
    // Three grooves at x = 40, 50 and 60 are cut out at 80 percent down the body.
    c.strokePath(line({40, 42}, {40, 68}), t.cutout(0.8), 3);
    c.strokePath(line({50, 42}, {50, 68}), t.cutout(0.8), 3);
    c.strokePath(line({60, 42}, {60, 68}), t.cutout(0.8), 3);
}

// Two keys swapped by a pair of arrows.
void drawKeyRemapper(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(20, 30, 28, 28, 6), t.primary());
    c.fillPath(roundedRect(52, 42, 28, 28, 6), t.mid());
    // The two elbow arrows sit in opposite corners, each a right angle with 11-unit legs, and
    // point in opposite directions.
    c.strokePath(polyline({{55, 24}, {66, 24}, {66, 35}}), t.accent(), 3.4);
    c.strokePath(polyline({{45, 76}, {34, 76}, {34, 65}}), t.accent(), 3.4);
    // The dots are centred on the keys, at (34, 44) and (66, 56).
    c.fillEllipse(box(31, 41, 6, 6), t.cutout(0.7));
    c.fillEllipse(box(63, 53, 6, 6), t.cutout(0.7));
}

// Two overlapping sheets with a turning arrow.
void drawClipboardSync(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(22, 22, 36, 36, 7), t.mid());
    c.strokePath(line({29, 31}, {43, 31}), t.cutout(0.6), 3);
    c.fillPath(roundedRect(42, 42, 36, 36, 7), t.primary());
    // 180 to 450 degrees sweeps 270 clockwise from the left over the top to the bottom, leaving
    // the lower-left quarter open.
    c.strokeArc({60, 60}, 9, radians(180), radians(450), t.cutout(1), 3.2);
}

// A terminal prompt.
void drawSshManager(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(20, 24, 60, 52, 9), t.primary());
    c.strokePath(polyline({{32, 40}, {42, 49}, {32, 58}}), t.cutout(1), 4.4);
    c.strokePath(line({48, 60}, {64, 60}), t.onPrimaryAccent(), 4.4);
}

// A shield with a branch on it.
void drawGitDesk(Canvas& c, const Tone& t) {
    splitShield(c, t);
    c.strokePath(line({43, 36}, {43, 62}), t.cutout(1), 3.2);
    QPainterPath branch;
    branch.moveTo(43, 54);
    branch.cubicTo(43, 44, 58, 46, 58, 37);
    c.strokePath(branch, t.cutout(1), 3.2);
    // The accent dots are centred on (58, 34) and (43, 63), close to the branch's end at (58, 37)
    // and the trunk's foot at y = 62.
    c.fillEllipse(box(54, 30, 8, 8), t.accent());
    c.fillEllipse(box(39, 59, 8, 8), t.accent());
}

void drawHulvane(Canvas& c, const Tone& t) {
    // A top rhombus and two side faces, which are split by a gap from x = 48 to 52.
    c.fillPath(polygon({{50, 22.5}, {72.5, 35}, {50, 47}, {27.5, 35}}), t.primary());
    // The alpha values are chosen by tone: on white glass both side faces stay primary at 0.65 and
    // 0.38, and otherwise the right face switches to the accent.
    c.fillPath(polygon({{25.5, 38}, {48, 50.3}, {48, 75.5}, {25.5, 62.6}}),
               t.isWhiteGlass ? t.primaryAlpha(0.65) : t.primaryAlpha(0.72));
    c.fillPath(polygon({{74.5, 38}, {52, 50.3}, {52, 75.5}, {74.5, 62.6}}),
               t.isWhiteGlass ? t.primaryAlpha(0.38) : t.accentAlpha(0.92));
    c.strokePath(line({57, 54}, {69, 47.4}), t.cutout(0.65), 2.5);
    c.strokePath(line({57, 62.5}, {69, 55.9}), t.cutout(0.65), 2.5);
}

// Braces round a bolt: a request fired at an interface.
void drawApiTester(Canvas& c, const Tone& t) {
    // The braces mirror each other about x = 50, so 40, 32 and 26 on the left become 60, 68 and 74
    // on the right.
    c.strokePath(polyline({{40, 24}, {32, 24}, {32, 44}, {26, 50}, {32, 56}, {32, 76}, {40, 76}}), t.primary(), 4.4);
    c.strokePath(polyline({{60, 24}, {68, 24}, {68, 44}, {74, 50}, {68, 56}, {68, 76}, {60, 76}}), t.primary(), 4.4);
    c.fillPath(polygon({{53, 34}, {42, 52}, {50, 52}, {47, 66}, {58, 47}, {50, 47}}), t.accent());
}

// A tree of keys and values.
void drawJsonViewer(Canvas& c, const Tone& t) {
    // The trunk at x = 30 hangs from the root node and branches at y = 44 and 64 into the two
    // child nodes.
    c.strokePath(line({30, 28}, {30, 64}), t.mid(), 3);
    c.strokePath(line({30, 44}, {44, 44}), t.mid(), 3);
    c.strokePath(line({30, 64}, {44, 64}), t.mid(), 3);
    c.fillPath(roundedRect(22, 20, 18, 14, 4), t.primary());
    c.fillPath(roundedRect(44, 38, 34, 12, 4), t.primary());
    c.fillPath(roundedRect(44, 58, 26, 12, 4), t.accent());
}

// A dot and a star: any text.
void drawRegexLab(Canvas& c, const Tone& t) {
    c.fillEllipse(box(24, 60, 15, 15), t.accent());
    // Three strokes through (40, 40), each reaching 18 units either way, form a six-armed star:
    // 15.6 and 9 are 18 times cos 30 and 18 times sin 30 degrees.
    c.strokePath(line({60, 22}, {60, 58}), t.primary(), 6);
    c.strokePath(line({44.4, 31}, {75.6, 49}), t.primary(), 6);
    c.strokePath(line({44.4, 49}, {75.6, 31}), t.primary(), 6);
}

// A hash sign with an equals badge.
void drawHashTool(Canvas& c, const Tone& t) {
    // Each upright slants 6 units left over its 48-unit height.
    c.strokePath(line({40, 22}, {34, 70}), t.primary(), 5);
    c.strokePath(line({58, 22}, {52, 70}), t.primary(), 5);
    c.strokePath(line({24, 38}, {70, 38}), t.primary(), 5);
    c.strokePath(line({22, 55}, {66, 55}), t.primary(), 5);
    // The halo circle is 3 units wider than the badge on every side, 52 to 82 against 55 to 79.
    haloEllipse(c, t, 52, 52, 30, 30);
    c.fillEllipse(box(55, 55, 24, 24), t.accent());
    c.strokePath(line({61, 64}, {73, 64}), t.cutout(1), 3);
    c.strokePath(line({61, 70}, {73, 70}), t.cutout(1), 3);
}

// A certificate with a rosette.
void drawCertViewer(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(18, 22, 58, 44, 7), t.primary());
    c.strokePath(line({27, 34}, {55, 34}), t.cutout(0.8), 3.2);
    c.strokePath(line({27, 44}, {45, 44}), t.cutout(0.6), 3.2);
    // The ribbon is drawn before the halo and rosette so that the rosette covers its top end.
    c.fillPath(polygon({{58, 62}, {58, 80}, {64, 75}, {70, 80}, {70, 62}}), t.accent());
    haloEllipse(c, t, 52, 46, 28, 28);
    c.fillEllipse(box(55, 49, 22, 22), t.accent());
    c.fillEllipse(box(61.5, 55.5, 9, 9), t.cutout(0.7));
}

// A nine-pin serial connector.
void drawSerialConsole(Canvas& c, const Tone& t) {
    c.fillPath(polygon({{20, 34}, {80, 34}, {72, 64}, {28, 64}}), t.primary());
    // The top row is centred at x = 35, 50 and 65, 15 apart, and the lower row at 42.5 and 57.5,
    // halfway between them.
    c.fillEllipse(box(32, 41, 6, 6), t.cutout(1));
    c.fillEllipse(box(47, 41, 6, 6), t.cutout(1));
    c.fillEllipse(box(62, 41, 6, 6), t.cutout(1));
    c.fillEllipse(box(39.5, 52, 6, 6), t.cutout(1));
    c.fillEllipse(box(54.5, 52, 6, 6), t.cutout(1));
}

// The Bluetooth rune on a capsule, searching either side.
void drawBluetoothPanel(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(28, 18, 44, 64, 22), t.primary());
    // The rune is cut through the capsule, with its spine at x = 50 running from y = 32 to 68.
    c.strokePath(polyline({{39, 38}, {60, 58}, {50, 68}, {50, 32}, {60, 42}, {39, 62}}), t.cutout(1), 3.8);
    c.fillEllipse(box(62, 47, 6, 6), t.cutout(1));
    c.fillEllipse(box(32, 47, 6, 6), t.cutout(1));
}

// A shield with two sliders.
void drawDisplayTuner(Canvas& c, const Tone& t) {
    splitShield(c, t);
    c.strokePath(line({38, 38}, {38, 62}), t.cutout(0.9), 3);
    c.strokePath(line({62, 38}, {62, 62}), t.cutout(0.9), 3);
    c.fillEllipse(box(33, 42, 10, 10), t.accent());
    c.fillEllipse(box(57, 51, 10, 10), t.accent());
}

// A fan: three blades in a ring.
void drawFanControl(Canvas& c, const Tone& t) {
    c.strokeEllipse(box(20, 20, 60, 60), t.mid(), 3.4);
    // turned rotates (x, y) about (50, 50); on screen, where y grows downward, a positive angle
    // turns clockwise, so turned(50, 25, 120) gives about (71.7, 62.5).
    auto turned = [](double x, double y, double degrees) {
        const double a = radians(degrees), dx = x - 50, dy = y - 50;
        return QPointF(50 + dx * std::cos(a) - dy * std::sin(a), 50 + dx * std::sin(a) + dy * std::cos(a));
    };
    for (int i = 0; i < 3; ++i) {
        const double turn = 120.0 * i;
        QPainterPath blade;
        // Each blade starts and ends at the centre and reaches its tip 25 units above it before
        // the turn, with the three copies placed at 0, 120 and 240 degrees.
        blade.moveTo(turned(50, 50, turn));
        blade.cubicTo(turned(38, 42, turn), turned(38, 26, turn), turned(50, 25, turn));
        blade.cubicTo(turned(61, 25, turn), turned(62, 38, turn), turned(50, 50, turn));
        blade.closeSubpath();
        // Only the third blade takes the mid tone.
        c.fillPath(blade, i == 2 ? t.mid() : t.primary());
    }
    c.fillEllipse(box(44, 44, 12, 12), t.accent());
}

// A speed gauge.
void drawSpeedTest(Canvas& c, const Tone& t) {
    c.strokeArc({50, 60}, 28, radians(180), radians(360), t.mid(), 6);
    // The accent covers 110 of the track's 180 degrees, from the left end to 20 degrees past the
    // top.
    c.strokeArc({50, 60}, 28, radians(180), radians(290), t.accent(), 6);
    c.strokePath(line({50, 60}, {64, 42}), t.primary(), 4);
    c.fillEllipse(box(44, 54, 12, 12), t.primary());
}

using Drawing = void (*)(Canvas&, const Tone&);

// Entry i draws identity 43 + i, so identity 45 draws drawTelmar; moving an entry gives the emblem
// to a different identity.
constexpr Drawing kDrawings[] = {
    drawDiskCleaner,   drawHivelo,        drawTelmar,      drawVarnok,        drawBatteryMonitor, drawNetworkMonitor,
    drawWifiScanner,   drawPortScanner,   drawDnsSwitcher, drawFirewallPanel, drawVpnPanel,       drawDiskMonitor,
    drawBackupAgent,   drawFileSync,      drawLogViewer,   drawCrashReporter, drawStartupManager, drawUninstaller,
    drawKeyRemapper,   drawClipboardSync, drawSshManager,  drawGitDesk,       drawHulvane,        drawApiTester,
    drawJsonViewer,    drawRegexLab,      drawHashTool,    drawCertViewer,    drawSerialConsole,  drawBluetoothPanel,
    drawDisplayTuner,  drawFanControl,    drawSpeedTest,
};
constexpr std::size_t kFirstCase = 43;
// Keeps the table at 33 entries, cases 43 to 75; adding or removing a drawing fails to build until
// this count changes.
static_assert(std::size(kDrawings) == 33);

}  // namespace

bool draw(QuilAppIdentity identity, QuilEmblemCanvas& canvas, const QuilEmblemTone& tone) {
    const auto index = static_cast<std::size_t>(identity);
    // Testing index < kFirstCase first keeps the unsigned subtraction from wrapping; identity 42
    // fails that test, while 76 gives 33, equal to the table size, so both return false without
    // drawing.
    if (index < kFirstCase || index - kFirstCase >= std::size(kDrawings)) return false;
    kDrawings[index - kFirstCase](canvas, tone);
    return true;
}

}  // namespace quil::QuilEmblemArtworkSystemNet
