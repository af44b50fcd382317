/*
 * Turns sensor samples into running averages and judges from their scatter whether a sensor held
 * still. StartSensorAveraging installs averagers as hub transforms, so a publish calls Average,
 * which adds the sample to the averager's buffer and returns a copy carrying the mean. IsStable
 * and GetSpread read that same buffer. StopSensorAveraging needs the ids the start was given,
 * because it finds the transforms by id.
 */
#include "Kelvor/control/GNC_Averagers.h"

#include <cmath>

#include "Kelvor/machine/SettingsAccess.h"
#include "gnc/SensorDataHub.h"
#include "settings/schema/SensorSections.h"

namespace {

bool HasGPSSection() { return GetSectionKey(ESection::eGPS) != nullptr; }

// Average is not virtual, so Averager must be the concrete type whose overload takes this Sample.
// The lambda holds its own share of the averager.
template <class Sample, class Averager>
void Install(uint32_t id, CAveragerList& averagers) {
  auto averager = std::make_shared<Averager>();
  averagers.push_back(averager);
  GNC::CSensorDataHub<Sample>::InstallTransform(id,
                                                [averager](const Sample& sample) { return averager->Average(sample); });
}

// The sample with the mean point so far and no accuracy claimed for it.
template <class Sample>
Sample AveragePoint(CAveraging3DCoordBuffer& buffer, const Sample& sample) {
  // Added before the mean is read, so the current sample counts and a first sample gets its own
  // position back.
  buffer.AddMeasurement(sample.m_position);
  Sample average = sample;
  average.m_position = buffer.GetMean();
  average.m_dAccuracy = 0.0;
  average.m_dSpare = 0.0;
  return average;
}

}  // namespace

GNC::CSensorDataAngle CGNC_AveragerAngles::Average(const GNC::CSensorDataAngle& sample) {
  m_buffer.AddMeasurement(sample.m_dAngle);
  GNC::CSensorDataAngle average = sample;
  average.m_dAngle = m_buffer.GetMean();
  return average;
}

bool CGNC_AveragerAngles::IsStable() const {
  // Without the setting there is no limit to hold still within.
  if (!HasGPSSection()) return false;
  const double limit = ReadDouble(ESection::eGPS, regid::GPS::BenchMaximumTiltDeviation);
  // Compares squares, so a limit of 0.01 allows a variance below 0.0001. The test is strict: a
  // limit of 0 is never met, even without scatter.
  return m_buffer.GetVariance() < limit * limit;
}

GNC::CSensorData3DPoint CGNC_Averager3DPoint::Average(const GNC::CSensorData3DPoint& sample) {
  return AveragePoint(m_buffer, sample);
}

double CGNC_Averager3DPoint::GetSpread() const {
  const C3DCoord v = m_buffer.GetVariance();
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

bool CGNC_Averager3DPoint::IsStable() const {
  if (!HasGPSSection()) return false;
  const C3DCoord t = ReadCoord(ESection::eGPS, regid::GPS::BenchMaximum3DPosDeviation);
  const C3DCoord v = m_buffer.GetVariance();
  // Inclusive, unlike the angle test, so zero variance passes a zero limit. One axis over its
  // limit is enough to fail.
  return v.x <= t.x * t.x && v.y <= t.y * t.y && v.z <= t.z * t.z;
}

GNC::CSensorDataGPS CGNC_AveragerGPS::Average(const GNC::CSensorDataGPS& sample) {
  return AveragePoint(m_buffer, sample);
}

void StartSensorAveraging(const CAveragedSensors& s, CAveragerList& averagers) {
  using GNC::CSensorDataAngle;
  if (s.m_bBladeSlope) Install<CSensorDataAngle, CGNC_AveragerAngles>(s.m_nBladeSlopeId, averagers);
  if (s.m_bBladePitch) Install<CSensorDataAngle, CGNC_AveragerAngles>(s.m_nBladePitchId, averagers);
  if (s.m_bBladeRotation) Install<CSensorDataAngle, CGNC_AveragerAngles>(s.m_nBladeRotationId, averagers);
  if (s.m_bMachinePitch) Install<CSensorDataAngle, CGNC_AveragerAngles>(s.m_nMachinePitchId, averagers);
  // The target takes the place of both receivers, so m_bDualReceivers has no effect here.
  if (s.m_bTotalStation) {
    Install<GNC::CSensorData3DPoint, CGNC_Averager3DPoint>(s.m_nTargetId, averagers);
  } else {
    Install<GNC::CSensorDataGPS, CGNC_AveragerGPS>(s.m_nLeftReceiverId, averagers);
    if (s.m_bDualReceivers) Install<GNC::CSensorDataGPS, CGNC_AveragerGPS>(s.m_nRightReceiverId, averagers);
  }
}

void StopSensorAveraging(const CAveragedSensors& s, CAveragerList& averagers) {
  using AngleHub = GNC::CSensorDataHub<GNC::CSensorDataAngle>;
  // The flags are not consulted, so a flag changed since the start leaves no transform behind.
  AngleHub::RemoveTransform(s.m_nBladePitchId);
  AngleHub::RemoveTransform(s.m_nMachinePitchId);
  AngleHub::RemoveTransform(s.m_nBladeSlopeId);
  AngleHub::RemoveTransform(s.m_nBladeRotationId);
  GNC::CSensorDataHub<GNC::CSensorDataGPS>::RemoveTransform(s.m_nLeftReceiverId);
  GNC::CSensorDataHub<GNC::CSensorDataGPS>::RemoveTransform(s.m_nRightReceiverId);
  GNC::CSensorDataHub<GNC::CSensorData3DPoint>::RemoveTransform(s.m_nTargetId);
  averagers.clear();
}
