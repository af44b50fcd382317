#pragma once
// The application data calculators: the last pipeline step hands the application a pose in the 3D
// estimates record after a cycle. On 3D machines the estimator wrote it; on 2D machines these
// build a level or tilted blade from the lift and slope estimates, and with a cross-slope kit a
// machine body pose from the body angle and the blade rotation.

#include "gnc/Records.h"
#include "gnc/SensorDataDeviation.h"
#include "gnc/SubSystemBase.h"

namespace GNC {

class CADC_3D : public CApplicationDataCalculatorBase {
 public:
  using CApplicationDataCalculatorBase::CApplicationDataCalculatorBase;
  void Calculate(const CEstimatesBase& estimates, CEstimates3D& estimates3D) override;
};

// The KWOBL dozer's: its estimator wrote the poses and the four blade points.
class CADC_KWOBL : public CADC_3D {
 public:
  using CADC_3D::CADC_3D;
};

// Hands the record to the application interface of the engine's parameter block, if there is one.
void PublishEstimates(const CEngine* engine, const CEstimates3D& estimates3D);

class CADC_LiftTilt : public CApplicationDataCalculatorBase {
 public:
  enum EMode { eModeLiftAndSlope = 0, eModeLiftOnly = 1, eModeSlopeOnly = 2 };
  // Lift and slope estimates further apart than this make no pose (seconds).
  static constexpr double kPairingLimit = 0.5;

  CADC_LiftTilt(CEngine* engine, int mode) : CApplicationDataCalculatorBase(engine), m_nMode(mode) {}
  void Calculate(const CEstimatesBase& estimates, CEstimates3D& estimates3D) override;
  virtual void BuildPose(double time, double period, CEstimates3D& estimates3D);

 protected:
  double LiftValue() const { return m_nMode == eModeSlopeOnly ? 0.0 : m_lift.m_dValue; }
  CChannelEstimate2D m_slope;
  CChannelEstimate2D m_lift;
  int m_nMode;
};

class CADC_LiftTilt_Mainfall : public CADC_LiftTilt {
 public:
  // A sensor id of 0 leaves that sample at zero.
  CADC_LiftTilt_Mainfall(CEngine* engine, int mode, int bodyAngleSensor, int rotationSensor);
  // The body entry first (x along the body, y from the body angle m and rotation r, z = x × y),
  // then the blade as CADC_LiftTilt.
  void BuildPose(double time, double period, CEstimates3D& estimates3D) override;

 private:
  CSensorDataAngle m_body, m_rotation;
  CKeyedSubscription<CSensorDataAngle> m_bodyListener, m_rotationListener;
};

class CADC_LiftLift : public CApplicationDataCalculatorBase {
 public:
  // leftOffset: the left elevation sensor's lateral position; spacing: the right one's minus it
  // (metres). A spacing of 0 builds no pose.
  CADC_LiftLift(CEngine* engine, double leftOffset, double spacing)
      : CApplicationDataCalculatorBase(engine), m_dLeftOffset(leftOffset), m_dSpacing(spacing) {}
  void Calculate(const CEstimatesBase& estimates, CEstimates3D& estimates3D) override;

 private:
  CChannelEstimate2D m_left, m_right;
  double m_dLeftOffset;
  double m_dSpacing;
};

}  // namespace GNC
