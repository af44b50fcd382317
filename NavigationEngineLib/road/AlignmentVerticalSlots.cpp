/*
 * Gives the slot numbers, in the order BVC, EVC, previous EVC, that alignment_ComputeVertical
 * writes and alignment_ElevationAtStation reads; a change here must match the r indices used
 * there.
 */
#include "NavigationEngineLib/road/AlignmentVerticalSlots.h"

CVerticalSlots alignment_VerticalSlots(int32_t type) {
  switch (type) {
    case eAlignmentVerticalArc: return {3, 5, 9};
    case eAlignmentSymmetricParabola: return {5, 7, 9};
    case eAlignmentAsymmetricParabola: return {4, 6, 8};
    case eAlignmentVerticalPoint: return {0, 0, 2};
    default: return {0, 0, 0};
  }
}

double alignment_VerticalKey(const ALIGNMENT_NODE& node) {
  return node.record.r[node.type == eAlignmentVerticalStart ? 0 : alignment_VerticalSlots(node.type).m_nPrevious];
}
