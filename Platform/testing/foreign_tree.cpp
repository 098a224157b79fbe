/*
 * Supports tests that need files owned by another account. giveAway changes the owner of a whole
 * tree. treeListing turns a tree into sorted text lines, so two listings can be compared to show
 * that nothing in the tree changed.
 */
#include "Platform/testing/foreign_tree.h"

#include "Platform/testing/test_support.h"
#include "platform/sha256.h"

#include <algorithm>
#include <fmt/format.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::testing {

namespace fs = std::filesystem;

bool runsAsRoot() { return ::geteuid() == 0; }

void giveAway(const fs::path& root, std::uint32_t uid) {
    auto give = [uid](const fs::path& entry) {
        // lchown changes a link itself, and the recursive iterator does not descend through linked
        // folders. The first failure throws, with earlier entries already given away.
        if (::lchown(entry.c_str(), uid, uid) != 0) throw std::runtime_error("cannot give away " + entry.string());
    };
    give(root);
    for (const auto& entry : fs::recursive_directory_iterator(root)) give(entry.path());
}

std::vector<std::string> treeListing(const fs::path& root) {
    std::vector<std::string> lines;
    auto describe = [&](const fs::path& entry) {
        struct stat st{};
        if (::lstat(entry.c_str(), &st) != 0) throw std::runtime_error("cannot look at " + entry.string());
        const std::string name = entry == root ? std::string(".") : entry.lexically_relative(root).string();
        std::string what;
        if (S_ISDIR(st.st_mode)) what = "folder";
        else if (S_ISLNK(st.st_mode)) what = "link to " + fs::read_symlink(entry).string();
        else if (S_ISREG(st.st_mode)) {
            const std::string contents = readTextFile(entry);
            // Files of up to 256 bytes show their contents; larger ones show their size and
            // SHA-256 digest.
            what = contents.size() <= 256 ? "file \"" + contents + "\""
                                          : fmt::format("file of {} bytes, sha256 {}", contents.size(), sha256Hex(contents));
        }
        else what = "other";
        lines.push_back(fmt::format("{} {} uid {} gid {} mode {:o}", name, what, st.st_uid, st.st_gid, st.st_mode & 07777));
    };
    describe(root);
    for (const auto& entry : fs::recursive_directory_iterator(root)) describe(entry.path());
    // Sorting makes the result independent of directory iteration order.
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace platform::testing
