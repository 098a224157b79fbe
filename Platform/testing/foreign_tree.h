#pragma once
// Another user's folders for the tests of a run as root: a tree given away to an account that is
// not root, and a listing of a tree (owners, modes, contents) that shows any change made to it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::testing {

// "nobody" on Debian: an account that is not root and owns nothing of its own.
inline constexpr std::uint32_t kOtherUID = 65534;

// Only root may act in other users' folders; the rule for that case is tested only as root.
bool runsAsRoot();

// Gives `root` and everything below it to `uid` (its group too); links themselves, not what
// they lead to.
void giveAway(const std::filesystem::path& root, std::uint32_t uid = kOtherUID);

// One line per entry of `root` and below, sorted: its path below `root`, kind, owner, group and
// permission bits, and a file's contents (a large one's size and digest) or a link's target.
std::vector<std::string> treeListing(const std::filesystem::path& root);

}  // namespace platform::testing
