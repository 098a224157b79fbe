/*
 * Checks the glass-styled components: button looks per press state as a table, the primary
 * button's animated press against the glass button's instant one, clicks limited to the rounded
 * shape, label placement and size hints, the toast banner's symbol and shadow margins, the card's
 * padding and corners, and how quilGlassInputField styles line edits and other widgets. The mouse
 * and waitFor helpers drive synthetic presses and run the event loop until an animation settles,
 * so no test needs a visible window.
 */
#include "QuilKit/UI/GalleryScenes.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Look/QuilGlassCard.h"
#include "QuilKit/UI/Look/QuilGlassInputField.h"
#include "QuilKit/UI/Look/QuilToastBanner.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace quil;

namespace {

// Builds a left-button event at a local point, with the global position taken from mapToGlobal. A
// release reports no buttons held, and a press or move reports the left one. sendEvent delivers it
// synchronously, so the widget has handled it before this returns.
void mouse(QWidget& w, QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, w.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// Runs the event loop until `done` or a generous limit.
template <typename Done>
bool waitFor(Done done, int limitMs = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

}  // namespace

// The primary style takes a press progress from 0 to 1, and the glass style takes a held flag. The
// size is compared through QFontInfo's pixel size after rounding, so 12.5 is expected as 13.
TEST(ButtonStyle, LooksByStateTable) {
    struct Row {
        const char* what;
        QuilButtonLook look;
        double size;
        int weight;
        QColor fill;
        std::optional<QColor> border;
        double opacity, scale, hPad, vPad, radius;
    } rows[] = {
        {"primary", QuilPrimaryButtonStyle{}.look(0), 13, QFont::DemiBold, QColor::fromRgbF(1, 1, 1, 0.96f),
         std::nullopt, 1, 1, 14, 7, 9},
        {"primary held", QuilPrimaryButtonStyle{}.look(1), 13, QFont::DemiBold, QColor::fromRgbF(1, 1, 1, 0.82f),
         std::nullopt, 1, 0.98, 14, 7, 9},
        {"glass", QuilGlassButtonStyle{false}.look(false), 12.5, QFont::Medium, ui::color(QuilGlassTokens::surface2),
         ui::color(QuilGlassTokens::borderSubtle), 1, 1, 11, 6, 8},
        {"glass held", QuilGlassButtonStyle{false}.look(true), 12.5, QFont::Medium, ui::color(QuilGlassTokens::surface2),
         ui::color(QuilGlassTokens::borderSubtle), 0.78, 1, 11, 6, 8},
        {"active glass held", QuilGlassButtonStyle{true}.look(true), 12.5, QFont::Medium,
         ui::color(QuilGlassTokens::surface3), ui::color(QuilGlassTokens::borderStrong), 0.78, 1, 11, 6, 8},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(QFontInfo(row.look.font).pixelSize(), std::lround(row.size)) << row.what;
        EXPECT_EQ(row.look.font.weight(), row.weight) << row.what;
        EXPECT_EQ(row.look.fill, row.fill) << row.what;
        EXPECT_EQ(row.look.border, row.border) << row.what;
        EXPECT_DOUBLE_EQ(row.look.opacity, row.opacity) << row.what;
        EXPECT_DOUBLE_EQ(row.look.scale, row.scale) << row.what;
        EXPECT_EQ(row.look.horizontalPadding, row.hPad) << row.what;
        EXPECT_EQ(row.look.verticalPadding, row.vPad) << row.what;
        EXPECT_EQ(row.look.cornerRadius, row.radius) << row.what;
    }
    // The foreground is checked once per style, outside the table.
    EXPECT_EQ(QuilPrimaryButtonStyle{}.look(0).foreground, QColor::fromRgbF(0, 0, 0, 0.9f));
    EXPECT_EQ(QuilGlassButtonStyle{}.look(false).foreground, ui::color(QuilGlassTokens::textPrimary));
    // Half-way through the press the fill and scale are half-way too.
    EXPECT_NEAR(QuilPrimaryButtonStyle{}.look(0.5).fill.alphaF(), 0.89, 1e-3);
    // The scale runs from 1 to 0.98, so half-way is 0.99. The fill alpha runs from 0.96 to 0.82,
    // so half-way is 0.89.
    EXPECT_NEAR(QuilPrimaryButtonStyle{}.look(0.5).scale, 0.99, 1e-9);
}

TEST(ButtonStyle, PrimaryPressAnimatesBothWaysGlassIsImmediate) {
    QuilButton primary(QStringLiteral("Free Memory"), QuilPrimaryButtonStyle{});
    primary.resize(primary.sizeHint());
    const QPointF centre = QRectF(primary.rect()).center();
    mouse(primary, QEvent::MouseButtonPress, centre);
    EXPECT_TRUE(primary.isDown());
    EXPECT_LT(primary.pressProgress(), 1.0);  // not there at once
    // This is an ASSERT so that a stalled animation stops the test before the settled look is
    // checked.
    ASSERT_TRUE(waitFor([&] { return primary.pressProgress() == 1.0; }));
    EXPECT_NEAR(primary.currentLook().fill.alphaF(), 0.82, 1e-3);
    EXPECT_DOUBLE_EQ(primary.currentLook().scale, 0.98);
    mouse(primary, QEvent::MouseButtonRelease, centre);
    // Right after release the progress starts back down from 1, so it is still above 0.
    EXPECT_GT(primary.pressProgress(), 0.0);
    ASSERT_TRUE(waitFor([&] { return primary.pressProgress() == 0.0; }));
    EXPECT_EQ(QuilPrimaryButtonStyle::kPressAnimationMilliseconds, 120);
    EXPECT_EQ(QuilPrimaryButtonStyle::pressCurve(), ui::easeOut());
    // An ease-out curve does most of its work early.
    EXPECT_GT(ui::easeOut().valueForProgress(0.25), 0.35);

    QuilButton glass(QStringLiteral("Refresh"), QuilGlassButtonStyle{true});
    glass.resize(glass.sizeHint());
    mouse(glass, QEvent::MouseButtonPress, QRectF(glass.rect()).center());
    // The glass look follows the down state at once, 0.78 while held and 1 after release, without
    // running the event loop.
    EXPECT_DOUBLE_EQ(glass.currentLook().opacity, 0.78);
    mouse(glass, QEvent::MouseButtonRelease, QRectF(glass.rect()).center());
    EXPECT_DOUBLE_EQ(glass.currentLook().opacity, 1.0);
}

// At 120x30 with the glass corner radius of 8, the two half-pixel corner points fall outside the
// rounded shape and give no click. The point (1.5, 15) lies on the straight left side at
// mid-height, so it counts.
TEST(ButtonStyle, OnlyTheRoundedShapeTakesClicks) {
    QuilButton button(QStringLiteral("Refresh"), QuilGlassButtonStyle{});
    button.resize(120, 30);
    int clicked = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicked; });
    for (QPointF corner : {QPointF(0.5, 0.5), QPointF(119.5, 29.5)}) {
        mouse(button, QEvent::MouseButtonPress, corner);
        mouse(button, QEvent::MouseButtonRelease, corner);
    }
    EXPECT_EQ(clicked, 0);
    for (QPointF inside : {QPointF(60, 15), QPointF(1.5, 15)}) {
        mouse(button, QEvent::MouseButtonPress, inside);
        mouse(button, QEvent::MouseButtonRelease, inside);
    }
    EXPECT_EQ(clicked, 2);
}

TEST(ButtonStyle, ANarrowButtonKeepsItsLabelOnOneLineInsideThePadding) {
    // The text is wider than 120 px and the button is forced to 96 px, so the label must be cut to
    // fit inside the padding rather than wrapping to a second line.
    QuilButton button(QStringLiteral("Offload everything that can go right now"), QuilPrimaryButtonStyle{});
    const QSize hint = button.sizeHint();
    ASSERT_GT(hint.width(), 120);
    // The minimum hint keeps the full height, so a narrow button does not shrink vertically.
    EXPECT_EQ(button.minimumSizeHint().height(), hint.height());
    button.setFixedSize(96, hint.height());
    const QImage image = gallery::render(button);
    // The label is the only dark paint on the white fill.
    int top = hint.height(), bottom = -1, right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only opaque dark pixels count: the primary label is black at 0.9 alpha on a
            // near-white fill.
            if (c.alpha() > 200 && c.value() < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                right = std::max(right, x);
            }
        }
    ASSERT_GE(bottom, 0) << "some label shows";
    // 7 and 14 are the primary style's vertical and horizontal padding from the table above.
    EXPECT_GE(top, 7);
    EXPECT_LE(bottom, hint.height() - 7);
    EXPECT_LE(right, 96 - 14);
}

// The label is measured once per text and font; every change of either, of the symbol or of the
// spinner must still reach the hint.
TEST(ButtonStyle, TheHintFollowsEveryChangeOfTheLabel) {
    QuilButton button(QStringLiteral("Thaw"), QuilGlassButtonStyle{false});
    const QSize shortText = button.sizeHint();
    button.setText(QStringLiteral("Thaw All Now"));
    const QSize longText = button.sizeHint();
    EXPECT_GT(longText.width(), shortText.width());
    EXPECT_EQ(button.minimumSizeHint().height(), longText.height());

    button.setLabelFont(ui::font(22, QuilFontWeight::bold));
    const QSize bigFont = button.sizeHint();
    EXPECT_GT(bigFont.width(), longText.width());
    EXPECT_GT(bigFont.height(), longText.height());
    // Clearing the font override must bring back exactly the hint measured with the style's own
    // font.
    button.setLabelFont(std::nullopt);
    EXPECT_EQ(button.sizeHint(), longText);

    button.setSymbolName("sun.max.fill");
    const QSize withSymbol = button.sizeHint();
    EXPECT_GT(withSymbol.width(), longText.width());
    button.setSymbolName({});
    button.setShowsActivity(true);
    EXPECT_EQ(button.sizeHint(), withSymbol) << "the spinner takes the symbol's room";
    button.setShowsActivity(false);
    button.setText(QStringLiteral("Thaw"));
    // Going back to the first text must give the first hint, so a cached measurement never
    // outlives its text.
    EXPECT_EQ(button.sizeHint(), shortText);
}

TEST(ToastBanner, SymbolFollowsTheKindAndLeavesRoomForTheShadow) {
    QuilToastBanner ok(QStringLiteral("Cancel"), false);
    QuilToastBanner error(QStringLiteral("Cancel"), true);
    EXPECT_STREQ(ok.symbolName(), "checkmark.circle.fill");
    EXPECT_STREQ(error.symbolName(), "exclamationmark.triangle.fill");
    ok.resize(ok.sizeHint());
    const QRectF pill = ok.capsuleRect();
    // The capsule sits 18 px in from the top-left, and 22 px is left below it, as room for the
    // shadow.
    EXPECT_EQ(pill.topLeft(), QPointF(18, 18));
    EXPECT_EQ(QRectF(ok.rect()).bottom() - pill.bottom(), 22);
    // 16 + symbol + 8 + text + 16 across, 10 + line + 10 down.
    EXPECT_GE(pill.height(), 2 * 10 + 12);
}

TEST(GlassCard, ContentSitsInsideThePadding) {
    for (double padding : {0.0, 16.0}) {
        auto* content = new QLabel(QStringLiteral("x"));
        QuilGlassCard card(padding, 12, content);
        card.resize(200, 80);
        // WA_DontShowOnScreen lets show() lay the card out without a window appearing, and
        // processEvents applies the geometry.
        card.setAttribute(Qt::WA_DontShowOnScreen);
        card.show();
        QApplication::processEvents();
        const int p = static_cast<int>(padding);
        // With padding 16 the content gets QRect(16, 16, 168, 48). With padding 0 it fills the
        // whole card.
        EXPECT_EQ(content->geometry(), QRect(p, p, 200 - 2 * p, 80 - 2 * p)) << padding;
    }
    // With radius 0 the corners are square: the very corner pixel carries the border.
    QuilGlassCard square(0, 0, new QWidget);
    square.setFixedSize(40, 30);
    const QImage image = gallery::render(square);
    // Alpha above 40 at pixel (0, 0) shows that the border reaches the very corner.
    EXPECT_GT(image.pixelColor(0, 0).alpha(), 40);
    QuilGlassCard round(0, 12, new QWidget);
    round.setFixedSize(40, 30);
    EXPECT_EQ(gallery::render(round).pixelColor(0, 0).alpha(), 0);
}

TEST(GlassInputField, StylesLineEditsFullyAndOtherViewsWithoutTheFieldStyle) {
    QLineEdit field;
    // The call returns the widget it styled, so it can be used inline.
    EXPECT_EQ(quilGlassInputField(&field, 8, 10, 7), &field);
    EXPECT_FALSE(field.hasFrame());
    // The arguments are corner radius 8, horizontal 10 and vertical 7, which become left/right 10
    // and top/bottom 7.
    EXPECT_EQ(field.textMargins(), QMargins(10, 7, 10, 7));
    EXPECT_EQ(QFontInfo(field.font()).family(), QStringLiteral("Inter"));
    EXPECT_EQ(field.palette().color(QPalette::Text), ui::color(QuilGlassTokens::textPrimary));
    ASSERT_NE(QuilGlassInputField::of(&field), nullptr);
    EXPECT_EQ(QuilGlassInputField::of(&field)->cornerRadius(), 8);
    // Styling again replaces the earlier styling instead of stacking a second background.
    quilGlassInputField(&field, 5, 4, 3);
    // Exactly one background child remains after restyling.
    EXPECT_EQ(field.findChildren<QuilGlassInputField*>().size(), 1);
    EXPECT_EQ(QuilGlassInputField::of(&field)->cornerRadius(), 5);
    EXPECT_EQ(field.textMargins(), QMargins(4, 3, 4, 3));

    QLabel label(QStringLiteral("not a field"));
    quilGlassInputField(&label, 8, 10, 7);
    // A widget that is not a line edit gets contents margins instead of text margins, yet a
    // background child is still attached.
    EXPECT_EQ(label.contentsMargins(), QMargins(10, 7, 10, 7));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), ui::color(QuilGlassTokens::textPrimary));
    EXPECT_NE(QuilGlassInputField::of(&label), nullptr);
}
