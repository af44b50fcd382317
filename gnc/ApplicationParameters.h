#pragma once
// The block of values the application keeps for the blade control engine and copies into it
// whenever a target, offset or key changes.

#include <string>

#include "host/win/WinTypes.h"

namespace GNC {

class CApplicationInterface;

struct CApplicationParameters {
  BYTE m_bDirectionLocked = 0;
  int m_nGearDirConflictsAllowed = 0;
  double m_dOrientationIntervalLength = 0.0;
  double m_dLowAccuracyOrientationIntervalLength = 0.0;
  BYTE m_bOrientationIntervalCount = 0;
  double m_dMaxOrientationIntervalLength = 0.0;
  double m_dGNSSAccuracyLimit = 0.0;
  double m_dLiftTarget = 0.0;       // metres; the left lift's target when both grader sides are controlled
  double m_dRightLiftTarget = 0.0;  // metres
  double m_dSlopeTarget = 0.0;      // radians
  double m_dSideshiftReferenceOffset = 0.0;
  CApplicationInterface* m_pApplicationInterface = nullptr;
  BYTE m_bAutotuneMode = 0;
  double m_dAutotuneLower = 0.0;
  double m_dAutotuneUpper = 0.0;
  // Setting names of the master gains: lift, tilt, left, right, auxiliary, decoupling; empty is unbound.
  std::string m_strMasterGainKeys[6];
  BYTE m_bFlagA = 0;  // the 3D flag
  BYTE m_bFlagB = 0;
};

}  // namespace GNC
