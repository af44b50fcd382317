/*
 * Steers the lift from one laser or sonic sensor and the tilt from a cross-slope sensor, with
 * optional mainfall and rotation angles. BindSensorData picks the lift sensor and stores its slot,
 * which the reading handlers and the benching cycle then use. In benching with autos allowed,
 * RunControlCycle takes over as the source of lift samples and the handlers drop theirs. A mode
 * change reinitialises the manager only if it alters whether the cross slope is used.
 */
#include "Kelvor/control/GNCManagerDozer2DLiftCrossSlopeKit.h"

#include "Kelvor/control/GNCDevices.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/trace/Trace.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "devices/valvetune/AutoTuneRequest.h"
#include "gnc/SensorDataDeviation.h"

namespace {

// The blade slope sensor's report rate while the kit steers the tilt on it.
constexpr int kBladeSlopeReportRate = 100;

// The ids are drawn once per manager and stay the same when the sensors are declared again, so the
// copies captured by the wired angle handlers still match.
Dozer2D::CKitIds DrawKitIds() {
  Dozer2D::CKitIds ids;
  ids.m_nLift = GNC::NextIdentifier();
  ids.m_nCrossSlope = GNC::NextIdentifier();
  ids.m_nMainfall = GNC::NextIdentifier();
  ids.m_nRotation = GNC::NextIdentifier();
  return ids;
}

}  // namespace

CGNCManager_Dozer_2D_LiftCrossSlopeKit::CGNCManager_Dozer_2D_LiftCrossSlopeKit(CIOManagerGNC& ioManager,
                                                                               CJ1939_ControlBoxHandlerStack& stack,
                                                                               CGNCDevices* devices)
    : CGNCManager_Dozer_2D(ioManager, stack, devices), m_ids(DrawKitIds()) {}

CGNCManager_Dozer_2D_LiftCrossSlopeKit::~CGNCManager_Dozer_2D_LiftCrossSlopeKit() = default;

void CGNCManager_Dozer_2D_LiftCrossSlopeKit::SetAutoState(unsigned stateBits) {
  // The filter is skipped during a run because a 0 coming out of it would make the base class
  // abort the run. It is also skipped in benching with autos allowed.
  if (m_nControlMode != eModeBenchingAutos && !IsAutotuneRunning())
    stateBits = Dozer2D::KitAutoAxes(ReadSensorFacts(), stateBits);
  CGNCManager_Dozer_2D::SetAutoState(stateBits);
}

void CGNCManager_Dozer_2D_LiftCrossSlopeKit::ConfigureValves() {
  Dozer2D::DeclareKitSensors(ReadSensorFacts(), IsAutotuneRunning(), m_ids, m_bladeSet, m_bodySet);
  CGNCManager_Dozer_2D::ConfigureValves();
}

void CGNCManager_Dozer_2D_LiftCrossSlopeKit::ConfigureSensors() {
  HandOverSensorSet(m_bodySet);
  CGNCManager_Dozer_2D::ConfigureSensors();
}

void CGNCManager_Dozer_2D_LiftCrossSlopeKit::BindSensorData() {
  if (!m_pDevices) return;
  const Dozer2D::CFacts facts = ReadSensorFacts();
  CGNCDeviceSinks& sinks = m_pDevices->Sinks();
  const Dozer2D::CKitLiftSink lift = Dozer2D::ChooseKitLiftSink(facts);
  // Stored before the sink is wired, because the lift handlers pass this slot on with each
  // reading. Without devices it stays at eSlotNone, and the benching cycle then sends nothing.
  m_nLiftIndex = lift.m_nSlot;
  const auto laser = [this](const CLiftSensorData& reading) { OnLiftLaserReading(reading); };
  const auto sonic = [this](const CLiftSensorData& reading) { OnLiftSonicReading(reading); };
  switch (lift.m_sink) {
    case Dozer2D::eSinkLeftLaser: sinks.LeftLaser.Wire(laser); break;
    case Dozer2D::eSinkRightLaser: sinks.RightLaser.Wire(laser); break;
    case Dozer2D::eSinkLeftSonic: sinks.LeftSonic.Wire(sonic); break;
    case Dozer2D::eSinkRightSonic: sinks.RightSonic.Wire(sonic); break;
    case Dozer2D::eSinkNone: break;
  }
  // Index and id are captured by value because the handlers outlive this call.
  const auto angle = [this](int index, int id) {
    return [this, index, id](const CTypicalSensorData& reading) {
      OnAngleReading(*this, index, static_cast<uint32_t>(id), true, reading);
    };
  };
  if (facts.m_bCrossSlopeSensor) {
    sinks.BladeSlope.Wire(angle(Dozer2D::eSlotCrossSlope, m_ids.m_nCrossSlope));
    if (CKV755DeviceHandler* slope = m_pDevices->Roles().pBladeSlope) slope->SetReportRate(kBladeSlopeReportRate);
  }
  if (facts.m_bMainfallSensor) sinks.MachinePitch.Wire(angle(Dozer2D::eSlotMainfall, m_ids.m_nMainfall));
  if (facts.m_bRotationSensor) sinks.BladeRotation.Wire(angle(Dozer2D::eSlotRotation, m_ids.m_nRotation));
}

void CGNCManager_Dozer_2D_LiftCrossSlopeKit::OnControlModeChanged() {
  const Dozer2D::CFacts facts = ReadSensorFacts();
  // Both modes are tested against the same facts, so only the mode can make the results differ.
  // The previous mode is updated even when they agree, so the next comparison starts from the mode
  // being left.
  const bool changed =
      Dozer2D::KitUsesCrossSlope(facts, m_nPreviousMode) != Dozer2D::KitUsesCrossSlope(facts, m_nControlMode);
  m_nPreviousMode = m_nControlMode;
  if (changed) Reinitialise();
}

void CGNCManager_Dozer_2D_LiftCrossSlopeKit::RunControlCycle(DWORD now) {
  // Without a lift sensor (slot 26) there is no lift to hold: no sample, no status.
  if (m_nControlMode == eModeBenchingAutos && m_nLiftIndex != Dozer2D::eSlotNone) {
    // Published under the lift sensor's own id and before the base cycle runs. The time goes from
    // milliseconds to seconds, and the floating-point divisor keeps the fraction: 12500 gives
    // 12.5.
    GNC::SensorDataDeviationNotification::Publish(m_ids.m_nLift, {now / 1000.0, 0.0, 0.0});
    SetSensorStatus(m_nLiftIndex, 1);
  }
  CGNCManager_Dozer_2D::RunControlCycle(now);
}

CDesignPlaneSource CGNCManager_Dozer_2D_LiftCrossSlopeKit::GetDesignPlaneSource() {
  // The guidance settings are fetched on each call, so a new target cross slope reaches the plane
  // without replacing the source.
  return [this](DWORD timeMs) { return MakeTargetCrossSlopePlane(GetVerticalGuidanceSettings(), timeMs); };
}

bool CGNCManager_Dozer_2D_LiftCrossSlopeKit::StartAutotune() {
  const CAutoTuneRequest& request = *GetAutotuneRequest();
  const CTuneRange& first = request.m_left;
  const auto range = Dozer2D::KitAutotuneRange(
      request.m_nValveModeBits, {first.m_dHighOffset, first.m_dLowOffset, first.m_dCentre}, request.m_bQJ655);
  // An empty range refuses the run before the settings or the sensors are touched.
  if (!range) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                        "Autotune refused: axis %d cannot be tuned with the recorded strikes",
                        request.m_nValveModeBits);
    return false;
  }
  m_pSettings->m_dAutotuneLower = range->first;
  m_pSettings->m_dAutotuneUpper = range->second;
  ConfigureValves();
  ConfigureSensors();
  return CGNCManager_Dozer_2D::StartAutotune();
}

void CGNCManager_Dozer_2D_LiftCrossSlopeKit::OnLiftLaserReading(const CLiftSensorData& reading) {
  // A real reading would compete with the zero deviation that the control cycle publishes under
  // the same id, so it is dropped. The sonic handler does the same.
  if (m_nControlMode == eModeBenchingAutos) return;
  ForwardLaser(Dozer2D::eKit, reading, m_nLiftIndex, m_ids.m_nLift);
}

void CGNCManager_Dozer_2D_LiftCrossSlopeKit::OnLiftSonicReading(const CLiftSensorData& reading) {
  if (m_nControlMode == eModeBenchingAutos) return;
  ForwardLiftReading(*this, reading, m_nLiftIndex, static_cast<uint32_t>(m_ids.m_nLift), true);
}
