/*
 * Resolves per-user folders the XDG way: an absolute environment variable wins, otherwise a folder
 * under home, and home comes from HOME or the password database. Also locates the executable and
 * its resources and the mount roots for volumes. It also finds a private temporary folder, created
 * once and reused while it is still a folder owned by the effective user with no group or other
 * permissions.
 */
#include "platform/paths.h"

#include "platform/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::paths {
namespace {

std::optional<path> absoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    // Empty or relative values count as unset, e.g. XDG_CONFIG_HOME=config falls back to
    // ~/.config.
    if (!v || !*v) return std::nullopt;
    path p(v);
    if (!p.is_absolute()) return std::nullopt;  // XDG says relative values are ignored
    return p;
}

std::optional<path> underHome(const char* env, const char* relative) {
    if (auto p = absoluteEnv(env)) return p;
    path h = home();
    if (h.empty()) return std::nullopt;
    return h / relative;
}

bool isPrivateFolderOfOurs(const path& p) {
    struct stat st{};
    // lstat does not follow a symlink at p, so a link fails the test; the folder must belong to
    // the effective user and grant nothing to group or others.
    if (lstat(p.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0077) == 0;
}

}  // namespace

path home() {
    if (auto h = absoluteEnv("HOME")) return *h;
    std::vector<char> buf(16384);
    struct passwd pw{};
    struct passwd* result = nullptr;
    // getpwuid_r needs a caller buffer; without an entry the result is an empty path, which
    // underHome turns into nullopt.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
        return path(result->pw_dir);
    return {};
}

std::optional<path> dataHome() { return underHome("XDG_DATA_HOME", ".local/share"); }
std::optional<path> configHome() { return underHome("XDG_CONFIG_HOME", ".config"); }
std::optional<path> cacheHome() { return underHome("XDG_CACHE_HOME", ".cache"); }

std::optional<path> runtimeDirectory() {
    auto p = absoluteEnv("XDG_RUNTIME_DIR");
    if (!p) return std::nullopt;
    struct stat st{};
    // Unlike the other XDG folders, this one must already exist, be a directory and belong to the
    // effective user; stat follows links here.
    if (stat(p->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return std::nullopt;
    return p;
}

std::optional<path> applicationSupportDirectory() { return dataHome(); }

std::vector<path> applicationDirectories() {
    std::vector<path> folders;
    if (auto data = dataHome()) folders.push_back(*data / "applications");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An unset or empty XDG_DATA_DIRS uses the default list.
    std::string_view list = dirs && *dirs ? dirs : "/usr/local/share/:/usr/share/";
    while (true) {
        const std::size_t colon = list.find(':');
        const std::string_view entry = list.substr(0, colon);
        path p(entry);
        // Empty and relative entries are skipped, e.g. "/a::rel:/b" adds /a/applications and
        // /b/applications after the user's own folder.
        if (!entry.empty() && p.is_absolute()) folders.push_back(p / "applications");
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return folders;
}

path privateTemporaryDirectory() {
    static std::mutex mutex;
    static path chosen;
    std::lock_guard lock(mutex);
    // The cached choice is checked again on every call, so a folder removed or altered since then
    // is replaced.
    if (!chosen.empty() && isPrivateFolderOfOurs(chosen)) return chosen;
    if (auto rt = runtimeDirectory()) {
        path p = *rt / "hivelo";
        // EEXIST is accepted because the ownership and mode check that follows decides whether an
        // existing folder may be used.
        if (mkdir(p.c_str(), 0700) == 0 || errno == EEXIST) {
            if (isPrivateFolderOfOurs(p)) return chosen = p;
        }
    }
    path base = absoluteEnv("TMPDIR").value_or(path("/tmp"));
    // Root with another user's TMPDIR (sudo -E) makes no folder of its own in theirs.
    if (foreignFolder(base)) base = "/tmp";
    std::string templ = (base / "hivelo-XXXXXX").string();
    // mkdtemp fills in the Xs in place and creates the folder with mode 0700; if that fails under
    // the chosen base, /tmp is tried.
    if (mkdtemp(templ.data())) return chosen = path(templ);
    templ = "/tmp/hivelo-XXXXXX";
    if (mkdtemp(templ.data())) return chosen = path(templ);
    return chosen = base;  // last resort; callers still write with O_EXCL|O_NOFOLLOW
}

path hiveloFolder(const std::optional<path>& base) { return (base ? *base : privateTemporaryDirectory()) / "Hivelo"; }

path executablePath() {
    std::error_code ec;
    path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? path() : p;
}

path executableDirectory() { return executablePath().parent_path(); }

bool runningFromBuildTree() {
#ifdef HIVELO_BINARY_DIR
    std::string exe = executablePath().string();
    std::string build = HIVELO_BINARY_DIR;
    // The executable must lie inside the build folder, so the character right after the prefix
    // must be "/"; a sibling such as build2 does not match.
    return !build.empty() && exe.size() > build.size() && exe.compare(0, build.size(), build) == 0 &&
           exe[build.size()] == '/';
#else
    return false;
#endif
}

std::optional<path> sourceTreeDirectory() {
#ifdef HIVELO_SOURCE_DIR
    if (runningFromBuildTree()) return path(HIVELO_SOURCE_DIR);
#endif
    return std::nullopt;
}

std::optional<path> resourcesDirectory() {
    std::error_code ec;
    // The installed layout puts resources in share/<name> beside the executable's folder; the
    // source tree is tried only when running from the build tree.
    path installed = executableDirectory().parent_path() / "share" / "hivelo";
    if (std::filesystem::is_directory(installed, ec)) return installed;
    if (auto src = sourceTreeDirectory()) {
        path r = *src / "resources";
        if (std::filesystem::is_directory(r, ec)) return r;
    }
    return std::nullopt;
}

// volumesRoots returns one or two entries, so front() always has one.
path volumesRoot() { return volumesRoots().front(); }

std::vector<path> volumesRoots() {
    // The override variable, when set to an absolute path, replaces both default roots.
    if (auto p = absoluteEnv("NIVARO_VOLUMES_ROOT")) return {*p};
    return volumesRootsBelow("/");
}

std::vector<path> volumesRootsBelow(const path& systemRoot) {
    const std::string user = userName();
    // Debian's and Ubuntu's udisks2 first: it is where the disk-image stand-in mounts.
    return {systemRoot / "media" / user, systemRoot / "run" / "media" / user};
}

std::string userName() {
    std::vector<char> buf(16384);
    struct passwd pw{};
    struct passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_name)
        return result->pw_name;
    // Falls back to $USER and then to the numeric uid as text.
    if (const char* u = std::getenv("USER"); u && *u) return u;
    return std::to_string(getuid());
}

}  // namespace platform::paths
