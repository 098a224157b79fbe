/*
 * Holds the flat drawings of the media applications' emblems and hands them out by identity. Each
 * drawing paints tone colours onto a canvas in shared coordinates centred near (50, 50). Shapes go
 * back to front, so later ones cover earlier ones, and cutout colours mark holes and lines laid on
 * the primary shape. The one drawing that transforms the canvas wraps the transform in saveState
 * and restoreState.
 */
#include "QuilKit/UI/Emblems/QuilEmblemArtworkMedia.h"

#include "QuilKit/UI/Look/QuilFlatDraw.h"

#include <cmath>
#include <numbers>

namespace quil::QuilEmblemArtworkMedia {
namespace {

using namespace QuilFlatDraw;
using Canvas = QuilEmblemCanvas;
using Tone = QuilEmblemTone;

QRectF box(double x, double y, double w, double h) { return {x, y, w, h}; }
// The canvas's rotate and arc calls take radians, so angles are written in degrees and converted.
double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// A photo of hills under a sun.
void drawPhotoBrowser(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(20, 26, 60, 48, 9), t.primary());
    // The hills span x 26 to 74, inside the frame's 20 to 80, so the frame shows round them.
    c.fillPath(polygon({{26, 68}, {42, 48}, {53, 60}, {60, 52}, {74, 68}}), t.cutout(0.9));
    c.fillEllipse(box(58, 33, 10, 10), t.onPrimaryAccent());
}

// A picture in the corner of a larger frame, with a grow arrow.
void drawImageResizer(Canvas& c, const Tone& t) {
    c.strokePath(roundedRect(22, 22, 56, 56, 9), t.mid(), 3.4);
    c.fillPath(roundedRect(22, 46, 32, 32, 7), t.primary());
    // The shaft runs from the small picture's corner towards the frame's top right; the polyline
    // adds the arrow head at (70, 30).
    c.strokePath(line({50, 50}, {70, 30}), t.accent(), 4);
    c.strokePath(polyline({{58, 30}, {70, 30}, {70, 42}}), t.accent(), 4);
}

// A film reel: six holes round a hub.
void drawScreenRecorder(Canvas& c, const Tone& t) {
    c.fillEllipse(box(24, 24, 52, 52), t.primary());
    for (int i = 0; i < 6; ++i) {
        // Holes sit every 60 degrees on a 15-unit ring, starting straight up: i 0 centres a hole
        // at (50, 35), i 1 at about (63, 42.5).
        const double a = radians(-90 + 60 * i);
        c.fillEllipse(box(50 + 15 * std::cos(a) - 5, 50 + 15 * std::sin(a) - 5, 10, 10), t.cutout(1));
    }
    c.fillEllipse(box(46, 46, 8, 8), t.onPrimaryAccent());
}

// A play sign on a strip of film.
void drawVideoPlayer(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(20, 28, 60, 44, 10), t.primary());
    c.fillPath(polygon({{44, 39}, {44, 61}, {62, 50}}), t.cutout(1));
    // Four small dots near the frame's corners, dimmer than the play sign.
    c.fillEllipse(box(25, 33, 5, 5), t.cutout(0.6));
    c.fillEllipse(box(25, 62, 5, 5), t.cutout(0.6));
    c.fillEllipse(box(70, 33, 5, 5), t.cutout(0.6));
    c.fillEllipse(box(70, 62, 5, 5), t.cutout(0.6));
}

// A recorded waveform.
void drawVoiceMemos(Canvas& c, const Tone& t) {
    // Seven bars 8 units apart from x 26 to 74; the outer pair take the mid tone and the middle
    // bar the accent.
    c.strokePath(line({26, 44}, {26, 56}), t.mid(), 4.4);
    c.strokePath(line({34, 36}, {34, 64}), t.primary(), 4.4);
    c.strokePath(line({42, 28}, {42, 72}), t.primary(), 4.4);
    c.strokePath(line({50, 40}, {50, 60}), t.accent(), 4.4);
    c.strokePath(line({58, 24}, {58, 76}), t.primary(), 4.4);
    c.strokePath(line({66, 34}, {66, 66}), t.primary(), 4.4);
    c.strokePath(line({74, 44}, {74, 56}), t.mid(), 4.4);
}

// A radio with an aerial, a speaker grille and a tuning dial.
void drawRadioTuner(Canvas& c, const Tone& t) {
    c.strokePath(line({30, 31}, {66, 20}), t.mid(), 3);
    c.fillPath(roundedRect(20, 32, 60, 42, 9), t.primary());
    c.fillEllipse(box(54, 43, 18, 18), t.onPrimaryAccent());
    // The grille lines fade from 0.8 to 0.55 alpha going down.
    c.strokePath(line({29, 45}, {45, 45}), t.cutout(0.8), 3);
    c.strokePath(line({29, 53}, {45, 53}), t.cutout(0.6), 3);
    c.strokePath(line({29, 61}, {45, 61}), t.cutout(0.55), 3);
}

// A sheet of sounds: level bars on a folded page.
void drawSoundBoard(Canvas& c, const Tone& t) {
    // foldedSheet draws the page first; the bars share a bottom at y 68 and differ only in height.
    foldedSheet(c, t);
    c.strokePath(line({37, 54}, {37, 68}), t.cutout(0.9), 4);
    c.strokePath(line({45, 46}, {45, 68}), t.cutout(0.9), 4);
    c.strokePath(line({53, 50}, {53, 68}), t.cutout(0.9), 4);
    c.strokePath(line({61, 58}, {61, 68}), t.cutout(0.9), 4);
}

// A screen with two subtitle lines.
void drawSubtitleEditor(Canvas& c, const Tone& t) {
    // A soft fill, then a primary outline on the same rounded rect, so the outline sits on the
    // fill's edge.
    c.fillPath(roundedRect(20, 26, 60, 48, 9), t.soft());
    c.strokePath(roundedRect(20, 26, 60, 48, 9), t.primary(), 3);
    c.fillPath(roundedRect(28, 55, 30, 6, 3), t.primary());
    c.fillPath(roundedRect(62, 55, 10, 6, 3), t.accent());
    c.fillPath(roundedRect(34, 64, 32, 5, 2.5), t.mid());
}

void drawSondrel(Canvas& c, const Tone& t) {
    // Three faint full-height tracks at x 29.8, 47.8 and 65.8, then a filled part of each from a
    // different height down to y 75, then a wider knob on each.
    for (double x : {29.8, 47.8, 65.8}) c.fillPath(roundedRect(x, 25, 4.4, 50, 2.2), t.primaryAlpha(0.24));
    c.fillPath(roundedRect(29.8, 42, 4.4, 33, 2.2), t.accent());
    c.fillPath(roundedRect(47.8, 57, 4.4, 18, 2.2), t.primaryAlpha(0.8));
    c.fillPath(roundedRect(65.8, 36, 4.4, 39, 2.2), t.accent());
    c.fillPath(roundedRect(25, 37.5, 14, 7.4, 2.6), t.primary());
    c.fillPath(roundedRect(43, 53.5, 14, 7.4, 2.6), t.primary());
    c.fillPath(roundedRect(61, 32, 14, 7.4, 2.6), t.primary());
}

void drawCadrel(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(37, 29, 5.5, 38, 2.75), t.primary());
    c.fillPath(roundedRect(65, 24, 5.5, 37, 2.75), t.primary());
    // The slanted band joins the tops of both stems; each circle sits at the lower end of a stem.
    c.fillPath(polygon({{37, 29}, {70.5, 22}, {70.5, 31}, {37, 38}}), t.accent());
    c.fillEllipse(box(24.7, 58.2, 17.6, 17.6), t.primary());
    c.fillEllipse(box(52.7, 52.2, 17.6, 17.6), t.primary());
}

// Three stacked frames of an animation with a play sign.
void drawGifMaker(Canvas& c, const Tone& t) {
    // Back to front: each frame sits 6 units left and 8 lower than the one behind it, in rising
    // opacity.
    c.fillPath(roundedRect(34, 20, 44, 36, 7), t.primaryAlpha(0.35));
    c.fillPath(roundedRect(28, 28, 44, 36, 7), t.mid());
    c.fillPath(roundedRect(22, 36, 44, 36, 7), t.primary());
    c.fillPath(polygon({{38, 45}, {38, 63}, {53, 54}}), t.cutout(1));
}

// An app tile with a star cut into it.
void drawIconStudio(Canvas& c, const Tone& t) {
    c.fillPath(roundedRect(22, 22, 56, 56, 14), t.primary());
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        // Ten points every 36 degrees, alternating radius 18 and 7.5 about (50, 51), give five
        // tips; i 0 is the top tip at (50, 33).
        const double a = radians(-90 + 36 * i);
        const double r = i % 2 == 0 ? 18 : 7.5;
        const QPointF p(50 + r * std::cos(a), 51 + r * std::sin(a));
        if (i == 0)
            star.moveTo(p);
        else
            star.lineTo(p);
    }
    star.closeSubpath();
    c.fillPath(star, t.cutout(1));
    // The outline stands 4 units outside the tile all round.
    c.strokePath(roundedRect(18, 18, 64, 64, 17), t.stroke(), 2);
}

// A capital A beside a small a.
void drawFontViewer(Canvas& c, const Tone& t) {
    c.strokePath(polyline({{24, 74}, {40, 28}, {56, 74}}), t.primary(), 6.2);
    c.strokePath(line({31, 58}, {49, 58}), t.primary(), 5);
    c.strokeEllipse(box(59, 55, 15, 18), t.accent(), 4.4);
    c.strokePath(line({76, 54}, {76, 74}), t.accent(), 4.4);
}

// A metronome with its pendulum swung to one side.
void drawMetronome(Canvas& c, const Tone& t) {
    c.fillPath(polygon({{40, 22}, {60, 22}, {74, 78}, {26, 78}}), t.primary());
    c.fillPath(roundedRect(32, 63, 36, 8, 3), t.cutout(0.7));
    c.saveState();
    // Pivot at (50, 64) with a 45 degree turn; the arm is drawn straight up from the origin and
    // comes out tilted.
    c.translate(50, 64);
    c.rotate(radians(-45));
    // A wide cutout stroke under a narrower accent stroke leaves a 1.7-unit border on each side.
    c.strokePath(line({0, 0}, {0, -38}), t.cutout(1), 7);
    c.strokePath(line({0, 0}, {0, -38}), t.accent(), 3.6);
    c.fillPath(roundedRect(-5, -30, 10, 7, 2), t.accent());
    // Restoring before returning keeps the rotation from reaching anything drawn later on the
    // canvas.
    c.restoreState();
}

// Lines of text beside a music note.
void drawLyricsViewer(Canvas& c, const Tone& t) {
    c.strokePath(line({24, 34}, {52, 34}), t.mid(), 4);
    c.strokePath(line({24, 46}, {48, 46}), t.mid(), 4);
    c.strokePath(line({24, 58}, {40, 58}), t.mid(), 4);
    c.fillPath(roundedRect(64, 28, 5, 36, 2.5), t.primary());
    c.fillEllipse(box(52, 56, 17, 14), t.primary());
    c.fillPath(polygon({{66, 28}, {78, 34}, {78, 42}, {69, 38}}), t.accent());
}

}  // namespace

Drawing drawing(QuilAppIdentity identity) {
    switch (identity) {
        case QuilAppIdentity::photoBrowser: return drawPhotoBrowser;
        case QuilAppIdentity::imageResizer: return drawImageResizer;
        case QuilAppIdentity::screenRecorder: return drawScreenRecorder;
        case QuilAppIdentity::videoPlayer: return drawVideoPlayer;
        case QuilAppIdentity::voiceMemos: return drawVoiceMemos;
        case QuilAppIdentity::radioTuner: return drawRadioTuner;
        case QuilAppIdentity::soundBoard: return drawSoundBoard;
        case QuilAppIdentity::subtitleEditor: return drawSubtitleEditor;
        case QuilAppIdentity::sondrel: return drawSondrel;
        case QuilAppIdentity::cadrel: return drawCadrel;
        case QuilAppIdentity::gifMaker: return drawGifMaker;
        case QuilAppIdentity::iconStudio: return drawIconStudio;
        case QuilAppIdentity::fontViewer: return drawFontViewer;
        case QuilAppIdentity::metronome: return drawMetronome;
        case QuilAppIdentity::lyricsViewer: return drawLyricsViewer;
        // Null for every identity not listed, so the result must be tested before it is called.
        default: return nullptr;
    }
}

}  // namespace quil::QuilEmblemArtworkMedia
