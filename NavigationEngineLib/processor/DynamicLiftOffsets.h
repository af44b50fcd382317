#pragma once
// Dynamic lift offsets of a road with a lift template: how far the blade tips are from the
// template's lift break lines across the road at the blade, and the two plan-view markers
// (element ids 2000 left, 2001 right) where the lift edges meet the blade's line. Computed on the
// navigation processor's thread from the latest machine position no older than 1000 ms; every
// computation gives both records, or their empty forms (no offsets, an empty marker set that
// replaces the markers shown).

#include <memory>

#include "host/win/WinTypes.h"

class CDesignLocationHandle;
class CDynamicLiftOffsets;
class CMachinePosition;
class CNavigationEngine;
class CPlanViewDesignEntities;
struct CVerticalGuidanceValues;

struct CDynamicLiftOffsetRecords {
  std::shared_ptr<CDynamicLiftOffsets> m_pOffsets;
  std::shared_ptr<CPlanViewDesignEntities> m_pMarkers;
};

constexpr DWORD kDynamicLiftPositionAgeMs = 1000;
constexpr int kLeftLiftMarkerID = 2000;
constexpr int kRightLiftMarkerID = 2001;

// The empty forms: both offsets 1e308 and an empty marker set of kind 2.
CDynamicLiftOffsetRecords MakeEmptyDynamicLiftOffsets();

// The records for the latest position (null: too old or none); `focusHandle` is the design
// location handle of the focus point, which holds the road's bearing at the blade.
CDynamicLiftOffsetRecords ComputeDynamicLiftOffsets(CNavigationEngine& engine, CDesignLocationHandle* focusHandle,
                                                    const std::shared_ptr<const CMachinePosition>& latest,
                                                    const CVerticalGuidanceValues& values, double bladeWidth);
