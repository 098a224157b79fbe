#pragma once
// Emblems of the suite's system and network applications (identity cases 43 to 75), Hivelo's
// memory chip among them.
#include "QuilKit/Foundation/QuilAppIdentity.h"
#include "QuilKit/UI/Emblems/QuilEmblemCanvas.h"
#include "QuilKit/UI/Emblems/QuilEmblemTone.h"

namespace quil::QuilEmblemArtworkSystemNet {

// Draws the emblem of a case of this group and returns true; draws nothing and returns false for
// any other identity.
bool draw(QuilAppIdentity identity, QuilEmblemCanvas& canvas, const QuilEmblemTone& tone);

}  // namespace quil::QuilEmblemArtworkSystemNet
