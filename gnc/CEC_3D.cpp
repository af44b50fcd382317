/*
 * Computes the three control errors of a 3D machine by comparing focus points on the blade with
 * the design surface. Calculate chooses the path: hold everything without a fresh blade pose,
 * write zero errors without a design, or let the dozer or grader class project its points and
 * measure the differences. Channel states come from the current and previous activation words, and
 * the paths that write the errors then copy the current word to the previous one, so a channel
 * leaving automatic holds for one cycle and then reads absent.
 */
#include "gnc/CEC_3D.h"

#include <cmath>

#include "gnc/Design3DInterface.h"
#include "gnc/Engine.h"
#include "gnc/Frame3D.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace GNC {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Falls back when the key cannot be bound, or when the stored value is not finite or is the
// kNoValue marker, so the caller gets a usable threshold as long as its fallback is one.
double ReadThreshold(const char* name, double fallback) {
  store::CKeyID<double> key;
  key.Initialise(store::GetAppSettings(), name,
                 store::MakeKeyAttributes(fallback, kNoValue, kNoValue, kNoValue, kNoValue));
  const double value = key.IsBound() ? key.GetValue() : fallback;
  return std::isfinite(value) && value != kNoValue ? value : fallback;
}

}  // namespace

// ---- CCEC_3D ----

CCEC_3D::CCEC_3D(CEngine* engine)
    : CControlErrorCalculatorBase(engine),
      m_focus1(InvalidFrame()),
      m_focus2(InvalidFrame()),
      m_activationListener(kActuatorActivationKey,
                           [this](const CActuatorActivationState& state) {
                             // The call is virtual, so the grader's override also moves its focus
                             // points when the activation changes.
                             OnActuatorActivation(state.m_nState);
                             if (m_pEngine) m_pEngine->RunControlAndActuation();
                           }),
      m_focusListener(kFocusTipKey, [this](const CFocusTip& tip) { m_nFocusTip = tip.m_nTip; }) {}

// With previous activation 3 and current 1, channel 1 holds. Once the previous word has been
// updated to 1 the same call answers absent, so the state must be read before that update.
int CCEC_3D::ChannelState(int channel) const {
  const unsigned bit = 1u << channel;
  if (m_nActivation & bit) return eChannelActive;
  if (m_nPreviousActivation & bit) return eChannelHold;
  return eChannelAbsent;
}

void CCEC_3D::SetSingleFocusPoint(const C3DCoord& point) {
  m_focus1 = TranslationFrame(point);
  // The second point is made invalid so that a pair set earlier does not linger.
  m_focus2 = InvalidFrame();
}

CFrame CCEC_3D::ComposeFocusFrame(const CFrame& blade, const CFrame& focus) { return ComposeFrames(blade, focus); }

// Takes pair[0] as the blade and pair[1] as the design. Lift is the distance to the design along
// its normal, positive when the blade is below: heights 10.2 and 10.5 on a level design give 0.3.
// Tilt and pitch are how far the blade's z axis is from being square to the design's x and y axes,
// so both are zero when the blade lies parallel to the surface.
void CCEC_3D::SinglePointErrors(double* lift, double* tilt, double* pitch, const CFrame pair[2]) {
  const CFrame& B = pair[0];
  const CFrame& D = pair[1];
  *lift = Dot(D.m_zAxis, D.m_origin - B.m_origin);
  *tilt = kHalfPi - C3DCoord::AngleBetween(B.m_zAxis, D.m_xAxis);
  *pitch = kHalfPi - C3DCoord::AngleBetween(B.m_zAxis, D.m_yAxis);
}

void CCEC_3D::Calculate(const CEstimatesBase& estimates, CControlErrorBase& errors) {
  auto* out = dynamic_cast<CControlErrors3D*>(&errors);
  const auto* e = dynamic_cast<const CEstimates3D*>(&estimates);
  if (!out) return;
  const CImplementPose* blade = e ? e->FindImplement(1) : nullptr;
  const double time = e ? e->m_dMeasurementTime : 0.0, period = e ? e->m_dMeasurementPeriod : 0.0;
  // A pose that was not refreshed this cycle would give an error from an old position, so it is
  // treated like a missing one.
  if (!blade || !blade->m_bRefreshed || blade->m_nStatus < 2) {
    HoldAll(*out, time, period);
    return;
  }
  // e cannot be null here, because a blade was found through it. The blade's pose is passed in
  // place of a missing body.
  const CImplementPose* body = e->FindImplement(0);
  const CDesign3DInterface* design = m_pEngine ? m_pEngine->GetDesign() : nullptr;
  if (design && design->IsEnabled())
    CalculateWithDesign(*out, body ? *body : *blade, *blade, *design, time, period);
  else
    CalculateWithoutDesign(*out, time, period);
}

void CCEC_3D::CalculateWithoutDesign(CControlErrors3D& errors, double time, double period) {
  // Channels in automatic stay active with a zero error here, unlike in HoldAll. The NaN spares
  // show that no design values were worked out.
  for (int i = 0; i < 3; ++i) errors.m_channels[i] = {0.0, kNaN, kNaN, ChannelState(i), false};
  errors.m_dMeasurementTime = time;
  errors.m_dMeasurementPeriod = period;
  m_nPreviousActivation = m_nActivation;
}

void CCEC_3D::HoldAll(CControlErrors3D& errors, double time, double period) {
  for (int i = 0; i < 3; ++i) {
    // Turns active into hold and leaves the other two states as they are.
    const int state = ChannelState(i);
    errors.m_channels[i] = {0.0, 0.0, 0.0, state == eChannelActive ? eChannelHold : state, false};
  }
  errors.m_dMeasurementTime = time;
  errors.m_dMeasurementPeriod = period;
  m_nPreviousActivation = m_nActivation;
}

// ---- CCEC_3DDozer ----

CCEC_3DDozer::CCEC_3DDozer(CEngine* engine) : CCEC_3D(engine) { m_focus1 = IdentityFrame(); }

void CCEC_3DDozer::CalculateWithDesign(CControlErrors3D& errors, const CImplementPose&, const CImplementPose& blade,
                                       const CDesign3DInterface& design, double time, double period) {
  // Returns before anything is written: the errors and the previous activation stay as they were.
  if (!IsFrameValid(m_focus1)) return;
  CChannelError3D channels[3];
  for (CChannelError3D& c : channels) c = {0.0, kNaN, kNaN, eChannelAbsent, false};
  CFrame pair[2];
  design.ProjectFrame(pair, ComposeFocusFrame(blade, m_focus1));
  if (IsCoordInvalid(pair[1].m_origin)) {
    // No design height here: the lift channel leaves automatic until the next activation.
    pair[1].m_origin = pair[0].m_origin;
    // Bit 0 is still set in the previous word if the lift was in automatic, so the lift holds for
    // this cycle and is absent from the next. Equal origins, set just above, keep the missing
    // height from producing an error.
    m_nActivation &= ~1u;
  }
  double values[3];
  SinglePointErrors(&values[0], &values[1], &values[2], pair);
  for (int i = 0; i < 3; ++i) {
    const bool finite = std::isfinite(values[i]);
    channels[i].m_dError = finite ? values[i] : 0.0;
    channels[i].m_dSpare1 = channels[i].m_dSpare2 = 0.0;
    channels[i].m_nState = ChannelState(i);
    // An axis the design could not give is no error to steer by.
    if (!finite && channels[i].m_nState == eChannelActive) channels[i].m_nState = eChannelHold;
  }
  // Must follow the loop, since ChannelState compares against the old value to find channels that
  // have just left automatic.
  m_nPreviousActivation = m_nActivation;
  errors.m_dMeasurementTime = time;
  errors.m_dMeasurementPeriod = period;
  for (int i = 0; i < 3; ++i) errors.m_channels[i] = channels[i];
}

// ---- CCEC_3DGrader ----

CCEC_3DGrader::CCEC_3DGrader(CEngine* engine, double spacing, double width, bool singleSensor)
    : CCEC_3D(engine), m_dSpacing(std::fabs(spacing)), m_dWidth(std::fabs(width)), m_sideshift(InvalidFrame()) {
  const double gps = ReadThreshold(kThresholdGPSKey, 0.002);
  const double single = ReadThreshold(kThresholdSingleKey, 0.001);
  // A single-sensor machine uses its own threshold, with a fallback half as large.
  m_dSlopeErrorThreshold = singleSensor ? single : gps;
  UpdateFocusPoints();
}

void CCEC_3DGrader::OnActuatorActivation(unsigned activation) {
  m_nActivation = activation;
  // The focus points depend on which sides are in automatic, so they are recomputed on each
  // change.
  UpdateFocusPoints();
}

void CCEC_3DGrader::UpdateFocusPoints() {
  // With both sides in automatic the points are m_dSpacing apart, otherwise m_dWidth. A spacing of
  // 3 puts them at -1.5 and 1.5 on the blade's x axis, a width of 4 at -2 and 2.
  const double span = (m_nActivation & 3u) == 3u ? m_dSpacing : m_dWidth;
  const double reference = m_pEngine ? m_pEngine->GetApplicationParameters().m_dSideshiftReferenceOffset : 0.0;
  SetFocusPoints({-span / 2, 0, 0}, {span / 2, 0, 0}, {reference, 0, 0});
}

void CCEC_3DGrader::SetFocusPoints(const C3DCoord& left, const C3DCoord& right, const C3DCoord& sideshift) {
  m_focus1 = TranslationFrame(left);
  m_focus2 = TranslationFrame(right);
  m_sideshift = TranslationFrame(sideshift);
}

void CCEC_3DGrader::CalculateWithoutDesign(CControlErrors3D& errors, double time, double period) {
  // The base writes NaN spares for every channel, and Finish then zeroes those of the channels on
  // hold.
  CCEC_3D::CalculateWithoutDesign(errors, time, period);
  Finish(errors, time, period);
}

void CCEC_3DGrader::CalculateWithDesign(CControlErrors3D& errors, const CImplementPose&, const CImplementPose& blade,
                                        const CDesign3DInterface& design, double time, double period) {
  if (!IsFrameValid(m_focus1)) return;
  CFrame left[2], right[2], offline[2];
  design.ProjectFrame(left, ComposeFocusFrame(blade, m_focus1));
  design.ProjectFrame(right, ComposeFocusFrame(blade, m_focus2));
  design.OfflineFrame(offline, ComposeFocusFrame(blade, m_sideshift));
  // Measures the same distance along the design's normal as the single-point lift. An invalid
  // design frame or a non-finite result gives 0 with valid cleared, so the zero can be told from a
  // real one.
  auto lift = [](const CFrame pair[2], bool* valid) {
    *valid = IsFrameValid(pair[1]) && std::isfinite(Dot(pair[1].m_zAxis, pair[1].m_origin - pair[0].m_origin));
    return *valid ? Dot(pair[1].m_zAxis, pair[1].m_origin - pair[0].m_origin) : 0.0;
  };
  bool valid[3];
  double e[3];
  e[0] = lift(left, &valid[0]);
  e[1] = lift(right, &valid[1]);
  valid[2] = IsFrameValid(offline[1]);
  // The sign is reversed: a line point 0.1 towards the blade's +x gives an error of -0.1.
  e[2] = valid[2] ? -Dot(offline[0].m_xAxis, offline[1].m_origin - offline[0].m_origin) : 0.0;

  // The side in automatic holds the cross slope to the tip the operator holds.
  const bool leftOn = (m_nActivation & 1u) != 0, rightOn = (m_nActivation & 2u) != 0;
  if (leftOn && !rightOn && m_nFocusTip == eFocusTipRight) {
    // With left 0.05 and right 0.02 below the design, the left is driven by just 0.03. It ends as
    // far below the design as the right tip, which matches the design's cross slope.
    e[0] -= e[1];
    // The difference uses both points, so one missing point makes it invalid.
    valid[0] = valid[0] && valid[1];
  } else if (!leftOn && rightOn && m_nFocusTip == eFocusTipLeft) {
    e[1] -= e[0];
    valid[1] = valid[0] && valid[1];
  }
  for (int i = 0; i < 3; ++i) {
    int state = ChannelState(i);
    // A point the design cannot give, or a sideshift without recent guidance, is no error to steer
    // by: an active channel holds rather than drive towards a made-up zero.
    if (!valid[i] && state == eChannelActive) state = eChannelHold;
    errors.m_channels[i] = {valid[i] ? e[i] : 0.0, 0.0, 0.0, state, false};
  }
  m_nPreviousActivation = m_nActivation;
  CChannelError3D& l = errors.m_channels[0];
  CChannelError3D& r = errors.m_channels[1];
  if (l.m_nState == eChannelActive && r.m_nState == eChannelActive && m_dSpacing > 0 &&
      std::fabs((l.m_dError - r.m_dError) / m_dSpacing) > m_dSlopeErrorThreshold) {
    // The side with the larger error is the one limited, and the left if they are equal. Errors of
    // 0.02 and 0.005 over a spacing of 3 differ by 0.005 per unit, above a threshold of 0.002, so
    // the left gets the flag.
    if (std::fabs(r.m_dError) <= std::fabs(l.m_dError))
      l.m_bLimit = true;
    else
      r.m_bLimit = true;
  }
  Finish(errors, time, period);
}

void CCEC_3DGrader::Finish(CControlErrors3D& errors, double time, double period) {
  errors.m_dMeasurementTime = time;
  errors.m_dMeasurementPeriod = period;
  for (CChannelError3D& c : errors.m_channels) {
    // Channels on hold alone are cleared, so that no error, spare value or limit flag accompanies
    // the stop; active and absent channels keep what was written.
    if (c.m_nState != eChannelHold) continue;
    c.m_dError = c.m_dSpare1 = c.m_dSpare2 = 0.0;
    c.m_bLimit = false;
  }
}

}  // namespace GNC
