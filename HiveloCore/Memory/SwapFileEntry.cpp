/*
 * Builds swap file records keyed by their path and codes them as JSON through one strict field
 * table. The caller's date style is passed through to modifiedAt.
 */
#include "HiveloCore/Memory/SwapFileEntry.h"

namespace hivelo {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// Optional, but a date that is present must be one.
constexpr auto kCoding = recordCoding<SwapFileEntry>(Rule::required,                          //
                                                     field("id", &SwapFileEntry::id),          //
                                                     field("name", &SwapFileEntry::name),      //
                                                     field("path", &SwapFileEntry::path),      //
                                                     field("sizeBytes", &SwapFileEntry::sizeBytes),
                                                     field("modifiedAt", &SwapFileEntry::modifiedAt));
}  // namespace

// As with the volume record, id must copy path before path is moved, which holds only while id is
// declared ahead of path.
SwapFileEntry::SwapFileEntry(std::string name, std::string path, std::int64_t sizeBytes,
                             std::optional<platform::dates::TimePoint> modifiedAt)
    : id(path), name(std::move(name)), path(std::move(path)), sizeBytes(sizeBytes), modifiedAt(modifiedAt) {}

nlohmann::json SwapFileEntry::toJson(JSONDateStyle style) const { return kCoding.encode(*this, {style}); }

SwapFileEntry SwapFileEntry::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    return kCoding.decode(json, {style});
}

}  // namespace hivelo
