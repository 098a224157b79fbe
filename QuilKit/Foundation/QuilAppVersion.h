#pragma once
// The running application's version and build, and MAJOR.MINOR.PATCH versions with the
// release policy that allows only single +1 steps.
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quil {

class QuilSemVer;

enum class QuilVersionBumpKind { build, patch, minor, major };

inline constexpr std::array<QuilVersionBumpKind, 4> kAllQuilVersionBumpKinds{
    QuilVersionBumpKind::build, QuilVersionBumpKind::patch, QuilVersionBumpKind::minor, QuilVersionBumpKind::major};

std::string_view rawValue(QuilVersionBumpKind kind);
std::optional<QuilVersionBumpKind> versionBumpKindFromRawValue(std::string_view raw);
void to_json(nlohmann::json& json, QuilVersionBumpKind kind);
void from_json(const nlohmann::json& json, QuilVersionBumpKind& kind);  // throws on an unknown value

// What the application carries in place of a bundle's information dictionary. A missing
// value is a key the dictionary does not hold.
struct QuilBundleInfo {
    std::optional<std::string> shortVersionString;  // the marketing version
    std::optional<std::string> bundleVersion;       // the build number
    // This program's own version and build, as the build system stamped them.
    static QuilBundleInfo mainBundle();
};

struct QuilAppVersion {
    std::string shortVersion;
    std::string buildNumber;

    // Each value trimmed of white space and line breaks; the fallback (as passed) when it is
    // missing or empty after trimming.
    static QuilAppVersion current(const QuilBundleInfo& bundle, const std::string& fallbackVersion,
                                  const std::string& fallbackBuild);

    std::string tag() const;              // "v1.4.2"
    std::string detailedDisplay() const;  // "v1.4.2 (100)"
    std::optional<QuilSemVer> semVer() const;

    bool operator==(const QuilAppVersion&) const = default;
};

class QuilSemVer {
public:
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;

    QuilSemVer() = default;
    // Negative components become 0.
    QuilSemVer(std::int64_t major, std::int64_t minor, std::int64_t patch);

    // "1.2.3", "v1.2.3" or "V1.2.3", surrounded by any white space; none for anything else
    // (two or four parts, suffixes such as -beta or +7, negative or out-of-range numbers).
    static std::optional<QuilSemVer> parsing(std::string_view text);
    // As `parsing`, but throws QuilSemVerError::invalidFormat with the text as passed.
    static QuilSemVer parse(std::string_view text);

    QuilSemVer bumped(QuilVersionBumpKind kind) const;
    // Accepts only `from.bumped(kind)`; throws QuilSemVerError otherwise.
    static void validateTransition(const QuilSemVer& from, const QuilSemVer& to, QuilVersionBumpKind kind);

    std::string description() const;  // "2.0.13"

    nlohmann::json toJson() const;
    // Strict: all three keys must hold integers (taken as they are, negatives included).
    // Throws platform::json::DecodeError.
    static QuilSemVer fromJson(const nlohmann::json& json);

    bool operator==(const QuilSemVer&) const = default;
    auto operator<=>(const QuilSemVer&) const = default;  // major, then minor, then patch
};

class QuilSemVerError : public std::exception {
public:
    enum class Case { invalidFormat, downgradeNotAllowed, multiStepJumpBlocked, unexpectedBumpKind };

    static QuilSemVerError invalidFormat(std::string text);
    static QuilSemVerError downgradeNotAllowed(std::string from, std::string to);
    static QuilSemVerError multiStepJumpBlocked(std::string from, std::string to);
    static QuilSemVerError unexpectedBumpKind(QuilVersionBumpKind expected, std::string from, std::string to);

    Case kind() const { return case_; }
    const std::string& text() const { return text_; }  // invalidFormat
    const std::string& from() const { return from_; }
    const std::string& to() const { return to_; }
    QuilVersionBumpKind expected() const { return expected_; }  // unexpectedBumpKind

    // English in every interface language.
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const QuilSemVerError& other) const {
        return case_ == other.case_ && text_ == other.text_ && from_ == other.from_ && to_ == other.to_ &&
               expected_ == other.expected_;
    }

private:
    QuilSemVerError(Case c, std::string text, std::string from, std::string to, QuilVersionBumpKind expected);

    Case case_;
    std::string text_, from_, to_;
    QuilVersionBumpKind expected_;
    std::string description_;
};

}  // namespace quil

template <>
struct std::hash<quil::QuilSemVer> {
    std::size_t operator()(const quil::QuilSemVer& v) const noexcept {
        std::size_t h = std::hash<std::int64_t>{}(v.major);
        h = h * 1000003u ^ std::hash<std::int64_t>{}(v.minor);
        return h * 1000003u ^ std::hash<std::int64_t>{}(v.patch);
    }
};
