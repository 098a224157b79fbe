/*
 * Maps each application identity to a fixed lower-case raw value through one table whose order
 * must equal the enum's declaration order, which is checked at compile time, so lookup by identity
 * is an array index. The raw values serve both as ids and as JSON strings. Name resolution reduces
 * a dotted or free-form name to its last non-empty piece between dots, lower-cased and stripped to
 * letters and digits, then matches it against the table. `current` tries the bundle identifier,
 * display name and bundle name before the process name.
 */
#include "QuilKit/Foundation/QuilAppIdentity.h"

#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/paths.h"

#include <nlohmann/json.hpp>

namespace quil {
namespace {

struct IdentityRow {
    QuilAppIdentity identity;
    std::string_view rawValue;
};

constexpr IdentityRow kRows[] = {
    {QuilAppIdentity::noteKeeper, "notekeeper"},
    {QuilAppIdentity::calendarDesk, "calendardesk"},
    {QuilAppIdentity::mailDesk, "maildesk"},
    {QuilAppIdentity::clipShelf, "clipshelf"},
    {QuilAppIdentity::textSnippets, "textsnippets"},
    {QuilAppIdentity::markdownPad, "markdownpad"},
    {QuilAppIdentity::mindMap, "mindmap"},
    {QuilAppIdentity::habitTracker, "habittracker"},
    {QuilAppIdentity::readingList, "readinglist"},
    {QuilAppIdentity::bookmarkVault, "bookmarkvault"},
    {QuilAppIdentity::passwordVault, "passwordvault"},
    {QuilAppIdentity::contactBook, "contactbook"},
    {QuilAppIdentity::invoiceDesk, "invoicedesk"},
    {QuilAppIdentity::expenseLog, "expenselog"},
    {QuilAppIdentity::timeSheet, "timesheet"},
    {QuilAppIdentity::kanbanBoard, "kanbanboard"},
    {QuilAppIdentity::lenwick, "lenwick"},
    {QuilAppIdentity::brevik, "brevik"},
    {QuilAppIdentity::meetingNotes, "meetingnotes"},
    {QuilAppIdentity::docScanner, "docscanner"},
    {QuilAppIdentity::pdfStudio, "pdfstudio"},
    {QuilAppIdentity::fileRenamer, "filerenamer"},
    {QuilAppIdentity::quickLauncher, "quicklauncher"},
    {QuilAppIdentity::pemrose, "pemrose"},
    {QuilAppIdentity::windowTiler, "windowtiler"},
    {QuilAppIdentity::screenRuler, "screenruler"},
    {QuilAppIdentity::colorPicker, "colorpicker"},
    {QuilAppIdentity::photoBrowser, "photobrowser"},
    {QuilAppIdentity::imageResizer, "imageresizer"},
    {QuilAppIdentity::screenRecorder, "screenrecorder"},
    {QuilAppIdentity::podcastPlayer, "podcastplayer"},
    {QuilAppIdentity::videoPlayer, "videoplayer"},
    {QuilAppIdentity::voiceMemos, "voicememos"},
    {QuilAppIdentity::radioTuner, "radiotuner"},
    {QuilAppIdentity::soundBoard, "soundboard"},
    {QuilAppIdentity::subtitleEditor, "subtitleeditor"},
    {QuilAppIdentity::sondrel, "sondrel"},
    {QuilAppIdentity::cadrel, "cadrel"},
    {QuilAppIdentity::gifMaker, "gifmaker"},
    {QuilAppIdentity::iconStudio, "iconstudio"},
    {QuilAppIdentity::fontViewer, "fontviewer"},
    {QuilAppIdentity::metronome, "metronome"},
    {QuilAppIdentity::lyricsViewer, "lyricsviewer"},
    {QuilAppIdentity::diskCleaner, "diskcleaner"},
    {QuilAppIdentity::hivelo, "hivelo"},
    {QuilAppIdentity::telmar, "telmar"},
    {QuilAppIdentity::varnok, "varnok"},
    {QuilAppIdentity::batteryMonitor, "batterymonitor"},
    {QuilAppIdentity::networkMonitor, "networkmonitor"},
    {QuilAppIdentity::wifiScanner, "wifiscanner"},
    {QuilAppIdentity::portScanner, "portscanner"},
    {QuilAppIdentity::dnsSwitcher, "dnsswitcher"},
    {QuilAppIdentity::firewallPanel, "firewallpanel"},
    {QuilAppIdentity::vpnPanel, "vpnpanel"},
    {QuilAppIdentity::diskMonitor, "diskmonitor"},
    {QuilAppIdentity::backupAgent, "backupagent"},
    {QuilAppIdentity::fileSync, "filesync"},
    {QuilAppIdentity::logViewer, "logviewer"},
    {QuilAppIdentity::crashReporter, "crashreporter"},
    {QuilAppIdentity::startupManager, "startupmanager"},
    {QuilAppIdentity::uninstaller, "uninstaller"},
    {QuilAppIdentity::keyRemapper, "keyremapper"},
    {QuilAppIdentity::clipboardSync, "clipboardsync"},
    {QuilAppIdentity::sshManager, "sshmanager"},
    {QuilAppIdentity::gitDesk, "gitdesk"},
    {QuilAppIdentity::hulvane, "hulvane"},
    {QuilAppIdentity::apiTester, "apitester"},
    {QuilAppIdentity::jsonViewer, "jsonviewer"},
    {QuilAppIdentity::regexLab, "regexlab"},
    {QuilAppIdentity::hashTool, "hashtool"},
    {QuilAppIdentity::certViewer, "certviewer"},
    {QuilAppIdentity::serialConsole, "serialconsole"},
    {QuilAppIdentity::bluetoothPanel, "bluetoothpanel"},
    {QuilAppIdentity::displayTuner, "displaytuner"},
    {QuilAppIdentity::fanControl, "fancontrol"},
    {QuilAppIdentity::speedTest, "speedtest"},
};
// Fails to compile if a case is added to the enum without a row, or a row without a case.
static_assert(std::size(kRows) == kQuilAppIdentityCount);

// Evaluated at compile time: each row's identity must equal its index, which `rawValue` relies on
// to index the table directly.
constexpr bool rowsInDeclarationOrder() {
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        if (static_cast<std::size_t>(kRows[i].identity) != i) return false;
    return true;
}
static_assert(rowsInDeclarationOrder());
// Pins these cases to fixed numeric positions, so adding or moving a case ahead of any of them
// breaks the build.
static_assert(static_cast<int>(QuilAppIdentity::lenwick) == 16 && static_cast<int>(QuilAppIdentity::brevik) == 17 &&
              static_cast<int>(QuilAppIdentity::pemrose) == 23 && static_cast<int>(QuilAppIdentity::sondrel) == 36 &&
              static_cast<int>(QuilAppIdentity::cadrel) == 37 && static_cast<int>(QuilAppIdentity::hivelo) == 44 &&
              static_cast<int>(QuilAppIdentity::telmar) == 45 && static_cast<int>(QuilAppIdentity::varnok) == 46 &&
              static_cast<int>(QuilAppIdentity::hulvane) == 65);

}  // namespace

std::string_view rawValue(QuilAppIdentity identity) {
    auto i = static_cast<std::size_t>(identity);
    // A value outside the table, e.g. one cast from a bad integer, gives an empty view rather than
    // a read past the end.
    return i < std::size(kRows) ? kRows[i].rawValue : std::string_view{};
}

std::string_view id(QuilAppIdentity identity) { return rawValue(identity); }

// Serialized as its raw string, e.g. "mindmap".
void to_json(nlohmann::json& j, QuilAppIdentity identity) { j = std::string(rawValue(identity)); }

void from_json(const nlohmann::json& j, QuilAppIdentity& identity) {
    const auto& text = j.get_ref<const std::string&>();  // throws type_error for a non-string
    auto decoded = appIdentity::fromRawValue(text);
    // An unknown string throws a json type_error with id 302, the same kind as a non-string, and
    // the message names the value.
    if (!decoded) throw nlohmann::json::type_error::create(302, "unknown application identity \"" + text + "\"", &j);
    identity = *decoded;
}

namespace appIdentity {

const std::array<QuilAppIdentity, kQuilAppIdentityCount>& allCases() {
    // Copied out of the table at compile time, so the order is the declaration order.
    static constexpr std::array<QuilAppIdentity, kQuilAppIdentityCount> cases = [] {
        std::array<QuilAppIdentity, kQuilAppIdentityCount> out{};
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = kRows[i].identity;
        return out;
    }();
    return cases;
}

// An exact, case-sensitive scan of all rows: "MindMap" gives nullopt here, while `resolve` accepts
// it.
std::optional<QuilAppIdentity> fromRawValue(std::string_view raw) {
    for (const auto& r : kRows)
        if (r.rawValue == raw) return r.identity;
    return std::nullopt;
}

std::optional<QuilAppIdentity> resolve(std::string_view name) {
    // The last non-empty piece between dots, so "com.nivaro.hivelo" and "Hivelo." both name hivelo.
    std::string_view piece;
    std::size_t start = 0;
    // The loop runs while start <= size, so the piece after the last dot is also visited; an empty
    // piece, from two dots in a row or a trailing dot, leaves the previous piece in place, e.g.
    // "a..b" ends with "b".
    while (start <= name.size()) {
        std::size_t end = name.find('.', start);
        if (end == std::string_view::npos) end = name.size();
        if (end > start) piece = name.substr(start, end - start);
        start = end + 1;
    }
    // Only a name with no non-empty piece, such as an empty name or one made only of dots, falls
    // back to the whole name, which then matches no row.
    if (piece.empty()) piece = name;
    // No legacy aliases: no row of this suite was ever renamed.
    return fromRawValue(unicode::alphanumericsOnly(unicode::lowercased(piece)));
}

std::optional<QuilAppIdentity> current(const QuilAppIdentitySources& sources) {
    // Sources are tried in priority order; an absent optional is skipped, and one that is present
    // but does not resolve falls through to the next.
    for (const auto* source : {&sources.bundleIdentifier, &sources.displayName, &sources.bundleName})
        if (*source)
            if (auto identity = resolve(**source)) return identity;
    // The process name is the last resort; an empty one resolves to nothing, since no row has an
    // empty raw value.
    return resolve(sources.processName);
}

QuilAppIdentitySources runningProgramSources() {
    QuilAppIdentitySources sources;
    // Only the process name is set here, taken from the executable's file name.
    sources.processName = platform::paths::executablePath().filename().string();
    return sources;
}

std::optional<QuilAppIdentity> current() { return current(runningProgramSources()); }

// Takes the display name before the bundle name, each only if non-empty after trimming, then the
// trimmed process name, and the fallback only when all are blank; unlike `current`, it never reads
// the bundle identifier.
std::string resolvedCurrentAppName(const QuilAppIdentitySources& sources, std::string_view fallback) {
    for (const auto* source : {&sources.displayName, &sources.bundleName}) {
        if (!*source) continue;
        std::string trimmed = unicode::trimmedWhitespaceAndNewlines(**source);
        if (!trimmed.empty()) return trimmed;
    }
    std::string process = unicode::trimmedWhitespaceAndNewlines(sources.processName);
    return process.empty() ? std::string(fallback) : process;
}

std::string resolvedCurrentAppName(std::string_view fallback) {
    return resolvedCurrentAppName(runningProgramSources(), fallback);
}

}  // namespace appIdentity

}  // namespace quil
