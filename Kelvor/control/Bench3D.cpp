/*
 * Reads and writes the settings behind the 3D benches, answers bench requests, and joins the laser
 * augmentation calculator to the machine's receivers, blade pose and positions. The functions keep
 * no state of their own: settings come from the registry sections or the guidance settings at each
 * call, and everything else is passed in. For the laser, the mast is chosen first, then the
 * antenna is taken from that mast's receiver slot, the geometry is updated from it and the blade
 * pose, and the resulting correction goes to the blade heights and the master receiver. The value
 * 1e308 stands for "no value" throughout, so it must be tested for before any arithmetic.
 */
#include "Kelvor/control/Bench3D.h"

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/ExcavatorMessages.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "devices/handlers/MasterDessekGPSCANSensorHandler.h"
#include "settings/RegKey.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/SensorSections.h"

namespace {
// Kind of configuration change that StoreLaserBench publishes once its values are written.
constexpr int kLaserSettingsChanged = 28;
// Compared with the stored mast sensor type byte, so it has to match the value that is kept in the
// settings.
constexpr int kMastSensorTotalStation = 3;
// Id under which the blade's pose is looked up among the estimated implements.
constexpr int kBladeImplement = 1;
}  // namespace

// The flags come from the machine's settings and the ids from the 3D system. An id is copied even
// when its flag is false, so a reader of the result must look at the flag before it uses the id.
CAveragedSensors Bench3D::AveragedSensors(const CGNC_3D_System& system) {
  CAveragedSensors sensors;
  sensors.m_bBladeSlope = IsUsingBladeCrossSlopeSensor();
  sensors.m_bBladePitch = IsUsingBladePitchSensor();
  sensors.m_bBladeRotation = IsUsingBladeRotationSensor();
  sensors.m_bMachinePitch = IsUsingMainFallSensor();
  // The total station has no query of its own here: it counts as used when the mast sensor type
  // setting names it.
  sensors.m_bTotalStation =
      ReadByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType) == kMastSensorTotalStation;
  sensors.m_bDualReceivers = system.HasDualReceivers();
  sensors.m_nBladeSlopeId = system.GetBladeSlopeId();
  sensors.m_nBladePitchId = system.GetBladePitchId();
  sensors.m_nBladeRotationId = system.GetBladeRotationId();
  sensors.m_nMachinePitchId = system.GetMachinePitchId();
  sensors.m_nTargetId = system.GetTotalStationTargetId();
  sensors.m_nLeftReceiverId = system.GetLeftSlot().m_nSensorId;
  sensors.m_nRightReceiverId = system.GetRightSlot().m_nSensorId;
  return sensors;
}

// The caller picks how old a position may be, in milliseconds. The pointer is to a const record,
// so a caller that wants to correct the position has to work on a copy.
std::shared_ptr<const CMachinePosition> Bench3D::RecentPosition(DWORD maxAgeMs) {
  return KeepLatestMessage::GetLatest<CMachinePosition>::Get(maxAgeMs);
}

// The settings object lives only for this call, so no value is held here between calls.
double Bench3D::ReadBenchHeightAdjustment() { return CVerticalGuidanceSettings().GetBenchHeightAdjustment(); }

void Bench3D::WriteBenchHeight(double height) { CVerticalGuidanceSettings().SetBenchHeight(height, nullptr); }

void Bench3D::WriteBenchHeightAdjustment(double adjustment) {
  CVerticalGuidanceSettings().SetBenchHeightAdjustment(adjustment, nullptr);
}

// The section is tested before the read, and a machine without a navigation section gets a limit
// of 0.0 instead of a failed read.
double Bench3D::ReadDivergeLimit() {
  return GetSectionKey(ESection::eNavigation)
             ? ReadDouble(ESection::eNavigation, regid::Navigation::DivergeLimit_20081007)
             : 0.0;
}

// Follows the same rule as ReadDivergeLimit: no laser receiver section gives 0.0.
double Bench3D::ReadMaximumStrikeDeviation() {
  return GetSectionKey(ESection::eLaserReceiver)
             ? ReadDouble(ESection::eLaserReceiver, regid::LaserReceiver::BenchMaximumStrikeDeviation)
             : 0.0;
}

// Here a missing section gives 1e308 and not 0.0, so a caller can tell "no distance set" from a
// real distance of zero.
double Bench3D::ReadMinInterPlanesDistance() {
  return GetSectionKey(ESection::eLasers) ? ReadDouble(ESection::eLasers, regid::Lasers::MinInterLaserPlanesDistance)
                                          : 1e308;
}

// Both values are written before the change is published, so a receiver that rereads the laser
// settings on hearing of it finds the new strike together with its offset. Publishing first could
// let it read the old pair or a mixed one.
void Bench3D::StoreLaserBench(const C3DCoord& strike, double offset) {
  if (CKelvorRegKey* lasers = GetSectionKey(ESection::eLasers)) lasers->SetCoord(regid::Lasers::BenchPoint, strike, 0);
  WriteDouble(ESection::eLasers, regid::Lasers::ExpectedOffsetFromGPS, offset);
  PublishConfigurationChange(kLaserSettingsChanged, 0);
}

// A bench can end with no request behind it; a null request then means there is nobody to answer,
// and nothing is published. The closing 1e308 marks that no value is given for the last argument.
void Bench3D::AnswerLaserBench(const std::shared_ptr<const CRequest>& request, LONG code,
                               const C3DBenchHost::CCandidates& candidates) {
  if (request) Publish3DLaserBenchResponse(*request, code, candidates, 1e308);
}

// The null test serves the same purpose as in AnswerLaserBench, for benches that need only a
// result code.
void Bench3D::AnswerBench(const std::shared_ptr<const CRequest>& request, LONG code) {
  if (request) RespondToRequest(request, code);
}

// The fitted QJ655 mast decides before the caller's own value does. Value 2 is tested first and
// gives true unless the system type has its single receiver on the right; values 1 and 3 give
// false. Only when none of the three is fitted does the initial value pass through.
bool Bench3D::IsLaserOnRightMast(bool initial) {
  const int type = GetSystemType();
  if (IsQJ655MastFitted(2)) return !IsRightSingleGNSSType(type);
  if (IsQJ655MastFitted(1) || IsQJ655MastFitted(3)) return false;
  return initial;
}

// The calculator states its result by filling in a status record, so an empty one is made just to
// read one sensor's code back. Only code 18 during a running bench is replaced: it becomes 1 with
// a strike and 16 without. Without a bench 18 stays 18, and any other code passes through
// unchanged.
int Bench3D::LaserSensorStatus(const CLaserAugmentationCalculator& laser, bool benchRunning, bool strike) {
  CMachinePositionStatus status;
  laser.UpdateStatus(status);
  const int code = status.GetSensorStatus(ePosSensorLaserAugmentation);
  if (code == 18 && benchRunning) return strike ? 1 : 16;
  return code;
}

// This is wider than IsLaserOnRightMast. With mast value 2 on a right single receiver type that
// function gives false, while this one still gives true because of the type, so the two results
// must not be swapped for each other.
bool Bench3D::ReadsRightLaser(bool rightMast) {
  const int type = GetSystemType();
  return rightMast || IsRightSingleGNSSType(type);
}

// All three coordinates are set to 1e308 together, so testing one of them is enough to see that
// the antenna is absent.
C3DCoord Bench3D::LaserAntenna(const CGNC_3D_System::CReceiverSlot& slot) {
  if (slot.m_position.GetStatus() != eSensorDataValid) return {1e308, 1e308, 1e308};
  return slot.m_position.m_position;
}

// The pose is looked up before the calculator is touched, so a false result means the geometry of
// an earlier cycle is still in place. The antenna is passed on as given, including one that
// LaserAntenna marked absent.
bool Bench3D::UpdateLaserGeometry(CLaserAugmentationCalculator& laser, double laserHeight,
                                  const GNC::CEstimates3D& estimates, const C3DCoord& antenna) {
  const GNC::CImplementPose* blade = estimates.FindImplement(kBladeImplement);
  if (!blade) return false;
  laser.UpdateGeometry(laserHeight, antenna, blade->m_xAxis, blade->m_yAxis, blade->m_zAxis);
  return true;
}

// Null devices and a missing master both end in a null handler, which the test below covers. The
// comparison with 1e308 is exact, so a caller must pass the marker itself and not a value
// calculated from it.
void Bench3D::HandOffCorrection(CGNCDevices* devices, double correction) {
  CMasterDessekGPSCANSensorHandler* master = devices ? devices->Roles().pMasterGNSS : nullptr;
  // A correction the receiver cannot take is logged by its handler; the blade heights here do not
  // depend on it.
  if (master && correction != 1e308) master->SendHeightCorrection(correction);
}

// Only the elevations change; the plan coordinates stay. The heights are overwritten in place, so
// a second call on the same position would feed already corrected heights through the calculator
// again.
void Bench3D::CorrectBladeTips(const CLaserAugmentationCalculator& laser, CMachinePosition& position) {
  position.LeftPosition.z = laser.ApplyCorrection(position.LeftPosition.z);
  position.RightPosition.z = laser.ApplyCorrection(position.RightPosition.z);
  position.CentrePosition.z = laser.ApplyCorrection(position.CentrePosition.z);
}
