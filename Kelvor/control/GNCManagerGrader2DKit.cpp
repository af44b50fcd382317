/*
 * Steers the blade on a cross-slope sensor, alone or together with one lift sensor, which may sit
 * on an electric mast. ConfigureValves declares the sensors the current settings call for, and
 * BindSensorData wires the device sinks to handlers that forward readings under the same ids.
 * BindSensorData also fixes the lift sensor's slot and side, which SetAutoState, the reading
 * handlers and SelectVerticalError rely on, so it has to run before them. The validity of the last
 * lift and mast readings is remembered and decides, at the next estimates, which blade side is
 * published as valid.
 */
#include "Kelvor/control/GNCManagerGrader2DKit.h"

#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/machine/MachineQueries.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/handlers/UW755CrelvaneCANSensorHandler.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "gnc/SensorDataDeviation.h"

namespace {

// The blade slope sensor's report rate while the kit steers on it.
constexpr int kBladeSlopeReportRate = 100;
const C3DCoord kCentre{0, 0, 0};
const C3DCoord kUp{0, 0, 1};
const C3DCoord kForward{0, 1, 0};  // the axis a cross-slope sensor turns about
const C3DCoord kAcross{1, 0, 0};   // the axis a mainfall sensor turns about

// No engine sensor stands for the mast: its readings give the mast's status only.
constexpr uint32_t kNoEngineSensor = 0;

bool IsLiftSource(int source) { return source == eGuidanceSourceLaser || source == eGuidanceSourceSonic; }
bool UsesCrossSlope(const Dozer2D::CFacts& facts) {
  return facts.m_nLeftSource == eGuidanceSourceCrossSlope || facts.m_nRightSource == eGuidanceSourceCrossSlope;
}

void Declare(GNC::CImplementRecord& set, int id, int kind, const C3DCoord& position, const C3DCoord& axis) {
  GNC::AddOrReplaceSensor(set, GNC::CSensorRecord{id, kind, position, axis});
}

// A valid zero reading in place of an invalid one: the lift reads as on grade.
CLiftSensorData ZeroCopy(const CLiftSensorData& reading) {
  // All other fields are carried over from the invalid reading. The original must stay unchanged,
  // because the caller forwards it right after this copy.
  CLiftSensorData copy = reading;
  copy.m_dValue = 0.0;
  copy.SetStatus(eSensorDataValid);
  return copy;
}

}  // namespace

// ---- CGNCManager_Grader_2D_CrossSlopeKit ----

CGNCManager_Grader_2D_CrossSlopeKit::CGNCManager_Grader_2D_CrossSlopeKit(CIOManagerGNC& ioManager,
                                                                         CJ1939_ControlBoxHandlerStack& stack,
                                                                         CGNCDevices* devices)
    : CGNCManager_Grader_2D(ioManager, stack, devices),
      m_nCrossSlopeId(GNC::NextIdentifier()),
      m_nMainfallId(GNC::NextIdentifier()),
      m_nRotationId(GNC::NextIdentifier()) {
  // The rotation id has to exist by now; the member initializers have already drawn it.
  SetUpRotationDipReduction(*this, static_cast<uint32_t>(m_nRotationId));
}

CGNCManager_Grader_2D_CrossSlopeKit::~CGNCManager_Grader_2D_CrossSlopeKit() = default;

// The old records are removed first, so that a repeated call after a settings change leaves no
// sensor behind that is no longer fitted or used. The base step runs last and finds the blade set
// complete.
void CGNCManager_Grader_2D_CrossSlopeKit::ConfigureValves() {
  GNC::RemoveSensor(m_bladeSet, m_nCrossSlopeId);
  GNC::RemoveSensor(m_bladeSet, m_nRotationId);
  GNC::RemoveSensor(m_bodySet, m_nMainfallId);
  const Dozer2D::CFacts facts = ReadSensorFacts();
  // When neither side steers on the cross slope, none of the three sensors is declared, even if
  // they are fitted.
  if (UsesCrossSlope(facts)) {
    if (facts.m_bCrossSlopeSensor) Declare(m_bladeSet, m_nCrossSlopeId, GNC::eSensorAngle, kCentre, kForward);
    if (facts.m_bMainfallSensor) Declare(m_bodySet, m_nMainfallId, GNC::eSensorAngle, kCentre, kAcross);
    if (facts.m_bRotationSensor) Declare(m_bladeSet, m_nRotationId, GNC::eSensorRotation, kCentre, kUp);
  }
  CGNCManager_Grader_2D::ConfigureValves();
}

void CGNCManager_Grader_2D_CrossSlopeKit::ConfigureSensors() {
  // The mainfall sits in the body set, which belongs to this class, so it is handed over here in
  // addition to what the base step does.
  HandOverSensorSet(m_bodySet);
  CGNCManager_Grader_2D::ConfigureSensors();
}

void CGNCManager_Grader_2D_CrossSlopeKit::BindSensorData() {
  if (!m_pDevices) return;
  const Dozer2D::CFacts facts = ReadSensorFacts();
  CGNCDeviceSinks& sinks = m_pDevices->Sinks();
  // Builds one handler per sensor. Index and id are captured by value because the parameters are
  // gone when a reading arrives; the manager itself is captured by pointer and must outlive the
  // wiring.
  const auto angle = [this](int index, int id) {
    return [this, index, id](const CTypicalSensorData& reading) {
      OnAngleReading(*this, index, static_cast<uint32_t>(id), true, reading);
    };
  };
  if (facts.m_bCrossSlopeSensor) {
    sinks.BladeSlope.Wire(angle(Dozer2D::eSlotCrossSlope, m_nCrossSlopeId));
    // The sink is wired even when no slope device holds the role; only the report rate is then
    // left alone.
    if (CKV755DeviceHandler* slope = m_pDevices->Roles().pBladeSlope) slope->SetReportRate(kBladeSlopeReportRate);
  }
  if (facts.m_bMainfallSensor) sinks.MachinePitch.Wire(angle(Dozer2D::eSlotMainfall, m_nMainfallId));
  if (facts.m_bRotationSensor) sinks.BladeRotation.Wire(angle(Dozer2D::eSlotRotation, m_nRotationId));
}

CDesignPlaneSource CGNCManager_Grader_2D_CrossSlopeKit::GetDesignPlaneSource() {
  // The guidance settings are read at each call and not when the source is made, so a changed
  // target slope takes effect without fetching a new source.
  return [this](DWORD timeMs) { return MakeTargetCrossSlopePlane(GetVerticalGuidanceSettings(), timeMs); };
}

// The reference point goes to the tip opposite the cross-slope side, which is the lift side when
// there is a lift sensor. With a 4 m blade and the cross slope on the left, 1.0 puts it 4 m from
// the left tip, at the right tip. If both sides are on cross slope, the left test decides and the
// result is 1.0.
double CGNCManager_Grader_2D_CrossSlopeKit::GetSideWeight() const {
  const CVerticalGuidanceSettings guidance = GetVerticalGuidanceSettings();
  if (guidance.GetLeftSensorType() == eGuidanceSourceCrossSlope) return 1.0;
  if (guidance.GetRightSensorType() == eGuidanceSourceCrossSlope) return 0.0;
  return 0.5;
}

// ---- CGNCManager_Grader_2D_CrossSlopeKit_Lift ----

CGNCManager_Grader_2D_CrossSlopeKit_Lift::CGNCManager_Grader_2D_CrossSlopeKit_Lift(CIOManagerGNC& ioManager,
                                                                                   CJ1939_ControlBoxHandlerStack& stack,
                                                                                   CGNCDevices* devices)
    : CGNCManager_Grader_2D_CrossSlopeKit(ioManager, stack, devices), m_nLiftId(GNC::NextIdentifier()) {}

CGNCManager_Grader_2D_CrossSlopeKit_Lift::~CGNCManager_Grader_2D_CrossSlopeKit_Lift() = default;

void CGNCManager_Grader_2D_CrossSlopeKit_Lift::ConfigureValves() {
  // The single lift id serves either side and either sensor type, so the earlier record goes
  // first; without a lift source none replaces it.
  GNC::RemoveSensor(m_bladeSet, m_nLiftId);
  const Dozer2D::CFacts f = ReadSensorFacts();
  // Positions count from the blade centre, negative to the left. With a 4 m blade and an inset of
  // 0.25 m, a left laser sits at 0.25 - 2 = -1.75 and a right one at 2 - 0.25 = 1.75.
  const double half = f.m_dBladeWidth / 2.0;
  // The sonic tracer's record sits at the full blade width from the centre.
  if (f.m_nLeftSource == eGuidanceSourceLaser)
    Declare(m_bladeSet, m_nLiftId, Dozer2D::LaserKind(f.m_bLeftQJ655), {f.m_dLeftInset - half, 0, 0}, kUp);
  else if (f.m_nRightSource == eGuidanceSourceLaser)
    Declare(m_bladeSet, m_nLiftId, Dozer2D::LaserKind(f.m_bRightQJ655), {half - f.m_dRightInset, 0, 0}, kUp);
  else if (f.m_nLeftSource == eGuidanceSourceSonic)
    Declare(m_bladeSet, m_nLiftId, GNC::eSensorSonic, {-f.m_dBladeWidth, 0, 0}, kUp);
  else if (f.m_nRightSource == eGuidanceSourceSonic)
    Declare(m_bladeSet, m_nLiftId, GNC::eSensorSonic, {f.m_dBladeWidth, 0, 0}, kUp);
  CGNCManager_Grader_2D_CrossSlopeKit::ConfigureValves();
}

void CGNCManager_Grader_2D_CrossSlopeKit_Lift::BindSensorData() {
  CGNCManager_Grader_2D_CrossSlopeKit::BindSensorData();
  // Reset before the device check, so that binding again without devices or without a lift sensor
  // does not keep the slot and side of an earlier setup.
  m_nLiftIndex = Dozer2D::eSlotNone;
  m_bLiftOnLeft = false;
  if (!m_pDevices) return;
  const Dozer2D::CFacts facts = ReadSensorFacts();
  CGNCDeviceSinks& sinks = m_pDevices->Sinks();
  // The handler is called through the virtual method, so the electric mast variant gets the
  // reading in its own override first.
  const auto laser = [this](const CLiftSensorData& reading) { OnLiftLaserReading(reading); };
  const auto sonic = [this](const CLiftSensorData& reading) { OnLiftSonicReading(reading); };
  // One lift sensor: the first side that carries one.
  if (facts.m_nLeftSource == eGuidanceSourceLaser) {
    m_nLiftIndex = Dozer2D::eSlotLeftLaser;
    m_bLiftOnLeft = true;
    sinks.LeftLaser.Wire(laser);
  } else if (facts.m_nLeftSource == eGuidanceSourceSonic) {
    m_nLiftIndex = Dozer2D::eSlotLeftSonic;
    m_bLiftOnLeft = true;
    sinks.LeftSonic.Wire(sonic);
  } else if (facts.m_nRightSource == eGuidanceSourceLaser) {
    m_nLiftIndex = Dozer2D::eSlotRightLaser;
    sinks.RightLaser.Wire(laser);
  } else if (facts.m_nRightSource == eGuidanceSourceSonic) {
    m_nLiftIndex = Dozer2D::eSlotRightSonic;
    sinks.RightSonic.Wire(sonic);
  }
}

// Translates left and right into lift side and cross-slope side. With the lift sensor on the left,
// stateBits 4 puts only the lift side in automatic and stateBits 1 only the cross-slope side.
// Without a lift sensor, either lift counts as the cross-slope side. The bits themselves go on
// unchanged.
void CGNCManager_Grader_2D_CrossSlopeKit_Lift::SetAutoState(unsigned stateBits) {
  const bool left = (stateBits & kLeftLiftBit) != 0;
  const bool right = (stateBits & kRightLiftBit) != 0;
  if (m_nLiftIndex == Dozer2D::eSlotNone) {
    m_bLiftSideInAuto = false;
    m_bCrossSlopeSideInAuto = left || right;
  } else {
    m_bLiftSideInAuto = m_bLiftOnLeft ? left : right;
    m_bCrossSlopeSideInAuto = m_bLiftOnLeft ? right : left;
  }
  CGNCManager_Grader_2D_CrossSlopeKit::SetAutoState(stateBits);
}

void CGNCManager_Grader_2D_CrossSlopeKit_Lift::OnLiftLaserReading(const CLiftSensorData& reading) {
  // Leaving here also keeps the remembered validity as it was before benching.
  if (m_nControlMode == eModeBenchingAutos) return;
  const bool valid = reading.GetStatus() == eSensorDataValid;
  m_bLastLiftReadingValid = valid;
  const auto id = static_cast<uint32_t>(m_nLiftId);
  // An invalid reading with the lift side in manual is forwarded twice, first as a valid zero and
  // then as it is. The real reading must come last, so that the zero does not replace it as the
  // latest one.
  if (!m_bLiftSideInAuto && !valid) ForwardLaserLiftReading(*this, ZeroCopy(reading), m_nLiftIndex, id, false);
  ForwardLaserLiftReading(*this, reading, m_nLiftIndex, id, true);
}

void CGNCManager_Grader_2D_CrossSlopeKit_Lift::OnLiftSonicReading(const CLiftSensorData& reading) {
  if (m_nControlMode == eModeBenchingAutos) return;
  const bool valid = reading.GetStatus() == eSensorDataValid;
  m_bLastLiftReadingValid = valid;
  const auto id = static_cast<uint32_t>(m_nLiftId);
  // As for the laser: a tracer that the lift cylinder follows must not read as on grade.
  if (!m_bLiftSideInAuto && !valid) ForwardLiftReading(*this, ZeroCopy(reading), m_nLiftIndex, id, false);
  ForwardLiftReading(*this, reading, m_nLiftIndex, id, true);
}

void CGNCManager_Grader_2D_CrossSlopeKit_Lift::RunControlCycle(DWORD now) {
  // Without a lift sensor (slot 26) there is no lift to hold: no sample, no status.
  if (m_nControlMode == eModeBenchingAutos && m_nLiftIndex != Dozer2D::eSlotNone) {
    // The sample time is in seconds: a tick of 12500 ms gives 12.5. It is published before the
    // base cycle, so the held height is already there when that cycle runs.
    GNC::SensorDataDeviationNotification::Publish(m_nLiftId, {now / 1000.0, 0.0, 0.0});
    SetSensorStatus(m_nLiftIndex, 1);
  }
  CGNCManager_Grader_2D_CrossSlopeKit::RunControlCycle(now);
}

double CGNCManager_Grader_2D_CrossSlopeKit_Lift::SelectVerticalError(double left, double right) const {
  // The difference below needs both errors, so a missing one leaves the choice to the base.
  if (Dozer2D::IsAbsent(left) || Dozer2D::IsAbsent(right))
    return CGNCManager_Grader_2D_CrossSlopeKit::SelectVerticalError(left, right);
  // The operator moves the lift side by hand, so the cross-slope side is judged relative to it.
  // With the lift on the left, left 0.03 and right 0.05 give 0.02.
  if (!m_bLiftSideInAuto && m_bCrossSlopeSideInAuto) return m_bLiftOnLeft ? right - left : left - right;
  if (m_bLiftSideInAuto && !m_bCrossSlopeSideInAuto) return m_bLiftOnLeft ? left : right;
  return CGNCManager_Grader_2D_CrossSlopeKit::SelectVerticalError(left, right);
}

CGNCManager_Grader_2D_CrossSlopeKit_Lift::CPublication CGNCManager_Grader_2D_CrossSlopeKit_Lift::ChoosePublication()
    const {
  const CVerticalGuidanceSettings guidance = GetVerticalGuidanceSettings();
  const bool leftLift = IsLiftSource(guidance.GetLeftSensorType());
  const bool rightLift = IsLiftSource(guidance.GetRightSensorType());
  // IsLiftReadingValid is virtual: on an electric mast it takes the mast's readings into account
  // as well.
  if ((leftLift || rightLift) && IsLiftReadingValid()) return {GetSideWeight(), true, true};
  // With a bad lift reading the reference stays at the lift side's tip, but that side is published
  // as invalid; the cross-slope side stays valid.
  if (leftLift) return {0.0, false, true};
  if (rightLift) return {1.0, true, false};
  return {GetSideWeight(), true, true};
}

void CGNCManager_Grader_2D_CrossSlopeKit_Lift::OnEstimates(const GNC::CEstimates3D& estimates) {
  const CPublication publication = ChoosePublication();
  PublishMachinePosition(*this, GetPlaneSource(), estimates, publication.m_dWeight, GetBladeFocus(),
                         publication.m_bLeftValid, publication.m_bRightValid);
}

// ---- CGNCManager_Grader_2D_CrossSlopeKit_Lift_EM ----

CGNCManager_Grader_2D_CrossSlopeKit_Lift_EM::~CGNCManager_Grader_2D_CrossSlopeKit_Lift_EM() = default;

void CGNCManager_Grader_2D_CrossSlopeKit_Lift_EM::BindSensorData() {
  CGNCManager_Grader_2D_CrossSlopeKit_Lift::BindSensorData();
  if (!m_pDevices) return;
  const CVerticalGuidanceSettings guidance = GetVerticalGuidanceSettings();
  CGNCDeviceSinks& sinks = m_pDevices->Sinks();
  // At most one mast is wired: it must be a UW755 on a side whose source is the laser, and the
  // left is tested first.
  if (IsLeftMastUW755() && guidance.GetLeftSensorType() == eGuidanceSourceLaser)
    sinks.LeftEM.Wire([this](const CTypicalSensorData& reading) { OnMastReading(kLeftMastIndex, reading); });
  else if (IsRightMastUW755() && guidance.GetRightSensorType() == eGuidanceSourceLaser)
    sinks.RightEM.Wire([this](const CTypicalSensorData& reading) { OnMastReading(kRightMastIndex, reading); });
}

void CGNCManager_Grader_2D_CrossSlopeKit_Lift_EM::OnLiftLaserReading(const CLiftSensorData& reading) {
  // In benching the base drops the reading and returns, yet the masts below still get it.
  CGNCManager_Grader_2D_CrossSlopeKit_Lift::OnLiftLaserReading(reading);
  // The masts follow the strike.
  if (!m_pDevices) return;
  if (CUW755LeftCrelvaneCANSensorHandler* mast = m_pDevices->Roles().pLeftMast) mast->OnLaserData(reading);
  if (CUW755RightCrelvaneCANSensorHandler* mast = m_pDevices->Roles().pRightMast) mast->OnLaserData(reading);
}

void CGNCManager_Grader_2D_CrossSlopeKit_Lift_EM::OnMastReading(int index, const CTypicalSensorData& reading) {
  const int status = reading.GetStatus();
  // Recorded before the benching exit, so mast validity stays current during benching, unlike lift
  // validity.
  m_bLastMastReadingValid = status == eSensorDataValid;
  if (m_nControlMode == eModeBenchingAutos) {
    SetSensorStatus(index, 1);
    return;
  }
  const CVerticalGuidanceSettings guidance = GetVerticalGuidanceSettings();
  const bool crossSlope = guidance.GetLeftSensorType() == eGuidanceSourceCrossSlope ||
                          guidance.GetRightSensorType() == eGuidanceSourceCrossSlope;
  // With the lift side in manual and a side on cross slope, a status other than 0, 4 or 10 is
  // reported as 1 and the reading is not forwarded. A status of 7 thus becomes 1, but goes on as 7
  // once the lift side is in automatic.
  if (!m_bLiftSideInAuto && status != 0 && status != 4 && status != 10 && crossSlope) {
    SetSensorStatus(index, 1);
    return;
  }
  ForwardMastReading(*this, reading, index, kNoEngineSensor, true);
}

bool CGNCManager_Grader_2D_CrossSlopeKit_Lift_EM::IsLiftReadingValid() const {
  if (!m_bLastLiftReadingValid) return false;
  const Dozer2D::CFacts facts = ReadSensorFacts();
  // A receiver on a mast other than a QJ655 is only as good as the mast that carries it.
  bool onElectricMast = false;
  if (facts.m_nLeftSource == eGuidanceSourceLaser)
    onElectricMast = !facts.m_bLeftQJ655;
  else if (facts.m_nRightSource == eGuidanceSourceLaser)
    onElectricMast = !facts.m_bRightQJ655;
  // For a sonic tracer the flag stays false, so the lift reading alone decides.
  return onElectricMast ? m_bLastMastReadingValid : true;
}
