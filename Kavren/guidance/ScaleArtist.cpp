/*
 * Gives the shared artist a callback that reads the distance unit setting when called.
 */
#include "Kavren/guidance/ScaleArtist.h"

#include "Kavren/settings/PavingKeys.h"

namespace kavren {

CScaleArtist::CScaleArtist(CCanvasUnion* canvas, TraceCategory* trace)
    : CScaleArtistBase(canvas, trace, [] { return static_cast<int>(GetPavingKeys().UnitsDistance.Get()); }) {}

}  // namespace kavren
