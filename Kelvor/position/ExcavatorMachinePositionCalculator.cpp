/*
 * Takes in the excavator's sensor records, keeps the latest and the averaged ones apart, and
 * derives from the measured dimensions the angles and offsets that turn readings into geometry.
 * Device handlers reach the sensor methods through guarded callbacks; an averaged record goes to
 * the diagnostics and an averaged store, otherwise to a live one, and a laser, GNSS or total
 * station record can then start a cycle. LoadMachineDimensions has to run before the derived
 * values mean anything, and its steps build on one another. The heartbeat adds timed cycles, and
 * PublishMachinePosition marks positions built on default arm angles as unusable.
 */
#include "Kelvor/position/ExcavatorMachinePositionCalculator.h"

#include <cmath>
#include <utility>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/GuardedCallback.h"
#include "Kelvor/position/IntegratedHexManager.h"
#include "Kelvor/position/LaserAugmentationCalculator.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/numeric/RotationSolver.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/DeviceError.h"
#include "devices/framework/Request.h"
#include "devices/handlers/ProlecDualAxisDeviceHandler.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/GPSDataLinkDiagnosticsData.h"
#include "devices/sensors/GPSPositionDiagnosticsData.h"
#include "devices/totalstation/LurdoDeviceHandler.h"

namespace {

TraceHandle Trace(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// kNoValue marks an absent value but is an ordinary number to arithmetic, so it must be tested
// before a value is used; NaN and infinities count as absent too.
bool Has(double value) { return value != kNoValue && std::isfinite(value); }
double Degrees(double radians) { return radians * 180.0 / kPi; }

// The angle opposite side x in the triangle of sides p, q and x; absent when the sides cannot
// close or a side is 0.
double Ang(double x, double p, double q) {
  // Sides 3 and 4 with 5 opposite give a right angle. A zero side next to the angle leaves nothing
  // to solve.
  if (!Has(x) || !Has(p) || !Has(q) || p * q == 0) return kNoValue;
  return SolveTriangleAngle(x, p, q, 0.0);
}

bool IsStatusUsable(int status) { return status == 0 || status == 5 || status == 19; }

}  // namespace

CExcavatorMachinePositionCalculator::CExcavatorMachinePositionCalculator(
    CCollaborators collaborators, std::shared_ptr<CArmSensorCalibration> calibration, CExcavatorDeviceParts devices)
    : CMachinePositionCalculator(std::move(collaborators)),
      m_pCalibration(calibration ? std::move(calibration) : std::make_shared<CArmSensorCalibration>()),
      m_fastMethodLimiter(100, 10, GetCurrentTickCount()) {
  // The subclass's constructor runs the configuration and dimension steps once it is complete.
  ResetStores();
  if (devices.pDeviceList && devices.pStack) CreateDeviceSet(devices);
}

CExcavatorMachinePositionCalculator::~CExcavatorMachinePositionCalculator() {
  // From here on the handlers' callbacks find no calculator.
  m_pSelf.reset();
  // Stopping in the destructor body matters: the members the callbacks write to still exist here
  // and are destroyed straight afterwards.
  StopWorkers();
}

// Wires the device callbacks to the sensor methods. The lambdas hold a plain this pointer, so they
// depend on the guard made from m_pSelf to drop calls once the calculator is going away.
CExcavatorDeviceSetCallbacks CExcavatorMachinePositionCalculator::MakeDeviceCallbacks() {
  const std::shared_ptr<bool>& self = m_pSelf;
  auto store = [this, &self](EStore which) {
    return Guarded<CTypicalSensorData>(self, [this, which](const CTypicalSensorData& r) { OnTypicalRecord(which, r); });
  };
  CExcavatorDeviceSetCallbacks cb;
  cb.onArmModuleData = Guarded<CN7W3ArmSensorData>(self, [this](const CN7W3ArmSensorData& r) { OnArmModuleRecord(r); });
  cb.onBoomData = store(eBoomStore);
  cb.onVABoomData = store(eVABoomStore);
  cb.onStickData = store(eStickStore);
  cb.onLaserCatcherData = store(eLaserCatcherStore);
  cb.onBucketData = store(eLinkageStore);
  cb.onEStickData = store(eEStickStore);
  cb.onBucketTiltData = store(eTiltStore);
  cb.onBodyPitchData = store(eBodyPitchStore);
  cb.onBodyRollData = store(eBodyRollStore);
  cb.onDualAxisBodyData =
      Guarded<CPitchRollSensorData>(self, [this](const CPitchRollSensorData& r) { OnDualAxisRecord(r); });
  cb.onGNSSData = Guarded<CSensorData>(self, [this](const CSensorData& r) {
    // The data type decides the static casts below, so a record must report the type that matches
    // its class; other types are ignored.
    switch (r.GetGPSDataType()) {
      case eGPSDataPosition: OnGPSPositionData(static_cast<const CGPSPositionData&>(r)); break;
      case eGPSDataPositionDiagnostics: OnGPSDiagnostics(static_cast<const CGPSPositionDiagnosticsData&>(r)); break;
      case eGPSDataLinkDiagnostics: OnGPSDataLinkDiagnostics(static_cast<const CGPSDataLinkDiagnosticsData&>(r)); break;
      default: break;
    }
  });
  cb.onLaserData = GuardedAs<CLiftSensorData>(self, [this](const CLiftSensorData& r) { OnLaserReceiverRecord(r); });
  cb.onTotalStationData = Guarded<CQYJSensorData>(self, [this](const CQYJSensorData& r) { OnTotalStationReading(r); });
  cb.onHeadingData = GuardedAs<CTypicalSensorData>(
      self, [this](const CTypicalSensorData& r) { OnTypicalRecord(eCabRotationStore, r); });
  cb.onGyroSlope =
      Guarded<CGrunoDualChannelData>(self, [this](const CGrunoDualChannelData& r) { OnGyroSlopeRecord(r); });
  return cb;
}

void CExcavatorMachinePositionCalculator::CreateDeviceSet(CExcavatorDeviceParts& parts) {
  CExcavatorDeviceSetCallbacks callbacks = MakeDeviceCallbacks();
  callbacks.makeHexManager = std::move(parts.makeHexManager);
  m_devices = CreateExcavatorDeviceSet(parts.config, callbacks, *parts.pDeviceList, parts.pStack, m_workers);
  if (m_devices.bHeadingSensorMapping) m_gyroMapping.SetOrientation(2, false);
  // The calibration route is installed here if the body sensor is this handler type. The lambda
  // holds a plain pointer, so the handler must outlive the callback.
  if (auto* body = dynamic_cast<CProlecDualAxisDeviceHandler*>(m_devices.pBodySensor))
    SetBodySensorCalibrationCallback([body](const CPitchRollSensorData& r) { body->SetCalibration(r); });
  if (CLurdoDeviceHandler* target = m_devices.pMachineTarget)
    SetMachineTargetFunctionInstance([target](unsigned mask) { target->SetFunctionInstance(mask); });
}

void CExcavatorMachinePositionCalculator::SetLaserAugmentation(std::unique_ptr<CLaserAugmentationCalculator> laser) {
  m_pLaser = std::move(laser);
}

void CExcavatorMachinePositionCalculator::ProcessMessage(std::shared_ptr<const CDeviceError> payload) {
  if (payload && payload->m_dwIdentity == kCompassDeviceIdentity) OnCompassCalibrationError(payload->m_bFaultCode);
}

// The two flags are never both set: 2 sets the machine flag alone, 0 and 255 clear both, and any
// other value, such as 1, sets the factory flag alone.
void CExcavatorMachinePositionCalculator::OnCompassCalibrationError(BYTE detail) {
  m_bMachineCompassInvalid = detail == 2;
  m_bFactoryCompassInvalid = detail != 0 && detail != 2 && detail != 255;
}

void CExcavatorMachinePositionCalculator::ResetStores() {
  for (int i = 0; i < eStoreCount; ++i) {
    m_aStores[i] = CTypicalSensorData();
    m_aStores[i].SetKind(kStoreComponents[i]);
    m_aAveraged[i] = m_aStores[i];
  }
  // Until a tilt reading is accepted the tilt counts as implausible.
  m_aStores[eTiltSolutionStore].m_bFlags = 1;
  m_armModule = CN7W3ArmSensorData(kArmModuleComponent);
  m_armModuleAveraged = m_armModule;
  // These stores get no component number here; they take it over from a record merged into them.
  m_dualAxis = m_dualAxisAveraged = m_gyro = m_gyroAveraged = CPitchRollSensorData();
}

// ---- Messages ----

void CExcavatorMachinePositionCalculator::OnConfigurationChange(unsigned code, unsigned parameter) {
  CMachinePositionCalculator::OnConfigurationChange(code, parameter);
  if (m_devices.pHexManager) m_devices.pHexManager->OnConfigurationChange(code);
  OnExcavatorConfigurationChange(code, parameter);
}

void CExcavatorMachinePositionCalculator::ProcessMessage(std::shared_ptr<const store::CRevision> payload) {
  if (m_devices.pHexManager && payload) m_devices.pHexManager->OnRevision(payload->GetRevision());
}

void CExcavatorMachinePositionCalculator::OnSimpleUIEvent(unsigned code, unsigned parameter) {
  CMachinePositionCalculator::OnSimpleUIEvent(code, parameter);
  OnExcavatorUIEvent(code, parameter);
}

void CExcavatorMachinePositionCalculator::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>> payload) {
  if (static_cast<int>(payload->m_Event) != 1) return;
  const CExcavatorDimensions fresh = ReadConfiguration().m_dimensions;
  m_config.m_dimensions.m_bTerrainRecordingOn = fresh.m_bTerrainRecordingOn;
  m_config.m_dimensions.m_nTerrainRecordingMode = fresh.m_nTerrainRecordingMode;
}

// ---- Sensor callbacks ----

bool CExcavatorMachinePositionCalculator::PublishAveragedSensorDiagnostics(const CSensorData& record) {
  // The result says whether the record is averaged, not whether it was published. Callers use it
  // to keep averages out of the live stores, so it stays true when nobody listens or memory runs
  // out.
  if (record.GetStatus() != eSensorDataAveraged) return false;
  if (!HasSubscribers<CCANSensorDiagnostics>()) return true;
  std::shared_ptr<CCANSensorDiagnostics> bundle;
  try {
    bundle = MakePooled<CCANSensorDiagnostics>();
  } catch (const std::bad_alloc&) {
    return true;
  }
  bundle->Set(record);
  (new CMessage<CCANSensorDiagnostics>(std::move(bundle)))->Publish();
  return true;
}

void CExcavatorMachinePositionCalculator::StoreTypical(CTypicalSensorData& store, const CTypicalSensorData& record) {
  store = record;
}

void CExcavatorMachinePositionCalculator::ApplyRollSensorSettings(double* value) const {
  if (!Has(*value)) return;
  // Turns the reading by half a turn towards the other side of zero, so a value within plus or
  // minus pi stays there: 0.1 becomes about -3.04, and negation then gives 3.04. Exactly 0 becomes
  // pi.
  if (m_config.m_bucket.OffsetRollSensorReadings) *value = *value > 0 ? *value - kPi : *value + kPi;
  if (m_config.m_bucket.NegateRollSensorReadings) *value = -*value;
}

void CExcavatorMachinePositionCalculator::CountBodySensorReading(int status) {
  // An error sets the flag at once, but recovery takes six readings without an error: five raise
  // the count from 0 to 5, and the sixth finds it there and clears the flag. Any status but error
  // counts, no data included.
  if (status == eSensorDataError) {
    m_bBodySensorError = true;
    m_nBodySensorGoodCount = 0;
  } else if (m_nBodySensorGoodCount >= 5) {
    m_bBodySensorError = false;
  } else {
    ++m_nBodySensorGoodCount;
  }
}

void CExcavatorMachinePositionCalculator::OnTypicalRecord(EStore store, const CTypicalSensorData& record) {
  // Arm type 2 gets its stick reading from the module record, so a separate stick record is
  // dropped before it reaches store or diagnostics.
  if (store == eStickStore && m_config.m_dimensions.m_nArmSensorType == 2) return;
  const bool averaged = PublishAveragedSensorDiagnostics(record);
  if (averaged) {
    if (record.m_average.m_dwCount == 0) return;
    if (store == eLaserCatcherStore || store == eEStickStore || store == eTiltSolutionStore) return;
    CTypicalSensorData copy = record;
    if (store == eTiltStore) {
      // The average itself stays as measured; the roll settings are applied to its mean, which the
      // averaged tilt store carries in m_dValue. With negation alone switched on, a mean of 0.2 is
      // stored as -0.2.
      copy.m_dValue = copy.m_average.GetMean();
      ApplyRollSensorSettings(&copy.m_dValue);
    }
    m_aAveraged[store] = copy;
    OnAveragedReading();
    return;
  }
  if (store == eBodyPitchStore || store == eBodyRollStore) CountBodySensorReading(record.GetStatus());
  CTypicalSensorData& target = m_aStores[store];
  // The status is kept but the value is blanked, so a reader that tests just the value cannot use
  // a doubtful angle.
  if (store == eCabRotationStore && !IsStatusUsable(record.GetStatus())) {
    target = record;
    target.m_dValue = kNoValue;
    return;
  }
  target = record;
  if (store == eTiltStore) {
    ApplyRollSensorSettings(&target.m_dValue);
    ApplyRollSensorSettings(&target.m_dSecondValue);
  }
}

void CExcavatorMachinePositionCalculator::OnArmModuleRecord(const CN7W3ArmSensorData& record) {
  if (PublishAveragedSensorDiagnostics(record)) {
    // All three joints need measurements; a record lacking one leaves the previous averages in
    // place and does not reach OnAveragedReading.
    if (record.m_boomAverage.m_dwCount == 0 || record.m_stickAverage.m_dwCount == 0 ||
        record.m_bucketAverage.m_dwCount == 0)
      return;
    m_armModuleAveraged = record;
    OnAveragedReading();
    return;
  }
  m_armModule = record;
}

void CExcavatorMachinePositionCalculator::MergePitchRoll(CPitchRollSensorData& store,
                                                         const CPitchRollSensorData& record) {
  if (record.GetStatus() == eSensorDataNoData) {
    // No data blanks both angles but leaves the old status, time stamp and component number in the
    // store.
    store.m_dPitch = store.m_dRoll = kNoValue;
    return;
  }
  if (record.m_eUpdatedChannel == CPitchRollSensorData::eNone) return;
  store.m_eUpdatedChannel = record.m_eUpdatedChannel;
  store.SetStatus(record.GetStatus());
  store.SetTimeStamp(record.GetTimeStamp());
  store.SetKind(record.GetKind());
  store.m_uOrientation = record.m_uOrientation;
  switch (record.m_eUpdatedChannel) {
    case 0: store.m_dPitch = record.m_dPitch; break;
    case 1: store.m_dRoll = record.m_dRoll; break;
    case 2:
      store.m_dPitch = record.m_dPitch;
      store.m_dRoll = record.m_dRoll;
      break;
    case 3:
      store.m_pitchAverage = record.m_pitchAverage;
      store.m_rollAverage = record.m_rollAverage;
      break;
    default: break;
  }
}

void CExcavatorMachinePositionCalculator::OnDualAxisRecord(const CPitchRollSensorData& record) {
  if (PublishAveragedSensorDiagnostics(record)) {
    if (record.m_pitchAverage.m_dwCount == 0 && record.m_rollAverage.m_dwCount == 0) return;
    MergePitchRoll(m_dualAxisAveraged, record);
    OnAveragedReading();
    return;
  }
  MergePitchRoll(m_dualAxis, record);
}

namespace {

// An absent value must stay recognisable, so the marker is passed through unchanged.
double Negated(double value) { return value == kNoValue ? value : -value; }

// The statistics of the negated measurements.
CAveragingDoubleBuffer Negated(const CAveragingDoubleBuffer& buffer) {
  CAveragingDoubleBuffer out = buffer;
  if (buffer.m_dwCount == 0) return out;
  out.m_dSum = -buffer.m_dSum;
  // Negation reverses the order, so the extremes change places: measurements 0.01 and 0.03 have
  // minimum 0.01 and maximum 0.03, which become -0.03 and -0.01. The count is unaffected.
  out.m_dMinimum = -buffer.m_dMaximum;
  out.m_dMaximum = -buffer.m_dMinimum;
  return out;
}

}  // namespace

void CExcavatorMachinePositionCalculator::OnGyroSlopeRecord(const CGrunoDualChannelData& record) {
  if (!m_bGyroSwitch) return;
  // Channel A is the pitch and B the roll before the mounting's mapping.
  double pitch = record.m_dChannelA, roll = record.m_dChannelB;
  CAveragingDoubleBuffer pitchAverage = record.m_averageA, rollAverage = record.m_averageB;
  m_gyroMapping.Map(pitch, roll, [](double v) { return Negated(v); });
  m_gyroMapping.Map(pitchAverage, rollAverage, [](const CAveragingDoubleBuffer& b) { return Negated(b); });
  // Built before publishing so that the diagnostics show pitch and roll after the mounting's
  // mapping, not the raw channels.
  CPitchRollSensorData slope(kGyroSlopeComponent, pitch, roll,
                             static_cast<BYTE>(m_config.m_dimensions.m_nBodySensorOrientation), record.GetStatus(),
                             record.GetTimeStamp());
  slope.m_pitchAverage = pitchAverage;
  slope.m_rollAverage = rollAverage;
  if (PublishAveragedSensorDiagnostics(slope)) {
    slope.m_eUpdatedChannel = CPitchRollSensorData::eBoth;
    if (record.m_averageA.m_dwCount == 0 && record.m_averageB.m_dwCount == 0) return;
    MergePitchRoll(m_gyroAveraged, slope);
    OnAveragedReading();
    return;
  }
  slope.m_eUpdatedChannel = 2;
  MergePitchRoll(m_gyro, slope);
}

void CExcavatorMachinePositionCalculator::OnLaserReceiverRecord(const CLiftSensorData& record) {
  if (PublishAveragedSensorDiagnostics(record)) {
    m_laserAveraged.SetStatus(eSensorDataAveraged);
    m_laserAveraged.m_average = record.m_average;
    if (auto multi = dynamic_cast<const CLiftWithMultiAverageSensorData*>(&record))
      m_laserAveraged.m_binnedAverage = multi->m_binnedAverage;
    return;
  }
  // The laser calculator and the live record are updated before the trigger test, so a cycle
  // started by this record already works with it.
  if (m_pLaser) m_pLaser->OnLaserReading(record);
  m_laserLive = record;
  if (IsCycleTrigger(record)) CalculateAndPublish(record.GetTimeStamp());
}

void CExcavatorMachinePositionCalculator::OnGPSPositionData(const CGPSPositionData& record) {
  if (PublishAveragedSensorDiagnostics(record)) {
    OnAveragedReading();
    // An average over too few measurements is left out; with 10 required, a record of 9 changes
    // neither the stored averages nor the completion flag.
    if (record.m_average.m_dwCount < m_dwRequiredCount) return;
    // While the first receiver has no component number yet, whatever arrives is taken as the
    // master's.
    const bool master = record.GetComponentId() == GetGNSS().GetFirst().GetComponentId() ||
                        GetGNSS().GetFirst().GetComponentId() == CSensorData::kNoKind;
    if (master) {
      m_masterAveraged = record;
      // The pair is complete once both antennas have enough measurements, whichever finishes
      // first; a single-sensor machine does not wait for the second.
      m_bGNSSAveragedComplete =
          m_slaveAveraged.m_average.m_dwCount >= m_dwRequiredCount || m_config.m_facts.m_bSingleSensor;
    } else {
      m_slaveAveraged = record;
      m_bGNSSAveragedComplete = m_masterAveraged.m_average.m_dwCount >= m_dwRequiredCount;
    }
    return;
  }
  CMachinePositionCalculator::OnGPSPositionData(record);
  PublishAntennaPair();
  if (IsCycleTrigger(record)) CalculateAndPublish(record.GetTimeStamp());
}

void CExcavatorMachinePositionCalculator::OnTotalStationReading(const CQYJSensorData& record) {
  if (PublishAveragedSensorDiagnostics(record)) {
    OnAveragedReading();
    if (record.m_averager.GetCount() < m_dwRequiredCount) return;
    m_totalStationAveraged = record;
    m_bTotalStationAveragedComplete = true;
    return;
  }
  OnTotalStationRecord(record);
  if (record.GetStatus() == eSensorDataValid) OnTotalStationReadingReceived(record);
  if (IsCycleTrigger(record)) CalculateAndPublish(record.GetTimeStamp());
}

// ---- Dimension step ----

void CExcavatorMachinePositionCalculator::OnConfigurationChanged() {
  const CExcavatorConfiguration fresh = ReadConfiguration();
  m_config.m_dimensions.m_dHalfBoomPivotWidth = fresh.m_dimensions.m_dHalfBoomPivotWidth;
  m_config.m_dimensions.m_dCounterweightDistance = fresh.m_dimensions.m_dCounterweightDistance;
}

// Derives the fixed geometry from a fresh configuration, which has to be in m_config before the
// steps read it. The order counts: m_dBucketAngle must be set before LoadTiltGeometry uses it, and
// m_dDGB before LoadSensorOffsets hands it to the bucket encoder converter.
void CExcavatorMachinePositionCalculator::LoadMachineDimensions() {
  if (m_collaborators.pSettings) m_collaborators.pSettings->Rebind();
  m_config = ReadConfiguration();
  // A laser-augmented excavator gets its laser augmentation calculator with its first dimension
  // step; later steps keep the one it has.
  if (m_config.m_facts.m_bLaserAugmentation && !m_pLaser)
    SetLaserAugmentation(MakeLaserAugmentation(!m_config.m_facts.m_bDualAntenna));
  const CExcavatorDimensions& d = m_config.m_dimensions;
  m_dBucketAngle = BucketTriangleAngle(m_config.m_bucket.LengthGJ, m_config.m_bucket.LengthGI);
  LoadTiltGeometry();
  LoadInternalAngleDGB();
  LoadSensorOffsets();
  if (d.m_nBodySensorType == 0 && m_bodySensorCalibration) {
    m_bodySensorCalibration(CPitchRollSensorData(44, d.m_dBodyPitchCalibration, d.m_dBodyRollCalibration,
                                                 static_cast<BYTE>(d.m_nBodySensorOrientation), eSensorDataNoData, 0));
  }
  if (m_config.m_facts.m_bBackhoeWithExtendableStick) LoadEStickGeometry();
  m_dCabRotationZero = d.m_dCabRotationZero;
}

// Finds the foot of the perpendicular from J onto the line through K along u, and keeps its
// distance and direction from G. Both results are cleared first, so a bucket of style 2 or one
// with a missing length leaves them absent instead of keeping the previous bucket's.
void CExcavatorMachinePositionCalculator::LoadTiltGeometry() {
  m_dTiltPointDistance = m_dTiltPointAngle = kNoValue;
  const CExcavatorBucketValues& b = m_config.m_bucket;
  if (b.TiltMechanismStyle == 2 || !Has(m_dBucketAngle)) return;
  const double a = BucketTriangleAngle(b.Length_Gj, b.Length_Gi);
  if (!Has(a) || !Has(b.Length_jk) || !Has(b.TiltAxisAngleAdjustment) || !Has(b.LengthGJ)) return;
  // In the bucket's side plane, G at the origin, points as (first, second).
  const double alpha = a - kHalfPi;
  const double beta = b.TiltAxisAngleAdjustment - alpha;
  const double gamma = kPi - a;
  const double delta = WrapAngle(beta, -kPi);
  const double jk = b.Length_jk;
  const double kx = jk * std::sin(delta), ky = jk * std::cos(delta) - b.Length_Gj;
  const double ux = jk * std::cos(delta), uy = -jk * std::sin(delta);
  const double phi = WrapAngle(m_dBucketAngle + gamma, -kPi);
  const double jx = b.LengthGJ * std::sin(phi), jy = b.LengthGJ * std::cos(phi);
  const double uu = ux * ux + uy * uy;
  // The projection of K to J on u, in multiples of u. With K at (0, 0.2), u = (0.5, 0) and J at
  // (0.4, 0.1) it is 0.2 / 0.25 = 0.8, and the foot lands at (0.4, 0.2). If jk is 0, u is the zero
  // vector and the foot is K whatever the factor.
  const double factor = uu == 0 ? 1 : ((jx - kx) * ux + (jy - ky) * uy) / uu;
  const double tx = kx + factor * ux, ty = ky + factor * uy;
  m_dTiltPointDistance = std::sqrt(tx * tx + ty * ty);
  m_dTiltPointAngle = WrapAngle(std::atan2(tx, ty) - gamma, 0);
}

// The angles around G make a full turn, and DGB is what the others leave: the triangle angles at G
// opposite BJ, FH and DF, a right angle, and the arcsine of HGExtension over GJ. With parts of
// 1.0, 0.9, 0.5 and 0.1 the sum is about 4.071, leaving 2.212.
void CExcavatorMachinePositionCalculator::LoadInternalAngleDGB() {
  const CExcavatorDimensions& d = m_config.m_dimensions;
  const double parts[] = {Ang(d.BJCalibration, d.BG, d.GJCalibration), Ang(d.FH, d.HGCalibration, d.FGCalibration),
                          Ang(d.DF, d.FGCalibration, d.DG),
                          Has(d.HGExtension) && Has(d.GJCalibration) && d.GJCalibration != 0 &&
                                  std::fabs(d.HGExtension / d.GJCalibration) <= 1
                              ? std::asin(d.HGExtension / d.GJCalibration)
                              : kNoValue};
  bool present = true;
  double sum = kHalfPi;
  for (double part : parts) {
    present = present && Has(part);
    // An absent part spoils the sum, but present is false by then and the sum goes unused.
    sum += part;
  }
  if (present) {
    m_dDGB = WrapAngle(kTwoPi - sum, 0);
  } else {
    WriteTraceIfEnabled(Trace(eTraceWarning), "Internal angle DGB couldn't be calculated!");
    m_dDGB = kDefaultDGB;
  }
  WriteTraceIfEnabled(Trace(eTraceInfo), "Internal angle DGB = %.15lg degrees", Degrees(m_dDGB));
}

// Computes zero offsets for the fitted arm sensors. The results are cleared first, so after a
// change of sensor type the offsets of the former type cannot linger.
void CExcavatorMachinePositionCalculator::LoadSensorOffsets() {
  const CExcavatorDimensions& d = m_config.m_dimensions;
  const bool va = m_config.m_facts.m_bHasVABoom;
  // Bits 1, 2, 4 and 8 stand for boom, stick, linkage and VA boom. Without a VA boom the highest
  // is masked off: 0xB becomes 0x3.
  const unsigned bits = d.m_uInvertBits & (va ? 0xFu : 0x7u);
  m_dBoomOffset = m_dVABoomOffset = m_dStickOffset = m_dLinkageOffset = kNoValue;
  m_dModuleBoomOffset = m_dModuleStickOffset = m_dBucketEncoderOffset = kNoValue;
  m_dLinkageAngleAtD = kNoValue;
  m_pEncoder.reset();
  CArmSensorCalibration& c = *m_pCalibration;
  if (d.m_nArmSensorType == 1) {
    if (va) {
      m_dBoomOffset = c.SensorZeroOffset(d.m_boomVAObservations, "Boom", d.AB1, bits & 1);
      m_dVABoomOffset = c.SensorZeroOffset(d.m_vaBoomObservations, "VA Boom", d.B1B, bits & 8);
    } else {
      // AB is negated only if present, because a negated kNoValue would no longer be recognised as
      // absent.
      m_dBoomOffset = c.SensorZeroOffset(d.m_boomObservations, "Boom", Has(d.AB) ? -d.AB : kNoValue, bits & 1);
    }
    m_dStickOffset = c.SensorZeroOffset(d.m_stickObservations, "Stick", d.BG, bits & 2) + kPi;
    m_dLinkageOffset = c.SensorZeroOffset(d.m_bucketObservations, "Linkage", d.DF, bits & 4);
  } else if (d.m_nArmSensorType == 2) {
    const double ed = Has(d.ED) ? d.ED : d.DF;
    m_dModuleBoomOffset = c.ModuleBoomOffset(d.m_moduleBoomObservations, d.AB);
    m_dModuleStickOffset = c.ModuleStickOffset(d.m_moduleStickObservations, d.AB, d.BG);
    // The longest ram the calibration accepts is CD + DF, as in the calibration dialog, so that the
    // offset the machine runs on is the one the operator saw there.
    m_dBucketEncoderOffset =
        c.ModuleBucketEncoderOffset(d.m_moduleBucketObservations, Has(d.CD) && Has(d.DF) ? d.CD + d.DF : kNoValue);
    m_dLinkageAngleAtD = LinkCalibrationAngle(d.CD, ed, d.DF, d.DG, d.CECalibration, d.FGCalibration);
    // The converter needs the bucket's GH length, so without a selected bucket m_pEncoder stays
    // null.
    if (m_config.m_bBucketSelected) {
      m_pEncoder = std::make_unique<CBucketEncoderAngleConverter>(100000, d.BG, d.CD, ed, 0, m_dLinkageAngleAtD, d.DF,
                                                                  d.DG, d.FH, m_config.m_bucket.LengthGH, m_dDGB);
    }
  }
}

// Solves the triangle whose sides are the retracted BG, the extension range and the extended BG.
// The model starts out with the retracted length, which is what remains if a measure-up is absent
// or rejected.
void CExcavatorMachinePositionCalculator::LoadEStickGeometry() {
  const CExcavatorDimensions& d = m_config.m_dimensions;
  m_eStick = CEStickModel();
  m_eStick.m_dRetracted = d.BG;
  m_eStick.m_dEffectiveLength = d.BG;
  const double bg = d.BG, e = d.m_dEStickExtended, r = d.m_dEStickRange;
  if (!Has(bg) || !Has(e) || !Has(r)) return;
  const double ratio = e / (r + bg);
  // The squared height of the triangle over the line of extension. With BG 2.5, range 1 and
  // extended 3.4 the ratio is 3.4 / 3.5 = 0.97, the part along the line is 4.31 / 2 = 2.155 and h2
  // is 6.25 - 4.644 = 1.606.
  const double h2 = bg * bg - std::pow(e * e - r * r - bg * bg, 2) / (4 * r * r);
  // Inside the accepted ratios a short extension range can still leave no triangle (h^2 < 0, or
  // R = 0): such a measure-up is as invalid as one outside them.
  if (!(ratio > 0.9 && ratio < 1.0) || !(r != 0) || !(h2 >= 0)) {
    // The comparisons above are written negated, so NaN, which a range of 0 can produce, is
    // rejected too.
    WriteTraceIfEnabled(Trace(eTraceError),
                        "The E-Stick measureup values are not valid.\nThe extended B-G measurement should be slightly "
                        "less than the sum of the retracted B-G measurement and the measured extension range.");
    return;
  }
  m_eStick.m_bEnabled = true;
  m_eStick.m_dPerpendicular = std::sqrt(h2);
  m_eStick.m_dAlong = std::sqrt(std::max(bg * bg - h2, 0.0));
  m_eStick.m_dAngle = std::asin(std::clamp(m_eStick.m_dPerpendicular / bg, -1.0, 1.0));
  const double retracted = d.m_dEStickRetractedCalibration, extended = d.m_dEStickExtendedCalibration;
  if (Has(retracted) && Has(extended) && extended != retracted) {
    // Makes reading * scale + offset run from 0 when retracted to the full range when extended.
    // Calibration readings 0.2 and 0.7 with a range of 1 give scale 2 and offset -0.4. Equal
    // readings would divide by zero and are skipped above.
    m_eStick.m_dScale = r / (extended - retracted);
    m_eStick.m_dOffset = -retracted * r / (extended - retracted);
  }
}

namespace {

// The registry entries of one mast's measure-up.
struct CMeasureUpEntries {
  const CRegEntryID &mast, &mastOffset, &boomPivot, &bucketTip, &centreOfRotation, &pitch, &roll;
};

void LoadMeasureUp(const CMeasureUpEntries& e, CHexMeasureUp* r) {
  CKelvorRegKey* key = GetSectionKey(ESection::eDimensions);
  // Without the section the caller's measure-up is left as it was.
  if (!key) return;
  r->Mast = key->GetCoord(e.mast);
  r->MastOffset = key->GetCoord(e.mastOffset);
  r->BoomPivotRHS = key->GetCoord(e.boomPivot);
  r->BucketTipCentre = key->GetCoord(e.bucketTip);
  r->CentreOfRotation = key->GetCoord(e.centreOfRotation);
  r->Pitch = ReadDouble(ESection::eDimensions, e.pitch);
  r->Roll = ReadDouble(ESection::eDimensions, e.roll);
}

}  // namespace

void CExcavatorMachinePositionCalculator::LoadLeftMeasureUp(CHexMeasureUp* r) const {
  using namespace regid::Dimensions;
  // The entries are matched to the fields by position, and as they share one type a swapped pair
  // would compile unnoticed.
  LoadMeasureUp({LeftMeasureupMast, LeftMeasureupMastOffset, LeftMeasureupBoomPivotRHS, LeftMeasureupBucketTipCentre,
                 LeftMeasureupCentreOfRotation, LeftMeasureupPitch, LeftMeasureupRoll},
                r);
}

void CExcavatorMachinePositionCalculator::LoadRightMeasureUp(CHexMeasureUp* r) const {
  using namespace regid::Dimensions;
  LoadMeasureUp(
      {RightMeasureupMast, RightMeasureupMastOffset, RightMeasureupBoomPivotRHS, RightMeasureupBucketTipCentre,
       RightMeasureupCentreOfRotation, RightMeasureupPitch, RightMeasureupRoll},
      r);
}

// ---- Heartbeat ----

void CExcavatorMachinePositionCalculator::DoPeriodicProcessing(DWORD now) {
  if (m_collaborators.pSettings) m_collaborators.pSettings->Rebind();
  CMachinePositionCalculator::DoPeriodicProcessing(now);
  const int method = m_collaborators.pSettings ? m_collaborators.pSettings->GetVerticalGuidanceMethod() : -1;
  // The method is tested before the limiter, so IsDue is not called while another guidance method
  // is active. Without settings the method is -1, which is outside the range.
  if (method >= 12 && method <= 15 && m_fastMethodLimiter.IsDue(now)) CalculateAndPublish(now);
  // Unsigned subtraction keeps the age right when the tick count wraps: a point from 0xFFFFFFF0
  // seen at 0x10 is 32 ms old.
  if (!IsCoordInvalid(m_catcherPoint) && now - m_dwCatcherPointTime > kCatcherPointLifeMs) {
    m_catcherPoint = GetInvalidCoord();
  }
}

void CExcavatorMachinePositionCalculator::PublishMachinePosition(const std::shared_ptr<CMachinePosition>& position,
                                                                 const CMachinePositionStatus& status) {
  if (!m_bDefaultArmAngle) {
    CMachinePositionCalculator::PublishMachinePosition(position, status);
    return;
  }
  // A bucket tip made of a default arm angle is not where the bucket is: it goes out marked not
  // valid and stays out of the position history, whatever the accuracy classes allow.
  CMachinePositionStatus unusable = status;
  // Changed in a copy, as the status belongs to the caller. The position object is passed on as it
  // is, so receivers have to judge it by the status.
  unusable.SetAccuracy(CMachinePositionStatus::kNoPosition, CMachinePositionStatus::kNoPosition);
  CMachinePositionCalculator::PublishMachinePosition(position, unusable);
}
