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

// The blade's control errors of one cycle (millimetres for elevations, a cross slope side's error
// as computed) and whether the calculator computed none (off grade).
struct CControlErrors {
  double m_dLeft = 0;
  double m_dRight = 0;
  int m_nLeftSensorFlag = 0;
  int m_nRightSensorFlag = 0;
  bool m_bOffGrade = true;
};

class CNavigationCalculator {
 public:
  virtual ~CNavigationCalculator() = default;
  // The errors for the valve controllers, from the cycle's guidance and status and the two sides'
  // guidance sources (0 none, 1 cross slope, 2 3D, 3 laser, 4 sonic). None computed (off grade,
  // both 0) unless the engine gives them.
  virtual CControlErrors GetControlErrors(const CVerticalGuidanceParameters& /*parameters*/,
                                          const CMachinePositionStatus& /*status*/, int /*leftSource*/,
                                          int /*rightSource*/) {
    return CControlErrors();
  }
  // The guidance error is outside its threshold.
  virtual bool IsOffGrade() const { return false; }
  // The machine's settings changed (configuration changes 1, 13 and 17): read them again.
  virtual void ReloadSettings() {}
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
