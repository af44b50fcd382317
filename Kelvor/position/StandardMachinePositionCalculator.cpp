/*
 * Turns the latest sensor records of a machine into one blade position record per cycle, and
 * checks the averaged samples of a 3D bench. The sensor callbacks store live records and divert
 * averaged ones to separate bench stores; some of them then offer the record as the trigger of a
 * cycle. A cycle gathers its inputs, reports sensor states, shifts the blade points, sets up the
 * attitude, solves for the blade's axes and fills the record, and each of these steps reads
 * members that the one before has set. The inputs and axes of one cycle are kept for the next,
 * which needs them for speeds, held angles and estimates. A bench empties its stores first, waits
 * until the fitted sensors have delivered, then judges sample counts and scatter. Missing numbers
 * travel through the code as kNoValue and must be tested before any arithmetic.
 */
#include "Kelvor/position/StandardMachinePositionCalculator.h"

#include <algorithm>
#include <cmath>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/AttitudeEstimatorLoader.h"
#include "Kelvor/position/DesignPlanes.h"
#include "Kelvor/position/DimensionConverter.h"
#include "Kelvor/position/LaserAugmentationCalculator.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/position/PositionStatusFacts.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/toolkit/Beeper.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/ReceiverVerticalOffsetRequest.h"
#include "devices/framework/Request.h"
#include "devices/handlers/LiftRequests.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "gnc/NavigationCalculator.h"
#include "settings/AppSettings.h"
#include "settings/schema/CommonSections.h"

namespace {

TraceHandle StandardTrace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

constexpr int kSonic = 4;
constexpr int kLaser = 3;
// Stands for an error estimate that is not known. RunGNSSStep writes it into records of poor
// quality, and a figure equal to it can't count as accurate, whatever the accuracy limit is.
constexpr WORD kUnknownFigure = 4095;
constexpr int kInterlockSuspendAuto = 2;

// Status 5 still counts as usable here, but ReportSensorStates reports it with code 61 instead of
// 1, so the value is used and the condition stays visible.
bool IsUsableAngleStatus(int status) { return status == 0 || status == 5 || status == 19; }
// One missing component makes the whole coordinate absent, so no caller computes with a
// half-filled point.
bool IsAbsent(const C3DCoord& v) { return v.x == kNoValue || v.y == kNoValue || v.z == kNoValue; }
// The count is tested as well because a mean over zero samples has no meaning. An averaged record
// without samples therefore does not reach the bench stores of the callbacks that use this test.
bool IsAveragedWithSamples(const CTypicalSensorData& record) {
  return record.GetStatus() == eSensorDataAveraged && record.m_average.m_dwCount != 0;
}
// Turns the mathematical angle, counter-clockwise from +x, into an azimuth, clockwise from +y. A
// step of (0, 1) gives atan2 = pi/2 and so azimuth 0; a step of (1, 0) gives atan2 = 0 and so
// azimuth pi/2.
double Azimuth(double dx, double dy) { return NormaliseAngle(kHalfPi - std::atan2(dy, dx)); }

// Record status to status code, for the laser, sonic and electric-mast entries. -1: the entry is
// not touched unless the mast device is required.
struct CLiftStatusRow {
  int nStatus;
  int nLaser;
  int nSonic;
  int nElectricMast;
};
// For example, lift status 8 reports code 56 for a laser, 3 for a sonic and 5 for an electric
// mast. Status 4 has -1 in the mast column, which ReportLift has to resolve before it reports
// anything.
constexpr CLiftStatusRow kLiftStatusMap[] = {
    {0, 1, 1, 1},  {1, 54, 58, 4}, {4, 3, 3, -1},   {7, 57, 3, 5}, {8, 56, 3, 5},
    {9, 60, 3, 5}, {10, 3, 3, 6},  {11, 59, 59, 5}, {13, 3, 3, 7}, {18, 55, 3, 5},
};
// Fallback for a status that has no row. Its own nStatus is not searched for, as this row is not
// part of the table.
constexpr CLiftStatusRow kLiftStatusOther = {-1, 3, 3, 5};

// A linear search in which the first matching row wins. The returned reference stays valid because
// the table and the fallback both have static storage.
const CLiftStatusRow& LiftStatusRow(int status) {
  for (const CLiftStatusRow& row : kLiftStatusMap)
    if (row.nStatus == status) return row;
  return kLiftStatusOther;
}

}  // namespace

// Estimators handed in by the caller are kept and owned here; a null pointer asks the constructor
// to load one itself. The collaborators and facts are moved in, so the body reads m_facts and not
// the emptied parameter.
CStandardMachinePositionCalculator::CStandardMachinePositionCalculator(
    CCollaborators collaborators, CStandardMachineFacts facts, CStandardCalculatorSettings settings,
    std::unique_ptr<COrientationEstimator> orientation, std::unique_ptr<CPitchEstimator> pitch)
    : CMachinePositionCalculator(std::move(collaborators)),
      m_facts(std::move(facts)),
      m_settings(settings),
      m_pOrientation(std::move(orientation)),
      m_pPitch(std::move(pitch)),
      m_gnssFeedLimiter(200, 20, GetCurrentTickCount()) {
  // Both estimator loaders take these facts, so they are read before either loader runs. The first
  // argument is true for machines that have a single position source, a receiver or a total
  // station.
  const CAttitudeMachineFacts attitude =
      ReadAttitudeMachineFacts(m_facts.IsOneReceiver() || m_facts.IsTotalStation(), m_facts.Has3DSensor());
  if (!m_pOrientation)
    m_pOrientation = LoadOrientationEstimator(attitude, [](unsigned event) { PublishSimpleUIEvent(event, 0); });
  if (!m_pPitch) m_pPitch = LoadPitchEstimator(attitude);
  // The argument is true for every machine that does not have two receivers.
  if (m_facts.m_bLaserAugmentation) m_pLaser = MakeLaserAugmentation(!m_facts.IsTwoReceivers());
  // Gives the live stores an explicit no-data status, so that a cycle that runs before the first
  // record of a sensor does not take a default value for a reading.
  for (CTypicalSensorData* store : {&m_rotation, &m_bladePitch, &m_bladePitchCopy, &m_crossSlope, &m_crossSlopeCopy,
                                    &m_machinePitch, &m_masts[0], &m_masts[1]}) {
    store->SetStatus(eSensorDataNoData);
  }
  // Needs m_facts, m_settings and the receiver intervals, so it comes after the member
  // initialisation.
  RebuildSpeedFilters();
}

CStandardMachinePositionCalculator::~CStandardMachinePositionCalculator() = default;

// Takes ownership and destroys the former calculator. Null is allowed: the uses of m_pLaser test
// it first, and CalculateBench then answers 20 if the machine is set up for laser augmentation.
void CStandardMachinePositionCalculator::SetLaserAugmentation(std::unique_ptr<CLaserAugmentationCalculator> laser) {
  m_pLaser = std::move(laser);
}

// ---- Sensor callbacks ----

void CStandardMachinePositionCalculator::OfferToTrigger(const CSensorData& record) {
  // Callers store the record before they come here, so a cycle started by it already works with
  // the new value. The cycle takes the time of the record and not the current tick.
  if (IsCycleTrigger(record)) CalculateAndPublish(record.GetTimeStamp());
}

// Dispatches on the data type tag, and the casts below rely on that tag to name the real class of
// the record. Position records alone can start a cycle; the two diagnostics types are just passed
// on, and other types are ignored.
void CStandardMachinePositionCalculator::OnGNSSData(const CSensorData& record) {
  switch (record.GetGPSDataType()) {
    case eGPSDataPosition: {
      const auto& position = static_cast<const CGPSPositionData&>(record);
      // A bench average goes to the slave store for component 2 and to the master store for any
      // other component. It returns at once, so a bench average neither replaces the live position
      // nor triggers a cycle.
      if (position.GetStatus() == eSensorDataAveraged && position.m_average.m_dwCount != 0) {
        (position.GetComponentId() == 2 ? m_benchSlave : m_benchMaster) = position;
        return;
      }
      OnGPSPositionData(position);
      OfferToTrigger(record);
      return;
    }
    case eGPSDataPositionDiagnostics: OnGPSDiagnostics(static_cast<const CGPSPositionDiagnosticsData&>(record)); return;
    case eGPSDataLinkDiagnostics:
      OnGPSDataLinkDiagnostics(static_cast<const CGPSDataLinkDiagnosticsData&>(record));
      return;
    default: return;
  }
}

// An averaged record goes to the bench store, and a record with any status other than valid is
// dropped. The last accepted total station state therefore stays in force until the next valid
// record.
void CStandardMachinePositionCalculator::OnTotalStationData(const CQYJSensorData& record) {
  if (record.GetStatus() == eSensorDataAveraged) {
    m_benchTotalStation = record;
    return;
  }
  if (record.GetStatus() != eSensorDataValid) return;
  OnTotalStationRecord(record);
  OfferToTrigger(record);
}

// Differs from OnTotalStationData in passing on every record that is not averaged, whatever its
// status. Both share one bench store, so the later average replaces the earlier one.
void CStandardMachinePositionCalculator::OnTamsoData(const CQYJSensorData& record) {
  if (record.GetStatus() == eSensorDataAveraged) {
    m_benchTotalStation = record;
    return;
  }
  OnTotalStationRecord(record);
  OfferToTrigger(record);
}

// Side 0 is left and side 1 is right, as for the masts and lifts. The raw copy feeds the
// diagnostics and is stored even when guidance takes this side from another sensor; m_lifts holds
// what the calculation uses.
void CStandardMachinePositionCalculator::OnLaserData(int side, const CLiftSensorData& record) {
  if (record.GetStatus() == eSensorDataAveraged) return;
  m_rawLasers[side] = record;
  const CVerticalGuidanceSettings* settings = m_collaborators.pSettings.get();
  // Without settings the source counts as 0, which is not the sonic, so the laser record is
  // accepted.
  const int source = settings ? (side == 0 ? settings->GetLeftSensorType() : settings->GetRightSensorType()) : 0;
  // A side guided by a sonic must not have its lift value overwritten by a laser record that
  // happens to arrive.
  if (source == kSonic) return;
  m_lifts[side] = record;
  const bool electric = side == 0 ? m_facts.m_bLeftElectricMast : m_facts.m_bRightElectricMast;
  // A laser height on an electric mast means nothing while the mast is away from its benched
  // position. The status is changed in m_lifts and not in m_rawLasers, so the diagnostics still
  // show what the sensor sent.
  if (electric && m_masts[side].GetStatus() == eSensorDataNotAtBenchedPosition)
    m_lifts[side].SetStatus(eSensorDataNotBenched);
  OfferToTrigger(record);
  if (m_links.liftToMast) m_links.liftToMast(side, m_lifts[side]);
}

// Stores the mast record without offering it as a trigger; the next cycle picks up the extension.
void CStandardMachinePositionCalculator::OnMastData(int side, const CTypicalSensorData& record) {
  if (IsAveragedWithSamples(record)) {
    m_benchMasts[side] = record;
    return;
  }
  m_masts[side] = record;
  // The receiver of this link is the opposite mast: a record of side 0 is announced with index 1,
  // and the reverse.
  if (m_links.otherMast) m_links.otherMast(1 - side, record);
}

// No bench branch is needed here, since GatherBenchValues sets the machine pitch to 0 for a bench.
// The record starts no cycle of its own.
void CStandardMachinePositionCalculator::OnMachinePitchData(const CTypicalSensorData& record) {
  m_machinePitch = record;
}

// Keeps two live copies: m_crossSlope for the calculation and m_crossSlopeCopy for the
// diagnostics.
void CStandardMachinePositionCalculator::OnCrossSlopeData(const CTypicalSensorData& record) {
  if (IsAveragedWithSamples(record)) {
    m_benchCrossSlope = record;
    return;
  }
  // Sensor mode 5 lets the record in even without a fitted cross slope sensor, because
  // GatherSensorValues can then read it as the blade pitch.
  if (m_facts.m_bHasCrossSlopeSensor || m_nSensorMode == 5) m_crossSlope = record;
  m_crossSlopeCopy = record;
  OfferToTrigger(record);
}

// Follows the same split as OnCrossSlopeData, but does not trigger a cycle. The value waits for a
// cycle that another sensor starts.
void CStandardMachinePositionCalculator::OnBladePitchData(const CTypicalSensorData& record) {
  if (IsAveragedWithSamples(record)) {
    m_benchBladePitch = record;
    return;
  }
  if (m_facts.m_bHasBladePitchSensor || m_nSensorMode == 5) m_bladePitch = record;
  m_bladePitchCopy = record;
}

void CStandardMachinePositionCalculator::OnRotationData(const CTypicalSensorData& record) {
  if (record.GetStatus() == eSensorDataAveraged) {
    m_benchRotation = record;
    return;
  }
  m_rotation = record;
  // The rate over the interval rounded to whole sample periods; a record 500 ms or more after
  // the previous one, or with the same time, gives no rate.
  const DWORD t = record.GetTimeStamp();
  const double v = record.m_dValue;
  // The difference is taken as a signed number so that it survives the wrap of the tick counter.
  // From 0xFFFFFFF0 to 0x00000010 it is 32 and gives a rate, while a record that is older than the
  // last one gives a negative number and no rate.
  if (m_bPreviousRotationSet && static_cast<int32_t>(t - m_dwPreviousRotationTime) > 0 && v != kNoValue &&
      m_dPreviousRotation != kNoValue) {
    const DWORD period = m_facts.m_bValveModule8 ? 40 : 100;
    // Integer division after adding half a period rounds to the nearest multiple. With a period of
    // 100, a gap of 149 ms becomes 100 and one of 151 ms becomes 200. A gap of 40 ms rounds to 0
    // and one of 450 ms to 500, and neither gives a rate.
    const DWORD delta = period * ((period / 2 + t - m_dwPreviousRotationTime) / period);
    // The factor 1000 turns the change per millisecond into a change per second: 0.05 over 100 ms
    // is a rate of 0.5. The direction of the rotation is dropped.
    if (delta > 0 && delta < 500) OnRotationRate(std::fabs(v - m_dPreviousRotation) / delta * 1000.0);
  }
  // Stored even when the value is missing, so the first record after a gap in the data yields no
  // rate and the second one does.
  m_dPreviousRotation = v;
  m_dwPreviousRotationTime = t;
  m_bPreviousRotationSet = true;
}

// Routes a record by what the machine uses it for: bench average, laser augmentation, or the lift
// value of a side. The raw copy for the diagnostics is kept in each live case where a mast is
// fitted.
void CStandardMachinePositionCalculator::OnLaserCatcherData(const CLiftSensorData& record) {
  if (record.GetStatus() == eSensorDataAveraged) {
    // A multi-average record is copied whole, with the binned strikes that CalculateBench needs to
    // tell heights apart. For a plain lift record just the base part is assigned, which leaves the
    // bins as they were.
    if (const auto* multi = dynamic_cast<const CLiftWithMultiAverageSensorData*>(&record)) {
      m_benchLaser = *multi;
    } else {
      static_cast<CLiftSensorData&>(m_benchLaser) = record;
    }
    return;
  }
  // The record goes to one raw store, and the left side takes precedence when masts on both sides
  // are present.
  if (m_facts.m_bLeftMastFitted || m_facts.m_bHasQJ655Mast) {
    m_rawLasers[0] = record;
  } else if (m_facts.m_bRightMastFitted || m_facts.m_bRightMastQJ655) {
    m_rawLasers[1] = record;
  }
  // With augmentation the reading goes to the laser calculator and leaves m_lifts alone; the
  // height then enters the cycle through GetLaserHeight.
  if (m_facts.m_bLaserAugmentation) {
    if (m_pLaser) m_pLaser->OnLaserReading(record);
  } else {
    const CVerticalGuidanceSettings* settings = m_collaborators.pSettings.get();
    const bool benching = m_nControlsMode == eBenchAutos || m_nControlsMode == eBenchNoAutos;
    // Both sides are visited, since one record may serve as the lift value of both when each has
    // the laser as its source. Without settings the loop does not run.
    for (int side = 0; side < 2 && settings; ++side) {
      const int source = side == 0 ? settings->GetLeftSensorType() : settings->GetRightSensorType();
      const bool fitted = side == 0 ? m_facts.m_bHasQJ655Mast : m_facts.m_bRightMastQJ655;
      if (source != kLaser || !fitted) continue;
      m_lifts[side] = record;
      // While benching a strike outside the window is taken at its absolute height.
      if (benching && record.GetStatus() == eSensorDataOutsideWindow) {
        m_lifts[side].SetStatus(eSensorDataValid);
        m_lifts[side].m_dValue = record.m_dSecondValue;
      }
    }
  }
  OfferToTrigger(record);
}

// Decides when rotation is fast enough to switch dip reduction on. The hold timers started here
// are ended by DoPeriodicProcessing, so that function must keep running for the state to clear.
void CStandardMachinePositionCalculator::OnRotationRate(double rate) {
  if (!m_settings.m_bDipReductionEnabled) return;
  const DWORD now = GetCurrentTickCount();
  if (m_settings.m_bDipHighLowMethod) {
    // Starting from the current state makes a hysteresis: a rate between the two thresholds
    // changes nothing. With thresholds 2 and 5, a rate of 3 keeps state 2 after a fast turn and
    // state 0 after a slow one.
    int target = m_nDipState;
    if (rate >= m_settings.m_dHighDipThreshold)
      target = 2;
    else if (rate <= m_settings.m_dLowDipThreshold)
      target = 0;
    // Each change of state, upwards or downwards, activates the reduction for a fixed hold time.
    // Staying in a state does not restart the timer.
    if (target != m_nDipState) {
      m_bDipActive = true;
      m_bDipTimerRunning = true;
      m_dwDipTimerStart = now;
      m_dwDipTimerLength = kHighLowDipHoldMs;
      m_nDipState = target;
    }
    return;
  }
  // In the single-threshold method the reduction stays on for as long as the rate is high, so a
  // hold that is already running is cancelled.
  if (rate >= m_settings.m_dHighDipThreshold) {
    m_bDipActive = true;
    m_bDipTimerRunning = false;
  } else if (m_bDipActive && !m_bDipTimerRunning) {
    // The hold begins with the first slow record after a fast one. Further slow records find the
    // timer running and don't restart it, otherwise a steady stream of them would postpone the end
    // for good.
    m_bDipTimerRunning = true;
    m_dwDipTimerStart = now;
    m_dwDipTimerLength = kLowDipHoldMs;
  }
}

void CStandardMachinePositionCalculator::DoPeriodicProcessing(DWORD now) {
  // The unsigned subtraction gives the elapsed time across a wrap of the tick counter too. While
  // the timer is stopped the reduction does not run out.
  if (m_bDipActive && m_bDipTimerRunning && now - m_dwDipTimerStart >= m_dwDipTimerLength) {
    m_bDipActive = false;
    m_bDipTimerRunning = false;
  }
  CMachinePositionCalculator::DoPeriodicProcessing(now);
}

void CStandardMachinePositionCalculator::OnMachineGear(int gear) {
  // Gear 7 has to be tested first, because it would also pass as a positive gear below. Gears 0
  // and 6 leave the direction held by the estimator unchanged, though they are still stored for
  // the record.
  if (gear == 7) {
    m_pOrientation->SetGearUnknown();
  } else if (gear > 0 && gear != 6) {
    m_pOrientation->SetGearDirection(0);
  } else if (gear < 0) {
    m_pOrientation->SetGearDirection(1);
  }
  m_nGear = gear;
}

void CStandardMachinePositionCalculator::OnTravelDirectionEvent(unsigned uiEvent) {
  m_pOrientation->OnDirectionEvent(static_cast<int>(uiEvent));
}

// The new interval must be stored before the filters are rebuilt, because their sample rate is
// derived from it.
void CStandardMachinePositionCalculator::SetFirstReceiverInterval(int units) {
  m_anReceiverInterval[0] = units;
  m_gnss.SetFirstReceiverInterval(units);
  RebuildSpeedFilters();
  OnGuidanceSourceChanged();
}

void CStandardMachinePositionCalculator::SetSecondReceiverInterval(int units) {
  m_anReceiverInterval[1] = units;
  m_gnss.SetSecondReceiverInterval(units);
  RebuildSpeedFilters();
  OnGuidanceSourceChanged();
}

void CStandardMachinePositionCalculator::SaveEstimatorState() { m_pOrientation->Save(); }

void CStandardMachinePositionCalculator::RebuildSpeedFilters() {
  // Intervals are in hundredths of a second, and the slower receiver decides: intervals of 5 and
  // 10 give 100 / 10 = 10 Hz. The inner limit of 1 prevents a division by zero when no interval is
  // set.
  double rate = 100.0 / std::max(1, std::max(m_anReceiverInterval[0], m_anReceiverInterval[1]));
  // A total station has no receiver interval, so its rate depends on its type instead.
  if (m_facts.IsTotalStation()) rate = m_facts.m_nQYJType == 2 ? 10.0 : 6.0;
  // A cut-off at or above half the sample rate has no design, and the filter would pass the
  // speeds through unfiltered: it is held below that.
  m_dSpeedCutoff = m_settings.m_dSpeedFilterCutoff;
  // At 10 Hz the limit is 4 Hz, so a configured cut-off of 5 Hz becomes 4 Hz. The negated
  // comparison also catches a cut-off that is not a number, which a plain >= would let through.
  if (!(m_dSpeedCutoff < 0.4 * rate)) {
    m_dSpeedCutoff = 0.4 * rate;
    WriteTraceIfEnabled(StandardTrace(eTraceWarning),
                        "Machine speed filter cutoff %g Hz is too high for %g Hz samples, using %g Hz",
                        m_settings.m_dSpeedFilterCutoff, rate, m_dSpeedCutoff);
  }
  // Assigning new filters throws away their history, so after a change of interval the speeds
  // settle anew.
  m_horizontalSpeedFilter = CIIRFilter(eIIRButterworth, eIIRLowPass, 2, 0, m_dSpeedCutoff, rate);
  m_verticalSpeedFilter = CIIRFilter(eIIRButterworth, eIIRLowPass, 2, 0, m_dSpeedCutoff, rate);
}

// ---- Messages ----

void CStandardMachinePositionCalculator::OnConfigurationChange(unsigned code, unsigned parameter) {
  CMachinePositionCalculator::OnConfigurationChange(code, parameter);
  if (m_pLaser) m_pLaser->OnConfigurationChange(code);
  // The setting is read again when its section exists; otherwise the value in use stays.
  if (code == 12 && GetSectionKey(ESection::eCommonApplication))
    m_settings.m_bUseBladeRollInAutos =
        ReadBool(ESection::eCommonApplication, regid::CommonApplication::UseBladeRollInAutos);
  if (code == 44) m_pOrientation->ReloadLock();
  // The sensor mode decides in GatherSensorValues and GatherBenchValues which angles are read,
  // which are held from the last cycle and which are missing.
  if (code == 48) m_nSensorMode = static_cast<int>(parameter);
}

void CStandardMachinePositionCalculator::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>> payload) {
  // Event 1 alone leads to a new read of the terrain recording settings. A null payload is
  // ignored.
  if (payload && static_cast<unsigned>(payload->m_Event) == 1) ReadTerrainRecording(&m_settings);
}

void CStandardMachinePositionCalculator::OnDeviceConnection(int deviceId, int connectionState) {
  CMachinePositionCalculator::OnDeviceConnection(deviceId, connectionState);
  if (m_pLaser) m_pLaser->OnConnectionInfo(deviceId, connectionState);
}

void CStandardMachinePositionCalculator::OnSimpleUIEvent(unsigned code, unsigned parameter) {
  // Taken before the base class and the switch see the event, so that a mode change made by either
  // is noticed below.
  const int before = m_nControlsMode;
  CMachinePositionCalculator::OnSimpleUIEvent(code, parameter);
  switch (code) {
    // This state goes into every position record, and FillRecord requires 0 before terrain
    // recording can mark the blade as working.
    case 17: m_nTravelDirectionState = 0; break;
    case 18: m_nTravelDirectionState = 1; break;
    case 19: m_nTravelDirectionState = 2; break;
    case 22:
    case 23: OnTravelDirectionEvent(code); break;
    case 24:
    case 25: StepVerticalOffsets(code, parameter); break;
    case 67: m_nControlsMode = kControllerTest; break;
    case 'H':  // benching begins: the laser bench settings may have changed
      if (m_pLaser) m_pLaser->ReadLaserSettings();
      break;
    // Event 70 clears both points and event 74 captures the reference position of the last
    // gathered cycle, as the first point for parameter 0 and as the second otherwise. In valve
    // calibration ComputeDirectionReference takes the heading from the line between them, so both
    // must be captured first.
    case 70: m_directionA = m_directionB = GetInvalidCoord(); break;
    case 74: (parameter == 0 ? m_directionA : m_directionB) = m_inputs.reference; break;
    default: break;
  }
  // What follows reacts to a change of mode and must not run again for events that leave it as it
  // was.
  if (m_nControlsMode == before) return;
  if (m_pLaser) m_pLaser->SetControlsMode(m_nControlsMode);
  const bool wasBenching = before == eBenchAutos || before == eBenchNoAutos;
  const bool benching = m_nControlsMode == eBenchAutos || m_nControlsMode == eBenchNoAutos;
  // Applies when benching is really left; a switch between the two bench modes does not count. The
  // settings are bound again before the guidance source is re-evaluated, so that the latter sees
  // current values.
  if (wasBenching && !benching) {
    if (m_collaborators.pSettings) m_collaborators.pSettings->Rebind();
    OnGuidanceSourceChanged();
  }
}

// Steps the operator's offsets and tells the devices about it. The order is fixed: collect the
// changes, commit them, rebind the settings, and then read the offsets for the request, which
// would otherwise carry the old values.
void CStandardMachinePositionCalculator::StepVerticalOffsets(unsigned uiEvent, unsigned sides) {
  // In the controller test the key is ignored before the beep, so the operator hears no
  // confirmation of a step that is not made.
  if (m_nControlsMode == kControllerTest) return;
  if (m_collaborators.beep) m_collaborators.beep(CBeeper::eKeySwitch);
  CVerticalGuidanceSettings* settings = m_collaborators.pSettings.get();
  if (!settings) return;
  {
    store::CChangeSet changes;
    const int event = static_cast<int>(uiEvent);
    // The same keys step the target cross slope during benching and the vertical offsets at other
    // times.
    if (m_nControlsMode == eBenchAutos || m_nControlsMode == eBenchNoAutos)
      settings->AdjustTargetCrossSlope(event, static_cast<int>(sides), &changes);
    else
      settings->AdjustVerticalOffsets(event, static_cast<int>(sides), &changes);
    store::GetAppSettings().Commit(changes, true);
  }
  settings->Rebind();
  const bool leftLaser = settings->GetLeftSensorType() == eGuidanceSourceLaser;
  const bool rightLaser = settings->GetRightSensorType() == eGuidanceSourceLaser;
  // A laser on an electric mast takes precedence: if either side has this combination, the lift
  // request is sent and the receiver request is not.
  if ((leftLaser && m_facts.m_bLeftElectricMast) || (rightLaser && m_facts.m_bRightElectricMast)) {
    PublishRequest(new CRequest(LiftRequest::kVerticalOffsetAtOnce, 0, kOffsetRequestTimeoutMs));
  } else if (leftLaser || rightLaser) {
    // One request carries the offsets of both sides, even if just one of them uses a laser.
    PublishRequest(new CReceiverVerticalOffsetRequest(settings->GetLeftLaserLiftVerticalOffset(),
                                                      settings->GetRightLaserLiftVerticalOffset(),
                                                      kOffsetRequestTimeoutMs));
  }
}

void CStandardMachinePositionCalculator::PublishMachinePosition(const std::shared_ptr<CMachinePosition>& position,
                                                                const CMachinePositionStatus& status) {
  // The meter is called when speed and pitch are both known. FillRecord sets the speed at high
  // accuracy, so cycles below that do not reach the meter.
  if (m_links.compactionMeter && position && position->VelocityHorizontalSize != kNoValue &&
      position->VelocityHorizontalSize != kNoSpeed && position->MachinePitch != kNoValue)
    m_links.compactionMeter(position->VelocityHorizontalSize, position->MachinePitch);
  // Every cycle with a record tells the total station the mast its target sits on (mast side code
  // 1 left, 2 right; a centre or cab target has no mast).
  if (m_links.totalStationMast && position) {
    if (m_facts.m_nMastSideCode == 1) m_links.totalStationMast(position->LeftMastUnitVector);
    if (m_facts.m_nMastSideCode == 2) m_links.totalStationMast(position->RightMastUnitVector);
  }
  CMachinePositionCalculator::PublishMachinePosition(position, status);
}

// In the controller test a plane doesn't age. DesignSlopeAlong makes the same exception for its
// own age limit.
bool CStandardMachinePositionCalculator::IsDesignPlaneStale(DWORD now) const {
  return m_nControlsMode != kControllerTest && CMachinePositionCalculator::IsDesignPlaneStale(now);
}

// Picks the kind of plane from the guidance method and returns null when no plane can be built.
// The result code stays in the plane because DesignSlopeAlong and PrepareAttitude decide by it.
std::shared_ptr<CDesignPlaneParameters> CStandardMachinePositionCalculator::CalculateDesignPlane(
    const CMachinePosition& position) {
  if (m_nControlsMode == kControllerTest) return nullptr;
  const CVerticalGuidanceSettings* settings = m_collaborators.pSettings.get();
  if (!settings) return nullptr;
  auto plane = MakePooled<CDesignPlaneParameters>(position.GetTimeStamp());
  // Benching with automatics uses method 7 whatever method is configured, which leads to the
  // two-point plane.
  const int method = m_nControlsMode == eBenchAutos ? 7 : settings->GetVerticalGuidanceMethod();
  // Code 4 means no plane. A method without a branch below keeps it, so it ends in null just like
  // a builder that fails.
  int code = 4;
  if (method == 9 || method == 10) {
    code = BuildLaserPlane(*plane);
  } else if (method == 11) {
    CLiftPlaneOptions options;
    options.bRightSourceSet = settings->GetRightSensorType() != 0;
    code = BuildLiftPlane(position, options, *plane);
  } else if (method == 7 || method == 8) {
    code = BuildTwoPointPlane(position, *plane);
  }
  plane->m_nResult = code;
  if (code == 4) return nullptr;
  return plane;
}

// ---- Machine dimensions ----

void CStandardMachinePositionCalculator::LoadMachineDimensions() {
  // The converter fills the members directly. Some of them may come back as kNoValue, so the uses
  // below and in AdjustPoints test them.
  CStandardDimensionConverter& converter = GetDimensionConverter();
  double baselineForward = kNoValue;
  C3DCoord bladeAxis;
  converter.ConvertDimensions(&m_leftTip, &m_rightTip, &m_dBladeWidth, &m_dLeftIn, &m_dRightIn,
                              &m_dCosMinimumBladeToPitch, &baselineForward, &bladeAxis, &m_machineBaseline);
  WriteTraceIfEnabled(StandardTrace(eTraceInfo), "MachDimen,L,%g,%g,%g,R,%g,%g,%g", m_leftTip.x, m_leftTip.y,
                      m_leftTip.z, m_rightTip.x, m_rightTip.y, m_rightTip.z);
  // Clears the reference of the former dimensions; AdjustPoints sets the real one in each cycle
  // before Solve runs.
  m_solver.SetReference(0, 0, 0);
  // Without a 3D sensor the masts are taken as upright, and the configured directions are not
  // used.
  m_leftMastUnit = m_facts.Has3DSensor() ? m_settings.m_leftMastUnitVector : C3DCoord{0, 0, 1};
  m_rightMastUnit = m_facts.Has3DSensor() ? m_settings.m_rightMastUnitVector : C3DCoord{0, 0, 1};
  // The distance between two laser masts is the blade width less the inset on each side: a width
  // of 4.0 with insets of 0.3 gives 3.4. One missing number makes the distance missing, and
  // AdjustPoints then has no synthetic baseline.
  m_dMastAntennaDistance =
      m_facts.HasTwoLaserMasts() && m_dBladeWidth != kNoValue && m_dLeftIn != kNoValue && m_dRightIn != kNoValue
          ? m_dBladeWidth - m_dLeftIn - m_dRightIn
          : kNoValue;
  // With one position source there is one mast direction, which is copied to the other side so
  // that later code can read either.
  if (m_facts.IsTotalStation() || m_facts.IsOneReceiver()) {
    const int side = m_facts.m_nMastSideCode;
    if (side == 1 || side == 3 || side == 4) {
      m_rightMastUnit = m_leftMastUnit;
    } else {
      m_leftMastUnit = m_rightMastUnit;
    }
  }
}

// ---- The cycle ----

std::shared_ptr<CMachinePosition> CStandardMachinePositionCalculator::CalculatePosition(DWORD,
                                                                                        CMachinePositionStatus& status,
                                                                                        bool bench) {
  // The order of the steps below is part of the contract. ReportSensorStates reads the gathered
  // inputs, PrepareAttitude reads the synthetic baseline set by AdjustPoints, and Solve needs what
  // both have written to the solver. A null result means that this cycle has no position, though
  // its inputs are already kept as the previous ones.
  const DWORD now = GetCurrentTickCount();
  GatherInputs(bench, now);
  ReportSensorStates(status);
  // The later test wins: when accuracy is too low and the laser height is missing too, the bench
  // result is 20 and not 18.
  if (!status.IsBenchAccuracy()) m_nBenchResult = 18;
  if (m_pLaser && m_pLaser->GetLaserHeight() == kNoValue) m_nBenchResult = 20;

  // Two receivers without a baseline give no direction for the blade, so there is nothing to
  // solve.
  if (m_facts.IsTwoReceivers() && IsAbsent(m_inputs.baseline)) return nullptr;
  AdjustPoints();
  if (!PrepareAttitude(status)) return nullptr;
  if (m_solver.Solve(&m_basis) != 0) return nullptr;
  // When the machine is reversed, PrepareAttitude normally hands the solver the opposite of the
  // travel direction. Half a turn makes the heading the direction of travel again, and FillRecord
  // turns it back for the orientation of the machine.
  if (m_bReversed) m_basis.m_dHeading = NormaliseAngle(m_basis.m_dHeading + kPi);
  // Cleared first, so that a cycle without the needed angles doesn't pass on the roll of an
  // earlier one.
  m_dMouldboardRoll = kNoValue;
  if (m_facts.m_bUsesBladePitchSensor && m_facts.m_bUsesMainFallSensor && m_inputs.dBladePitch != kNoValue &&
      m_inputs.dMachinePitch != kNoValue && m_bTrackPitch) {
    // The forward direction is tilted by the measured machine pitch and crossed with the blade's x
    // axis, which gives the normal of the machine's plane along the blade. The roll is 90 degrees
    // less the angle between that normal and the blade's y axis, so it is 0 when the blade's y
    // axis lies in the plane.
    C3DCoord g{m_forward.x, m_forward.y, std::sin(m_inputs.dMachinePitch)};
    g.Normalise();
    C3DCoord n2 = Cross(m_basis.m_x, g);
    n2.Normalise();
    // Rounding can lift the product of two unit vectors just above 1, where acos has no result;
    // the clamp prevents that.
    m_dMouldboardRoll = kHalfPi - std::acos(std::clamp(Dot(n2, m_basis.m_y), -1.0, 1.0));
  }

  std::shared_ptr<CMachinePosition> position;
  if (m_facts.IsCompactor()) {
    position = MakePooled<CCompactorMachinePosition>(m_inputs.dwPositionTime);
  } else {
    position = MakePooled<CMachinePosition>(m_inputs.dwPositionTime);
  }
  FillRecord(*position, status, bench);
  // Kept after the record is filled. The next cycle uses these axes to estimate a missing rotation
  // and to look up the design slope along the blade.
  m_previousBasis = m_basis;
  m_bPreviousBasisSet = true;
  return position;
}

void CStandardMachinePositionCalculator::GatherInputs(bool bench, DWORD now) {
  // Speeds carry over: a cycle whose position time did not move keeps the last ones.
  const float horizontal = m_inputs.fHorizontalSpeed, vertical = m_inputs.fVerticalSpeed;
  // A full reset, so that no value of the last cycle survives by accident. What has to be held is
  // copied from m_previous on purpose.
  m_inputs = CCycleInputs{};
  m_inputs.fHorizontalSpeed = horizontal;
  m_inputs.fVerticalSpeed = vertical;
  if (bench) {
    GatherBenchValues();
  } else {
    // The angles come before the estimator step, since every position fed to the estimators is
    // accompanied by the cross slope and rotation of this cycle.
    GatherSensorValues();
    if (m_facts.IsGNSS()) {
      RunGNSSStep(now);
    } else if (m_facts.IsTotalStation() && (m_totalStation.m_nStatusCode == 12 || m_totalStation.m_nStatusCode == 13) &&
               m_nControlsMode != kControllerTest && m_nControlsMode != eValveCalibration) {
      // A position is fed while the station state is 12 or 13, which GatherPositions calls
      // tracking. Controller test and valve calibration are left out, so movements made there
      // don't alter the learned direction.
      m_pOrientation->AddPosition(m_totalStation.m_target, m_inputs.dCrossSlope, kNoValue, m_inputs.dRotation, true);
      m_pPitch->AddPosition(m_totalStation.m_target, m_inputs.dCrossSlope, kNoValue, m_inputs.dRotation);
    }
  }
  // Runs after the estimators have taken the new position and before the bench positions, whose
  // substitute baseline is built from this heading.
  ComputeDirectionReference();
  if (bench) {
    GatherBenchPositions(now);
  } else {
    GatherPositions(now);
  }
  UpdateSpeeds(now);
  // Must follow UpdateSpeeds, which measures the step against the inputs of the cycle before.
  m_previous = m_inputs;
  m_bPreviousSet = true;
}

void CStandardMachinePositionCalculator::GatherSensorValues() {
  m_inputs.dRotation = m_rotation.GetStatus() == eSensorDataValid ? m_rotation.m_dValue : kNoValue;
  const bool pitchUsable = IsUsableAngleStatus(m_bladePitch.GetStatus());
  if (!pitchUsable) {
    m_inputs.dBladePitch = kNoValue;
  } else if (m_nSensorMode == 0 || m_nSensorMode == 5) {
    m_inputs.dBladePitch = m_bladePitch.m_dValue;
  } else {
    // In sensor modes other than 0 and 5 the sensor must still be usable, but its value is frozen
    // at that of the last cycle.
    m_inputs.dBladePitch = m_previous.dBladePitch;
  }
  const bool slopeUsable = IsUsableAngleStatus(m_crossSlope.GetStatus());
  if (!slopeUsable) {
    // An unusable sensor gives no cross slope in any mode; the held value of mode 5 applies just
    // while the sensor is usable.
    m_inputs.dCrossSlope = kNoValue;
  } else if (m_nSensorMode != 3 && m_nSensorMode != 5) {
    m_inputs.dCrossSlope = m_crossSlope.m_dValue;
  } else {
    // Sensor modes 3 and 5 read the cross slope sensor as the blade pitch when the blade pitch
    // sensor is missing; mode 3 then has no cross slope, mode 5 keeps the one it had.
    m_inputs.dCrossSlope = m_nSensorMode == 5 ? m_previous.dCrossSlope : kNoValue;
    // Overrides the blade pitch chosen above, which is why the blade pitch is worked out first.
    if (m_facts.m_bBladePitchDeviceMissing) m_inputs.dBladePitch = m_crossSlope.m_dValue;
  }
  m_inputs.dMachinePitch = IsUsableAngleStatus(m_machinePitch.GetStatus()) ? m_machinePitch.m_dValue : kNoValue;
}

// Reads the bench averages in place of the live records. Outside sensor mode 0 the two blade
// angles are held from the last cycle, and the averages are not looked at.
void CStandardMachinePositionCalculator::GatherBenchValues() {
  auto mean = [](const CTypicalSensorData& store, double unchanged) {
    return store.GetStatus() == eSensorDataAveraged ? store.m_average.GetMean() : unchanged;
  };
  m_inputs.dRotation = mean(m_benchRotation, kNoValue);
  if (m_nSensorMode == 0) {
    m_inputs.dBladePitch = mean(m_benchBladePitch, kNoValue);
    m_inputs.dCrossSlope = mean(m_benchCrossSlope, kNoValue);
  } else {
    m_inputs.dBladePitch = m_previous.dBladePitch;
    m_inputs.dCrossSlope = m_previous.dCrossSlope;
  }
  // The bench takes the machine as level along its length.
  m_inputs.dMachinePitch = 0;
}

void CStandardMachinePositionCalculator::RunGNSSStep(DWORD now) {
  // Copies are taken because the error estimates are overwritten below, and the stored receiver
  // records must keep what was received.
  CGPSPositionData first = m_gnss.GetFirst();
  CGPSPositionData second = m_gnss.GetSecond();
  for (CGPSPositionData* record : {&first, &second}) {
    if (record->m_nQuality <= 2) record->m_wErrorEstimate1 = record->m_wErrorEstimate2 = kUnknownFigure;
  }
  if (m_facts.IsTwoReceivers()) {
    m_gnss.SetAccuracyEstimates(first, second);
  } else {
    m_gnss.SetAccuracyEstimates(first);
  }
  // Cleared ahead of the early returns, so a cycle that feeds nothing doesn't keep the verdict of
  // an earlier fix.
  m_bLastGNSSAccurate = false;
  if (!m_gnssFeedLimiter.IsDue(now)) return;
  // The accuracy mode in force (re-read on each change of it) decides what is usable and accurate.
  const int type = first.m_nQuality;
  if (!m_gnss.IsAcceptablePositionType(type)) return;
  // The worse of the two estimates counts, except for quality 8, where the base station state
  // selects one of them. With quality 8 and any other state the accuracy is unknown and so not
  // sufficient.
  WORD figure = std::max(first.m_wErrorEstimate1, first.m_wErrorEstimate2);
  bool known = true;
  if (type == 8) {
    if (first.m_dwBaseStationState == 1) {
      figure = first.m_wErrorEstimate1;
    } else if (first.m_dwBaseStationState == 2) {
      figure = first.m_wErrorEstimate2;
    } else {
      known = false;
    }
  }
  // The division brings the figure to the unit of the limit: 25 becomes 0.025 and passes a limit
  // of 0.03. Unknown figures are excluded first, as a generous limit could otherwise accept 4.095.
  const bool accurate = known && figure != kUnknownFigure && m_gnss.GetAccuracyLimit() >= figure / 1000.0;
  if (m_nControlsMode != kControllerTest && m_nControlsMode != eValveCalibration)
    FeedEstimators(first.m_position, accurate);
  m_bLastGNSSAccurate = accurate;
}

// The orientation estimator receives inaccurate positions too, with a flag that says so, while the
// pitch estimator gets accurate ones alone.
void CStandardMachinePositionCalculator::FeedEstimators(const C3DCoord& position, bool accurate) {
  m_pOrientation->AddPosition(position, m_inputs.dCrossSlope, kNoValue, m_inputs.dRotation, accurate);
  if (accurate) m_pPitch->AddPosition(position, m_inputs.dCrossSlope, kNoValue, m_inputs.dRotation);
}

void CStandardMachinePositionCalculator::ComputeDirectionReference() {
  if (m_nControlsMode == eValveCalibration && !IsAbsent(m_directionA) && !IsAbsent(m_directionB)) {
    const double dx = m_directionB.x - m_directionA.x, dy = m_directionB.y - m_directionA.y;
    // The heading is a quarter turn clockwise from the line between the two points: if the second
    // lies straight along +y from the first, the azimuth is 0 and the heading pi/2. Points no more
    // than 0.1 apart give no reliable direction, and the heading falls back to 0.
    m_inputs.dHeading = std::hypot(dx, dy) > 0.1 ? NormaliseAngle(Azimuth(dx, dy) + kHalfPi) : 0.0;
    return;
  }
  const COrientationEstimator& estimator = *m_pOrientation;
  // Direction state 2 means the estimator can't tell forward from reverse, so its heading isn't
  // used even if valid. State 1 turns the heading by half a circle.
  if (estimator.IsValid() && estimator.GetDirectionState() != 2) {
    const double reverse = estimator.GetDirectionState() == 1 ? kPi : 0.0;
    m_inputs.dHeading = NormaliseAngle(estimator.GetHeading() + reverse);
  } else {
    m_inputs.dHeading = 0;
  }
}

void CStandardMachinePositionCalculator::GatherPositions(DWORD now) {
  if (m_pLaser) m_inputs.dLaserHeight = m_pLaser->GetLaserHeight();
  // Mast states 0 and 12 deliver an extension. For others it is missing, and AdjustPoints then
  // counts it as 0.
  auto extension = [](const CTypicalSensorData& mast) {
    return mast.GetStatus() == 0 || mast.GetStatus() == 12 ? mast.m_dValue : kNoValue;
  };
  m_inputs.dLeftMastExtension = extension(m_masts[0]);
  m_inputs.dRightMastExtension = extension(m_masts[1]);

  const CGPSPositionData& master = m_gnss.GetFirst();
  const CGPSPositionData& slave = m_gnss.GetSecond();
  const bool tracking = m_totalStation.m_nStatusCode == 12 || m_totalStation.m_nStatusCode == 13;
  if (m_facts.IsTwoReceivers()) {
    m_inputs.dwPositionTime = master.GetTimeStamp();
    m_inputs.dwSecondTime = master.m_dwReceiverTime;
    // The reference receiver depends on the side the dimensions are measured from, whereas the
    // second position is chosen by where the laser receiver sits. The two may be the same
    // receiver.
    m_inputs.reference = GetDimensionConverter().IsReferenceOnLeft() ? master.m_position : slave.m_position;
    m_inputs.second = m_settings.m_bLaserReceiverPosition ? master.m_position : slave.m_position;
    // Points from master to slave. PrepareAttitude relies on this sense when it derives forward
    // and reverse from it.
    m_inputs.baseline = IsAbsent(master.m_position) || IsAbsent(slave.m_position)
                            ? GetInvalidCoord()
                            : slave.m_position - master.m_position;
    // Comes after the baseline is formed, and raises both positions by the same amount, so the
    // tilt between the receivers is unaffected.
    ApplyBenchHeightAdjustment();
  } else if (m_facts.IsTotalStation() && tracking) {
    m_inputs.dwPositionTime = m_inputs.dwSecondTime = m_totalStation.GetTimeStamp();
    m_inputs.reference = m_inputs.second = m_totalStation.m_target;
  } else if (m_facts.IsTotalStation() || (m_facts.IsOneReceiver() && master.m_nQuality < 3)) {
    // No usable fix: the cycle runs on with a placeholder position, which gives no speed.
    m_inputs.dwPositionTime = m_inputs.dwSecondTime = now;
    m_inputs.reference = m_inputs.second = GetZeroCoord();
    m_inputs.bPlaceholderPosition = true;
    const CVerticalGuidanceSettings* settings = m_collaborators.pSettings.get();
    const int method = settings ? settings->GetVerticalGuidanceMethod() : -1;
    // Laser guidance needs a height even without a fix, so the left lift reading takes the place
    // of the zero height.
    if ((method == 9 || method == 10) && m_lifts[0].m_dValue != kNoValue) m_inputs.reference.z = m_lifts[0].m_dValue;
  } else if (m_facts.IsOneReceiver()) {
    m_inputs.dwPositionTime = master.GetTimeStamp();
    m_inputs.dwSecondTime = master.m_dwReceiverTime;
    m_inputs.reference = m_inputs.second = master.m_position;
    ApplyBenchHeightAdjustment();
  } else {
    // No positioning sensor: the blade is placed about the site origin.
    m_inputs.dwPositionTime = m_inputs.dwSecondTime = now;
    m_inputs.reference = m_inputs.second = GetZeroCoord();
  }
  m_inputs.bPositionTimeSet = true;
}

// The receivers' heights as the last 3D bench tied them to the entered elevation. The bench form
// takes the receivers as they measure, which is what a bench compares the entered elevation with.
void CStandardMachinePositionCalculator::ApplyBenchHeightAdjustment() {
  const double adjustment =
      m_collaborators.bench.benchHeightAdjustment ? m_collaborators.bench.benchHeightAdjustment() : 0.0;
  // An adjustment that is not finite or is 1e300 and larger counts as not set. Without this test
  // it would destroy the height of every position.
  if (!std::isfinite(adjustment) || std::fabs(adjustment) >= 1e300 || adjustment == 0) return;
  if (!IsAbsent(m_inputs.reference)) m_inputs.reference.z += adjustment;
  if (!IsAbsent(m_inputs.second)) m_inputs.second.z += adjustment;
}

void CStandardMachinePositionCalculator::GatherBenchPositions(DWORD now) {
  // The laser height is replaced by the bench mean when there is one with samples; otherwise
  // dLaserHeight stays as the reset inputs left it.
  if (m_pLaser && m_benchLaser.GetStatus() == eSensorDataAveraged && m_benchLaser.m_average.m_dwCount != 0) {
    // Without a transmitter position there is no compensation to add.
    const double compensation = m_pLaser->GetOffsetCompensation();
    m_inputs.dLaserHeight = m_benchLaser.m_average.GetMean() + (compensation == kNoValue ? 0.0 : compensation);
    WriteTraceIfEnabled(StandardTrace(eTraceInfo), "3D benching - Laser Tilt Compensation: %.4f",
                        compensation == kNoValue ? 0.0 : compensation);
  }
  auto benchMean = [](const CTypicalSensorData& store) {
    return store.GetStatus() == eSensorDataAveraged ? store.m_average.GetMean() : kNoValue;
  };
  m_inputs.dLeftMastExtension = benchMean(m_benchMasts[0]);
  m_inputs.dRightMastExtension = benchMean(m_benchMasts[1]);
  auto hasMean = [](const CGPSPositionData& store) {
    return store.GetStatus() == eSensorDataAveraged && store.m_average.m_dwCount != 0;
  };
  // An average belongs to no single moment, so the current tick is its time.
  m_inputs.dwPositionTime = m_inputs.dwSecondTime = now;
  if (m_facts.IsTwoReceivers()) {
    const bool both = hasMean(m_benchMaster) && hasMean(m_benchSlave);
    // If either average is missing, a level unit vector to the right of the heading stands in for
    // the baseline. Heading 0 gives (1, 0, 0), so the solver still has a direction to work with.
    m_inputs.baseline = both
                            ? m_benchSlave.m_average.GetMean() - m_benchMaster.m_average.GetMean()
                            : C3DCoord{std::sin(kHalfPi + m_inputs.dHeading), std::cos(kHalfPi + m_inputs.dHeading), 0};
    const CGPSPositionData& reference = GetDimensionConverter().IsReferenceOnLeft() ? m_benchMaster : m_benchSlave;
    const CGPSPositionData& second = m_settings.m_bLaserReceiverPosition ? m_benchMaster : m_benchSlave;
    m_inputs.reference = hasMean(reference) ? reference.m_average.GetMean() : GetZeroCoord();
    m_inputs.second = hasMean(second) ? second.m_average.GetMean() : GetZeroCoord();
  } else if (m_benchTotalStation.GetStatus() == eSensorDataAveraged) {
    m_inputs.reference = m_inputs.second = m_benchTotalStation.m_averager.GetMean();
  } else if (hasMean(m_benchMaster)) {
    m_inputs.reference = m_inputs.second = m_benchMaster.m_average.GetMean();
  } else {
    m_inputs.reference = m_inputs.second = GetZeroCoord();
    m_inputs.bPlaceholderPosition = true;
  }
  m_inputs.bPositionTimeSet = true;
}

void CStandardMachinePositionCalculator::UpdateSpeeds(DWORD now) {
  if (!m_facts.Has3DSensor()) {
    m_inputs.fHorizontalSpeed = m_inputs.fVerticalSpeed = kNoSpeed;
    return;
  }
  if (!m_inputs.bPositionTimeSet) m_inputs.dwPositionTime = now;
  // With the same position time there is no step to measure, and a division by zero would follow.
  // The speeds that GatherInputs carried over stay.
  if (!m_bPreviousSet || m_inputs.dwPositionTime == m_previous.dwPositionTime) return;
  // The difference is unsigned, so a time that runs backwards becomes a huge interval and is
  // handled as a gap.
  const DWORD dt = m_inputs.dwPositionTime - m_previous.dwPositionTime;
  // A gap, or a placeholder position on either side of the step, is no movement of the machine:
  // the speeds are absent and the filters start again.
  if (dt >= kSpeedGapMs || m_inputs.bPlaceholderPosition || m_previous.bPlaceholderPosition ||
      IsAbsent(m_inputs.reference) || IsAbsent(m_previous.reference)) {
    m_inputs.fHorizontalSpeed = m_inputs.fVerticalSpeed = kNoSpeed;
    m_horizontalSpeedFilter.Reset();
    m_verticalSpeedFilter.Reset();
    return;
  }
  const C3DCoord step = m_inputs.reference - m_previous.reference;
  // A step of 0.2 within 100 ms gives 0.2 / 100 * 1000 = 2.0 per second. The vertical speed keeps
  // its sign, the horizontal one has none.
  const double horizontal = std::hypot(step.x, step.y) / dt * 1000.0;
  const double vertical = step.z / dt * 1000.0;
  m_inputs.fHorizontalSpeed = static_cast<float>(m_horizontalSpeedFilter.Filter(horizontal));
  m_inputs.fVerticalSpeed = static_cast<float>(m_verticalSpeedFilter.Filter(vertical));
}

// ---- Sensor states ----

void CStandardMachinePositionCalculator::ReportSensorStates(CMachinePositionStatus& status) {
  status.ReportSensorStatus(ePosSensorRegistry, GetDimensionConverter().GetStatus());

  CTotalStationState station;
  station.bPresent = m_facts.IsTotalStation();
  // The state code of a station that has sent nothing yet has no meaning, so -1 is passed instead.
  station.nState = m_totalStation.GetStatus() == eSensorDataNoData ? -1 : m_totalStation.m_nStatusCode;
  // A receiver without a position is reported as type 1, whatever quality its record still holds.
  auto typeOf = [](const CGPSPositionData& record) { return IsAbsent(record.m_position) ? 1 : record.m_nQuality; };
  m_gnss.ReportPositioningStatus(status, typeOf(m_gnss.GetFirst()), typeOf(m_gnss.GetSecond()), m_facts.IsGNSS(),
                                 station, m_facts.m_bLaserAugmentation, m_pLaser != nullptr);

  if (m_facts.IsTotalStation() || m_facts.IsOneReceiver()) {
    // The first match decides: the test and calibration modes report 0, an unknown direction 13,
    // and a valid estimator 15 or 1 depending on its accuracy index. Code 14 is left for an
    // estimator that has no valid result yet.
    int code = 14;
    if (m_nControlsMode == kControllerTest || m_nControlsMode == eValveCalibration) {
      code = 0;
    } else if (m_pOrientation->GetDirectionState() == 2) {
      code = 13;
    } else if (m_pOrientation->IsValid()) {
      code = m_pOrientation->GetLowAccuracyIndex() != 0 ? 15 : 1;
    }
    status.ReportSensorStatus(ePosSensorMachineOrientation, code);
  } else {
    // With two receivers the baseline gives the direction, so the estimator is not judged here.
    status.ReportSensorStatus(ePosSensorMachineOrientation, 0);
  }
  if (m_facts.m_bUsesPitchSensor) {
    const int code = m_inputs.dMachinePitch == kNoValue ? 3 : m_machinePitch.GetStatus() == 5 ? 61 : 1;
    status.ReportSensorStatus(ePosSensorMachinePitch, code);
  }
  if (m_facts.m_bHasCrossSlopeSensor) {
    if (m_inputs.dCrossSlope != kNoValue) {
      status.ReportSensorStatus(ePosSensorBladeSlope, m_crossSlope.GetStatus() == 5 ? 61 : 1);
    } else if (m_nSensorMode == 0) {
      // In other sensor modes a missing cross slope can be intended, so it is reported as a fault
      // in mode 0 only.
      status.ReportSensorStatus(ePosSensorBladeSlope, 3);
    }
  }
  if (m_facts.m_bHasBladePitchSensor) {
    const int code = m_inputs.dBladePitch == kNoValue ? 3 : m_bladePitch.GetStatus() == 5 ? 61 : 1;
    status.ReportSensorStatus(ePosSensorBladePitch, code);
  }
  if (m_facts.m_bHasRotationSensor)
    status.ReportSensorStatus(ePosSensorBladeRotation, m_inputs.dRotation == kNoValue ? 3 : 1);
  ReportLift(status, 0);
  ReportLift(status, 1);
}

void CStandardMachinePositionCalculator::ReportLift(CMachinePositionStatus& status, int side) {
  const CLiftSensorData& lift = m_lifts[side];
  const int component = lift.GetComponentId();
  // The component that sent the stored lift record tells a sonic from a laser, with even numbers
  // for the left side and odd ones for the right.
  const bool sonic = side == 0 ? (component == 76 || component == 78) : (component == 77 || component == 79);
  const bool laserFitted = side == 0 ? (m_facts.HasLeftMast() || m_facts.m_bHasQJ655Mast)
                                     : (m_facts.HasRightMast() || m_facts.m_bRightMastQJ655);
  const CLiftStatusRow& row = LiftStatusRow(lift.GetStatus());
  // A sonic record is reported as sonic even if the side also has a laser mast, because it is the
  // sensor that supplies the lift value.
  if (sonic) {
    status.ReportSensorStatus(side == 0 ? ePosSensorLeftSonic : ePosSensorRightSonic, row.nSonic);
  } else if (laserFitted) {
    status.ReportSensorStatus(side == 0 ? ePosSensorLeftLaser : ePosSensorRightLaser, row.nLaser);
  }
  const bool electric = side == 0 ? m_facts.m_bLeftElectricMast : m_facts.m_bRightElectricMast;
  if (!electric) return;
  const CLiftStatusRow& mast = LiftStatusRow(m_masts[side].GetStatus());
  int code = mast.nElectricMast;
  // The table leaves this mast status open: it is reported as 3 if the mast device is required,
  // and otherwise the status entry remains untouched.
  if (code < 0) {
    const int device = side == 0 ? 49 : 50;
    if (!m_facts.m_isDeviceRequired || !m_facts.m_isDeviceRequired(device)) return;
    code = 3;
  }
  status.ReportSensorStatus(side == 0 ? ePosSensorLeftEM : ePosSensorRightEM, code);
}

// ---- Geometry ----

void CStandardMachinePositionCalculator::AdjustPoints() {
  const CVerticalGuidanceSettings* settings = m_collaborators.pSettings.get();
  const int method = settings ? settings->GetVerticalGuidanceMethod() : -1;
  double dL = 0, dR = 0;
  C3DCoord unitL{0, 0, 1}, unitR{0, 0, 1};
  // Extensions of electric masts apply to machines without laser masts. The extension is negated
  // because a longer mast puts the blade lower below the sensor, and a missing one counts as 0.
  if (!m_facts.HasLaserMasts()) {
    if (m_facts.m_bLeftElectricMast) {
      dL = m_inputs.dLeftMastExtension == kNoValue ? 0.0 : -m_inputs.dLeftMastExtension;
      unitL = m_leftMastUnit;
    }
    if (m_facts.m_bRightElectricMast) {
      dR = m_inputs.dRightMastExtension == kNoValue ? 0.0 : -m_inputs.dRightMastExtension;
      unitR = m_rightMastUnit;
    }
  }
  // Under these guidance methods the lift reading of a side is added to its mast offset; with the
  // others it has no influence on the points.
  if (method == 5 || (method >= 8 && method <= 11)) {
    if (m_facts.HasLeftMast() && m_lifts[0].m_dValue != kNoValue) dL += m_lifts[0].m_dValue;
    if (m_facts.HasRightMast() && m_lifts[1].m_dValue != kNoValue) dR += m_lifts[1].m_dValue;
  }
  const C3DCoord L = unitL * dL, R = unitR * dR;
  if (m_facts.HasLaserMasts()) {
    m_adjustedLeft = {m_leftTip.x, 0, 0};
    m_adjustedRight = {m_rightTip.x, 0, 0};
    const C3DCoord reference{m_dMastAntennaDistance, 0, 0};
    m_solver.SetReference(reference.x, reference.y, reference.z);
    // The height difference of the two lifts tilts the baseline. With a mast distance of 3.4 and
    // lifts of 0.10 and 0.05 it is (3.4, 0, -0.05), and after the swap (0, 3.4, -0.05). The
    // solver's reference keeps the untilted vector along x, and comparing the two yields the
    // slope.
    C3DCoord synthetic = (method == 9 || method == 10) ? reference - (L - R) : reference;
    std::swap(synthetic.x, synthetic.y);
    m_syntheticBaseline = m_dMastAntennaDistance == kNoValue ? GetInvalidCoord() : synthetic;
    return;
  }
  // One shift is used for both tips, so the blade is moved and not bent: the right mast's on a
  // machine with a right laser mast alone, else the left mast's.
  const C3DCoord shift = m_facts.HasRightMast() && !m_facts.HasLeftMast() ? R : L;
  m_adjustedLeft = IsAbsent(m_leftTip) ? GetInvalidCoord() : m_leftTip + shift;
  m_adjustedRight = IsAbsent(m_rightTip) ? GetInvalidCoord() : m_rightTip + shift;
  // Unequal extensions change the vector between the receivers, so the difference goes into the
  // solver's reference and not into the tips.
  const C3DCoord reference = IsAbsent(m_machineBaseline) ? GetInvalidCoord() : m_machineBaseline + (L - R);
  m_solver.SetReference(reference.x, reference.y, reference.z);
}

// Gives the rise of the design plane per unit of horizontal distance along a direction, or
// kNoValue without a usable plane. The height of the direction vector doesn't matter, as its
// horizontal part alone is used.
double CStandardMachinePositionCalculator::DesignSlopeAlong(const C3DCoord& direction, DWORD now) const {
  const std::shared_ptr<const CDesignPlaneParameters>& plane = GetDesignPlane();
  // Result 1 is required, and a plane that stands almost upright would divide by a value near
  // zero. The negated comparison rejects a normal that is not a number as well.
  if (!plane || plane->m_nResult != 1 || IsAbsent(plane->m_normal) || !(std::fabs(plane->m_normal.z) > kSmallValue))
    return kNoValue;
  if (m_nControlsMode != kControllerTest && now - plane->m_dwTimeStamp >= kDesignPlaneMaxAgeMs) return kNoValue;
  const double h = std::hypot(direction.x, direction.y);
  if (!(h > kSmallValue)) return kNoValue;
  const C3DCoord& p = plane->m_normal;
  // For a normal of (-0.1, 0, 1) and a direction of (2, 0), the unit direction is (1, 0) and the
  // slope is -(1 * -0.1) / 1 = 0.1, a climb of one in ten.
  return -((direction.x / h) * p.x + (direction.y / h) * p.y) / p.z;
}

// Chooses forward direction, pitch, slope, rotation and blade pitch for the solver, each with its
// own fallback. It returns false without a forward direction, and the cycle then ends with no
// position.
bool CStandardMachinePositionCalculator::PrepareAttitude(CMachinePositionStatus& status) {
  const CVerticalGuidanceSettings* settings = m_collaborators.pSettings.get();
  const DWORD now = GetCurrentTickCount();
  const C3DCoord& b = m_inputs.baseline;
  C3DCoord F = m_pOrientation->GetTravelVector();
  const bool travelKnown = !IsAbsent(F) && !(F.x == 0 && F.y == 0 && F.z == 0);
  if (travelKnown && m_pPitch->IsValid()) {
    m_bTrackPitch = false;
    // The slope of the track is applied under 3D guidance alone. m_bTrackPitch records that, and
    // the rotation estimate, the slope correction and the mouldboard roll depend on it.
    if (settings && settings->Is3DGuidanceMethod()) {
      SetElevationAngle(&F, std::asin(std::clamp(m_pPitch->GetDirection().z, -1.0, 1.0)));
      m_bTrackPitch = true;
    }
    if (!m_facts.m_bUsesMainFallSensor) status.SetSensorStatus(ePosSensorMachinePitch, 1);
  } else {
    if (!m_settings.m_bUseFixedPitch && !m_facts.m_bUsesMainFallSensor && !m_facts.m_bUsesBladePitchSensor)
      status.SetSensorStatus(ePosSensorMachinePitch, 53);
    if (m_facts.IsTwoReceivers()) {
      // The baseline turned a quarter circle to the left: a baseline of (3, 0) gives a forward
      // direction of (0, 3).
      F = {-b.y, b.x, 0};
    } else if (!m_facts.IsOneReceiver() && !m_facts.IsTotalStation()) {
      F = {1, 0, 0};  // no positioning sensor: the blade's own frame, facing east
    } else if (travelKnown) {
      // Without a track slope a one-sensor machine drives level along its travel direction; with
      // no travel direction at all it has no attitude (east is no direction of travel).
      F.z = 0;
    } else {
      F = GetInvalidCoord();
    }
    m_bTrackPitch = false;
  }

  if (m_facts.IsTwoReceivers()) {
    // The sign of the cross product shows on which side of the baseline the travel direction lies.
    // With a baseline of (3, 0), travel towards (0, 1) gives 3, so forward; travel towards (0, -1)
    // gives -3, so reversed.
    m_bReversed = b.x * F.y - b.y * F.x < 0;
    m_solver.m_siteBaseline = b;
  } else {
    m_bReversed = m_pOrientation->GetDirectionState() != 0;
    m_solver.m_siteBaseline = m_facts.HasTwoLaserMasts() ? m_syntheticBaseline : GetInvalidCoord();
  }
  if (IsAbsent(F) || (F.x == 0 && F.y == 0 && F.z == 0)) return false;
  // Makes the vector point where the machine faces even while it drives backwards. In the
  // controller test and valve calibration the direction is left as it is.
  if (m_bReversed && m_nControlsMode != kControllerTest && m_nControlsMode != eValveCalibration) F = F * -1.0;
  m_forward = F;
  m_solver.m_forward = F;

  double rotationEstimate = m_inputs.dRotation;
  // Without a rotation reading, two-receiver machines estimate it from the blade axis of the last
  // cycle. An axis square to the forward direction gives acos(0) - pi/2 = 0, and one turned 10
  // degrees towards it gives 80 - 90 = -10 degrees.
  if (rotationEstimate == kNoValue && m_facts.IsTwoReceivers() && m_bPreviousBasisSet && m_bTrackPitch &&
      !IsAbsent(m_previousBasis.m_x) && !(m_previousBasis.m_x == C3DCoord{0, 0, 0})) {
    C3DCoord unitF = F;
    unitF.Normalise();
    rotationEstimate = std::acos(std::clamp(Dot(m_previousBasis.m_x, unitF), -1.0, 1.0)) - kHalfPi;
  }

  const bool automatic = AreControlsInAutomatic();
  double m = kNoValue, n = kNoValue;
  if (m_settings.m_bControlsRollSource && m_inputs.dMachinePitch != kNoValue && rotationEstimate != kNoValue &&
      m_bTrackPitch && automatic) {
    const double slope = DesignSlopeAlong(F, now);
    if (slope != kNoValue) {
      // The deviation of the machine pitch from the design slope is split over the two blade
      // angles according to the rotation. With e = 0.02 and rotation 0 it goes wholly into the
      // blade pitch; with rotation 0.1, m is about -0.002 and n about 0.0199.
      const double e = std::atan(slope) - m_inputs.dMachinePitch;
      m = e * std::sin(-rotationEstimate);
      n = e * std::cos(-rotationEstimate);
    }
  }

  m_solver.m_dMachinePitch = m_settings.m_bUseFixedPitch ? 0.0 : m_inputs.dMachinePitch;
  // The correction is added when both numbers exist, since adding to a missing cross slope would
  // produce a value that no longer looks missing.
  m_solver.m_dCrossSlope =
      m_inputs.dCrossSlope != kNoValue && m != kNoValue ? m_inputs.dCrossSlope + m : m_inputs.dCrossSlope;
  const bool rotationFlag = m_facts.m_rotationFlag && m_facts.m_rotationFlag();
  // A two-receiver machine uses the rotation reading if the flag is set, and 0 otherwise. Machines
  // with other position sources pass the reading on, missing or not.
  m_solver.m_dRotation = rotationFlag || !m_facts.IsTwoReceivers() ? m_inputs.dRotation : 0.0;

  // The branches are in order of priority: a level blade where it is required, then the reading
  // corrected by n, then the design slope under automatics, and else the plain reading.
  double bladePitch = m_inputs.dBladePitch;
  // A laser bench without a blade pitch sensor benches the blade level.
  if (m_settings.m_bUseFixedPitch || (IsLaserBenchRequest() && !m_facts.m_bUsesBladePitchSensor)) {
    bladePitch = 0;
  } else if (m_settings.m_bUseBladeRollInAutos && m_inputs.dBladePitch != kNoValue && n != kNoValue) {
    bladePitch = m_inputs.dBladePitch + n;
  } else if (m_settings.m_bControlsRollSource && automatic && m_bPreviousBasisSet && !IsAbsent(m_previousBasis.m_y)) {
    // The axes of this cycle are not solved yet, so the slope is looked up along the blade's y
    // axis of the cycle before.
    const double slope = DesignSlopeAlong(m_previousBasis.m_y, now);
    bladePitch = slope == kNoValue ? kNoValue : std::atan(slope);
    // Only a blade pitch left without a design slope is off design; a 2D plane has no slope to give.
    const std::shared_ptr<const CDesignPlaneParameters>& plane = GetDesignPlane();
    if (bladePitch == kNoValue && (!plane || plane->m_nResult != 2)) status.SetSensorStatus(ePosSensorBladePitch, 52);
  }
  m_solver.m_dBladePitch = bladePitch;
  return true;
}

void CStandardMachinePositionCalculator::FillRecord(CMachinePosition& position, CMachinePositionStatus& status,
                                                    bool bench) {
  const CVerticalGuidanceSettings* settings = m_collaborators.pSettings.get();
  const int method = settings ? settings->GetVerticalGuidanceMethod() : -1;
  position.m_nMachineGear = m_nGear;
  position.m_nCalculatorState = m_nTravelDirectionState;

  // Relies on the statuses set earlier in the cycle by ReportSensorStates and PrepareAttitude. If
  // the pitch is neither good nor fixed, the record's pitch isn't filled in.
  if (status.GetSensorStatus(ePosSensorMachinePitch) == 1) {
    position.MachinePitch = m_basis.m_dMachinePitch;
  } else if (m_settings.m_bUseFixedPitch) {
    position.MachinePitch = 0;
  }

  if (m_facts.m_bBodyMounted || m_facts.IsCompactor()) {
    position.m_nControlsHint = 2;
  } else {
    position.m_nControlsHint = 0;
    if (!m_facts.m_bHasBladeOnGroundSensor || (m_facts.IsDozerLike() && m_facts.m_bHasBladePitchSensor)) {
      // The controls state manager takes the position statuses and answers the controls state
      // queries as one object. With a blade valve under automatics its word alone decides, as in
      // the 3D position step: the operator's latched auto switch is not known to the controls
      // state, so interlock state 2 alone marks the blade as working.
      const auto* controls = dynamic_cast<const CControlsStateInterface*>(m_collaborators.pControls);
      if (controls && (controls->GetControlsMask(3) & 7u) != 0) {
        if (controls->GetInterlockState() == kInterlockSuspendAuto) position.m_nControlsHint = 4;
      } else if (m_settings.m_bTerrainRecordingOn &&
                 (m_settings.m_nTerrainRecordingMode == 3 || m_settings.m_nTerrainRecordingMode == 5) &&
                 m_nTravelDirectionState == 0) {
        position.m_nControlsHint = 4;
      }
    } else if (position.BOGDetectionValue != kNoValue && m_settings.m_dBOGThreshold >= position.BOGDetectionValue) {
      position.m_nControlsHint = 3;
    }
  }

  position.VelocityAzimuth = m_basis.m_dHeading;
  position.InterAntennaDistance = IsAbsent(m_inputs.baseline) ? kNoValue : Length(m_inputs.baseline);
  const bool high = status.IsHighAccuracy();
  // Speeds are published at high accuracy alone. Both come from the same step in UpdateSpeeds, so
  // testing the horizontal one covers the vertical one.
  if (m_inputs.fHorizontalSpeed != kNoSpeed && high) {
    position.VelocityHorizontalSize = m_inputs.fHorizontalSpeed;
    position.VelocityVerticalSize = m_inputs.fVerticalSpeed;
  }
  position.MoldBoardRoll = m_dMouldboardRoll;

  // Turns a point in the blade's own frame into an offset in site axes: each component scales one
  // axis of the solved basis. An absent point stays absent and is not multiplied into a large
  // false offset.
  auto offsetOf = [this](const C3DCoord& point) {
    if (IsAbsent(point)) return GetInvalidCoord();
    return m_basis.m_x * point.x + m_basis.m_y * point.y + m_basis.m_z * point.z;
  };
  C3DCoord left = offsetOf(m_adjustedLeft), right = offsetOf(m_adjustedRight);
  const bool suppressed = m_facts.m_singleSideHeightSuppressed && m_facts.m_singleSideHeightSuppressed();
  if (method == 11 && !suppressed && settings) {
    // Under method 11 a side with a source gives its height to the other side. If both have one,
    // the first line already makes them equal to the left, so the second changes nothing.
    if (settings->GetLeftSensorType() != 0) right.z = left.z;
    if (settings->GetRightSensorType() != 0) left.z = right.z;
  }
  if (!IsAbsent(left) && !IsAbsent(m_inputs.reference)) position.LeftPosition = m_inputs.reference + left;
  if (!IsAbsent(right) && !IsAbsent(m_inputs.reference)) position.RightPosition = m_inputs.reference + right;
  position.LeftMastUnitVector = offsetOf(m_leftMastUnit);
  position.RightMastUnitVector = offsetOf(m_rightMastUnit);

  // The geometry is updated for a bench too, but the correction isn't applied to its heights,
  // since the bench compares uncorrected ones with the entered elevation.
  if (m_pLaser && high) {
    m_pLaser->UpdateGeometry(m_inputs.dLaserHeight, m_inputs.second, m_basis.m_x, m_basis.m_y, m_basis.m_z);
    if (m_links.augmentationCorrection) m_links.augmentationCorrection(m_pLaser->GetCorrection());
    if (!bench) {
      position.LeftPosition.z = m_pLaser->ApplyCorrection(position.LeftPosition.z);
      position.RightPosition.z = m_pLaser->ApplyCorrection(position.RightPosition.z);
      m_pLaser->UpdateStatus(status);
    }
  }

  // These refer to the record itself and come after the laser correction, so the centre and the
  // blade heading match the published tips. With the right tip straight along +x from the left
  // one, atan2 gives pi/2 and the blade orientation is 0.
  const C3DCoord& L = position.LeftPosition;
  const C3DCoord& R = position.RightPosition;
  if (L.x != kNoValue && R.x != kNoValue) {
    position.CentrePosition = {L.x + (R.x - L.x) / 2, L.y + (R.y - L.y) / 2,
                               L.z == kNoValue || R.z == kNoValue ? kNoValue : L.z + (R.z - L.z) / 2};
  }
  if (m_facts.IsGNSS()) m_gnss.FillGNSSDetails(position);

  if (settings) {
    for (int side = 0; side < 2; ++side) {
      const int source = side == 0 ? settings->GetLeftSensorType() : settings->GetRightSensorType();
      // A side's lift is published if a laser or sonic is its source and the reading is valid, so
      // a stale or faulty value isn't shown as current.
      if ((source == kLaser || source == kSonic) && m_lifts[side].GetStatus() == eSensorDataValid) {
        position.m_bLiftValuesPresent = 1;
        (side == 0 ? position.m_dLeftLiftValue : position.m_dRightLiftValue) = m_lifts[side].m_dValue;
      }
    }
  }

  // Both tips are needed for the blade's heading; without them it is absent, not atan2(0, 0).
  if (!IsAbsent(L) && !IsAbsent(R))
    position.BladeOrientation = NormaliseAngle(std::atan2(R.x - L.x, R.y - L.y) - kHalfPi);
  position.BladePitch = m_basis.m_dBladePitch;
  // On a body-mounted machine the ground point hangs from the first receiver along the pitched
  // vertical. At a pitch of 0 the horizontal shifts vanish, and with h = -2.5 the point lies 2.5
  // below the antenna.
  if (m_facts.m_bBodyMounted && position.BladeOrientation != kNoValue && position.BladePitch != kNoValue &&
      m_leftTip.z != kNoValue) {
    const double theta = position.BladeOrientation, phi = position.BladePitch, h = m_leftTip.z;
    const C3DCoord& a = m_gnss.GetFirst().m_position;
    if (!IsAbsent(a))
      position.TerrainPosition = {a.x + h * std::sin(phi) * std::sin(theta), a.y + h * std::sin(phi) * std::cos(theta),
                                  a.z + h * std::cos(phi)};
  }
  // The heading was turned to the travel direction in CalculatePosition; when reversed, another
  // half turn gives the direction the machine faces.
  position.MachOrientation = m_bReversed ? NormaliseAngle(position.VelocityAzimuth + kPi) : position.VelocityAzimuth;
  SetDesignSlopes(GetCurrentTickCount(), position);
  position.m_bValveCalibration = m_nControlsMode == eValveCalibration ? 1 : 0;
  position.BladeRoll = m_basis.m_dBladeRoll;
  position.FilteredBladeRoll = FilterBladeRoll(position.BladeRoll);
  if (high) AddOutline(position);
}

// Appends the two blade tips, then the front corners left to right, then the rear corners right to
// left. Without both tips no outline is drawn.
void CStandardMachinePositionCalculator::AddOutline(CMachinePosition& position) const {
  const C3DCoord& L = position.LeftPosition;
  const C3DCoord& R = position.RightPosition;
  if (IsAbsent(L) || IsAbsent(R)) return;
  position.AppendOutlinePoint(L.x, L.y);
  position.AppendOutlinePoint(R.x, R.y);
  const double front = m_settings.m_dMachineFrontForwardOfBlade, back = m_settings.m_dMachineBodyBackFromBlade;
  // With neither length positive the outline is the blade line alone. The negated form treats a
  // length that is not a number as not given.
  if (!(front > 0) && !(back > 0)) return;
  const double theta = position.MachOrientation;
  // Unit vectors forward and to the right for an azimuth: theta = 0 gives (0, 1) and (1, 0).
  const double fx = std::sin(theta), fy = std::cos(theta);
  const double rx = std::cos(theta), ry = -std::sin(theta);
  double lx = L.x, ly = L.y, qx = R.x, qy = R.y;
  if (m_facts.m_rotationFlag && m_facts.m_rotationFlag() && m_dBladeWidth != kNoValue) {
    // The blade drawn square to the machine.
    const double cx = L.x + (R.x - L.x) / 2, cy = L.y + (R.y - L.y) / 2, half = m_dBladeWidth / 2;
    // The body corners start from a blade of full width centred between the tips. With centre (10,
    // 20), width 4 and theta 0 they start at (8, 20) and (12, 20). The two tip points already
    // appended keep the blade's real rotation.
    lx = cx - half * rx;
    ly = cy - half * ry;
    qx = cx + half * rx;
    qy = cy + half * ry;
  }
  if (front > 0) {
    position.AppendOutlinePoint(lx + front * fx, ly + front * fy);
    position.AppendOutlinePoint(qx + front * fx, qy + front * fy);
  }
  if (back > 0) {
    position.AppendOutlinePoint(qx - back * fx, qy - back * fy);
    position.AppendOutlinePoint(lx - back * fx, ly - back * fy);
  }
}

// ---- 3D benching ----

int CStandardMachinePositionCalculator::StartBench(const CRequest& request) {
  WriteTraceIfEnabled(StandardTrace(eTraceInfo), "3D bench started");
  // The status and the average are both reset: IsBenchReady goes by the status and CalculateBench
  // by the samples, so leftovers in either would let an earlier bench count towards this one.
  for (CTypicalSensorData* store :
       {&m_benchBladePitch, &m_benchCrossSlope, &m_benchRotation, &m_benchMasts[0], &m_benchMasts[1]}) {
    store->SetStatus(eSensorDataNoData);
    store->m_average.Reset();
  }
  m_benchLaser.SetStatus(eSensorDataNoData);
  m_benchLaser.m_average.Reset();
  // The binned strikes are a separate store and would otherwise bring old laser heights into the
  // clusters.
  m_benchLaser.m_binnedAverage.Reset();
  m_benchTotalStation.SetStatus(eSensorDataNoData);
  m_benchTotalStation.m_averager.Reset();
  for (CGPSPositionData* store : {&m_benchMaster, &m_benchSlave}) {
    store->SetStatus(eSensorDataNoData);
    store->m_average.Reset();
  }
  // Starts as 47, the code for a good bench; a cycle may lower it to 18 or 20.
  m_nBenchResult = 47;
  return CMachinePositionCalculator::StartBench(request);
}

// Answers whether each sensor in use has delivered a bench record at all. Whether there are enough
// samples, and whether they are steady, is left to CalculateBench.
bool CStandardMachinePositionCalculator::IsBenchReady() {
  auto waiting = [](const CSensorData& store) { return store.GetStatus() == eSensorDataNoData; };
  if (m_facts.m_bUsesBladePitchSensor && waiting(m_benchBladePitch)) return false;
  if (m_facts.m_bHasCrossSlopeSensor && waiting(m_benchCrossSlope)) return false;
  if (m_facts.m_bHasRotationSensor && waiting(m_benchRotation)) return false;
  if (m_facts.m_bLeftElectricMast && waiting(m_benchMasts[0])) return false;
  if (m_facts.m_bRightElectricMast && waiting(m_benchMasts[1])) return false;
  if (m_facts.IsTotalStation() && waiting(m_benchTotalStation)) return false;
  if (m_facts.IsGNSS() && waiting(m_benchMaster)) return false;
  if (m_facts.IsTwoReceivers() && waiting(m_benchSlave)) return false;
  if (m_facts.m_bLaserAugmentation && waiting(m_benchLaser)) return false;
  return true;
}

// Returns 47 if the samples are good enough, 18 for too few, 22 for too much scatter, 20 for a
// laser problem and 25 if several laser heights need a choice. The first failing check decides.
int CStandardMachinePositionCalculator::CalculateBench(int minimumCount, int minimumPositions,
                                                       std::vector<CBenchCluster>* clusters) {
  // A negative minimum becomes 0; converted directly to an unsigned type it would be a huge number
  // that no count reaches.
  const DWORD n = static_cast<DWORD>(std::max(0, minimumCount));
  const DWORD k = static_cast<DWORD>(std::max(0, minimumPositions));
  // The limit is squared because it is compared with a variance: a deviation of 0.01 allows a
  // variance of 0.0001.
  const double angleLimit = m_settings.m_dBenchMaximumTiltDeviation * m_settings.m_dBenchMaximumTiltDeviation;
  struct CAngleStore {
    bool bUsed;
    const CTypicalSensorData* pStore;
  } const angles[] = {
      {m_facts.m_bUsesBladePitchSensor, &m_benchBladePitch}, {m_facts.m_bHasCrossSlopeSensor, &m_benchCrossSlope},
      {m_facts.m_bHasRotationSensor, &m_benchRotation},      {m_facts.m_bLeftElectricMast, &m_benchMasts[0]},
      {m_facts.m_bRightElectricMast, &m_benchMasts[1]},
  };
  for (const CAngleStore& angle : angles) {
    if (!angle.bUsed) continue;
    if (angle.pStore->m_average.m_dwCount < n) return 18;
    if (angle.pStore->m_average.GetVariance() > angleLimit) return 22;
  }
  const C3DCoord& deviation = m_settings.m_benchMaximum3DPosDeviation;
  const C3DCoord positionLimit{deviation.x * deviation.x, deviation.y * deviation.y, deviation.z * deviation.z};
  // The count is checked first, as the variance of very few samples says little. Each axis has its
  // own limit, and exceeding one is enough to fail.
  auto checkPosition = [&](DWORD count, const C3DCoord& variance) {
    if (count < k) return 18;
    if (variance.x > positionLimit.x || variance.y > positionLimit.y || variance.z > positionLimit.z) return 22;
    return 47;
  };
  if (m_facts.IsTotalStation()) {
    const int code =
        checkPosition(m_benchTotalStation.m_averager.GetCount(), m_benchTotalStation.m_averager.GetVariance());
    if (code != 47) return code;
  }
  if (m_facts.IsGNSS()) {
    const int code = checkPosition(m_benchMaster.m_average.m_dwCount, m_benchMaster.m_average.GetVariance());
    if (code != 47) return code;
  }
  if (m_facts.IsTwoReceivers()) {
    const int code = checkPosition(m_benchSlave.m_average.m_dwCount, m_benchSlave.m_average.GetVariance());
    if (code != 47) return code;
  }
  if (!m_facts.m_bLaserAugmentation) return 47;
  if (!m_pLaser) {
    WriteTraceIfEnabled(StandardTrace(eTraceFatal), "Laser augmentation calculator unavailable!");
    return 20;
  }
  const CBinnedAveragingBuffer& bins = m_benchLaser.m_binnedAverage;
  if (bins.m_dwTotalCount < n) return 20;
  const double strikeLimit = m_settings.m_dBenchMaximumStrikeDeviation * m_settings.m_dBenchMaximumStrikeDeviation;
  size_t kept = 0;
  // A laser receiver may catch reflections at other heights, so strikes are grouped by height. A
  // group needs more than n strikes to be kept: with n = 50, one of 50 is dropped and one of 51
  // stays.
  for (size_t bin = 0; bin < bins.GetBinCount(); ++bin) {
    const DWORD count = bins.m_vecCount[bin];
    if (count > n) {
      ++kept;
      // The caller may pass null if it doesn't want the list. The flag tells whether the spread
      // within the cluster is within the limit; a wide cluster is listed and not rejected.
      if (clusters) clusters->push_back({bins.GetBinMean(bin), bins.GetBinVariance(bin) <= strikeLimit});
    } else {
      WriteTraceIfEnabled(StandardTrace(eTraceInfo), "QJ655 dropping a cluster of %d strikes, at height %.3fm",
                          static_cast<int>(count), bins.GetBinMean(bin));
    }
  }
  // Two or more heights can't be told apart here, so the result asks for a choice. Once
  // m_dChosenLaserHeight is set, a later call goes on to check that height instead.
  if (kept >= 2 && m_dChosenLaserHeight == kNoValue) return 25;
  if (m_dChosenLaserHeight == kNoValue) return 47;
  size_t nearest = 0;
  double distance = kNoValue;
  // The chosen height is matched to the nearest cluster mean and not compared for equality,
  // because the means move as strikes are added.
  bins.FindNearestBinByMean(m_dChosenLaserHeight, &nearest, &distance);
  // The index is checked before use, since the search may find no bin.
  if (nearest < bins.GetBinCount() && bins.m_vecCount[nearest] >= n) return 47;
  return 20;
}

// ---- Diagnostics ----

std::shared_ptr<CCANSensorDiagnostics> CStandardMachinePositionCalculator::GetCANSensorDiagnostics() {
  auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
  if (m_facts.m_bHasRotationSensor) diagnostics->Add(m_rotation);
  // The copies are used because they hold every live record, even where the calculation ignores
  // the sensor. A sensor is listed if it is fitted or if its device isn't missing.
  if (m_facts.m_bHasBladePitchSensor || !m_facts.m_bBladePitchDeviceMissing) diagnostics->Add(m_bladePitchCopy);
  if (m_facts.m_bHasCrossSlopeSensor || !m_facts.m_bCrossSlopeDeviceMissing) diagnostics->Add(m_crossSlopeCopy);
  if (m_facts.m_bUsesPitchSensor) diagnostics->Add(m_machinePitch);
  if (m_facts.m_bLeftElectricMast) diagnostics->Add(m_masts[0]);
  if (m_facts.m_bRightElectricMast) diagnostics->Add(m_masts[1]);
  // The raw records show what the sensors sent, before OnLaserData or OnLaserCatcherData change a
  // status or value in m_lifts.
  if (m_facts.m_bLeftMastFitted || m_facts.m_bHasQJ655Mast) diagnostics->Add(m_rawLasers[0]);
  if (m_facts.m_bRightMastFitted || m_facts.m_bRightMastQJ655) diagnostics->Add(m_rawLasers[1]);
  if (m_pLaser) diagnostics->Add(m_pLaser->GetOutput());
  return diagnostics;
}
