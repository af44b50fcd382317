#include "Kelvor/control/GNCManagerGrader3D.h"

#include <cmath>

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "settings/access/SettingsAccessors.h"

namespace {
bool IsPresent(double value) { return std::fabs(value) < CGNCManagerBase::kNoValue; }
}  // namespace

CGNCManager_Grader_3D::CGNCManager_Grader_3D(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack,
                                             CGNCDevices* devices)
    : CGNCManager_Grader(ioManager, stack, devices),
      CGNC_3D_System(GetMachineDimension(regid::Dimensions::BladeWidth)),
      m_sideshift([this](DWORD code) { SendSideshiftCommand(code); }, GetCurrentTickCount()) {
  Initialise(*this);
  OnBladeFocusChanged();
  SetUpRotationDipReduction(*this, GetBladeRotationId());
}

CGNCManager_Grader_3D::~CGNCManager_Grader_3D() = default;

bool CGNCManager_Grader_3D::IsSideshiftConfigured() const { return IsAutoControlActive(); }

bool CGNCManager_Grader_3D::AreSideshiftControlsOn() const { return IsAutoControlActiveOnOneSideOnly(); }

void CGNCManager_Grader_3D::SendSideshiftCommand(DWORD code) {
  if (CControlsStateInterface* controls = GetControls()) controls->SetSideshiftGuidanceCode(static_cast<int>(code));
}

// ---- Messages ----

void CGNCManager_Grader_3D::ProcessMessage(std::shared_ptr<const CDesignPlaneParameters> payload) {
  if (payload) OnDesignPlane(*payload);
  CGNCManager_Grader::ProcessMessage(std::move(payload));
}

void CGNCManager_Grader_3D::ProcessMessage(std::shared_ptr<const CHorizontalGuidanceParameters> payload) {
  if (!payload) return;
  m_sideshift.OnGuidance(payload->m_dwState, payload->m_dwTimeStamp, GetCurrentTickCount(), AreSideshiftControlsOn());
}

void CGNCManager_Grader_3D::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) {
  if (!payload) return;
  const auto change = static_cast<unsigned>(payload->GetEvent());
  if (change == kDirectionIsLockedChange)
    m_pSettings->m_bDirectionLocked = ReadBool(ESection::eGPS, regid::GPS::DirectionIsLocked) ? 1 : 0;
  OnConfigurationChange(change);
  CGNCManager_Grader::ProcessMessage(std::move(payload));
}

void CGNCManager_Grader_3D::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) {
  if (!payload) return;
  const auto event = static_cast<unsigned>(payload->GetEvent());
  if (event == kAutoStateChangedEvent) {
    const bool on = AreSideshiftControlsOn();
    if (m_sideshift.OnSwitch(IsSideshiftConfigured(), on))
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                          "CGNCManager_Grader_3D : Sideshift Controls Changed to %s", on ? "On" : "Off");
  }
  OnUIEvent(event);
  CGNCManager_Grader::ProcessMessage(std::move(payload));
}

// ---- Manager operations ----

void CGNCManager_Grader_3D::Start() {
  CGNC_3D_System::SetGainKeys(*m_pSettings);
  RefreshSettingsSnapshot();
  GetStatusPublisher().ForcePublication();
  OnOperatorSettingsChanged();
}

void CGNCManager_Grader_3D::ConfigureValves() {
  DeclareSensors(m_bladeSet, m_bodySet, *this, m_adBladeGeometry);
  CGNCManager_Grader::ConfigureValves();
}

void CGNCManager_Grader_3D::ConfigureSensors() {
  HandOverSensorSet(m_bladeSet);
  HandOverSensorSet(m_bodySet);
}

void CGNCManager_Grader_3D::BindSensorData() { CGNC_3D_System::BindSensorData(*this); }

void CGNCManager_Grader_3D::RunControlCycle(DWORD now) {
  m_bInterlockOnDrivingSide = false;
  CGNCManager_Grader::RunControlCycle(now);
  CGNC_3D_System::RunControlCycle(now);
  CheckPositioningSilence(*this, now);
  m_sideshift.OnCycle(now, AreSideshiftControlsOn());
}

void CGNCManager_Grader_3D::OnStatusPeriod(DWORD /*now*/) { EvaluatePositioningStatus(*this); }

// The design reads the guidance through the engine it was made for: every new engine gets its own.
void CGNCManager_Grader_3D::OnVerticalGuidanceChanged() {
  if (m_pEngine) InstallDesign(*this);
}

void CGNCManager_Grader_3D::OnBladeFocusChanged() {
  SetGuidancePoints(*this, m_adBladeGeometry, GetVerticalGuidanceSettings(), GetBladeFocus());
}

void CGNCManager_Grader_3D::OnEstimates(const GNC::CEstimates3D& estimates) {
  PublishMachinePosition3D(*this, estimates, 0.5, GetBladeFocus());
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
      m_bInterlockOnDrivingSide = true;
      m_dDrivingSideError = inAuto == kLeftLiftInAuto ? left : right;
      return 0.0;
    }
  }
  return CGNCManager_Grader::SelectVerticalError(left, right);
}

void CGNCManager_Grader_3D::UpdateDeviationInterlock(double error) {
  CGNCManager_Grader::UpdateDeviationInterlock(m_bInterlockOnDrivingSide ? m_dDrivingSideError : error);
  m_bInterlockOnDrivingSide = false;
}
