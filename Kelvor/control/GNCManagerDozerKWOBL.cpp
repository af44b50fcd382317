/*
 * Supplies the estimator with blade-offset samples and turns the held design plane into target
 * values for the controller that moves the blade. ConfigureValves fills the sensor set,
 * ConfigureSensors passes it to the machine definition, and BindSensorData wires the device sinks
 * through which readings arrive. An offsets reading drives the main path: it is published on the
 * hub under the manager's own id first, and then, if plane and position pass their checks,
 * ComputeDesignData's result is sent. The measure-up object made in the constructor may be null,
 * so its users test it before each use.
 */
#include "Kelvor/control/GNCManagerDozerKWOBL.h"

#include <cmath>
#include <numbers>

#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/GNC_3D_PositionMath.h"
#include "Kelvor/control/KWOBLMachineMeasureUp.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/valves/MachineInterfaceDeviceHandler.h"
#include "gnc/MachineDefinitionDozerKWOBL.h"
#include "gnc/SE_Dozer_KWOBL.h"
#include "gnc/SensorDataHub.h"

namespace {

using Position3D::IsPresent;

// 1e308 marks a coordinate as absent; a sensor record built from this value declares no position
// of its own.
constexpr C3DCoord kAbsent{1e308, 1e308, 1e308};

// Null without devices and also when no handler holds the role, so OnVZQDynamicOffsets tests the
// result before sending.
CK7W3CrelvaneCANDeviceHandler* Controller(CGNCDevices* devices) { return devices ? devices->Roles().pK7W3 : nullptr; }

}  // namespace

CGNCManager_Dozer_KWOBL::CGNCManager_Dozer_KWOBL(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack,
                                                 CGNCDevices* devices)
    : CGNCManager_Dozer_3D(ioManager, stack, devices), m_nDynamicOffsetsId(GNC::NextIdentifier()) {
  // The controller measures the blade itself: the dozer's blade dimensions do not matter here.
  SetSensorStatus(kPositioningIndex, 3);
  SetSensorStatus(0, 1);
  // ConfigureSensors downcasts this pointer without a run-time check, so the definition must
  // remain of this type.
  m_pMachineDefinition = std::make_unique<GNC::CMachineDefinitionDozerKWOBL>();
  m_pMeasureUp = MakeKWOBLMeasureUp(stack, Controller(devices));
}

CGNCManager_Dozer_KWOBL::~CGNCManager_Dozer_KWOBL() = default;

// ---- Messages ----

void CGNCManager_Dozer_KWOBL::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) {
  if (!payload) return;
  // Read before the move below, which leaves payload empty.
  const auto change = static_cast<unsigned>(payload->GetEvent());
  CGNCManager_Dozer_3D::ProcessMessage(std::move(payload));
  if (m_pMeasureUp) m_pMeasureUp->OnConfigurationChange(change);
}

void CGNCManager_Dozer_KWOBL::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) {
  // The controller drives the blade: there is no valve module to check for replacement.
  if (!payload || static_cast<unsigned>(payload->GetEvent()) == kValveModuleCheckEvent) return;
  CGNCManager_Dozer_3D::ProcessMessage(std::move(payload));
}

// ---- Manager operations ----

void CGNCManager_Dozer_KWOBL::ConfigureValves() {
  const int ids[] = {static_cast<int>(GetLeftSlot().m_nSensorId), static_cast<int>(GetTravelDirectionId()),
                     static_cast<int>(m_nDynamicOffsetsId)};
  // Clearing the three ids first lets a repeated call rebuild the set in the same order, with one
  // record per id.
  for (int id : ids) GNC::RemoveSensor(m_kwoblSet, id);
  GNC::AddOrReplaceSensor(m_kwoblSet, {ids[0], GNC::CSE_Dozer_KWOBL::eKindAntenna, {0, 0, 0}, {0, 0, 1}});
  GNC::AddOrReplaceSensor(m_kwoblSet, {ids[1], GNC::CSE_Dozer_KWOBL::eKindGearDirection, kAbsent, kAbsent});
  GNC::AddOrReplaceSensor(m_kwoblSet, {ids[2], GNC::CSE_Dozer_KWOBL::eKindDynamicOffsets, kAbsent, kAbsent});
  // The dozer's valve step; the 3D sensor declarations belong to other machines.
  CGNCManager_Dozer::ConfigureValves();
}

void CGNCManager_Dozer_KWOBL::ConfigureSensors() {
  auto& definition = static_cast<GNC::CMachineDefinitionDozerKWOBL&>(*m_pMachineDefinition);
  // The set goes over as it stands, so ConfigureValves must have filled it by now.
  GNC::AddOrReplaceImplement(definition.m_vecImplements, m_kwoblSet);
}

void CGNCManager_Dozer_KWOBL::BindSensorData() {
  CGNCManager_Dozer_3D::BindSensorData();
  if (!m_pDevices) return;
  CGNCDeviceSinks& sinks = m_pDevices->Sinks();
  // The handlers capture this, so the sinks must not deliver a reading once the manager is gone.
  sinks.MachineType.Wire([this](EDetectedMachineType type) { OnDetectedMachineType(static_cast<int>(type)); });
  sinks.VZQDynamicOffset.Wire([this](const CVZQDynamicOffsets& reading) { OnVZQDynamicOffsets(reading); });
  sinks.ParameterEditBroadcast.Wire([this](const CParInfoEditData& data) { OnParameterEditBroadcast(data); });
}

void CGNCManager_Dozer_KWOBL::RunControlCycle(DWORD now) {
  CGNCManager_Dozer_3D::RunControlCycle(now);
  if (m_pMeasureUp) m_pMeasureUp->Tick(now);
}

// Nothing is remembered between reports: a second report of the matching type asks for the whole
// range again.
void CGNCManager_Dozer_KWOBL::OnDetectedMachineType(int type) {
  if (type == kMeasureUpMachineType && m_pMeasureUp)
    m_pMeasureUp->RequestParameterInfoRange(kFirstMeasureUpParameter, kLastMeasureUpParameter);
}

void CGNCManager_Dozer_KWOBL::OnParameterEditBroadcast(const CParInfoEditData& data) {
  if (!m_pMeasureUp) return;
  const BYTE controller = m_pMeasureUp->GetControllerAddress();
  // Equality alone would not do: while the controller has no claimed address, a broadcast whose
  // source is the null address would match it.
  if (controller == J1939::kNullAddress || controller == J1939::kGlobalAddress || data.m_bySource != controller) return;
  m_pMeasureUp->OnParInfoEditData(data);
}

// ---- Design data ----

CGNCManager_Dozer_KWOBL::CDesignData CGNCManager_Dozer_KWOBL::ComputeDesignData(const C3DCoord& point,
                                                                                const C3DCoord& normal,
                                                                                const CMachinePosition& position) {
  // Starts out invalid, so each early return below hands back a result the caller must not send.
  CDesignData data;
  const C3DCoord& centre = position.CentrePosition;
  const double h = position.MachOrientation;
  if (!IsPresent(point) || !IsPresent(normal) || !IsPresent(centre.x) || !IsPresent(centre.y) || !IsPresent(h))
    return data;
  // A vertical plane has no elevation above a point of the ground plan.
  if (std::fabs(normal.z) < kMinimumNormalZ) return data;
  // Rise per metre of the plane along a heading, whose ground direction is (sin h, cos h). For
  // normal (0, -0.1, 1) heading 0 gives 0.1, and heading pi gives -0.1.
  const auto slopeAlong = [&normal](double heading) {
    return (-normal.x * std::sin(heading) - normal.y * std::cos(heading)) / normal.z;
  };
  // Solves the plane equation for z at the centre. With point (0, 0, 100), normal (0, -0.1, 1) and
  // centre y = 10 the quotient is -1, so the elevation is 101. The normal need not be of unit
  // length, because its scale cancels.
  data.m_dElevation = point.z - ((centre.y - point.y) * normal.y + (centre.x - point.x) * normal.x) / normal.z;
  data.m_dMainfall = std::atan(slopeAlong(h));
  // The slope a quarter turn clockwise from the heading, negated: ground that falls to the right
  // gives a positive value.
  data.m_dCrossSlope = -std::atan(slopeAlong(h + std::numbers::pi / 2));
  // A division by a small normal.z can still overflow, and a NaN passes the comparison above; both
  // end here as invalid.
  data.m_bValid = std::isfinite(data.m_dElevation);
  return data;
}

void CGNCManager_Dozer_KWOBL::OnVZQDynamicOffsets(const CVZQDynamicOffsets& reading) {
  GNC::CSensorDataQDMRDynamicOffsets sample;
  // Milliseconds to seconds: 12345 becomes 12.345.
  sample.m_dTime = reading.m_dwTimeStamp / 1000.0;
  for (int i = 0; i < 4; ++i)
    sample.m_offsets[i] = {reading.m_aVectors[i][0], reading.m_aVectors[i][1], reading.m_aVectors[i][2]};
  sample.m_dPitch = reading.m_adValues[0];
  sample.m_dRoll = reading.m_adValues[1];
  // Published before the checks below, so the estimator gets its sample even when no design data
  // can be sent.
  GNC::CSensorDataHub<GNC::CSensorDataQDMRDynamicOffsets>::Publish(sample, m_nDynamicOffsetsId);

  CK7W3CrelvaneCANDeviceHandler* controller = Controller(m_pDevices);
  const std::shared_ptr<const CDesignPlaneParameters>& plane = m_pDesignPlane;
  if (!controller || !plane || m_nDesignPlaneKind != 1) return;
  const DWORD now = GetCurrentTickCount();
  // The subtraction is unsigned and survives a wrap of the tick counter. An age of exactly 1000 ms
  // is already too old.
  if (now - plane->m_dwTimeStamp >= kPlaneMaxAgeMs) return;
  // The estimator places the machine at its receiver's last fix at every offsets reading, so a
  // newly published position may stand on an old fix: the fix itself must be young enough too.
  if (now - GetLeftSlot().m_dwLastValidTick >= kPositionMaxAgeMs) return;
  const std::shared_ptr<const CMachinePosition> position =
      KeepLatestMessage::GetLatest<CMachinePosition>::Get(kPositionMaxAgeMs);
  if (!position) return;
  const CDesignData data = ComputeDesignData(plane->m_point, plane->m_normal, *position);
  if (!data.m_bValid) return;
  // The echo byte of the reading goes back unchanged with the values computed for it.
  controller->SendDesignData(data.m_dElevation, data.m_dMainfall, data.m_dCrossSlope, reading.m_byEcho);
}

// ---- Vertical error supervision ----

void CGNCManager_Dozer_KWOBL::UpdateDeviationInterlock(double error) {
  // An absent error (no fresh guidance) says nothing about the blade.
  if (!IsPresent(error)) return;
  const DWORD now = GetCurrentTickCount();
  const unsigned active = GetAutoControlsState(3);
  // Signed: a blade above grade (a negative error) is never off grade or too far, since the
  // controller works it down itself; only a blade below grade beyond the limits counts.
  const bool offGrade = active != 0 && error > m_dOnGradeThreshold;
  const bool outOfRange = active != 0 && error > m_dMaximumControlsDeviation;
  // With no axis active both flags are false, so this call reports on grade and in range, which
  // ends an earlier out-of-range state.
  ApplyGradeState(!offGrade, outOfRange, active, now);
  UpdateOffGradeWarning(active, now);
}
