/*
 * Links sensors, blade control and display for a 2D system. The adaptors turn each reading into a
 * hub sample, a status code for the manager, or both, by way of small status tables. Rotation
 * samples from the same hub drive a latch, m_bDipActive, that takes the axes out of automatic
 * while the machine turns fast and brings them back after a hold. At a limited rate,
 * PublishMachinePosition turns the engine's estimates into blade tip positions, compares them with
 * a design plane and publishes the result. The makers at the end supply such planes.
 */
#include "Kelvor/control/GNC_2D_System.h"

#include <cmath>
#include <new>
#include <numbers>

#include "Kelvor/control/GNCManagerBase.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/PositionPublishing.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/numeric/MathErrors.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/sensors/TypicalSensorData.h"
#include "gnc/ApplicationParameters.h"
#include "gnc/Records.h"
#include "gnc/SensorDataDeviation.h"
#include "settings/schema/MachineCodes.h"

namespace {

constexpr double kDegrees = kPi / 180.0;
constexpr int kStatusSlotCount = 26;  // slots 0 to 25; 26 is "no slot"

// The sensor status codes the adaptors report.
enum EAdaptorStatus : int {
  eStatusOK = 1,
  eStatusNoData = 3,
  eStatusOutOfRange = 4,
  eStatusNotBenched = 5,
  eStatusNotAtBenchedPosition = 6,
  eStatusNoLinkedEMCalibration = 7,
  eStatusNoLaserStrikes = 54,
  eStatusLaserOutOfWindow = 55,
  eStatusLaserInterference = 56,
  eStatusLaserHardwareError = 57,
  eStatusLiftOutOfRange = 58,
  eStatusLiftNotBenched = 59,
  eStatusLiftOffsetTooLarge = 60,
  eStatusSlopeTooLarge = 61,
};

// What a reading status makes of a reading: a hub sample with the code, or only the code.
struct CStatusRow {
  int m_nReadingStatus;
  bool m_bPublish;
  int m_nCode;
};

// A view of one of the constant row arrays below; it owns nothing, and the row count travels with
// the pointer.
struct CAdaptorTable {
  const CStatusRow* m_pRows;
  size_t m_nRows;
  int m_nOtherCode;  // for a reading status no row names

  // Null means that no row names the status; the callers then publish nothing and report
  // m_nOtherCode.
  const CStatusRow* Find(int status) const {
    for (size_t i = 0; i < m_nRows; ++i)
      if (m_pRows[i].m_nReadingStatus == status) return &m_pRows[i];
    return nullptr;
  }
};

// Only a valid reading becomes a sample. An averaged one reports OK without a sample, so it does
// not show as a fault.
constexpr CStatusRow kLaserRows[] = {
    {eSensorDataValid, true, eStatusOK},
    {eSensorDataError, false, eStatusNoLaserStrikes},
    {eSensorDataAveraged, false, eStatusOK},
    {eSensorDataLaserHardwareError, false, eStatusLaserHardwareError},
    {eSensorDataLaserInterference, false, eStatusLaserInterference},
    {eSensorDataLiftOffsetTooLarge, false, eStatusLiftOffsetTooLarge},
    {eSensorDataNotBenched, false, eStatusLiftNotBenched},
    {eSensorDataOutsideWindow, false, eStatusLaserOutOfWindow},
};
// Unlike the laser rows, a spike-rejected reading is still published here. The out-of-range row
// also serves OnAngleReading for slopes that cannot be.
constexpr CStatusRow kAngleRows[] = {
    {eSensorDataValid, true, eStatusOK},
    {eSensorDataSpikeRejected, true, eStatusOK},
    {eSensorDataAveraged, false, eStatusOK},
    {eSensorDataOutOfRange, false, eStatusSlopeTooLarge},
};
constexpr CStatusRow kMastRows[] = {
    {eSensorDataValid, true, eStatusOK},
    {eSensorDataError, false, eStatusOutOfRange},
    {eSensorDataAveraged, false, eStatusOK},
    {eSensorDataNoData, false, eStatusNoData},
    {eSensorDataNotAtBenchedPosition, false, eStatusNotAtBenchedPosition},
    {eSensorDataNoLinkedMastCalibration, false, eStatusNoLinkedEMCalibration},
};

constexpr CAdaptorTable kLaserTable{kLaserRows, std::size(kLaserRows), eStatusNoData};
constexpr CAdaptorTable kAngleTable{kAngleRows, std::size(kAngleRows), eStatusNoData};
// An unlisted mast status is reported as not benched, where the other two tables fall back to no
// data.
constexpr CAdaptorTable kMastTable{kMastRows, std::size(kMastRows), eStatusNotBenched};

bool IsStatusSlot(int index) { return index >= 0 && index < kStatusSlotCount; }

// 1e308 (either sign), infinities and not-a-number are no value.
bool HasValue(double value) { return std::fabs(value) < 1e308; }

// Milliseconds to seconds, the unit of the hub samples; dividing by 1000.0 keeps the fraction, so
// 2500 becomes 2.5.
double SampleTime(const CSensorData& reading) { return reading.GetTimeStamp() / 1000.0; }

// The row of the reading's status; publishes the deviation sample where the row says so and the
// reading has a value, and reports the code. Readings for no status slot are dropped whole.
void ForwardDeviation(CGNCManagerBase& manager, const CAdaptorTable& table, int status, double value, double time,
                      int index, uint32_t sensorId, bool report) {
  if (!IsStatusSlot(index)) return;
  // With report off the sample still goes to the hub, but the manager hears neither of the slot
  // nor of the code.
  if (report) manager.NoteSensorSlot(sensorId, index);
  const CStatusRow* row = table.Find(status);
  if (row && row->m_bPublish && HasValue(value))
    GNC::CSensorDataHub<GNC::CSensorDataDeviation>::Publish({time, value, 0.0}, sensorId);
  if (report) manager.SetSensorStatus(index, row ? row->m_nCode : table.m_nOtherCode);
}

// Accepts null, so the result of a pose lookup can be passed in unchecked. One invalid vector
// spoils the whole pose.
bool IsPoseUsable(const GNC::CImplementPose* pose) {
  return pose && !IsCoordInvalid(pose->m_origin) && !IsCoordInvalid(pose->m_xAxis) && !IsCoordInvalid(pose->m_yAxis) &&
         !IsCoordInvalid(pose->m_zAxis);
}

// The height at (x, y) of the plane through `point` with normal `normal`; 1e308 for a plane
// standing on edge.
double PlaneElevation(const C3DCoord& point, const C3DCoord& normal, double x, double y) {
  // Written as a negated comparison so that a normal that is not a number also ends here, before
  // the division.
  if (!(std::fabs(normal.z) >= 1e-9)) return kNoValue;
  // For a plane through the origin with normal (0, -sin s, cos s) this comes to y * tan s: where
  // tan s is 0.05, the height at y = 2 is 0.1.
  return point.z - ((x - point.x) * normal.x + (y - point.y) * normal.y) / normal.z;
}

// Positive where the design lies above the tip: a design of 10.0 over a tip at 9.7 gives 0.3. If
// either height has no value, neither has the difference.
double CutFill(double design, double tip) {
  if (!HasValue(design) || !HasValue(tip)) return kNoValue;
  const double value = design - tip;
  // Two large heights of opposite sign can overflow when subtracted, so the difference is tested
  // as well.
  return HasValue(value) ? value : kNoValue;
}

// The plane passes through the origin, so only its normal sets it apart. Null when the pool has no
// memory, which the publishing step takes as no plane.
std::shared_ptr<CDesignPlaneParameters> MakePlane(DWORD timeMs, const C3DCoord& normal) {
  std::shared_ptr<CDesignPlaneParameters> plane;
  try {
    plane = MakePooled<CDesignPlaneParameters>(timeMs);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // PublishMachinePosition builds guidance for results 1 and 2 only, so without this a plane made
  // here would be ignored.
  plane->m_nResult = 2;
  plane->m_point = {0, 0, 0};
  plane->m_normal = normal;
  return plane;
}

}  // namespace

CGNC_2D_System::CGNC_2D_System(double bladeWidth)
    : m_dBladeWidth(bladeWidth), m_publishLimiter(kPublishPeriodMs, kPublishToleranceMs, GetCurrentTickCount()) {
  // Stands when the settings section is missing; both display filters get the same cutoff, so the
  // two sides respond alike.
  double cutoff = 4.0;
  if (GetSectionKey(ESection::eCommonApplication))
    cutoff = ReadDouble(ESection::eCommonApplication, regid::CommonApplication::DisplayItemFilterCutoff);
  InitialiseLowPassFilter(&m_leftDisplayFilter, cutoff, kDisplayFilterRate);
  InitialiseLowPassFilter(&m_rightDisplayFilter, cutoff, kDisplayFilterRate);
  // Holds for the generic machine type alone. OnAngleReading then sends the machine pitch to the
  // hub as 0.
  m_bFixedPitch = ReadMachineType() == eGeneric && GetSectionKey(ESection::eGPS) &&
                  ReadBool(ESection::eGPS, regid::GPS::UseFixedPitch);
}

// The hub's callback holds this object, so the connection has to end before the object does.
CGNC_2D_System::~CGNC_2D_System() { GNC::CSensorDataHub<GNC::CSensorDataAngle>::Disconnect(m_dipConnection); }

void CGNC_2D_System::RunControlCycle(DWORD /*now*/) {}

// ---- Rotation dip reduction ----

void CGNC_2D_System::SetUpRotationDipReduction(CGNCManagerBase& manager, uint32_t rotationSensorId) {
  using Hub = GNC::CSensorDataHub<GNC::CSensorDataAngle>;
  // Drops an earlier connection first; otherwise a second call would leave two handlers feeding
  // the same rate calculation.
  Hub::Disconnect(m_dipConnection);
  // The callback keeps a reference to the manager, which therefore has to live as long as the
  // connection.
  m_dipConnection = Hub::Connect(
      [this, &manager](const GNC::CSensorDataAngle& sample) { OnRotationSample(manager, sample); }, rotationSensorId);
  if (GetSectionKey(ESection::eControls)) {
    namespace c = regid::Controls;
    // The settings are in degrees, while the rate is worked out in radians per second: 10 becomes
    // about 0.1745.
    m_dHighDipThreshold = ReadDouble(ESection::eControls, c::HighRotationDipReductionThreshold) * kDegrees;
    m_dLowDipThreshold = ReadDouble(ESection::eControls, c::LowRotationDipReductionThreshold) * kDegrees;
    m_bHighLowMethod = ReadBool(ESection::eControls, c::RotationDipReductionHighLowMethod);
  }
}

void CGNC_2D_System::OnRotationSample(CGNCManagerBase& manager, const GNC::CSensorDataAngle& sample) {
  const double dt = sample.m_dTime - m_previousRotation.m_dTime;
  const double angleChange = sample.m_dAngle - m_previousRotation.m_dAngle;
  // Stored before the time check, so that even a sample that gives no rate is the start of the
  // next interval.
  m_previousRotation = sample;
  // A sample after a gap of more than a second gives no rate; neither does one that repeats or
  // precedes the previous sample's time (it only becomes the new previous sample, so a clock that
  // steps back does not stop the reduction for good).
  if (!(dt > 0.0) || dt > 1.0) return;
  // The direction of turning does not matter: 0.05 rad either way within 0.1 s is 0.5 rad/s.
  const double rate = std::fabs(angleChange / dt);
  const DWORD now = GetCurrentTickCount();

  if (m_bHighLowMethod) {
    // A rate between the thresholds keeps the old band. With thresholds of 10 and 5 degrees per
    // second, the rates 12, 7 and 4 give band 2, still band 2, then band 0, and only the two
    // changes act on the axes.
    int32_t band = m_nRateBand;
    if (rate >= m_dHighDipThreshold)
      band = 2;
    else if (rate <= m_dLowDipThreshold)
      band = 0;
    if (band != m_nRateBand) {
      m_bDipActive = true;
      manager.SetAutoState(0);
      // Every band change, up or down, starts the hold, so here the axes come back after a fixed
      // time even while the fast rotation lasts.
      m_dipTimer.Start(now, kHighLowHoldMs);
      m_nRateBand = band;
    }
  } else if (rate >= m_dHighDipThreshold) {
    // The latch closes before the axes go off, so that nothing the manager does meanwhile
    // brings them back.
    m_bDipActive = true;
    manager.SetAutoState(0);
    // A fast sample during the hold cancels it; the time counts from the last fast rotation.
    m_dipTimer.Stop();
  } else if (m_bDipActive && !m_dipTimer.IsRunning()) {
    // Started once, on the first slower sample. Without the check on a running timer, each slow
    // sample would start it again and it might never expire.
    m_dipTimer.Start(now, kSimpleHoldMs);
  }

  // Looked at only when a sample with a usable interval arrives, so the axes return with the first
  // such sample after the hold, not at the moment it ends.
  if (m_bDipActive && m_dipTimer.HasExpired(now)) {
    // The latch opens first, so that the manager's SetAutoState applies the bits.
    m_bDipActive = false;
    m_dipTimer.Stop();
    manager.SetAutoState(manager.GetAutoControlsState(3));
  }
}

// ---- Sensor adaptors ----

void CGNC_2D_System::ForwardLaserLiftReading(CGNCManagerBase& manager, const CLiftSensorData& reading, int index,
                                             uint32_t sensorId, bool report) {
  ForwardDeviation(manager, kLaserTable, reading.GetStatus(), reading.m_dValue, SampleTime(reading), index, sensorId,
                   report);
}

void CGNC_2D_System::ForwardLiftReading(CGNCManagerBase& manager, const CLiftSensorData& reading, int index,
                                        uint32_t sensorId, bool report) {
  // A lift sensor reads as a laser receiver does, except that its error is a lift out of range.
  if (reading.GetStatus() == eSensorDataError) {
    // Handled before the shared table, whose error row would report missing laser strikes instead.
    if (IsStatusSlot(index) && report) manager.SetSensorStatus(index, eStatusLiftOutOfRange);
    return;
  }
  ForwardDeviation(manager, kLaserTable, reading.GetStatus(), reading.m_dValue, SampleTime(reading), index, sensorId,
                   report);
}

void CGNC_2D_System::ForwardMastReading(CGNCManagerBase& manager, const CTypicalSensorData& reading, int index,
                                        uint32_t sensorId, bool report) {
  ForwardDeviation(manager, kMastTable, reading.GetStatus(), reading.m_dValue, SampleTime(reading), index, sensorId,
                   report);
}

// Follows the same path as ForwardDeviation, but also remembers the last machine pitch and
// blade-on-ground values together with whether they are known.
void CGNC_2D_System::OnAngleReading(CGNCManagerBase& manager, int index, uint32_t sensorId, bool report,
                                    const CTypicalSensorData& reading) {
  if (!IsStatusSlot(index)) return;
  if (report) manager.NoteSensorSlot(sensorId, index);
  const double value = reading.m_dValue;
  // A slope or pitch lies within ±90°: one beyond is out of range, whatever its sensor says of it.
  const bool inclination = index == kBladeSlopeIndex || index == kBladePitchIndex || index == kMachinePitchIndex;
  // A blade slope of 1.6 rad is above pi / 2, about 1.571, so it takes the out-of-range row: no
  // sample, and the code for a slope too large. The missing-value mark is left out of this test
  // and keeps the reading's own status.
  const bool impossible = inclination && HasValue(value) && std::fabs(value) > std::numbers::pi / 2;
  const CStatusRow* row = kAngleTable.Find(impossible ? eSensorDataOutOfRange : reading.GetStatus());
  if (!row) {
    // Only a status without a row makes the value unknown. A listed status that is not published
    // leaves the last value and its flag as they were.
    if (index == kMachinePitchIndex) m_bMachinePitchKnown = false;
    if (index == kBladeOnGroundIndex) m_bBladeOnGroundKnown = false;
  } else if (row->m_bPublish && HasValue(value)) {
    double published = value;
    if (index == kMachinePitchIndex) {
      // The measured pitch is kept even when a fixed pitch is in use; only the published sample
      // becomes 0.
      m_dLastMachinePitch = value;
      m_bMachinePitchKnown = true;
      if (m_bFixedPitch) published = 0.0;
    } else if (index == kBladeOnGroundIndex) {
      m_dLastBladeOnGround = value;
      m_bBladeOnGroundKnown = true;
    }
    GNC::CSensorDataHub<GNC::CSensorDataAngle>::Publish({SampleTime(reading), published, 0}, sensorId);
  }
  if (report) manager.SetSensorStatus(index, row ? row->m_nCode : kAngleTable.m_nOtherCode);
}

// ---- The machine position step ----

double CGNC_2D_System::FilterCutFill(LowPassFilter& filter, double cutFill) {
  // A missing value goes around the filter and leaves its state alone; fed in, 1e308 would swamp
  // the output for a long time.
  return HasValue(cutFill) ? ApplyLowPassFilter(&filter, cutFill) : kNoValue;
}

void CGNC_2D_System::PublishMachinePosition(CGNCManagerBase& manager, const CDesignPlaneSource& planeSource,
                                            const GNC::CEstimates3D& estimates, double referenceRatio, int bladeFocus,
                                            bool leftValid, bool rightValid) {
  // Everything below, including the status step and the accuracies at the end, happens only when a
  // publication is due.
  if (!m_publishLimiter.IsDue(GetCurrentTickCount())) return;
  const GNC::CImplementPose* blade = estimates.FindImplement(1);
  const GNC::CImplementPose* machine = estimates.FindImplement(0);
  // An unusable pose is treated as a missing one, so the code below needs to test only for null.
  if (!IsPoseUsable(blade)) blade = nullptr;
  if (!IsPoseUsable(machine)) machine = nullptr;

  // Goes through a 64-bit integer so that a large time wraps as a tick count does: 5,000,000 s is
  // 5,000,000,000 ms and becomes 705,032,704. Converting such a double straight to DWORD would be
  // undefined.
  const auto time = static_cast<DWORD>(static_cast<int64_t>(estimates.m_dMeasurementTime * 1000.0));
  std::shared_ptr<CMachinePosition> position = manager.CreateMachinePosition(time);
  if (!position) return;  // the pool is exhausted: nothing to publish this time

  // With no source, no plane or another result code, guidance stays null, and the position goes
  // out alone.
  std::shared_ptr<const CDesignPlaneParameters> plane = planeSource ? planeSource(time) : nullptr;
  std::shared_ptr<CVerticalGuidanceParameters> guidance;
  if (plane && (plane->m_nResult == 1 || plane->m_nResult == 2)) {
    try {
      guidance = MakePooled<CVerticalGuidanceParameters>(plane, position, position->GetTimeStamp());
    } catch (const std::bad_alloc&) {
      guidance = nullptr;
    }
  }

  try {
    // A copy of the status as it stands now; the publisher is stepped only after the position is
    // out, so a change found there shows in the next position.
    position->SetStatus(MakePooled<CMachinePositionStatus>(manager.GetStatusPublisher().GetCurrent()));
  } catch (const std::bad_alloc&) {
    // The position goes out without a status, as the message layer would drop one it cannot copy.
  }

  const CVerticalGuidanceSettings settings = manager.GetVerticalGuidanceSettings();
  const bool crossSlopeSide = settings.GetLeftSensorType() == eGuidanceSourceCrossSlope ||
                              settings.GetRightSensorType() == eGuidanceSourceCrossSlope;
  if (blade && (crossSlopeSide || manager.GetControlMode() == 4)) {
    // The z part of the blade's unit x axis is the sine of its tilt. The sign is turned, so a
    // blade whose x end is high has a negative roll.
    position->BladeRoll = -LimitedAsin(blade->m_xAxis.z);
    position->FilteredBladeRoll = position->BladeRoll;
  }

  // The value for a missing machine pose. A y axis along (0, 1) gives the same result below, and
  // one along (1, 0) gives -pi.
  position->MachOrientation = -kPi / 2;
  if (machine) {
    const C3DCoord& y = machine->m_yAxis;
    position->MachinePitch = LimitedAsin(y.z);
    position->MachOrientation = std::atan2(-y.x, y.y) - kPi / 2;
  }
  position->VelocityAzimuth = position->MachOrientation;

  if (blade) {
    const double w = m_dBladeWidth;
    const double r = referenceRatio;
    const C3DCoord& x = blade->m_xAxis;
    const double h = blade->m_origin.z;
    // The ratio says how far along the blade, from the left tip, its origin lies. A level blade of
    // width 4 with ratio 0.25 has its tips at y = -1 and y = 3 and its centre at y = 1.
    position->LeftPosition = {0, -w * x.x * r, h - w * x.z * r};
    position->RightPosition = {0, w * x.x * (1 - r), h + w * x.z * (1 - r)};
    position->CentrePosition = (position->LeftPosition + position->RightPosition) * 0.5;
  }

  if (guidance) {
    // The order fixes the indexes used below: 0 centre, 1 left, 2 right.
    const C3DCoord* tips[3] = {&position->CentrePosition, &position->LeftPosition, &position->RightPosition};
    for (int i = 0; i < 3; ++i)
      guidance->m_adDesignElevation[i] =
          blade ? PlaneElevation(plane->m_point, plane->m_normal, tips[i]->x, tips[i]->y) : kNoValue;
    // Without a blade pose the design heights have no value, so neither cut/fill has one.
    const double left = CutFill(guidance->m_adDesignElevation[1], position->LeftPosition.z);
    const double right = CutFill(guidance->m_adDesignElevation[2], position->RightPosition.z);
    guidance->m_dLeftCutFill = leftValid ? left : kNoValue;
    guidance->m_dRightCutFill = rightValid ? right : kNoValue;
    // The filters run even for a side marked invalid, and the flag hides only their output. A side
    // that becomes valid again thus continues from current data.
    const double filteredLeft = FilterCutFill(m_leftDisplayFilter, left);
    const double filteredRight = FilterCutFill(m_rightDisplayFilter, right);
    guidance->m_dLeftFilteredCutFill = leftValid ? filteredLeft : kNoValue;
    guidance->m_dRightFilteredCutFill = rightValid ? filteredRight : kNoValue;
  }

  position->m_nBladeFocus = bladeFocus;
  position->BladePitch = 0;
  position->BladeOrientation = -kPi / 2;
  position->m_nMachineGear = 7;
  position->m_nCalculatorState = 2;
  position->m_nControlsHint = 0;
  position->m_nValid = 1;

  // The newest settings, not the manager's snapshot: a reversal committed since the snapshot
  // must not be reversed again.
  if (manager.GetAutoControlsState(3) == 0)
    CVerticalGuidanceSettings().AutoReverseTargetCrossSlope(position.get(), nullptr);

  // Guidance exists only if there was a plane, so the plane needs no test of its own here.
  if (guidance) {
    PublishVerticalGuidanceParameters(guidance);
    PublishDesignPlaneParameters(plane);
  }
  ::PublishMachinePosition(position);

  manager.GetStatusPublisher().Step(GetCurrentTickCount(), &manager);
  manager.SetHorizontalAccuracy(4);
  manager.SetVerticalAccuracy(5);
}

// ---- Engine configuration ----

void CGNC_2D_System::SetGainKeys(GNC::CApplicationParameters& parameters) {
  // The index picks the gain. Entry 4 is not set here and keeps whatever the parameters already
  // hold.
  parameters.m_strMasterGainKeys[0] = "Machine.GNC.GlobalMasterGainLift";
  parameters.m_strMasterGainKeys[1] = "Machine.GNC.GlobalMasterGainTilt";
  parameters.m_strMasterGainKeys[2] = "Machine.GNC.GlobalMasterGainLeft";
  parameters.m_strMasterGainKeys[3] = "Machine.GNC.GlobalMasterGainRight";
  parameters.m_strMasterGainKeys[5] = "Machine.GNC.GlobalMasterGainDecoupling";
}

// ---- Design-plane sources ----

std::shared_ptr<const CDesignPlaneParameters> MakeLevelPlane(DWORD timeMs) { return MakePlane(timeMs, {0, 0, 1}); }

// Tilts the level plane about the x axis so that it rises with y, towards the right tip: a slope
// of 0.02 rad puts it about 0.06 higher at y = 3.
std::shared_ptr<const CDesignPlaneParameters> MakeTargetCrossSlopePlane(const CVerticalGuidanceSettings& settings,
                                                                        DWORD timeMs) {
  double slope = settings.GetEffectiveTargetCrossSlope();
  // A target without a value counts as level, so the sine and cosine never see the missing-value
  // mark.
  if (!HasValue(slope)) slope = 0;
  return MakePlane(timeMs, {0, -std::sin(slope), std::cos(slope)});
}
