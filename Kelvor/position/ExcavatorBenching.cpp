// The excavator calculator's answers to operator actions: the 2D bench and its reference point,
// the cab rotation zero, the laser catcher bench, arm-position averaging, laser benches and the
// set-up switches.

#include <algorithm>
#include <cmath>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/ExcavatorMachinePositionCalculator.h"
#include "Kelvor/position/ExcavatorMessages.h"
#include "Kelvor/position/LaserAugmentationCalculator.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/Request.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace {

// SetTwoDBench writes the mode, bench point and reference point as one set, because the mode
// decides how the two points are read. The rotation offset is written apart from them, by
// SetCabRotationBenchOffset.
constexpr const char* kBenchMode = "Operation.VGSettings.2DBench.2dBenchMode";
constexpr const char* kBenchPoint = "Operation.VGSettings.2DBench.2dBenchPoint";
constexpr const char* kReferencePoint = "Operation.VGSettings.2DBench.2dReferencePoint";
constexpr const char* kRotationOffset = "Operation.VGSettings.2DBench.2dHexRotationBenchOffset";
constexpr const char* kMethod2D = "Display.VGSettings.General.InsetMethodEntry2D";

// False for the kNoValue sentinel and also for NaN and infinity, so a failed calculation counts as
// an absent value.
bool Has(double value) { return value != kNoValue && std::isfinite(value); }

// Returns the entry of that name and creates it on first use, so the readers and writers below
// need no separate set-up step. T picks the attributes, and a type other than the three handled
// here would get default ones.
template <class T>
store::CKeyID<T> BenchKey(const char* name) {
  store::CKeyID<T> key;
  if (key.Find(store::GetAppSettings(), name)) return key;
  store::CKeyAttributes attributes;
  // Bench modes run from 0 to 4.
  if constexpr (std::is_same_v<T, int>) attributes = store::MakeIntegerKeyAttributes(0, 0, 4);
  if constexpr (std::is_same_v<T, double>)
    attributes = store::MakeKeyAttributes(kNoValue, -100, 100, kNoValue, kNoValue);
  // Clearing the bench writes invalid coordinates as points, so these entries are made nullable.
  if constexpr (std::is_same_v<T, C3DCoord>) attributes.nullable = true;
  key.Initialise(store::GetAppSettings(), name, attributes);
  return key;
}

int BenchMode() { return BenchKey<int>(kBenchMode).GetValue(); }
C3DCoord BenchPoint() { return BenchKey<C3DCoord>(kBenchPoint).GetValue(); }
C3DCoord ReferencePoint() { return BenchKey<C3DCoord>(kReferencePoint).GetValue(); }

// The 2D bench is usable with a bench point set (modes 1 to 4).
bool IsTwoDBenchUsable() { return BenchMode() != 0 && !IsCoordInvalid(BenchPoint()); }

}  // namespace

// Both the previous position and its status must be present before the status is asked. The events
// that take the bucket's focus point as a bench or reference test this first, so a poor position
// cannot become a bench.
bool CExcavatorMachinePositionCalculator::PreviousAllowsAutomatics() const {
  const std::shared_ptr<const CMachinePositionStatus>& status = GetPreviousStatus();
  return m_pPrevious && status && status->AllowsControl();
}

// Every change of the 2D bench goes through here. The three values share one change set and are
// committed together, so a new mode is not stored beside the points of the old one. The
// configuration change is published last, after the commit. Pass an invalid coordinate to clear a
// point.
void CExcavatorMachinePositionCalculator::SetTwoDBench(int mode, const C3DCoord& benchPoint,
                                                       const C3DCoord& referencePoint) {
  store::CChangeSet changes;
  BenchKey<int>(kBenchMode).SetValue(mode, &changes);
  BenchKey<C3DCoord>(kBenchPoint).SetValue(benchPoint, &changes);
  BenchKey<C3DCoord>(kReferencePoint).SetValue(referencePoint, &changes);
  store::GetAppSettings().Commit(changes, true);
  PublishConfigurationChange(18, 2);
}

// Keeps the stored offset and the calculator's own m_dCabRotationZero equal, so change the zero
// here and not in one of the two alone. kNoValue clears it. The previous zero is not touched:
// callers that want event 64 to bring a value back must save it themselves.
void CExcavatorMachinePositionCalculator::SetCabRotationBenchOffset(double value) {
  store::CChangeSet changes;
  BenchKey<double>(kRotationOffset).SetValue(value, &changes);
  m_dCabRotationZero = value;
  store::GetAppSettings().Commit(changes, true);
  PublishConfigurationChange(18, 2);
}

void CExcavatorMachinePositionCalculator::OnExcavatorConfigurationChange(unsigned code, unsigned parameter) {
  const C3DCoord invalid = GetInvalidCoord();
  // Without a previous position the focus point is the invalid coordinate, which event 67 tests
  // for. Events 61 and 66 reach it only after PreviousAllowsAutomatics has held.
  auto focus = [this]() { return m_pPrevious ? m_pPrevious->GetFocusPoint(m_nBladeFocus) : GetInvalidCoord(); };
  switch (code) {
    case 34: m_bTiltSetupMode = parameter != 0; break;
    case 61:
      // Benches at the bucket: the focus point becomes the bench point in mode 1, and an older
      // reference is dropped.
      if (PreviousAllowsAutomatics()) SetTwoDBench(1, focus(), invalid);
      break;
    case 62: {
      CTypicalSensorData& averaged = m_aAveraged[eCabRotationStore];
      if (averaged.m_average.m_dwCount == 0) {
        // An empty store has no mean: writing one would clear the zero in force.
        WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                            "Cab rotation zero not set: no averaged cab rotation readings");
        break;
      }
      // The mean has to be taken before the store is reset. With readings 0.2 and 0.4 the zero
      // becomes 0.3, and the reset keeps these readings out of the next zero.
      SetCabRotationBenchOffset(averaged.m_average.GetMean());
      averaged.m_average.Reset();
      // Copied after the new zero is set, so it holds the new value and not the one replaced:
      // event 64 then restores 0.3 in the example above.
      m_dPreviousCabRotationZero = m_dCabRotationZero;
      break;
    }
    case 63:
      // Saved before the call below, which overwrites m_dCabRotationZero. The other way round,
      // event 64 would have only kNoValue to restore.
      m_dPreviousCabRotationZero = m_dCabRotationZero;
      SetCabRotationBenchOffset(kNoValue);
      break;
    case 64: SetCabRotationBenchOffset(m_dPreviousCabRotationZero); break;
    case 65: SetTwoDBench(0, invalid, invalid); break;
    case 66:
      // Marks where the bucket is now as the reference and keeps the bench point. Mode 3 tells
      // event 67 that a reference is waiting to be measured from.
      if (IsTwoDBenchUsable() && PreviousAllowsAutomatics()) SetTwoDBench(3, BenchPoint(), focus());
      break;
    case 67: {
      const C3DCoord reference = ReferencePoint(), point = focus(), bench = BenchPoint();
      if (BenchMode() == 3 && PreviousAllowsAutomatics() && !IsCoordInvalid(reference) && !IsCoordInvalid(point)) {
        // The bench moves as far as the bucket has moved since event 66. Bench (1, 2, 3),
        // reference (1.5, 2.5, 3.5) and bucket (2.5, 2.5, 4.5) differ by (1, 0, 1), which gives
        // (2, 2, 4). The reference is used up and cleared.
        SetTwoDBench(1, bench + (point - reference), invalid);
      } else {
        SetTwoDBench(1, bench, invalid);
      }
      break;
    }
    case 68: SetTwoDBench(1, BenchPoint(), invalid); break;
    case 70: BenchFromLaserCatcher(); break;
    case 71:
      // Undoes the laser catcher's part: mode 2 had a bench before the catch and falls back to it,
      // while mode 4 came from the catch alone and is cleared. The mode is read again for the
      // second test, but it is 1 after the first branch, so only one of the two acts.
      if (BenchMode() == 2) SetTwoDBench(1, BenchPoint(), invalid);
      if (BenchMode() == 4) SetTwoDBench(0, invalid, invalid);
      break;
    case 73: {
      // The zero and the bench are committed separately, so this event publishes the configuration
      // change twice.
      SetCabRotationBenchOffset(kNoValue);
      SetTwoDBench(0, invalid, invalid);
      // Without a settings collaborator the method is -1, which matches no method and leaves the
      // stored entry alone.
      const int method = m_collaborators.pSettings ? m_collaborators.pSettings->GetVerticalGuidanceMethod() : -1;
      if (method == 14) {
        store::CKeyID<int> key;
        // Only an entry that already exists is changed from method 14 to 13; none is created here.
        if (key.Find(store::GetAppSettings(), kMethod2D)) {
          store::CChangeSet changes;
          key.SetValue(13, &changes);
          store::GetAppSettings().Commit(changes, true);
        }
      }
      break;
    }
    default: break;
  }
}

// Benches from the last point caught by the laser catcher. With no such point it returns before
// the beeper event, so the operator hears nothing when nothing was caught.
void CExcavatorMachinePositionCalculator::BenchFromLaserCatcher() {
  if (IsCoordInvalid(m_catcherPoint)) return;
  const C3DCoord catcher = m_catcherPoint;
  const int mode = BenchMode();
  switch (mode) {
    // With no bench yet, the catch is both bench point and reference. From mode 1 the bench point
    // stays and only the reference is taken. Modes 4 and 2 keep these two origins apart for event
    // 71.
    case 0: SetTwoDBench(4, catcher, catcher); break;
    case 1: SetTwoDBench(2, BenchPoint(), catcher); break;
    case 2:
    case 4: {
      // A later catch moves the bench by its distance from the last one and then becomes the
      // reference itself, so no movement is counted twice. With bench height 10, reference 4 and
      // catch 4.5, the bench goes to 10.5 and the reference to 4.5.
      const C3DCoord delta = catcher - ReferencePoint();
      C3DCoord point = BenchPoint();
      const int method = m_collaborators.pSettings ? m_collaborators.pSettings->GetVerticalGuidanceMethod() : -1;
      // Under method 15 only the height follows the catch. A calculator without settings has -1
      // here and moves all three coordinates.
      if (method != 15) {
        point.x += delta.x;
        point.y += delta.y;
      }
      point.z += delta.z;
      SetTwoDBench(mode, point, catcher);
      break;
    }
    default: break;
  }
  PostBeeperLaserCatcherEvent(3, 0);
}

void CExcavatorMachinePositionCalculator::OnExcavatorUIEvent(unsigned code, unsigned parameter) {
  switch (code) {
    case 89: StartArmAveraging(true); break;
    case 90: StartArmAveraging(false); break;
    case 136:
      if (m_machineTargetFunctionInstance) {
        // Any nonzero parameter gives 8, and zero gives 3.
        m_machineTargetFunctionInstance(parameter ? 8 : 3);
      } else {
        WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                            "Machine target function instance mask %d: no machine target handler", parameter ? 8 : 3);
      }
      break;
    case 150:
      // IsBenchReady reads this switch: on a dual-axis body it then waits for averaged gyro
      // readings as well. Event 151 clears the switch but leaves the orientation mapping as set
      // here.
      m_bGyroSwitch = true;
      m_gyroMapping.SetOrientation(2, false);  // both channels negated
      break;
    case 151: m_bGyroSwitch = false; break;
    default: break;
  }
}

// Switches the averaging of positions for arm measurements on or off. GNSS takes precedence if
// both set-ups are flagged. A set-up with neither leaves the flags as they were, so with both
// clear even a call with on set ends in the switching-off path below.
void CExcavatorMachinePositionCalculator::StartArmAveraging(bool on) {
  const CExcavatorMachineFacts& f = m_config.m_facts;
  m_bGNSSAveragedComplete = m_bTotalStationAveragedComplete = false;
  if (f.m_bGNSSSetup) {
    m_bGNSSAveraging = on;
  } else if (f.m_bTotalStationSetup) {
    m_bTotalStationAveraging = on;
  }
  const int seconds = m_config.m_dimensions.m_nArmPositionsRequiredAverageTime;
  if (m_bGNSSAveraging || m_bTotalStationAveraging) {
    if (m_bGNSSAveraging) {
      // Starting again discards what was collected, so an average never mixes positions from
      // before and after the operator's event.
      m_masterAveraged.m_average.Reset();
      m_slaveAveraged.m_average.Reset();
    } else {
      m_totalStationAveraged.m_averager.Reset();
    }
    // Five positions are required for each second: 10 seconds ask for 50.
    m_dwRequiredCount = 5 * static_cast<DWORD>(seconds);
    // One request at a time: a repeated event 89 empties the buffers but publishes no second
    // request while the first is pending.
    if (!m_pAveragingRequest) {
      auto request = std::make_shared<CRequest>(43, seconds + 1, 10000);
      // Held before it is published. If OnAveragedReading were reached from within the
      // publication, a later assignment would bring the released request back.
      m_pAveragingRequest = request;
      PublishSharedRequest(request);
    }
    return;
  }
  // Back to live positions, where a single one is enough.
  m_dwRequiredCount = 1;
  if (m_pAveragingRequest) {
    // The update carries the pending request, so it must go out before the pointer is reset.
    PublishRequestUpdate(0, m_pAveragingRequest);
    m_pAveragingRequest.reset();
  }
}

// Releases the request without publishing an update, since it has been answered. The averaging
// flags and the required count stay, so averaging goes on until event 90.
void CExcavatorMachinePositionCalculator::OnAveragedReading() { m_pAveragingRequest.reset(); }

// Every store is emptied and marked as having no data before the bench starts. IsBenchReady waits
// on that status and CalculateBench on the counts, so a store left out here would let readings
// from before the bench pass as its own.
int CExcavatorMachinePositionCalculator::StartBench(const CRequest& request) {
  for (int i = 0; i < eStoreCount; ++i) {
    m_aAveraged[i].SetStatus(eSensorDataNoData);
    m_aAveraged[i].m_average.Reset();
  }
  for (CPitchRollSensorData* store : {&m_dualAxisAveraged, &m_gyroAveraged}) {
    store->SetStatus(eSensorDataNoData);
    store->m_pitchAverage.Reset();
    store->m_rollAverage.Reset();
  }
  m_armModuleAveraged.SetStatus(eSensorDataNoData);
  m_armModuleAveraged.m_boomAverage.Reset();
  m_armModuleAveraged.m_stickAverage.Reset();
  m_armModuleAveraged.m_bucketAverage.Reset();
  m_laserAveraged.SetStatus(eSensorDataNoData);
  m_laserAveraged.m_average.Reset();
  m_laserAveraged.m_binnedAverage.Reset();
  m_masterAveraged.SetStatus(eSensorDataNoData);
  m_masterAveraged.m_average.Reset();
  m_slaveAveraged.SetStatus(eSensorDataNoData);
  m_slaveAveraged.m_average.Reset();
  m_totalStationAveraged.SetStatus(eSensorDataNoData);
  m_totalStationAveraged.m_averager.Reset();
  m_nBenchResult = 47;
  // At most one of the two flags is set, and GNSS wins.
  m_bGNSSAveraging = m_config.m_facts.m_bGNSSSetup;
  m_bTotalStationAveraging = !m_bGNSSAveraging && m_config.m_facts.m_bTotalStationSetup;
  const int code = CMachinePositionCalculator::StartBench(request);
  // A refused bench (47 is one that runs) has nothing to average for.
  if (code != 47) m_bGNSSAveraging = m_bTotalStationAveraging = false;
  return code;
}

// Tells only whether each sensor the configuration uses has delivered something since StartBench.
// Whether there are enough readings, and whether they agree, is for CalculateBench to decide.
bool CExcavatorMachinePositionCalculator::IsBenchReady() {
  const CExcavatorMachineFacts& f = m_config.m_facts;
  const CExcavatorDimensions& d = m_config.m_dimensions;
  auto waiting = [](const CSensorData& record) { return record.GetStatus() == eSensorDataNoData; };
  if (f.m_bGNSSSetup && (waiting(m_masterAveraged) || waiting(m_slaveAveraged))) return false;
  if (f.m_bTotalStationSetup && waiting(m_totalStationAveraged)) return false;
  switch (d.m_nBodySensorType) {
    // The dual-axis bench reads the dual-axis sensor alone; averaged gyro readings arrive only
    // with the gyro switched on, so waiting for them would time out every such bench.
    case 0:
      if (waiting(m_dualAxisAveraged) || (m_bGyroSwitch && waiting(m_gyroAveraged))) return false;
      break;
    case 1:
      if (waiting(m_aAveraged[eBodyPitchStore])) return false;
      break;
    case 2:
      if (waiting(m_aAveraged[eBodyPitchStore]) || waiting(m_aAveraged[eBodyRollStore])) return false;
      break;
    case 3:
      if (waiting(m_gyroAveraged)) return false;
      break;
    default: break;
  }
  // An arm of type 2 delivers its averages in a single record; otherwise each joint has its own
  // store.
  if (d.m_nArmSensorType == 2) {
    if (waiting(m_armModuleAveraged)) return false;
  } else {
    for (EStore store : {eBoomStore, eStickStore, eLinkageStore})
      if (waiting(m_aAveraged[store])) return false;
    if (f.m_bHasVABoom && waiting(m_aAveraged[eVABoomStore])) return false;
  }
  if (HasTiltMechanism() && waiting(m_aAveraged[eTiltStore])) return false;
  if (f.m_bLaserAugmentation && waiting(m_laserAveraged)) return false;
  return true;
}

// Checks the averages in a fixed order and returns the first failure: 18 for too few positions,
// body or tilt readings, 21 for too few arm readings, 22 for too wide a spread, 20 for the laser
// and 25 for several clusters with no value to choose by. 47 means nothing failed. With laser
// augmentation on, strikes must not be null.
int CExcavatorMachinePositionCalculator::CalculateBench(int minimumCount, int minimumPositions,
                                                        std::vector<CBenchCluster>* strikes) {
  // Negative minimums become 0 before the cast; -1 would turn into the largest DWORD and no count
  // could reach it.
  const DWORD n = static_cast<DWORD>(std::max(minimumCount, 0)), m = static_cast<DWORD>(std::max(minimumPositions, 0));
  const CExcavatorMachineFacts& f = m_config.m_facts;
  const CExcavatorDimensions& d = m_config.m_dimensions;
  const CKelvorRegKey* gpsKey = GetSectionKey(ESection::eGPS);
  const C3DCoord positionLimit = gpsKey && HasSettingsEntry(ESection::eGPS, regid::GPS::BenchMaximum3DPosDeviation)
                                     ? gpsKey->GetCoord(regid::GPS::BenchMaximum3DPosDeviation)
                                     : C3DCoord{kNoValue, kNoValue, kNoValue};
  // A limit the configuration does not hold limits nothing.
  auto limit = [](ESection section, const CRegEntryID& id) {
    return HasSettingsEntry(section, id) ? ReadDouble(section, id) : kNoValue;
  };
  const double tiltLimit = limit(ESection::eGPS, regid::GPS::BenchMaximumTiltDeviation);
  const double strikeLimit = limit(ESection::eLaserReceiver, regid::LaserReceiver::BenchMaximumStrikeDeviation);
  // Compares squares, which saves a root: a limit of 0.001 allows a variance up to 0.000001. A
  // missing limit passes everything.
  auto within = [](double variance, double limit) { return !Has(limit) || variance <= limit * limit; };

  // 1. Positions.
  auto checkPositions = [&](DWORD count, const C3DCoord& variance) {
    if (count < m) return 18;
    if (!within(variance.x, positionLimit.x) || !within(variance.y, positionLimit.y) ||
        !within(variance.z, positionLimit.z))
      return 22;
    return 47;
  };
  if (f.m_bGNSSSetup) {
    for (const CGPSPositionData* record : {&m_masterAveraged, &m_slaveAveraged}) {
      const int code = checkPositions(record->m_average.m_dwCount, record->m_average.GetVariance());
      if (code != 47) return code;
    }
  } else if (f.m_bTotalStationSetup) {
    const int code =
        checkPositions(m_totalStationAveraged.m_averager.GetCount(), m_totalStationAveraged.m_averager.GetVariance());
    if (code != 47) return code;
  }

  // 2. Body sensors.
  auto checkAngles = [&](const CAveragingDoubleBuffer& buffer, DWORD minimum, int tooFew) {
    if (buffer.m_dwCount < minimum) return tooFew;
    return within(buffer.GetVariance(), tiltLimit) ? 47 : 22;
  };
  std::vector<const CAveragingDoubleBuffer*> body;
  switch (d.m_nBodySensorType) {
    case 0: body = {&m_dualAxisAveraged.m_pitchAverage, &m_dualAxisAveraged.m_rollAverage}; break;
    case 1: body = {&m_aAveraged[eBodyPitchStore].m_average}; break;
    case 2: body = {&m_aAveraged[eBodyRollStore].m_average, &m_aAveraged[eBodyPitchStore].m_average}; break;
    case 3: body = {&m_gyroAveraged.m_pitchAverage, &m_gyroAveraged.m_rollAverage}; break;
    default: break;
  }
  for (const CAveragingDoubleBuffer* buffer : body) {
    const int code = checkAngles(*buffer, n, 18);
    if (code != 47) return code;
  }

  // 3. Arm.
  if (d.m_nArmSensorType == 2) {
    // The bucket average is in encoder counts, while the limit is an angle. The spread is
    // therefore the angle at the mean plus one sigma, less the angle at the mean.
    const CAveragingDoubleBuffer& encoder = m_armModuleAveraged.m_bucketAverage;
    double spread = kNoValue;
    if (m_pEncoder && encoder.m_dwCount > 0) {
      const double offset = Has(m_dBucketEncoderOffset) ? m_dBucketEncoderOffset : 0;
      const double mean = encoder.GetMean() + offset, sigma = std::sqrt(encoder.GetVariance());
      const double upper = m_pEncoder->AngleFromLengthInCounts(mean + sigma);
      const double middle = m_pEncoder->AngleFromLengthInCounts(mean);
      if (Has(upper) && Has(middle)) spread = upper - middle;
    }
    const CAveragingDoubleBuffer* module[] = {&m_armModuleAveraged.m_boomAverage, &m_armModuleAveraged.m_stickAverage,
                                              &encoder};
    // Counts come first, so an empty module answers 21 and not 22 for the spread that could not be
    // worked out.
    for (const CAveragingDoubleBuffer* buffer : module)
      if (buffer->m_dwCount < n) return 21;
    // A missing spread fails even with no limit configured. Squaring it makes the direction of the
    // encoder's curve irrelevant.
    if (!within(m_armModuleAveraged.m_boomAverage.GetVariance(), tiltLimit) ||
        !within(m_armModuleAveraged.m_stickAverage.GetVariance(), tiltLimit) || !Has(spread) ||
        !within(spread * spread, tiltLimit))
      return 22;
  } else {
    std::vector<EStore> arm = {eBoomStore, eStickStore, eLinkageStore};
    if (f.m_bHasVABoom) arm.insert(arm.begin() + 1, eVABoomStore);
    for (EStore store : arm) {
      const int code = checkAngles(m_aAveraged[store].m_average, m, 21);
      if (code != 47) return code;
    }
  }

  // 4. Tilt.
  if (HasTiltMechanism()) {
    const int code = checkAngles(m_aAveraged[eTiltStore].m_average, m, 18);
    if (code != 47) return code;
  }

  // 5 and 6. Laser strikes.
  if (!f.m_bLaserAugmentation) return 47;
  if (!m_pLaser) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceFatal},
                        "Laser augmentation calculator unavailable!");
    return 20;
  }
  const CBinnedAveragingBuffer& bins = m_laserAveraged.m_binnedAverage;
  if (bins.m_dwTotalCount < n) return 20;
  // Cleared only here: an earlier return leaves the caller's vector as it was.
  strikes->clear();
  const size_t binCount = bins.GetBinCount();
  for (size_t i = 0; i < binCount; ++i) {
    // A cluster must hold more than an even share of n, in whole numbers. With n 8 and three bins
    // the share is 2, so clusters of 4 stay and one of 1 is dropped. With no bins the loop does
    // not run, so nothing is divided by zero.
    if (bins.m_vecCount[i] > n / binCount) {
      strikes->push_back({bins.GetBinMean(i), within(bins.GetBinVariance(i), strikeLimit)});
    } else {
      WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                          "QJ655 dropping a cluster of %d strikes, at height %.3fm",
                          static_cast<int>(bins.m_vecCount[i]), bins.GetBinMean(i));
    }
  }
  const double laser = m_laserLive.m_dValue;
  // Several clusters need a live laser value to choose by. With one cluster or none the check
  // passes without it.
  if (strikes->size() > 1 && !Has(laser)) return 25;
  if (!Has(laser)) return 47;
  size_t index = 0;
  double distance = kNoValue;
  bins.FindNearestBinByMean(laser, &index, &distance);
  // The total is not enough: the cluster nearest the live value must hold n strikes itself. The
  // search covers all bins, including those dropped above.
  if (index < binCount && bins.m_vecCount[index] < n) return 20;
  return 47;
}

void CExcavatorMachinePositionCalculator::OnRequestUpdate(const CRequestUpdate& update) {
  // Taken before the base handles the update, since afterwards an ended bench looks the same as
  // none at all. Averaging stops only if this update ended the bench.
  const bool pending = GetBenchRequest() != nullptr;
  CMachinePositionCalculator::OnRequestUpdate(update);
  if (pending && !GetBenchRequest()) m_bGNSSAveraging = m_bTotalStationAveraging = false;
}

void CExcavatorMachinePositionCalculator::CheckBenchTimeout(DWORD now) {
  // A GNSS measurement (kinds '3' to '5' with no bench started) is run and ended by the base, and
  // so is the time-out of every bench.
  const bool pending = GetBenchRequest() != nullptr;
  CMachinePositionCalculator::CheckBenchTimeout(now);
  const std::shared_ptr<const CRequest> request = GetBenchRequest();
  if (!request) {
    // The base ended the bench (its time-out, or a measurement's answer): the averaging that the
    // bench started ends with it, or every later cycle would run on averaged positions.
    if (pending) m_bGNSSAveraging = m_bTotalStationAveraging = false;
    return;
  }
  const LONG kind = request->GetType();
  // Only kinds '0' to '2' are completed here, and the digit is passed on as the number 0 to 2.
  if (kind < '0' || kind > '2') return;
  std::vector<CBenchCluster> strikes;
  double laserHeight = kNoValue;
  const int code = CompleteBench(kind - '0', &strikes, &laserHeight);
  // 47 leaves the request pending, so a later call tries again. Any other code is the answer.
  if (code == 47) return;
  m_bGNSSAveraging = m_bTotalStationAveraging = false;
  Publish3DLaserBenchResponse(*request, code, strikes, laserHeight);
  // The answer ends the request: a request kept after it would be computed and answered again
  // on every heartbeat until the bench time-out.
  EndBenchRequest();
}
