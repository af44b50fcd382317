#pragma once
// The state estimators of 2D machines (laser, sonic and angle sensors). Each keeps the newest
// sample of its inputs, received from the sensor data hub under the sensor ids of the machine
// definition, starts the engine's cycle from inside a sample handler, and writes the lift
// (channel 0) and tilt (channel 1) estimates when the engine asks. CSE_LiftLift_LiftLift writes the
// left (0) and right (1) lift instead. A stored sample whose time is 0 is absent; where a sample is
// consumed, Estimate resets its time to 0 so that it counts once.

#include <string>

#include "SharedLib/stats/RepeatedReading.h"
#include "gnc/SampleRateEstimator.h"
#include "gnc/SensorDataDeviation.h"
#include "gnc/SubSystemBase.h"

namespace GNC {

class CEstimates2D;

// When one sensor's reading last changed, in engine time: a reading bit-identical to the one
// before keeps the time, so a sensor that goes on sending what it had shows how long it has.
class CReadingChange {
 public:
  CReadingChange() = default;
  explicit CReadingChange(int sensor) : m_nSensor(sensor) {}
  void Note(double value, double now);
  double GetSteadySince() const { return m_dSince; }
  int GetSensor() const { return m_nSensor; }

 private:
  int m_nSensor = 0;  // the sensor's hub id
  CRepeatedReading<double, CSameBits> m_last;
  double m_dSince = 0.0;
};

class CSE_2D_System : public CStateEstimatorBase {
 public:
  using CStateEstimatorBase::CStateEstimatorBase;

 protected:
  // The 2D record the pipeline was built with; null for any other record.
  static CEstimates2D* As2D(CEstimatesBase& estimates);
  void RunCycle();
  // Notes a sample of one sensor at the engine's time.
  void NoteReading(CReadingChange& change, double value) const;
};

class CSE_LiftLift_LiftTilt_Matched : public CSE_2D_System {
 public:
  // spacing: the right sensor's lateral position minus the left one's; leftPosition: the left
  // sensor's lateral position (metres). A spacing of 0 gives no estimate.
  CSE_LiftLift_LiftTilt_Matched(CEngine* engine, int leftSensor, int rightSensor, double spacing, double leftPosition);
  std::string GetName() const override { return "CSE_LiftLift_LiftTilt_Matched"; }
  void Estimate(CEstimatesBase& estimates) override;
  virtual void OnLeftLift(const CSensorDataDeviation& sample);
  virtual void OnRightLift(const CSensorDataDeviation& sample);

 private:
  void RunIfMatched();
  double m_dSpacing;
  double m_dLeftPosition;
  CSensorDataDeviation m_left, m_right;
  CReadingChange m_leftChange, m_rightChange;
  double m_dLatestTime = 0.0;
  CSampleRateEstimator m_rate;
  CKeyedSubscription<CSensorDataDeviation> m_leftListener, m_rightListener;
};

class CSE_LiftLift_LiftLift : public CSE_2D_System {
 public:
  CSE_LiftLift_LiftLift(CEngine* engine, int leftSensor, int rightSensor);
  std::string GetName() const override { return "CSE_LiftLift_LiftLift"; }
  void Estimate(CEstimatesBase& estimates) override;
  virtual void OnLeftLift(const CSensorDataDeviation& sample);
  virtual void OnRightLift(const CSensorDataDeviation& sample);

 private:
  CSensorDataDeviation m_samples[2];
  CReadingChange m_changes[2];
  CSampleRateEstimator m_rates[2];
  int m_nLastSide = -1;  // 0 left, 1 right, -1 before the first sample
  CKeyedSubscription<CSensorDataDeviation> m_leftListener, m_rightListener;
};

class CSE_LiftOnly_LiftOnly : public CSE_2D_System {
 public:
  CSE_LiftOnly_LiftOnly(CEngine* engine, int liftSensor);
  std::string GetName() const override { return "CSE_LiftOnly_LiftOnly"; }
  void Estimate(CEstimatesBase& estimates) override;

 private:
  CSensorDataDeviation m_lift;
  CReadingChange m_liftChange;
  CSampleRateEstimator m_rate;
  CKeyedSubscription<CSensorDataDeviation> m_listener;
};

class CSE_TiltOnly_TiltOnly : public CSE_2D_System {
 public:
  CSE_TiltOnly_TiltOnly(CEngine* engine, int bladeAngleSensor);
  std::string GetName() const override { return "CSE_TiltOnly_TiltOnly"; }
  void Estimate(CEstimatesBase& estimates) override;
  virtual void CheckReady();

 protected:
  void OnBladeAngle(const CSensorDataAngle& sample);
  CSensorDataAngle m_blade;
  CReadingChange m_bladeChange;
  CSampleRateEstimator m_rate;

 private:
  CKeyedSubscription<CSensorDataAngle> m_bladeListener;
};

// The blade's slope across the direction of travel, from the blade angle, the machine body angle
// and the blade's rotation against the body.
class CSE_CrossSlopeOnly_TiltOnly : public CSE_TiltOnly_TiltOnly {
 public:
  CSE_CrossSlopeOnly_TiltOnly(CEngine* engine, int bladeAngleSensor, int bodyAngleSensor, int rotationSensor);
  std::string GetName() const override { return "CSE_CrossSlopeOnly_TiltOnly"; }
  void Estimate(CEstimatesBase& estimates) override;
  // Runs a cycle only while both companion samples are no older than 1.5 periods before the blade
  // angle sample; they are cleared after it, so each cycle needs both anew.
  void CheckReady() override;
  // theta the blade angle, phi the body angle, rho the blade rotation (radians).
  static double CrossSlopeTilt(double theta, double phi, double rho);

 private:
  CSensorDataAngle m_body, m_rotation;
  CKeyedSubscription<CSensorDataAngle> m_bodyListener, m_rotationListener;
};

class CSE_LiftCrossSlope_LiftTilt : public CSE_CrossSlopeOnly_TiltOnly {
 public:
  CSE_LiftCrossSlope_LiftTilt(CEngine* engine, int bladeAngleSensor, int bodyAngleSensor, int rotationSensor,
                              int liftSensor);
  std::string GetName() const override { return "CSE_LiftCrossSlope_LiftTilt"; }
  // A cycle with a lift sample pending writes only the lift channel.
  void Estimate(CEstimatesBase& estimates) override;

 private:
  CSensorDataDeviation m_lift;
  CReadingChange m_liftChange;
  CSampleRateEstimator m_liftRate;
  CKeyedSubscription<CSensorDataDeviation> m_liftListener;
};

class CSE_LiftTilt_LiftTilt : public CSE_TiltOnly_TiltOnly {
 public:
  CSE_LiftTilt_LiftTilt(CEngine* engine, int liftSensor, int bladeAngleSensor);
  std::string GetName() const override { return "CSE_LiftTilt_LiftTilt"; }
  void Estimate(CEstimatesBase& estimates) override;
  virtual void OnLift(const CSensorDataDeviation& sample);

 private:
  CSensorDataDeviation m_lift;
  CReadingChange m_liftChange;
  CSampleRateEstimator m_liftRate;
  CKeyedSubscription<CSensorDataDeviation> m_liftListener;
};

}  // namespace GNC
