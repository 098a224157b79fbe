// The kit's readers of files that a user or another program can place (state files, language
// packs, the release log, the logger's own file, the AI catalogue cache): a FIFO there is
// refused at once, never waited on. A symbolic link is followed to a regular file where users
// and installers place the file (language packs, the release log) and refused at the kit's own
// files (state files, the log, the catalogue cache).
#include "Platform/testing/fake_journal.h"
#include "Platform/testing/test_support.h"
#include "QuilKit/AI/QuilAIModelRegistry.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilLocalizationStore.h"
#include "QuilKit/Foundation/QuilReleaseLog.h"
#include "QuilKit/Foundation/QuilStateFile.h"
#include "platform/provider.h"
#include "support/FifoGuard.h"
#include "support/StoredLzfse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quil;
using platform::testing::ScopedHome;
using platform::testing::writeTextFile;
namespace fs = std::filesystem;
using lzfse_fixture::storedLzfse;

namespace {

// Custom language packs are looked up in this folder under the home's data folder.
fs::path customPacks(const ScopedHome& home) { return home.dataHome() / "Nivaro" / "Localizations" / "Custom"; }

// A store that sees the home's packs only: the built-in folders lie where nothing is.
QuilLocalizationStore storeIn(const ScopedHome& home) {
    return QuilLocalizationStore({}, QuilLocalizationStore::BuiltInFolders{home.path() / "none", home.path() / "none"});
}

// The answer equals a placed pack's value only when the store read that German pack; otherwise it
// answers from its other sources.
std::string german(QuilLocalizationStore& store) { return store.resolve(std::nullopt, "Refresh", "Yenile", QuilLanguage::de); }

QuilAppLogger loggerIn(const fs::path& folder) {
    // 2'097'152 bytes per file, 5 rotations and a fixed version, so both log cases use a logger
    // with the same settings.
    return QuilAppLogger("Hivelo", folder, 2'097'152, 5, [] { return QuilAppVersion{"1.0.0", "100"}; });
}

// One complete entry carrying every key the log reader requires, so a log that was read yields
// exactly one entry.
const std::string kLogLine =
    R"({"build":"100","category":"lifecycle","id":"6F0C1E52-8C55-4E3C-9A43-3B1F7B7F6A10","level":"info",)"
    R"("message":"started","timestamp":"2026-03-01T09:15:42.120Z","version":"1.0.0"})"
    "\n";

const std::string kReleaseLine = R"({"app":"Hivelo","toVersion":"1.2.0","summary":"Faster thaw"})"
                                 "\n";

// The bundled catalogue with its version changed to cached-1, so a check can tell the cache apart
// from the bundled copy.
std::string cachedCatalogue() {
    auto document = QuilAIModelRegistry::loadBundledFallback();
    document.catalogVersion = "cached-1";
    return document.toJson().dump();
}

// Metadata naming the cached catalogue version, with an ETag and a remote origin.
std::string cachedMeta() {
    QuilAIModelSyncMeta meta;
    meta.etag = "\"e1\"";
    meta.catalogVersion = "cached-1";
    meta.origin = QuilAICatalogOrigin::remote;
    return meta.fileText();
}

QuilAIModelRegistry registryIn(const ScopedHome& home) {
    // The registry's folder is the AI folder under the home's data folder, where the catalogue
    // cases place their files.
    return QuilAIModelRegistry(home.dataHome() / "Nivaro" / "AI", std::string("https://example.test/models.json"));
}

// Each entry names a reader and gives the path it reads under a home, the bytes placed there and a
// check that is true only when the reader got those bytes. Some entries add a link rule, and one
// adds a setup step.
std::vector<fifo_guard::UserPlacedFile> readers() {
    return {
        {"a state file",
         [](const ScopedHome& home) { return home.dataHome() / "Hivelo" / "config.json"; }, "{}",
         [](const ScopedHome&, const fs::path& file) {
             // A regular file must come back with status read and exactly its bytes; any other
             // outcome fails the check.
             auto read = QuilStateFile(file).read();
             // Refused files are told apart, so their owner can set them aside.
             if (read.status == QuilStateFile::Status::refused) {
                 // A refusal in this case must name the symbolic link as its reason.
                 EXPECT_EQ(read.why, "it is a symbolic link");
             }
             return read.status == QuilStateFile::Status::read && read.bytes == "{}";
         }},
        {"a language pack", [](const ScopedHome& home) { return customPacks(home) / "de.json"; },
         R"({"strings": {"Refresh": "Aktualisieren"}})",
         [](const ScopedHome& home, const fs::path&) {
             // A fresh store for each check, so the packs are looked up after the file was placed.
             auto store = storeIn(home);
             return german(store) == "Aktualisieren";
         },
         fifo_guard::Links::followed},
        {"a compressed language pack", [](const ScopedHome& home) { return customPacks(home) / "de.json.lzfse"; },
         storedLzfse(R"({"strings": {"Refresh": "Aktualisieren"}})"),
         [](const ScopedHome& home, const fs::path&) {
             auto store = storeIn(home);
             return german(store) == "Aktualisieren";
         },
         fifo_guard::Links::followed},
        {"a custom override pack", [](const ScopedHome& home) { return home.path() / "overrides.json"; },
         R"({"Refresh": "Reload now"})",
         [](const ScopedHome& home, const fs::path& file) {
             auto store = storeIn(home);
             try {
                 // loadJSONPack throws QuilLocalizationError for a file it will not read, and the
                 // check then returns false instead of the test aborting.
                 store.loadJSONPack(file);
             } catch (const QuilLocalizationError& error) {
                 // The error says why, not only that the file could not be read.
                 const std::string what = error.what();
                 EXPECT_TRUE(what.ends_with("it is not a regular file")) << what;
                 return false;
             }
             return german(store) == "Reload now";
         },
         fifo_guard::Links::followed},
        {"the release log", [](const ScopedHome& home) { return home.path() / "release-log.jsonl"; }, kReleaseLine,
         [](const ScopedHome&, const fs::path& file) { return QuilReleaseLogReader::load(file, "hivelo").size() == 1; },
         fifo_guard::Links::followed},
        {"the installed release log",
         [](const ScopedHome& home) { return home.path() / "share" / "hivelo" / "release-log.jsonl"; }, kReleaseLine,
         [](const ScopedHome&, const fs::path& file) {
             // loadBundled is given the placed file's folder, so it finds the file only there.
             return QuilReleaseLogReader::loadBundled("hivelo", file.parent_path()).size() == 1;
         },
         fifo_guard::Links::followed},
        {"the log, read for the version & logs view",
         [](const ScopedHome& home) { return home.dataHome() / "Nivaro" / "Hivelo" / "logs" / "hivelo.log"; }, kLogLine,
         [](const ScopedHome&, const fs::path& file) {
             // A logger rooted at the placed file's folder reads its current log; one entry means
             // the placed line was read.
             return loggerIn(file.parent_path()).recentEntries(10, QuilLogLevel::debug).size() == 1;
         }},
        {"the log, written",
         [](const ScopedHome& home) { return home.dataHome() / "Nivaro" / "Hivelo" / "logs" / "hivelo.log"; }, kLogLine,
         [](const ScopedHome&, const fs::path& file) {
             auto logger = loggerIn(file.parent_path());
             // Two entries appear only if the placed line was kept and the new line was appended
             // to the same file.
             logger.info("second", "lifecycle");
             return logger.recentEntries(10, QuilLogLevel::debug).size() == 2;
         }},
        {"the AI catalogue cache",
         [](const ScopedHome& home) { return home.dataHome() / "Nivaro" / "AI" / "models.json"; }, cachedCatalogue(),
         [](const ScopedHome& home, const fs::path&) {
             // A localCache origin means the placed cache was taken instead of the bundled
             // catalogue.
             return registryIn(home).loadCurrent().meta.origin == QuilAICatalogOrigin::localCache;
         }},
        {"the AI catalogue's sync metadata",
         [](const ScopedHome& home) { return home.dataHome() / "Nivaro" / "AI" / "sync-meta.json"; }, cachedMeta(),
         [](const ScopedHome& home, const fs::path&) {
             // A refused metadata file must not stop the cached catalogue from loading, which the
             // version check shows.
             auto current = registryIn(home).loadCurrent();
             EXPECT_EQ(current.meta.catalogVersion, "cached-1") << "the cached catalogue itself is still used";
             // The ETag can only come from the placed metadata, so seeing it means that file was
             // read.
             return current.meta.etag == "\"e1\"";
         },
         fifo_guard::Links::refused,
         [](const ScopedHome& home) {
             // The metadata is read alongside a cached catalogue, so this step writes one first.
             writeTextFile(home.dataHome() / "Nivaro" / "AI" / "models.json", cachedCatalogue());
         }},
    };
}

}  // namespace

TEST(KitUserPlacedFiles, OnlyARegularFileIsReadAndALinkOnlyWhereTheFileIsNotTheKitsOwn) {
    platform::testing::FakeJournal journal;
    // The logger cases write to the journal, and the override sends that to a fake for the length
    // of the test.
    platform::ScopedOverride<platform::Journal> journalOverride{journal};
    fifo_guard::expectOnlyRegularFilesRead(readers());
}
