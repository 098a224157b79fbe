/*
 * Backs the suite catalogue with one row table, kRows, from which names, bundle identifiers and
 * file names all derive. Above it sit the desktop-entry lookups. installedURL finds an
 * application's entry. launch either signals a running copy through its bus name or opens that
 * entry through the replaceable launcher. cliExecutableURL gathers candidates in order: extra
 * folders, then the entry's program folder, then ~/.local/bin. Only when none of those is
 * executable does it fall back to QuilBinaryLocator.
 */
#include "QuilKit/Suite/QuilSuiteApp.h"

#include "QuilKit/Foundation/QuilBinaryLocator.h"
#include "QuilKit/Foundation/QuilProcessRunner.h"
#include "platform/files.h"
#include "platform/notifications.h"
#include "platform/paths.h"
#include "platform/provider.h"
#include "platform/tool_locator.h"

#include <nlohmann/json.hpp>

namespace quil {
namespace {

using std::filesystem::path;

// One catalogue entry: the enum value, its raw value (display name and identity in files) and its
// symbol name.
struct Row {
    QuilSuiteApp app;
    std::string_view rawValue;
    std::string_view symbolName;
};

// rowOf reads kRows[static_cast<size_t>(app)], so each row must sit at its enum value's index. A
// new member needs a row in the matching position.
constexpr Row kRows[] = {
    {QuilSuiteApp::varnok, "Varnok", "xmark.octagon.fill"},
    {QuilSuiteApp::hivelo, "Hivelo", "memorychip.fill"},
    {QuilSuiteApp::telmar, "Telmar", "waveform.path.ecg"},
    {QuilSuiteApp::lenwick, "Lenwick", "timer"},
    {QuilSuiteApp::brevik, "Brevik", "checklist.checked"},
    {QuilSuiteApp::cadrel, "Cadrel", "music.note.list"},
    {QuilSuiteApp::sondrel, "Sondrel", "slider.horizontal.3"},
    {QuilSuiteApp::pemrose, "Pemrose", "brain.head.profile"},
    {QuilSuiteApp::hulvane, "Hulvane", "shippingbox.fill"},
};
// Breaks the build when the enum count and the number of rows disagree.
static_assert(std::size(kRows) == kQuilSuiteAppCount);

const Row& rowOf(QuilSuiteApp app) { return kRows[static_cast<std::size_t>(app)]; }

// Only A–Z change. Every other byte, including those of UTF-8 multibyte sequences, is copied
// unchanged.
std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// symlink_status does not follow links, so a dangling symlink still counts as present. The
// error_code keeps errors from throwing, and they read as absent.
bool pathExists(const path& p) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

// The first word of an Exec= line, with the desktop-entry quoting undone.
std::string firstExecWord(std::string_view exec) {
    // Example: `  "/opt/My App/run" --x` skips the leading blanks and reads /opt/My App/run inside
    // the quotes, and `/usr/bin/tool %U` gives /usr/bin/tool. An unclosed quote reads to the end
    // of the text.
    std::size_t i = 0;
    while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t')) ++i;
    std::string word;
    if (i < exec.size() && exec[i] == '"') {
        for (++i; i < exec.size() && exec[i] != '"'; ++i) {
            // Inside quotes a backslash takes the next character literally, so \" does not end the
            // word.
            if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
            word += exec[i];
        }
        return word;
    }
    while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t') word += exec[i++];
    return word;
}

}  // namespace

std::string_view rawValue(QuilSuiteApp app) { return rowOf(app).rawValue; }
std::string_view id(QuilSuiteApp app) { return rowOf(app).rawValue; }

void to_json(nlohmann::json& j, QuilSuiteApp app) { j = std::string(rawValue(app)); }

// Anything other than a string, or a string that is not an exact raw value, throws type_error 302
// with the offending JSON in its message.
void from_json(const nlohmann::json& j, QuilSuiteApp& app) {
    if (j.is_string()) {
        if (auto found = suiteApp::fromRawValue(j.get_ref<const std::string&>())) {
            app = *found;
            return;
        }
    }
    throw nlohmann::json::type_error::create(302, "not a suite application: " + j.dump(), &j);
}

// The static real launcher lives for the whole program. platform::provide hands back either it or
// the launcher a test has put in place.
QuilSuiteAppLauncher& suiteAppLauncher() {
    static DesktopEntrySuiteAppLauncher real;
    return platform::provide<QuilSuiteAppLauncher>(real);
}

// gio is tried first, with the full entry path. gtk-launch is used only when gio cannot be
// located, so a failing gio run returns false without a second try. A nonzero exit gives false,
// and so does any exception from locating or running.
bool DesktopEntrySuiteAppLauncher::open(const path& desktopEntry, bool /*activate*/) {
    try {
        if (auto gio = QuilBinaryLocator::locate("gio")) {
            return QuilProcessRunner::run(*gio, {"launch", desktopEntry.string()}).exitCode == 0;
        }
        // gtk-launch knows entries by their id in the application folders only.
        if (auto gtkLaunch = QuilBinaryLocator::locate("gtk-launch")) {
            // Example: …/applications/com.nivaro.hivelo.desktop is passed as the id
            // com.nivaro.hivelo.
            return QuilProcessRunner::run(*gtkLaunch, {desktopEntry.stem().string()}).exitCode == 0;
        }
    } catch (const std::exception&) {
    }
    return false;
}

namespace suiteApp {

const std::array<QuilSuiteApp, kQuilSuiteAppCount>& allCases() {
    // Built once, on the first call, from the row table, so it follows catalogue order.
    static const auto cases = [] {
        std::array<QuilSuiteApp, kQuilSuiteAppCount> out{};
        for (std::size_t i = 0; i < kQuilSuiteAppCount; ++i) out[i] = kRows[i].app;
        return out;
    }();
    return cases;
}

// Scans the nine rows with an exact, case-sensitive comparison.
std::optional<QuilSuiteApp> fromRawValue(std::string_view raw) {
    for (const auto& row : kRows)
        if (row.rawValue == raw) return row.app;
    return std::nullopt;
}

std::string lowercaseName(QuilSuiteApp app) { return asciiLower(rawValue(app)); }
// Example: hivelo gives "com.nivaro.hivelo".
std::string bundleIdentifier(QuilSuiteApp app) { return "com.nivaro." + lowercaseName(app); }
std::string_view symbolName(QuilSuiteApp app) { return rowOf(app).symbolName; }

std::optional<path> installedURL(QuilSuiteApp app) {
    return installedURL(app, platform::paths::applicationDirectories());
}

// Folders are searched in the given order and the first hit wins. An empty list gives none.
std::optional<path> installedURL(QuilSuiteApp app, const std::vector<path>& applicationFolders) {
    const std::string fileName = bundleIdentifier(app) + ".desktop";
    for (const auto& folder : applicationFolders) {
        path candidate = folder / fileName;
        if (pathExists(candidate)) return candidate;
    }
    return std::nullopt;
}

bool isInstalled(QuilSuiteApp app) { return installedURL(app).has_value(); }

bool isRunning(QuilSuiteApp app) {
    return platform::notifications().isNameOwned(platform::suiteBusName(rawValue(app)));
}

bool launch(QuilSuiteApp app) {
    // A running copy gets the activation notification, addressed to its bus name, rather than a
    // second launch. true here means only that the notification was posted.
    if (isRunning(app)) {
        platform::notifications().post(kActivationRequestNotification, platform::suiteBusName(rawValue(app)));
        return true;
    }
    auto entry = installedURL(app);
    if (!entry) return false;
    return suiteAppLauncher().open(*entry, true);
}

std::vector<std::string> cliBinaryNames(QuilSuiteApp app) {
    std::string lower = lowercaseName(app);
    return {lower + "-cli", lower};
}

std::optional<path> desktopEntryProgramFolder(const path& desktopEntry) {
    // Reading is capped at 256 * 1024 bytes. A failed read gives none.
    auto text = platform::readFile(desktopEntry, 256 * 1024);
    if (!text) return std::nullopt;
    bool inMainGroup = false;
    std::string tryExec, exec;
    std::size_t start = 0;
    // The <= lets a final line with no trailing newline be visited. Once start passes the size,
    // the loop ends.
    while (start <= text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        std::string_view line(text->data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Only keys in the [Desktop Entry] group count. Any other group header stops reading
            // until that group appears again.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        auto key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
        auto value = line.substr(eq + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        // The first TryExec and the first Exec in the group win; later duplicates are ignored.
        if (key == "TryExec" && tryExec.empty()) tryExec = value;
        else if (key == "Exec" && exec.empty()) exec = firstExecWord(value);
    }
    // TryExec is preferred over Exec. A relative program such as "hivelo" gives none, because its
    // folder is unknown.
    path program = !tryExec.empty() ? path(tryExec) : path(exec);
    if (program.empty() || !program.is_absolute()) return std::nullopt;
    return program.parent_path();
}

// All candidates are collected in priority order before any is checked, so an earlier folder
// always beats a later one.
std::optional<path> cliExecutableURL(QuilSuiteApp app, const std::vector<path>& extraSearchDirectories) {
    const auto names = cliBinaryNames(app);
    std::vector<path> candidates;
    for (const auto& folder : extraSearchDirectories)
        for (const auto& name : names) candidates.push_back(folder / name);
    if (auto entry = installedURL(app)) {
        if (auto folder = desktopEntryProgramFolder(*entry)) {
            for (const auto& name : names) candidates.push_back(*folder / name);
            // Example: the program /opt/hivelo/bin/hivelo gives the folder /opt/hivelo/bin, then
            // the helpers folder /opt/hivelo/libexec/hivelo.
            path helpers = folder->parent_path() / "libexec" / lowercaseName(app);
            for (const auto& name : names) candidates.push_back(helpers / name);
        }
    }
    // Skipped when no home folder is known.
    if (path home = platform::paths::home(); !home.empty())
        for (const auto& name : names) candidates.push_back(home / ".local/bin" / name);
    for (const auto& candidate : candidates)
        if (platform::tools::isExecutableFile(candidate)) return candidate;
    for (const auto& name : names)
        if (auto found = QuilBinaryLocator::locate(name)) return found;
    return std::nullopt;
}

// Searches with no extra folders, so a tool found only in such a folder does not count here.
bool isCLIAvailable(QuilSuiteApp app) { return cliExecutableURL(app).has_value(); }

}  // namespace suiteApp

}  // namespace quil
