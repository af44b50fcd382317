/*
 * Adds sideshift steering and a split vertical error to the 3D grader. Guidance messages,
 * automatic state changes and the control cycle all feed m_sideshift, whose commands return
 * through SendSideshiftCommand to the controls state. SelectVerticalError may return zero for the
 * beep and leave the real error in members for UpdateDeviationInterlock, so it has to run first in
 * a cycle.
 */
#include "Kelvor/control/GNCManagerGrader3D.h"

#include <cmath>

#include "Kelvor/control/GNC_3D_PositionMath.h"
#include "Kelvor/machine/MachineQueries.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/iomanager/ControlsStateInterface.h"

namespace {
using Position3D::IsPresent;
}  // namespace

CGNCManager_Grader_3D::CGNCManager_Grader_3D(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack,
                                             CGNCDevices* devices)
    : CGNCManager_3D(ioManager, stack, devices),
      m_sideshift([this](DWORD code) { SendSideshiftCommand(code); }, GetCurrentTickCount()) {}

CGNCManager_Grader_3D::~CGNCManager_Grader_3D() = default;

bool CGNCManager_Grader_3D::IsSideshiftConfigured() const { return IsAutoControlActive(); }

bool CGNCManager_Grader_3D::AreSideshiftControlsOn() const { return IsAutoControlActiveOnOneSideOnly(); }

void CGNCManager_Grader_3D::SendSideshiftCommand(DWORD code) {
  // Without a controls state the command is dropped.
  if (CControlsStateInterface* controls = GetControls()) controls->SetSideshiftGuidanceCode(static_cast<int>(code));
}

// ---- Messages ----

void CGNCManager_Grader_3D::ProcessMessage(std::shared_ptr<const CHorizontalGuidanceParameters> payload) {
  if (!payload) return;
  m_sideshift.OnGuidance(payload->m_dwState, payload->m_dwTimeStamp, GetCurrentTickCount(), AreSideshiftControlsOn());
}

void CGNCManager_Grader_3D::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) {
  if (!payload) return;
  const auto event = static_cast<unsigned>(payload->GetEvent());
  if (event == kAutoStateChangedEvent) {
    const bool on = AreSideshiftControlsOn();
    // The change is traced only when OnSwitch returns true.
    if (m_sideshift.OnSwitch(IsSideshiftConfigured(), on))
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                          "CGNCManager_Grader_3D : Sideshift Controls Changed to %s", on ? "On" : "Off");
  }
  // The base gets every event, including the one handled above. The payload is moved, so it must
  // not be used after this.
  CGNCManager_3D::ProcessMessage(std::move(payload));
}

// ---- Manager operations ----

void CGNCManager_Grader_3D::RunControlCycle(DWORD now) {
  // A flag set in an earlier cycle but not used up must not redirect this cycle's interlock.
  m_bInterlockOnDrivingSide = false;
  CGNCManager_3D::RunControlCycle(now);
  m_sideshift.OnCycle(now, AreSideshiftControlsOn());
}

// ---- Vertical error ----

double CGNCManager_Grader_3D::SelectVerticalError(double left, double right) const {
  m_bInterlockOnDrivingSide = false;
  if (IsPresent(left) && IsPresent(right)) {
    const int32_t inAuto = GetAutoSides() & (kLeftLiftInAuto | kRightLiftInAuto);
    const BYTE focus = GetBladeFocus();
    // The focus lies on the side the operator steers: the beep says on grade, while the side in
    // automatic still answers to the interlock.
    if ((inAuto == kLeftLiftInAuto && focus == 1) || (inAuto == kRightLiftInAuto && focus == 0)) {
      // With only the left lift in automatic, focus 1, left 0.04 and right 0.01, the method
      // returns 0.0 and keeps 0.04 for the interlock.
      m_bInterlockOnDrivingSide = true;
      m_dDrivingSideError = inAuto == kLeftLiftInAuto ? left : right;
      return 0.0;
    }
  }
  return CGNCManager_Grader::SelectVerticalError(left, right);
}

void CGNCManager_Grader_3D::UpdateDeviationInterlock(double error) {
  // The error passed in would be that 0.0, which would hide the deviation of the side in
  // automatic. The flag is then cleared, so the stored error serves one call only.
  CGNCManager_Grader::UpdateDeviationInterlock(m_bInterlockOnDrivingSide ? m_dDrivingSideError : error);
  m_bInterlockOnDrivingSide = false;
}
