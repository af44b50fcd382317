#include "Kelvor/control/GNCManagerDozer.h"

#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/GNCStoreValveCal.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/position/DimensionConverter.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/trace/Trace.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "devices/valves/ControlsIndication.h"
#include "devices/valves/K7W3SoftwareID.h"
#include "devices/valves/MachineInterfaceDeviceHandler.h"
#include "gnc/Engine.h"
#include "gnc/MachineDefinitionBlade.h"
#include "gnc/Notifications.h"
#include "settings/AppSettings.h"

namespace {

// Indexes into the blade geometry record of the dimension converter.
constexpr size_t kGeometryBladeWidth = 6;

void LogLine(const char* text) { WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s", text); }

}  // namespace

CGNCManager_Dozer::CGNCManager_Dozer(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack,
                                     CGNCDevices* devices)
    : CGNCManagerBase(ioManager, stack, devices),
      m_nLiftId(GNC::NextIdentifier()),
      m_nTiltId(GNC::NextIdentifier()),
      m_bKWOBLTTT(IsKWOBLTTT()) {
  auto definition = std::make_unique<GNC::CMachineDefinitionBladeDozer>();
  CDozerStandardDimensionConverter converter;
  converter.ConvertDimensionsToRecord(&m_adBladeGeometry);
  SetSensorStatus(0, converter.GetStatus());
  definition->m_dBladeWidth = m_adBladeGeometry[kGeometryBladeWidth];
  m_pMachineDefinition = std::move(definition);
}

CGNCManager_Dozer::~CGNCManager_Dozer() = default;

GNC::CMachineDefinitionBladeDozer& CGNCManager_Dozer::GetDozerDefinition() const {
  return static_cast<GNC::CMachineDefinitionBladeDozer&>(*m_pMachineDefinition);
}

int CGNCManager_Dozer::ChooseControlsMode(bool liftChannels, bool tiltChannels, bool kwoblTTT,
                                          bool towedScraperFourValves) {
  if (kwoblTTT || (liftChannels && (tiltChannels || towedScraperFourValves))) return 14;
  if (liftChannels) return 13;
  if (tiltChannels) return 12;
  return 8;
}

void CGNCManager_Dozer::ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) {
  if (payload && static_cast<int>(payload->GetEvent()) == kUIEventAutotuneMode) {
    LogLine("Controls is in autotune mode");
    m_nControlMode = eModeValveCalibration;
    OnControlModeChanged();
  }
  CGNCManagerBase::ProcessMessage(std::move(payload));
}

void CGNCManager_Dozer::OnFirstManager() {
  const unsigned configured = GetAutoControlsState(0);
  if (configured == 0 || IsKWOBLTTT()) return;
  GNC::CActuatorRecord lift, tilt;
  ReadValveChannels(kLiftMask, false, lift);
  ReadValveChannels(kTiltMask, true, tilt);
  CGNCStoreValveCal store;
  if ((configured & kLiftBit) && !lift.m_vecCalibration.empty()) store.LogTable(kLiftMask);
  if ((configured & kTiltBit) && !tilt.m_vecCalibration.empty()) store.LogTable(kTiltMask);
}

void CGNCManager_Dozer::ConfigureValves() {
  GNC::RemoveActuator(m_bladeSet, m_nLiftId);
  GNC::RemoveActuator(m_bladeSet, m_nTiltId);
  // The actuator's parameter (1 for the tilt) rides in the x of its position.
  GNC::CActuatorRecord lift{m_nLiftId, GNC::eActuatorLift, {0.0, 0.0, 0.0}, {}};
  GNC::CActuatorRecord tilt{m_nTiltId, GNC::eActuatorTilt, {1.0, 0.0, 0.0}, {}};
  ReadValveChannels(kLiftMask, false, lift);
  ReadValveChannels(kTiltMask, true, tilt);
  GNC::AddActuator(m_bladeSet, lift);
  GNC::AddActuator(m_bladeSet, tilt);
  if (GetAutoControlsState(0) != 0) {
    m_nControlsMode = ChooseControlsMode(!lift.m_vecCalibration.empty(), !tilt.m_vecCalibration.empty(), IsKWOBLTTT(),
                                         IsTowedScraperFourValves());
    if (CControlsStateInterface* controls = GetControls()) controls->SetValveCalibrationState(m_nControlsMode);
    const CGNCValveDriveOutput::CChannelList channels{{1, m_nLiftId, 0, 0}, {2, m_nTiltId, 0, 0}};
    if (m_pDevices) m_pDevices->SetValveChannels(channels);
    m_valveOutput.SetChannels(channels);
  }
  PublishAutoSides();
}

void CGNCManager_Dozer::RunControlCycle(DWORD now) {
  CGNCManagerBase::RunControlCycle(now);
  SendMachineControllerReport();
}

void CGNCManager_Dozer::SendMachineControllerReport() {
  CK7W3CrelvaneCANDeviceHandler* controller = m_pDevices ? m_pDevices->Roles().pK7W3 : nullptr;
  if (!controller) return;
  const std::shared_ptr<const CK7W3SoftwareID> id = SubscribeMessage::GetLatest<CK7W3SoftwareID>::Get(0);
  const std::shared_ptr<const CMachinePositionStatus>& status = GetStatusPublisher().GetLastPublished();
  if (!id || !status) return;
  if (!m_gradeControlMethodKey.IsBound())
    m_gradeControlMethodKey.Find(store::GetAppSettings(), "Machine.GradeControlMethod");
  const CControlsStateInterface* controls = GetControls();
  CControlsIndicationInputs inputs;
  inputs.m_bAutosEngaged = GetAutoControlsState(4) != 0;
  inputs.m_bOffGrade = m_bDeviationInterlock;
  inputs.m_bOffDesign = controls && controls->GetDesignState() == 1 && GetAutoControlsState(3) != 0;
  inputs.m_nControlsMode = m_nControlMode;
  inputs.m_nPositioningStatus = status->GetSensorStatus(ePosSensorPositioning);
  inputs.m_nVerticalAccuracy = status->GetVerticalAccuracy();
  inputs.m_bGP_UI = id->IsGP_UI();
  inputs.m_nGradeControlMethod = m_gradeControlMethodKey.IsBound() ? m_gradeControlMethodKey.GetValue() : 0;
  inputs.m_bKWOBLTTT = m_bKWOBLTTT;
  const CControlsIndication report = ComputeControlsIndication(inputs);
  controller->SendIndication(report.m_nMachineKind, report.m_nMethod, report.m_nIndicator, report.m_nSetupFlag);
}

void CGNCManager_Dozer::ConfigureSensors() { HandOverSensorSet(m_bladeSet); }

void CGNCManager_Dozer::HandOverSensorSet(const GNC::CImplementRecord& set) const {
  GNC::AddOrReplaceImplement(GetDozerDefinition().m_vecImplements, set);
}

void CGNCManager_Dozer::SetAutoState(unsigned stateBits) {
  if (m_bDeviationInterlock) stateBits = 0;
  if (m_nControlMode == eModeBenchingAutos) stateBits &= ~kLiftBit;
  m_nAutoSides &= ~3;
  if (stateBits & kLiftBit) m_nAutoSides |= 1;
  if (stateBits & kTiltBit) m_nAutoSides |= 2;
  PublishAutoSides();
}

void CGNCManager_Dozer::PublishAutoSides() const {
  GNC::ActuatorActivationNotification::Publish(GNC::kActuatorActivationKey, {static_cast<unsigned>(m_nAutoSides)});
}
