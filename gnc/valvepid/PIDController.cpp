/*
 * Turns position errors into valve drive entries. LoadSettings has to run before the first Update:
 * it reads the settings, loads the calibration, lets Configure choose gains and deadband for the
 * valve and sensor kind, and resets the running state. Each Update corrects the error with the
 * Smith predictor, decides on hold or deadband, adds a proportional and a derivative term and maps
 * the sum through the calibration. That output also feeds the predictor and so shapes the next
 * correction. The lift and tilt classes supply their own gains and deadband test.
 */
#include "gnc/valvepid/PIDController.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <sstream>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/CANPayloads.h"
#include "SharedLib/bus/payloads/ValvePayloads.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/can/DebugCANFrame.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/RootSections.h"

namespace {

namespace C = regid::Controls;

// A speed this large, or above the maximum below, counts as 0 instead of being clamped, so the
// speed-dependent part of the derivative gain drops out.
constexpr float kNoSpeed = 1e38f;
constexpr float kMaximumSpeed = 36;
// Measurements may stop: after this many control periods without a newer one the valve rests.
constexpr double kStalePeriods = 3;

void Info(const char* format, int a, int b) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, format, a, b);
}

// Gains are stored as fixed point with seven fractional bits: a raw 192 gives 1.5.
float Gain(DWORD raw) { return static_cast<float>(raw) / 128.0f; }
float SignedGain(LONG raw) { return static_cast<float>(raw) / 128.0f; }

std::string SerialLineOf(const CKelvorRegKey& controls, const CRegEntryID& id) {
  // The auxiliary module's entry exists only where a machine can have one.
  if (!controls.FindEntry(id)) return FormatSerialLine(nullptr, 0);
  // Held in a local so that the bytes stay alive while the line is formatted from them.
  const CRegistryBlob blob = controls.GetBlob(id);
  return FormatSerialLine(blob.GetData(), static_cast<size_t>(blob.GetSize()));
}

}  // namespace

// A key that is absent leaves the struct's defaults in place. The machine type has to be read
// first, because it decides further down which sets of gains are read at all.
CValvePIDSettings ReadValvePIDSettings(const CRegistry& registry) {
  CValvePIDSettings s;
  const CKelvorRegKey* machine = registry.GetMachineRegKey();
  const CKelvorRegKey* application = registry.GetMachineApplicationRegKey();
  const CKelvorRegKey* c = registry.GetControlsRegKey();
  if (machine) s.m_nMachineType = machine->GetByte(regid::Machine::MachineType);
  if (application) {
    const int mast = application->GetByte(regid::MachineApplication::MastSensorType);
    const int system = application->GetByte(regid::MachineApplication::SystemType);
    s.m_bLaserMachine = mast == 4 || mast == 5 || IsLaserAugmentedSystemType(system);
    // The KV83 pitch sensor (device entry 27) and the KV835 cross slope sensor (28).
    const CDeviceSet used = application->GetDeviceSet(regid::MachineApplication::UsedDevices);
    s.m_bLaserDeadbandSensors = used.Contains(27) || used.Contains(28);
  }
  if (!c) return s;
  using S = CValvePIDSettings;
  // This table and the cutoffs below are indexed by the derivative set enumerators, the same ones
  // Configure uses to pick a set. Their order must change together.
  const CRegEntryID* thresholds[S::kDerivativeSets] = {
      &C::QYJDervGainMinThreshold_05Nov2007, &C::QYJKV755DervGainMinThreshold_05Nov2007,
      &C::GPSKV755DervGainMinThreshold_05Nov2007, &C::KV755DervGainMinThreshold_05Nov2007,
      &C::GPSDervGainMinThreshold_05Nov2007};
  const CRegEntryID* cutoffs[S::kDerivativeSets] = {
      &C::QYJDervGainFilterCutoffFreq_05Nov2007, &C::QYJKV755DervGainFilterCutoffFreq_05Nov2007,
      &C::GPSKV755DervGainFilterCutoffFreq_05Nov2007, &C::KV755DervGainFilterCutoffFreq_05Nov2007,
      &C::GPSDervGainFilterCutoffFreq_05Nov2007};
  const bool type24or36 = IsGraderFamilyType(s.m_nMachineType);
  for (int i = 0; i < S::kDerivativeSets; ++i) {
    // The skipped sets keep their defaults; their keys are read for the grader family only.
    if (!type24or36 && (i == S::eQYJKV755 || i == S::eGPSKV755)) continue;
    s.m_bDerivativeThreshold[i] = c->GetByte(*thresholds[i]);
    s.m_dDerivativeCutoff[i] = c->GetDouble(*cutoffs[i]);
  }
  s.m_bDerivativeGainScaler = c->GetByte(C::DerivativeGainScaler_05Nov2007);
  const CRegEntryID* latencies[S::kSmithSets] = {
      &C::KV755SensorLatency_05Nov2007, &C::QYJKV755SensorLatency_05Nov2007, &C::QYJSensorLatency_05Nov2007,
      &C::GenericKV755SensorLatency_05Nov2007, &C::GenericSensorLatency_05Nov2007};
  const CRegEntryID* smithCutoffs[S::kSmithSets] = {
      &C::KV755SensorFilterCutoff_05Nov2007, &C::QYJKV755SensorFilterCutoff_05Nov2007,
      &C::QYJSensorFilterCutoff_05Nov2007, &C::GenericKV755SensorFilterCutoff_05Nov2007,
      &C::GenericSensorFilterCutoff_05Nov2007};
  for (int i = 0; i < S::kSmithSets; ++i) {
    // Saturates instead of wrapping: 70000 becomes 65535, where a bare cast would give 4464.
    s.m_wSmithLatency[i] = static_cast<WORD>(std::min<DWORD>(c->GetULong(*latencies[i]), 0xFFFF));
    s.m_dSmithCutoff[i] = c->GetDouble(*smithCutoffs[i]);
  }
  s.m_bAccelerationFilterLength = c->GetByte(C::BladeAccelerationFilterLength_05Nov2007);
  s.m_dSmithRaiseGain = c->GetDouble(C::SmithPredictorRaiseGain_05Nov2007);
  s.m_dSmithLowerGain = c->GetDouble(C::SmithPredictorLowerGain_05Nov2007);
  s.m_dwHydraulicPrimerValue = c->GetULong(C::HydraulicPrimerValue_05Nov2007);
  s.m_bValveSensitivity = c->GetByte(C::ValveSensitivity);

  struct CLiftKeys {
    const CRegEntryID *raiseKp, *lowerKp, *raiseStatic, *lowerStatic, *raiseDynamic, *lowerDynamic;
  };
  // One row for each lift set, in enumerator order. Within a row the keys follow CLiftKeys, raise
  // before lower, so swapping two of them would silently exchange gains.
  const CLiftKeys lifts[S::kLiftSets] = {
      {&C::PropGainRaiseLiftQYJ_05Nov2007, &C::PropGainLowerLiftQYJ_05Nov2007, &C::StaticDervGainRaiseLiftQYJ_05Nov2007,
       &C::StaticDervGainLowerLiftQYJ_05Nov2007, &C::DynamicDervGainRaiseLiftQYJ_05Nov2007,
       &C::DynamicDervGainLowerLiftQYJ_05Nov2007},
      {&C::PropGainRaiseLiftQWK_05Nov2007, &C::PropGainLowerLiftQWK_05Nov2007, &C::StaticDervGainRaiseLiftQWK_05Nov2007,
       &C::StaticDervGainLowerLiftQWK_05Nov2007, &C::DynamicDervGainRaiseLiftQWK_05Nov2007,
       &C::DynamicDervGainLowerLiftQWK_05Nov2007},
      {&C::PropGainRaiseLiftKV755_05Nov2007, &C::PropGainLowerLiftKV755_05Nov2007,
       &C::StaticDervGainRaiseLiftKV755_05Nov2007, &C::StaticDervGainLowerLiftKV755_05Nov2007,
       &C::DynamicDervGainRaiseLiftKV755_05Nov2007, &C::DynamicDervGainLowerLiftKV755_05Nov2007},
      {&C::PropGainRaiseLiftGeneric_05Nov2007, &C::PropGainLowerLiftGeneric_05Nov2007,
       &C::StaticDervGainRaiseLiftGeneric_05Nov2007, &C::StaticDervGainLowerLiftGeneric_05Nov2007,
       &C::DynamicDervGainRaiseLiftGeneric_05Nov2007, &C::DynamicDervGainLowerLiftGeneric_05Nov2007},
      {&C::PropGainRaiseLiftLaser_05Nov2007, &C::PropGainLowerLiftLaser_05Nov2007,
       &C::StaticDervGainRaiseLiftLaser_05Nov2007, &C::StaticDervGainLowerLiftLaser_05Nov2007,
       &C::DynamicDervGainRaiseLiftLaser_05Nov2007, &C::DynamicDervGainLowerLiftLaser_05Nov2007}};
  for (int i = 0; i < S::kLiftSets; ++i) {
    // The KV755 lift set is read for the grader family only and the laser set for other machines
    // only. This agrees with the lift Configure, which picks the laser set just outside that
    // family.
    if (i == S::eLiftKV755 && !type24or36) continue;
    if (i == S::eLiftLaser && type24or36) continue;
    const CLiftKeys& k = lifts[i];
    s.m_lift[i] = {Gain(c->GetULong(*k.raiseKp)),           Gain(c->GetULong(*k.lowerKp)),
                   SignedGain(c->GetLong(*k.raiseStatic)),  SignedGain(c->GetLong(*k.lowerStatic)),
                   SignedGain(c->GetLong(*k.raiseDynamic)), SignedGain(c->GetLong(*k.lowerDynamic))};
  }
  s.m_fMinQYJLiftVelocity = static_cast<float>(c->GetULong(C::MinQYJLiftVelocity_05Nov2007));
  s.m_fMinQWKLiftVelocity = static_cast<float>(c->GetULong(C::MinQWKLiftVelocity_05Nov2007));
  s.m_fMinGPSLiftVelocity = static_cast<float>(c->GetULong(C::MinGPSLiftVelocity_05Nov2007));
  s.m_fMinLaserLiftVelocity = static_cast<float>(c->GetULong(C::MinLaserLiftVelocity_05Nov2007));
  if (type24or36) {
    s.m_fLeftSideshiftKp = Gain(c->GetULong(C::LeftSideshiftPropGain_05Nov2007));
    s.m_fRightSideshiftKp = Gain(c->GetULong(C::RightSideshiftPropGain_05Nov2007));
    s.m_bHorizontalDeadband = c->GetByte(C::HorizontalDeadband_05Nov2007);
    // Integer division drops the remainder: a stored 25 gives 2, and a value below 10 gives no
    // deadband. The horizontal deadband above is taken undivided.
    s.m_bKV755LiftDeadband = c->GetByte(C::KV755LiftDeadband_05Nov2007) / 10;
  }
  s.m_bQYJLiftDeadband = c->GetByte(C::QYJLiftDeadband_05Nov2007) / 10;
  s.m_bLaserLiftDeadband = c->GetByte(C::LaserLiftDeadband_05Nov2007) / 10;
  s.m_bGPSLiftDeadband = c->GetByte(C::GPSLiftDeadband__05Nov2007) / 10;
  s.m_bInDeadbandCountLimit = c->GetByte(C::InDeadbandCountLimit_05Nov2007);
  s.m_dHysteresisRatio = c->GetDouble(C::HysteresisDeadbandRatio_05Nov2007);
  s.m_fSPIntegrationMinLiftVelocity = static_cast<float>(c->GetULong(C::SPIntegrationMinLiftVelocity_05Nov2007));
  s.m_fSPIntegrationMinTiltVelocity = static_cast<float>(c->GetULong(C::SPIntegrationMinTiltVelocity_05Nov2007));
  s.m_dwMinTiltVelocity = c->GetULong(C::MinTiltVelocity_05Nov2007);
  // The two zeros are the dynamic derivative gains, which tilt does not have.
  s.m_tilt[S::eTiltKV755] = {Gain(c->GetULong(C::PropGainRaiseTiltKV755_05Nov2007)),
                             Gain(c->GetULong(C::PropGainLowerTiltKV755_05Nov2007)),
                             SignedGain(c->GetLong(C::DervGainRaiseTiltKV755_05Nov2007)),
                             SignedGain(c->GetLong(C::DervGainLowerTiltKV755_05Nov2007)),
                             0,
                             0};
  s.m_tilt[S::eTiltGeneric] = {Gain(c->GetULong(C::PropGainRaiseTiltGeneric_05Nov2007)),
                               Gain(c->GetULong(C::PropGainLowerTiltGeneric_05Nov2007)),
                               SignedGain(c->GetLong(C::DervGainRaiseTiltGeneric_05Nov2007)),
                               SignedGain(c->GetLong(C::DervGainLowerTiltGeneric_05Nov2007)),
                               0,
                               0};
  s.m_bGPSTiltDeadband = c->GetByte(C::GPSTiltDeadband_05Nov2007);
  s.m_bLaserTiltDeadband = c->GetByte(C::LaserTiltDeadband_05Nov2007);
  s.m_strSerialLine = SerialLineOf(*c, C::ValveModuleSerialNumber);
  s.m_strAuxSerialLine = SerialLineOf(*c, C::AuxValveModuleSerialNumber);
  if (const CKelvorRegKey* common = registry.GetCommonApplicationRegKey())
    s.m_bAllowAnyValveSerialNumber = common->GetBool(regid::CommonApplication::AllowAnyValveSerialNumber);
  return s;
}

// Fills in only the services the caller left empty, so a caller can replace one and keep the rest.
// The defaults fetch the registry at each call and not here, so it may be set up after the
// controller is made.
CValvePIDServices CompleteValvePIDServices(CValvePIDServices services) {
  if (!services.settings)
    services.settings = [] {
      const CRegistry* registry = GetRegistry();
      return registry ? ReadValvePIDSettings(*registry) : CValvePIDSettings();
    };
  if (!services.loadCalibration)
    services.loadCalibration = [](int valve, CValveCalibrationData* record, LONG* time) {
      CRegistry* registry = GetRegistry();
      if (!registry) {
        // The outputs get defined values even on failure: an empty table and time 0.
        record->Clear();
        *time = 0;
        return false;
      }
      return registry->GetValveCalibration(valve, record, time);
    };
  if (!services.saveCalibration)
    services.saveCalibration = [](int valve, const CValveCalibrationData& record, LONG time) {
      CRegistry* registry = GetRegistry();
      return registry && registry->SetValveCalibration(valve, record, time);
    };
  if (!services.now) services.now = [] { return GetCurrentTickCount(); };
  if (!services.debugFramesEnabled) services.debugFramesEnabled = [] { return false; };
  // Answers no by default, so a table from another valve module is refused unless the caller
  // supplies this service.
  if (!services.developerAccessOpen) services.developerAccessOpen = [] { return false; };
  if (!services.autoControlsState) services.autoControlsState = [](int) { return 0u; };
  return services;
}

// A period that is not finite or is below 10 ms falls back to 100 ms, and a long one is cut to 10
// s: 5 gives 100, 20000 gives 10000. The predictor is handed the limited value, so m_dPeriod must
// be declared ahead of m_smith in the class.
CPIDController::CPIDController(int valve, double periodMs, int sensorKind, CValvePIDServices services)
    : m_services(CompleteValvePIDServices(std::move(services))),
      m_dPeriod(std::isfinite(periodMs) && periodMs >= 10 ? std::min(periodMs, 10000.0) : 100),
      m_nSensorKind(sensorKind),
      m_bValve(static_cast<BYTE>(valve)),
      m_smith(m_calibration, m_dPeriod) {
  m_calibration.Clear();
}

// The order matters. Logging the calibration prints a serial line taken from the settings,
// Configure works from the settings too, and the reset comes last so that the next Update seeds
// the freshly configured filter.
void CPIDController::LoadSettings(bool logCalibration) {
  m_settings = m_services.settings();
  LoadCalibration(logCalibration);
  Configure();
  Reset();
}

void CPIDController::LoadCalibration(bool log) {
  CValveCalibrationData record;
  LONG time = 0;
  // Whatever a failed load left in the record is dropped, so the controller ends up with an empty
  // table and never with part of one.
  if (!m_services.loadCalibration(m_bValve, &record, &time)) {
    record.Clear();
    time = 0;
  }
  record.UpdateMaxima();
  m_calibration = record;
  m_nCalibrationTime = time;
  if (log) {
    std::string text;
    WriteCalibrationTable(text);
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s", text.c_str());
  }
}

// Swaps the table alone: gains, deadband, filter and predictor state carry on as they were.
int CPIDController::ReloadCalibration(bool log) {
  LoadCalibration(log);
  return HasCalibration() ? kCalibrated : kNotCalibrated;
}

void CPIDController::SaveCalibration() { m_services.saveCalibration(m_bValve, m_calibration, m_nCalibrationTime); }

const std::string& CPIDController::SerialLine() const {
  // The sideshift in automatic runs on the auxiliary valve module.
  const bool aux = m_bValve == eAuxValveBit && (m_services.autoControlsState(0) & eAuxValveBit);
  return aux ? m_settings.m_strAuxSerialLine : m_settings.m_strSerialLine;
}

void CPIDController::WriteCalibrationTable(std::string& text) const {
  std::ostringstream out;
  WriteValveCalibrationSection(out, m_bValve, SerialLine(), static_cast<time_t>(m_nCalibrationTime), m_calibration);
  text += out.str();
}

// Local time, with month and day unpadded but hour and minute in two digits: month 3, day 7 at
// 09:05 ends in 37_0905 after the year.
std::string CPIDController::GetCalibrationFileTimeStamp() const {
  const time_t time = static_cast<time_t>(m_nCalibrationTime);
  std::tm local{};
  localtime_r(&time, &local);
  char text[48];
  std::snprintf(text, sizeof text, "%d%d%d_%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min);
  return text;
}

// Replaces the live table only on success and otherwise hands the reader's result back. Nothing is
// stored here; that takes a separate SaveCalibration.
int CPIDController::LoadCalibrationFromFile(std::istream& file, int version) {
  const std::string& serial = SerialLine();
  // Taking another module's table is a developer's override only.
  const bool allowAny = m_settings.m_bAllowAnyValveSerialNumber && m_services.developerAccessOpen();
  // Read into a copy: the live table changes only when the whole section has loaded.
  CValveCalibrationData record = m_calibration;
  time_t time = static_cast<time_t>(m_nCalibrationTime);
  const std::streampos start = file.tellg();
  int result = ReadTable(file, version, serial, allowAny, "valve calibration file", &record, &time);
  if (result == eValveSectionLoaded && allowAny) {
    // Find out whether the override was used, so that each use is on record.
    std::istringstream probe;
    // A stream that cannot tell its position is not probed, since there would be no way back to
    // the section's start.
    if (start != std::streampos(-1)) {
      // Reading the last section can leave the end-of-file and fail flags set, and tellg would
      // then return -1.
      file.clear();
      const std::streampos end = file.tellg();
      file.seekg(start);
      std::string line;
      std::getline(file, line);
      // Files with Windows line endings keep a carriage return after getline, which would make a
      // matching serial line look foreign.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line != serial)
        WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                            "Controls | Valve %d calibration of another valve module loaded (%s)", m_bValve,
                            line.c_str());
      // Puts the stream back behind the section, so the caller can go on reading from there.
      file.seekg(end);
    }
  }
  if (result != eValveSectionLoaded) return result;
  m_calibration = record;
  // The maxima are derived from the entries and have to be renewed whenever the table is replaced.
  m_calibration.UpdateMaxima();
  m_nCalibrationTime = static_cast<LONG>(time);
  return result;
}

// Forgets the control state but keeps the measurement and call times. Update relies on this when
// measurements go stale: if the times were cleared too, the same old measurement would count as
// new on the next call and the valve would be driven again.
void CPIDController::Reset() {
  m_smith.Reset();
  m_fProportionalInput = 0;
  m_bFastUpdate = false;
  m_fFiltered = 0;
  m_fPreviousFiltered = 0;
  m_bInDeadbandCount = 0;
  m_bDeadbandLatch = false;
  m_bFirstStep = true;
}

void CPIDController::Neutral(CValveDriveEntry& entry) const {
  entry.m_nDirection = 1;
  entry.m_nDrive = 0;
  entry.m_nReserved = 0;
}

// Scales the proportional and derivative terms alike. Without a bound setting the factor is 1 and
// the gains act unchanged.
double CPIDController::ValveSpeed() const { return m_valveSpeed.IsBound() ? m_valveSpeed.GetValue() : 1; }

// Returns false only when there is no calibration. True does not mean that the valve moves: an
// unusable error, stale measurements, a hold or the deadband all give true with a neutral entry.
bool CPIDController::Update(DWORD time, float error, float speed, bool hold, bool noDeadband, CValveDriveEntry& entry) {
  const DWORD now = m_services.now();
  // Once set, the flag stays until the next Reset; a single call less than 50 ms after the
  // previous one is enough.
  if (m_bCalledBefore && now - m_dwPreviousCall < 50) m_bFastUpdate = true;
  m_bCalledBefore = true;
  m_dwPreviousCall = now;
  // Done before the first return, so no path can leave the caller with an old drive.
  Neutral(entry);
  const float magnitude = std::fabs(speed);
  m_fSpeed = (!std::isfinite(magnitude) || magnitude >= kNoSpeed || magnitude > kMaximumSpeed) ? 0 : magnitude;
  if (!HasCalibration()) return false;
  if (!std::isfinite(error)) {
    // Nothing to steer by: the valve rests and the model starts again.
    Reset();
    m_fLastOutput = 0;
    return true;
  }
  // The signed difference copes with a wrapping time stamp: 5 after 0xFFFFFFFB is 10 ms newer. An
  // equal or older stamp is not taken as a new measurement.
  if (!m_bMeasuredBefore || static_cast<int32_t>(time - m_dwPreviousMeasurement) > 0) {
    // The elapsed time carries half a period on top of the gap: 100 ms between measurements at a
    // 100 ms period gives 150. The derivative term divides by this value and checks its range.
    if (m_bMeasuredBefore)
      m_nElapsed = static_cast<int>(static_cast<int32_t>(time - m_dwPreviousMeasurement) + m_dPeriod / 2);
    m_bMeasuredBefore = true;
    m_dwPreviousMeasurement = time;
    // Staleness is judged on the controller's own clock, not on the measurement's stamp. At a 100
    // ms period the valve rests once more than 300 ms have passed without a newer measurement.
    m_dwLastNewMeasurementClock = now;
  } else if (now - m_dwLastNewMeasurementClock > kStalePeriods * m_dPeriod) {
    // The same measurement again, and for too long: the last drive must not run on.
    Reset();
    m_fLastOutput = 0;
    return true;
  }
  m_bHold = hold;
  m_bNoDeadband = noDeadband;
  // The model's latest position already includes motion that the delayed one does not show yet.
  // Taking the difference off the error keeps the controller from commanding the same motion
  // twice: error 10, delayed 2 and latest 5 leave 7.
  const float delayed = m_smith.GetDelayedPosition();
  const float latest = m_smith.GetLatestPosition();
  m_fInputError = error;
  m_fCorrectedError = error + (delayed - latest);
  m_fAbsCorrectedError = std::fabs(m_fCorrectedError);
  // An error of exactly zero uses the raise gains.
  const bool raise = m_fCorrectedError >= 0;
  m_fKp = raise ? m_fRaiseKp : m_fLowerKp;
  const float staticKd = raise ? m_fRaiseStaticKd : m_fLowerStaticKd;
  const float dynamicKd = raise ? m_fRaiseDynamicKd : m_fLowerDynamicKd;
  // The speed-dependent part is capped at three quarters of the proportional gain, and a negative
  // static gain cannot pull the sum below 0. With static 0.5, dynamic 0.2, speed 10 and Kp 2, the
  // part of 2 is cut to 1.5 and Kd becomes 2.
  m_fKd = std::max(0.0f, staticKd + std::min(dynamicKd * m_fSpeed, 0.75f * m_fKp));
  if (m_services.debugFramesEnabled()) {
    PublishDebugFrame(m_bValve == eLeftValveBit ? 0x18FFFF05 : 0x18FFFF06, m_fKp, m_fKd);
    PublishDebugFrame(0x18FFFF10, m_fSpeed, 0);
  }
  // Has to come before ComputeOutput, which uses the active flag, the proportional input and the
  // filtered error set here. The first-step flag is cleared after both, because the filter seeding
  // depends on it.
  UpdateState();
  ComputeOutput(entry);
  m_bFirstStep = false;
  return true;
}

void CPIDController::UpdateState() {
  m_bActive = true;
  // A hold freezes the filter and the deadband state where they are; ComputeOutput then gives no
  // drive because the controller is inactive.
  if (m_bHold) {
    m_bActive = false;
    return;
  }
  m_fProportionalInput = GetError();
  m_fFiltered = GetFilteredError();
  // Makes the first derivative zero, as there is no earlier value to compare with.
  if (m_bFirstStep) m_fPreviousFiltered = m_fFiltered;
  if (IsInDeadband()) {
    m_bActive = false;
    // The latch limits the notification to the step that enters the deadband. Leaving it is
    // announced once in the same way, and valves other than left and right announce nothing.
    if (m_bDeadbandLatch) return;
    if (m_bDeadbandNotification) {
      if (m_bValve == eLeftValveBit) PublishDeadbandChange(4);
      if (m_bValve == eRightValveBit) PublishDeadbandChange(6);
    }
    m_bDeadbandLatch = true;
  } else if (m_bDeadbandLatch) {
    if (m_bDeadbandNotification) {
      if (m_bValve == eLeftValveBit) PublishDeadbandChange(5);
      if (m_bValve == eRightValveBit) PublishDeadbandChange(7);
    }
    m_bDeadbandLatch = false;
  }
}

float CPIDController::GetFilteredError() {
  // Starting the filter at the current error avoids a ramp up from zero, which the derivative term
  // would take for motion.
  if (m_bFirstStep)
    ResetLowPassFilter(&m_derivativeFilter, m_fCorrectedError);
  else
    ApplyLowPassFilter(&m_derivativeFilter, m_fCorrectedError);
  return static_cast<float>(GetLowPassOutput(m_derivativeFilter));
}

float CPIDController::GetProportionalTerm() const {
  if (m_fProportionalInput == 0) return 0;
  return static_cast<float>(ValveSpeed() * m_fKp * m_fProportionalInput);
}

float CPIDController::GetDerivativeTerm() {
  // With an elapsed time outside 11 to 999 ms the term is 0, and the previous filtered error is
  // kept for the next comparison.
  if (m_nElapsed <= 10 || m_nElapsed >= 1000) return 0;
  float delta = m_fFiltered - m_fPreviousFiltered;
  // A change within the threshold counts as none, yet the previous value still moves on below. A
  // slow creep therefore does not add up until it passes the threshold.
  if (std::fabs(delta) <= m_fDerivativeThreshold) delta = 0;
  m_fPreviousFiltered = m_fFiltered;
  // Elapsed time is in milliseconds, so the factor 1000 makes this a rate per second. A change of
  // 3 over 150 ms with Kd 2 and valve speed 1 gives 40.
  return static_cast<float>(ValveSpeed() * m_fKd * delta / m_nElapsed * 1000);
}

void CPIDController::ComputeOutput(CValveDriveEntry& entry) {
  Neutral(entry);
  const float p = GetProportionalTerm();
  // Called even while inactive, because it also moves the previous filtered error along. Otherwise
  // the first step out of the deadband would see all the change since entering it as one jump.
  const float d = GetDerivativeTerm();
  float c = 0;
  if (m_bActive) {
    c = p + d;
    // Lifts a small demand to the minimum and keeps its sign: with a minimum of 5, -2 becomes -5.
    // Zero stays zero, so a resting valve is not started.
    if (c != 0 && std::fabs(c) < m_fMinimumOutput) c = std::copysign(m_fMinimumOutput, c);
    if (!std::isfinite(c)) c = 0;
  }
  // Demands below the integration minimum still drive the valve but are modelled as no motion. The
  // predictor is updated on resting steps too, so it is given the current time at each one.
  const float modelled = std::fabs(c) < m_fSPIntegrationMinVelocity ? 0.0f : c;
  m_smith.Update(modelled, static_cast<double>(m_services.now()));
  if (c != 0) {
    const auto [direction, command] = m_calibration.CommandForDemand(c);
    entry.m_nDirection = direction;
    entry.m_nDrive = command;
  }
  m_fLastOutput = c;
  if (m_services.debugFramesEnabled()) {
    const bool left = m_bValve == eLeftValveBit;
    PublishDebugFrame(left ? 0x18FFFF01 : 0x18FFFF02, m_fInputError, c);
    PublishDebugFrame(left ? 0x18FFFF03 : 0x18FFFF04, p, d);
  }
}

// The lift and tilt versions set the gains and the raw deadband first and call this last. It
// scales m_bDeadband in place, so running it again without them would apply the sensitivity twice.
void CPIDController::Configure() {
  using S = CValvePIDSettings;
  int set = -1;
  switch (m_nSensorKind) {
    case 1:
    case 8:
    case 9: set = S::eGPS; break;
    case 2: set = S::eKV755; break;
    case 3:
    case 6: set = S::eQYJ; break;
    case 4: set = S::eGPSKV755; break;
    case 5:
    case 7: set = S::eQYJKV755; break;
  }
  m_dDerivativeCutoff = 0;
  if (set >= 0) {
    m_fDerivativeThreshold = m_settings.m_bDerivativeThreshold[set];
    m_dDerivativeCutoff = m_settings.m_dDerivativeCutoff[set];
  }
  const BYTE s = m_settings.m_bValveSensitivity;
  // The sensitivity acts as a cube around 50, where the factor is 1. At 100 it is 3.375, so a
  // deadband of 4 becomes 13 after truncation. A setting of 0 removes the deadband.
  const double scale = s != 0 ? std::pow(s / 100.0 + 0.5, 3) : 0;
  m_bDeadband = static_cast<BYTE>(std::clamp(m_bDeadband * scale, 0.0, 255.0));
  Info("Controls | New deadband for valve %d is: %d", m_bValve, m_bDeadband);

  // Dozers call their valves lift and tilt, other machines left and right, as the valve speed
  // dialog does; another valve keeps the key it had.
  const bool dozer = IsDozerFamilyType(m_settings.m_nMachineType);
  const char* speedKey = nullptr;
  switch (m_bValve) {
    case eLeftValveBit:
      speedKey = dozer ? "Machine.Controls.LiftValveSpeed_3D" : "Machine.Controls.LeftValveSpeed_3D";
      break;
    case eRightValveBit:
      speedKey = dozer ? "Machine.Controls.TiltValveSpeed_3D" : "Machine.Controls.RightValveSpeed_3D";
      break;
    case eAuxValveBit: speedKey = "Machine.Controls.AuxValveSpeed_3D"; break;
  }
  if (speedKey) {
    // The old binding is dropped before the new lookup, so the speed of a former key is not
    // carried over.
    m_valveSpeed = {};
    m_valveSpeed.Find(store::GetAppSettings(), speedKey);
  }

  WORD latency = 0;
  double cutoff = 0;
  // Kinds 6 and 7, and on laser machines also the kinds without a case of their own, stay at -1
  // and run the predictor with latency 0 and cutoff 0.
  int smith = -1;
  switch (m_nSensorKind) {
    case 2: smith = S::eSmithKV755; break;
    case 3: smith = S::eSmithQYJ; break;
    case 4: smith = S::eSmithGenericKV755; break;
    case 5: smith = S::eSmithQYJKV755; break;
    case 6:
    case 7: break;
    default:
      if (!IsLaserMachine()) smith = S::eSmithGeneric;
  }
  if (smith >= 0) {
    latency = m_settings.m_wSmithLatency[smith];
    cutoff = m_settings.m_dSmithCutoff[smith];
  }
  // The primer value is divided by ten and then limited to 255: 3000 gives 300 and is passed on as
  // 255.
  m_smith.Configure(latency, cutoff, m_settings.m_bAccelerationFilterLength,
                    static_cast<int>(std::min<DWORD>(m_settings.m_dwHydraulicPrimerValue / 10, 255)),
                    m_settings.m_dSmithRaiseGain, m_settings.m_dSmithLowerGain);
  // The last argument is the sampling rate in hertz: a 100 ms period gives 10. The filter matches
  // its cutoff only if Update is called at that period.
  InitialiseLowPassFilter(&m_derivativeFilter, m_dDerivativeCutoff, 1000.0 / m_dPeriod);
}

void CPIDController::PublishDebugFrame(DWORD id, float first, float second) const {
  CCANFrame frame;
  frame.id = id;
  frame.extended = 1;
  frame.length = 8;
  frame.time = m_services.now();
  // The eight data bytes are two floats in the host's byte order; a reader of the frame has to
  // unpack them the same way.
  std::memcpy(frame.data, &first, 4);
  std::memcpy(frame.data + 4, &second, 4);
  (new CMessage<CDebugCANFrame_Internal>(MakePooled<CDebugCANFrame_Internal>(frame)))->Publish();
}

void CPIDController::PublishDeadbandChange(unsigned value) const {
  using CDeadbandMessage = CSimpleMessage<EDeadbandStatusChange, unsigned int>;
  (new CMessage<CDeadbandMessage>(
       MakePooled<CDeadbandMessage>(CDeadbandMessage{static_cast<EDeadbandStatusChange>(value), 0u})))
      ->Publish();
}

void CLiftPIDController::Configure() {
  using S = CValvePIDSettings;
  const CValvePIDSettings& s = m_settings;
  // For the auxiliary valve raise stands for left and lower for right. Only the proportional gains
  // and the deadband are set here.
  if (m_bValve == eAuxValveBit) {
    m_fRaiseKp = s.m_fLeftSideshiftKp;
    m_fLowerKp = s.m_fRightSideshiftKp;
    m_bDeadband = s.m_bHorizontalDeadband;
  } else if (m_bValve == eLeftValveBit || m_bValve == eRightValveBit) {
    BYTE b = 0;
    switch (m_nSensorKind) {
      case 1:
      case 4:
        b = (IsLaserMachine() || s.m_bLaserDeadbandSensors) ? s.m_bLaserLiftDeadband : s.m_bGPSLiftDeadband;
        break;
      case 3:
      case 5:
      case 6:
      case 7: b = s.m_bQYJLiftDeadband; break;
    }
    // The scale applies to the static derivative gains only; the dynamic ones are taken as they
    // are.
    auto take = [this](const S::CGains& g, float scale) {
      m_fRaiseKp = g.m_fRaiseKp;
      m_fLowerKp = g.m_fLowerKp;
      m_fRaiseStaticKd = g.m_fRaiseStaticKd * scale;
      m_fLowerStaticKd = g.m_fLowerStaticKd * scale;
      m_fRaiseDynamicKd = g.m_fRaiseDynamicKd;
      m_fLowerDynamicKd = g.m_fLowerDynamicKd;
    };
    switch (m_nSensorKind) {
      case 3:
        take(s.m_lift[S::eLiftQYJ], 1);
        m_fMinimumOutput = s.m_fMinQYJLiftVelocity;
        break;
      case 6:
        take(s.m_lift[S::eLiftQWK], 1);
        m_fMinimumOutput = s.m_fMinQWKLiftVelocity;
        break;
      case 2:
      case 4:
      case 5:
      case 7:
        take(s.m_lift[S::eLiftKV755], 1);
        // Kinds 4, 5 and 7 may already have a deadband from the switch above, and the wider one
        // wins: 4 against 6 gives 6. Kind 2 comes here with 0.
        b = std::max<BYTE>(b, IsType24Or36() ? s.m_bKV755LiftDeadband : 0);
        break;
      default:
        if (IsLaserMachine() && !IsType24Or36()) {
          // The scaler acts as a cube around 50: 50 leaves the static derivative gains alone, 25
          // cuts them to an eighth and 100 makes them eight times as large.
          const float ratio = s.m_bDerivativeGainScaler / 50.0f;
          take(s.m_lift[S::eLiftLaser], ratio * ratio * ratio);
          m_fMinimumOutput = s.m_fMinLaserLiftVelocity;
        } else {
          take(s.m_lift[S::eLiftGeneric], 1);
          m_fMinimumOutput = s.m_fMinGPSLiftVelocity;
        }
    }
    m_bDeadband = b;
  }
  m_fSPIntegrationMinVelocity = s.m_fSPIntegrationMinLiftVelocity;
  CPIDController::Configure();
}

// The error has to stay within the deadband for a number of steps in a row before the valve rests;
// with a limit of 3 that is the third step. One step outside starts the count again.
bool CLiftPIDController::IsInDeadband() {
  if (m_fAbsCorrectedError > m_bDeadband) {
    m_bInDeadbandCount = 0;
    m_bHysteresisLatch = false;
    return false;
  }
  const BYTE limit = m_settings.m_bInDeadbandCountLimit;
  if (m_bInDeadbandCount < 255) ++m_bInDeadbandCount;
  bool result = false;
  // While the deadband is switched off the count keeps rising, so the deadband can take effect on
  // the first step after it is switched on again.
  if (!m_bNoDeadband && m_bInDeadbandCount >= limit) {
    m_bInDeadbandCount = limit;
    result = true;
  }
  const double ratio = m_settings.m_dHysteresisRatio;
  if (ratio == 0) return result;
  if (!result) {
    m_bHysteresisLatch = false;
    return false;
  }
  // With hysteresis the valve rests only once the error has come down to the inner band, and then
  // stays at rest up to the full deadband. For deadband 10 and ratio 0.5, an error of 8 still
  // drives, 5 latches, 8 now rests and 11 releases.
  if (m_fAbsCorrectedError <= m_bDeadband * ratio) m_bHysteresisLatch = true;
  return m_bHysteresisLatch;
}

void CTiltPIDController::LoadSettings(bool logCalibration) {
  // Only the low byte of the setting is used: 300 gives 44.
  m_fMinimumOutput = static_cast<float>(m_services.settings().m_dwMinTiltVelocity & 0xFF);
  CPIDController::LoadSettings(logCalibration);
}

void CTiltPIDController::Configure() {
  using S = CValvePIDSettings;
  const CValvePIDSettings& s = m_settings;
  switch (m_nSensorKind) {
    case 2: m_bDeadband = 2; break;
    case 8: m_bDeadband = s.m_bLaserTiltDeadband; break;
    case 9: m_bDeadband = s.m_bGPSTiltDeadband; break;
    // With a deadband of 0 only an error of exactly zero counts as inside.
    default: m_bDeadband = 0;
  }
  const S::CGains& g = s.m_tilt[m_nSensorKind == 2 ? S::eTiltKV755 : S::eTiltGeneric];
  m_fRaiseKp = g.m_fRaiseKp;
  m_fLowerKp = g.m_fLowerKp;
  m_fRaiseStaticKd = g.m_fRaiseStaticKd;
  m_fLowerStaticKd = g.m_fLowerStaticKd;
  // The blade speed therefore has no influence on the tilt gains.
  m_fRaiseDynamicKd = 0;
  m_fLowerDynamicKd = 0;
  m_fSPIntegrationMinVelocity = s.m_fSPIntegrationMinTiltVelocity;
  CPIDController::Configure();
}

// Takes effect on the first step inside, with neither count nor hysteresis, and does not consult
// the flag that switches the deadband off.
bool CTiltPIDController::IsInDeadband() {
  if (m_fAbsCorrectedError > m_bDeadband) {
    m_bInDeadbandCount = 0;
    return false;
  }
  return true;
}

// The side shift controller takes no valve number, so the one passed in is ignored for it. A kind
// outside the enumeration gives null.
std::unique_ptr<CValvePIDController> MakeValvePIDController(EValveControllerKind kind, int valve, double periodMs,
                                                            int sensorKind, CValvePIDServices services) {
  switch (kind) {
    case EValveControllerKind::eLift:
      return std::make_unique<CLiftPIDController>(valve, periodMs, sensorKind, std::move(services));
    case EValveControllerKind::eTilt:
      return std::make_unique<CTiltPIDController>(valve, periodMs, sensorKind, std::move(services));
    case EValveControllerKind::eSideShift:
      return std::make_unique<CSideShiftPIDController>(periodMs, sensorKind, std::move(services));
  }
  return nullptr;
}

void RegisterValvePIDControllers(CValvePIDServices services) {
  // The factory keeps its own copy of the services and gives each controller another, so the
  // caller's object need not outlive this call.
  SetValveControllerFactory([services](EValveControllerKind kind, int valve, double interval, int model) {
    return MakeValvePIDController(kind, valve, interval, model, services);
  });
}
