/*
 * Builds each gallery scene as an offscreen widget tree on the kPalette ground, renders it to an
 * image, and collects every scene under a name in allScenes. A scene function makes a
 * QuilGroundBackground root with makeGround, parents its components to it at the fixed rects and
 * origins from GalleryScenes.h, and hands the root to renderOwned, which renders it and then
 * deletes it. render shows the tree offscreen and processes events before painting, so polish and
 * layout are done first. The button scene also presses some buttons, and settle waits for their
 * press animations before the render.
 */
#include "GalleryScenes.h"

#include "GalleryMemoryFeedbackScenes.h"

#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Emblems/QuilAppEmblem.h"
#include "QuilKit/UI/Emblems/QuilBrandMark.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Emblems/QuilEmblemRenderer.h"
#include "QuilKit/UI/Look/QuilFlowLayout.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilGlassInputField.h"
#include "QuilKit/UI/Look/QuilGroundBackground.h"
#include "QuilKit/UI/Look/QuilToastBanner.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace gallery {
namespace {

using namespace quil;

// Holds a button down the way a mouse does and lets its press animation finish.
void holdDown(QuilButton& button) {
    // The press lands at the button's centre in local coordinates, with the matching global point,
    // as a left-button press with no modifiers. No release is sent afterwards.
    const QPointF centre = QRectF(button.rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, button.mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&button, &press);
}

// Pumps the event loop in 10 ms slices until each button's pressProgress equals 1 when it is down
// and 0 when it is up, or 2 seconds have passed. The time cap ends the wait even if an animation
// never reaches its end value, so the scene still renders instead of hanging.
void settle(const std::vector<QuilButton*>& buttons) {
    QElapsedTimer timer;
    timer.start();
    auto pending = [&] {
        for (auto* b : buttons)
            if (b->pressProgress() != (b->isDown() ? 1.0 : 0.0)) return true;
        return false;
    };
    while (pending() && timer.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The direction is set on the root, and children inherit it unless they set their own, which is
// how the right-to-left scenes get mirrored.
QuilGroundBackground* makeGround(QSize size, Qt::LayoutDirection direction = Qt::LeftToRight) {
    auto* root = new QuilGroundBackground(kPalette);
    root->setLayoutDirection(direction);
    root->setFixedSize(size);
    return root;
}

// Children parented to root are deleted with it, so a scene function must not use pointers to its
// widgets after this call.
QImage renderOwned(QWidget* root, double dpr = 1) {
    QImage image = render(*root, dpr);
    delete root;
    return image;
}

}  // namespace

// WA_DontShowOnScreen lets show() run polish, layout and show events without a window appearing,
// and processEvents then drains posted events such as layout requests. The image is sized in
// device pixels: a 40×40 widget at ratio 2 gives 80×80. Setting the image's ratio lets the widget
// paint in logical coordinates. The transparent fill is needed because a new QImage's pixels are
// uninitialised, and any pixel left unpainted would otherwise hold leftover memory.
QImage render(QWidget& widget, double devicePixelRatio) {
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    QApplication::processEvents();
    QImage image((QSizeF(widget.size()) * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

// The bare ground that tests compare probed pixels against. It is built by makeGround and rendered
// by renderOwned, exactly as the scenes are, so its pixels match the ground under a probe.
QImage ground(QSize size, Qt::LayoutDirection direction, double devicePixelRatio) {
    return renderOwned(makeGround(size, direction), devicePixelRatio);
}

QImage groundScene(Qt::LayoutDirection direction) { return ground(kGroundSize, direction); }

// QLabel paints its text with the palette's WindowText role, so the token colour goes there. The
// card takes the label as its content, with kCardPadding and kCardRadius, and sits at kCardRect
// inside the 360×170 root.
QImage glassCardScene() {
    auto* root = makeGround(kCardSceneSize);
    auto* label = new QLabel(QStringLiteral("Memory pressure is normal"));
    label->setFont(ui::font(QuilTextStyle::body));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, ui::color(QuilGlassTokens::textPrimary));
    label->setPalette(pal);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* card = new QuilGlassCard(kCardPadding, kCardRadius, label, root);
    card->setGeometry(kCardRect);
    return renderOwned(root);
}

// Lays the buttons in a grid with columns at x 20, 150 and 280 and rows at y 20, 70 and 120. The
// trailing return is reached only for a value outside the enum and yields (0, 0).
QPoint buttonOrigin(ButtonCase c) {
    switch (c) {
        case ButtonCase::primary: return {20, 20};
        case ButtonCase::primaryPressed: return {150, 20};
        case ButtonCase::glass: return {20, 70};
        case ButtonCase::glassPressed: return {150, 70};
        case ButtonCase::glassActive: return {280, 70};
        case ButtonCase::glassActivePressed: return {20, 120};
        case ButtonCase::glassTruncated: return {150, 120};
        case ButtonCase::primaryTruncated: return {280, 120};
    }
    return {};
}

// add places a button at its case's origin with its size hint's height, and uses the hint's width
// unless a width is given. The two truncated buttons are given kTruncatedWidth (96), which
// squeezes their long labels. add returns each button with its pressed flag and also records it in
// all, so settle waits on all eight buttons, the released ones included.
QImage buttonsScene() {
    auto* root = makeGround(kButtonSceneSize);
    std::vector<QuilButton*> all;
    auto add = [&](ButtonCase c, const QString& text, QuilButtonStyle style, bool pressed, int width = 0) {
        auto* b = new QuilButton(text, style, root);
        const QSize hint = b->sizeHint();
        b->setGeometry(QRect(buttonOrigin(c), QSize(width > 0 ? width : hint.width(), hint.height())));
        all.push_back(b);
        return std::pair{b, pressed};
    };
    std::vector<std::pair<QuilButton*, bool>> buttons{
        add(ButtonCase::primary, QStringLiteral("Free Memory"), QuilPrimaryButtonStyle{}, false),
        add(ButtonCase::primaryPressed, QStringLiteral("Free Memory"), QuilPrimaryButtonStyle{}, true),
        add(ButtonCase::glass, QStringLiteral("Refresh"), QuilGlassButtonStyle{false}, false),
        add(ButtonCase::glassPressed, QStringLiteral("Refresh"), QuilGlassButtonStyle{false}, true),
        add(ButtonCase::glassActive, QStringLiteral("Overview"), QuilGlassButtonStyle{true}, false),
        add(ButtonCase::glassActivePressed, QStringLiteral("Overview"), QuilGlassButtonStyle{true}, true),
        add(ButtonCase::glassTruncated, QStringLiteral("Thaw every frozen application"), QuilGlassButtonStyle{false},
            false, kTruncatedWidth),
        add(ButtonCase::primaryTruncated, QStringLiteral("Offload everything now"), QuilPrimaryButtonStyle{}, false,
            kTruncatedWidth),
    };
    // The root is shown before the presses are sent. The buttons flagged as pressed are then held
    // down.
    root->setAttribute(Qt::WA_DontShowOnScreen);
    root->show();
    for (auto& [b, pressed] : buttons)
        if (pressed) holdDown(*b);
    settle(all);
    return renderOwned(root);
}

// Both toasts sit at their size hints. The flag is false for the success toast and true for the
// error toast, and their origins come from the header so tests can probe them.
QImage toastsScene() {
    auto* root = makeGround(kToastSceneSize);
    auto* ok = new QuilToastBanner(QStringLiteral("Offload finished: 2.4 GB freed"), false, root);
    ok->setGeometry(QRect(kSuccessToastOrigin, ok->sizeHint()));
    auto* error = new QuilToastBanner(QStringLiteral("Varnok CLI not found"), true, root);
    error->setGeometry(QRect(kErrorToastOrigin, error->sizeHint()));
    return renderOwned(root);
}

// Both fields get the same glass styling through quilGlassInputField with 8, 10 and 7. One field
// holds text and the other shows only its placeholder, so the scene covers both states.
QImage inputFieldScene() {
    auto* root = makeGround(kInputSceneSize);
    auto* filled = new QLineEdit(QStringLiteral("name@example.com"), root);
    quilGlassInputField(filled, 8, 10, 7);
    filled->setGeometry(kFilledFieldRect);
    auto* empty = new QLineEdit(root);
    empty->setPlaceholderText(QStringLiteral("API key"));
    quilGlassInputField(empty, 8, 10, 7);
    empty->setGeometry(kEmptyFieldRect);
    return renderOwned(root);
}

// The emblem keeps its size hint at kEmblemOrigin inside the 40×40 ground. Rendering at ratio 2
// makes the image 80×80 pixels.
QImage hiveloEmblemScene() {
    auto* root = makeGround(kEmblemSceneSize);
    auto* emblem = new QuilAppEmblem(QuilAppIdentity::hivelo, kEmblemPoints, false, root);
    emblem->setGeometry(QRect(kEmblemOrigin, emblem->sizeHint()));
    return renderOwned(root, 2);
}

// This order fixes each identity's tile index in namedEmblemsScene, and the suite mark takes the
// index after the last one.
std::vector<QuilAppIdentity> namedEmblems() {
    return {QuilAppIdentity::hivelo,  QuilAppIdentity::telmar, QuilAppIdentity::varnok,
            QuilAppIdentity::hulvane, QuilAppIdentity::lenwick, QuilAppIdentity::brevik,
            QuilAppIdentity::pemrose, QuilAppIdentity::sondrel, QuilAppIdentity::cadrel};
}

// Tiles sit in one row, with a quarter-side gap before, between and above them. For side 64 the
// gap is 16, so tile 0 is (16, 16, 64, 64) and tile 1 starts at x 16 + 80 = 96.
QRect namedTile(int index, int side) {
    const int gap = side / 4;
    return {gap + index * (side + gap), gap, side, side};
}

// Counts the named identities plus the suite mark and adds a quarter-side margin past the last
// tile. For side 64 the last tile (index 9) starts at x 736 and its right() is 799, so the size is
// 799 + 1 + 16 = 816 by 79 + 1 + 16 = 96.
QSize namedSceneSize(int side) {
    const int count = static_cast<int>(namedEmblems().size()) + 1;
    const QRect last = namedTile(count - 1, side);
    return {last.right() + 1 + side / 4, last.bottom() + 1 + side / 4};
}

// Each named identity gets an app brand mark in the tile of its index, and the suite mark takes
// the next index. This matches the count that namedSceneSize uses.
QImage namedEmblemsScene(int side) {
    auto* root = makeGround(namedSceneSize(side));
    const auto named = namedEmblems();
    for (std::size_t i = 0; i < named.size(); ++i) {
        auto* mark = new QuilBrandMark(side, QuilBrandMarkStyle::app(named[i]), root);
        mark->setGeometry(namedTile(static_cast<int>(i), side));
    }
    auto* suite = new QuilBrandMark(side, QuilBrandMarkStyle::nivaroSuite(), root);
    suite->setGeometry(namedTile(static_cast<int>(named.size()), side));
    return renderOwned(root);
}

// Paints directly onto a ground image instead of building widgets. Identities fill eight columns
// of 112×96 cells, and the row count rounds up: 20 identities would give (20 + 7) / 8 = 3 rows.
// Each emblem is 64 points, centred across its cell and 8 points below the cell's top. Under it, 4
// points lower, a 14-point-tall caption band shows the index and the raw value.
QImage allEmblemsScene() {
    constexpr int side = 64, cellW = 112, cellH = 96, columns = 8;
    const auto& all = appIdentity::allCases();
    const int rows = static_cast<int>((all.size() + columns - 1) / columns);
    QImage sheet = ground(QSize(columns * cellW, rows * cellH));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(ui::font(QuilTextStyle::caption));
    painter.setPen(ui::color(QuilGlassTokens::textSecondary));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        const QRectF tile(col * cellW + (cellW - side) / 2.0, row * cellH + 8, side, side);
        QuilAppEmblem::paint(painter, tile, all[i], side, false, QColor());
        const QRectF caption(col * cellW, row * cellH + 8 + side + 4, cellW, 14);
        painter.drawText(caption, Qt::AlignHCenter | Qt::AlignTop,
                         QStringLiteral("%1 %2").arg(i).arg(ui::text(rawValue(all[i]))));
    }
    return sheet;
}

QStringList flowChips() {
    return {QStringLiteral("Safari"),  QStringLiteral("Xcode"),        QStringLiteral("Figma"),
            QStringLiteral("Google Chrome"), QStringLiteral("Slack"), QStringLiteral("Visual Studio Code"),
            QStringLiteral("Mail"),    QStringLiteral("Music"),        QStringLiteral("Terminal")};
}

// addWidget reparents each chip to host. host is as tall as heightForWidth reports for kFlowWidth
// (268), so its height follows the chips and not the scene's 180.
QImage flowScene() {
    auto* root = makeGround(kFlowSceneSize);
    auto* host = new QWidget(root);
    auto* flow = new QuilFlowLayout(kFlowSpacing, kFlowLineSpacing, host);
    for (const QString& chip : flowChips()) flow->addWidget(new QuilButton(chip, QuilGlassButtonStyle{false}));
    host->setGeometry(QRect(kFlowOrigin, QSize(kFlowWidth, flow->heightForWidth(kFlowWidth))));
    return renderOwned(root);
}

// Each scene is rendered here, when the list is built. The scenes returned by
// memoryAndFeedbackScenes are then moved onto the end.
std::vector<Scene> allScenes() {
    std::vector<Scene> scenes{
        {"ground", groundScene(Qt::LeftToRight)},
        {"ground-rtl", groundScene(Qt::RightToLeft)},
        {"glass-card", glassCardScene()},
        {"buttons", buttonsScene()},
        {"toasts", toastsScene()},
        {"input-field", inputFieldScene()},
        {"emblem-hivelo-22pt@2x", hiveloEmblemScene()},
        {"emblems-named-64", namedEmblemsScene(64)},
        {"emblems-named-32", namedEmblemsScene(32)},
        {"emblems-all", allEmblemsScene()},
        {"flow-chips", flowScene()},
        {"offload-banners", bannersScene()},
        {"offload-banners-rtl", bannersScene(Qt::RightToLeft)},
        {"suite-strips", stripsScene()},
        {"suite-strips-rtl", stripsScene(Qt::RightToLeft)},
        {"feedback-buttons", feedbackScene()},
        {"language-menu", languageMenuScene()},
        {"language-controls", languageControlsScene()},
        {"studio-chrome", studioChromeScene()},
        {"floating-panel", floatingPanelScene()},
        {"version-sheet", versionSheetScene()},
        {"version-badges", versionBadgesScene()},
    };
    for (auto& scene : memoryAndFeedbackScenes()) scenes.push_back(std::move(scene));
    return scenes;
}

}  // namespace gallery
