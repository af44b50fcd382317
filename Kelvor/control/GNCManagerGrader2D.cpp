/*
 * Runs the 2D grader layer and its variant with a lift sensor on each side of the blade. Start
 * fetches the design plane source, which OnEstimates then uses to publish the machine position.
 * Automatic requests are narrowed on their way down: the dual lift variant clears a lift that has
 * no sensor, and the result passes through HoldAutoState before the grader base gets it. Readings
 * come in from the device sinks and go out under the sensor ids declared in ConfigureValves.
 */
#include "Kelvor/control/GNCManagerGrader2D.h"

#include "Kelvor/control/DualLiftSinks.h"
#include "Kelvor/machine/MachineQueries.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "devices/sensors/LiftSensorData.h"
#include "gnc/Engine.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/DimensionsSection.h"

// ---- CGNCManager_Grader_2D ----

CGNCManager_Grader_2D::CGNCManager_Grader_2D(CIOManagerGNC& ioManager, CJ1939_ControlBoxHandlerStack& stack,
                                             CGNCDevices* devices)
    : CGNCManager_Grader(ioManager, stack, devices),
      CGNC_2D_System(GetMachineDimension(regid::Dimensions::BladeWidth)) {}

// A source may hold a pointer to the derived manager, as the cross-slope kit's lambda does, and
// that part is already destroyed here, so the callable is dropped before the base classes go.
CGNCManager_Grader_2D::~CGNCManager_Grader_2D() { m_planeSource = nullptr; }

void CGNCManager_Grader_2D::Start() {
  // The source comes from a pure virtual method, so it can be fetched only after construction; it
  // is stored before FinishStart completes the start.
  m_planeSource = GetDesignPlaneSource();
  SetGainKeys(*m_pSettings);
  FinishStart();
}

void CGNCManager_Grader_2D::SetAutoState(unsigned stateBits) {
  CGNCManager_Grader::SetAutoState(HoldAutoState(stateBits));
}

void CGNCManager_Grader_2D::RunControlCycle(DWORD now) {
  CGNCManager_Grader::RunControlCycle(now);
  CGNC_2D_System::RunControlCycle(now);
}

void CGNCManager_Grader_2D::OnEstimates(const GNC::CEstimates3D& estimates) {
  PublishMachinePosition(*this, m_planeSource, estimates, GetSideWeight(), GetBladeFocus(), true, true);
}

void CGNCManager_Grader_2D::UpdateTargetSlope() {
  m_pSettings->m_dSlopeTarget = GetVerticalGuidanceSettings().GetEffectiveTargetCrossSlope();
  // Without an engine the new slope just stays in the settings block.
  if (m_pEngine) m_pEngine->SetApplicationParameters(*m_pSettings);
}

// ---- CGNCManager_Grader_2D_DualLift ----

CGNCManager_Grader_2D_DualLift::CGNCManager_Grader_2D_DualLift(CIOManagerGNC& ioManager,
                                                               CJ1939_ControlBoxHandlerStack& stack,
                                                               CGNCDevices* devices)
    : CGNCManager_Grader_2D(ioManager, stack, devices),
      m_nLeftId(GNC::NextIdentifier()),
      m_nRightId(GNC::NextIdentifier()) {}

CGNCManager_Grader_2D_DualLift::~CGNCManager_Grader_2D_DualLift() = default;

// With stateBits 7 and no source on the right, the left flag becomes true, the right one false,
// and 6 goes on to the base; the sideshift bit is untouched. The flags keep this request, not what
// HoldAutoState makes of it afterwards.
void CGNCManager_Grader_2D_DualLift::SetAutoState(unsigned stateBits) {
  const Dozer2D::CFacts facts = ReadSensorFacts();
  if (facts.m_nLeftSource == eGuidanceSourceNone) stateBits &= ~kLeftLiftBit;
  m_bLeftLiftInAuto = (stateBits & kLeftLiftBit) != 0;
  m_bRightLiftInAuto = facts.m_nRightSource != eGuidanceSourceNone && (stateBits & kRightLiftBit) != 0;
  if (facts.m_nRightSource == eGuidanceSourceNone) stateBits &= ~kRightLiftBit;
  CGNCManager_Grader_2D::SetAutoState(stateBits);
}

void CGNCManager_Grader_2D_DualLift::ConfigureValves() {
  Dozer2D::DeclareDualLiftSensors(ReadSensorFacts(), false, m_nLeftId, m_nRightId, m_bladeSet);
  CGNCManager_Grader_2D::ConfigureValves();
}

void CGNCManager_Grader_2D_DualLift::BindSensorData() {
  if (m_pDevices) Dozer2D::WireDualLiftSinks(ReadSensorFacts(), m_pDevices->Sinks(), *this);
}

double CGNCManager_Grader_2D_DualLift::SelectVerticalError(double left, double right) const {
  if (m_bLeftLiftInAuto && !m_bRightLiftInAuto) return left;
  if (m_bRightLiftInAuto && !m_bLeftLiftInAuto) return right;
  // Both lifts in automatic, or neither: no side takes precedence here.
  return CGNCManager_Grader_2D::SelectVerticalError(left, right);
}

void CGNCManager_Grader_2D_DualLift::UpdateTargetSlope() {
  // The level plane carries no cross slope: the two heights give the blade's slope.
  m_pSettings->m_dSlopeTarget = 0.0;
  if (m_pEngine) m_pEngine->SetApplicationParameters(*m_pSettings);
}

// The laser and the sonic of one side share a sensor id but report under separate slots.
void CGNCManager_Grader_2D_DualLift::OnLeftLaserReading(const CLiftSensorData& reading) {
  ForwardLaserLiftReading(*this, reading, Dozer2D::eSlotLeftLaser, static_cast<uint32_t>(m_nLeftId), true);
}

void CGNCManager_Grader_2D_DualLift::OnRightLaserReading(const CLiftSensorData& reading) {
  ForwardLaserLiftReading(*this, reading, Dozer2D::eSlotRightLaser, static_cast<uint32_t>(m_nRightId), true);
}

void CGNCManager_Grader_2D_DualLift::OnLeftSonicReading(const CLiftSensorData& reading) {
  ForwardLiftReading(*this, reading, Dozer2D::eSlotLeftSonic, static_cast<uint32_t>(m_nLeftId), true);
}

void CGNCManager_Grader_2D_DualLift::OnRightSonicReading(const CLiftSensorData& reading) {
  ForwardLiftReading(*this, reading, Dozer2D::eSlotRightSonic, static_cast<uint32_t>(m_nRightId), true);
}
