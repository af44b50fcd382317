/*
 * Turns 3D control errors into valve velocities for a grader's left, right and sideshift channels
 * and for a dozer's lift and tilt. A gain table is built first: the sensor configuration, 12 to
 * 14, selects rows of defaults, and each row becomes a set of settings keys. A controller's
 * constructor then reads those keys into its PID controllers as plain numbers, so a gain key
 * changed later does not reach a running controller. On each cycle Compute clears the outputs and
 * passes its channels through StepChannel, which keeps one "was active" flag per channel between
 * calls to decide when a PID controller must restart.
 */
#include "gnc/Controller3D.h"

#include <algorithm>
#include <cmath>

#include "gnc/Controller2D.h"
#include "gnc/Records.h"

namespace GNC {

namespace {

// In the order of E3DGainParameter, which is the order of registration.
const char* const kParameters[] = {
    "Positive_kP",
    "Negative_kP",
    "Positive_kI",
    "Negative_kI",
    "Positive_kD_Static",
    "Negative_kD_Static",
    "DeadbandCentreToBoundary",
    "MinProportionalLimit",
    "MinDerivativeLimit",
    "MaxVelocityLimit",
    "DerivativeFilterCutoff",
    "DerivativeFilterSamplingFreq",
    "Positive_kD_Dynamic",
    "Negative_kD_Dynamic",
};

// prefix, kP, kD static, kD dynamic, deadband, cut-off, sampling, dynamic keys.
const C3DGainRow kGraderDualLeft = {"Machine.GNC.3DGraderGains.DualGPS.Left", 1.17, 0, 0, 0.007, 0, 0, false};
const C3DGainRow kGraderDualRight = {"Machine.GNC.3DGraderGains.DualGPS.Right", 1.17, 0, 0, 0.007, 0, 0, false};
const C3DGainRow kGraderGPS3DSide = {
    "Machine.GNC.3DGraderGains.SingleGPSCrossslope.3DSide", 1.17, 0, 0, 0.007, 0, 0, false};
const C3DGainRow kGraderGPSSlopeSide = {
    "Machine.GNC.3DGraderGains.SingleGPSCrossslope.SlopeSide", 0.58, 0, 0, 0.003, 0, 0, false};
const C3DGainRow kGraderQWK3DSide = {
    "Machine.GNC.3DGraderGains.SingleQWKCrossslope.3DSide", 1.17, 0, 0, 0.007, 0, 0, false};
const C3DGainRow kGraderQWKSlopeSide = {
    "Machine.GNC.3DGraderGains.SingleQWKCrossslope.SlopeSide", 0.58, 0, 0, 0.003, 0, 0, false};
const C3DGainRow kGraderSideshift = {"Machine.GNC.3DGraderGains.Sideshift", 0.78, 0, 0, 0.01, 0, 0, false};

// Indexed by sensor configuration minus 12, then lift (0) or tilt (1). The lift rows differ in
// their derivative: dynamic only for 12, static only for 13, both for 14. Tilt rows have no
// derivative by default and register no dynamic keys.
const C3DGainRow kDozerRows[3][2] = {
    {{"Machine.GNC.3DDozerGains.DualGPS.Lift", 3.1, 0.0, 0.6, 0.007, 1.0, 10.0, true},
     {"Machine.GNC.3DDozerGains.DualGPS.Tilt", 1.6, 0.0, 0, 0.003, 1.0, 10.0, false}},
    {{"Machine.GNC.3DDozerGains.SingleGPSCrossslope.Lift", 3.1, 0.6, 0.0, 0.007, 0.0, 0.0, true},
     {"Machine.GNC.3DDozerGains.SingleGPSCrossslope.Tilt", 0.8, 0.0, 0, 0.003, 0.0, 0.0, false}},
    {{"Machine.GNC.3DDozerGains.SingleQWKCrossslope.Lift", 2.5, 0.15, 0.4, 0.003, 0.0, 0.0, true},
     {"Machine.GNC.3DDozerGains.SingleQWKCrossslope.Tilt", 0.8, 0.0, 0, 0.003, 0.0, 0.0, false}},
};

// Positive and negative directions share one default. The integral gains and the three limits have
// no column in the row and fall through to 0.
double Default(const C3DGainRow& row, int parameter) {
  switch (parameter) {
    case e3DPositiveKP:
    case e3DNegativeKP: return row.m_dKP;
    case e3DPositiveKDStatic:
    case e3DNegativeKDStatic: return row.m_dKDStatic;
    case e3DPositiveKDDynamic:
    case e3DNegativeKDDynamic: return row.m_dKDDynamic;
    case e3DDeadband: return row.m_dDeadband;
    case e3DDerivativeFilterCutoff: return row.m_dCutoff;
    case e3DDerivativeFilterSamplingFreq: return row.m_dSampling;
    default: return 0.0;
  }
}

void LoadLimits(const C3DGainSet& set, const store::CKeyID<double>& masterGain, CLegacyPIDController& controller) {
  controller.SetMasterGainKey(masterGain);
  controller.SetDeadband(set.Value(e3DDeadband));
  controller.SetMinProportionalLimit(set.Value(e3DMinProportionalLimit));
  controller.SetMinDerivativeLimit(set.Value(e3DMinDerivativeLimit));
  controller.SetMaxVelocityLimit(set.Value(e3DMaxVelocityLimit));
  controller.SetDerivativeFilter(set.Value(e3DDerivativeFilterCutoff), set.Value(e3DDerivativeFilterSamplingFreq));
}

// The result is ordered kP, kD, kI for each direction, while the parameter enum runs kP, kI, kD.
// All are doubles, so a swapped pair would still compile.
CPIDGains Gains(const C3DGainSet& set, bool withDerivative) {
  const double kdp = withDerivative ? set.Value(e3DPositiveKDStatic) : 0.0;
  const double kdn = withDerivative ? set.Value(e3DNegativeKDStatic) : 0.0;
  return {set.Value(e3DPositiveKP), kdp, set.Value(e3DPositiveKI),
          set.Value(e3DNegativeKP), kdn, set.Value(e3DNegativeKI)};
}

// A key list shorter than the channel count is accepted: a missing entry gives an empty name
// instead of a read past the end.
std::string KeyName(const std::vector<std::string>& keys, size_t i) {
  return i < keys.size() ? keys[i] : std::string();
}

// Steps an active channel, holds a held one; false for an absent one. A non-finite error, period
// or result holds and restarts the controller.
template <class Step>
bool StepChannel(const CChannelError3D& channel, double period, bool& wasActive, CLegacyPIDController& controller,
                 Step step, double* velocity) {
  if (channel.m_nState == eChannelActive) {
    // The first step after a hold or an absence starts afresh, so no integral or derivative
    // history from before the gap enters the new velocity.
    if (!wasActive) controller.Reset();
    wasActive = true;
    // The step is skipped for a bad input, and NaN stands in for its result, so bad inputs and bad
    // results share the branch below.
    double v = std::isfinite(channel.m_dError) && std::isfinite(period) ? step() : std::nan("");
    if (!std::isfinite(v)) {
      controller.Reset();
      v = 0.0;
    }
    *velocity = v;
    return true;
  }
  // Clearing the flag is what triggers the reset on the next active step; the controller itself is
  // left untouched meanwhile.
  wasActive = false;
  if (channel.m_nState == eChannelHold) {
    *velocity = 0.0;
    return true;
  }
  // The velocity is not written here, so callers must use it only when the result is true.
  return false;
}

}  // namespace

// An unbound key reads as 0. This covers dynamic keys that a row does not register and the empty
// sets the constructors add to a short table.
double C3DGainSet::Value(E3DGainParameter parameter) const {
  const store::CKeyID<double>& key = m_keys[parameter];
  return key.IsBound() ? key.GetValue() : 0.0;
}

C3DGainSet BuildGainSet(const C3DGainRow& row, store::CAppSettings& store) {
  C3DGainSet set;
  set.m_strPrefix = row.m_pszPrefix;
  // The two dynamic parameters come last in the enum, so ending the loop at the first of them
  // leaves both unregistered: 12 keys instead of 14.
  const int count = row.m_bDynamic ? e3DGainParameterCount : e3DPositiveKDDynamic;
  for (int p = 0; p < count; ++p) {
    const double value = Default(row, p);
    set.m_keys[static_cast<size_t>(p)].Initialise(store, set.m_strPrefix + "." + kParameters[p],
                                                  GainKeyAttributes(value));
  }
  return set;
}

std::vector<C3DGainSet> GraderGainTable(const CBladeLayout& layout, store::CAppSettings& store) {
  const int sc = layout.m_nSensorConfiguration;
  if (sc == 12)
    return {BuildGainSet(kGraderDualLeft, store), BuildGainSet(kGraderDualRight, store),
            BuildGainSet(kGraderSideshift, store)};
  if (sc != 13 && sc != 14) return {};
  // The 3D sensor's side: one antenna, else one target; on the right when its x is above 0.
  const CSensorRecord* single = layout.m_vecAntennas.size() == 1  ? layout.m_vecAntennas[0]
                                : layout.m_vecTargets.size() == 1 ? layout.m_vecTargets[0]
                                                                  : nullptr;
  // Two antennas count as left, as does a single sensor at x = 0. With neither a single sensor nor
  // two antennas, the 3D side is the right.
  bool hasLeft = false;
  if (single)
    hasLeft = !(single->m_position.x > 0.0);
  else if (layout.m_vecAntennas.size() == 2)
    hasLeft = true;
  const C3DGainRow& side3D = sc == 13 ? kGraderGPS3DSide : kGraderQWK3DSide;
  const C3DGainRow& slopeSide = sc == 13 ? kGraderGPSSlopeSide : kGraderQWKSlopeSide;
  // Channel 0 is the left side and channel 1 the right. For configuration 13 with one antenna at x
  // = 1.4, the left gets the slope row (kP 0.58) and the right the 3D row (kP 1.17).
  C3DGainSet first = BuildGainSet(hasLeft ? side3D : slopeSide, store);
  C3DGainSet second = BuildGainSet(hasLeft ? slopeSide : side3D, store);
  return {first, second, BuildGainSet(kGraderSideshift, store)};
}

std::vector<C3DGainSet> DozerGainTable(int sensorConfiguration, store::CAppSettings& store) {
  // The range check must precede the lookup, since the configuration minus 12 indexes a table of
  // three.
  if (sensorConfiguration < 12 || sensorConfiguration > 14) return {};
  const C3DGainRow* rows = kDozerRows[sensorConfiguration - 12];
  return {BuildGainSet(rows[0], store), BuildGainSet(rows[1], store)};
}

// ---- Grader ----

CCTL_3DGrader::CCTL_3DGrader(CEngine* engine, const std::vector<C3DGainSet>& table,
                             const std::vector<std::string>& masterGainKeys, store::CAppSettings& store)
    : CControllerBase(engine), m_sets(table) {
  // An empty or short table is padded with unbound sets, whose gains all read 0, so the loop can
  // index three sets regardless.
  m_sets.resize(3);
  for (int i = 0; i < 3; ++i) {
    // The left channel takes no derivative: its kD keys are not read.
    m_controllers[i].SetGains(Gains(m_sets[static_cast<size_t>(i)], i != 0));
    LoadLimits(m_sets[static_cast<size_t>(i)], FindMasterGain(store, KeyName(masterGainKeys, size_t(i))),
               m_controllers[i]);
  }
}

void CCTL_3DGrader::Compute(const CEstimatesBase&, const CControlErrorBase& errors, CActuatorVelocityBase& velocities) {
  auto* out = dynamic_cast<CActuatorVelocities*>(&velocities);
  const auto* in = dynamic_cast<const CControlErrors3D*>(&errors);
  if (!out) return;
  // Clearing comes before the check on the errors' type, so errors of another type leave every
  // channel not valid instead of keeping the previous cycle's velocities.
  for (CChannelVelocity& v : out->m_vecChannels) v = {0.0, false, 0.0};
  if (!in) return;
  // Fewer than three outputs are tolerated here; the surplus channels are simply not stepped.
  for (int i = 0; i < 3 && i < static_cast<int>(out->m_vecChannels.size()); ++i) {
    const CChannelError3D& channel = in->m_channels[i];
    // The side carrying the limit flag is driven even inside its deadband; the sideshift never.
    const bool ignoreDeadband = i < 2 && channel.m_bLimit;
    double velocity = 0.0;
    if (StepChannel(
            channel, in->m_dMeasurementPeriod, m_bWasActive[i], m_controllers[i],
            [&] { return m_controllers[i].Step(in->m_dMeasurementPeriod, channel.m_dError, ignoreDeadband); },
            &velocity))
      out->m_vecChannels[static_cast<size_t>(i)] = {velocity, true, in->m_dMeasurementTime};
  }
}

// ---- Dozer ----

CCTL_3DDozer::CCTL_3DDozer(CEngine* engine, const std::vector<C3DGainSet>& table,
                           const std::vector<std::string>& masterGainKeys, store::CAppSettings& store)
    : CControllerBase(engine), m_sets(table) {
  m_sets.resize(2);
  const C3DGainSet& lift = m_sets[0];
  // The lift's kD values are passed separately and left at 0 in the plain gains, because Step3D
  // also receives the blade speed. The tilt below uses an ordinary static kD.
  m_lift.SetGains3D(Gains(lift, false), lift.Value(e3DPositiveKDStatic), lift.Value(e3DNegativeKDStatic),
                    lift.Value(e3DPositiveKDDynamic), lift.Value(e3DNegativeKDDynamic));
  LoadLimits(lift, FindMasterGain(store, KeyName(masterGainKeys, 0)), m_lift);
  m_tilt.SetGains(Gains(m_sets[1], true));
  LoadLimits(m_sets[1], FindMasterGain(store, KeyName(masterGainKeys, 1)), m_tilt);
}

void CCTL_3DDozer::Compute(const CEstimatesBase& estimates, const CControlErrorBase& errors,
                           CActuatorVelocityBase& velocities) {
  auto* out = dynamic_cast<CActuatorVelocities*>(&velocities);
  // With fewer than two outputs nothing is written, not even the clearing values.
  if (!out || out->m_vecChannels.size() < 2) return;
  for (CChannelVelocity& v : out->m_vecChannels) v = {0.0, false, 0.0};
  const auto* in = dynamic_cast<const CControlErrors3D*>(&errors);
  const auto* e = dynamic_cast<const CEstimates3D*>(&estimates);
  const CImplementPose* blade = e ? e->FindImplement(1) : nullptr;
  if (!in) return;
  // Without a blade pose there is no speed to shape the derivative by: every channel that would
  // drive holds with a valid zero, so the valves get a definite stop in automatic.
  if (!blade) {
    for (int i = 0; i < 2; ++i)
      if (in->m_channels[i].m_nState == eChannelActive || in->m_channels[i].m_nState == eChannelHold)
        out->m_vecChannels[static_cast<size_t>(i)] = {0.0, true, in->m_dMeasurementTime};
    // Neither controller is stepped without a pose, so both restart on their first active step
    // once it returns.
    m_bWasActive[0] = m_bWasActive[1] = false;
    return;
  }
  const C3DCoord& v = blade->m_velocity;
  // Magnitude over all three axes, vertical included: (3, 0, 4) gives 5. A non-finite speed
  // becomes 0, so the lift is still stepped instead of being held.
  double speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!std::isfinite(speed)) speed = 0.0;
  const double period = in->m_dMeasurementPeriod;
  // Sharing this variable is sound because StepChannel writes it whenever it returns true, so the
  // tilt cannot pick up the lift's value.
  double velocity = 0.0;
  if (StepChannel(
          in->m_channels[0], period, m_bWasActive[0], m_lift,
          [&] { return m_lift.Step3D(period, in->m_channels[0].m_dError, speed, false); }, &velocity))
    out->m_vecChannels[0] = {velocity, true, in->m_dMeasurementTime};
  // The limit flag is not consulted for the dozer: the tilt's deadband applies even when its
  // channel carries the flag.
  if (StepChannel(
          in->m_channels[1], period, m_bWasActive[1], m_tilt,
          [&] { return m_tilt.Step(period, in->m_channels[1].m_dError, false); }, &velocity))
    out->m_vecChannels[1] = {velocity, true, in->m_dMeasurementTime};
}

}  // namespace GNC
