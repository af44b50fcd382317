/*
 * Turns sensor samples into lift and tilt estimates. A handler stores its sample, notes whether
 * the reading changed and may start an engine cycle, during which Estimate reads the stored
 * members; storing must therefore come before the cycle. In the tilt family two virtual methods
 * divide the work: CheckReady decides whether a cycle runs, and Estimate decides which channels it
 * writes. Sample times feed the rate estimators either in the handler or in Estimate, and in the
 * latter case the period passed on already includes the current sample.
 */
#include "gnc/SE_2D_System.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "gnc/Engine.h"
#include "gnc/Records.h"

namespace GNC {

CEstimates2D* CSE_2D_System::As2D(CEstimatesBase& estimates) { return dynamic_cast<CEstimates2D*>(&estimates); }

void CSE_2D_System::RunCycle() {
  if (m_pEngine) m_pEngine->RunCycle();
}

void CReadingChange::Note(double value, double now) {
  // Suppose the time stands at 10 and the same bits arrive at 11 and 12: it stays 10. A different
  // reading at 13 moves it to 13.
  if (!m_last.Repeats(value)) m_dSince = now;
}

void CSE_2D_System::NoteReading(CReadingChange& change, double value) const {
  // Without an engine the time noted is 0, the value that stands for unknown in the channel
  // record.
  change.Note(value, m_pEngine ? m_pEngine->Now() : 0.0);
}

// The listeners are the last members declared, so they are built after the samples and rates their
// callbacks use, and destroyed before them.
CSE_LiftLift_LiftTilt_Matched::CSE_LiftLift_LiftTilt_Matched(CEngine* engine, int leftSensor, int rightSensor,
                                                             double spacing, double leftPosition)
    : CSE_2D_System(engine),
      m_dSpacing(spacing),
      m_dLeftPosition(leftPosition),
      m_leftChange(leftSensor),
      m_rightChange(rightSensor),
      m_leftListener(leftSensor, [this](const CSensorDataDeviation& s) { OnLeftLift(s); }),
      m_rightListener(rightSensor, [this](const CSensorDataDeviation& s) { OnRightLift(s); }) {}

void CSE_LiftLift_LiftTilt_Matched::OnLeftLift(const CSensorDataDeviation& sample) {
  m_left = sample;
  NoteReading(m_leftChange, sample.m_dValue);
  // The time of the sample that arrived last from either side; it stamps both channels.
  m_dLatestTime = sample.m_dTime;
  m_rate.AddSampleTime(sample.m_dTime);  // only the left sensor sets the pace
  RunIfMatched();
}

void CSE_LiftLift_LiftTilt_Matched::OnRightLift(const CSensorDataDeviation& sample) {
  m_right = sample;
  NoteReading(m_rightChange, sample.m_dValue);
  m_dLatestTime = sample.m_dTime;
  RunIfMatched();
}

// Runs a cycle when the two samples lie less than half a period apart. With a period of 0.1, left
// at 1.00 and right at 1.04 match; the next left at 1.10 is 0.06 from the old right and waits for
// its partner. The comparison is strict, so a period of 0 starts no cycle, even for equal times.
void CSE_LiftLift_LiftTilt_Matched::RunIfMatched() {
  if (m_left.m_dTime == 0.0 || m_right.m_dTime == 0.0) return;
  if (m_rate.GetSamplePeriod() / 2.0 > std::fabs(m_left.m_dTime - m_right.m_dTime)) RunCycle();
}

void CSE_LiftLift_LiftTilt_Matched::Estimate(CEstimatesBase& estimates) {
  CEstimates2D* e = As2D(estimates);
  if (!e || m_dSpacing == 0.0 || !std::isfinite(m_dSpacing)) return;
  // With left 1.0, right 1.2, spacing 4 and left position -2 the slope is 0.05. Channel 0 becomes
  // 1.0 + 0.05 * 2 = 1.1, the height at lateral position 0, and channel 1 becomes atan(0.05).
  const double slope = (m_right.m_dValue - m_left.m_dValue) / m_dSpacing;
  const double period = m_rate.GetSamplePeriod();
  // Both channels are made of both readings: either one frozen freezes both, and the one steady
  // for longer is the one named.
  const CReadingChange& steady =
      m_rightChange.GetSteadySince() < m_leftChange.GetSteadySince() ? m_rightChange : m_leftChange;
  e->SetChannel(0, m_left.m_dValue - slope * m_dLeftPosition, m_dLatestTime, period, m_left.m_dAuxiliary,
                steady.GetSteadySince(), steady.GetSensor());
  e->SetChannel(1, std::atan(slope), m_dLatestTime, period, m_right.m_dAuxiliary, steady.GetSteadySince(),
                steady.GetSensor());
}

CSE_LiftLift_LiftLift::CSE_LiftLift_LiftLift(CEngine* engine, int leftSensor, int rightSensor)
    : CSE_2D_System(engine),
      m_changes{CReadingChange(leftSensor), CReadingChange(rightSensor)},
      m_leftListener(leftSensor, [this](const CSensorDataDeviation& s) { OnLeftLift(s); }),
      m_rightListener(rightSensor, [this](const CSensorDataDeviation& s) { OnRightLift(s); }) {}

void CSE_LiftLift_LiftLift::OnLeftLift(const CSensorDataDeviation& sample) {
  m_samples[0] = sample;
  NoteReading(m_changes[0], sample.m_dValue);
  // Set before the cycle starts, because Estimate picks sample, rate and channel by it.
  m_nLastSide = 0;
  RunCycle();
}

void CSE_LiftLift_LiftLift::OnRightLift(const CSensorDataDeviation& sample) {
  m_samples[1] = sample;
  NoteReading(m_changes[1], sample.m_dValue);
  m_nLastSide = 1;
  RunCycle();
}

// Writes just the side whose sample came last; the two sides need no matching and keep separate
// rates.
void CSE_LiftLift_LiftLift::Estimate(CEstimatesBase& estimates) {
  CEstimates2D* e = As2D(estimates);
  if (!e || m_nLastSide < 0) return;
  const CSensorDataDeviation& s = m_samples[m_nLastSide];
  e->SetChannel(m_nLastSide, s.m_dValue, s.m_dTime, m_rates[m_nLastSide].AddSampleTime(s.m_dTime), s.m_dAuxiliary,
                m_changes[m_nLastSide].GetSteadySince(), m_changes[m_nLastSide].GetSensor());
}

CSE_LiftOnly_LiftOnly::CSE_LiftOnly_LiftOnly(CEngine* engine, int liftSensor)
    : CSE_2D_System(engine), m_liftChange(liftSensor), m_listener(liftSensor, [this](const CSensorDataDeviation& s) {
        m_lift = s;
        NoteReading(m_liftChange, s.m_dValue);
        RunCycle();
      }) {}

void CSE_LiftOnly_LiftOnly::Estimate(CEstimatesBase& estimates) {
  CEstimates2D* e = As2D(estimates);
  if (!e || m_lift.m_dTime == 0.0) return;
  e->SetChannel(0, m_lift.m_dValue, m_lift.m_dTime, m_rate.AddSampleTime(m_lift.m_dTime), m_lift.m_dAuxiliary,
                m_liftChange.GetSteadySince(), m_liftChange.GetSensor());
}

CSE_TiltOnly_TiltOnly::CSE_TiltOnly_TiltOnly(CEngine* engine, int bladeAngleSensor)
    : CSE_2D_System(engine),
      m_bladeChange(bladeAngleSensor),
      m_bladeListener(bladeAngleSensor, [this](const CSensorDataAngle& s) { OnBladeAngle(s); }) {}

void CSE_TiltOnly_TiltOnly::OnBladeAngle(const CSensorDataAngle& sample) {
  m_blade = sample;
  NoteReading(m_bladeChange, sample.m_dAngle);
  // Fed before CheckReady, since an override there measures the age of other samples in periods of
  // this rate.
  m_rate.AddSampleTime(sample.m_dTime);
  CheckReady();
}

// By default no other sample is needed, so each call starts a cycle.
void CSE_TiltOnly_TiltOnly::CheckReady() { RunCycle(); }

void CSE_TiltOnly_TiltOnly::Estimate(CEstimatesBase& estimates) {
  CEstimates2D* e = As2D(estimates);
  if (!e || m_blade.m_dTime == 0.0) return;
  e->SetChannel(1, m_blade.m_dAngle, m_blade.m_dTime, m_rate.GetSamplePeriod(), 0.0, m_bladeChange.GetSteadySince(),
                m_bladeChange.GetSensor());
  // Marks the angle as used: a later cycle started by a derived class's lift sensor then leaves
  // channel 1 unwritten.
  m_blade.m_dTime = 0.0;
}

// Body and rotation samples are only stored; the blade angle sets the pace and triggers the check.
CSE_CrossSlopeOnly_TiltOnly::CSE_CrossSlopeOnly_TiltOnly(CEngine* engine, int bladeAngleSensor, int bodyAngleSensor,
                                                         int rotationSensor)
    : CSE_TiltOnly_TiltOnly(engine, bladeAngleSensor),
      m_bodyListener(bodyAngleSensor, [this](const CSensorDataAngle& s) { m_body = s; }),
      m_rotationListener(rotationSensor, [this](const CSensorDataAngle& s) { m_rotation = s; }) {}

void CSE_CrossSlopeOnly_TiltOnly::CheckReady() {
  // For a blade sample at 10.0 and a period of 0.1 the bound is 9.85, so a companion from 9.84 is
  // too old. A refused companion is kept and may be replaced before the next blade sample.
  const double oldest = m_blade.m_dTime - 1.5 * m_rate.GetSamplePeriod();
  if (m_body.m_dTime == 0.0 || m_rotation.m_dTime == 0.0) return;
  if (m_body.m_dTime < oldest || m_rotation.m_dTime < oldest) return;
  RunCycle();
  // Cleared only after the cycle, because Estimate reads both angles during it.
  m_body = {};
  m_rotation = {};
}

// With phi and rho both 0, g is 0 and lambda a right angle, so the result reduces to theta: a
// blade angle of 0.1 gives 0.1.
double CSE_CrossSlopeOnly_TiltOnly::CrossSlopeTilt(double theta, double phi, double rho) {
  const double a = rho + std::numbers::pi / 2.0;
  const double g = (std::cos(a) - std::sin(theta) * std::sin(phi)) / (std::cos(theta) * std::cos(phi));
  double lambda = a;
  double h = std::cos(a);
  // acos is defined only up to 1 in magnitude; beyond that the angle a and its cosine stay in use.
  // The negated test lets a NaN through, so the result is NaN and SetChannel marks the channel
  // invalid.
  if (!(std::fabs(g) > 1.0)) {
    lambda = std::acos(g);
    h = g;
  }
  return std::atan((std::sin(theta) * std::cos(phi) - h * std::cos(theta) * std::sin(phi)) /
                   (std::cos(phi) * std::cos(theta) * std::sin(lambda)));
}

void CSE_CrossSlopeOnly_TiltOnly::Estimate(CEstimatesBase& estimates) {
  CEstimates2D* e = As2D(estimates);
  if (!e || m_blade.m_dTime == 0.0) return;
  e->SetChannel(1, CrossSlopeTilt(m_blade.m_dAngle, m_body.m_dAngle, m_rotation.m_dAngle), m_blade.m_dTime,
                m_rate.GetSamplePeriod(), 0.0, m_bladeChange.GetSteadySince(), m_bladeChange.GetSensor());
}

CSE_LiftCrossSlope_LiftTilt::CSE_LiftCrossSlope_LiftTilt(CEngine* engine, int bladeAngleSensor, int bodyAngleSensor,
                                                         int rotationSensor, int liftSensor)
    : CSE_CrossSlopeOnly_TiltOnly(engine, bladeAngleSensor, bodyAngleSensor, rotationSensor),
      m_liftChange(liftSensor),
      m_liftListener(liftSensor, [this](const CSensorDataDeviation& s) {
        m_lift = s;
        NoteReading(m_liftChange, s.m_dValue);
        // Starts the cycle directly, not through CheckReady, so lift estimates do not wait for the
        // angle samples.
        RunCycle();
      }) {}

void CSE_LiftCrossSlope_LiftTilt::Estimate(CEstimatesBase& estimates) {
  // No lift sample pending means the blade angle started this cycle, so the tilt is written
  // instead.
  if (m_lift.m_dTime == 0.0) return CSE_CrossSlopeOnly_TiltOnly::Estimate(estimates);
  CEstimates2D* e = As2D(estimates);
  if (!e) return;
  e->SetChannel(0, m_lift.m_dValue, m_lift.m_dTime, m_liftRate.AddSampleTime(m_lift.m_dTime), m_lift.m_dAuxiliary,
                m_liftChange.GetSteadySince(), m_liftChange.GetSensor());
  // Without this reset each later cycle would take the lift path and the tilt would no longer be
  // updated.
  m_lift.m_dTime = 0.0;
}

CSE_LiftTilt_LiftTilt::CSE_LiftTilt_LiftTilt(CEngine* engine, int liftSensor, int bladeAngleSensor)
    : CSE_TiltOnly_TiltOnly(engine, bladeAngleSensor),
      m_liftChange(liftSensor),
      m_liftListener(liftSensor, [this](const CSensorDataDeviation& s) { OnLift(s); }) {}

void CSE_LiftTilt_LiftTilt::OnLift(const CSensorDataDeviation& sample) {
  m_lift = sample;
  NoteReading(m_liftChange, sample.m_dValue);
  // Lift and blade angle share one check, so either sensor can start a cycle.
  CheckReady();
}

// Writes whichever samples are pending, one or both, each to its own channel.
void CSE_LiftTilt_LiftTilt::Estimate(CEstimatesBase& estimates) {
  CEstimates2D* e = As2D(estimates);
  if (!e) return;
  if (m_lift.m_dTime != 0.0) {
    e->SetChannel(0, m_lift.m_dValue, m_lift.m_dTime, m_liftRate.AddSampleTime(m_lift.m_dTime), m_lift.m_dAuxiliary,
                  m_liftChange.GetSteadySince(), m_liftChange.GetSensor());
    // Keeps a cycle started by the blade angle from feeding the same lift time to the rate twice.
    m_lift.m_dTime = 0.0;
  }
  // Returns without writing when no blade angle is pending.
  CSE_TiltOnly_TiltOnly::Estimate(estimates);
}

}  // namespace GNC
