/*
 * Turns positions, angles and laser distances into poses of the blade and the machine body. Angle
 * and laser handlers just store their latest sample; a position handler also feeds the orientation
 * estimator and then calls CheckReadiness, which runs a cycle if the stored samples are recent
 * enough. In the cycle, Estimate sets the solver's angles through PrepareAngles, picks a forward
 * direction, solves the axes and only then derives the origin, velocity and body pose from them.
 * The rate, lead and speed filters keep state between calls, so each must see a sample once and in
 * time order.
 */
#include "gnc/SE_3DBase.h"

#include <cmath>
#include <cstdio>

#include "gnc/Design3DInterface.h"
#include "gnc/Engine.h"
#include "gnc/Frame3D.h"
#include "gnc/Records.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace GNC {

namespace {

// An exact comparison with the 1e308 mark. That mark is finite and NaN passes this test, so code
// that takes outside values needs std::isfinite as well.
bool Has(double v) { return v != kNoValue; }

// The match is exact and signed: a sensor whose axis is slightly off, or points the other way,
// fits no input and is left unused.
bool AxisIs(const CSensorRecord& sensor, double x, double y, double z) {
  return sensor.m_axis.x == x && sensor.m_axis.y == y && sensor.m_axis.z == z;
}

// Falls back to 0.25 s when the key is missing or its value is unusable. The constructor reads it
// once per filter, so a changed setting takes effect only in a newly built estimator.
double LeadGain() {
  store::CKeyID<double> key;
  if (!key.Find(store::GetAppSettings(), CSE_3DBase::kLeadGainKey)) return 0.25;
  const double gain = key.GetValue();
  return std::isfinite(gain) && Has(gain) ? gain : 0.25;
}

constexpr double kCutoff = 1.0;  // Hz, of the lead filters and the ground speed

}  // namespace

// ---- Lead filter and ground speed ----

double CAngleLeadFilter::Filter(double value, double time) {
  // The output is the raw value plus its smoothed rate of change times the gain. Only the rate
  // comes from the low-pass filter, so the filter's delay does not hold back the value itself.
  const double period = m_rate.AddSampleTime(time);
  // m_dPeriod starts at 0, so the first positive period configures the filter. A later change
  // drops the last filtered value too, since a difference across two filter tunings is no rate of
  // change.
  if (period != m_dPeriod) {
    if (period > 0) ConfigureLowPassFilter(&m_filter, kCutoff, 1.0 / period);
    m_dPeriod = period;
    m_dLastFiltered = kNoValue;
  }
  // Starts the difference from this sample; otherwise the 1e308 mark would enter the subtraction
  // below.
  if (!Has(m_dLastFiltered)) {
    ResetLowPassFilter(&m_filter, value);
    m_dLastFiltered = value;
  }
  const double filtered = ApplyLowPassFilter(&m_filter, value);
  // With a gain of 0.25 s and a period of 0.1 s, a filtered step of 0.01 rad adds 0.01 * 0.25 /
  // 0.1 = 0.025 rad.
  const double out = m_dPeriod > 0 ? value + (filtered - m_dLastFiltered) * m_dGain / m_dPeriod : value;
  m_dLastFiltered = filtered;
  return out;
}

double CGroundSpeedEstimator::Update(const C3DCoord& position, double period) {
  if (period != m_dPeriod && period > 0) ConfigureLowPassFilter(&m_filter, kCutoff, 1.0 / period);
  m_dPeriod = period;
  // Each call shifts the positions by one, so a second call with the same position would read as
  // standing still.
  m_previous = m_current;
  m_current = position;
  const bool both = !IsCoordInvalid(m_previous) && !IsCoordInvalid(m_current);
  // The first call has no earlier position and feeds the filter a speed of zero.
  if (!both) {
    m_dSpeed = ApplyLowPassFilter(&m_filter, 0.0);
  } else if (period > 0) {
    // Height is left out: a move of 0.3 m and 0.4 m in 0.1 s gives 0.5 / 0.1 = 5 m/s before
    // filtering.
    m_dSpeed =
        ApplyLowPassFilter(&m_filter, std::hypot(m_current.x - m_previous.x, m_current.y - m_previous.y) / period);
  } else {
    // Without a usable period no speed can be formed; the last one is kept and returned.
    RestartLowPassFilter(&m_filter);
  }
  return m_dSpeed;
}

// ---- CSE_3DBase ----

CSE_3DBase::CSE_3DBase(CEngine* engine, int gearDirectionSensor, const std::vector<const CSensorRecord*>& bladeAngles,
                       const std::vector<const CSensorRecord*>& bodyAngles,
                       const std::vector<const CSensorRecord*>& rotations, bool flagA)
    : CSE_2D_System(engine),
      m_leadFilters{CAngleLeadFilter(LeadGain()), CAngleLeadFilter(LeadGain()), CAngleLeadFilter(LeadGain())},
      m_orientation(engine, gearDirectionSensor != 0),
      m_bFlagA(flagA),
      m_bFlagB(engine->GetApplicationParameters().m_bFlagB != 0),
      m_activationListener(kActuatorActivationKey,
                           [this](const CActuatorActivationState& state) { m_nActivation = state.m_nState; }) {
  // Sensors with the same axis share one input, where the latest sample wins. Marking the input
  // present makes AnglesReady wait for it, even before its first sample. The deque adds
  // subscriptions without moving those already there.
  auto add = [this](int input, const CSensorRecord& sensor) {
    m_angles[input].m_registrations.emplace_back(sensor.m_nId,
                                                 [this, input](const CSensorDataAngle& s) { OnAngle(input, s); });
    m_angles[input].m_bPresent = true;
  };
  for (const CSensorRecord* s : bladeAngles) {
    if (AxisIs(*s, 0, 1, 0)) add(eCrossSlope, *s);
    if (AxisIs(*s, 1, 0, 0)) add(eBladePitch, *s);
  }
  for (const CSensorRecord* s : bodyAngles)
    if (AxisIs(*s, 1, 0, 0)) add(eMachinePitch, *s);
  for (const CSensorRecord* s : rotations)
    if (AxisIs(*s, 0, 0, 1)) add(eRotation, *s);
}

CSE_3DBase::~CSE_3DBase() = default;

// A missing sensor and one that has not yet sent a usable sample give the same answer, kNoValue.
double CSE_3DBase::GetAngle(int input) const {
  return input >= 0 && input < eAngleCount && m_angles[input].m_bPresent ? m_angles[input].m_dValue : kNoValue;
}

CEstimates3D* CSE_3DBase::As3D(CEstimatesBase& estimates) { return dynamic_cast<CEstimates3D*>(&estimates); }

bool CSE_3DBase::IsFinitePosition(const C3DCoord& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && !IsCoordInvalid(p);
}

void CSE_3DBase::OnAngle(int input, const CSensorDataAngle& sample) {
  // A dropped sample leaves the old value and time in place, so an input that gets nothing else
  // grows too old and AnglesReady holds back the cycles.
  if (!std::isfinite(sample.m_dAngle) || !std::isfinite(sample.m_dTime) || !Has(sample.m_dAngle)) {
    ++m_nDroppedSamples;
    return;
  }
  CAngleInput& in = m_angles[input];
  in.m_dTime = sample.m_dTime;
  // The rotation, index 3, is stored as measured. The test is also the bound of m_leadFilters, so
  // the enum's order matters.
  in.m_dValue = input < 3 ? m_leadFilters[input].Filter(sample.m_dAngle, sample.m_dTime) : sample.m_dAngle;
}

// Inputs without a sensor never block. The negated comparison also counts a NaN limit as not
// ready.
bool CSE_3DBase::AnglesReady(double t) const {
  for (const CAngleInput& in : m_angles)
    if (in.m_bPresent && !(in.m_dTime >= t && Has(in.m_dValue))) return false;
  return true;
}

double CSE_3DBase::CrossSlopeValue(double) const { return GetAngle(eCrossSlope); }

void CSE_3DBase::PrepareAngles() {
  double s = kNoValue;
  const CDesign3DInterface* design = m_pEngine->GetDesign();
  // The slope needs a direction to be taken along, so without a valid heading s stays kNoValue and
  // the measured angles are used.
  if (design && design->IsEnabled() && m_orientation.IsValid()) {
    const C3DCoord& h = m_orientation.GetHeadingVector();
    s = design->GetSlopeAlong(h.x, h.y);
  }
  const double machinePitch = GetAngle(eMachinePitch), rotation = GetAngle(eRotation);
  const double bladePitch = GetAngle(eBladePitch);
  m_solver.m_dMachinePitch = machinePitch;
  m_solver.m_dRotation = rotation;
  m_solver.m_dBladePitch = bladePitch;
  // With either of the two lowest activation bits set, the design slope takes the place of the
  // measured blade pitch. With m_bFlagB the measurement is shifted instead: pitch 0.05, slope
  // 0.03, machine pitch 0.01 and no rotation give 0.05 + 0.02 = 0.07. If the machine pitch or
  // rotation is missing there, the measured value stays.
  if (Has(bladePitch) && (m_nActivation & 3u) != 0 && Has(s)) {
    if (!m_bFlagB)
      m_solver.m_dBladePitch = s;
    else if (Has(machinePitch) && Has(rotation))
      m_solver.m_dBladePitch = bladePitch + (s - machinePitch) * std::cos(-rotation);
  }
  m_solver.m_dCrossSlope = CrossSlopeValue(s);
}

void CSE_3DBase::WriteBodyPose(CImplementPose& body, const C3DCoord& forward, const CImplementPose& blade) const {
  C3DCoord F = forward;
  if (Has(GetAngle(eMachinePitch))) SetSlopeAndNormalise(&F, GetAngle(eMachinePitch));
  body.m_yAxis = F;
  // Levels F again after the y axis took the machine pitch. The x axis is then horizontal and of
  // unit length, so the body gets no roll: forward (0, 1, 0) gives right (1, 0, 0) and up (0, 0,
  // 1).
  SetSlopeAndNormalise(&F, 0.0);
  body.m_xAxis = {F.y, -F.x, 0.0};
  body.m_zAxis = UnitOrSelf(Cross(body.m_xAxis, body.m_yAxis));
  body.m_origin = blade.m_origin;
}

// Without a usable heading the speed is put along the design frame's y axis. The heading keeps its
// own sign here, although Estimate turns the forward vector round in reverse.
C3DCoord CSE_3DBase::Velocity(double speed) const {
  const C3DCoord& h = m_orientation.GetHeadingVector();
  if (IsCoordInvalid(h) || !std::isfinite(h.x) || !std::isfinite(h.y) || !std::isfinite(h.z)) return {0, speed, 0};
  return h * speed;
}

// ---- CSE_Single3DBlade ----

CSE_Single3DBlade::CSE_Single3DBlade(CEngine* engine, const C3DCoord& positioningPoint, int gearDirectionSensor,
                                     const std::vector<const CSensorRecord*>& bladeAngles,
                                     const std::vector<const CSensorRecord*>& bodyAngles,
                                     const std::vector<const CSensorRecord*>& rotations,
                                     const std::vector<const CSensorRecord*>& augmentation, bool flagA)
    : CSE_3DBase(engine, gearDirectionSensor, bladeAngles, bodyAngles, rotations, flagA),
      m_positioningPoint(positioningPoint),
      m_gearListener(gearDirectionSensor, [this](const CSensorDataGearDirection& sample) { OnGearDirection(sample); }) {
  for (const CSensorRecord* s : augmentation) {
    // Only a laser mounted exactly at the positioning point counts, and the first match ends the
    // search. Once found, it is required: CheckReadiness waits for its samples.
    if (!(s->m_position == positioningPoint)) continue;
    m_laserAxis = s->m_axis;
    m_bLaserPresent = true;
    m_laserListener.emplace(s->m_nId, [this](const CSensorDataDeviation& d) {
      if (std::isfinite(d.m_dValue) && std::isfinite(d.m_dTime))
        m_laser = d;
      else
        ++m_nDroppedSamples;
    });
    break;
  }
}

double CSE_Single3DBlade::GNSSAccuracyLimit() const {
  return m_pEngine->GetApplicationParameters().m_dGNSSAccuracyLimit;
}

// The plain gear values go in as a gear direction, the forced ones set the direction state that
// Estimate reads. Other values change nothing.
void CSE_Single3DBlade::OnGearDirection(const CSensorDataGearDirection& sample) {
  switch (sample.m_nDirection) {
    case eGearUnknown: m_orientation.ClearGearDirection(); break;
    case eGearForwards: m_orientation.SetGearDirection(COrientationEstimator::eForwards); break;
    case eGearReverse: m_orientation.SetGearDirection(COrientationEstimator::eReverse); break;
    case eGearForceForwards: m_orientation.SetDirectionState(COrientationEstimator::eForwards); break;
    case eGearForceReverse: m_orientation.SetDirectionState(COrientationEstimator::eReverse); break;
    default: break;
  }
}

void CSE_Single3DBlade::OnPosition(double time, const C3DCoord& position, bool accurate) {
  if (!IsFinitePosition(position) || !std::isfinite(time)) {
    ++m_nDroppedSamples;
    return;
  }
  m_dPositionTime = time;
  m_position = position;
  // This must come before CheckReadiness, since the cycle it may start reads the heading. With
  // m_bFlagA set, positions do not feed the orientation from here.
  if (!m_bFlagA) m_orientation.Update(position, {GetAngle(eCrossSlope), kNoValue, GetAngle(eRotation)}, accurate);
  CheckReadiness();
}

void CSE_Single3DBlade::CheckReadiness() {
  // For a position at 10.00 the limit is 9.90. An angle sample of exactly that time still passes,
  // while a laser sample must be later.
  const double t = m_dPositionTime - kAngleAgeLimit;
  if (!AnglesReady(t)) return;
  if (m_bLaserPresent && !(m_laser.m_dTime > t)) return;
  RunCycle();
}

double CSE_Single3DBlade::CrossSlopeValue(double designSlope) const {
  const double c = GetAngle(eCrossSlope), pitch = GetAngle(eMachinePitch), rotation = GetAngle(eRotation);
  // A rotated blade picks up part of the difference between machine pitch and design slope. For c
  // = 0.02, rotation 0.5, pitch 0.05 and slope 0.03 this gives 0.02 + 0.479 * 0.02 = 0.0296;
  // without rotation c is unchanged.
  if (Has(c) && Has(pitch) && Has(rotation) && Has(designSlope)) return c + std::sin(rotation) * (pitch - designSlope);
  return c;
}

void CSE_Single3DBlade::Estimate(CEstimatesBase& estimates) {
  CEstimates3D* e = As3D(estimates);
  CImplementPose* blade = e ? e->FindImplement(1) : nullptr;
  if (!blade || IsCoordInvalid(m_position)) return;
  PrepareAngles();
  C3DCoord F{1, 0, 0};
  int status;
  if (m_orientation.GetDirectionState() == COrientationEstimator::eUnknown) {
    status = 0;
  } else if (!m_orientation.IsValid()) {
    status = 1;
  } else {
    F = m_orientation.GetHeadingVector();
    status = m_orientation.GetLowAccuracyIndex() != 0 ? 2 : 3;
  }
  if (m_orientation.GetDirectionState() == COrientationEstimator::eReverse) F = F * -1.0;
  blade->m_nStatus = status;
  m_solver.m_forward = F;
  m_solver.m_baseline = GetInvalidCoord();
  // A failed solve leaves the status set but the pose unrefreshed, and the rate and speed
  // estimators do not advance.
  if (!m_solver.Solve(&blade->m_xAxis, &blade->m_yAxis, &blade->m_zAxis)) return;
  const double d = m_bLaserPresent ? m_laser.m_dValue : 0.0;
  // Needs the axes just solved: the laser distance lengthens the offset in the blade's frame,
  // which is then rotated and taken off the antenna position.
  blade->m_origin = m_position - RotateByFrame(*blade, m_positioningPoint + m_laserAxis * d);
  e->m_dMeasurementTime = m_dPositionTime;
  e->m_dMeasurementPeriod = m_rate.AddSampleTime(m_dPositionTime);
  blade->m_bRefreshed = true;
  const C3DCoord velocity = Velocity(m_groundSpeed.Update(m_position, e->m_dMeasurementPeriod));
  blade->m_velocity = velocity;
  if (CImplementPose* body = e->FindImplement(0)) {
    WriteBodyPose(*body, F, *blade);
    body->m_velocity = velocity;
    body->m_nStatus = status;
    body->m_bRefreshed = true;
  }
  // Without a heading the solve stood on a guessed direction: the application may show it, the
  // control errors must not steer by it.
  e->m_bValid = status >= 2;
}

// ---- CSE_Dual3DBlade ----

CSE_Dual3DBlade::CSE_Dual3DBlade(CEngine* engine, const CSensorRecord& antenna0, const CSensorRecord& antenna1,
                                 const std::vector<const CSensorRecord*>& bladeAngles,
                                 const std::vector<const CSensorRecord*>& bodyAngles,
                                 const std::vector<const CSensorRecord*>& rotations,
                                 const std::vector<const CSensorRecord*>& augmentation, bool flagA)
    : CSE_3DBase(engine, 0, bladeAngles, bodyAngles, rotations, flagA), m_antenna0OnBlade(antenna0.m_position) {
  // Antenna 1 minus antenna 0, the same order as the baselines below; swapping one of them alone
  // would reverse the blade's right axis.
  m_solver.SetAntennaOffsetDifference(antenna1.m_position - antenna0.m_position);
  m_dMeasuredSpacing = Length(antenna1.m_position - antenna0.m_position);
  const CSensorRecord* antennas[2] = {&antenna0, &antenna1};
  for (int i = 0; i < 2; ++i) {
    m_positionListeners.emplace_back(antennas[i]->m_nId, [this, i](const CSensorDataGPS& s) { OnPosition(s, i); });
    for (const CSensorRecord* s : augmentation) {
      if (!(s->m_position == antennas[i]->m_position)) continue;
      m_antennas[i].m_laserAxis = s->m_axis;
      m_antennas[i].m_bLaserPresent = true;
      m_laserListeners.emplace_back(s->m_nId, [this, i](const CSensorDataDeviation& d) { OnLaser(d, i); });
      break;
    }
  }
}

void CSE_Dual3DBlade::OnPosition(const CSensorDataGPS& sample, int antenna) {
  if (!IsFinitePosition(sample.m_position) || !std::isfinite(sample.m_dTime)) {
    ++m_nDroppedSamples;
    return;
  }
  m_antennas[antenna].m_sample = sample;
  m_antennas[antenna].m_bHasSample = true;
  const bool paired = HasPair();
  if (paired) {
    m_baseline = m_antennas[1].m_sample.m_position - m_antennas[0].m_sample.m_position;
    m_dBaselineTime = m_antennas[1].m_sample.m_dTime;
  }
  // The heading follows the track of one point, so antenna 1 must not feed it: alternating between
  // the two would look like sideways travel.
  if (antenna == 0 && !m_bFlagA)
    m_orientation.Update(sample.m_position, {GetAngle(eCrossSlope), kNoValue, GetAngle(eRotation)},
                         sample.m_dAccuracy < m_pEngine->GetApplicationParameters().m_dGNSSAccuracyLimit);
  // A pose stands on the two positions of one epoch. Whichever antenna's position comes first
  // waits for the other's: solved with the other's previous position instead, the baseline would
  // reach across an epoch, as far askew as the machine travels in one (1.25 m at top speed).
  if (paired) CheckReadiness();
}

bool CSE_Dual3DBlade::HasPair() const {
  const CAntenna& a0 = m_antennas[0];
  const CAntenna& a1 = m_antennas[1];
  // The flags matter before the first samples arrive, when two default epoch numbers could match.
  return a0.m_bHasSample && a1.m_bHasSample && a0.m_sample.m_nEpoch == a1.m_sample.m_nEpoch;
}

bool CSE_Dual3DBlade::AgreesWithSlopeSensor(const C3DCoord& bladeX) {
  const double sensor = GetAngle(eCrossSlope);
  if (!Has(sensor)) return true;
  // The heights of the two antennas give the blade's cross slope; the sensor measures it on its
  // own. Apart by more than one antenna may be from where it says, one of them is wrong: a
  // receiver drifting in height moves no baseline length that the spacing check could see.
  const double apart = std::fabs(bladeX.z - std::sin(sensor)) * m_dMeasuredSpacing;
  // Across 3 m, a solved rise of 0.05 against a sensor angle of 0.10 is about 0.15 m apart and
  // agrees; against 0.12 it is about 0.21 m and does not.
  const bool agrees = apart <= kBaselineTolerance;
  if (!agrees) {
    // Logs only on a change, while the counter below rises with every refused cycle. The flag
    // starts true, so agreement from the start is silent.
    if (m_bSlopeAgreed) {
      char line[160];
      std::snprintf(line, sizeof line,
                    "SE_Dual3DBlade: the antennas' heights and the blade slope sensor disagree by %.2f m across the "
                    "antennas: no pose until they agree",
                    apart);
      m_pEngine->Log(CEngine::eLogWarning, line);
    }
    ++m_nRejectedSlopes;
  } else if (!m_bSlopeAgreed) {
    m_pEngine->Log(CEngine::eLogInformation, "SE_Dual3DBlade: the antennas' heights and the blade slope sensor agree");
  }
  m_bSlopeAgreed = agrees;
  return agrees;
}

void CSE_Dual3DBlade::OnLaser(const CSensorDataDeviation& sample, int antenna) {
  if (!std::isfinite(sample.m_dValue) || !std::isfinite(sample.m_dTime)) {
    ++m_nDroppedSamples;
    return;
  }
  m_antennas[antenna].m_laser = sample;
}

void CSE_Dual3DBlade::CheckReadiness() {
  const double time0 = m_antennas[0].m_sample.m_dTime;
  // The baseline time is negative until the first pair arrives.
  if (m_dBaselineTime < 0 || !(time0 - m_dBaselineTime < kBaselineAgeLimit)) return;
  const double t = time0 - kAngleAgeLimit;
  if (!AnglesReady(t)) return;
  for (const CAntenna& a : m_antennas)
    if (a.m_bLaserPresent && !(a.m_laser.m_dTime > t)) return;
  RunCycle();
}

void CSE_Dual3DBlade::Estimate(CEstimatesBase& estimates) {
  CEstimates3D* e = As3D(estimates);
  CImplementPose* blade = e ? e->FindImplement(1) : nullptr;
  // The pair is checked again because a cycle started by something other than a position can find
  // one antenna an epoch ahead.
  if (!blade || !HasPair()) return;
  PrepareAngles();
  auto corrected = [](const CAntenna& a) {
    return a.m_sample.m_position - a.m_laserAxis * (a.m_bLaserPresent ? a.m_laser.m_dValue : 0.0);
  };
  const C3DCoord p0 = corrected(m_antennas[0]);
  m_solver.m_baseline = corrected(m_antennas[1]) - p0;
  // For a spacing of 3.00 m a length of 3.15 m passes and 3.25 m does not. Written as a negated
  // comparison, it refuses a NaN length too.
  if (!(std::fabs(Length(m_solver.m_baseline) - m_dMeasuredSpacing) <= kBaselineTolerance)) {
    ++m_nRejectedBaselines;
    blade->m_nStatus = 0;
    return;
  }
  C3DCoord F;
  if (m_orientation.IsValid()) {
    F = m_orientation.GetHeadingVector();
    // Keeps antenna 1 on the right of the forward direction, whichever way the machine travels:
    // baseline (1, 0) with heading (0, -1) gives -1, so the heading is turned to (0, 1).
    if (F.y * m_baseline.x - F.x * m_baseline.y < 0) F = F * -1.0;
  } else {
    // With no heading, the baseline turned a quarter to the left serves: (3, 0) gives (0, 1), the
    // same side rule as above.
    F = UnitOrSelf({-m_baseline.y, m_baseline.x, 0.0});
  }
  m_solver.m_forward = F;
  if (!m_solver.Solve(&blade->m_xAxis, &blade->m_yAxis, &blade->m_zAxis)) {
    blade->m_nStatus = 0;
    return;
  }
  // Comes after the solve, whose right axis it tests, and before the rate and speed updates, so a
  // refused pose does not touch them.
  if (!AgreesWithSlopeSensor(blade->m_xAxis)) {
    blade->m_nStatus = 0;
    return;
  }
  // p0 already has the laser distance taken off, so only the antenna's place on the blade remains
  // to be removed.
  blade->m_origin = p0 - RotateByFrame(*blade, m_antenna0OnBlade);
  blade->m_nStatus = 3;
  blade->m_bRefreshed = true;
  const double time0 = m_antennas[0].m_sample.m_dTime;
  e->m_dMeasurementPeriod = m_rate.AddSampleTime(time0);
  e->m_dMeasurementTime = time0;
  const C3DCoord velocity = Velocity(m_groundSpeed.Update(m_antennas[0].m_sample.m_position, e->m_dMeasurementPeriod));
  blade->m_velocity = velocity;
  if (CImplementPose* body = e->FindImplement(0)) {
    WriteBodyPose(*body, F, *blade);
    body->m_velocity = velocity;
    body->m_nStatus = 3;
    body->m_bRefreshed = true;
  }
  // Reached only after the spacing check, the solve and the slope check have all passed.
  e->m_bValid = true;
}

}  // namespace GNC
