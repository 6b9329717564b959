// The viewport drawing of the debug locator: a draw override that, on every refresh, repeats the
// linked deformer's island fit (and, when asked, its solver) and draws island centres, axis
// arrows, collision shape outlines, spacing edges, the solver's contacts and its corrections.
#pragma once

#include <maya/MObject.h>
#include <maya/MPxDrawOverride.h>

namespace vorlan {

// The creator registered for the locator's draw classification.
MHWRender::MPxDrawOverride* createDebugDrawOverride(const MObject& locator);

}  // namespace vorlan
