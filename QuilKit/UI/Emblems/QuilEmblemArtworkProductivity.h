#pragma once
// Emblems of the suite's productivity applications (identity cases 0 to 26).
#include "QuilKit/Foundation/QuilAppIdentity.h"
#include "QuilKit/UI/Emblems/QuilEmblemCanvas.h"
#include "QuilKit/UI/Emblems/QuilEmblemTone.h"

namespace quil::QuilEmblemArtworkProductivity {

// Draws the emblem of a case of this group and returns true; draws nothing and returns false for
// any other identity.
bool draw(QuilAppIdentity identity, QuilEmblemCanvas& canvas, const QuilEmblemTone& tone);

}  // namespace quil::QuilEmblemArtworkProductivity
