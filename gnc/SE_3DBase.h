#pragma once
// The state estimators of 3D blades: one GNSS antenna or one total-station target (the heading
// from the track of the orientation estimator), or two GNSS antennas (the heading from their
// baseline). From the positions, the blade and machine angles and the blade rotation they solve
// the blade's axes and origin and the machine body's axes in the design frame and write them,
// with the velocity of travel, into the 3D estimates record.
//
// Angle sensors lag the positions: each angle of the geometry goes through a lead filter, and a
// cycle runs only when every angle sample is at most 0.1 s older than the position that starts it.
// A pose that this cycle's solve did not write is marked not refreshed, and the record is valid
// only with a refreshed blade of status 2 or 3, so a stale or guessed pose never reaches the
// control errors. Samples that are not finite are dropped and counted. The two-antenna estimator
// solves only from both antennas' positions of one epoch, the cycle running on whichever of the
// two completes it, and gives no pose while a second measure disagrees with the antennas by more
// than kBaselineTolerance (the baseline's length, a blade cross-slope sensor).
//
// Handlers and Estimate run on the I/O manager thread; the cycle runs inside the position handler.

#include <deque>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "SharedLib/numeric/LowPassFilter.h"
#include "gnc/LegacyBasisSolver.h"
#include "gnc/MachineDescription.h"
#include "gnc/Notifications.h"
#include "gnc/OrientationEstimator.h"
#include "gnc/SE_2D_System.h"
#include "gnc/SampleRateEstimator.h"
#include "gnc/SensorData3D.h"
#include "gnc/SensorDataDeviation.h"

namespace store {
class CAppSettings;
}

namespace GNC {

class CEstimates3D;
struct CImplementPose;

// An angle led by its filtered rate of change times the lead gain (seconds).
class CAngleLeadFilter {
 public:
  explicit CAngleLeadFilter(double gain = 0.25) : m_dGain(gain) {}
  double Filter(double value, double time);

 private:
  CSampleRateEstimator m_rate{1.0, 0.1, 5.0};
  LowPassFilter m_filter{};
  double m_dPeriod = 0.0;
  double m_dGain;
  double m_dLastFiltered = kNoValue;
};

// The filtered horizontal speed of the positioning point, m/s.
class CGroundSpeedEstimator {
 public:
  double Update(const C3DCoord& position, double period);

 private:
  double m_dPeriod = 0.0;
  LowPassFilter m_filter{};
  C3DCoord m_previous = GetInvalidCoord();
  C3DCoord m_current = GetInvalidCoord();
  double m_dSpeed = 0.0;
};

class CSE_3DBase : public CSE_2D_System {
 public:
  enum EAngle { eCrossSlope = 0, eBladePitch = 1, eMachinePitch = 2, eRotation = 3, eAngleCount = 4 };
  static constexpr double kAngleAgeLimit = 0.1;  // seconds an angle may be older than the position
  static constexpr const char* kLeadGainKey = "Machine.GNC.KV755DerivativeGains";

  CSE_3DBase(CEngine* engine, int gearDirectionSensor, const std::vector<const CSensorRecord*>& bladeAngles,
             const std::vector<const CSensorRecord*>& bodyAngles, const std::vector<const CSensorRecord*>& rotations,
             bool flagA);
  ~CSE_3DBase() override;

  // The cross slope the solver takes, given the design slope along the heading (1e308 absent).
  virtual double CrossSlopeValue(double designSlope) const;
  virtual void CheckReadiness() = 0;

  const COrientationEstimator& GetOrientation() const { return m_orientation; }
  COrientationEstimator& GetOrientation() { return m_orientation; }
  // The stored (led) value of an angle input; 1e308 while it is absent.
  double GetAngle(int input) const;
  int GetDroppedSampleCount() const { return m_nDroppedSamples; }

 protected:
  struct CAngleInput {
    std::deque<CKeyedSubscription<CSensorDataAngle>> m_registrations;
    double m_dTime = 0.0;
    double m_dValue = kNoValue;
    bool m_bPresent = false;
  };

  void OnAngle(int input, const CSensorDataAngle& sample);
  // Sets the solver's angles for this cycle.
  void PrepareAngles();
  // Every present angle input has a sample of at least time t.
  bool AnglesReady(double t) const;
  // Machine body axes from the forward vector given to the solver; the origin is the blade's.
  void WriteBodyPose(CImplementPose& body, const C3DCoord& forward, const CImplementPose& blade) const;
  C3DCoord Velocity(double speed) const;
  static CEstimates3D* As3D(CEstimatesBase& estimates);
  static bool IsFinitePosition(const C3DCoord& p);

  CAngleInput m_angles[eAngleCount];
  CAngleLeadFilter m_leadFilters[3];
  CGroundSpeedEstimator m_groundSpeed;
  COrientationEstimator m_orientation;
  unsigned m_nActivation = 0;
  bool m_bFlagA;
  bool m_bFlagB;
  CLegacyBasisSolver m_solver;
  int m_nDroppedSamples = 0;

 private:
  CKeyedSubscription<CActuatorActivationState> m_activationListener;
};

class CSE_Single3DBlade : public CSE_3DBase {
 public:
  CSE_Single3DBlade(CEngine* engine, const C3DCoord& positioningPoint, int gearDirectionSensor,
                    const std::vector<const CSensorRecord*>& bladeAngles,
                    const std::vector<const CSensorRecord*>& bodyAngles,
                    const std::vector<const CSensorRecord*>& rotations,
                    const std::vector<const CSensorRecord*>& augmentation, bool flagA);
  std::string GetName() const override { return "SE_Dual3DBlade_Det"; }
  void Estimate(CEstimatesBase& estimates) override;
  double CrossSlopeValue(double designSlope) const override;
  void CheckReadiness() override;

 protected:
  // position in the design frame; accurate false for a low-accuracy fix.
  void OnPosition(double time, const C3DCoord& position, bool accurate);
  void OnGearDirection(const CSensorDataGearDirection& sample);
  double GNSSAccuracyLimit() const;

  CSampleRateEstimator m_rate;
  C3DCoord m_positioningPoint;
  CSensorDataDeviation m_laser;
  C3DCoord m_laserAxis{0, 0, 1};
  bool m_bLaserPresent = false;
  double m_dPositionTime = 0.0;
  C3DCoord m_position = GetInvalidCoord();

 private:
  CKeyedSubscription<CSensorDataGearDirection> m_gearListener;
  std::optional<CKeyedSubscription<CSensorDataDeviation>> m_laserListener;
};

// The single estimator fed by one kind of position sample; a total-station position always counts
// as high-accuracy, a GNSS one when its accuracy value is below the parameter block's limit.
template <class TSample>
class CSE_Single3DBladeOn : public CSE_Single3DBlade {
 public:
  CSE_Single3DBladeOn(CEngine* engine, const CSensorRecord& positioning, int gearDirectionSensor,
                      const std::vector<const CSensorRecord*>& bladeAngles,
                      const std::vector<const CSensorRecord*>& bodyAngles,
                      const std::vector<const CSensorRecord*>& rotations,
                      const std::vector<const CSensorRecord*>& augmentation, bool flagA)
      : CSE_Single3DBlade(engine, positioning.m_position, gearDirectionSensor, bladeAngles, bodyAngles, rotations,
                          augmentation, flagA),
        m_positionListener(positioning.m_nId,
                           [this](const TSample& s) { OnPosition(s.m_dTime, s.m_position, IsAccurate(s)); }) {}

 private:
  bool IsAccurate(const TSample& sample) const {
    if constexpr (std::is_same_v<TSample, CSensorData3DPoint>) return true;
    return sample.m_dAccuracy < GNSSAccuracyLimit();
  }
  CKeyedSubscription<TSample> m_positionListener;
};

class CSE_Single3DBlade_GPS : public CSE_Single3DBladeOn<CSensorDataGPS> {
 public:
  using CSE_Single3DBladeOn::CSE_Single3DBladeOn;
  std::string GetName() const override { return "SE_Dual3DBlade_Det_GPS"; }
};

class CSE_Single3DBlade_ZWJ : public CSE_Single3DBladeOn<CSensorData3DPoint> {
 public:
  using CSE_Single3DBladeOn::CSE_Single3DBladeOn;
  std::string GetName() const override { return "SE_Dual3DBlade_Det_ZWJ"; }
};

class CSE_Dual3DBlade : public CSE_3DBase {
 public:
  static constexpr double kBaselineAgeLimit = 0.15;  // seconds
  // How far one antenna may be from where a second measure puts it, m: twice the coarsest
  // accuracy a position may claim and still be used (0.1 m each). The baseline's length against
  // the antennas' measured spacing, and, on a blade with a cross-slope sensor, the height between
  // the antennas against what the sensor's slope gives across their spacing: beyond it one
  // antenna is not where it says, and no pose is solved.
  static constexpr double kBaselineTolerance = 0.2;

  CSE_Dual3DBlade(CEngine* engine, const CSensorRecord& antenna0, const CSensorRecord& antenna1,
                  const std::vector<const CSensorRecord*>& bladeAngles,
                  const std::vector<const CSensorRecord*>& bodyAngles,
                  const std::vector<const CSensorRecord*>& rotations,
                  const std::vector<const CSensorRecord*>& augmentation, bool flagA);
  std::string GetName() const override { return "SE_Dual3DBlade_Det"; }
  void Estimate(CEstimatesBase& estimates) override;
  void CheckReadiness() override;
  virtual void OnPosition(const CSensorDataGPS& sample, int antenna);
  virtual void OnLaser(const CSensorDataDeviation& sample, int antenna);

  const C3DCoord& GetBaseline() const { return m_baseline; }
  // Cycles whose baseline disagreed with the measured spacing, and those whose antennas' heights
  // disagreed with the blade slope sensor.
  int GetRejectedBaselineCount() const { return m_nRejectedBaselines; }
  int GetRejectedSlopeCount() const { return m_nRejectedSlopes; }

 private:
  struct CAntenna {
    CSensorDataGPS m_sample;
    bool m_bHasSample = false;
    CSensorDataDeviation m_laser;
    C3DCoord m_laserAxis{0, 0, 1};
    bool m_bLaserPresent = false;
  };
  // Both antennas' latest positions carry one epoch number.
  bool HasPair() const;
  // Whether the solved blade's right axis rises as the blade slope sensor says (true without a
  // sensor), within kBaselineTolerance across the antennas; logs when that changes.
  bool AgreesWithSlopeSensor(const C3DCoord& bladeX);

  CSampleRateEstimator m_rate;
  C3DCoord m_antenna0OnBlade;
  double m_dMeasuredSpacing = 0.0;  // m, from the antennas' places on the blade
  int m_nRejectedBaselines = 0;
  int m_nRejectedSlopes = 0;
  bool m_bSlopeAgreed = true;
  CAntenna m_antennas[2];
  C3DCoord m_baseline{0, 0, 0};
  double m_dBaselineTime = -1.0;
  std::deque<CKeyedSubscription<CSensorDataGPS>> m_positionListeners;
  std::deque<CKeyedSubscription<CSensorDataDeviation>> m_laserListeners;
};

}  // namespace GNC
