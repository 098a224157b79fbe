#pragma once
// Desktop entries (freedesktop.org .desktop files) of the application folders: what names an
// application here, in place of a bundle's information dictionary.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::desktop {

struct DesktopEntry {
    std::string id;  // desktop-file id without ".desktop"
    std::filesystem::path file;
    std::string name;  // Name= in the best matching locale
    std::string type;
    bool noDisplay = false;
    bool hidden = false;
    std::string icon;            // Icon=: a theme icon name or an absolute file; empty when missing
    std::string startupWMClass;  // StartupWMClass=: the WM_CLASS its windows carry
    std::string tryExec;         // TryExec=: the program whose presence the entry depends on
    std::string execProgram;     // the program Exec= starts (see programOfExec)

    bool operator==(const DesktopEntry&) const = default;
};

// The [Desktop Entry] group of one desktop file. None when the group or Name= is missing.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, std::string_view locale);

// The program an Exec= value starts: its first word with the quoting undone, past an "env"
// that only sets variables. Empty when the line starts something else that runs the real
// program (flatpak, a shell, an interpreter, env with options): such an entry names no program
// of its own.
std::string programOfExec(std::string_view exec);

// Every desktop entry file below the folders, by id; the first folder that has an id wins.
// A file in a subfolder "a/b.desktop" has the id "a-b".
std::map<std::string, std::filesystem::path> indexDesktopFiles(const std::vector<std::filesystem::path>& folders);

// The application folders' entries, read on first need and read again only when their file
// changed, so a caller that asks every few seconds re-reads nothing that stayed the same.
// Lookups give entries that are not Hidden; a Hidden entry hides its id from later folders too.
// Thread-safe.
class DesktopEntries {
public:
    // Lists the folders again; `locale` picks the Name[…] translations.
    void update(const std::vector<std::filesystem::path>& folders, const std::string& locale);

    // The entry of this exact id, of any type.
    std::optional<DesktopEntry> find(std::string_view id);

    // What a window says of itself, read the way docks and task bars read it, giving only
    // applications (Type=Application): a desktop-file id or file name (_GTK_APPLICATION_ID,
    // _KDE_NET_WM_DESKTOP_FILE); its WM_CLASS instance, then class, against StartupWMClass=,
    // then against the ids, ignoring case.
    std::optional<DesktopEntry> forDesktopFileName(std::string_view idOrFile);
    std::optional<DesktopEntry> forWindowClass(std::string_view instance, std::string_view className);

    // The one application whose TryExec= or Exec= program has this executable's file name; none
    // when that is an interpreter or launcher, or when several applications start it alike.
    std::optional<DesktopEntry> forExecutable(std::string_view executablePath);

    // Files read since construction (the cache's tests count them).
    int filesRead() const;

private:
    struct Stamp {
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modifiedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Slot {
        std::filesystem::path file;
        bool checked = false;  // looked at since the last update
        std::optional<Stamp> stamp;         // of the last successful read
        std::optional<DesktopEntry> entry;  // none: unreadable, or no valid entry
    };

    const DesktopEntry* loadLocked(const std::string& id, Slot& slot);
    const std::vector<const DesktopEntry*>& applicationsLocked();

    mutable std::mutex mutex_;
    std::string locale_;
    std::map<std::string, Slot, std::less<>> slots_;
    int filesRead_ = 0;
    // Every application that is not Hidden, by id; gathered once per update, on first need.
    bool applicationsGathered_ = false;
    std::vector<const DesktopEntry*> applications_;
};

}  // namespace platform::desktop
