/*
 * Steers lift and tilt from the heights at the two sides of the blade. A side's laser and sonic
 * readings go out under the same sensor id but in separate slots. The facts read from the
 * configuration decide which sensors are declared, which sinks are wired and which axes may be
 * automatic. An autotune run redeclares the sensors when it starts and again when it ends, through
 * the StartAutotune and EndAutotune hooks of the base class.
 */
#include "Kelvor/control/GNCManagerDozer2DDualLift.h"

#include "Kelvor/control/DualLiftSinks.h"
#include "SharedLib/trace/Trace.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/valvetune/AutoTuneRequest.h"
#include "gnc/Engine.h"

namespace {

constexpr size_t kGeometryLeftInset = 7;
constexpr size_t kGeometryRightInset = 8;

Dozer2D::CRange RangeOf(const CTuneRange& range) { return {range.m_dHighOffset, range.m_dLowOffset, range.m_dCentre}; }

}  // namespace

CGNCManager_Dozer_2D_DualLift::CGNCManager_Dozer_2D_DualLift(CIOManagerGNC& ioManager,
                                                             CJ1939_ControlBoxHandlerStack& stack, CGNCDevices* devices)
    : CGNCManager_Dozer_2D(ioManager, stack, devices),
      m_nLeftId(GNC::NextIdentifier()),
      m_nRightId(GNC::NextIdentifier()),
      m_dMastSpacing(GetBladeWidth() - m_adBladeGeometry[kGeometryLeftInset] - m_adBladeGeometry[kGeometryRightInset]) {
}

CGNCManager_Dozer_2D_DualLift::~CGNCManager_Dozer_2D_DualLift() = default;

void CGNCManager_Dozer_2D_DualLift::SetAutoState(unsigned stateBits) {
  // The filter runs before the base class, so a 0 that it leaves during a run counts as autos
  // switched off and aborts the run.
  CGNCManager_Dozer_2D::SetAutoState(Dozer2D::DualLiftAutoAxes(ReadSensorFacts(), stateBits));
}

void CGNCManager_Dozer_2D_DualLift::ConfigureValves() {
  Dozer2D::DeclareDualLiftSensors(ReadSensorFacts(), IsAutotuneRunning(), m_nLeftId, m_nRightId, m_bladeSet);
  CGNCManager_Dozer_2D::ConfigureValves();
}

void CGNCManager_Dozer_2D_DualLift::BindSensorData() {
  if (m_pDevices) Dozer2D::WireDualLiftSinks(ReadSensorFacts(), m_pDevices->Sinks(), *this);
}

CDesignPlaneSource CGNCManager_Dozer_2D_DualLift::GetDesignPlaneSource() { return MakeLevelPlane; }

void CGNCManager_Dozer_2D_DualLift::UpdateTargetSlope() {
  // The level plane carries no cross slope: the two heights give the tilt.
  m_pSettings->m_dSlopeTarget = 0.0;
  if (m_pEngine) m_pEngine->SetApplicationParameters(*m_pSettings);
}

bool CGNCManager_Dozer_2D_DualLift::StartAutotune() {
  const CAutoTuneRequest& request = *GetAutotuneRequest();
  const int axis = request.m_nValveModeBits;
  const auto range =
      Dozer2D::DualLiftAutotuneRange(axis, RangeOf(request.m_left), RangeOf(request.m_right), m_dMastSpacing);
  // The refusal comes before any setting or sensor declaration is changed, so the caller has only
  // the request to drop.
  if (!range) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                        "Autotune refused: axis %d cannot be tuned with the recorded strikes", axis);
    return false;
  }
  m_pSettings->m_dAutotuneLower = range->first;
  m_pSettings->m_dAutotuneUpper = range->second;
  if (axis == static_cast<int>(kTiltBit))
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "TILT RANGE : %.15lg to %.15lg",
                        range->first, range->second);
  // The request is already kept, so IsAutotuneRunning is true and the sensors are declared for the
  // run. The caller rebuilds the engine afterwards.
  ConfigureValves();
  ConfigureSensors();
  return CGNCManager_Dozer_2D::StartAutotune();
}

void CGNCManager_Dozer_2D_DualLift::EndAutotune() {
  // By now the request has been dropped, so the same two calls bring back the normal declaration.
  ConfigureValves();
  ConfigureSensors();
}

void CGNCManager_Dozer_2D_DualLift::OnLeftLaserReading(const CLiftSensorData& reading) {
  ForwardLaser(Dozer2D::eDualLift, reading, Dozer2D::eSlotLeftLaser, m_nLeftId);
}

void CGNCManager_Dozer_2D_DualLift::OnRightLaserReading(const CLiftSensorData& reading) {
  ForwardLaser(Dozer2D::eDualLift, reading, Dozer2D::eSlotRightLaser, m_nRightId);
}

void CGNCManager_Dozer_2D_DualLift::OnLeftSonicReading(const CLiftSensorData& reading) {
  ForwardLiftReading(*this, reading, Dozer2D::eSlotLeftSonic, static_cast<uint32_t>(m_nLeftId), true);
}

void CGNCManager_Dozer_2D_DualLift::OnRightSonicReading(const CLiftSensorData& reading) {
  ForwardLiftReading(*this, reading, Dozer2D::eSlotRightSonic, static_cast<uint32_t>(m_nRightId), true);
}
