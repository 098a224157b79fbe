/*
 * Reads desktop entry files and finds the entry matching a desktop file name, a window class or an
 * executable. indexDesktopFiles maps ids to files, and update installs that index as slots,
 * keeping a slot's parsed entry when its id still maps to the same file. loadLocked parses a slot
 * lazily and rereads it only when stat shows the file changed. applicationsLocked gathers the
 * visible Application entries once per update. The public lookups hold mutex_ and return copies,
 * so no pointer into the slots leaves the lock; the Locked methods need mutex_ already held.
 */
#include "Platform/src/linux/desktop_entries.h"

#include "Platform/src/text_scan.h"
#include "platform/files.h"

#include <algorithm>
#include <sys/stat.h>
#include <system_error>

namespace platform::desktop {
namespace {

using text::equalsIgnoringCase;
using text::trim;

// Desktop entry string values escape \s, \n, \t, \r and \\.
std::string unescapeDesktopValue(std::string_view v) {
    std::string out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A lone backslash at the very end is kept as it is.
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        char c = v[++i];
        switch (c) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        // Unknown escapes keep their backslash; e.g. "\q" stays "\q".
        default: out += '\\'; out += c; break;
        }
    }
    return out;
}

// The Name[…] keys to look for, best first: lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang.
std::vector<std::string> localeKeys(std::string_view locale) {
    std::vector<std::string> keys;
    auto dot = locale.find('.');
    auto at = locale.find('@');
    std::string_view modifier = at == std::string_view::npos ? std::string_view{} : locale.substr(at + 1);
    // The base ends at the first '.' or '@'; e.g. "sr_RS.UTF-8@latin" gives base "sr_RS" and
    // modifier "latin", hence the keys sr_RS@latin, sr_RS, sr@latin and sr.
    std::string_view base = locale.substr(0, std::min(dot, at));
    // Empty, C and POSIX locales have no localized keys, so only plain Name= applies.
    if (base.empty() || base == "C" || base == "POSIX") return keys;
    auto underscore = base.find('_');
    std::string_view lang = base.substr(0, underscore);
    if (underscore != std::string_view::npos) {
        if (!modifier.empty()) keys.push_back(std::string(base) + "@" + std::string(modifier));
        keys.emplace_back(base);
    }
    if (!modifier.empty()) keys.push_back(std::string(lang) + "@" + std::string(modifier));
    keys.emplace_back(lang);
    return keys;
}

// The words of an Exec= value (already unescaped as a string), with the argument quoting undone:
// double quotes group, and inside them a backslash takes the next character as it is.
std::vector<std::string> execWords(std::string_view exec, std::size_t most) {
    std::vector<std::string> words;
    std::size_t i = 0;
    // Stops after most words; the rest of the line is never read.
    while (words.size() < most) {
        while (i < exec.size() && text::isBlank(exec[i])) ++i;
        if (i == exec.size()) break;
        std::string word;
        // Quoted and unquoted parts join into one word; e.g. ab"c d"e gives "abc de". An unclosed
        // quote runs to the end of the line.
        while (i < exec.size() && !text::isBlank(exec[i])) {
            if (exec[i] != '"') {
                word += exec[i++];
                continue;
            }
            for (++i; i < exec.size() && exec[i] != '"'; ++i) {
                // Inside quotes a backslash takes the next character literally; e.g. "a\"b" gives
                // a"b.
                if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
                word += exec[i];
            }
            if (i < exec.size()) ++i;  // the closing quote
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::string_view fileName(std::string_view path) {
    auto slash = path.rfind('/');
    // "/usr/bin/foo" gives "foo", "foo" stays "foo", and "dir/" gives "".
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Programs that run another one named further on the line (a shell, an interpreter, a sandbox
// or a launcher): the file name says nothing of which application runs.
bool startsOtherPrograms(std::string_view name) {
    static constexpr std::string_view exact[] = {
        "sh",      "bash",  "dash",       "zsh",  "fish",     "ksh",     "csh",      "tcsh",
        "env",     "flatpak", "snap",     "sudo", "pkexec",   "xdg-open", "gio",     "gtk-launch",
        "exo-open", "kioclient5", "kioclient", "kstart", "kstart5", "bwrap", "dbus-launch", "gjs",
        "electron", "mono",  "wine",       "wine64", "nohup", "nice",    "ionice",   "systemd-run"};
    if (std::find(std::begin(exact), std::end(exact), name) != std::end(exact)) return true;
    // Interpreters, also with their version in the name ("python3.11").
    for (std::string_view family : {"python", "perl", "ruby", "lua", "php", "node", "java", "tclsh", "wish"}) {
        if (!name.starts_with(family)) continue;
        auto rest = name.substr(family.size());
        // The rest may be empty, so bare "python" matches as well as "python3.11", while
        // "pythonista" does not.
        if (std::all_of(rest.begin(), rest.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
            return true;
        if (family == "node" && rest == "js") return true;
    }
    return false;
}

}  // namespace

// Returns an empty string when no program can be named from the line.
std::string programOfExec(std::string_view exec) {
    auto words = execWords(exec, 64);
    std::size_t i = 0;
    // Matched by file name, so "/usr/bin/env" counts too.
    if (!words.empty() && fileName(words[0]) == "env") {
        // Only "env NAME=value… program": an option may take the next word, so it is not read.
        for (i = 1; i < words.size() && words[i].find('=') != std::string::npos && !words[i].starts_with('-'); ++i) {
        }
        if (i < words.size() && words[i].starts_with('-')) return {};
    }
    if (i >= words.size()) return {};
    std::string program = std::move(words[i]);
    // A field code such as %U is not a program, and a launcher hides which application runs, so
    // both give an empty result.
    if (program.empty() || program.starts_with('%') || startsOtherPrograms(fileName(program))) return {};
    return program;
}

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, std::string_view locale) {
    DesktopEntry entry;
    bool inGroup = false, sawGroup = false;
    std::vector<std::string> keys = localeKeys(locale);
    // Rank i stands for Name[keys[i]], keys.size() for plain Name=, and keys.size()+1 for none
    // yet; e.g. for "de_DE" the keys are {de_DE, de}, so Name[de] ranks 1 and a later Name= (rank
    // 2) does not replace it.
    std::size_t bestRank = keys.size() + 1;  // lower is better; keys.size() is plain Name=
    bool sawExec = false;
    for (std::string_view rest = text; !rest.empty();) {
        const auto end = rest.find('\n');
        std::string_view line = trim(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other group header hides its keys until [Desktop Entry] opens again.
            inGroup = line == "[Desktop Entry]";
            if (inGroup) {
                // A second [Desktop Entry] header stops reading; what the first one gave is kept.
                if (sawGroup) break;  // a repeated group is invalid; keep the first
                sawGroup = true;
            }
            continue;
        }
        if (!inGroup) continue;
        auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = trim(line.substr(0, eq));
        std::string_view value = trim(line.substr(eq + 1));
        if (key == "Name") {
            // Only the first plain Name= counts, and only if no localized name has won already.
            if (keys.size() < bestRank) {
                bestRank = keys.size();
                entry.name = unescapeDesktopValue(value);
            }
        } else if (key.starts_with("Name[") && key.back() == ']') {
            // The text between the brackets; e.g. "Name[de]" gives "de".
            std::string_view tag = key.substr(5, key.size() - 6);
            // Only better-ranked keys are tried, so of two lines with the same tag the first wins.
            for (std::size_t i = 0; i < keys.size() && i < bestRank; ++i) {
                if (keys[i] == tag) {
                    bestRank = i;
                    entry.name = unescapeDesktopValue(value);
                    break;
                }
            }
        } else if (key == "Type") {
            entry.type = std::string(value);
        } else if (key == "NoDisplay") {
            // Only the exact value "true" counts; anything else reads as false.
            entry.noDisplay = value == "true";
        } else if (key == "Hidden") {
            entry.hidden = value == "true";
        } else if (key == "Icon") {
            entry.icon = unescapeDesktopValue(value);
        } else if (key == "StartupWMClass") {
            entry.startupWMClass = unescapeDesktopValue(value);
        } else if (key == "TryExec") {
            entry.tryExec = unescapeDesktopValue(value);
        } else if (key == "Exec" && !sawExec) {
            sawExec = true;
            entry.execProgram = programOfExec(unescapeDesktopValue(value));
        }
    }
    // Without the group or any usable Name there is no entry.
    if (!sawGroup || bestRank > keys.size()) return std::nullopt;
    return entry;
}

// An id is the path relative to its folder, with '/' turned into '-' and ".desktop" dropped; e.g.
// folder/kde/foo.desktop gives "kde-foo".
std::map<std::string, std::filesystem::path> indexDesktopFiles(const std::vector<std::filesystem::path>& folders) {
    namespace fs = std::filesystem;
    std::map<std::string, fs::path> index;
    for (const auto& folder : folders) {
        std::error_code ec;
        // An error opening or walking a folder ends that folder quietly; unreadable subfolders are
        // skipped.
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const fs::path& file = it->path();
            if (file.extension() != ".desktop") continue;
            std::error_code typeEc;
            // is_regular_file follows links, so a link to a regular file is indexed.
            if (!it->is_regular_file(typeEc)) continue;
            std::string relative = file.lexically_relative(folder).string();
            // The extension check above guarantees these 8 characters are ".desktop".
            relative.resize(relative.size() - 8);  // ".desktop"
            std::replace(relative.begin(), relative.end(), '/', '-');
            // emplace keeps an existing id, so the first folder listed wins.
            index.emplace(std::move(relative), file);  // an earlier folder keeps its entry
        }
    }
    return index;
}

void DesktopEntries::update(const std::vector<std::filesystem::path>& folders, const std::string& locale) {
    // The file system walk runs before the lock is taken.
    auto index = indexDesktopFiles(folders);
    std::lock_guard lock(mutex_);
    // Names depend on the locale, so a new locale drops every parsed entry.
    if (locale != locale_) {
        slots_.clear();
        locale_ = locale;
    }
    std::map<std::string, Slot, std::less<>> next;
    for (auto& [id, file] : index) {
        Slot slot;
        // The parsed entry and stamp carry over only when the id still maps to the same path;
        // checked is reset so the next load stats again.
        if (auto old = slots_.find(id); old != slots_.end() && old->second.file == file) slot = std::move(old->second);
        slot.file = std::move(file);
        slot.checked = false;
        next.emplace(id, std::move(slot));
    }
    slots_ = std::move(next);
    // applications_ points into the old slots, so it is cleared to leave nothing dangling.
    applicationsGathered_ = false;
    applications_.clear();
}

const DesktopEntry* DesktopEntries::loadLocked(const std::string& id, Slot& slot) {
    // Each slot is stat'ed at most once between updates.
    if (!slot.checked) {
        slot.checked = true;
        struct stat st{};
        // Followed like the read below; a file that is no longer regular reads as none.
        if (::stat(slot.file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            slot.stamp.reset();
            slot.entry.reset();
        } else {
            // The stamp combines device, inode, size and mtime in nanoseconds; e.g. mtime 2 s and
            // 5 ns gives 2000000005.
            const Stamp stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                              static_cast<std::uint64_t>(st.st_size),
                              static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
            if (slot.stamp != stamp) {
                // Counts actual reads, which filesRead reports.
                ++filesRead_;
                auto text = readFile(slot.file, 1 << 20);
                // A failed read is tried again next time; a read one is kept until the file changes.
                slot.stamp = text ? std::optional<Stamp>(stamp) : std::nullopt;
                slot.entry = text ? parseDesktopEntry(*text, locale_) : std::nullopt;
                if (slot.entry) {
                    slot.entry->id = id;
                    slot.entry->file = slot.file;
                }
            }
        }
    }
    // Hidden entries stay stored but look absent to every caller.
    return slot.entry && !slot.entry->hidden ? &*slot.entry : nullptr;
}

const std::vector<const DesktopEntry*>& DesktopEntries::applicationsLocked() {
    // Gathered once per update, in id order; the pointers stay valid until the next update.
    if (!applicationsGathered_) {
        applicationsGathered_ = true;
        applications_.clear();
        for (auto& [id, slot] : slots_) {
            const DesktopEntry* entry = loadLocked(id, slot);
            if (entry && entry->type == "Application") applications_.push_back(entry);
        }
    }
    return applications_;
}

std::optional<DesktopEntry> DesktopEntries::find(std::string_view id) {
    std::lock_guard lock(mutex_);
    // Because slots_ uses std::less<>, a string_view id looks up without building a string.
    auto it = slots_.find(id);
    if (it == slots_.end()) return std::nullopt;
    const DesktopEntry* entry = loadLocked(it->first, it->second);
    return entry ? std::optional<DesktopEntry>(*entry) : std::nullopt;
}

namespace {

// Of several entries that fit alike: one whose text matched exactly, then one shown in menus,
// then the first by id.
template <class Text>
const DesktopEntry* bestOf(const std::vector<const DesktopEntry*>& entries, std::string_view wanted, Text text) {
    const DesktopEntry* best = nullptr;
    int bestScore = -1;
    for (const DesktopEntry* e : entries) {
        // A case-insensitive match is required to be a candidate at all.
        if (!equalsIgnoringCase(text(*e), wanted)) continue;
        // Exact text adds 2 and being shown adds 1; e.g. an exact NoDisplay entry (2) beats a
        // shown case-only match (1). The strict > keeps the first by id on a tie.
        const int score = (text(*e) == wanted ? 2 : 0) + (e->noDisplay ? 0 : 1);
        if (score > bestScore) {
            best = e;
            bestScore = score;
        }
    }
    return best;
}

std::optional<DesktopEntry> copyOf(const DesktopEntry* entry) {
    return entry ? std::optional<DesktopEntry>(*entry) : std::nullopt;
}

}  // namespace

std::optional<DesktopEntry> DesktopEntries::forDesktopFileName(std::string_view idOrFile) {
    std::string_view id = fileName(idOrFile);
    // "/x/org.foo.App.desktop" gives "org.foo.App".
    if (id.ends_with(".desktop")) id.remove_suffix(8);
    if (id.empty()) return std::nullopt;
    std::lock_guard lock(mutex_);
    return copyOf(bestOf(applicationsLocked(), id, [](const DesktopEntry& e) -> std::string_view { return e.id; }));
}

std::optional<DesktopEntry> DesktopEntries::forWindowClass(std::string_view instance, std::string_view className) {
    std::lock_guard lock(mutex_);
    const auto& apps = applicationsLocked();
    auto startupClass = [](const DesktopEntry& e) -> std::string_view { return e.startupWMClass; };
    auto id = [](const DesktopEntry& e) -> std::string_view { return e.id; };
    // StartupWMClass is tried first, for the instance and then the class; ids only after that.
    for (std::string_view name : {instance, className})
        if (!name.empty())
            if (auto* e = bestOf(apps, name, startupClass)) return *e;
    for (std::string_view name : {instance, className})
        if (!name.empty())
            if (auto* e = bestOf(apps, name, id)) return *e;
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntries::forExecutable(std::string_view executablePath) {
    // A trailing " (deleted)" marker is removed before matching.
    if (executablePath.ends_with(" (deleted)")) executablePath.remove_suffix(10);
    const std::string_view name = fileName(executablePath);
    // A launcher's name says nothing of the application, so it gives no answer.
    if (name.empty() || startsOtherPrograms(name)) return std::nullopt;
    std::lock_guard lock(mutex_);
    std::vector<const DesktopEntry*> starting;
    // TryExec counts unless it names a launcher; the Exec program was already filtered by
    // programOfExec.
    for (const DesktopEntry* e : applicationsLocked())
        if ((!e->tryExec.empty() && fileName(e->tryExec) == name && !startsOtherPrograms(fileName(e->tryExec))) ||
            (!e->execProgram.empty() && fileName(e->execProgram) == name))
            starting.push_back(e);
    // Several entries may start one program (its settings, a second mode): the one named after
    // it, else the one shown in menus; still several is no answer.
    auto narrow = [&](auto keep) {
        std::vector<const DesktopEntry*> kept;
        std::copy_if(starting.begin(), starting.end(), std::back_inserter(kept), keep);
        // If no entry passes the test, every candidate is kept.
        if (!kept.empty()) starting = std::move(kept);
    };
    if (starting.size() > 1)
        narrow([&](const DesktopEntry* e) {
            std::string_view id = e->id;
            // The part after the last dot is also compared; e.g. id "org.gnome.Calculator" fits
            // name "calculator".
            auto dot = id.rfind('.');
            return equalsIgnoringCase(id, name) ||
                   (dot != std::string_view::npos && equalsIgnoringCase(id.substr(dot + 1), name));
        });
    if (starting.size() > 1) narrow([](const DesktopEntry* e) { return !e->noDisplay; });
    // Zero or still several candidates give no answer.
    return starting.size() == 1 ? std::optional<DesktopEntry>(*starting.front()) : std::nullopt;
}

int DesktopEntries::filesRead() const {
    std::lock_guard lock(mutex_);
    return filesRead_;
}

}  // namespace platform::desktop
