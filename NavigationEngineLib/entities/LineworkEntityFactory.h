#pragma once
// Makes the entity a linework record describes, before its body is read: the entity class of the
// record's type code wrapped in exactly the attribute layers whose values the record carries.

#include <cstdint>

#include "NavigationEngineLib/entities/GraphicalEntity.h"

// Record type codes (they differ from CGraphicalEntity::EType).
enum ELineworkEntityType : int {
  eLineworkLine = 0,
  eLineworkPolyline = 1,
  eLineworkPolygon = 2,
  eLineworkSmoothedPolyline = 3,
  eLineworkArc = 4,
  eLineworkPoint = 5,
  eLineworkText = 6,
  eLineworkCircle = 7,
};

// Record flag bits; the others are not the factory's.
constexpr uint8_t kLineworkHasElevations = 0x01;
constexpr uint8_t kLineworkHasStations = 0x02;
constexpr uint8_t kLineworkHasIdentifier = 0x04;

// A new entity (count 1), or null when the type code is not one of the eight or memory runs out.
CGraphicalEntity* CreateLineworkEntity(int type, uint8_t flags, bool hasCrossSlopes);
