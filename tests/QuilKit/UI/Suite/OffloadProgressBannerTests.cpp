/*
 * Tests QuilOffloadProgressBanner through its static helpers and through built banners. The
 * helpers are checked for accent colour, badge and pill looks, percentage and fill width,
 * bilingual texts and pill columns. The built banners are checked for the action button shown,
 * what that button calls, and the layout that geometryFor reports at a given width. record gives
 * every test the same progress record, varying only whether it runs or has completed, the step and
 * the pressure text. Pixel probes check a drawn banner and the gallery scene against colours
 * computed with over and near.
 */
#include "QuilKit/UI/GalleryScenes.h"
#include "QuilKit/UI/PixelProbes.h"
#include "QuilKit/Foundation/QuilGlassTokens.h"
#include "QuilKit/UI/Look/QuilActivityIndicator.h"
#include "QuilKit/UI/Look/QuilButton.h"
#include "QuilKit/UI/Suite/QuilOffloadProgressBanner.h"
#include "QuilKit/UI/Look/QuilUIPort.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quil;
using Banner = QuilOffloadProgressBanner;
using uitest::near;
using uitest::over;

namespace {

// Every record has 4 steps, fraction 0.42, titles in both languages, an English-only detail and
// 512,000,000 of 1,073,741,824 bytes. The pressure is "normal" unless given.
HiveloOffloadLiveProgress record(bool running, bool completed, std::int64_t step, std::string pressure = "normal") {
    HiveloOffloadLiveProgress p;
    p.isRunning = running;
    p.isCompletedSummary = completed;
    p.stepIndex = step;
    p.totalSteps = 4;
    p.fractionCompleted = 0.42;
    p.phaseTitleEN = "Freezing idle apps";
    p.phaseTitleTR = "Pasifler donduruluyor";
    p.detailEN = "Safari and Slack frozen";
    p.allocatedBytes = 512'000'000;
    p.targetBytes = 1'073'741'824;
    p.livePressure = std::move(pressure);
    return p;
}

// Both events go through sendEvent at the widget's centre, so a button's callback has run by the
// time click returns.
void click(QWidget& w) {
    const QPointF c = QRectF(w.rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, c, w.mapToGlobal(c), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, c, w.mapToGlobal(c), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QApplication::sendEvent(&w, &release);
}

// One pill as a letter: done, active, pending, or done with the active fill (a completed summary
// that also claims to run).
Banner::PillLook expectedPill(char state, QuilColor accent) {
    // 'd' is done (success, 0.14, check mark) and 'a' is active (accent, 0.22, bolt). 'x' is done
    // with the active strength of 0.22. Anything else, 'p' in the tables, is pending: muted, 0.06,
    // plain circle, and the only look whose last field is false.
    switch (state) {
        case 'd': return {QuilGlassTokens::success, 0.14, "checkmark.circle.fill", true};
        case 'a': return {accent, 0.22, "bolt.circle.fill", true};
        case 'x': return {QuilGlassTokens::success, 0.22, "checkmark.circle.fill", true};
        default: return {QuilGlassTokens::textMuted, 0.06, "circle", false};
    }
}

}  // namespace

TEST(OffloadProgressBanner, StateTable) {
    using Action = Banner::Action;
    // The expected accent when the pressure matches neither warning nor critical. The table shows
    // "normal", "" and "Critical" all give it, so the match is case-sensitive.
    const QuilColor violet = QuilColor::fromHex(0xA98BFF);
    struct Row {
        const char* what;
        HiveloOffloadLiveProgress progress;
        bool hasCancel, hasDismiss;
        QuilColor accent;
        const char* badge;
        const char* pills;
        Action action;
    } rows[] = {
        {"running", record(true, false, 2), true, true, violet, "STEP 2/4", "dapp", Action::cancel},
        {"running, warning", record(true, false, 3, "warning"), true, true, QuilGlassTokens::warning, "STEP 3/4", "ddap",
         Action::cancel},
        {"running, critical", record(true, false, 1, "critical"), true, true, QuilGlassTokens::danger, "STEP 1/4", "appp",
         Action::cancel},
        {"critical spelt with a capital", record(true, false, 1, "Critical"), true, true, violet, "STEP 1/4", "appp",
         Action::cancel},
        {"no pressure text", record(true, false, 1, ""), true, true, violet, "STEP 1/4", "appp", Action::cancel},
        {"completed under critical pressure", record(false, true, 4, "critical"), true, true, QuilGlassTokens::success,
         "DONE", "dddd", Action::dismiss},
        {"stopped", record(false, false, 2, "warning"), true, true, QuilGlassTokens::warning, "STEP 2/4", "dppp",
         Action::dismiss},
        {"running before the first step", record(true, false, 0), true, true, violet, "STEP 0/4", "pppp", Action::cancel},
        {"running past the last step", record(true, false, 5), true, true, violet, "STEP 5/4", "dddd", Action::cancel},
        {"completed and running", record(true, true, 3), true, true, QuilGlassTokens::success, "DONE", "ddxd",
         Action::cancel},
        {"running without a cancel callback", record(true, false, 2), false, true, violet, "STEP 2/4", "dapp", Action::none},
        {"stopped without a dismiss callback", record(false, false, 2), true, false, violet, "STEP 2/4", "dppp", Action::none},
        {"completed with a cancel callback only", record(false, true, 4), true, false, QuilGlassTokens::success, "DONE",
         "dddd", Action::none},
    };
    // Each row's pills string holds one letter per pill. For example, running at step 2 reads
    // "dapp": pill 1 done, pill 2 active, pills 3–4 pending. A stopped record at step 2 reads
    // "dppp", because nothing is active. The action is cancel only while running with a cancel
    // callback, and dismiss only when not running with a dismiss callback. "Completed and running"
    // still gets cancel.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Banner::accentColor(row.progress), row.accent);
        EXPECT_EQ(Banner::badgeText(row.progress, QuilLanguage::en), row.badge);
        // Pills are numbered from 1. The index is streamed so a failure names the pill.
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(Banner::pillLook(row.progress, i), expectedPill(row.pills[i - 1], row.accent)) << i;

        int cancelled = 0, dismissed = 0;
        // Each callback is wrapped in std::function so both branches of the conditional share a
        // type. nullptr leaves the missing callback empty.
        Banner banner(row.progress, QuilLanguage::en, false, row.hasCancel ? std::function<void()>([&] { ++cancelled; }) : nullptr,
                      row.hasDismiss ? std::function<void()>([&] { ++dismissed; }) : nullptr);
        banner.resize(520, banner.heightForWidth(520));
        gallery::render(banner);
        EXPECT_EQ(banner.currentAction(), row.action);
        // Both buttons are looked up by object name and must exist in every row. Only their
        // visibility follows the action.
        auto* cancel = banner.findChild<QAbstractButton*>(QStringLiteral("cancel"));
        auto* dismiss = banner.findChild<QAbstractButton*>(QStringLiteral("dismiss"));
        ASSERT_TRUE(cancel && dismiss);
        EXPECT_EQ(cancel->isVisible(), row.action == Action::cancel);
        EXPECT_EQ(dismiss->isVisible(), row.action == Action::dismiss);
        EXPECT_EQ(banner.findChild<QuilActivityIndicator*>()->isVisible(), row.progress.isRunning);
        // 14 is the trailing margin at width 520. With no action, the percentage ends at 506. With
        // a button, its right() + 1 is 506, because QRect::right is left + width - 1, and the
        // percentage ends before the button starts.
        const Banner::Geometry g = banner.geometryFor(520);
        if (row.action == Action::none) {
            EXPECT_DOUBLE_EQ(g.percentage.right(), 520 - 14) << "the row ends with the percentage";
        } else {
            QAbstractButton* shown = row.action == Action::cancel ? cancel : dismiss;
            EXPECT_EQ(shown->geometry().right() + 1, 520 - 14);
            EXPECT_LT(g.percentage.right(), shown->geometry().left());
            // Only the shown button is clicked, so exactly one counter may reach 1.
            click(*shown);
        }
        EXPECT_EQ(cancelled, row.action == Action::cancel ? 1 : 0);
        EXPECT_EQ(dismissed, row.action == Action::dismiss ? 1 : 0);
    }
}

// Halves round away from zero. 0.125 gives 12.5, shown as 13; -0.005 gives -0.5, shown as -1;
// 0.0049 gives 0.49, shown as 0. NaN shows 0, and 1e300 clamps to the int64 maximum.
TEST(OffloadProgressBanner, PercentageRoundsHalvesAwayFromZeroAndTheFillHasAMinimum) {
    struct Percent {
        double fraction;
        std::int64_t shown;
    } percents[] = {{0.42, 42}, {0.125, 13}, {0.005, 1}, {0.0049, 0}, {1, 100}, {-0.005, -1},
                    {std::nan(""), 0}, {1e300, std::numeric_limits<std::int64_t>::max()}};
    for (const auto& p : percents) EXPECT_EQ(Banner::percentage(p.fraction), p.shown) << p.fraction;

    // On a 400-point track, 0.5 fills 200. 0.001 (0.4 points) and 0.01 (4 points) are raised to
    // the 6-point minimum. Zero, negative, NaN and infinite fractions fill nothing.
    struct Fill {
        double fraction, width;
    } fills[] = {{0, 0}, {0.001, 6}, {0.01, 6}, {0.5, 200}, {1, 400}, {-0.2, 0}, {std::nan(""), 0},
                 {std::numeric_limits<double>::infinity(), 0}};
    for (const auto& f : fills) EXPECT_DOUBLE_EQ(Banner::fillWidth(f.fraction, 400), f.width) << f.fraction;

    // Drawn: a sliver of progress still shows as a short bar from the leading edge.
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        HiveloOffloadLiveProgress p = record(true, false, 1, "critical");
        // 0.001 of 400 is 0.4 points, so a visible bar can only come from the minimum width.
        p.fractionCompleted = 0.001;
        Banner banner(p, QuilLanguage::en, true, nullptr, nullptr);
        banner.setLayoutDirection(direction);
        banner.resize(400, banner.heightForWidth(400));
        const QImage image = gallery::render(banner);
        const Banner::Geometry g = banner.geometryFor(400);
        ASSERT_DOUBLE_EQ(g.fill.width(), 6);
        const int y = static_cast<int>(g.track.center().y());
        // Converts a left-to-right column into the image column. Right to left, the banner is
        // mirrored, so ltr becomes 400 - ltr.
        auto x = [&](double ltr) { return static_cast<int>(direction == Qt::RightToLeft ? 400 - ltr : ltr); };
        const QColor danger = ui::color(QuilGlassTokens::danger);
        // 3.5 points falls inside the 6-point fill, and 12 points falls past it on the bare track.
        const QColor fill = image.pixelColor(x(g.track.left() + 3.5), y), track = image.pixelColor(x(g.track.left() + 12), y);
        EXPECT_GT(fill.alpha(), 200) << direction;
        EXPECT_GT(fill.red(), fill.blue() + 40) << "danger-coloured fill";
        // The track's red–blue gap must be at least 40 smaller than the fill's, so the track is
        // not danger-coloured.
        EXPECT_LT(std::abs(track.red() - track.blue()), std::abs(fill.red() - fill.blue()) - 40) << "the bare track";
        EXPECT_TRUE(near(QColor(fill.red(), fill.green(), fill.blue()), danger, 80));
    }
}

TEST(OffloadProgressBanner, TextsInBothLanguagesAndTheirFallback) {
    HiveloOffloadLiveProgress p = record(true, false, 2);
    // The empty Turkish detail falls back to the English one, while the Turkish phase title is
    // used.
    p.detailTR = "";
    EXPECT_EQ(Banner::badgeText(p, QuilLanguage::tr), "ADIM 2/4");
    EXPECT_EQ(Banner::phaseTitle(p, QuilLanguage::tr), "Pasifler donduruluyor");
    EXPECT_EQ(Banner::detailText(p, QuilLanguage::tr), "Safari and Slack frozen") << "empty Turkish falls back";
    EXPECT_EQ(Banner::pillTitle(4, QuilLanguage::tr), "4. İade & Sonuç");
    EXPECT_EQ(Banner::pillTitle(2, QuilLanguage::en), "2. Freeze Idle Apps");
    // The units are decimal: 512,000,000 bytes is 512.0 MB and 1,073,741,824 / 10^9 is 1.07 GB.
    // The text appears only while running and only with a nonzero target.
    EXPECT_EQ(Banner::byteCountsText(p), "512.0 MB / 1.07 GB");
    HiveloOffloadLiveProgress done = record(false, true, 4);
    EXPECT_EQ(Banner::badgeText(done, QuilLanguage::tr), "TAMAMLANDI");
    EXPECT_EQ(Banner::byteCountsText(done), std::nullopt) << "only while running";
    HiveloOffloadLiveProgress noTarget = p;
    noTarget.targetBytes = 0;
    EXPECT_EQ(Banner::byteCountsText(noTarget), std::nullopt);

    // A cancel callback is given so the cancel button's Turkish label can be read. The fallback
    // detail also reaches the laid-out lines.
    Banner turkish(p, QuilLanguage::tr, false, [] {}, nullptr);
    EXPECT_EQ(turkish.findChild<QuilButton*>(QStringLiteral("cancel"))->text(), QStringLiteral("İptal"));
    EXPECT_EQ(turkish.geometryFor(500).detailLines, QStringList{QStringLiteral("Safari and Slack frozen")});
    HiveloOffloadLiveProgress bare = p;
    bare.detailEN.clear();
    Banner without(bare, QuilLanguage::tr, false, [] {}, nullptr);
    EXPECT_TRUE(without.geometryFor(500).detailLines.isEmpty());
    // Without a detail line, the banner needs less height at the same width.
    EXPECT_LT(without.heightForWidth(500), turkish.heightForWidth(500)) << "no room kept for a detail line";
}

TEST(OffloadProgressBanner, CompactLayoutHasNoPillsAndWrapsTheDetailOnTwoLines) {
    HiveloOffloadLiveProgress p = record(true, false, 2);
    // Too long for one line at 360 points. The full layout keeps one line, while the compact
    // layout wraps to two and ends the second with an ellipsis (U+2026).
    p.detailEN = "Safari, Slack, Mail, Music and three more applications are frozen while their memory moves to "
                 "swap, and the wave goes on with the next group of idle applications";
    Banner full(p, QuilLanguage::en, false, [] {}, [] {});
    Banner compact(p, QuilLanguage::en, true, [] {}, [] {});
    const Banner::Geometry f = full.geometryFor(360), c = compact.geometryFor(360);
    EXPECT_TRUE(f.hasPills);
    EXPECT_FALSE(c.hasPills);
    EXPECT_EQ(f.detailLines.size(), 1);
    ASSERT_EQ(c.detailLines.size(), 2);
    EXPECT_TRUE(c.detailLines[1].endsWith(QChar(0x2026))) << "cut at the tail";
    // The leading margin is 14 in the full layout and 10 in the compact one. The track is 7 high
    // in the full layout and 5 in the compact one.
    EXPECT_DOUBLE_EQ(f.icon.left(), 14);
    EXPECT_DOUBLE_EQ(c.icon.left(), 10);
    EXPECT_DOUBLE_EQ(f.track.height(), 7);
    EXPECT_DOUBLE_EQ(c.track.height(), 5);

    // Pills share the width in as many 135-point columns as fit.
    struct Columns {
        double width;
        int columns;
    } columns[] = {{134, 1}, {276, 2}, {275, 1}, {558, 4}, {557, 3}};
    for (const auto& row : columns) EXPECT_EQ(Banner::pillColumns(row.width), row.columns) << row.width;
    // At 600 wide, the inner 572 holds 4 columns, 6 points apart, with the last pill ending at
    // 586.
    const Banner::Geometry wide = full.geometryFor(600);
    EXPECT_DOUBLE_EQ(wide.pills[1].left() - wide.pills[0].right(), 6);
    EXPECT_DOUBLE_EQ(wide.pills[3].right(), 600 - 14);
}

// For each gallery case, in both directions, probes the scene against the bare ground. The surface
// just inside the leading edge should be the accent at 0.12 over the ground. The border on the
// edge should be the accent at 0.40 over that surface. Near the end of the fill, the bar should be
// close to the accent.
TEST(GalleryProbes, OffloadBannersInTheirAccents) {
    using gallery::BannerCase;
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        const QImage scene = gallery::bannersScene(direction);
        const QImage bare = gallery::ground(gallery::kBannerSceneSize, direction);
        for (BannerCase c : gallery::kAllBannerCases) {
            const HiveloOffloadLiveProgress p = gallery::bannerProgress(c);
            const QColor accent = ui::color(Banner::accentColor(p));
            QRect r = gallery::bannerRect(c);
            // Mirrors the case's rectangle right to left: the new left is width - right - 1.
            if (direction == Qt::RightToLeft) r.moveLeft(gallery::kBannerSceneSize.width() - r.right() - 1);
            // The surface between the leading edge and the content, and the border on the edge.
            const QPoint surface(direction == Qt::RightToLeft ? r.right() - 5 : r.left() + 5, r.center().y());
            EXPECT_TRUE(near(scene.pixelColor(surface), over(bare.pixelColor(surface), accent, 0.12), 3)) << int(c);
            const QPoint edge(direction == Qt::RightToLeft ? r.right() : r.left(), r.center().y());
            EXPECT_TRUE(near(scene.pixelColor(edge), over(over(bare.pixelColor(edge), accent, 0.12), accent, 0.40), 3)) << int(c);
            // The bar: filled from the leading edge up to the fraction, bare track after it.
            Banner banner(p, QuilLanguage::en, c == BannerCase::compact, [] {}, [] {});
            const Banner::Geometry g = banner.geometryFor(r.width());
            // Maps a left-to-right offset inside the banner to a scene column. Right to left, it
            // counts back from r.right() + 1.
            auto x = [&](double ltr) { return direction == Qt::RightToLeft ? r.right() + 1 - static_cast<int>(ltr) : r.left() + static_cast<int>(ltr); };
            const int y = r.top() + static_cast<int>(g.track.center().y());
            const QColor filled = scene.pixelColor(x(g.fill.right() - 3), y);
            EXPECT_TRUE(near(filled, accent, 24)) << int(c) << " direction " << direction;
            if (p.fractionCompleted < 0.9) {
                const QColor track = scene.pixelColor(x(g.fill.right() + 8), y);
                EXPECT_FALSE(near(track, accent, 60)) << int(c);
            }
        }
    }
}
