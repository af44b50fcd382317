/*
 * Finds one offset for the joint from all the observations together, then measures each
 * observation against it to fill the rows and track the smallest and largest error. The value
 * 1e308 marks an absent number, so an error is compared with it before being formatted or counted
 * in the spread. When no offset can be found, the result stays empty with its spread unset.
 */
#include "Kelvor/dialogs/excavator/ArmObservationRows.h"

#include <algorithm>
#include <cstdio>

#include "Kelvor/position/ArmModuleCalibration.h"

namespace excavator {

double GetAllowedSpread(EArmJoint joint) { return joint == EArmJoint::eBucket ? 0.005 : 0.4; }

CObservationRows BuildObservationRows(EArmJoint joint, const CArmModuleObservations& observations,
                                      const CArmJointDimensions& d,
                                      const std::function<std::string(double)>& formatDistance) {
  CObservationRows out;
  double offset = 1e308;
  bool computed = false;
  switch (joint) {
    case EArmJoint::eBoom: computed = n7w3::ComputeBoomOffset(observations, d.m_dAB, &offset); break;
    case EArmJoint::eStick: computed = n7w3::ComputeStickOffset(observations, d.m_dAB, d.m_dBG, &offset); break;
    case EArmJoint::eBucket: computed = n7w3::ComputeBucketOffset(observations, d.m_dMaxLength, &offset); break;
  }
  if (!computed) return out;
  // The bounds start reversed: if no real error arrives, high stays below low and the spread
  // becomes 0 instead of -2000.
  double low = 1000, high = -1000;
  for (size_t i = 0; i < observations.size(); ++i) {
    const CArmModuleObservation& o = observations[i];
    double residual = 1e308;
    bool invalidRam = false;
    switch (joint) {
      case EArmJoint::eBoom: residual = n7w3::BoomResidual(o, d.m_dAB, offset); break;
      case EArmJoint::eStick:
        residual = n7w3::StickResidual(o, d.m_dAB, d.m_dBG, offset);
        if (residual == 1e308) continue;  // a length that closes no triangle gets no row
        break;
      case EArmJoint::eBucket:
        residual = n7w3::BucketResidual(o, offset);
        invalidRam = o.m_dHeight > d.m_dMaxLength;
        break;
    }
    CObservationRow row;
    // Skipped stick lengths leave fewer rows than observations, so the index is stored instead of
    // being taken from the row's position.
    row.m_nObservation = i;
    row.m_strMeasured = formatDistance(o.m_dHeight);
    char text[64];
    // Tested first, so a lone over-long ram is named instead of showing N/A.
    if (invalidRam) {
      row.m_strError = "Invalid ram length";
    } else if (observations.size() == 1 || residual == 1e308) {
      row.m_strError = "N/A";
    } else if (joint == EArmJoint::eBucket) {
      row.m_strError = formatDistance(residual);
    } else {
      std::snprintf(text, sizeof text, "%.2lf %s", residual, "\xC2\xB0");
      row.m_strError = text;
    }
    if (residual != 1e308) {
      low = std::min(low, residual);
      high = std::max(high, residual);
    }
    out.m_rows.push_back(std::move(row));
  }
  out.m_bHasSpread = true;
  out.m_dSpread = high >= low ? high - low : 0;
  return out;
}

}  // namespace excavator
