/*
 * Turns the channel estimates of a 2D cycle into poses in the 3D record and hands that record to
 * the application interface. The calculators copy valid channels into members that outlive the
 * call, so two channels may arrive in different cycles. Once they are close enough in time, the
 * pose, time and period are written, the record is published and the stored channels are cleared.
 * Estimates of another type than CEstimates2D are ignored by the calculators that build poses.
 */
#include "gnc/ADC_2D.h"

#include <cmath>

#include "gnc/ApplicationInterface.h"
#include "gnc/Engine.h"

namespace GNC {

namespace {

// A blade tilted by theta about the direction of travel, its origin at height z.
void SetTiltedBlade(CImplementPose& pose, double z, double theta) {
  pose.m_origin = {0.0, 0.0, z};
  // One angle gives three orthogonal unit axes with z = x × y; a positive theta raises the +x end.
  pose.m_xAxis = {std::cos(theta), 0.0, std::sin(theta)};
  pose.m_yAxis = {0.0, 1.0, 0.0};
  pose.m_zAxis = {-std::sin(theta), 0.0, std::cos(theta)};
}

}  // namespace

void PublishEstimates(const CEngine* engine, const CEstimates3D& estimates3D) {
  if (!engine) return;
  if (CApplicationInterface* application = engine->GetApplicationParameters().m_pApplicationInterface)
    application->OnEstimates(estimates3D);
}

void CADC_3D::Calculate(const CEstimatesBase&, CEstimates3D& estimates3D) { PublishEstimates(m_pEngine, estimates3D); }

void CADC_LiftTilt::Calculate(const CEstimatesBase& estimates, CEstimates3D& estimates3D) {
  const auto* e = dynamic_cast<const CEstimates2D*>(&estimates);
  if (!e) return;
  double time = 0.0;
  double period = 0.0;
  bool bAny = false;
  if (e->IsValid(0)) {
    m_lift = e->m_vecChannels[0];
    time = m_lift.m_dMeasurementTime;
    period = m_lift.m_dMeasurementPeriod;
    bAny = true;
  }
  // Read after the lift, so the slope's time and period win when both channels are valid.
  if (e->IsValid(1)) {
    m_slope = e->m_vecChannels[1];
    time = m_slope.m_dMeasurementTime;
    period = m_slope.m_dMeasurementPeriod;
    bAny = true;
  }
  if (!bAny) return;
  // The negated comparison also turns away a NaN difference, and exactly 0.5 s is too far. Both
  // channels stay stored, so a newer estimate can still complete the pair.
  if (m_nMode == eModeLiftAndSlope &&
      !(std::fabs(m_lift.m_dMeasurementTime - m_slope.m_dMeasurementTime) < kPairingLimit))
    return;
  BuildPose(time, period, estimates3D);
}

void CADC_LiftTilt::BuildPose(double time, double period, CEstimates3D& estimates3D) {
  const double theta = m_nMode == eModeLiftOnly ? 0.0 : m_slope.m_dValue;
  if (CImplementPose* blade = estimates3D.FindImplement(1)) SetTiltedBlade(*blade, LiftValue(), theta);
  estimates3D.m_dMeasurementTime = time;
  estimates3D.m_dMeasurementPeriod = period;
  PublishEstimates(m_pEngine, estimates3D);
  // An estimate serves one pose only: clearing puts its time back to 0, far from any later
  // partner.
  m_lift = {};
  m_slope = {};
}

CADC_LiftTilt_Mainfall::CADC_LiftTilt_Mainfall(CEngine* engine, int mode, int bodyAngleSensor, int rotationSensor)
    : CADC_LiftTilt(engine, mode),
      // An empty listener is refused, so id 0 stays unconnected.
      m_bodyListener(
          bodyAngleSensor, bodyAngleSensor == 0 ? CKeyedNotification<CSensorDataAngle>::Callback()
                                                : [this](const CSensorDataAngle& s) { m_body = s; }),
      m_rotationListener(
          rotationSensor, rotationSensor == 0 ? CKeyedNotification<CSensorDataAngle>::Callback()
                                              : [this](const CSensorDataAngle& s) { m_rotation = s; }) {}

// The body must be written before the base call, which publishes the record and then clears the
// lift that LiftValue reads.
void CADC_LiftTilt_Mainfall::BuildPose(double time, double period, CEstimates3D& estimates3D) {
  if (CImplementPose* body = estimates3D.FindImplement(0)) {
    const double m = m_body.m_dAngle;
    const double r = m_rotation.m_dAngle;
    body->m_origin = {0.0, 0.0, LiftValue()};
    body->m_xAxis = {1.0, 0.0, 0.0};
    body->m_yAxis = {std::sin(r) * std::cos(m), std::cos(m) * std::cos(r), std::sin(m)};
    body->m_zAxis = Cross(body->m_xAxis, body->m_yAxis);
  }
  CADC_LiftTilt::BuildPose(time, period, estimates3D);
}

void CADC_LiftLift::Calculate(const CEstimatesBase& estimates, CEstimates3D& estimates3D) {
  const auto* e = dynamic_cast<const CEstimates2D*>(&estimates);
  if (!e) return;
  if (e->IsValid(1)) m_right = e->m_vecChannels[1];
  // Only a left estimate triggers a pose; a right one waits here for it.
  if (!e->IsValid(0)) return;
  m_left = e->m_vecChannels[0];
  if (!(std::fabs(m_left.m_dMeasurementTime - m_right.m_dMeasurementTime) < CADC_LiftTilt::kPairingLimit)) return;
  if (m_dSpacing == 0.0 || !std::isfinite(m_dSpacing)) return;
  const double delta = m_right.m_dValue - m_left.m_dValue;
  // The height at x = 0 on the line through both sensors: left 1.0, right 1.2, offset -0.5 and
  // spacing 2 give 1.0 + 0.5 * 0.2 / 2 = 1.05.
  if (CImplementPose* blade = estimates3D.FindImplement(1))
    SetTiltedBlade(*blade, m_left.m_dValue - m_dLeftOffset * delta / m_dSpacing, std::atan(delta / m_dSpacing));
  estimates3D.m_dMeasurementTime = m_left.m_dMeasurementTime;
  estimates3D.m_dMeasurementPeriod = m_left.m_dMeasurementPeriod;
  PublishEstimates(m_pEngine, estimates3D);
  m_left = {};
  m_right = {};
}

}  // namespace GNC
