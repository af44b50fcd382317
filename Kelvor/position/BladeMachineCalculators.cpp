/*
 * Builds the valve controllers of two kinds of blade machine, picks the point their design plane
 * goes through and, for the grader, steers the sideshift from horizontal guidance. Each
 * constructor sets one controller per selected valve bit, then evaluates availability and loads
 * the dimensions. A change of guidance source runs the same model selection again, but only for
 * controllers that exist. Loading the grader's dimensions also yields the lift factors that its
 * design plane uses later. The guidance handler and the UI event that switches the sideshift share
 * one pair of states, the current one and the last one reported.
 */
#include "Kelvor/position/BladeMachineCalculators.h"

#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/PositionStatusFacts.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace {

void MakeController(CBladeControl& control, int bit, EValveControllerKind kind, double interval, int model) {
  control.SetController(bit, CreateValveController(kind, bit, interval, model));
}

// The check keeps a source change from adding a controller for a valve that the constructor left
// out.
void RemakeController(CBladeControl& control, int bit, EValveControllerKind kind, double interval, int model) {
  if (control.GetController(bit)) control.ReplaceController(bit, CreateValveController(kind, bit, interval, model));
}

// Marks a missing reading or dimension. It is compared with ==, so the exact value has to be
// passed on unchanged.
constexpr double kAbsent = 1e308;

// A point lowered by a lift reading times a factor; an absent reading leaves it.
C3DCoord Lowered(C3DCoord point, double lift, double factor = 1) {
  // A height of 5.0 with a lift of 0.3 and factor 1 becomes 4.7; x and y stay as they are.
  if (lift != kAbsent && point.z != kAbsent) point.z -= lift * factor;
  return point;
}

}  // namespace

CDozerMachinePositionCalculator::CDozerMachinePositionCalculator(
    CCollaborators collaborators, CStandardMachineFacts facts, CStandardCalculatorSettings settings,
    CBladeMachineParts parts, CStandardDimensionConverter::CInputSource source,
    std::unique_ptr<COrientationEstimator> orientation, std::unique_ptr<CPitchEstimator> pitch)
    : CStandardBladeCalculator(std::move(collaborators), std::move(facts), settings, std::move(parts),
                               std::move(orientation), std::move(pitch)),
      m_converter(std::move(source)) {
  const unsigned valves = GetParts().uControlledValves;
  const double interval = GetControllerInterval();
  if (valves & eLeftValveBit)
    MakeController(GetBladeControl(), eLeftValveBit, EValveControllerKind::eLift, interval, GetLiftModel());
  if (valves & eRightValveBit)
    MakeController(GetBladeControl(), eRightValveBit, EValveControllerKind::eTilt, interval, GetTiltModel());
  GetBladeControl().EvaluateAutoControlsAvailability(false);
  // Loaded here and not in the base constructor, because m_converter and this class's
  // GetDimensionConverter come into play only after the base is built.
  LoadMachineDimensions();
}

int CDozerMachinePositionCalculator::GetLiftModel() const {
  // Without a total station the station type does not matter. With one, type 2 gives 6 and every
  // other type 3.
  if (!GetFacts().IsTotalStation()) return 1;
  return GetFacts().m_nQYJType == 2 ? 6 : 3;
}

int CDozerMachinePositionCalculator::GetTiltModel() const {
  // The order decides: two laser masts win over two receivers, and the blade cross slope sensor
  // counts only when neither is present.
  if (GetFacts().HasTwoLaserMasts()) return 8;
  if (GetFacts().IsTwoReceivers()) return 9;
  return GetParts().bUsingBladeCrossSlopeSensor ? 2 : 1;
}

int CDozerMachinePositionCalculator::GetDesignPlaneSource(const CMachinePosition& position,
                                                          CDesignPlaneParameters& plane) const {
  // Set first, so the centre remains the answer for null settings, for other methods and for
  // sources that no branch below matches.
  plane.m_point = position.CentrePosition;
  const CVerticalGuidanceSettings* settings = m_collaborators.pSettings.get();
  if (!settings || settings->GetVerticalGuidanceMethod() != 8) return 2;
  const bool lifts = position.m_bLiftValuesPresent != 0;
  // Readings not flagged as present become kAbsent, which makes Lowered return the point at its
  // own height.
  const double left = lifts ? position.m_dLeftLiftValue : kAbsent;
  const double right = lifts ? position.m_dRightLiftValue : kAbsent;
  // The left side is looked at first, so a left laser or sonic wins over a right sonic. A laser
  // lowers the centre, a sonic lowers its own tip.
  if (GetSource(0) == eGuidanceSourceLaser) {
    plane.m_point = Lowered(position.CentrePosition, left);
  } else if (GetSource(0) == eGuidanceSourceSonic) {
    plane.m_point = Lowered(position.LeftPosition, left);
  } else if (GetSource(1) == eGuidanceSourceSonic) {
    plane.m_point = Lowered(position.RightPosition, right);
  }
  return 2;
}

void CDozerMachinePositionCalculator::OnGuidanceSourceChanged() {
  const double interval = GetControllerInterval();
  RemakeController(GetBladeControl(), eLeftValveBit, EValveControllerKind::eLift, interval, GetLiftModel());
  RemakeController(GetBladeControl(), eRightValveBit, EValveControllerKind::eTilt, interval, GetTiltModel());
}

CGraderMachinePositionCalculator::CGraderMachinePositionCalculator(
    CCollaborators collaborators, CStandardMachineFacts facts, CStandardCalculatorSettings settings,
    CBladeMachineParts parts, CStandardDimensionConverter::CInputSource source,
    std::unique_ptr<COrientationEstimator> orientation, std::unique_ptr<CPitchEstimator> pitch)
    : CStandardBladeCalculator(std::move(collaborators), std::move(facts), settings, std::move(parts),
                               std::move(orientation), std::move(pitch)),
      m_converter(std::move(source)),
      m_bSideshiftOn(GetParts().bSideshiftOnOneSideOnly) {
  const unsigned valves = GetParts().uControlledValves;
  const double interval = GetControllerInterval();
  // Both sides get a lift controller, unlike the dozer, whose right valve gets a tilt controller.
  if (valves & eLeftValveBit)
    MakeController(GetBladeControl(), eLeftValveBit, EValveControllerKind::eLift, interval, GetSideModel(0));
  if (valves & eRightValveBit)
    MakeController(GetBladeControl(), eRightValveBit, EValveControllerKind::eLift, interval, GetSideModel(1));
  if (valves & eAuxValveBit)
    MakeController(GetBladeControl(), eAuxValveBit, EValveControllerKind::eSideShift, interval, 1);
  GetBladeControl().EvaluateAutoControlsAvailability(false);
  // Inside this constructor the call reaches the grader's own version, so the lift factors are set
  // as well.
  LoadMachineDimensions();
  // Comes last, so that the controllers and dimensions are in place before guidance can be
  // handled.
  SubscribeToMessage<CHorizontalGuidanceParameters>(this);
}

CGraderMachinePositionCalculator::~CGraderMachinePositionCalculator() {
  UnsubscribeFromMessage<CHorizontalGuidanceParameters>(this);
}

void CGraderMachinePositionCalculator::ProcessMessage(std::shared_ptr<const CHorizontalGuidanceParameters> payload) {
  if (payload) OnHorizontalGuidance(*payload);
}

void CGraderMachinePositionCalculator::OnHorizontalGuidance(const CHorizontalGuidanceParameters& guidance) {
  constexpr DWORD kMaximumAgeMs = 600;
  constexpr DWORD kStaleGuidance = 64002;
  if (!m_bSideshiftOn) return;
  // Off grade the message is dropped whole: the state is neither updated nor reported.
  if (m_collaborators.pNavigation && m_collaborators.pNavigation->IsOffGrade()) return;
  // The unsigned difference read as signed survives a wrap of the tick counter: a stamp of
  // 0xFFFFFF00 and a tick of 0x100 give 512 ms. A stamp slightly ahead of now gives a negative
  // age, which counts as fresh.
  const int32_t age = static_cast<int32_t>(GetCurrentTickCount() - guidance.m_dwTimeStamp);
  // An age of exactly 600 ms still passes; 601 ms replaces the sender's state.
  m_dwHorizontalGuidanceState = age > static_cast<int32_t>(kMaximumAgeMs) ? kStaleGuidance : guidance.m_dwState;
  // Only the drive depends on this bit; the state is reported below either way.
  if (GetServices().GetAutoControlsState(3) & eAuxValveBit) {
    // Written as a negated range so that NaN, which fails both comparisons, counts as absent too.
    const bool absent = !(guidance.m_dHorizontalOffset < 1e307 && guidance.m_dHorizontalOffset > -1e307);
    // Old or unusable guidance holds the blade where it is.
    const bool hold =
        (m_nControlsMode != 2 && m_dwHorizontalGuidanceState != CHorizontalGuidanceParameters::kValidGuidance) ||
        absent;
    // The cast drops the fraction: an offset of 0.0123 gives -12.3 and then -12. Testing hold
    // first keeps an absent offset, far beyond the range of int, out of the cast. In mode 2 an old
    // or invalid state does not hold, but an absent offset still does.
    const float error = hold ? 0.0f : static_cast<float>(static_cast<int>(-1000 * guidance.m_dHorizontalOffset));
    GetBladeControl().RunSideshift(guidance.m_dwTimeStamp, error, hold, m_nControlsMode);
  }
  // Reports changes only, so a steady stream of guidance in one state stays quiet.
  if (m_dwHorizontalGuidanceState != m_dwReportedHorizontalState) {
    GetServices().ReportHorizontalGuidanceState(m_dwHorizontalGuidanceState);
    m_dwReportedHorizontalState = m_dwHorizontalGuidanceState;
  }
}

void CGraderMachinePositionCalculator::LoadMachineDimensions() {
  // Has to run first, since the width and the in-from-tip distances are read right after it.
  CStandardBladeCalculator::LoadMachineDimensions();
  const double width = GetBladeWidth();
  const double pivot = m_converter.GetValvePivotDistance();
  const double b = width == kAbsent ? kAbsent : pivot + (width - pivot) / 2;
  // Unknown dimensions and a zero divisor fall back to 1, which leaves the reading unscaled. With
  // b = 2 and 0.2 in from the tip the factor is 2 / 1.8, about 1.11.
  auto factor = [b](double in) { return b == kAbsent || in == kAbsent || b == in ? 1.0 : b / (b - in); };
  m_dLeftLiftFactor = factor(GetLeftInFromTip());
  m_dRightLiftFactor = factor(GetRightInFromTip());
}

int CGraderMachinePositionCalculator::GetDesignPlaneSource(const CMachinePosition& position,
                                                           CDesignPlaneParameters& plane) const {
  const CVerticalGuidanceSettings* settings = m_collaborators.pSettings.get();
  const int left = GetSource(0), right = GetSource(1);
  const bool benching = m_nControlsMode == eBenchAutos || m_nControlsMode == eBenchNoAutos;
  const bool lifts = position.m_bLiftValuesPresent != 0;
  // Benching takes the centre whatever the sources are. If neither side has cross slope and there
  // is no benching, no branch runs and the plane keeps the point the caller passed in.
  if ((left == eGuidanceSourceCrossSlope && right == eGuidanceSourceCrossSlope) || benching) {
    // This const getter has a side effect: it clears the right sensor type in the settings.
    // Benching skips that and leaves them alone.
    if (!benching && settings) {
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceFatal}, "No support for dual cross slope");
      settings->SetRightSensorType(eGuidanceSourceNone, nullptr);
    }
    plane.m_point = position.CentrePosition;
  } else if (left == eGuidanceSourceCrossSlope) {
    plane.m_point = Lowered(position.RightPosition, lifts ? position.m_dRightLiftValue : kAbsent, m_dRightLiftFactor);
  } else if (right == eGuidanceSourceCrossSlope) {
    plane.m_point = Lowered(position.LeftPosition, lifts ? position.m_dLeftLiftValue : kAbsent, m_dLeftLiftFactor);
  }
  return 2;
}

int CGraderMachinePositionCalculator::OwnSideModel(int side) const {
  const CStandardMachineFacts& f = GetFacts();
  const int source = GetSource(side);
  const int other = GetSource(1 - side);
  const bool mast3D = side == 0 ? f.HasLeftMast() : f.HasRightMast();
  const bool mastFitted = side == 0 ? f.m_bLeftMastFitted : f.m_bRightMastFitted;
  // A total station of a type other than 1 or 2 gives 0, which makes GetSideModel turn to the
  // other side.
  auto byStation = [&](int withoutStation, int type1, int type2) {
    if (!f.IsTotalStation()) return withoutStation;
    return f.m_nQYJType == 1 ? type1 : f.m_nQYJType == 2 ? type2 : 0;
  };
  switch (source) {
    // Cross slope depends on its neighbour: 4 beside a source other than sonic (4), 2 beside sonic
    // or no source.
    case 1: return other != 0 && other != 4 ? 4 : 2;
    case 2: return mast3D ? byStation(1, 3, 6) : byStation(4, 5, 7);
    case 3: return mastFitted ? 1 : 4;
    case 4: return 1;
    default: return 0;
  }
}

int CGraderMachinePositionCalculator::GetSideModel(int side) const {
  int model = OwnSideModel(side);
  // Asks for the other side's own model, not its fallback, so two sides without a model end at 0
  // instead of calling each other forever.
  if (model == 0) model = OwnSideModel(1 - side);
  // When both sides give 0 they do so for either argument; testing for the left alone logs it once
  // per pair of calls.
  if (model == 0 && side == 0)
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                        "WARNING - Sensor model unknown. Method: %d",
                        m_collaborators.pSettings ? m_collaborators.pSettings->GetVerticalGuidanceMethod() : -1);
  return model;
}

void CGraderMachinePositionCalculator::OnGuidanceSourceChanged() {
  const double interval = GetControllerInterval();
  RemakeController(GetBladeControl(), eLeftValveBit, EValveControllerKind::eLift, interval, GetSideModel(0));
  RemakeController(GetBladeControl(), eRightValveBit, EValveControllerKind::eLift, interval, GetSideModel(1));
  RemakeController(GetBladeControl(), eAuxValveBit, EValveControllerKind::eSideShift, interval, 1);
}

void CGraderMachinePositionCalculator::OnSimpleUIEvent(unsigned code, unsigned parameter) {
  CStandardBladeCalculator::OnSimpleUIEvent(code, parameter);
  if (code != 26 || !(GetServices().GetAutoControlsState(0) & eAuxValveBit)) return;
  // A set bit in state 2 means off, a clear bit on.
  m_bSideshiftOn = (GetServices().GetAutoControlsState(2) & eAuxValveBit) == 0;
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "CGraderMachinePositionCalculator : Sideshift Controls Changed to %s",
                      m_bSideshiftOn ? "On" : "Off");
  if (!m_bSideshiftOn) {
    // Both states are set together, so valid guidance after switching on again is not taken for a
    // change.
    m_dwHorizontalGuidanceState = m_dwReportedHorizontalState = CHorizontalGuidanceParameters::kValidGuidance;
    GetServices().ReportHorizontalGuidanceState(m_dwHorizontalGuidanceState);
    // Nothing steers the sideshift any more: it stops now.
    GetBladeControl().StopValves(eAuxValveBit);
  }
}
