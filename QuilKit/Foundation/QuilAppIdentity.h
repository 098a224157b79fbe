#pragma once
// Which application of the suite a piece of artwork or a brand mark is for: a short, stable
// identifier per application, found from a bundle identifier or an application name.
#include <array>
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quil {

// The position of a row is part of its meaning: the emblem artwork is chosen by ranges of it,
// so every row keeps its place. Raw values are the case names in lower case.
enum class QuilAppIdentity {
    // 0 to 26: drawn by the productivity artwork.
    noteKeeper, calendarDesk, mailDesk, clipShelf, textSnippets, markdownPad, mindMap, habitTracker,
    readingList, bookmarkVault, passwordVault, contactBook, invoiceDesk, expenseLog, timeSheet, kanbanBoard,
    lenwick, brevik, meetingNotes, docScanner, pdfStudio, fileRenamer, quickLauncher, pemrose, windowTiler,
    screenRuler, colorPicker,
    // 27 to 42: drawn by the media artwork.
    photoBrowser, imageResizer, screenRecorder, podcastPlayer, videoPlayer, voiceMemos, radioTuner,
    soundBoard, subtitleEditor, sondrel, cadrel, gifMaker, iconStudio, fontViewer, metronome, lyricsViewer,
    // 43 to 75: drawn by the system and network artwork.
    diskCleaner, hivelo, telmar, varnok, batteryMonitor, networkMonitor, wifiScanner, portScanner,
    dnsSwitcher, firewallPanel, vpnPanel, diskMonitor, backupAgent, fileSync, logViewer, crashReporter,
    startupManager, uninstaller, keyRemapper, clipboardSync, sshManager, gitDesk, hulvane, apiTester,
    jsonViewer, regexLab, hashTool, certViewer, serialConsole, bluetoothPanel, displayTuner, fanControl,
    speedTest,
};

inline constexpr std::size_t kQuilAppIdentityCount = 76;

std::string_view rawValue(QuilAppIdentity identity);
std::string_view id(QuilAppIdentity identity);

// Encodes as the raw value. Decoding accepts exactly the raw values and throws
// nlohmann::json::type_error otherwise.
void to_json(nlohmann::json& j, QuilAppIdentity identity);
void from_json(const nlohmann::json& j, QuilAppIdentity& identity);

// What the running program knows about itself, in the order `current` tries it. Linux programs
// have no application bundle, so only the process name is known for the running program.
struct QuilAppIdentitySources {
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> displayName;
    std::optional<std::string> bundleName;
    std::string processName;
};

namespace appIdentity {

// The suite's own name, which a program of the suite goes by when it has no name of its own.
inline constexpr std::string_view kSuiteName = "Nivaro";

const std::array<QuilAppIdentity, kQuilAppIdentityCount>& allCases();

// Exact, case-sensitive raw value.
std::optional<QuilAppIdentity> fromRawValue(std::string_view raw);

// From a bundle identifier or an application name: the last non-empty "."-separated piece,
// lower-cased, with everything but letters, marks and digits dropped, must equal a raw value.
// "com.nivaro.hivelo", "Hivelo" and "HIVELO" give hivelo; "hivelo-cli" gives none.
std::optional<QuilAppIdentity> resolve(std::string_view name);

// The first source that resolves.
std::optional<QuilAppIdentity> current(const QuilAppIdentitySources& sources);
// The running program, from its executable's name; computed afresh on every call.
std::optional<QuilAppIdentity> current();
QuilAppIdentitySources runningProgramSources();

// The name a program goes by in logs and requests: the first of the display name, the bundle
// name and the process name that is not blank, trimmed; else `fallback` unchanged.
std::string resolvedCurrentAppName(const QuilAppIdentitySources& sources, std::string_view fallback);
// The same for the running program.
std::string resolvedCurrentAppName(std::string_view fallback);

}  // namespace appIdentity

}  // namespace quil
