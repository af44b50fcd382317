#pragma once
// Horizontal guidance and stationing of one machine position, on the navigation processor's
// thread: how far the guidance point is across the guidance line (the engine's own line, or the
// operator's guidable line), the distances of the blade tips to the nearest features across the
// blade (road template breaks, or named alignments), the heading hysteresis, the grader's
// sideshift status, and the station and offset of the focus point.
//
// Offsets are metres, positive to the right of the line's direction; a machine travelling against
// the line gets the offset negated and the reversed flag. Azimuths are radians clockwise from
// grid north. Every value that cannot be had is 1e308.
//
// The calculator keeps what lasts between positions: the on-line state, the logged state of
// guidance, the search-time statistics and the stationing request that the next line guidance
// answers.

#include <cstdint>
#include <memory>
#include <vector>

#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/processor/NavigationProcessorServices.h"
#include "host/win/WinTypes.h"

class CDesignLocationHandle;
class CHorizontalGuidanceParameters;
class CMachinePosition;
class CNavigationEngine;
class CStationingAndOffset;
class CValveSpeedTestDesign;

// The sideshift status codes of a record.
enum ESideshiftStatus : DWORD {
  eSideshiftNormal = 64000,
  eSideshiftNoOffset = 64001,  // the record is not valid
  eSideshiftCircleRotatedTooFar = 64003,
  eSideshiftBeyondLimit = 64004,
  eSideshiftOffsetUnknown = 64005,
  eSideshiftBladeTurned = 64006,  // blade turned more than 90 degrees from the travel
};

// A guidable line with the processor's guidance handle on it.
struct CGuidedLine {
  std::shared_ptr<const CGuidableLine> m_pLine;
  std::shared_ptr<CGuidableLine::CGuidanceHandle> m_pHandle;

  bool IsUsable() const { return m_pLine && !m_pLine->IsPlaceholder() && m_pLine->GetHead() && m_pHandle; }
};

// What one computation reads beside the position.
struct CHorizontalGuidanceInputs {
  CNavigationEngine* m_pEngine = nullptr;                               // a loaded engine, or null
  const std::shared_ptr<CDesignLocationHandle>* m_apHandles = nullptr;  // the design location handles
  int m_nDesignType = 0;
  int m_nControlsMode = 0;
  const CValveSpeedTestDesign* m_pValveTestDesign = nullptr;
  const CVerticalGuidanceValues* m_pValues = nullptr;
  double m_dBladeWidth = 1e308;
  double m_dHorizontalOffset = 0;  // the operator's offset from the engine's line
  double m_dMaximumSideshiftDistance = 1e308;
  double m_dMaximumCircleRotationAngle = 1e308;  // radians
  CGuidedLine m_activeLine;                      // line type 3, else type 0
  CGuidedLine m_stationingLine;                  // line type 2
};

// The offsets across the blade (metres, relative to the guidance point, negative to the left) give
// the four tip distances of a record: nearest feature left and right of the guidance point, each
// from its tip, and the outermost left and right features from their tips. All 1e308 without
// offsets. leftTip and rightTip are the tips' own offsets from the guidance point (the left one
// negative).
struct CFeatureDistances {
  double m_dLeft = 1e308;
  double m_dRight = 1e308;
  double m_dLeftOuter = 1e308;
  double m_dRightOuter = 1e308;
};
CFeatureDistances ComputeFeatureDistances(const std::vector<double>& offsets, double leftTip, double rightTip);

// The acute angle between two directions decides the on-line state: true below 40 degrees, false
// above 50, unchanged between them or when either direction is unknown.
bool ApplyHeadingHysteresis(bool onLine, double lineAzimuth, double heading);

// The status of a record (the calculator asks only when both limits are known; else the record
// keeps 64000): 64001 not valid, 64005 no offset, 64004 beyond the sideshift limit, else 64000;
// then 64000 and 64004 become 64006 when the blade is turned more than 90 degrees from the
// travel, or 64003 when it is turned more than the circle limit.
DWORD ComputeSideshiftStatus(bool valid, double offset, double sideshiftLimit, double circleLimit,
                             double bladeOrientation, double velocityAzimuth);

class CHorizontalGuidanceCalculator {
 public:
  static constexpr DWORD kStatisticsLogIntervalMs = 300000;

  // The record of the position, or null when none is published: a sensor in use is not healthy,
  // or guidance is not active and no valve speed test design exists.
  std::shared_ptr<CHorizontalGuidanceParameters> Compute(const CHorizontalGuidanceInputs& inputs,
                                                         const std::shared_ptr<const CMachinePosition>& position,
                                                         bool guidanceActive);
  // The station and offset of the focus point, or null when there is nothing to publish.
  std::shared_ptr<CStationingAndOffset> ComputeStationingAndOffset(const CHorizontalGuidanceInputs& inputs,
                                                                   const CMachinePosition& position);

  bool IsOnLine() const { return m_bOnLine; }
  bool IsStationingRequestPending() const { return m_bStationingRequested; }

 private:
  void GuideToLine(const CHorizontalGuidanceInputs& inputs, const CMachinePosition& position,
                   CHorizontalGuidanceParameters& record);
  CFeatureDistances GetFeatureDistances(const CHorizontalGuidanceInputs& inputs, const CMachinePosition& position,
                                        double direction) const;
  void AddSearchTime(DWORD started, DWORD now);

  bool m_bOnLine = true;
  bool m_bHorizontalGuidanceLogged = false;
  // Search-time statistics, in ticks; the first search starts them.
  bool m_bStatisticsStarted = false;
  DWORD m_dwSearchTimeSum = 0;
  DWORD m_dwSearchCount = 0;
  DWORD m_dwLastSearchLog = 0;
  // The stationing request of an active line of type 2 and the last answer to it.
  bool m_bStationingRequested = false;
  double m_dRequestedStation = 1e308;
  double m_dRequestedOffset = 1e308;
};
