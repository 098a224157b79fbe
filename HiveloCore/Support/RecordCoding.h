#pragma once
// What the engine's records share in their coding: the two date forms of their JSON (the field
// tables themselves are platform/json_fields.h) and the bilingual texts of enumeration cases.
#include "platform/json_fields.h"

namespace hivelo {

// How a record's dates are written: engine state files use seconds since 2001-01-01 as a
// JSON number, the exported JSON report ISO 8601 text.
using JSONDateStyle = platform::json::DateStyle;

// One enumeration case's bilingual texts, in declaration order; the raw values are the
// enumeration's platform::RawValues table.
struct CaseTexts {
    const char* titleEN;
    const char* titleTR;
    const char* summaryEN = "";
    const char* summaryTR = "";
};

}  // namespace hivelo
