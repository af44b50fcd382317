#pragma once
// Where a vertical element's record keeps its stations: the slots of the BVC, EVC and
// previous-EVC stations (each followed by its elevation), and the station where the stations the
// element governs begin. The vertical alignment and the element search both read them.

#include <cstdint>

#include "NavigationEngineLib/road/Alignment.h"

struct CVerticalSlots {
  int m_nBVC, m_nEVC, m_nPrevious;
};
// All 0 for a type that is no vertical element with such stations.
CVerticalSlots alignment_VerticalSlots(int32_t type);
// The previous-EVC station of a vertical element (the start station of the vertical start).
double alignment_VerticalKey(const ALIGNMENT_NODE& node);
