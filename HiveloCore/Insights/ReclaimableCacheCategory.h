#pragma once
// One cache folder under the home folder whose contents can be rebuilt or downloaded again, with
// what it holds.
#include <cstdint>
#include <string>

namespace hivelo {

struct ReclaimableCacheCategory {
    std::string id;
    std::string titleEN;
    std::string titleTR;
    std::string path;  // absolute: the category's folder in the home folder or the caches folder
    std::int64_t sizeBytes = 0;  // allocated size of the regular files measured
    std::int64_t fileCount = 0;  // regular files measured
    std::string safeDescriptionEN;
    std::string safeDescriptionTR;

    bool operator==(const ReclaimableCacheCategory&) const = default;
};

}  // namespace hivelo
