/*
 * Creates memory alert events with a fresh id and moves them to and from JSON through one shared
 * field table, so encoding and decoding always agree on keys and types.
 */
#include "HiveloCore/Insights/MemoryAlertEvent.h"

#include "platform/json_fields.h"
#include "platform/uuid.h"

#include <utility>

namespace hivelo {

namespace {
using platform::json::field;
using platform::json::recordCoding;
using platform::json::Rule;

// The same table drives both directions; Rule::required makes each listed key mandatory on decode,
// and the id field is marked for UUID handling.
constexpr auto kCoding = recordCoding<MemoryAlertEvent>(Rule::required,
    field("id", &MemoryAlertEvent::id).uuid(),
    field("kind", &MemoryAlertEvent::kind),
    field("timestamp", &MemoryAlertEvent::timestamp),
    field("titleEN", &MemoryAlertEvent::titleEN),
    field("titleTR", &MemoryAlertEvent::titleTR),
    field("detailEN", &MemoryAlertEvent::detailEN),
    field("detailTR", &MemoryAlertEvent::detailTR));
}  // namespace

// Each construction draws a new UUID, so two events built with equal kind, time and texts still
// compare unequal.
MemoryAlertEvent::MemoryAlertEvent(MemoryAlertKind kind, platform::dates::TimePoint timestamp, std::string titleEN,
                                   std::string titleTR, std::string detailEN, std::string detailTR)
    : id(platform::newUUIDString()),
      kind(kind),
      timestamp(timestamp),
      titleEN(std::move(titleEN)),
      titleTR(std::move(titleTR)),
      detailEN(std::move(detailEN)),
      detailTR(std::move(detailTR)) {}

// The date style decides how the timestamp is written, so fromJson must be given the same style to
// read it back.
nlohmann::json MemoryAlertEvent::toJson(JSONDateStyle style) const { return kCoding.encode(*this, {style}); }

MemoryAlertEvent MemoryAlertEvent::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    return kCoding.decode(json, {style});
}

}  // namespace hivelo
