#pragma once
// The product's version strings, from the program's bundle information with fixed fallbacks.
#include "QuilKit/Foundation/QuilAppVersion.h"

#include <string>

namespace hivelo {

struct HiveloVersion {
    HiveloVersion() = delete;

    static constexpr const char* fallbackShortVersion = "1.5.1";
    static constexpr const char* fallbackBuildNumber = "114";

    // The bundle's value when it is a non-empty text, else the fallback. The overloads without
    // an argument read this program's own bundle information.
    static std::string shortVersion();
    static std::string shortVersion(const quil::QuilBundleInfo& info);
    static std::string buildNumber();
    static std::string buildNumber(const quil::QuilBundleInfo& info);
    // "v1.5.1 (114)".
    static std::string displayString();
    static std::string displayString(const quil::QuilBundleInfo& info);
};

}  // namespace hivelo
