// Folders shown through the file manager on the session bus: only directories are ever asked
// for, and without a file manager the fallback opens them instead.
#include "Platform/testing/test_support.h"
#include "QuilKit/UI/Desktop/QuilFileManagerReveal.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using quil::QuilFileManagerReveal;
using platform::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// A file manager on the session bus that records what it was asked to show.
class FolderRecordingFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Each URI list passed to ShowFolders is appended here; the loop clears it before each case,
    // so only that case's call is seen.
    QStringList folders;
    // Filled by ShowItems and never cleared, so the emptiness check in the loop covers every case
    // up to that point.
    QStringList items;
public slots:
    // The second argument is ignored; only the URIs are recorded.
    void ShowFolders(const QStringList& uris, const QString&) { folders += uris; }
    void ShowItems(const QStringList& uris, const QString&) { items += uris; }
};

// Pumps the event loop in slices of up to 20 ms until done() holds or the time runs out, then
// checks done() once more so a condition met on the last pass still counts.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

}  // namespace

TEST(FileManagerFolderReveal, OnlyDirectoriesAreShownAndWithoutAFileManagerTheFallbackRuns) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    TempDir dir;
    const fs::path folder = dir / "RAM Disk #1";
    fs::create_directories(folder);
    const fs::path file = dir / "pool.hivelo-pool";
    platform::testing::writeTextFile(file, "x\n");
    const fs::path linkToFolder = dir / "link";
    fs::create_directory_symlink(folder, linkToFolder);
    const fs::path linkToFile = dir / "file-link";
    fs::create_symlink(file, linkToFile);

    {
        // This runs before the recording manager is registered. With nobody on the bus, showFolder
        // still returns true, and the fallback runs later from the event loop rather than inside
        // the call.
        SCOPED_TRACE("no file manager on the bus");
        bool fellBack = false;
        EXPECT_TRUE(QuilFileManagerReveal::showFolder(folder, [&] { fellBack = true; }));
        EXPECT_TRUE(waitUntil([&] { return fellBack; }));
    }

    FolderRecordingFileManager manager;
    // ExportAllSlots makes both slots callable at kPath under the interface named in Q_CLASSINFO.
    // The object is registered before the service name is claimed.
    ASSERT_TRUE(bus.registerObject(QuilFileManagerReveal::kPath, &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QuilFileManagerReveal::kService));
    const struct {
        const char* name;
        fs::path path;
        bool shown;
    } cases[] = {
        {"a folder", folder, true},
        {"a link to a folder", linkToFolder, true},
        {"a file", file, false},
        {"a link to a file", linkToFile, false},
        {"a missing path", dir / "gone", false},
        {"no path", fs::path(), false},
    };
    for (const auto& c : cases) {
        manager.folders.clear();
        bool fellBack = false;
        EXPECT_EQ(QuilFileManagerReveal::showFolder(c.path, [&] { fellBack = true; }), c.shown) << c.name;
        if (c.shown) {
            ASSERT_TRUE(waitUntil([&] { return !manager.folders.isEmpty(); })) << c.name;
            // The expected URL is built from the path as given, so a link to a folder must be
            // shown as the link itself. Comparing QUrl values keeps the space and '#' in the
            // folder name from being a string-format question.
            EXPECT_EQ(QUrl(manager.folders.front()), QUrl::fromLocalFile(QString::fromStdString(c.path.string())))
                << c.name;
        } else {
            // Long enough for a call that was wrongly made to arrive.
            waitUntil([] { return false; }, 200);
            EXPECT_TRUE(manager.folders.isEmpty()) << c.name;
        }
        EXPECT_TRUE(manager.items.isEmpty()) << c.name;
        // While a file manager answers, the fallback must not run, whether or not the path was
        // shown.
        EXPECT_FALSE(fellBack) << c.name;
    }
    // Releasing the name and the object leaves the session bus as it was for later tests.
    bus.unregisterService(QuilFileManagerReveal::kService);
    bus.unregisterObject(QuilFileManagerReveal::kPath);
}

#include "FileManagerFolderRevealTests.moc"
