/*
 * Reads an application's version and build, parses and compares MAJOR.MINOR.PATCH versions, and
 * requires a release to move up by exactly one step of the requested kind. QuilAppVersion::current
 * takes the bundle's strings, trimmed, or the fallbacks, and semVer() passes the short version to
 * QuilSemVer::parsing. parse() turns a failed parse into a QuilSemVerError, and
 * validateTransition() checks a pair of versions against bumped() and throws one of three error
 * cases. Arithmetic stays within the signed 64-bit range: parsing rejects values beyond it, and
 * bumping stops at its top.
 */
#include "QuilKit/Foundation/QuilAppVersion.h"

#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/json_fields.h"

#include <charconv>
#include <fmt/format.h>
#include <limits>
#include <vector>

namespace quil {
namespace {

std::string valueOrFallback(const std::optional<std::string>& value, const std::string& fallback) {
    // A missing value, or one that trims to empty, gives the fallback; otherwise the trimmed text
    // is used, so " 2.1.0\n" gives "2.1.0".
    if (!value) return fallback;
    std::string_view trimmed = unicode::trimmedWhitespaceAndNewlinesView(*value);
    return trimmed.empty() ? fallback : std::string(trimmed);
}

// A whole piece as a decimal integer with an optional sign, within the signed 64-bit range.
std::optional<std::int64_t> readInteger(std::string_view piece) {
    bool negative = false;
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
        negative = piece.front() == '-';
        piece.remove_prefix(1);
    }
    // A digit must follow any sign, which rejects "", "+" and "-". from_chars into an unsigned
    // type reads digits only.
    if (piece.empty() || piece.front() < '0' || piece.front() > '9') return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), magnitude);
    // The whole piece must be digits, so "1a" and "1 " fail, and a value beyond 64 bits fails with
    // result_out_of_range.
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    constexpr auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative) {
        if (magnitude > maxPositive) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maxPositive + 1) return std::nullopt;
    // -9223372036854775808 has a magnitude one above the positive maximum and cannot be negated as
    // int64, so the minimum is returned directly.
    if (magnitude == maxPositive + 1) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

// +1 that stops at the top of the range instead of overflowing.
std::int64_t plusOne(std::int64_t value) {
    // For example, bumping a major of INT64_MAX leaves it at INT64_MAX.
    return value == std::numeric_limits<std::int64_t>::max() ? value : value + 1;
}

// `to - from >= 2`, without overflow for any pair of components.
bool atLeastTwoAbove(std::int64_t to, std::int64_t from) {
    // Unsigned subtraction gives the true distance once to > from. For example, from -5 to 3 gives
    // 8, and from INT64_MIN to INT64_MAX gives 2^64-1, with no signed overflow.
    return to > from && static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from) >= 2;
}

}  // namespace

// MARK: - Bump kind

std::string_view rawValue(QuilVersionBumpKind kind) {
    switch (kind) {
        case QuilVersionBumpKind::build: return "build";
        case QuilVersionBumpKind::patch: return "patch";
        case QuilVersionBumpKind::minor: return "minor";
        case QuilVersionBumpKind::major: return "major";
    }
    return "build";
}

std::optional<QuilVersionBumpKind> versionBumpKindFromRawValue(std::string_view raw) {
    for (auto kind : kAllQuilVersionBumpKinds)
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

void to_json(nlohmann::json& json, QuilVersionBumpKind kind) { json = std::string(rawValue(kind)); }

void from_json(const nlohmann::json& json, QuilVersionBumpKind& kind) {
    // Only the four exact raw values decode; any other value throws DecodeError.
    auto decoded = json.is_string() ? versionBumpKindFromRawValue(json.get_ref<const std::string&>()) : std::nullopt;
    if (!decoded) throw platform::json::DecodeError("not a version bump kind");
    kind = *decoded;
}

// MARK: - Application version

QuilBundleInfo QuilBundleInfo::mainBundle() { return QuilBundleInfo{HIVELO_VERSION, HIVELO_BUILD_NUMBER}; }

QuilAppVersion QuilAppVersion::current(const QuilBundleInfo& bundle, const std::string& fallbackVersion,
                                       const std::string& fallbackBuild) {
    return QuilAppVersion{valueOrFallback(bundle.shortVersionString, fallbackVersion),
                          valueOrFallback(bundle.bundleVersion, fallbackBuild)};
}

std::string QuilAppVersion::tag() const { return "v" + shortVersion; }

// For example, short version 2.1.0 with build 57 gives "v2.1.0 (57)".
std::string QuilAppVersion::detailedDisplay() const { return "v" + shortVersion + " (" + buildNumber + ")"; }

// Empty when the short version is not exactly three numeric parts; "2.1", for example, gives none.
std::optional<QuilSemVer> QuilAppVersion::semVer() const { return QuilSemVer::parsing(shortVersion); }

// MARK: - Semantic version

// Assigned in the body: glibc's <sys/sysmacros.h> defines function-like major() and minor().
QuilSemVer::QuilSemVer(std::int64_t majorValue, std::int64_t minorValue, std::int64_t patchValue) {
    // A negative component passed here becomes 0.
    major = majorValue < 0 ? 0 : majorValue;
    minor = minorValue < 0 ? 0 : minorValue;
    patch = patchValue < 0 ? 0 : patchValue;
}

std::optional<QuilSemVer> QuilSemVer::parsing(std::string_view text) {
    std::string_view rest = unicode::trimmedWhitespaceAndNewlinesView(text);
    // Leading and trailing white space and one leading 'v' or 'V' are ignored, so " v1.2.3" parses
    // as 1.2.3.
    if (!rest.empty() && (rest.front() == 'v' || rest.front() == 'V')) rest.remove_prefix(1);

    std::vector<std::string_view> pieces;
    for (;;) {
        auto dot = rest.find('.');
        pieces.push_back(rest.substr(0, dot));
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    if (pieces.size() != 3) return std::nullopt;

    std::int64_t numbers[3];
    for (std::size_t i = 0; i < 3; ++i) {
        auto n = readInteger(pieces[i]);
        // readInteger accepts a sign, so "+1.2.3" parses while "-1.2.3" is rejected here.
        if (!n || *n < 0) return std::nullopt;
        numbers[i] = *n;
    }
    return QuilSemVer(numbers[0], numbers[1], numbers[2]);
}

QuilSemVer QuilSemVer::parse(std::string_view text) {
    if (auto v = parsing(text)) return *v;
    // The error carries the text as given, before trimming.
    throw QuilSemVerError::invalidFormat(std::string(text));
}

QuilSemVer QuilSemVer::bumped(QuilVersionBumpKind kind) const {
    // build returns the version unchanged, while minor and major reset the lower parts. From
    // 1.4.7, patch gives 1.4.8, minor gives 1.5.0 and major gives 2.0.0.
    switch (kind) {
        case QuilVersionBumpKind::build: return *this;
        case QuilVersionBumpKind::patch: return QuilSemVer(major, minor, plusOne(patch));
        case QuilVersionBumpKind::minor: return QuilSemVer(major, plusOne(minor), 0);
        case QuilVersionBumpKind::major: return QuilSemVer(plusOne(major), 0, 0);
    }
    return *this;
}

void QuilSemVer::validateTransition(const QuilSemVer& from, const QuilSemVer& to, QuilVersionBumpKind kind) {
    // A lower target is reported as a downgrade before the kind is looked at.
    if (to < from) throw QuilSemVerError::downgradeNotAllowed(from.description(), to.description());
    // Only the exact bump of the requested kind is accepted, so an unchanged version passes only
    // for build.
    if (to == from.bumped(kind)) return;
    // From 1.4.7 with kind patch, the targets 1.4.9, 1.6.0 and 3.0.0 are multi-step jumps. 1.5.0
    // and 2.0.0 are single steps of another kind and end as unexpectedBumpKind.
    if (atLeastTwoAbove(to.major, from.major) || (to.major == from.major && atLeastTwoAbove(to.minor, from.minor)) ||
        (to.major == from.major && to.minor == from.minor && atLeastTwoAbove(to.patch, from.patch)))
        throw QuilSemVerError::multiStepJumpBlocked(from.description(), to.description());
    throw QuilSemVerError::unexpectedBumpKind(kind, from.description(), to.description());
}

// For example, "1.4.7".
std::string QuilSemVer::description() const { return fmt::format("{}.{}.{}", major, minor, patch); }

namespace {
using platform::json::field;
// All three keys are required when decoding.
constexpr auto kSemVerCoding = platform::json::recordCoding<QuilSemVer>(
    platform::json::Rule::required, field("major", &QuilSemVer::major), field("minor", &QuilSemVer::minor),
    field("patch", &QuilSemVer::patch));
}  // namespace

nlohmann::json QuilSemVer::toJson() const { return kSemVerCoding.encode(*this); }

QuilSemVer QuilSemVer::fromJson(const nlohmann::json& json) { return kSemVerCoding.decode(json); }

// MARK: - Errors

QuilSemVerError::QuilSemVerError(Case c, std::string text, std::string from, std::string to,
                                 QuilVersionBumpKind expected)
    : case_(c), text_(std::move(text)), from_(std::move(from)), to_(std::move(to)), expected_(expected) {
    // The message is built once, from this case's fields; fields the case does not use stay empty.
    switch (case_) {
        case Case::invalidFormat:
            description_ = "Invalid SemVer 2.0.0 string: '" + text_ + "' (expected MAJOR.MINOR.PATCH).";
            break;
        case Case::downgradeNotAllowed:
            description_ = "Version downgrade blocked: " + from_ + " -> " + to_ + ".";
            break;
        case Case::multiStepJumpBlocked:
            description_ = "Multi-step version jump blocked by Nivaro policy: " + from_ + " -> " + to_ +
                           ". Only +1 increments are permitted.";
            break;
        case Case::unexpectedBumpKind:
            description_ = "Transition " + from_ + " -> " + to_ + " does not match requested '" +
                           std::string(rawValue(expected_)) + "' bump.";
            break;
    }
}

QuilSemVerError QuilSemVerError::invalidFormat(std::string text) {
    // expected_ is read only by the unexpectedBumpKind message, so the other cases pass build.
    return QuilSemVerError(Case::invalidFormat, std::move(text), {}, {}, QuilVersionBumpKind::build);
}

QuilSemVerError QuilSemVerError::downgradeNotAllowed(std::string from, std::string to) {
    return QuilSemVerError(Case::downgradeNotAllowed, {}, std::move(from), std::move(to), QuilVersionBumpKind::build);
}

QuilSemVerError QuilSemVerError::multiStepJumpBlocked(std::string from, std::string to) {
    return QuilSemVerError(Case::multiStepJumpBlocked, {}, std::move(from), std::move(to), QuilVersionBumpKind::build);
}

QuilSemVerError QuilSemVerError::unexpectedBumpKind(QuilVersionBumpKind expected, std::string from, std::string to) {
    return QuilSemVerError(Case::unexpectedBumpKind, {}, std::move(from), std::move(to), expected);
}

}  // namespace quil
