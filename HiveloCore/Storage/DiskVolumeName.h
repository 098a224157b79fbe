#pragma once
// The volume name made from what the user typed, for virtual disks and RAM disks alike: only
// letters, numbers, "_" and "-" survive (so the name is always one plain path component).
#include <cstddef>
#include <string>
#include <string_view>

namespace hivelo {

inline constexpr std::size_t kMaxDiskVolumeNameCharacters = 24;

// Keeps, in order, the characters whose first scalar is a letter, mark or number in the Unicode
// sense (accented and Turkish letters, other scripts' digits), and "_" and "-"; cuts the result to
// 24 characters; gives `fallback` when nothing is left.
std::string filteredDiskVolumeName(std::string_view requested, std::string_view fallback);

}  // namespace hivelo
