#pragma once
// The few Unicode rules the kit's texts need (through ICU): full lower-casing, canonical
// composition, user-perceived characters, the alphanumerics set and localised ordering. Invalid UTF-8 is read as
// U+FFFD, so none of these fails. Texts beyond 256 MiB are cut there.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quil::unicode {

bool isValidUTF8(std::string_view text);

// Full case mapping of the root locale ("İ" becomes "i̇", "ẞ" becomes "ß").
std::string lowercased(std::string_view text);

// Canonical composition (NFC), so canonically equivalent texts compare equal byte for byte.
std::string composed(std::string_view text);

// Lower-cased and composed: the form in which two texts are compared ignoring letter case.
std::string caseFolded(std::string_view text);

// Bytes taken by the first user-perceived character (extended grapheme cluster); 0 for "".
std::size_t firstCharacterLength(std::string_view text);

// The first `count` user-perceived characters (all of the text when it has fewer).
std::string prefixCharacters(std::string_view text, std::size_t count);

// Only the letters, marks and digits (general categories L, M and N) of the text.
std::string alphanumericsOnly(std::string_view text);

// Orders two texts as a reader of `locale` would, ignoring letter case but not accents (ICU
// collation at secondary strength): negative when `a` comes first, 0 when they are equal under
// that rule, positive otherwise. An empty locale means the process's locale as ICU reads it from
// the environment, with the root rules in place of C/POSIX; a locale ICU does not know falls back
// to the root rules.
int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b, std::string_view locale = {});

// The number of user-perceived characters, counting no further than `limit`.
std::size_t characterCount(std::string_view text, std::size_t limit = SIZE_MAX);

// The text without white space and line breaks (Unicode White_Space) at either end. Invalid
// UTF-8 is never white space, so trimming stops there; texts of any length are trimmed whole.
std::string trimmedWhitespaceAndNewlines(std::string_view text);
// The same, as a view into `text`.
std::string_view trimmedWhitespaceAndNewlinesView(std::string_view text);

}  // namespace quil::unicode
