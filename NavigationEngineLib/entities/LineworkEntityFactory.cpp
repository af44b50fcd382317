/*
 * Turns a type code, flag bits and a cross-slope choice into a newly allocated entity of one
 * concrete class. CreateLineworkEntity picks the entity class, then control passes through
 * Layered, WithStations, WithElevations and WithIdentifier, each of which settles one layer as a
 * template argument and hands the flags on. Nothing is allocated until the last step, when the
 * whole type is known.
 */
#include "NavigationEngineLib/entities/LineworkEntityFactory.h"

#include <new>

#include "NavigationEngineLib/entities/16BitIDEntity.h"
#include "NavigationEngineLib/entities/ArcEntity.h"
#include "NavigationEngineLib/entities/GraphicalEntityWithCrossSlope.h"
#include "NavigationEngineLib/entities/GraphicalEntityWithElevation.h"
#include "NavigationEngineLib/entities/GraphicalEntityWithStationing.h"
#include "NavigationEngineLib/entities/LineEntity.h"
#include "NavigationEngineLib/entities/PointEntity.h"
#include "NavigationEngineLib/entities/PolygonEntity.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/entities/SmoothedPolylineEntity.h"
#include "NavigationEngineLib/entities/TextEntity.h"

namespace {

// The layers are chosen innermost first: cross slopes, stations, elevations, identifier; each of
// the sixteen outcomes per entity class is one fixed class.
template <typename T>
CGraphicalEntity* WithIdentifier(uint8_t flags) {
  // The nothrow form gives null instead of throwing when the entity's own allocation fails, and
  // that null reaches the caller unchanged.
  if ((flags & kLineworkHasIdentifier) != 0) return new (std::nothrow) C16BitIDEntity<T>;
  return new (std::nothrow) T;
}

template <typename T>
CGraphicalEntity* WithElevations(uint8_t flags) {
  if ((flags & kLineworkHasElevations) != 0) return WithIdentifier<CGraphicalEntityWithElevation<T>>(flags);
  return WithIdentifier<T>(flags);
}

template <typename T>
CGraphicalEntity* WithStations(uint8_t flags) {
  if ((flags & kLineworkHasStations) != 0) return WithElevations<CGraphicalEntityWithStationing<T>>(flags);
  return WithElevations<T>(flags);
}

template <typename T>
CGraphicalEntity* Layered(uint8_t flags, bool hasCrossSlopes) {
  // Both branches add a layer, so an entity without cross slopes still gets the null variant,
  // whereas an unset flag in the later steps adds nothing. With flags 0x03 and no cross slopes, a
  // line becomes elevations over stationing over null cross slopes over CLineEntity.
  if (hasCrossSlopes) return WithStations<CGraphicalEntityWithCrossSlope<T>>(flags);
  return WithStations<CGraphicalEntityWithNullCrossSlopes<T>>(flags);
}

}  // namespace

CGraphicalEntity* CreateLineworkEntity(int type, uint8_t flags, bool hasCrossSlopes) {
  switch (type) {
    case eLineworkLine: return Layered<CLineEntity>(flags, hasCrossSlopes);
    case eLineworkPolyline: return Layered<CPolylineEntity>(flags, hasCrossSlopes);
    case eLineworkPolygon: return Layered<CPolygonEntity>(flags, hasCrossSlopes);
    case eLineworkSmoothedPolyline: return Layered<CSmoothedPolylineEntity>(flags, hasCrossSlopes);
    case eLineworkArc: return Layered<CArcEntity>(flags, hasCrossSlopes);
    case eLineworkPoint: return Layered<CPointEntity>(flags, hasCrossSlopes);
    case eLineworkText: return Layered<CTextEntity>(flags, hasCrossSlopes);
    case eLineworkCircle: return Layered<CCircleEntity>(flags, hasCrossSlopes);
    // A code outside the enumeration, such as 8 or -1, ends here before anything is allocated.
    default: return nullptr;
  }
}
