/*
 * Gathers the shared look helpers: fonts sized in view points, a table of named symbols drawn from
 * an icon font, eased rounded shapes with inner borders, gradients laid out by layout direction,
 * blurred shadows, eliding and plain labels, and glass scroll bars placed beside or over scrolled
 * content. Font sizes assume the 96 DPI that pinOffscreenEnvironment sets, where one view point is
 * one pixel. The border and shadow helpers paint the same paths that continuousRoundedRect and
 * capsule build, so a fill, its border and its shadow line up. The scroll helpers either keep the
 * area's own bar always on and paint it only when it can scroll, or hide it and draw a
 * BarOverContent kept in step with it.
 */
#include "QuilKit/UI/Look/QuilUIPort.h"

#include "QuilKit/UI/Look/QuilKeyedRows.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QLayout>
#include <QMetaObject>
#include <QWidget>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace quil::ui {
namespace {

// Qt point sizes at the reference 96 DPI, where one point of the views is one pixel.
constexpr double kPointsPerViewPoint = 72.0 / 96.0;

struct SymbolRow {
    std::string_view name;
    char16_t codepoint;  // Material Icons
};

// Sorted by name for the binary search below.
constexpr SymbolRow kSymbols[] = {
    {"app.dashed", 0xe3c2},                                  // crop_free
    {"arrow.clockwise", 0xe5d5},                             // refresh
    {"arrow.down.right", 0xf1e4},                            // south_east
    {"arrow.down.right.and.arrow.up.left", 0xf1cf},          // close_fullscreen
    {"arrow.triangle.2.circlepath", 0xe627},                 // sync
    {"arrow.up.right", 0xf1e1},                              // north_east
    {"bell.badge.fill", 0xe7f7},                             // notifications_active
    {"bolt.circle.fill", 0xea0b},                            // bolt
    {"bolt.fill", 0xea0b},                                   // bolt
    {"bolt.horizontal.circle.fill", 0xe3e7},                 // flash_on
    {"bolt.shield.fill", 0xe9e0},                            // shield
    {"brain.head.profile", 0xea4a},                          // psychology
    {"bubble.left.and.bubble.right.fill", 0xe0bf},           // forum
    {"bubble.left.and.exclamationmark.bubble.right", 0xe87f},  // feedback
    {"camera", 0xe412},                                      // photo_camera
    {"camera.fill", 0xe412},                                 // photo_camera
    {"camera.metering.matrix", 0xe3b4},                      // center_focus_strong
    {"chart.bar.doc.horizontal", 0xe265},                    // table_chart
    {"chart.bar.xaxis", 0xe26b},                             // bar_chart
    {"chart.xyaxis.line", 0xe6e1},                           // show_chart
    {"checklist.checked", 0xe6b1},                           // checklist
    {"checkmark", 0xe5ca},                                   // check
    {"checkmark.circle.fill", 0xe86c},                       // check_circle
    {"checkmark.seal.fill", 0xef76},                         // verified
    {"checkmark.shield.fill", 0xf013},                       // gpp_good
    {"chevron.down", 0xe5cf},                                // expand_more
    {"chevron.left", 0xe5cb},                                // chevron_left
    {"chevron.right", 0xe5cc},                               // chevron_right
    {"circle", 0xe836},                                      // radio_button_unchecked
    {"clock.arrow.circlepath", 0xe889},                      // history
    {"cpu.fill", 0xe322},                                    // memory
    {"cube.transparent.fill", 0xe9fe},                       // view_in_ar
    {"curlybraces", 0xead3},                                 // data_object
    {"cylinder.split.1x2.fill", 0xe1db},                     // storage
    {"desktopcomputer", 0xe30c},                             // desktop_windows
    {"dial.medium.fill", 0xe9e4},                            // speed
    {"doc.on.clipboard", 0xe14f},                            // content_paste
    {"doc.on.doc", 0xe14d},                                  // content_copy
    {"doc.on.doc.fill", 0xe173},                             // file_copy
    {"doc.text.magnifyingglass", 0xe880},                    // find_in_page
    {"ear.and.waveform", 0xe023},                            // hearing
    {"exclamationmark.octagon.fill", 0xe160},                // report
    {"exclamationmark.triangle.fill", 0xe002},               // warning
    {"externaldrive", 0xe1c2},                               // sd_storage
    {"externaldrive.badge.checkmark", 0xe1c2},               // sd_storage
    {"externaldrive.badge.plus", 0xe65c},                    // add_to_drive
    {"externaldrive.badge.timemachine", 0xe864},             // backup
    {"externaldrive.connected.to.line.below.fill", 0xe875},  // dns
    {"externaldrive.fill", 0xe1c2},                          // sd_storage
    {"externaldrive.fill.badge.checkmark", 0xe1c2},          // sd_storage
    {"externaldrive.fill.badge.plus", 0xe65c},               // add_to_drive
    {"flame.fill", 0xef55},                                  // local_fire_department
    {"folder", 0xe2c7},                                      // folder
    {"gauge.with.dots.needle.33percent", 0xe9e4},            // speed
    {"gauge.with.dots.needle.67percent", 0xe9e4},            // speed
    {"gauge.with.dots.needle.bottom.100percent", 0xe9e4},    // speed
    {"gearshape", 0xe8b8},                                   // settings
    {"gif", 0xe908},                                         // gif
    {"globe", 0xe80b},                                       // public
    {"info", 0xe88e},                                        // info
    {"info.circle", 0xe88f},                                 // info_outline
    {"info.circle.fill", 0xe88e},                            // info
    {"internaldrive.fill", 0xe1db},                          // storage
    {"internaldrive.fill.badge.plus", 0xe65c},               // add_to_drive
    {"key.fill", 0xe73c},                                    // key
    {"keyboard", 0xe312},                                    // keyboard
    {"ladybug.fill", 0xe868},                                // bug_report
    {"lightbulb.fill", 0xe0f0},                              // lightbulb
    {"line.3.horizontal.decrease.circle", 0xe152},           // filter_list
    {"list.bullet.indent", 0xe23e},                          // format_indent_increase
    {"lock.fill", 0xe897},                                   // lock
    {"lock.open", 0xe898},                                   // lock_open
    {"lock.shield.fill", 0xe9e0},                            // shield
    {"macwindow", 0xe069},                                   // web_asset
    {"magnifyingglass", 0xe8b6},                             // search
    {"memorychip", 0xe322},                                  // memory
    {"memorychip.fill", 0xe322},                             // memory
    {"menubar.rectangle", 0xe30e},                           // dock
    {"music.note.list", 0xe03d},                             // queue_music
    {"paintpalette.fill", 0xe40a},                           // palette
    {"pause.fill", 0xe034},                                  // pause
    {"photo", 0xe3f4},                                       // image
    {"photo.on.rectangle.angled", 0xe413},                   // photo_library
    {"pin", 0xf10d},                                         // push_pin
    {"pin.fill", 0xf10d},                                    // push_pin
    {"play.fill", 0xe037},                                   // play_arrow
    {"plus.circle", 0xe148},                                 // add_circle_outline
    {"plus.circle.fill", 0xe147},                            // add_circle
    {"qrcode", 0xef6b},                                      // qr_code
    {"rectangle.dashed", 0xe3c2},                            // crop_free
    {"rectangle.inset.topright.filled", 0xe8aa},             // picture_in_picture
    {"safari", 0xe87a},                                      // explore
    {"scope", 0xe1b3},                                       // gps_fixed
    {"shield.lefthalf.filled", 0xe9e0},                      // shield
    {"shippingbox.fill", 0xe1a1},                            // inventory_2
    {"slider.horizontal.3", 0xe429},                         // tune
    {"snowflake", 0xeb3b},                                   // ac_unit
    {"snowflake.circle.fill", 0xeb3b},                       // ac_unit
    {"sparkles", 0xe65f},                                    // auto_awesome
    {"speedometer", 0xe9e4},                                 // speed
    {"square.grid.2x2.fill", 0xe9b0},                        // grid_view
    {"square.stack.3d.down.right", 0xe53b},                  // layers
    {"square.stack.3d.up.fill", 0xe53b},                     // layers
    {"sun.max.fill", 0xe518},                                // light_mode
    {"tablecells", 0xe265},                                  // table_chart
    {"tag.fill", 0xf05b},                                    // sell
    {"terminal.fill", 0xeb8e},                               // terminal
    {"thermometer.medium", 0xf076},                          // thermostat
    {"trash", 0xe872},                                       // delete
    {"wand.and.stars", 0xe663},                              // auto_fix_high
    {"waveform.path.ecg", 0xeaa2},                           // monitor_heart
    {"waveform.path.ecg.rectangle.fill", 0xeaa2},            // monitor_heart
    {"xmark", 0xe5cd},                                       // close
    {"xmark.circle.fill", 0xe5c9},                           // cancel
    {"xmark.octagon.fill", 0xe99a},                          // dangerous
};

constexpr bool symbolsSorted() {
    for (std::size_t i = 1; i < std::size(kSymbols); ++i)
        if (!(kSymbols[i - 1].name < kSymbols[i].name)) return false;
    return true;
}
// Neighbours are compared with strict less-than, so an equal pair fails as well as a misordered
// one. The build stops rather than leaving lower_bound in symbolCodepoint to miss a name.
static_assert(symbolsSorted(), "keep the symbol table sorted and free of duplicates");

// Each weight maps by its place in the scale: ultraLight to Thin, thin to ExtraLight, and so on up
// to black. Any value outside the switch falls back to Normal.
QFont::Weight qtWeight(QuilFontWeight weight) {
    switch (weight) {
        case QuilFontWeight::ultraLight: return QFont::Thin;
        case QuilFontWeight::thin: return QFont::ExtraLight;
        case QuilFontWeight::light: return QFont::Light;
        case QuilFontWeight::regular: return QFont::Normal;
        case QuilFontWeight::medium: return QFont::Medium;
        case QuilFontWeight::semibold: return QFont::DemiBold;
        case QuilFontWeight::bold: return QFont::Bold;
        case QuilFontWeight::heavy: return QFont::ExtraBold;
        case QuilFontWeight::black: return QFont::Black;
    }
    return QFont::Normal;
}

// One corner of a continuous rounded rectangle: C is the corner point, a the direction of the edge
// arriving at it, b the direction of the edge leaving it. The path is at C - 1.52866 r a on entry.
void addContinuousCorner(QPainterPath& path, QPointF c, QPointF a, QPointF b, double r) {
    // p measures along a from the corner (negative before it) and along b across it, both in
    // radii. The three curves run from the incoming edge, round the corner's middle and out to C +
    // 1.52866 r b, the first and last mirroring each other about the corner's diagonal.
    auto p = [&](double along, double across) { return c + a * (along * r) + b * (across * r); };
    path.cubicTo(p(-1.08849323, 0), p(-0.86840689, 0), p(-0.63149399, 0.07491100));
    path.cubicTo(p(-0.37282392, 0.16905799), p(-0.16905799, 0.37282392), p(-0.07491100, 0.63149399));
    path.cubicTo(p(0, 0.86840689), p(0, 1.08849323), p(0, 1.52866483));
}

// How far each eased corner reaches along its two edges, in radii. With radius 10, a corner takes
// 15.29 of each side.
constexpr double kContinuousExtent = 1.52866483;

// Three box blurs of the right widths come close to a Gaussian of deviation sigma.
void boxBlur(QImage& image, int radius) {
    if (radius < 1) return;
    const int w = image.width(), h = image.height();
    // Four ints per pixel, enough for the longest line, reused by every row and column.
    std::vector<int> line(static_cast<std::size_t>(std::max(w, h)) * 4);
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w, inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> QRgb& {
                return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(o))[i]
                                  : reinterpret_cast<QRgb*>(image.scanLine(i))[o];
            };
            // The line is copied out first because the running sum still needs original pixels
            // ahead of the one being written.
            for (int i = 0; i < inner; ++i) {
                const QRgb v = at(i);
                line[i * 4] = qAlpha(v);
                line[i * 4 + 1] = qRed(v);
                line[i * 4 + 2] = qGreen(v);
                line[i * 4 + 3] = qBlue(v);
            }
            int sum[4] = {0, 0, 0, 0};
            const int window = 2 * radius + 1;
            auto sample = [&](int i, int ch) { return (i < 0 || i >= inner) ? 0 : line[i * 4 + ch]; };
            for (int i = -radius; i <= radius; ++i)
                for (int ch = 0; ch < 4; ++ch) sum[ch] += sample(i, ch);
            for (int i = 0; i < inner; ++i) {
                // Channels are averaged as stored. On the premultiplied images that paintShadow
                // passes in, this keeps colour and alpha consistent.
                at(i) = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
                // Slides the window by one pixel: it adds the pixel entering ahead and drops the
                // one leaving behind.
                for (int ch = 0; ch < 4; ++ch) sum[ch] += sample(i + radius + 1, ch) - sample(i - radius, ch);
            }
        }
    };
    pass(true);
    pass(false);
}

}  // namespace

// Takes effect only before the application object exists, because Qt reads these variables when it
// picks its platform and scale. The fixed 96 DPI at scale 1 is what kPointsPerViewPoint relies on.
void pinOffscreenEnvironment() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96");
    qputenv("QT_SCALE_FACTOR", "1");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_ENABLE_HIGHDPI_SCALING");
}

QFont font(double size, QuilFontWeight weight, QuilFontDesign design) {
    // The monospaced design also sets a Monospace style hint, so Qt falls back to some fixed-width
    // face if that family is missing.
    QFont f(QString::fromLatin1(design == QuilFontDesign::monospaced ? kMonospacedFamily : kDefaultFamily));
    if (design == QuilFontDesign::monospaced) f.setStyleHint(QFont::Monospace);
    // A 13-point view size becomes 9.75 Qt points, which is 13 pixels at 96 DPI. Sizes below 1 are
    // raised to 1.
    f.setPointSizeF(std::max(size, 1.0) * kPointsPerViewPoint);
    f.setWeight(qtWeight(weight));
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

double textStyleSize(QuilTextStyle style) {
    switch (style) {
        case QuilTextStyle::largeTitle: return 26;
        case QuilTextStyle::title: return 22;
        case QuilTextStyle::title2: return 17;
        case QuilTextStyle::title3: return 15;
        case QuilTextStyle::headline: return 13;
        case QuilTextStyle::subheadline: return 11;
        case QuilTextStyle::body: return 13;
        case QuilTextStyle::callout: return 12;
        case QuilTextStyle::footnote: return 10;
        case QuilTextStyle::caption: return 10;
        case QuilTextStyle::caption2: return 10;
    }
    return 13;
}

QFont font(QuilTextStyle style, std::optional<QuilFontWeight> weight, QuilFontDesign design) {
    // Headline defaults to semibold and every other style to regular, unless a weight is given.
    const auto w = weight.value_or(style == QuilTextStyle::headline ? QuilFontWeight::semibold : QuilFontWeight::regular);
    return font(textStyleSize(style), w, design);
}

std::optional<char16_t> symbolCodepoint(std::string_view name) {
    // A binary search over the sorted table. An exact match is required, so a prefix such as
    // camera does not match camera.fill.
    auto it = std::lower_bound(std::begin(kSymbols), std::end(kSymbols), name,
                               [](const SymbolRow& row, std::string_view n) { return row.name < n; });
    if (it == std::end(kSymbols) || it->name != name) return std::nullopt;
    return it->codepoint;
}

std::vector<std::string_view> symbolNames() {
    std::vector<std::string_view> names;
    for (const auto& row : kSymbols) names.push_back(row.name);
    return names;
}

QFont symbolFont(double size) {
    QFont f(QString::fromLatin1(kSymbolFamily));
    f.setPointSizeF(std::max(size, 1.0) * kPointsPerViewPoint);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void drawSymbol(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& c) {
    const double side = std::min(rect.width(), rect.height());
    // Written as !(side > 0) so that a NaN side returns as well as zero or a negative side.
    if (!(side > 0)) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // An unknown name draws a dot a third of the side wide, so a missing symbol still leaves a
    // mark.
    if (auto cp = symbolCodepoint(name)) {
        // The font is sized to the shorter side, so the single glyph fits a centred square.
        painter.setFont(symbolFont(side));
        painter.setPen(c);
        painter.drawText(rect, Qt::AlignCenter, QString(QChar(*cp)));
    } else {
        const double d = side / 3;
        painter.setPen(Qt::NoPen);
        painter.setBrush(c);
        painter.drawEllipse(QRectF(rect.center().x() - d / 2, rect.center().y() - d / 2, d, d));
    }
    painter.restore();
}

// Doubling each ampersand stops Qt from reading it as a mnemonic marker in menu text.
QString menuText(const QString& title) { return QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")); }

QIcon symbolIcon(std::string_view name, const QColor& color, int side) {
    // Drawn at twice the size with a device pixel ratio of 2. For example, side 16 gives a 32 by
    // 32 pixmap holding a symbol 14 units wide, inset by 1 on each side.
    constexpr int scale = 2;
    QPixmap pixmap(side * scale, side * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        drawSymbol(painter, QRectF(1, 1, side - 2, side - 2), name, color);
    }
    return QIcon(pixmap);
}

QColor color(const QuilColor& c) {
    // NaN and infinite channels become 0, and the rest are clamped to 0..1, so out-of-range input
    // never reaches QColor.
    auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    return QColor::fromRgbF(static_cast<float>(unit(c.red)), static_cast<float>(unit(c.green)),
                            static_cast<float>(unit(c.blue)), static_cast<float>(unit(c.opacity)));
}

QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QColor withAlpha(const QColor& c, double alpha) {
    QColor out = c;
    out.setAlphaF(static_cast<float>(std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 0.0));
    return out;
}

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    const QRectF r = rect.normalized();
    // A zero, negative or NaN radius, or an empty rect, gives a plain rectangle.
    if (!(radius > 0) || r.isEmpty()) {
        path.addRect(r);
        return path;
    }
    const double limit = std::min(r.width(), r.height()) / 2;
    // For example, a 40 by 20 rect with radius 10 has a limit of 10. Eased corners would need
    // 15.29, so circular corners of radius 10 are used, which make a capsule.
    if (radius * kContinuousExtent > limit) {
        // Too short a side for the eased corner: circular corners, at most a capsule.
        const double cr = std::min(radius, limit);
        path.addRoundedRect(r, cr, cr);
        return path;
    }
    const double e = radius * kContinuousExtent;
    // Starts where the top-left corner's curve ends and runs clockwise. Each corner carries the
    // path from its incoming edge onto its outgoing one.
    path.moveTo(r.left() + e, r.top());
    path.lineTo(r.right() - e, r.top());
    addContinuousCorner(path, r.topRight(), {1, 0}, {0, 1}, radius);
    path.lineTo(r.right(), r.bottom() - e);
    addContinuousCorner(path, r.bottomRight(), {0, 1}, {-1, 0}, radius);
    path.lineTo(r.left() + e, r.bottom());
    addContinuousCorner(path, r.bottomLeft(), {-1, 0}, {0, -1}, radius);
    path.lineTo(r.left(), r.top() + e);
    addContinuousCorner(path, r.topLeft(), {0, -1}, {1, 0}, radius);
    path.closeSubpath();
    return path;
}

QStringList wrappedLines(const QString& text, const QFont& font, double width, int maxLines) {
    QStringList lines;
    // Empty text, or a maximum below one line, gives an empty list.
    if (text.isEmpty() || maxLines < 1) return lines;
    const QFontMetricsF metrics(font);
    // With one line allowed or no usable width, the whole text is elided into that width; at zero
    // width it elides to nothing.
    if (maxLines == 1 || !(width > 0)) {
        lines << metrics.elidedText(text, Qt::ElideRight, std::max(width, 0.0));
        return lines;
    }
    // Measured as a size hint measures it: text that fits by that measure is one line, though
    // the layout's own rounding may come out a fraction wider.
    if (metrics.horizontalAdvance(text) <= width) return {text};
    QTextLayout layout(text, font);
    QTextOption option;
    // Words break at their boundaries where possible, and a word longer than the width breaks
    // anywhere.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // The last allowed line takes all remaining text, whitespace collapsed, elided at its end.
        // With maxLines 4, a message that needs seven lines shows three wrapped lines and an
        // elided fourth.
        if (lines.size() == maxLines - 1) {
            lines << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        // Trimmed so that a break at a space leaves no blank at either end of the drawn line.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    const QRectF r = rect.normalized();
    // The radius is half the shorter side, so a wide rect gets fully round ends and a square
    // becomes a circle.
    const double cr = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, cr, cr);
    return path;
}

namespace {
QPen innerBorderPen(const QColor& c, double width) {
    QPen pen(c, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}
}  // namespace

void strokeInnerBorder(QPainter& painter, const QRectF& rect, double radius, const QColor& c, double width) {
    if (!(width > 0)) return;
    // The path is inset by half the pen width so the whole stroke lands inside rect. The radius
    // shrinks by the same amount to stay concentric with the fill: width 1 at radius 12 strokes a
    // path of radius 11.5, inset by 0.5.
    const double h = width / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(innerBorderPen(c, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(rect.adjusted(h, h, -h, -h), std::max(radius - h, 0.0)));
    painter.restore();
}

void strokeInnerCapsuleBorder(QPainter& painter, const QRectF& rect, const QColor& c, double width) {
    if (!(width > 0)) return;
    const double h = width / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(innerBorderPen(c, width));
    painter.setBrush(Qt::NoBrush);
    // Inset as in strokeInnerBorder; capsule takes its own radius from the smaller rect.
    painter.drawPath(capsule(rect.adjusted(h, h, -h, -h)));
    painter.restore();
}

QPointF unitPoint(const QRectF& rect, QuilUnitPoint point, Qt::LayoutDirection direction) {
    const bool rtl = direction == Qt::RightToLeft;
    // Leading and trailing swap sides in right to left, so a gradient from leading to trailing
    // follows the reading direction.
    const double leading = rtl ? rect.right() : rect.left();
    const double trailing = rtl ? rect.left() : rect.right();
    const double cx = rect.center().x(), cy = rect.center().y();
    switch (point) {
        case QuilUnitPoint::topLeading: return {leading, rect.top()};
        case QuilUnitPoint::top: return {cx, rect.top()};
        case QuilUnitPoint::topTrailing: return {trailing, rect.top()};
        case QuilUnitPoint::leading: return {leading, cy};
        case QuilUnitPoint::center: return {cx, cy};
        case QuilUnitPoint::trailing: return {trailing, cy};
        case QuilUnitPoint::bottomLeading: return {leading, rect.bottom()};
        case QuilUnitPoint::bottom: return {cx, rect.bottom()};
        case QuilUnitPoint::bottomTrailing: return {trailing, rect.bottom()};
    }
    return {cx, cy};
}

QGradientStops evenStops(std::initializer_list<QColor> colors) {
    QGradientStops stops;
    const auto n = static_cast<double>(colors.size());
    int i = 0;
    // Stops are spaced evenly from 0 to 1: three colours sit at 0, 0.5 and 1, and a single colour
    // sits at 0.
    for (const auto& c : colors) stops.append({n > 1 ? i++ / (n - 1) : 0.0, c});
    return stops;
}

QLinearGradient linearGradient(const QRectF& rect, QuilUnitPoint start, QuilUnitPoint end,
                               Qt::LayoutDirection direction, const QGradientStops& stops) {
    QLinearGradient g(unitPoint(rect, start, direction), unitPoint(rect, end, direction));
    g.setStops(stops);
    g.setSpread(QGradient::PadSpread);
    return g;
}

QRadialGradient radialGradient(const QRectF& rect, QuilUnitPoint centre, Qt::LayoutDirection direction,
                               double startRadius, double endRadius, const QColor& from, const QColor& to) {
    // The end radius is kept above zero so that inner / outer stays finite, and the start is
    // clamped into 0..outer.
    const double outer = std::max(endRadius, 1e-6);
    const double inner = std::clamp(startRadius, 0.0, outer);
    QRadialGradient g(unitPoint(rect, centre, direction), outer);
    // from holds solid out to the start radius, then blends to to. A start of 10 and an end of 40
    // put the middle stop at 0.25.
    g.setStops({{0.0, from}, {inner / outer, from}, {1.0, to}});
    g.setSpread(QGradient::PadSpread);
    return g;
}

QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Control points (0,0) and (0.58,1) make the motion leave fast and settle slowly into its end.
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

void paintShadow(QPainter& painter, const QPainterPath& shape, const QColor& c, double blurRadius,
                 const QPointF& offset) {
    if (shape.isEmpty() || c.alpha() == 0) return;
    // The shadow is blurred in device pixels, so it matches the screen's density; with no device
    // the ratio is 1.
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double blur = std::max(blurRadius, 0.0);
    // Padding of 1.5 blur radii equals three standard deviations, room for the blurred edge to
    // fade out within the image.
    const QRectF area = shape.boundingRect().adjusted(-blur * 1.5, -blur * 1.5, blur * 1.5, blur * 1.5);
    const QSize pixels(static_cast<int>(std::ceil(area.width() * dpr)), static_cast<int>(std::ceil(area.height() * dpr)));
    // An empty image, or one over 8192 pixels on a side, draws no shadow.
    if (pixels.isEmpty() || pixels.width() > 8192 || pixels.height() > 8192) return;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.translate(-area.topLeft());
        p.fillPath(shape, c);
    }
    // The blur radius is taken as two standard deviations, the usual reading of a shadow radius.
    const double sigma = blur / 2 * dpr;
    // Three passes of a box of width w have a variance of 3 (w² - 1) / 12.
    const int box = static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    for (int i = 0; i < 3; ++i) boxBlur(image, box);
    image.setDevicePixelRatio(dpr);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Placed at the padded area's corner plus offset, so the shadow is the shape's own outline,
    // moved and spread by the blur.
    painter.drawImage(area.topLeft() + offset, image);
    painter.restore();
}

namespace {

class ElidingLabel final : public QLabel {
public:
    ElidingLabel(const QString& text, Qt::TextElideMode mode) : QLabel(text), mode_(mode) {}
    // The minimum width is one character plus margins, so layouts can squeeze the label well below
    // its text. paintEvent then elides to whatever width it gets.
    QSize minimumSizeHint() const override {
        const QFontMetrics m(font());
        const QMargins margins = contentsMargins();
        return {m.horizontalAdvance(QString(QChar(0x2026))) + margins.left() + margins.right(),
                QLabel::minimumSizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        const QRect area = contentsRect();
        // Elision is redone on every paint at the current contents width, from the label's full
        // text.
        painter.drawText(area, int(alignment()) | Qt::TextSingleLine,
                         QFontMetrics(font()).elidedText(text(), mode_, area.width()));
    }

private:
    Qt::TextElideMode mode_;
};

}  // namespace

QLabel* elidingLabel(const QString& text, const QFont& font, const QColor& color, Qt::TextElideMode mode) {
    auto* label = new ElidingLabel(text, mode);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    label->setPalette(p);
    label->setTextFormat(Qt::PlainText);
    // AlignLeading follows the layout direction, so right-to-left text starts at the right.
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return label;
}

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, bool wraps) {
    auto* label = new QLabel(text);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    label->setPalette(p);
    label->setWordWrap(wraps);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void useGlassScrollIndicator(QAbstractScrollArea* scroll) { useGlassScrollIndicator(scroll->verticalScrollBar()); }

void useGlassScrollIndicator(QScrollBar* bar) {
    // An 8-pixel translucent handle with no arrow buttons and a clear track. scrollBarRoom
    // measures whatever width this sheet gives the bar.
    bar->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px 2px 1px; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 72); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}

QScrollArea* glassScrollArea(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Unlike keepScrollBarRoom, the bar here comes and goes as needed, so the viewport's width
    // changes when it does.
    useGlassScrollIndicator(scroll);
    return scroll;
}

namespace {
// Paints the bar only while it has a range to scroll over; in between, its room stays clear.
class IdleScrollBarFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Swallowing Paint while there is no range leaves the bar's room laid out but empty. Every
        // other event passes through.
        if (event->type() != QEvent::Paint) return false;
        const auto* bar = static_cast<const QScrollBar*>(watched);
        return bar->maximum() <= bar->minimum();
    }
};

const char* const kKeepsScrollBarRoom = "quilKeepsScrollBarRoom";
}  // namespace

void keepScrollBarRoom(QAbstractScrollArea* scroll) {
    // A property on the area marks it as done, so a second call neither adds another filter nor
    // repeats the policy change.
    if (scroll->property(kKeepsScrollBarRoom).toBool()) return;
    scroll->setProperty(kKeepsScrollBarRoom, true);
    QScrollBar* bar = scroll->verticalScrollBar();
    bar->installEventFilter(new IdleScrollBarFilter(bar));
    // With the bar always on, the viewport keeps the same width whether or not the content
    // scrolls, so wrapped content does not reflow when scrolling becomes possible.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// The width the bar asks for, which is the room the area keeps beside the viewport.
int scrollBarRoom(const QAbstractScrollArea* scroll) { return scroll->verticalScrollBar()->sizeHint().width(); }

void setScrolledContent(QScrollArea* scroll, QWidget* content) {
    content->setSizePolicy(content->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    keepScrollBarRoom(scroll);
    if (QLayout* layout = content->layout()) {
        QMargins margins = layout->contentsMargins();
        // The bar's room comes out of the layout's right margin, never below 0. A right margin of
        // 16 beside an 8-pixel bar becomes 8, so the content's edge lands where it would without
        // the bar.
        margins.setRight(std::max(0, margins.right() - scrollBarRoom(scroll)));
        layout->setContentsMargins(margins);
    }
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
}

namespace {

// The bar drawn over the right edge of the viewport, in step with the area's own bar (hidden, it
// still keeps the range and the value and takes the wheel); shown only while there is something
// to scroll, so in between it neither draws nor takes a click.
class BarOverContent final : public QScrollBar {
public:
    BarOverContent(QAbstractScrollArea* scroll, int inset)
        : QScrollBar(Qt::Vertical, scroll), scroll_(scroll), inset_(inset) {
        useGlassScrollIndicator(this);
        QScrollBar* own = scroll->verticalScrollBar();
        // The two values are linked both ways. QScrollBar emits valueChanged only on a real
        // change, so each update stops after one echo.
        connect(own, &QScrollBar::rangeChanged, this, [this] { follow(); });
        connect(own, &QScrollBar::valueChanged, this, &QScrollBar::setValue);
        connect(this, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
        scroll->viewport()->installEventFilter(this);
    }

    void follow() {
        const QScrollBar* own = scroll_->verticalScrollBar();
        // Copies every value the drawn bar needs from the hidden one, which still takes the wheel
        // and tracks the content.
        setRange(own->minimum(), own->maximum());
        // The area sets its page after its range: the page is the viewport's height.
        setPageStep(scroll_->viewport()->height());
        setSingleStep(own->singleStep());
        setValue(own->value());
        const QRect port = scroll_->viewport()->geometry();
        const int width = sizeHint().width();
        // Sits inset pixels in from the viewport's right edge and spans its full height, drawn
        // over the content rather than beside it.
        setGeometry(port.right() + 1 - inset_ - width, port.top(), width, port.height());
        setShown(this, maximum() > minimum());
        // Raised only while shown, so it stays above the content widget that setWidget places in
        // the viewport.
        if (isVisibleTo(scroll_)) raise();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // A resize or move of the viewport changes the geometry and range to follow. Returning
        // false still delivers the event to the viewport.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move) follow();
        return false;
    }

private:
    QAbstractScrollArea* scroll_;
    int inset_;
};

}  // namespace

QScrollBar* setScrolledContentUnderBar(QScrollArea* scroll, QWidget* content, int inset) {
    content->setSizePolicy(content->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    // The area's own bar would take its room beside the viewport; it stays hidden, styled as the
    // drawn one so that scrollBarRoom measures the room the drawn one covers.
    useGlassScrollIndicator(scroll);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto* bar = new BarOverContent(scroll, inset);
    // This first follow sets range, geometry and visibility before any viewport event has arrived.
    bar->follow();
    return bar;
}

namespace {
class RoundedFill final : public QWidget {
public:
    // Translucent, so the corners outside the rounded path show what lies behind.
    RoundedFill(QColor fill, double radius, QWidget* parent) : QWidget(parent), fill_(fill), radius_(radius) {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), radius_), fill_);
    }

private:
    QColor fill_;
    double radius_;
};
}  // namespace

QWidget* roundedFill(const QColor& fill, double radius, QWidget* parent) { return new RoundedFill(fill, radius, parent); }

void runOnceOnNextPass(QObject* owner, bool& pending, std::function<void()> action) {
    // pending drops every further call until the queued one runs. The flag is cleared just before
    // action, so action itself may queue again. pending must outlive the queued call, since the
    // lambda holds it by reference.
    if (pending) return;
    pending = true;
    // Queued through owner's event loop, so action runs on a later pass on owner's thread. If
    // owner is destroyed first, Qt drops the call.
    QMetaObject::invokeMethod(
        owner,
        [&pending, action = std::move(action)] {
            pending = false;
            action();
        },
        Qt::QueuedConnection);
}

}  // namespace quil::ui
