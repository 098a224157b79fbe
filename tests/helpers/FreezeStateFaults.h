#pragma once
// Ways the frozen-process file can be broken, for every program that freezes through the
// freeze service: the command-line tool's tests, the service's own, and the application's.
// Each case plants its fault where a state file holding `records` (a JSON array of records of
// stopped processes) would be, and says what the next freeze must do about it.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace freezefaults {

namespace fs = std::filesystem;

enum class Outcome {
    // The freeze fails with an error naming the file, nothing is stopped or written, and what
    // was planted is left as it was. So does a thaw, which resumes nothing.
    fails,
    // As fails, but a thaw first resumes the processes the file's records name (the file is
    // read without the lock), then fails naming the file, as it cannot remove the records.
    failsAfterThawing,
    // The file is renamed aside unread ("frozen_pids.json.<tag>-<stamp>", byte for byte, a
    // regular file of ours made private), the user is told, and the freeze goes on.
    setAside,
    // As setAside, and the good records of the file are kept in the new one.
    setAsideKeepingGoodRecords,
};

struct Fault {
    const char* name;
    Outcome outcome;
    const char* asideTag;  // "refused" or "corrupt" where the file is set aside
    // Plants the fault for `stateFile`. Returns why the case cannot run here, or nothing.
    std::function<std::optional<std::string>(const fs::path& stateFile, const std::string& records)> plant;
};

inline void writeBytes(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::optional<std::string> withMode(const fs::path& file, const std::string& records, mode_t mode) {
    writeBytes(file, records);
    ::chmod(file.c_str(), mode);
    return std::nullopt;
}

// Larger than the service reads (16 MiB), but still the same records.
inline std::string oversized(const std::string& records) { return records + std::string(16 * 1024 * 1024, ' '); }

// The bad element the service must skip while keeping the others.
inline std::string withBadElement(const std::string& records) {
    const auto close = records.rfind(']');
    const bool empty = records.find('{') == std::string::npos;
    return records.substr(0, close) + (empty ? "" : ",") + R"({"id":5,"pid":"five"},{"id":1,"pid":1,"groupID":"g",)" +
           R"("appName":"init","frozenAt":1.0,"memoryAtFreezeBytes":0}])";
}

inline const std::vector<Fault>& stateFileFaults() {
    static const std::vector<Fault> faults{
        {"the state file is a folder", Outcome::fails, "",
         [](const fs::path& file, const std::string&) -> std::optional<std::string> {
             writeBytes(file / "inside", "x");
             return std::nullopt;
         }},
        {"the Hivelo folder is a file", Outcome::fails, "",
         [](const fs::path& file, const std::string&) -> std::optional<std::string> {
             writeBytes(file.parent_path(), "not a folder");
             return std::nullopt;
         }},
        {"the lock is a folder", Outcome::failsAfterThawing, "",
         [](const fs::path& file, const std::string& records) -> std::optional<std::string> {
             writeBytes(file, records);
             ::chmod(file.c_str(), 0600);
             fs::create_directories(fs::path(file.string() + ".lock"));
             return std::nullopt;
         }},
        {"the lock is a symbolic link", Outcome::failsAfterThawing, "",
         [](const fs::path& file, const std::string& records) -> std::optional<std::string> {
             writeBytes(file, records);
             ::chmod(file.c_str(), 0600);
             writeBytes(file.parent_path() / "elsewhere.lock", "");
             fs::create_symlink(file.parent_path() / "elsewhere.lock", fs::path(file.string() + ".lock"));
             return std::nullopt;
         }},
        {"world-writable", Outcome::setAside, "refused",
         [](const fs::path& file, const std::string& records) { return withMode(file, records, 0666); }},
        {"group-writable", Outcome::setAside, "refused",
         [](const fs::path& file, const std::string& records) { return withMode(file, records, 0620); }},
        {"a symbolic link", Outcome::setAside, "refused",
         [](const fs::path& file, const std::string& records) -> std::optional<std::string> {
             const fs::path target = file.parent_path() / "elsewhere.json";
             withMode(target, records, 0600);
             fs::create_symlink(target, file);
             return std::nullopt;
         }},
        {"another owner's", Outcome::setAside, "refused",
         [](const fs::path& file, const std::string& records) -> std::optional<std::string> {
             withMode(file, records, 0600);
             if (::geteuid() != 0) return "only root can give a file to another user";
             if (::chown(file.c_str(), 65534, 65534) != 0) return "chown to 65534 failed";
             return std::nullopt;
         }},
        {"over the size cap", Outcome::setAside, "refused",
         [](const fs::path& file, const std::string& records) { return withMode(file, oversized(records), 0600); }},
        {"not JSON", Outcome::setAside, "corrupt",
         [](const fs::path& file, const std::string&) { return withMode(file, "not json", 0600); }},
        {"an object, not an array", Outcome::setAside, "corrupt",
         [](const fs::path& file, const std::string&) { return withMode(file, R"({"pid":5})", 0600); }},
        {"one bad element among good ones", Outcome::setAsideKeepingGoodRecords, "corrupt",
         [](const fs::path& file, const std::string& records) {
             return withMode(file, withBadElement(records), 0600);
         }},
    };
    return faults;
}

// The files set aside beside `stateFile` under `tag`.
inline std::vector<fs::path> asideFiles(const fs::path& stateFile, const std::string& tag) {
    std::vector<fs::path> found;
    std::error_code ec;
    const std::string prefix = stateFile.filename().string() + "." + tag + "-";
    for (fs::directory_iterator it(stateFile.parent_path(), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with(prefix)) found.push_back(it->path());
    return found;
}

// What was planted, to compare the set-aside copy with: the bytes of a file, or the target of
// a link.
inline std::string plantedIdentity(const fs::path& file) {
    std::error_code ec;
    const auto status = fs::symlink_status(file, ec);
    if (fs::is_symlink(status)) return "link to " + fs::read_symlink(file, ec).string();
    if (fs::is_directory(status)) return "a folder";
    return readBytes(file);
}

// The temporary files a killed writer may leave beside the state file.
inline std::vector<fs::path> temporaryFiles(const fs::path& stateFile) {
    std::vector<fs::path> found;
    std::error_code ec;
    const std::string prefix = "." + stateFile.filename().string() + ".tmp-";
    for (fs::directory_iterator it(stateFile.parent_path(), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with(prefix)) found.push_back(it->path());
    return found;
}

}  // namespace freezefaults
