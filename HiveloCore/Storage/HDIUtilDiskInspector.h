#pragma once
// Which disk images are attached right now: one run of "hdiutil info -plist", read into
// records. Also the engine's one rule for comparing image and bundle paths. Keeps no state.
#include "HiveloCore/Storage/AttachedDiskImageInfo.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hivelo {

struct HDIUtilDiskInspector {
    HDIUtilDiskInspector() = delete;

    // The attached-image list could not be had (the tool did not start, failed, or printed no
    // property list). Never taken for "nothing attached": that would mount or create a second
    // copy of a disk that is there. English only.
    class QueryError : public std::runtime_error {
    public:
        explicit QueryError(const std::string& detail);
        const std::string& detail() const { return detail_; }

    private:
        std::string detail_;
    };

    // Standardised ("." and ".." resolved), symbolic links resolved as far as the path exists,
    // without a trailing "/".
    static std::string canonicalPath(const std::string& path);

    // Runs the tool once and returns its images in its order. Blocks while the tool runs.
    // Throws QueryError.
    static std::vector<AttachedDiskImageInfo> queryAttachedImages();

    // The records of a property list; empty when the bytes are no property list of the
    // expected shape. Never throws.
    static std::vector<AttachedDiskImageInfo> parseInfoPlist(std::string_view bytes);
    // As parseInfoPlist, but none where that gives an empty list for malformed input.
    static std::optional<std::vector<AttachedDiskImageInfo>> tryParseInfoPlist(std::string_view bytes);
};

}  // namespace hivelo
