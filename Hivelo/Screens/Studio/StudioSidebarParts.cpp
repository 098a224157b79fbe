/*
 * Sidebar widgets that size and paint themselves from font metrics and fixed paddings, plus two
 * counts the sidebar shows. SidebarNavButton keeps its title, selection, badge and accent in
 * setState. It recomputes size and tooltip only when one of these changes. titleLines decides
 * between one line, two lines and none; heightForWidth, resizeEvent, the tooltip and paintEvent
 * all build on it, so the layout grows a row exactly when its painted title needs two lines.
 * SiblingButton draws a glass button look with a dot and its name centred together, and StatusDot
 * fills a circle of fixed size.
 */
#include "Hivelo/Screens/Studio/StudioSidebarParts.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilButtonStyle.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <set>

namespace hivelo {
namespace {

using T = quil::QuilGlassTokens;
namespace ui = quil::ui;

// Sizes are rounded up so a fractional text width never loses a pixel; 87.2 becomes 88.
int ceilInt(double value) { return static_cast<int>(std::ceil(value)); }

QFont titleFont(double size, bool selected) {
    return ui::font(size, selected ? quil::QuilFontWeight::semibold : quil::QuilFontWeight::medium);
}
QFont badgeFont() { return ui::font(quil::QuilTextStyle::caption2, quil::QuilFontWeight::bold); }
QFont siblingFont() { return ui::font(quil::QuilTextStyle::caption2, quil::QuilFontWeight::semibold); }

}  // namespace

// The set drops repeats: records in groups A, A and B give 2. An empty list gives 0.
int frozenAppCount(const std::vector<FrozenProcessRecord>& records) {
    std::set<std::string> groups;
    for (const auto& record : records) groups.insert(record.groupID);
    return static_cast<int>(groups.size());
}

int diskLabBadgeCount(const StudioScreenModel& model) {
    const auto mountedSparse = std::count_if(model.virtualSparseDisks().begin(), model.virtualSparseDisks().end(),
                                             [](const VirtualSparseDisk& disk) { return disk.isMounted; });
    // For example, one active pool, two sparse disks of which one is mounted, and one RAM disk
    // give 3.
    return static_cast<int>(model.activeDiskPools().size() + static_cast<std::size_t>(mountedSparse) +
                            model.mountedRAMDisks().size());
}

// MARK: SidebarNavButton

SidebarNavButton::SidebarNavButton(RAMStudioTab tab, std::string symbol, QWidget* parent)
    : QAbstractButton(parent), tab_(tab), symbol_(std::move(symbol)), accent_(ui::color(T::accentCyan)) {
    // Only the selected row's rounded rectangle and the contents are painted, so the sidebar's
    // ground shows around them.
    setAttribute(Qt::WA_TranslucentBackground);
    // Preferred rather than fixed height: a fixed policy would hold the row to its one-line height.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // This makes the layout ask heightForWidth, which is how a wrapped title gets its second line
    // of height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QString::fromStdString("sidebarNav-" + rawValue(tab)));
}

void SidebarNavButton::setState(std::string title, bool selected, int badge, QColor accent) {
    // A negative count is held to 0 before the comparison, so -3 and 0 count as the same state and
    // both show no badge.
    badge = std::max(badge, 0);
    // The early return keeps a model pass that changes nothing from relaying out or repainting
    // each row.
    if (title == title_ && selected == selected_ && badge == badge_ && accent == accent_) return;
    title_ = std::move(title);
    selected_ = selected;
    badge_ = badge;
    accent_ = accent;
    setText(ui::text(title_));
    // The count is spoken with the title, for example "App Freezer (2)".
    setAccessibleName(ui::text(badge_ > 0 ? title_ + " (" + std::to_string(badge_) + ")" : title_));
    updateToolTip();
    // Size hints depend on the title, the weight and the badge, so the layout must ask for them
    // again.
    updateGeometry();
    update();
}

QFont SidebarNavButton::titleFont() const { return hivelo::titleFont(kTitleSize, selected_); }

QStringList SidebarNavButton::titleLines(double width) const {
    const QFontMetricsF metrics(hivelo::titleFont(kTitleSize, true));
    const QString title = ui::text(title_);
    // The one point of slack absorbs fractional widths. titleArea and the elided fallback use the
    // same point.
    const auto fits = [&](const QString& line) { return metrics.horizontalAdvance(line) <= width + 1; };
    if (fits(title)) return {title};
    // The latest break that leaves a first line that fits; the rest must fit the second.
    const QStringList words = title.split(QLatin1Char(' '));
    // The break is tried from the last word backwards. For "Disk Pool & mmap Lab" the first try is
    // "Disk Pool & mmap" / "Lab". The first split whose first line fits decides: an earlier break
    // would only make the second line longer, so a second line that does not fit ends the search.
    // A one-word title never enters the loop.
    for (qsizetype at = words.size() - 1; at >= 1; --at) {
        const QString first = words.mid(0, at).join(QLatin1Char(' '));
        if (!fits(first)) continue;
        const QString second = words.mid(at).join(QLatin1Char(' '));
        return fits(second) ? QStringList{first, second} : QStringList{};
    }
    // An empty list tells callers to elide the title on one line.
    return {};
}

int SidebarNavButton::heightForWidth(int width) const {
    // The rectangle's height does not matter here; only its width is measured. An empty list
    // counts as one line.
    const qsizetype lines = std::max<qsizetype>(1, titleLines(titleRect(QRectF(0, 0, width, 1)).width()).size());
    // A single line contributes 0, so sizeHint's one-line height applies. Two lines need twice the
    // line spacing plus the vertical padding.
    const double text = lines > 1 ? QFontMetricsF(titleFont()).lineSpacing() * double(lines) : 0;
    return std::max(sizeHint().height(), ceilInt(text + 2 * kVPad));
}

void SidebarNavButton::updateToolTip() {
    // The tooltip is set only when the shown title differs from the full one, which means it was
    // elided. Two wrapped lines joined by a space give back the title, so they get no tooltip.
    setToolTip(shownTitle() == ui::text(title_) ? QString() : ui::text(title_));
}

void SidebarNavButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    updateToolTip();
    // Whether the title elides depends on the width, so the tooltip is redone on each resize.
    // Geometry is invalidated only when the line count changes, which keeps a resize from asking
    // for another relayout each time.
    const int lines = static_cast<int>(std::max<qsizetype>(1, titleLines(titleRect(QRectF(rect())).width()).size()));
    if (lines != lineCount_) {
        lineCount_ = lines;
        updateGeometry();
    }
}

QColor SidebarNavButton::symbolColor() const { return selected_ ? accent_ : ui::color(T::textSecondary); }

std::optional<QColor> SidebarNavButton::background() const {
    if (!selected_) return std::nullopt;
    return ui::color(T::surface3);
}

QSizeF SidebarNavButton::badgeSize() const {
    if (badge_ <= 0) return {};
    const QFontMetricsF metrics(badgeFont());
    // For badge 12, the width is the advance of "12" plus 12, and the height is the font height
    // plus 3.
    return {metrics.horizontalAdvance(QString::number(badge_)) + 2 * kBadgeHPad, metrics.height() + 2 * kBadgeVPad};
}

QSize SidebarNavButton::sizeHint() const {
    const QFontMetricsF metrics(hivelo::titleFont(kTitleSize, selected_));
    const QSizeF badge = badgeSize();
    // The preferred width holds the whole title on one line, with the badge and its spacing only
    // when the count is above 0.
    const double w = kHPad + kSymbolFrame + kSpacing + metrics.horizontalAdvance(ui::text(title_)) +
                     (badge_ > 0 ? kSpacing + badge.width() : 0) + kHPad;
    const double h = std::max(metrics.height(), badge.height()) + 2 * kVPad;
    return {ceilInt(w), ceilInt(h)};
}

QSize SidebarNavButton::minimumSizeHint() const {
    // The title gives way to an ellipsis; the symbol and the badge never do.
    const QFontMetricsF metrics(hivelo::titleFont(kTitleSize, selected_));
    const QSizeF badge = badgeSize();
    const double w = kHPad + kSymbolFrame + kSpacing + metrics.horizontalAdvance(QStringLiteral("…")) * 2 +
                     (badge_ > 0 ? kSpacing + badge.width() : 0) + kHPad;
    // The height stays at the one-line hint; the extra height for a second line comes through
    // heightForWidth.
    return {ceilInt(w), sizeHint().height()};
}

QRectF SidebarNavButton::badgeRect() const {
    if (badge_ <= 0) return {};
    const QSizeF size = badgeSize();
    const QRectF r(rect());
    // The capsule is right-aligned inside the horizontal padding, vertically centred and shifted
    // half a point down.
    return {r.right() - kHPad - size.width(), r.center().y() - size.height() / 2 + 0.5, size.width(),
            size.height()};
}

QRectF SidebarNavButton::titleRect(const QRectF& bounds) const {
    // The title starts after the symbol frame and its spacing, and stops short of the badge and
    // its spacing. The width is held at 0, so a very narrow row gives an empty rectangle instead
    // of a negative one.
    const QRectF r = bounds.adjusted(kHPad, kVPad, -kHPad, -kVPad);
    double right = r.right();
    if (badge_ > 0) right = r.right() - badgeSize().width() - kSpacing;
    const double left = r.left() + kSymbolFrame + kSpacing;
    return {left, r.top(), std::max(0.0, right - left), r.height()};
}

QStringList SidebarNavButton::shownTitleLines() const {
    const double width = titleRect(QRectF(rect())).width();
    QStringList lines = titleLines(width);
    // The elided line uses the same one point of slack as the fit test, so a title one point over
    // still shows whole.
    if (lines.isEmpty()) lines = {QFontMetricsF(titleFont()).elidedText(ui::text(title_), Qt::ElideRight, width + 1)};
    return lines;
}

QString SidebarNavButton::shownTitle() const { return shownTitleLines().join(QLatin1Char(' ')); }

// One point wider than the measure, as the lines are measured to fit within a point.
QRectF SidebarNavButton::titleArea() const { return titleRect(QRectF(rect())).adjusted(0, 0, 1, 0); }

bool SidebarNavButton::hitButton(const QPoint& pos) const {
    // Only points inside the rounded rectangle press the row. Adding 0.5 tests the pixel's centre,
    // so corner pixels outside the curve do not click.
    return ui::continuousRoundedRect(QRectF(rect()), kCornerRadius).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void SidebarNavButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r(rect());
    if (auto fill = background()) painter.fillPath(ui::continuousRoundedRect(r, kCornerRadius), *fill);

    const QFont font = titleFont();
    // The symbol is 95 % of the title font's height. It is centred within kSymbolFrame and on the
    // row's vertical centre.
    const double side = QFontMetricsF(hivelo::titleFont(kTitleSize, selected_)).height() * 0.95;
    const double frameLeft = r.left() + kHPad;
    ui::drawSymbol(painter, QRectF(frameLeft + (kSymbolFrame - side) / 2, r.center().y() - side / 2, side, side),
                   symbol_, symbolColor());

    painter.setFont(font);
    painter.setPen(ui::color(T::textPrimary));
    const QRectF area = titleArea();
    const QStringList lines = shownTitleLines();
    const double spacing = QFontMetricsF(font).lineSpacing();
    if (lines.size() > 1) {
        // The block of lines is centred on the area: with a line spacing of 16 and two lines, the
        // first starts 16 points above the centre.
        const double top = area.center().y() - spacing * double(lines.size()) / 2;
        for (qsizetype i = 0; i < lines.size(); ++i)
            painter.drawText(QRectF(area.left(), top + spacing * double(i), area.width(), spacing),
                             Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, lines[i]);
    } else {
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, lines.value(0));
    }

    if (badge_ > 0) {
        const QRectF badge = badgeRect();
        // The capsule is filled with the accent at 28 % alpha, and the count is drawn in the full
        // accent.
        painter.fillPath(ui::capsule(badge), ui::withAlpha(accent_, 0.28));
        painter.setFont(badgeFont());
        painter.setPen(accent_);
        painter.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, QString::number(badge_));
    }
}

// MARK: SiblingButton

SiblingButton::SiblingButton(quil::QuilSuiteApp app, std::string name, QWidget* parent)
    : QAbstractButton(parent), app_(app), name_(std::move(name)), dot_(ui::color(T::textMuted)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setText(ui::text(name_));
    setAccessibleName(ui::text(name_));
    setObjectName(QString::fromStdString("sidebarSibling-" + name_));
}

void SiblingButton::setState(QColor dot, bool installed, std::string tooltip) {
    // Comparing against the current tooltip lets an unchanged state skip the repaint.
    if (dot == dot_ && installed == installed_ && ui::text(tooltip) == toolTip()) return;
    dot_ = dot;
    installed_ = installed;
    setToolTip(ui::text(tooltip));
    update();
}

QSize SiblingButton::sizeHint() const {
    // Padding comes from the style's unpressed look, so the size does not change while the button
    // is held down.
    const auto look = quil::QuilGlassButtonStyle{false}.look(false);
    const QFontMetricsF metrics(siblingFont());
    const double w = kDotSide + kDotGap + metrics.horizontalAdvance(ui::text(name_)) + 2 * look.horizontalPadding;
    const double h = std::max(metrics.height(), kDotSide) + 2 * look.verticalPadding;
    return {ceilInt(w), ceilInt(h)};
}

// The names are short and never cut.
QSize SiblingButton::minimumSizeHint() const { return sizeHint(); }

bool SiblingButton::hitButton(const QPoint& pos) const {
    const auto look = quil::QuilGlassButtonStyle{false}.look(false);
    return ui::continuousRoundedRect(QRectF(rect()), look.cornerRadius).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void SiblingButton::paintEvent(QPaintEvent*) {
    // The look follows the pressed state. Its opacity is multiplied by drawnOpacity, for example
    // by 0.65 while the sibling is not installed.
    const auto look = quil::QuilGlassButtonStyle{false}.look(isDown());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(look.opacity * drawnOpacity());
    const QRectF bounds(rect());
    painter.fillPath(ui::continuousRoundedRect(bounds, look.cornerRadius), look.fill);
    if (look.border) ui::strokeInnerBorder(painter, bounds, look.cornerRadius, *look.border);

    const QFont font = siblingFont();
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(ui::text(name_));
    const double used = kDotSide + kDotGap + textWidth;
    // The dot and the name are centred as one group. start is the centre minus half of the dot,
    // the gap and the text width.
    const double start = bounds.center().x() - used / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot_);
    painter.drawEllipse(QRectF(start, bounds.center().y() - kDotSide / 2, kDotSide, kDotSide));
    painter.setFont(font);
    painter.setPen(look.foreground);
    // The text rectangle is one point wider than the measured text, so the name is never clipped.
    painter.drawText(QRectF(start + kDotSide + kDotGap, bounds.top(), textWidth + 1, bounds.height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, ui::text(name_));
}

// MARK: StatusDot

StatusDot::StatusDot(double side, QWidget* parent) : QWidget(parent), color_(ui::color(T::textMuted)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The side is rounded up, so a side of 5.5 gives a 6 × 6 widget.
    setFixedSize(ceilInt(side), ceilInt(side));
}

void StatusDot::setColor(QColor color) {
    // An unchanged colour does not repaint.
    if (color == color_) return;
    color_ = color;
    update();
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(QRectF(rect()));
}

}  // namespace hivelo
