#pragma once
// Emblems of the suite's media applications (identity cases 27 to 42). The group has no router of
// its own: the emblem renderer asks for a case's drawing and paints case 30 itself.
#include "QuilKit/Foundation/QuilAppIdentity.h"
#include "QuilKit/UI/Emblems/QuilEmblemCanvas.h"
#include "QuilKit/UI/Emblems/QuilEmblemTone.h"

namespace quil::QuilEmblemArtworkMedia {

using Drawing = void (*)(QuilEmblemCanvas& canvas, const QuilEmblemTone& tone);

// The drawing of cases 27 to 29 and 31 to 42; null for case 30 and for every other identity.
Drawing drawing(QuilAppIdentity identity);

}  // namespace quil::QuilEmblemArtworkMedia
