/*
 * Tests the brand mark. QuilBrandMark::emblemIdentity maps a style plus the running process's
 * identity sources either to an app emblem or to no value, which selects the suite mark.
 * suiteMarkPaths scales the fixed geometry in QuilBrandMarkGeometry to a requested size. Rendered
 * widgets then show which mark was actually drawn.
 */
#include "QuilKit/UI/GalleryScenes.h"
#include "QuilKit/UI/Emblems/QuilBrandMark.h"
#include "QuilKit/UI/Emblems/QuilBrandMarkGeometry.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace quil;

TEST(BrandMark, StyleChoosesTheEmblemOrTheSuiteMark) {
    // Builds identity sources from a process name and an optional bundle identifier.
    auto running = [](std::string processName, std::optional<std::string> bundleIdentifier = std::nullopt) {
        QuilAppIdentitySources s;
        s.processName = std::move(processName);
        s.bundleIdentifier = std::move(bundleIdentifier);
        return s;
    };
    struct Row {
        const char* what;
        QuilBrandMarkStyle style;
        QuilAppIdentitySources sources;
        std::optional<QuilAppIdentity> expected;
    } rows[] = {
        {"current app in Hivelo", QuilBrandMarkStyle::currentApp(), running("hivelo"), QuilAppIdentity::hivelo},
        {"current app by bundle identifier", QuilBrandMarkStyle::currentApp(), running("x", "com.nivaro.telmar"),
         QuilAppIdentity::telmar},
        {"current app outside the suite", QuilBrandMarkStyle::currentApp(), running("quilkit_ui_tests"), std::nullopt},
        {"the CLI is not the application", QuilBrandMarkStyle::currentApp(), running("hivelo-cli"), std::nullopt},
        {"a named app whatever runs", QuilBrandMarkStyle::app(QuilAppIdentity::varnok), running("hivelo"),
         QuilAppIdentity::varnok},
        {"the suite mark even in Hivelo", QuilBrandMarkStyle::nivaroSuite(), running("hivelo"), std::nullopt},
    };
    // currentApp resolves from the process name or the bundle identifier. An explicit app ignores
    // the running process. The suite style gives no identity even inside an app of the suite.
    for (const auto& row : rows) EXPECT_EQ(QuilBrandMark::emblemIdentity(row.style, row.sources), row.expected) << row.what;
}

TEST(BrandMark, SuiteMarkVerticesScaleWithTheSize) {
    for (double side : {64.0, 32.0}) {
        const auto paths = QuilBrandMark::suiteMarkPaths(QSizeF(side, side));
        ASSERT_EQ(paths.size(), 3u);
        // The geometry lives in a 64-unit design square. At side 32, k is 0.5, so the design point
        // (48.48, 47.98) lands at (24.24, 23.99).
        const double k = side / 64;
        for (std::size_t p = 0; p < 3; ++p) {
            const auto& piece = QuilBrandMarkGeometry::allPieces[p];
            const QPainterPath& path = paths[p];
            // Only the first eight elements are compared with the design points; further elements
            // are allowed.
            ASSERT_GE(path.elementCount(), 8);
            for (int i = 0; i < 8; ++i) {
                EXPECT_DOUBLE_EQ(path.elementAt(i).x, piece[i].first * k) << side << " piece " << p << " point " << i;
                EXPECT_DOUBLE_EQ(path.elementAt(i).y, piece[i].second * k) << side << " piece " << p << " point " << i;
            }
            // Winding fill keeps overlapping sub-paths within a piece filled rather than
            // cancelling each other.
            EXPECT_EQ(path.fillRule(), Qt::WindingFill);
        }
    }
    // The first piece must be the top-right one.
    EXPECT_EQ(QuilBrandMarkGeometry::allPieces[0], QuilBrandMarkGeometry::topRightPiece);
    EXPECT_EQ(QuilBrandMarkGeometry::allPieces[2][1], (QuilBrandMarkGeometry::Point{48.48, 47.98}));
}

TEST(BrandMark, CurrentAppOutsideTheSuiteFallsBackToTheSuiteMark) {
    // This test program is no application of the suite, so the current-app mark is the suite mark;
    // a point of the left piece that Hivelo's chip leaves empty tells the two apart.
    QuilBrandMark current(64, QuilBrandMarkStyle::currentApp());
    current.setFixedSize(64, 64);
    QuilBrandMark hivelo(64, QuilBrandMarkStyle::app(QuilAppIdentity::hivelo));
    hivelo.setFixedSize(64, 64);
    const QImage suiteImage = gallery::render(current);
    const QImage hiveloImage = gallery::render(hivelo);
    // Pixel (8, 50) is opaque and blue in the suite mark. The app emblem leaves it transparent,
    // and (60, 10) lies outside the suite mark.
    EXPECT_GT(suiteImage.pixelColor(8, 50).alpha(), 250);
    EXPECT_GT(suiteImage.pixelColor(8, 50).blue(), 200);
    EXPECT_EQ(hiveloImage.pixelColor(8, 50).alpha(), 0);
    EXPECT_EQ(suiteImage.pixelColor(60, 10).alpha(), 0);
}
