/*
 * Builds the product's version texts from bundle information, falling back to a fixed value field
 * by field, with overloads that read this program's own bundle.
 */
#include "HiveloCore/Configuration/HiveloVersion.h"

#include <fmt/format.h>

namespace hivelo {

namespace {
// An absent value and an empty one both give the fallback; a text of only spaces counts as
// present.
std::string nonEmptyOr(const std::optional<std::string>& value, const char* fallback) {
    return value && !value->empty() ? *value : std::string(fallback);
}
}  // namespace

std::string HiveloVersion::shortVersion(const quil::QuilBundleInfo& info) {
    return nonEmptyOr(info.shortVersionString, fallbackShortVersion);
}

std::string HiveloVersion::buildNumber(const quil::QuilBundleInfo& info) {
    return nonEmptyOr(info.bundleVersion, fallbackBuildNumber);
}

std::string HiveloVersion::displayString(const quil::QuilBundleInfo& info) {
    // E.g. a short version "2.0" with no build number gives "v2.0 (114)".
    return fmt::format("v{} ({})", shortVersion(info), buildNumber(info));
}

std::string HiveloVersion::shortVersion() { return shortVersion(quil::QuilBundleInfo::mainBundle()); }
std::string HiveloVersion::buildNumber() { return buildNumber(quil::QuilBundleInfo::mainBundle()); }
std::string HiveloVersion::displayString() { return displayString(quil::QuilBundleInfo::mainBundle()); }

}  // namespace hivelo
