#pragma once
// The rows the arm-sensor observation list shows for one joint: each observation's measured
// distance and its error against the offset all the observations give, and the spread of those
// errors that the list judges against the joint's allowed spread. Distances in the display unit
// through the caller's formatter.

#include <functional>
#include <string>
#include <vector>

#include "Kelvor/position/ExcavatorConfiguration.h"

namespace excavator {

enum class EArmJoint { eBoom, eStick, eBucket };

struct CArmJointDimensions {
  double m_dAB = 1e308;         // BoomLength_AB
  double m_dBG = 1e308;         // StickLength_BG
  double m_dMaxLength = 1e308;  // BucketRam_CD + ControlLength2_DF
};

struct CObservationRow {
  size_t m_nObservation = 0;  // index into the observations
  std::string m_strMeasured;
  std::string m_strError;
};

struct CObservationRows {
  std::vector<CObservationRow> m_rows;
  // Largest less smallest error of the rows (degrees, or metres for the bucket); unset while
  // the offset cannot be computed.
  bool m_bHasSpread = false;
  double m_dSpread = 0;
};

// formatDistance: metres to the display text with its unit.
CObservationRows BuildObservationRows(EArmJoint joint, const CArmModuleObservations& observations,
                                      const CArmJointDimensions& dimensions,
                                      const std::function<std::string(double metres)>& formatDistance);

// The joint's allowed spread: 0.4 degrees for the boom and the stick, 0.005 m for the bucket.
double GetAllowedSpread(EArmJoint joint);

}  // namespace excavator
