#pragma once
// What the machine position calculators ask of the blade control engine's navigation calculator
// and controls state manager. The engine's classes fill these when they land; until then the grade
// program runs without them (the calculators accept none).

#include <memory>

#include "host/win/WinTypes.h"

class CDesignPlaneParameters;
class CMachinePosition;
class CMachinePositionStatus;
class CVerticalGuidanceParameters;
class CVerticalGuidanceSettings;

class CNavigationCalculator {
 public:
  virtual ~CNavigationCalculator() = default;
  // Fills the cut and fill of each side; false when it could not.
  virtual bool ComputeVerticalGuidance(const CDesignPlaneParameters& plane, const CMachinePosition& position,
                                       const CVerticalGuidanceSettings& settings,
                                       CVerticalGuidanceParameters& parameters) = 0;
  // Updates the on-grade state; parameters may be null. Idempotent for equal inputs.
  virtual void UpdateGuidanceState(DWORD now, const CVerticalGuidanceSettings& settings,
                                   const std::shared_ptr<const CVerticalGuidanceParameters>& parameters) = 0;
};

class CPositionStatusReceiver {
 public:
  virtual ~CPositionStatusReceiver() = default;
  // The latest status and its time; the controls update their interlocks from it.
  virtual void UpdatePositionStatus(const std::shared_ptr<const CMachinePositionStatus>& status, DWORD now) = 0;
};
