#include "HiveloCore/Insights/MemoryAlertEvent.h"

#include "platform/json.h"
#include "platform/uuid.h"

#include <utility>

namespace hivelo {

MemoryAlertEvent::MemoryAlertEvent(MemoryAlertKind kind, platform::dates::TimePoint timestamp, std::string titleEN,
                                   std::string titleTR, std::string detailEN, std::string detailTR)
    : id(platform::newUUIDString()),
      kind(kind),
      timestamp(timestamp),
      titleEN(std::move(titleEN)),
      titleTR(std::move(titleTR)),
      detailEN(std::move(detailEN)),
      detailTR(std::move(detailTR)) {}

nlohmann::json MemoryAlertEvent::toJson(JSONDateStyle style) const {
    return {{"id", id},
            {"kind", hivelo::toJson(kind)},
            {"timestamp", encodeDate(timestamp, style)},
            {"titleEN", titleEN},
            {"titleTR", titleTR},
            {"detailEN", detailEN},
            {"detailTR", detailTR}};
}

MemoryAlertEvent MemoryAlertEvent::fromJson(const nlohmann::json& json, JSONDateStyle style) {
    using platform::json::DecodeError;
    using platform::json::require;
    if (!json.is_object()) throw DecodeError("alert event is not an object");
    MemoryAlertEvent event;
    event.id = requireUUID(json, "id");
    auto kind = memoryAlertKindFromJson(json.contains("kind") ? json["kind"] : nlohmann::json());
    if (!kind) throw DecodeError("unknown alert kind");
    event.kind = *kind;
    event.timestamp = requireDate(json, "timestamp", style);
    event.titleEN = require<std::string>(json, "titleEN");
    event.titleTR = require<std::string>(json, "titleTR");
    event.detailEN = require<std::string>(json, "detailEN");
    event.detailTR = require<std::string>(json, "detailTR");
    return event;
}

}  // namespace hivelo
