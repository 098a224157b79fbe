/*
 * Filters a typed volume name character by character, skipping invalid UTF-8 and any character
 * that is neither alphanumeric nor "_" or "-", until 24 characters are kept.
 */
#include "HiveloCore/Storage/DiskVolumeName.h"

#include "QuilKit/Foundation/QuilUnicodeText.h"

namespace hivelo {

namespace {

// Bytes of the UTF-8 sequence a lead byte starts (1 for anything else).
std::size_t scalarLength(unsigned char lead) {
    // Continuation bytes and ASCII give 1. For example, 0xE2 gives 3 and 0xC3 gives 2.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

std::string filteredDiskVolumeName(std::string_view requested, std::string_view fallback) {
    std::string kept;
    std::size_t characters = 0;
    while (!requested.empty() && characters < kMaxDiskVolumeNameCharacters) {
        std::size_t length = quil::unicode::firstCharacterLength(requested);
        // A zero or overlong length takes the rest of the input as one character, so each pass
        // shortens `requested` and the loop ends.
        if (length == 0 || length > requested.size()) length = requested.size();
        const std::string_view character = requested.substr(0, length);
        requested.remove_prefix(length);
        // Invalid sequences are dropped and do not count toward the limit.
        if (!quil::unicode::isValidUTF8(character)) continue;
        bool keep = character == "_" || character == "-";
        if (!keep) {
            // Only the first scalar is tested. For example, "e" followed by a combining acute
            // passes on "e", and both scalars are appended as one character.
            const std::string_view first = character.substr(0, scalarLength(static_cast<unsigned char>(character[0])));
            keep = quil::unicode::alphanumericsOnly(first) == first;
        }
        if (keep) {
            kept.append(character);
            ++characters;
        }
    }
    // The fallback is returned as given, without filtering.
    return kept.empty() ? std::string(fallback) : kept;
}

}  // namespace hivelo
