#include "Kelvor/control/GNCManagerDozer.h"

#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/GNCStoreValveCal.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/position/DimensionConverter.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/trace/Trace.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "gnc/MachineDefinitionBlade.h"
#include "gnc/Notifications.h"

namespace {

// Indexes into the blade geometry record of the dimension converter.
constexpr size_t kGeometryBladeWidth = 6;

void LogLine(const char* text) { WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s", text); }

}  // namespace

CGNCManager_Dozer::CGNCManager_Dozer(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack,
                                     CGNCDevices* devices)
    : CGNCManagerBase(ioManager, stack, devices), m_nLiftId(GNC::NextIdentifier()), m_nTiltId(GNC::NextIdentifier()) {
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
