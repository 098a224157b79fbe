#pragma once
// The catalogue of the suite's applications as every member knows it. The raw value is the
// display name and the identity in every suite file and notification name. On Linux an
// application is installed as the desktop entry "com.nivaro.<lower-case name>.desktop", runs
// when it owns the session-bus name "com.nivaro.<lower-case name>", and is opened through its
// desktop entry.
#include <array>
#include <cstddef>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quil {

// Only the members of this system are carried; their relative order is the catalogue's.
enum class QuilSuiteApp { varnok, hivelo, telmar, lenwick, brevik, cadrel, sondrel, pemrose, hulvane };

inline constexpr std::size_t kQuilSuiteAppCount = 9;

std::string_view rawValue(QuilSuiteApp app);
std::string_view id(QuilSuiteApp app);

// Encodes as the raw value; decoding accepts exactly the raw values (letter case included) and
// throws nlohmann::json::type_error otherwise.
void to_json(nlohmann::json& j, QuilSuiteApp app);
void from_json(const nlohmann::json& j, QuilSuiteApp& app);

// Opens an application through its desktop entry. The real one runs `gio launch` (or
// `gtk-launch`) through the process runner; tests put their own in place with
// platform::ScopedOverride<quil::QuilSuiteAppLauncher>.
class QuilSuiteAppLauncher {
public:
    virtual ~QuilSuiteAppLauncher() = default;
    // True when the launcher accepted the request. `activate`: whether the application may come
    // to the front; desktop launchers cannot hold an application back, so the real one ignores it.
    virtual bool open(const std::filesystem::path& desktopEntry, bool activate) = 0;
};

QuilSuiteAppLauncher& suiteAppLauncher();

class DesktopEntrySuiteAppLauncher final : public QuilSuiteAppLauncher {
public:
    bool open(const std::filesystem::path& desktopEntry, bool activate) override;
};

namespace suiteApp {

const std::array<QuilSuiteApp, kQuilSuiteAppCount>& allCases();

// Exact, case-sensitive raw value: "Hivelo" gives hivelo, "hivelo" gives none.
std::optional<QuilSuiteApp> fromRawValue(std::string_view raw);

// The raw value lower-cased ("hivelo"), as file names, notification and bus names use it.
std::string lowercaseName(QuilSuiteApp app);
// "com.nivaro." + the lower-case name.
std::string bundleIdentifier(QuilSuiteApp app);
std::string_view symbolName(QuilSuiteApp app);

// The desktop entry "<bundle identifier>.desktop" in the first application folder that has it
// ($XDG_DATA_HOME/applications before $XDG_DATA_DIRS), so the user's own copy wins. Any kind
// of file system entry counts.
std::optional<std::filesystem::path> installedURL(QuilSuiteApp app);
std::optional<std::filesystem::path> installedURL(QuilSuiteApp app,
                                                  const std::vector<std::filesystem::path>& applicationFolders);

// Whether the application itself is installed (its desktop entry); its tool alone is not.
bool isInstalled(QuilSuiteApp app);

// Whether some program owns the application's session-bus name.
bool isRunning(QuilSuiteApp app);

// The request a running member of the suite answers by coming to the front: the suite
// notification whose object is the member's bus name, which its single-instance guard hears.
inline constexpr std::string_view kActivationRequestNotification = "com.nivaro.reopenStudioWindow";

// Running: asks it to come to the front and returns true, without looking for an installed
// copy. Not running: opens the installed desktop entry; false when there is none or the
// launcher refused.
bool launch(QuilSuiteApp app);

// The lower-case name with "-cli" appended, then the lower-case name ("hivelo-cli", "hivelo").
std::vector<std::string> cliBinaryNames(QuilSuiteApp app);

// The first executable file among: each extra folder + each name; when a desktop entry is
// installed and starts a program by absolute path, that program's folder + each name, then
// <that folder>/../libexec/<lower-case name> + each name; ~/.local/bin + each name; then
// QuilBinaryLocator for each name.
std::optional<std::filesystem::path> cliExecutableURL(QuilSuiteApp app,
                                                      const std::vector<std::filesystem::path>& extraSearchDirectories = {});
bool isCLIAvailable(QuilSuiteApp app);

// The folder of the program a desktop entry starts (TryExec=, else the first word of Exec=),
// when that is an absolute path.
std::optional<std::filesystem::path> desktopEntryProgramFolder(const std::filesystem::path& desktopEntry);

}  // namespace suiteApp

}  // namespace quil
