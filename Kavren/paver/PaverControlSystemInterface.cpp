/*
 * Turns each 3D solution, or the lack of one, into what the 2D system is sent for a side.
 * ProcessSolution picks one of three paths: test values while a direct drive is set, "no value"
 * during the operator hold, else the derived class's Output2DValues, for which VecElevation can
 * work out the figures. ProcessTimeout sends "no value" and, after a long enough gap, sets the
 * hold that SetVecRunning(false) lifts. Bus messages change the state these paths read: the direct
 * drive entries, the VEC controller and the published offsets. The learnt VEC offset lives in the
 * VECOffset setting, not in the controller, so it outlasts a filter reset.
 */
#include "Kavren/paver/PaverControlSystemInterface.h"

#include <algorithm>
#include <cmath>

#include "Kavren/io/DiagnosticMessage.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/position/PositioningEngine.h"
#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace kavren {

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

constexpr EDiagnosticKind kVecDiagnostics = static_cast<EDiagnosticKind>(4);

// A negative setting becomes 0, since a plain cast to unsigned would wrap: -1 would ask for
// 4294967295 samples and the minimum would never be reached.
unsigned MinDataSamples() {
  const int samples = GetPavingKeys().VECThresholdToAdjustMinDataSamples.GetValue();
  return samples > 0 ? static_cast<unsigned>(samples) : 0u;
}
double OrZero(double v) { return v == kNoValue ? 0.0 : v; }
// The diagnostics record carries an absent value as the float "no value".
float AsRecordFloat(double v) {
  // The limit of 1e38 lies below the largest float (about 3.4e38), so the cast stays in range;
  // converting a double outside the float range is undefined. NaN and infinity also go out as "no
  // value".
  return v == kNoValue || !std::isfinite(v) || std::fabs(v) > 1e38 ? kNoFloatValue : static_cast<float>(v);
}

// Read again on every VEC cycle, so a changed setting counts from the next update. The minimum
// number of samples is not among them: it enters with the controller's constructor and changes
// only when ResetVec builds a new one.
CVirtualElevationController::SSettings ReadVecSettings() {
  const CPavingKeys& k = GetPavingKeys();
  CVirtualElevationController::SSettings s;
  s.cutoffFrequency = k.VECFilterCutoffFrequency.GetValue();
  s.minDistanceTravelled = k.VECThresholdToAdjustMinDistanceTravelled.GetValue();
  s.maxVarianceUnderMast = k.VECThresholdToAdjustMaxVarianceUnderMast.GetValue();
  s.maxVarianceTrailingEdge = k.VECThresholdToAdjustMaxVarianceTrailingEdge.GetValue();
  s.deadband = k.VECThresholdToAdjustDeadband.GetValue();
  s.outerErrorThreshold = k.VECAdjustForOuterErrorThreshold.GetValue();
  s.outerErrorAdjustment = k.VECAdjustForOuterErrorAdjustment.GetValue();
  s.offsetLimitUpper = k.VECOffsetLimitUpper.GetValue();
  s.offsetLimitLower = k.VECOffsetLimitLower.GetValue();
  return s;
}

}  // namespace

CPaverControlSystemInterface::CPaverControlSystemInterface(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                                           std::shared_ptr<C3DPositioningEngine> engine,
                                                           int32_t offsetsKind)
    : CControlSystemInterface(std::move(engine)),
      m_pStack(std::move(stack)),
      m_nControlType(GetPavingKeys().PaverMachineControlInterface.GetValue()),
      m_vec(MinDataSamples()) {
  // The kind must be in place before PublishOffsets below, which sends out a copy of m_offsets.
  m_offsets.m_nKind = offsetsKind;
  SubscribeToMessage<CDirectValveDrive>(this);
  SubscribeToMessage<CConfigurationChange>(this);
  SubscribeToMessage<CUIEvent>(this);
  PublishOffsets();
}

CPaverControlSystemInterface::~CPaverControlSystemInterface() {
  UnsubscribeFromMessage<CUIEvent>(this);
  UnsubscribeFromMessage<CConfigurationChange>(this);
  UnsubscribeFromMessage<CDirectValveDrive>(this);
  LeaveProxyThread();
}

int CPaverControlSystemInterface::SelectedSide() {
  const int mast = GetPavingKeys().PaverMastSelected.GetValue();
  return mast == 1 ? 0 : (mast == 2 ? 1 : 2);
}

// Looks only at the three controllers OutputTestValues can act on. An entry of another kind (0, 1,
// 3 or 4) is stored and expires like the rest but does not start a test.
bool CPaverControlSystemInterface::IsDirectDriveActive() const {
  for (int32_t kind : {kSlopeController, kLeftElevationController, kRightElevationController})
    if (m_aDirectDrives[static_cast<size_t>(kind)].drive) return true;
  return false;
}

void CPaverControlSystemInterface::ExpireDirectDrives(DWORD tick) {
  for (size_t kind = 0; kind < m_aDirectDrives.size(); ++kind) {
    SDirectDrive& entry = m_aDirectDrives[kind];
    // The unsigned difference stays right when the tick wraps: renewed at 0xFFFFFF00 and checked
    // at 0x00000100 gives 512 ms, so the entry ends. At exactly 500 ms it is still kept.
    if (entry.drive && tick - entry.renewed > kDirectDriveTimeoutMs) {
      entry.drive.reset();
      WriteTraceIfEnabled(kInfo, "Direct valve drive for controller %d ended: not renewed", static_cast<int>(kind));
    }
  }
}

void CPaverControlSystemInterface::ProcessSolution(const C3DSolution& solution) {
  const DWORD tick = GetCurrentTickCount();
  // Expiry comes before the choice of path below, so an entry that ran out since the last call
  // cannot steer this solution.
  ExpireDirectDrives(tick);
  m_dwLastSolution = tick;
  m_bSolutionSeen = true;
  if (m_bPositioningLost) {
    m_bPositioningLost = false;
    // A manual report during the loss already ended the hold.
    if (!m_bHoldForOperator) WriteTraceIfEnabled(kInfo, "2D system in manual: values are sent again");
  }
  // A test outranks the operator hold: its values go out even before the 2D system has reported
  // manual. The hold in turn keeps Output2DValues from being called at all.
  if (IsDirectDriveActive())
    OutputTestValues();
  else if (m_bHoldForOperator)
    SendToSide(SelectedSide(), CPaverOutputValues{}, false);
  else
    Output2DValues(solution);
}

void CPaverControlSystemInterface::ProcessTimeout(DWORD tick) {
  ExpireDirectDrives(tick);
  // Every time-out of the loss holds the values again (a manual report in between does not let
  // the screed move once guidance is back), but the loss is logged once, when it begins.
  if (!m_bSolutionSeen || tick - m_dwLastSolution > kFaultHoldMs) {
    if (!m_bPositioningLost)
      WriteTraceIfEnabled(kInfo, "2D values held until the 2D system is switched to manual: positioning lost");
    m_bPositioningLost = true;
    m_bHoldForOperator = true;
  }
  // No fresh solution: the leveling system gets "no value" whatever a test asks for, so that
  // nothing is driven while positioning is lost.
  SendToSide(SelectedSide(), CPaverOutputValues{}, IsDirectDriveActive());
}

// Only one entry is served per call, in the order left, right, slope; the break drops the others.
// An elevation test goes to its own controller's side, a slope test to the selected one. With a
// grade deviation of 0.02 a left drive of 1 sends elevation -0.02 to side 0 and a drive of -1
// sends 0.02. A drive from 0 up to but not including 1 leaves "no value", so the test is active
// but asks for no movement.
void CPaverControlSystemInterface::OutputTestValues() {
  const CPavingKeys& keys = GetPavingKeys();
  const double grade = keys.PaverOutputTestGradeDeviation.GetValue();
  const double slope = keys.PaverOutputTestSlopePercent.GetValue();
  CPaverOutputValues values;
  int side = SelectedSide();
  for (int32_t kind : {kLeftElevationController, kRightElevationController, kSlopeController}) {
    const std::shared_ptr<const CDirectValveDrive>& drive = m_aDirectDrives[static_cast<size_t>(kind)].drive;
    if (!drive) continue;
    const double value = drive->GetDrive();
    if (kind == kSlopeController) {
      if (value >= 1)
        values.slope = slope;
      else if (value < 0)
        values.slope = -slope;
    } else {
      side = kind == kLeftElevationController ? 0 : 1;
      if (value >= 1)
        values.elevation = -grade;
      else if (value < 0)
        values.elevation = grade;
    }
    break;
  }
  SendToSide(side, values, true);
}

void CPaverControlSystemInterface::ProcessMessage(std::shared_ptr<const CDirectValveDrive> payload) {
  // An empty payload ends the test for all controllers at once and has to be dealt with before the
  // controller number is read.
  if (payload->IsEmpty()) {
    for (SDirectDrive& entry : m_aDirectDrives) entry.drive.reset();
    WriteTraceIfEnabled(kInfo, "Leaving direct valve drive mode for all controllers");
    return;
  }
  const int32_t kind = payload->GetController();
  // The number indexes m_aDirectDrives, so anything outside 0 to 6 is dropped here.
  if (kind < 0 || kind >= kDirectDriveKinds) return;
  SDirectDrive& entry = m_aDirectDrives[static_cast<size_t>(kind)];
  // Tested before the entry is overwritten, so that only the start is logged; the renewals that
  // keep a test alive stay silent.
  if (!entry.drive) WriteTraceIfEnabled(kInfo, "Entering direct valve drive mode for controller %d\n", kind);
  entry.drive = std::move(payload);
  entry.renewed = GetCurrentTickCount();
}

void CPaverControlSystemInterface::ProcessMessage(std::shared_ptr<const CConfigurationChange> payload) {
  // The next adjustment's distance counts from the next point; what VEC learnt stays.
  if (static_cast<int>(payload->GetEvent()) == kVecResetChange) m_vec.ClearAdjustmentPosition();
}

void CPaverControlSystemInterface::ProcessMessage(std::shared_ptr<const CUIEvent> payload) {
  switch (static_cast<int>(payload->GetEvent())) {
    case kSensorSwapEvent:
      WriteTraceIfEnabled(kInfo, "CPaverControlSystemInterface received eApplySensorSwap");
      ApplySensorSwap();
      break;
    // Clears the learnt offset only; the controller's windows and filters go on, the reverse of
    // what the filter reset does.
    case kVecOffsetZeroEvent: GetPavingKeys().VECOffset.SetValue(0.0, nullptr); break;
    case kVecFilterResetEvent:
      WriteTraceIfEnabled(kInfo, "CPaverControlSystemInterface VEC Filter Reset");
      ResetVec();
      break;
    default: break;
  }
}

void CPaverControlSystemInterface::ResetVec() { m_vec = CVirtualElevationController(MinDataSamples()); }

void CPaverControlSystemInterface::UpdateVec(double x, double y, double underMastError, double trailingEdgeError) {
  CPavingKeys& keys = GetPavingKeys();
  // The setting may hold "no value", which counts as 0. Both sides of the comparison below go
  // through OrZero, so a cycle that moves nothing does not write a 0 over "no value".
  const double stored = keys.VECOffset.GetValue();
  double offset = OrZero(stored);
  const double step = m_vec.Update(x, y, underMastError, trailingEdgeError, ReadVecSettings(), offset);
  if (offset != OrZero(stored)) keys.VECOffset.SetValue(offset, nullptr);
  (new CMessage<CVirtualElevationController>(MakePooled<CVirtualElevationController>(m_vec)))->Publish();
  if (keys.PaverOutputVECData.GetValue() == 0) return;
  CDiagnosticMessageBuilder builder(kVecDiagnostics);
  const double variance = m_vec.GetTrailingEdgeWindow().Variance();
  // Rounding can leave a variance a hair below zero, and its root would be NaN; the clamp makes
  // -1e-18 a deviation of 0.
  const double deviation = variance == kNoValue ? kNoValue : std::sqrt(std::max(0.0, variance));
  // The record carries seven floats without labels, so their order is its format: inserting or
  // swapping one shifts the meaning of those after it.
  builder.AddFloat(AsRecordFloat(underMastError))
      .AddFloat(AsRecordFloat(trailingEdgeError))
      .AddFloat(AsRecordFloat(deviation))
      .AddFloat(AsRecordFloat(step))
      .AddFloat(AsRecordFloat(offset))
      .AddFloat(AsRecordFloat(m_vec.GetFilter1()))
      .AddFloat(AsRecordFloat(m_vec.GetFilter2()));
  builder.Publish();
}

void CPaverControlSystemInterface::PublishOffsets() {
  // Stored even when no mast is selected and nothing is published. SetSideOffset compares with
  // this stored side and does not read the setting itself, so a new mast choice counts there only
  // after this method has run.
  m_offsets.m_nSelectedSide = SelectedSide();
  if (m_offsets.m_nSelectedSide > 1) return;
  (new CMessage<CPaver2DControlSystemOffsets>(MakePooled<CPaver2DControlSystemOffsets>(m_offsets)))->Publish();
}

void CPaverControlSystemInterface::SetSideOffset(double metres, int side) {
  // An offset for the side not selected is ignored, though the current offsets are still published
  // below. An accepted one shifts the reference, so VEC's distance to the next adjustment starts
  // afresh.
  if (side == m_offsets.m_nSelectedSide && (side == 0 || side == 1)) {
    m_offsets.m_aSides[static_cast<size_t>(side)].m_dOffset = metres;
    m_vec.ClearAdjustmentPosition();
  }
  if (m_offsets.m_nSelectedSide == 0 || m_offsets.m_nSelectedSide == 1)
    (new CMessage<CPaver2DControlSystemOffsets>(MakePooled<CPaver2DControlSystemOffsets>(m_offsets)))->Publish();
}

// Acts on changes, so the same report may come in repeatedly. Right after construction, automatic
// leaves VEC paused; manual then sets m_bManualSeen for good, and the next automatic starts VEC.
void CPaverControlSystemInterface::SetVecRunning(bool automatic) {
  if (!automatic) {
    m_bManualSeen = true;
    // While positioning is lost nothing is sent either way: the end of the hold is logged once
    // positioning is back.
    if (m_bHoldForOperator && !m_bPositioningLost)
      WriteTraceIfEnabled(kInfo, "2D system in manual: values are sent again");
    m_bHoldForOperator = false;
    if (m_bAutomatic || !m_bVecPaused) {
      m_bVecPaused = true;
      WriteTraceIfEnabled(kInfo, "VEC paused because 2D system is in manual");
    }
    m_bAutomatic = false;
    return;
  }
  if (m_bAutomatic) return;
  m_bAutomatic = true;
  // Only the operator's own switch to automatic starts VEC: a system found in automatic (after a
  // restart or a fault) waits for the next switch.
  if (!m_bManualSeen) {
    WriteTraceIfEnabled(kInfo, "VEC stays paused until the 2D system is switched to auto again");
    return;
  }
  // The filter reset published below comes back through ProcessMessage, which calls ResetVec: VEC
  // begins with empty windows, without samples from before the manual spell.
  m_bVecPaused = false;
  WriteTraceIfEnabled(kInfo, "VEC started now 2D system is in auto");
  (new CMessage<CUIEvent>(MakePooled<CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(kVecFilterResetEvent), 0})))
      ->Publish();
}

CPaverOutputValues CPaverControlSystemInterface::VecElevation(const C3DSolution& solution) {
  CPaverOutputValues values;
  const std::shared_ptr<C3DPositioningEngine>& engine = GetEngine();
  if (!engine) return values;
  CGuidanceRecord record;
  if (engine->GetReferencePointGuidance(solution, record) != 5) return values;
  const C3DCoord& p7 = solution.m_points[7];
  if (record.meanCrossSlope == kNoValue || record.elevation == kNoValue || p7.z == kNoValue) return values;
  values.slope = 100.0 * std::tan(record.meanCrossSlope);
  const double h7 = p7.z - record.elevation;
  const CPavingKeys& keys = GetPavingKeys();
  if (keys.VECOn.GetValue() != 0) {
    if (!m_bVecPaused) {
      // The screed's trailing edge without a design under it is an absent error: it holds the
      // adjustments back until it has left the controller's window.
      const C3DCoord& p9 = solution.m_points[9];
      double e9 = kNoValue;
      // The call can succeed and still leave e9 at "no value", so both are tested, and in this
      // order because the call fills e9.
      const bool present = engine->GetDesignElevationAt(p9, e9) && e9 != kNoValue && p9.z != kNoValue;
      UpdateVec(p7.x, p7.y, h7, present ? p9.z - e9 : kNoValue);
    }
    // Read again after UpdateVec, so a step made in this cycle already counts. While VEC is paused
    // the offset is still added and only the learning stops; with VECOn at 0 it is left out.
    values.elevation = h7 + OrZero(keys.VECOffset.GetValue());
  } else {
    values.elevation = h7;
  }
  return values;
}

// Publishing again also reads the mast selection again, which brings the stored side up to date.
// Derived classes may override this to do more.
void CPaverControlSystemInterface::ApplySensorSwap() { PublishOffsets(); }

void CPaverControlSystemInterface::SendDebugPositions(const C3DSolution& solution, double elevation) const {
  // Point 3 serves the left side; point 5 serves the right side and also the case of no selected
  // mast.
  const C3DCoord& p = solution.m_points[SelectedSide() == 0 ? 3 : 5];
  CDiagnosticMessageBuilder builder(eDebugPositions);
  builder.AddFloat(static_cast<float>(p.x))
      .AddFloat(static_cast<float>(p.y))
      .AddFloat(static_cast<float>(p.z))
      .AddFloat(static_cast<float>(elevation));
  builder.Publish();
}

}  // namespace kavren
