#pragma once
// The state estimator of the KWOBL dozer, which reports where its blade is relative to its GNSS
// antenna: each dynamic-offsets record carries four offset points and the machine's pitch and
// roll. With the antenna position and the heading of the orientation estimator they give the
// machine body pose, the blade pose and the four points of the 3D estimates record. The pipeline
// runs at the rate of the offsets records.
//
// A pose that a cycle could not make (no heading, an incomplete record, no antenna position) is
// left not refreshed and the record not valid, so the application never takes an old pose for a
// current one. Handlers and Estimate run on the I/O manager thread.

#include <memory>
#include <string>

#include "gnc/MachineDescription.h"
#include "gnc/OrientationEstimator.h"
#include "gnc/SampleRateEstimator.h"
#include "gnc/SensorData3D.h"
#include "gnc/SubSystemBase.h"

namespace GNC {

// Machine frame: a lateral (positive to the right), b forward, c up; metres, angles in radians,
// 1e308 absent.
struct CSensorDataQDMRDynamicOffsets {
  double m_dTime = kNoValue;
  C3DCoord m_offsets[4] = {GetInvalidCoord(), GetInvalidCoord(), GetInvalidCoord(), GetInvalidCoord()};
  double m_dPitch = kNoValue;
  double m_dRoll = kNoValue;
  // Every value after the time present and finite.
  bool IsComplete() const;
};

using SensorDataDynamicOffsetsNotification = CKeyedNotification<CSensorDataQDMRDynamicOffsets>;

class CSE_Dozer_KWOBL : public CStateEstimatorBase {
 public:
  enum ESensorKind { eKindAntenna = 0, eKindGearDirection = 1, eKindDynamicOffsets = 2 };

  // Null, with a log line, when implement 0 lacks a sensor of one of the three kinds.
  static std::unique_ptr<CSE_Dozer_KWOBL> Create(CEngine* engine, const CImplementRecord& body);

  std::string GetName() const override { return "CSE_Dozer_KWOBL"; }
  void Estimate(CEstimatesBase& estimates) override;
  virtual void OnPosition(const CSensorDataGPS& sample);
  virtual void OnGearDirection(const CSensorDataGearDirection& sample);
  virtual void OnDynamicOffsets(const CSensorDataQDMRDynamicOffsets& record);

  const COrientationEstimator& GetOrientation() const { return m_orientation; }
  COrientationEstimator& GetOrientation() { return m_orientation; }
  int GetDroppedSampleCount() const { return m_nDroppedSamples; }

 private:
  CSE_Dozer_KWOBL(CEngine* engine, int antenna, int gear, int offsets);

  COrientationEstimator m_orientation;
  CSensorDataGPS m_position;
  CSensorDataQDMRDynamicOffsets m_offsets;
  CSampleRateEstimator m_rate{1.0, 0.1, 5.0};
  int m_nDroppedSamples = 0;
  CKeyedSubscription<CSensorDataGPS> m_positionListener;
  CKeyedSubscription<CSensorDataGearDirection> m_gearListener;
  CKeyedSubscription<CSensorDataQDMRDynamicOffsets> m_offsetsListener;
};

}  // namespace GNC
