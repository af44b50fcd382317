/*
 * Collects machine positions, compaction readings, settings and interface events into tagged
 * production records, built up in memory and handed to a file job at intervals. Message handlers
 * and the Update methods only set values on the change actions in m_actions; RecordCycle, driven
 * by position messages, writes time and changed values once something differs. A file begins with
 * WriteStartBlock, which repeats the time and the current values so that it can be read by itself,
 * and ends in FlushOutput. TakeUpWriteStatus then collects the job's result on the thread's loop
 * and starts the transfer queue. DefineTags has to run before values are set, because the actions
 * are null until then.
 */
#include "Kelvor/reporting/ProductionReportingThread.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/position/PositionHistory.h"
#include "NavigationEngineLib/avoidance/AvoidanceZone.h"
#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/FileCreateJob.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/units/Utilities.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/sensors/CompactionMessages.h"
#include "host/kernel/Tick.h"
#include "host/win/WinError.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/MachineSections.h"
#include "settings/schema/SensorSections.h"

namespace reporting {

namespace {

namespace C = regid::Coverage;
namespace P = regid::Production;
using namespace CPassFile;

// Seven days of 86,400,000 ms.
constexpr DWORD kWeekMs = 604800000;
constexpr ULONGLONG kGNSSEpochUnixSeconds = 315964800;  // 1980-01-06 00:00 UTC
// One above the highest code MapGear has in its table, so no real gear can be mistaken for it.
constexpr int kNoGear = 13;

void Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Text beyond 1023 characters is cut. The finished text goes on through "%s", so a percent sign
// inside a machine name or path is not taken as a format again.
void Log(int level, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  WriteCategoryTrace(GetDefaultTraceCategory(), level, "%s", text);
}

// A compaction reading or compactor field: the two markers mean none.
int32_t CompactionValue(int32_t raw) {
  // Only the low 16 bits count, so -1 becomes 0xFFFF and -2 becomes 0xFFFE, and both give
  // kNoCompaction; 350 stays 350.
  const uint32_t word = static_cast<uint16_t>(raw);
  return word == 0xFFFF || word == 0xFFFE ? kNoCompaction : static_cast<int32_t>(word);
}

// The codes do not follow the order of the modes (4 gives 4, but 5 gives 2). Modes below 3 and
// unknown ones give 0, the same value FeedPosition uses when a position has no GNSS details.
uint32_t MapFixMode(int mode) {
  switch (mode) {
    case 3: return 1;
    case 4: return 4;
    case 5: return 2;
    case 6: return 3;
    case 7: return 7;
    case 8: return 8;
    default: return 0;
  }
}

uint32_t MapGear(int gear) {
  static constexpr uint32_t kCodes[] = {11, 10, 9, 8, 2, 0, 1, 4, 5, 6, 7, 12};  // gears -5..6
  // The index is the gear plus 5: gear -1 reads entry 4 and gives 2, gear 0 reads entry 5 and
  // gives 0, gear 1 reads entry 6 and gives 1. The range test has to come first, since other gears
  // would read outside the table.
  return gear >= -5 && gear <= 6 ? kCodes[gear + 5] : kNoGear;
}

// The week and millisecond of the week of the system clock; week 1000 when it cannot be read.
void ReadGNSSClock(DWORD* week, DWORD* timeOfWeek) {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  DWORD seconds = 0;
  // A clock set before the epoch is treated like an unreadable one, because the unsigned
  // subtraction below would wrap to a huge week number.
  if (!SystemTimeToUnixTime(now, &seconds) || seconds < kGNSSEpochUnixSeconds) {
    *week = 1000;
    *timeOfWeek = 0;
    return;
  }
  // Milliseconds since 1980 need 64 bits; 32 bits would overflow after about 49.7 days. A clock
  // 604,801.5 seconds after the epoch gives week 1 and 1500 ms.
  const ULONGLONG ms = (seconds - kGNSSEpochUnixSeconds) * 1000ULL + now.wMilliseconds;
  *week = static_cast<DWORD>(ms / kWeekMs);
  *timeOfWeek = static_cast<DWORD>(ms % kWeekMs);
}

}  // namespace

// The services are moved into m_services and m_files takes its publisher from there, so m_services
// has to be declared before m_files in the class. The body also depends on its order: machine
// type, compactor and GNSS flags first, then the tags that depend on them, then first values, and
// the dictionary is finalised last.
CProductionReportingThread::CProductionReportingThread(HANDLE startEvent, DWORD featureMask,
                                                       SProductionReportingServices services)
    : CThreadedModule(startEvent),
      m_dwMask(featureMask),
      m_services(std::move(services)),
      m_files(m_services.m_publishRequest) {
  m_dwLatency = ReadUShort(ESection::eProduction, P::KZQLatency);
  m_files.SetSendingEnabled(ReadBool(ESection::eProduction, P::SendFilesToServer));
  // The setting is in seconds: 300 gives 300,000 ms, and the largest 16-bit setting still fits a
  // DWORD.
  m_dwFlushMs = 1000u * ReadUShort(ESection::eProduction, P::FileFlushRateSeconds);
  Log(eTraceInfo, "Production reporting flush rate set to %dms", static_cast<int>(m_dwFlushMs));
  m_nMachineType = ReadMachineType();
  m_bCompactor = IsCompactorFamily();
  m_nCompactionMode = IsCompactionVariant1() ? 1 : IsCompactionVariant2() ? 2 : 0;
  m_bGNSS = IsGNSSSystem();
  DefineTags();

  UpdateMapStatus();
  m_avoidance->SetValue(0);
  UpdateAccuracy();
  // These actions exist only for controls found configured in DefineTags, hence the null test.
  for (auto* control : {&m_leftLift, &m_rightLift, &m_sideshift, &m_lift, &m_tilt})
    if (*control) (*control)->SetValue(0);
  UpdateTargets();
  UpdateDesign();
  // The gear starts at kNoGear as both last and current value. Until a real gear arrives,
  // m_bGearKnown keeps it out of the start blocks.
  m_gear->PresetLastValue(kNoGear);
  m_gear->SetValue(kNoGear);

  m_serial.SetText(ControlBoxSerialText());
  m_version.SetText(m_services.m_strVersion + "-44572");
  m_machineType.SetInteger(m_nMachineType);
  m_sensorType.SetInteger(m_nCompactionMode);
  // The two compaction modes keep their thresholds in different settings; a machine with neither
  // mode gets 0.
  m_jumpThreshold.SetInteger(m_nCompactionMode == 1   ? ReadUShort(ESection::eCoverage, C::RMVDecouplingThreshold)
                             : m_nCompactionMode == 2 ? ReadUShort(ESection::eCoverage, C::JumpDecouplingThreshold)
                                                      : 0);
  ChooseMachineId();
  m_writer.FinaliseDictionary();
}

// The worker thread uses m_pHistory, so it must have ended before the history client is released.
// After a normal EndThread the client is already gone and CloseHistory does nothing.
CProductionReportingThread::~CProductionReportingThread() {
  EndThreadBeforeDestruction();
  CloseHistory();
}

// What is defined depends on the feature mask, the machine type and the controls present, and
// actions that are not wanted stay null, so their users test them. Gear, direction, ground, map
// status, minimum elevation and avoidance are created unconditionally and are used without a test;
// making one of them optional means adding tests to its users.
void CProductionReportingThread::DefineTags() {
  CWriter& w = m_writer;
  const auto spacing = [] { return ReadDouble(ESection::eCoverage, C::TerrainRecordSpacing); };
  const auto unsignedTag = [this](int type, int32_t key, const char* name) {
    return CUnsignedIntegerValueChangeAction::Create(m_actions, m_writer, type, key, name);
  };
  m_startup = w.DefineTag("STARTUP", eNoValue, 10);
  m_shutdown = w.DefineTag("SHUTDOWN", eNoValue, 10);
  const bool positions = m_dwMask & kPositions;
  if (positions) {
    m_left = CPositionChangeAction::Create(m_actions, w, spacing(), "LEFT", "EASTING", "NORTHING", "ELEVATION");
    m_right = CPositionChangeAction::Create(m_actions, w, spacing(), "RIGHT", "EASTING", "NORTHING", "ELEVATION");
    // Both track points are created together, which is why FeedPosition tests only m_leftTrack
    // before using the pair.
    if (m_nMachineType == eKWOBLTTT) {
      m_leftTrack = CPositionChangeAction::Create(m_actions, w, spacing(), "LEFTTRACK", "EASTINGTRACK", "NORTHINGTRACK",
                                                  "ELEVATIONTRACK");
      m_rightTrack = CPositionChangeAction::Create(m_actions, w, spacing(), "RIGHTTRACK", "EASTINGTRACK",
                                                   "NORTHINGTRACK", "ELEVATIONTRACK");
    }
    if (m_bGNSS) {
      m_gpsMode = unsignedTag(eUnsigned4, 4, "GPS_MODE");
      m_accuracy = unsignedTag(eUnsigned16, 4, "GPS_ACCURACY");
    } else {
      // Without GNSS, a ZWJ_MODE record without a value goes into the start block in place of the
      // GPS tags, and UpdateAccuracy returns at once because m_accuracy is null.
      m_zwjMode = w.DefineTag("ZWJ_MODE", eNoValue, 4);
    }
    m_validPosition = unsignedTag(eUnsigned4, 4, "VALID_POSITION");
    m_age = unsignedTag(eUnsigned4, 0, "AGE");
  }
  if (m_dwMask & kKZQ) m_kzq = CCompactionValueChangeAction::Create(m_actions, w, "KZQ");
  if (m_dwMask & kRMV) m_rmv = CCompactionValueChangeAction::Create(m_actions, w, "RMV");
  if (m_dwMask & kFrequency) m_frequency = CCompactionValueChangeAction::Create(m_actions, w, "FREQ");
  if (m_dwMask & kAmplitude) m_amplitude = CCompactionValueChangeAction::Create(m_actions, w, "AMP");
  if (m_dwMask & kMeasurementRange) m_measurementRange = unsignedTag(eUnsigned4, 4, "MEASRANGE");
  m_gear = unsignedTag(eUnsigned4, 4, "GEAR");
  m_direction = unsignedTag(eUnsigned4, 4, "DIRECTION");
  m_onGround = unsignedTag(eUnsigned4, 4, "ON_GROUND");
  m_bladeOnGround = unsignedTag(eUnsigned4, 4, "BLADE_ON_GROUND");
  m_mapStatus = unsignedTag(eUnsigned8, 4, "MAP_REC_STATUS");
  m_minimumElevation = unsignedTag(eUnsigned8, 4, "MIN_ELEV_MAP");
  m_avoidance = unsignedTag(eUnsigned4, 4, "IN_AVOID_ZONE");
  // Read once, here: a control configured later gets no tag during the life of this object. Bit 4
  // is the left lift or lift, bit 1 the right lift or tilt, bit 2 the sideshift, and
  // UpdateControlStates uses the same bits.
  const unsigned configured = ControlsState(0);
  if (IsGraderFamilyType(m_nMachineType)) {
    if (configured & 4) m_leftLift = unsignedTag(eUnsigned4, 4, "CONTROL_STATE_LEFT_LIFT");
    if (configured & 1) m_rightLift = unsignedTag(eUnsigned4, 4, "CONTROL_STATE_RIGHT_LIFT");
    if (configured & 2) m_sideshift = unsignedTag(eUnsigned4, 4, "CONTROL_STATE_SIDESHIFT");
  }
  if (IsDozerFamilyType(m_nMachineType)) {
    if (configured & 4) m_lift = unsignedTag(eUnsigned4, 4, "CONTROL_STATE_LIFT");
    if (configured & 1) m_tilt = unsignedTag(eUnsigned4, 4, "CONTROL_STATE_TILT");
  }
  if (m_dwMask & kFlags) m_flags = unsignedTag(eUnsigned4, 4, "FLAGS");
  // Two tags share the name TIME and differ in type: a full millisecond of the week, and a 4-bit
  // step in units of 100 ms. WriteTimeRecords picks the one that fits.
  m_timeAbsolute = w.DefineTag("TIME", eUnsigned32, 2);
  m_timeStep = w.DefineTag("TIME", eUnsigned4, 0);
  m_week = w.DefineTag("WEEK", eUnsigned16, 2);
  m_reportingTime = w.DefineTag("REPORTING_TIME", eUnsigned32, 4);
  m_reportingWeek = w.DefineTag("REPORTING_WEEK", eUnsigned16, 4);
  if (m_dwMask & kProofing) {
    m_startProofing = w.DefineTag("START_PROOFING", eNoValue, 4);
    m_endProofingTime = w.DefineTag("END_PROOFING_START_TIME", eUnsigned32, 4);
    m_endProofingWeek = w.DefineTag("END_PROOFING_START_WEEK", eUnsigned16, 4);
    m_proofingOn = w.DefineTag("PROOFING_ON", eNoValue, 4);
  }
  // The three targets are created together, so UpdateTargets can test m_targetKZQ for all of them.
  if (m_dwMask & kTargets) {
    m_targetKZQ = unsignedTag(eUnsigned12, 4, "TARGET_KZQ");
    m_targetPasses = unsignedTag(eUnsigned12, 4, "TARGET_PASSES");
    m_targetThickness = unsignedTag(eUnsigned16, 4, "TARGET_THICKNESS");
  }
  if (m_dwMask & kDesign) m_design = CUnicodeStringChangeAction::Create(m_actions, w, "DESIGN");
  m_serial = w.DefineTag("SERIAL", eNarrowText, 4);
  m_machineIdTag = w.DefineTag("MACHINEID", eNarrowText, 4);
  m_version = w.DefineTag("APPLICATION_VERSION", eNarrowText, 4);
  m_machineType = w.DefineTag("MACHINETYPE", eUnsigned8, 1);
  // On other machines these two tags stay undefined, and WritePlain would report false for them;
  // WriteCompactorIdentity therefore returns early there.
  if (m_bCompactor) {
    m_sensorType = w.DefineTag("COMPACT_SENSOR_TYPE", eUnsigned8, 1);
    m_jumpThreshold = w.DefineTag("RMV_JUMP_THRESHOLD", eUnsigned16, 1);
  }
  m_mapReset = w.DefineTag("MAP_RESET", eNoValue, 5);
}

void CProductionReportingThread::OnSubscribe() {
  SubscribeToMessage<CMachinePosition>(this);
  SubscribeToMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
  SubscribeToMessage<CSimpleMessage<EInterlockState, unsigned int>>(this);
  SubscribeToMessage<CValveDriveContainer>(this);
  SubscribeToMessage<CAvoidanceZoneEntities>(this);
  SubscribeToMessage<CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>>(this);
  SubscribeToMessage<CDeviceHandlerConnectionInfo>(this);
  SubscribeToMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(this);
  SubscribeToMessage<CSimpleMessage<ERASManagerEvent, unsigned int>>(this);
  SubscribeToMessage<CRemovableStorageDeviceEvent>(this);
  SubscribeToMessage<CSimpleMessage<EFileTxCompletionStatus, LONG>>(this);
}

// Undoes OnSubscribe in reverse order. A message type added to one of the two methods belongs in
// the other as well.
void CProductionReportingThread::OnUnsubscribe() {
  UnsubscribeFromMessage<CSimpleMessage<EFileTxCompletionStatus, LONG>>(this);
  UnsubscribeFromMessage<CRemovableStorageDeviceEvent>(this);
  UnsubscribeFromMessage<CSimpleMessage<ERASManagerEvent, unsigned int>>(this);
  UnsubscribeFromMessage<CSimpleMessage<EConfigurationChange, unsigned int>>(this);
  UnsubscribeFromMessage<CDeviceHandlerConnectionInfo>(this);
  UnsubscribeFromMessage<CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>>(this);
  UnsubscribeFromMessage<CAvoidanceZoneEntities>(this);
  UnsubscribeFromMessage<CValveDriveContainer>(this);
  UnsubscribeFromMessage<CSimpleMessage<EInterlockState, unsigned int>>(this);
  UnsubscribeFromMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
  UnsubscribeFromMessage<CMachinePosition>(this);
}

// ---- Trigger values fed by messages ----

void CProductionReportingThread::UpdateMapStatus() {
  // The low seven bits hold the recording mode and bit 0x80 tells that recording is on, which is
  // added only to a mode other than 0. Mode 3 with recording on gives 0x83, mode 0 stays 0.
  const uint32_t mode = ReadByte(ESection::eCoverage, C::TerrainRecordingMode) & 0x7F;
  m_mapStatus->SetValue(mode + (mode != 0 && ReadBool(ESection::eCoverage, C::TerrainRecordingOnStatus) ? 0x80 : 0));
  // The two maps have a hex digit each: 0x10 for terrain only, 0x01 for cut/fill only, 0x11 for
  // both.
  m_minimumElevation->SetValue((ReadBool(ESection::eCoverage, C::TerrainMapMinimumElevationOnly) ? 0x10 : 0) +
                               (ReadBool(ESection::eCoverage, C::CutFillMapMinimumElevationOnly) ? 0x01 : 0));
}

void CProductionReportingThread::UpdateAccuracy() {
  if (!m_accuracy) return;
  const double limit = m_services.m_accuracyLimit ? m_services.m_accuracyLimit() : 0.0;
  // The limit is cut to whole thousandths and held to 14 bits, so that it cannot spill into the
  // mode placed above it. Mode 1 with a limit of 0.5 gives 16384 + 500 = 16884. An infinite limit
  // is clamped, while NaN passes through the clamp and is turned into 0 below.
  const double mm = std::clamp(std::trunc(limit * 1000.0), 0.0, 16383.0);
  m_accuracy->SetValue((static_cast<uint32_t>(ReadByte(ESection::eGPS, regid::GPS::GPSAccuracyCurrentMode)) << 14) +
                       static_cast<uint32_t>(std::isfinite(mm) ? mm : 0));
}

void CProductionReportingThread::UpdateTargets() {
  if (!m_targetKZQ) return;
  m_targetKZQ->SetValue(ReadUShort(ESection::eCoverage, C::CoverageTargetKZQ));
  m_targetPasses->SetValue(ReadByte(ESection::eCoverage, C::CoverageRequiredPasses));
  // Stored in whole thousandths: 0.25 gives 250. Negative and non-finite settings give 0, since
  // they could not be converted to an unsigned number sensibly.
  const double mm = std::trunc(ReadDouble(ESection::eCoverage, C::MaxLiftThickness) * 1000.0);
  m_targetThickness->SetValue(static_cast<uint32_t>(std::isfinite(mm) && mm > 0 ? static_cast<int64_t>(mm) : 0) &
                              0xFFFF);
}

void CProductionReportingThread::UpdateControlStates() {
  if (!m_leftLift && !m_rightLift && !m_sideshift && !m_lift && !m_tilt) return;
  const unsigned inactive = ControlsState(4);
  const unsigned active = ControlsState(3);
  const bool engaged = m_services.m_autoControlEngaged ? m_services.m_autoControlEngaged() : IsAutoControlActive();
  // 0 means the control is in neither set, 1 inactive, 2 active with automatic control engaged, 3
  // active but not engaged. Inactive is tested first and so wins when a bit is in both sets.
  const auto state = [&](unsigned bit) -> uint32_t {
    if (inactive & bit) return 1;
    if (active & bit) return engaged ? 2 : 3;
    return 0;
  };
  if (m_leftLift) m_leftLift->SetValue(state(4));
  if (m_rightLift) m_rightLift->SetValue(state(1));
  if (m_sideshift) m_sideshift->SetValue(state(2));
  if (m_lift) m_lift->SetValue(state(4));
  if (m_tilt) m_tilt->SetValue(state(1));
}

// A query supplied through the services takes the place of the machine's own. DefineTags asks with
// selector 0, UpdateControlStates with 4 for inactive and 3 for active.
unsigned CProductionReportingThread::ControlsState(int selector) const {
  return m_services.m_autoControlsState ? m_services.m_autoControlsState(selector) : QueryControlsState(selector);
}

// Bit 0: the machine is inside a zone; bit 1: it is near one or warned of it.
void CProductionReportingThread::UpdateAvoidance() {
  uint32_t bits = 0;
  if (m_pZones) {
    auto* zones = const_cast<CAvoidanceZoneEntities*>(m_pZones.get());
    // The zone list is walked under its own lock. It is released by hand, so a return added inside
    // the loop would leave it locked. Different zones can set different bits: inside one and near
    // another gives 3.
    zones->GetLock().Lock();
    for (const CAvoidanceZoneEntity* zone : zones->GetZones()) {
      const int state = zone->GetState();
      if (state == CAvoidanceZoneEntity::eInside) bits |= 1;
      if (state == CAvoidanceZoneEntity::eNear || state == CAvoidanceZoneEntity::eWarning) bits |= 2;
    }
    zones->GetLock().Unlock();
  }
  m_avoidance->SetValue(bits);
}

void CProductionReportingThread::UpdateDesign() {
  if (!m_design) return;
  const std::string folder = GetDesignFolderName(false);
  m_design->SetValue(std::u16string(folder.begin(), folder.end()));
}

// ---- Machine ID ----

std::string CProductionReportingThread::ControlBoxSerialText() const {
  return m_services.m_controlBoxSerial ? m_services.m_controlBoxSerial() : GetControlBoxSerial().m_strSerial;
}

// The configured machine name comes first, then the serial number of a sensor, then that of the
// control box. m_nMachineIdDevice keeps the sensor whose serial is wanted, so that the connection
// message can run this again once that sensor appears. It stays 0 when a name is configured or no
// suitable sensor exists, and later connections then change nothing.
void CProductionReportingThread::ChooseMachineId() {
  m_nMachineIdDevice = 0;
  const std::string name = ReadString(ESection::eMachineApplication, regid::MachineApplication::MachineName);
  if (!name.empty()) {
    m_strMachineId = name;
  } else {
    m_strMachineId = ControlBoxSerialText();
    Log(eTraceInfo, "Production reporting - using Control Box S/N (%s) for Machine ID.", m_strMachineId.c_str());
    if (IsExcavatorFamilyType(m_nMachineType)) {
      const int body = GetExcavatorBodySensor();
      m_nMachineIdDevice = body == 0 ? 64 : body == 2 ? 32 : 0;
    } else if (HasBladeCrossSlopeSensor()) {
      m_nMachineIdDevice = 30;
    } else if (HasMainFallSensor()) {
      m_nMachineIdDevice = 33;
    } else if (HasBladePitchSensor()) {
      m_nMachineIdDevice = 31;
    }
    if (m_nMachineIdDevice != 0 && IsDeviceConnected(m_nMachineIdDevice)) {
      if (const auto info = FindDeviceHandlerInfo(m_nMachineIdDevice)) {
        std::vector<std::string> fields;
        // The last '*' field is taken as the sensor's serial number: "AB*2*4711" gives "4711". If
        // it is empty, the control box serial set above stays in use.
        SplitString(info->m_strSoftwareIdentification, '*', &fields, true);
        if (!fields.empty() && !fields.back().empty()) {
          m_strMachineId = fields.back();
          Log(eTraceInfo, "Production reporting - Now using %s sensor S/N (%s) for Machine ID.",
              info->m_strSystemDeviceName.c_str(), m_strMachineId.c_str());
        }
      }
    }
  }
  // This only sets the text. The record is written at the flush, so a file begun under the control
  // box serial carries the sensor serial if that is found before the file ends.
  m_machineIdTag.SetText(m_strMachineId);
}

// ---- History ----

void CProductionReportingThread::OpenHistory(DWORD latency) {
  // The earlier registration is given up first, so a change of latency does not leave a second
  // history client behind.
  CloseHistory();
  m_dwLatency = latency;
  m_pHistory = RegisterHistoryClient(latency, 2 * latency);
}

void CProductionReportingThread::CloseHistory() {
  if (!m_pHistory) return;
  UnregisterHistoryClient(m_pHistory);
  m_pHistory = nullptr;
}

// ---- Records ----

bool CProductionReportingThread::WritePlain(CTagValue& tag) {
  // An undefined tag or a closed writer gives false without marking a write failure; only a failed
  // write sets m_bWriteFailed. Callers that add the result to their own still see false, so
  // optional tags need a test of their definition first.
  if (!tag.GetDefinition() || !m_writer.IsOpen()) return false;
  const bool ok = m_writer.WriteTag(tag);
  if (!ok) m_bWriteFailed = true;
  return ok;
}

bool CProductionReportingThread::WritePlain(CTagValue& tag, int32_t value) {
  tag.SetInteger(value);
  return WritePlain(tag);
}

// The system clock is read only at first use (week 0) or when the tick lies before the last one;
// otherwise time moves on by the tick difference, so setting the clock does not disturb a running
// file. The signed comparison survives the wrap of the 32-bit tick: from 0xFFFFFFF0 to 0x10 is a
// step of 32 ms forwards.
void CProductionReportingThread::AdvanceClock(DWORD tick) {
  if (m_dwWeek == 0 || static_cast<int32_t>(tick - m_dwClockTick) < 0) {
    ReadGNSSClock(&m_dwWeek, &m_dwTimeOfWeek);
  } else {
    m_dwTimeOfWeek += tick - m_dwClockTick;
    // Carries into the next week: 604,799,900 plus 250 becomes 150 of the following week.
    while (m_dwTimeOfWeek >= kWeekMs) {
      m_dwTimeOfWeek -= kWeekMs;
      ++m_dwWeek;
    }
  }
  m_dwClockTick = tick;
}

bool CProductionReportingThread::WriteTimeRecords(DWORD tick) {
  AdvanceClock(tick);
  bool ok = true;
  // Unsigned on purpose of the test below: when the week rolls over or time goes back, the
  // difference wraps to a very large number, n exceeds 15 and an absolute time is written. The sum
  // needs 64 bits, as a step of -20 plus 50 would otherwise wrap to 30 and pass as n = 0.
  const DWORD step = m_dwTimeOfWeek - m_dwLastWrittenTime;
  const DWORD n = static_cast<DWORD>((static_cast<uint64_t>(step) + 50) / 100);  // rounded half up
  if (n <= 15) {
    ok &= WritePlain(m_timeStep, static_cast<int32_t>(n));
    // Moves on by the steps written, not to the true time, so the rounding error does not add up.
    // Records at 140 and 280 ms after a base give steps of 1 and 2, which a reader adds up to 300,
    // the nearest hundred.
    m_dwLastWrittenTime += 100 * n;
  } else {
    ok &= WritePlain(m_timeAbsolute, static_cast<int32_t>(m_dwTimeOfWeek));
    m_dwLastWrittenTime = m_dwTimeOfWeek;
  }
  // The start block has normally written the week already, so this record appears only when the
  // week changes.
  if (!m_bWeekWritten || m_dwWeek != m_dwLastWrittenWeek) {
    ok &= WritePlain(m_week, static_cast<int32_t>(m_dwWeek));
    m_dwLastWrittenWeek = m_dwWeek;
    m_bWeekWritten = true;
  }
  return ok;
}

bool CProductionReportingThread::WriteCompactorIdentity() {
  if (!m_bCompactor) return true;
  // Each record is written whatever became of the one before, in this order.
  const bool type = WritePlain(m_sensorType);
  const bool threshold = WritePlain(m_jumpThreshold);
  return type && threshold;
}

bool CProductionReportingThread::WriteEndOfProofing() {
  // The start of proofing comes from the settings, where TakeOverProofing put it, so it can be
  // written in a later file than the one proofing began in.
  const bool time = WritePlain(m_endProofingTime,
                               static_cast<int32_t>(ReadULong(ESection::eCoverage, C::kCoverageProofingStartGPSTime)));
  const bool week = WritePlain(m_endProofingWeek, ReadUShort(ESection::eCoverage, C::kCoverageProofingStartGPSWeek));
  return time && week;
}

// Time and week are written in full because later TIME steps need a base within the same file.
// With run set, this time also becomes the start of the reporting run and a STARTUP record is
// added; later files of the run repeat the same REPORTING_TIME and REPORTING_WEEK, which ties them
// together.
bool CProductionReportingThread::WriteStartBlock(DWORD tick, bool run) {
  AdvanceClock(tick);
  bool ok = WritePlain(m_timeAbsolute, static_cast<int32_t>(m_dwTimeOfWeek));
  ok &= WritePlain(m_week, static_cast<int32_t>(m_dwWeek));
  m_dwLastWrittenTime = m_dwTimeOfWeek;
  m_dwLastWrittenWeek = m_dwWeek;
  m_bWeekWritten = true;
  if (run) {
    m_dwRunTime = m_dwTimeOfWeek;
    m_dwRunWeek = m_dwWeek;
  }
  ok &= WritePlain(m_reportingTime, static_cast<int32_t>(m_dwRunTime));
  ok &= WritePlain(m_reportingWeek, static_cast<int32_t>(m_dwRunWeek));
  ok &= WriteCompactorIdentity();
  if (m_zwjMode.GetDefinition()) ok &= WritePlain(m_zwjMode);
  if (run) ok &= WritePlain(m_startup);
  if (m_bProofingActive && m_proofingOn.GetDefinition()) ok &= WritePlain(m_proofingOn);
  // Current values are written whether or not they changed, since a reader of this file has not
  // seen the previous one.
  for (const auto& action : m_actions) {
    if (action == m_gear && !m_bGearKnown) continue;
    ok &= action->WriteCurrent();
  }
  // Tells FlushOutput that the buffer is worth a file; without it the next flush would throw the
  // records away.
  m_bRecordsWritten = true;
  if (!ok) m_bWriteFailed = true;
  return ok;
}

// Ends the current file and starts an empty one. False means that the records were lost: no card
// space, no file name, or a record or dictionary that could not be written.
bool CProductionReportingThread::FlushOutput() {
  const auto reopen = [this] {
    m_sink.Clear();
    m_writer.Open(&m_sink, 1, 1, 4);
  };
  // RecordCycle relies on this path to open the writer before the first start block of a run.
  if (!m_bRecordsWritten) {
    Log(eTraceInfo, "Production reporting - ::FlushOutput called but no positions were written.");
    if (m_writer.IsOpen()) m_writer.Close();
    reopen();
    return true;
  }
  // The writer stays open and m_bRecordsWritten stays set, so these records remain in the buffer
  // and go out with a later flush. TakeUpWriteStatus clears the status once the job has reported.
  if (m_lWriteStatus.load() != 0) {
    Log(eTraceError, "Last tagfile write was still in progress, so this one can't be written this time!");
    return true;
  }
  m_bRecordsWritten = false;
  const auto available = [this](ULONGLONG bytes) {
    return m_services.m_storageAvailable ? m_services.m_storageAvailable(bytes) : IsStorageSpaceAvailable(bytes);
  };
  const int records = static_cast<int>(m_writer.GetRecordCount());
  // The low-space warning is given once, guarded by m_bLowCardReported, while the full-card
  // message below comes at each flush that loses records.
  if (!available(kLowCardBytes) && !m_bLowCardReported) {
    Log(eTraceInfo, "Coverage / production file limit warning - %d Bytes card space left", 1024000);
    PublishSimpleUIEvent(138, 0);
    m_bLowCardReported = true;
  }
  // The records are dropped and the buffer restarted, so it does not go on growing while the card
  // is full.
  if (!available(kFullCardBytes)) {
    Log(eTraceError, "%d production file records will be lost, no space on card", records);
    PublishSimpleUIEvent(139, 0);
    m_writer.Close();
    reopen();
    return false;
  }
  SYSTEMTIME utc{};
  GetSystemTime(&utc);
  const std::string name = m_files.MakeFileName(ControlBoxSerialText(), m_strMachineId, utc);
  if (name.empty()) {
    Log(eTraceWarning, "%d records will be lost !! No filename !!", records);
    m_writer.Close();
    reopen();
    return false;
  }
  bool ok = true;
  // Written last, so that the file carries the machine ID valid at the flush, the same one as in
  // its name. The write stands before "&& ok" so that one failure does not skip the remaining
  // records.
  for (CPassFile::CTagValue* identity : {&m_serial, &m_machineIdTag, &m_version, &m_machineType})
    ok = WritePlain(*identity) && ok;
  // A file whose records or dictionary could not all be written is never put on the card.
  ok &= m_writer.Close();
  if (!ok) {
    Log(eTraceError, "FAILED to write to the Production File. Error = %d", static_cast<int>(GetLastError()));
    reopen();
    return false;
  }
  Log(eTraceInfo, "Publishing pass file write. Filename = %s  Size = %d.", name.c_str(), m_sink.GetSize());
  // Set before the job is handed over: a quick job could otherwise report its result first and
  // have it overwritten by the pending mark.
  m_lWriteStatus.store(eWritePending);
  // The job needs its own copy of the bytes, because reopen() clears m_sink below, possibly before
  // the job has run.
  auto* job = new CFileCreateJob(name, const_cast<BYTE*>(m_sink.GetData().data()), static_cast<DWORD>(m_sink.GetSize()),
                                 this, CWriteJob::kCopyBuffer);
  // Only the inline case runs and deletes the job here; otherwise it belongs to whoever it was
  // published to and must not be touched again.
  if (m_bWriteInline) {
    job->Run();
    delete job;
  } else if (m_services.m_publishJob) {
    m_services.m_publishJob(job);
  } else {
    PublishThreadedJob(job);
  }
  reopen();
  return true;
}

// Sets values and writes nothing; RecordCycle decides afterwards whether any change is worth a
// record. A position that is not from a compactor gives kNoCompaction for frequency and amplitude.
void CProductionReportingThread::FeedPosition(const CMachinePosition& position) {
  const auto* compactor = dynamic_cast<const CCompactorMachinePosition*>(&position);
  const int32_t flagsA = compactor ? compactor->m_anCompactionState[0] : 0;
  const int32_t flagsB = compactor ? compactor->m_anCompactionState[1] : 0;
  const auto& status = position.GetStatus();
  const bool gnssData = position.m_bGNSSDetailsPresent != 0;
  if (m_validPosition) m_validPosition->SetValue(status && status->IsHighAccuracy() ? 1 : 0);
  if (m_gpsMode) m_gpsMode->SetValue(gnssData ? MapFixMode(position.m_nLeftPositionType) : 0);
  if (m_age) m_age->SetValue(gnssData ? position.m_bGNSSMode & 0xF : 0);
  if (m_frequency) m_frequency->SetValue(compactor ? CompactionValue(compactor->m_anCompaction[0]) : kNoCompaction);
  if (m_amplitude) m_amplitude->SetValue(compactor ? CompactionValue(compactor->m_anCompaction[1]) : kNoCompaction);

  uint32_t gear = kNoGear;
  if (m_nCompactionMode == 1) {
    // Bit 0x20 tells that the direction bits count; without it the gear stays unknown. The results
    // 1, 0 and 2 are the codes MapGear gives for gears 1, 0 and -1.
    if (flagsA & 0x20) gear = (flagsA & 0x4) ? 1 : (flagsA & 0x8) ? 0 : 2;
  } else {
    gear = MapGear(position.m_nMachineGear);
  }
  // Stays set from the first real gear on, so a later loss of the gear is recorded as kNoGear
  // instead of being left out.
  if (gear != kNoGear) m_bGearKnown = true;
  m_gear->SetValue(gear);

  // The calculator's travel direction: 0 forwards, 1 reverse, anything else unknown.
  const int travel = position.m_nCalculatorState;
  m_direction->SetValue(travel == 0 ? 1 : travel == 1 ? 2 : 3);
  const double bog = position.BOGDetectionValue;
  // The whole part is used, with 0 for negative or non-finite values. A value of 3.7 gives 3 for
  // the blade and 1 for the ground; 6 and above give 6 and 2; anything below 1 gives 0 for both.
  const int s = std::isfinite(bog) && bog < 1e300 && bog > 0 ? static_cast<int>(bog) : 0;
  m_bladeOnGround->SetValue(static_cast<uint32_t>(std::min(s, 6)));
  m_onGround->SetValue(s == 0 ? 0 : s >= 6 ? 2 : 1);

  if (m_flags) {
    uint32_t flags = 0;
    if (m_nCompactionMode == 1) {
      // Three parts are added: 4 for bit 0x10, 1 or 2 for bits 0x1 and 0x2 with 0x1 winning, and 8
      // when 0x20 is missing. State 0x31 gives 4 + 1 = 5, state 0x02 gives 2 + 8 = 10.
      flags = ((flagsA & 0x10) ? 4 : 0) + ((flagsA & 0x1) ? 1 : (flagsA & 0x2) ? 2 : 0) + ((flagsA & 0x20) ? 0 : 8);
    } else if (m_nCompactionMode == 2) {
      flags = (flagsB & 0x10) ? 15 : (flagsB & 0xF);
    }
    m_flags->SetValue(flags);
  }

  if (!m_left) return;
  bool valid = false;
  if (m_bGNSS) {
    // Position types from 3 up count as usable, the same point from which MapFixMode gives a code
    // other than 0. Without GNSS details the accuracy status decides, and a dual receiver needs a
    // usable right side too.
    valid = gnssData ? position.m_nLeftPositionType >= 3 : status && status->IsHighAccuracy();
    if (GetMastSensorType() == eDualGNSS) valid = valid && position.m_nRightPositionType >= 3;
  } else {
    valid = status && status->GetSensorStatus(1) == 1;
  }
  // An invalid position is fed as kNoCoordinate rather than skipped, so the last good point does
  // not go on standing as the current one.
  const C3DCoord none{kNoCoordinate, kNoCoordinate, kNoCoordinate};
  const auto point = [](const C3DCoord& p) {
    const auto clean = [](double v) { return std::isfinite(v) && std::fabs(v) < 1e300 ? v : kNoCoordinate; };
    return C3DCoord{clean(p.x), clean(p.y), clean(p.z)};
  };
  m_left->SetValue(valid ? point(position.LeftPosition) : none);
  m_right->SetValue(valid ? point(position.RightPosition) : none);
  // The two points of a pair are always written together.
  const auto pair = [](CPositionChangeAction& a, CPositionChangeAction& b) {
    if (a.HasChanged() || b.HasChanged()) {
      a.MarkChanged();
      b.MarkChanged();
    }
  };
  pair(*m_left, *m_right);
  if (m_leftTrack) {
    m_leftTrack->SetValue(valid ? point(position.m_fourthPoint) : none);
    m_rightTrack->SetValue(valid ? point(position.m_fifthPoint) : none);
    pair(*m_leftTrack, *m_rightTrack);
  }
}

void CProductionReportingThread::RecordCycle(const CMachinePosition& message) {
  (void)message;
  // Taken over before the reporting test, so proofing can begin and end while reporting is off.
  if (m_bProofingRequested != m_bProofingActive) TakeOverProofing();
  if (!m_bReporting) return;
  // The message only triggers the cycle; the position used comes from the history. With a
  // compaction reading it is looked up at the reading's time stamp, so that the reading is
  // recorded where it was taken and not where the machine is by now.
  DWORD time = GetCurrentTickCount();
  const auto compaction = KeepLatestMessage::GetLatest<CCompactionData>::Get(kCompactionFreshMs);
  if (compaction && compaction->m_dwTimeStamp != 0) {
    time = compaction->m_dwTimeStamp;
    // The sensor's latency sets how far back the history must reach, so a new value registers the
    // client again. It is also saved, and the constructor begins with it next time.
    if (compaction->m_dwLatencyMs != m_dwLatency) {
      OpenHistory(compaction->m_dwLatencyMs);
      WriteUShort(ESection::eProduction, regid::Production::KZQLatency, static_cast<WORD>(m_dwLatency), eLogNever);
    }
  }
  if (!m_pHistory) return;
  const auto position = FindMachinePosition(time, m_pHistory);
  if (!position) return;
  if (m_kzq) m_kzq->SetValue(compaction ? CompactionValue(compaction->m_wFirstValue) : kNoCompaction);
  if (m_rmv) m_rmv->SetValue(compaction ? CompactionValue(compaction->m_wSecondValue) : kNoCompaction);
  FeedPosition(*position);

  // No change means no record, not even a time. The cycles left out are covered by the next time
  // record, which spans the gap.
  bool due = m_bMapResetPending;
  for (const auto& action : m_actions) due = due || action->HasChanged();
  if (!due) return;

  m_bWriteFailed = false;
  const DWORD now = GetCurrentTickCount();
  const DWORD tick = position->GetTimeStamp();
  // 0 means that no file has been started in this run, so a real tick of 0 is stored as 1. The
  // start block writes the current values, which is why this branch has no WriteIfChanged loop.
  if (m_dwLastFileStart == 0) {
    m_dwLastFileStart = now ? now : 1;
    FlushOutput();
    WriteStartBlock(tick, true);
  } else {
    // Time goes first, because the values after it belong to it.
    WriteTimeRecords(tick);
    for (const auto& action : m_actions)
      if (!action->WriteIfChanged()) m_bWriteFailed = true;
  }
  if (m_bMapResetPending) {
    WritePlain(m_mapReset);
    m_bMapResetPending = false;
  }
  // The unsigned difference stays right when the tick wraps. Without a machine ID the flush waits,
  // as MakeFileName would return no name and the records would be lost.
  if (now - m_dwLastFileStart > m_dwFlushMs && !m_strMachineId.empty()) {
    FlushOutput();
    WriteStartBlock(tick, false);
    m_dwLastFileStart = now ? now : 1;
  }
  if (m_bWriteFailed)
    Log(eTraceError, "FAILED to write to the Production File. Error = %d", static_cast<int>(GetLastError()));
}

void CProductionReportingThread::TakeOverProofing() {
  m_bProofingActive = m_bProofingRequested;
  // The start time is stored only if the settings do not already show proofing as running;
  // otherwise the earlier start is kept. AdvanceClock comes first because it brings the time and
  // week stored here up to date.
  if (m_bProofingActive && !ReadBool(ESection::eCoverage, C::CoverageProofingStatus)) {
    AdvanceClock(GetCurrentTickCount());
    WriteULong(ESection::eCoverage, C::kCoverageProofingStartGPSTime, m_dwTimeOfWeek, eLogNever);
    WriteUShort(ESection::eCoverage, C::kCoverageProofingStartGPSWeek, static_cast<WORD>(m_dwWeek), eLogNever);
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    DWORD seconds = 0;
    if (SystemTimeToUnixTime(utc, &seconds))
      if (CKelvorRegKey* key = GetSectionKey(ESection::eCoverage))
        key->SetUInt64(C::CoverageProofingStartTime, seconds, eLogNever);
  }
  // The stored state follows the new active state, whatever it was before.
  WriteBool(ESection::eCoverage, C::CoverageProofingStatus, m_bProofingActive);
  PublishConfigurationChange(24, 0);
  // The stored state above changes in any case, but records need an open file, and the proofing
  // tags exist only with this feature bit.
  if ((m_dwMask & kProofing) && m_bReporting && m_writer.IsOpen()) {
    if (m_bProofingActive) {
      WritePlain(m_startProofing);
      WriteCompactorIdentity();
    } else {
      WriteEndOfProofing();
    }
  }
}

// ---- Messages ----

void CProductionReportingThread::ProcessMessage(std::shared_ptr<const CMachinePosition> payload) {
  if (payload) RecordCycle(*payload);
}

void CProductionReportingThread::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) {
  switch (static_cast<int>(payload->m_Event)) {
    case 26: UpdateControlStates(); break;
    case 63:
    case 64: UpdateAvoidance(); break;
    // Only noted here; RecordCycle writes the record after a time record, so the reset has its
    // place in time.
    case 102: m_bMapResetPending = true; break;
    default: break;
  }
}

void CProductionReportingThread::ProcessMessage(std::shared_ptr<const CSimpleMessage<EInterlockState, unsigned int>>) {
  UpdateControlStates();
}

void CProductionReportingThread::ProcessMessage(std::shared_ptr<const CValveDriveContainer>) { UpdateControlStates(); }

void CProductionReportingThread::ProcessMessage(std::shared_ptr<const CAvoidanceZoneEntities> payload) {
  m_pZones = std::move(payload);
  UpdateAvoidance();
}

void CProductionReportingThread::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>> payload) {
  if (static_cast<int>(payload->m_Event) == 1) UpdateMapStatus();
}

void CProductionReportingThread::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> payload) {
  // Acts only for the sensor ChooseMachineId is waiting for, and only once it is connected, as its
  // serial number can be read only then.
  if (payload && m_nMachineIdDevice != 0 && payload->m_nSystemDevice == m_nMachineIdDevice &&
      payload->m_nConnectionState == CDeviceHandlerConnectionInfo::eConnected)
    ChooseMachineId();
}

void CProductionReportingThread::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) {
  switch (static_cast<int>(payload->m_Event)) {
    case 6: UpdateDesign(); break;
    // The request is the opposite of the active state, not of the last request, so two such events
    // before the next position still ask for one switch.
    case 23: m_bProofingRequested = !m_bProofingActive; break;
    case 27: UpdateTargets(); break;
    case 40: UpdateAccuracy(); break;
    case 49: OnReportingSwitched(); break;
    default: break;
  }
}

void CProductionReportingThread::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<ERASManagerEvent, unsigned int>> payload) {
  m_files.OnOfficeLinkEvent(static_cast<unsigned>(payload->m_Event), payload->m_Param);
}

void CProductionReportingThread::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) {
  if (payload && payload->m_nKind == CRemovableStorageDeviceEvent::kCardAvailable) m_files.OnStorageInserted();
}

void CProductionReportingThread::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EFileTxCompletionStatus, LONG>> payload) {
  m_files.OnTransferCompletion(static_cast<int>(payload->m_Event), payload->m_Param);
}

// ---- Lifecycle ----

void CProductionReportingThread::OnReportingSwitched() {
  const bool was = m_bReporting;
  m_bReporting = ReadBool(ESection::eProduction, regid::Production::ProductionReportingStatus);
  // Switching on resets the file start, so the next cycle with a change begins a new run with
  // STARTUP. Switching off ends the open file with SHUTDOWN and flushes it at once.
  if (m_bReporting && !was) {
    m_files.ProcessTransferQueue();
    m_dwLastFileStart = 0;
  } else if (!m_bReporting && was && m_writer.IsOpen()) {
    WritePlain(m_shutdown);
    FlushOutput();
  }
}

void CProductionReportingThread::BeginThread() {
  OpenHistory(m_dwLatency);
  m_bReporting = ReadBool(ESection::eProduction, regid::Production::ProductionReportingStatus);
  m_dwLastFileStart = 0;
  m_files.ProcessTransferQueue();
}

void CProductionReportingThread::TakeUpWriteStatus() {
  // Read once, so a result that arrives after this line is not lost: the status seen here is still
  // pending, nothing is cleared, and the next round takes it up.
  const LONG status = m_lWriteStatus.load();
  if (status == eWriteSucceeded) {
    Log(eTraceInfo, "********* Pass file write completed **********");
    // The finished file is in the data folder by now, so the queue is rebuilt to include it.
    m_files.ProcessTransferQueue();
  } else if (status == eWriteFailed) {
    Log(eTraceError, "Threaded writer failed to write tagfile");
  }
  // A job still running keeps its pending mark until it reports.
  if (status != eWritePending) m_lWriteStatus.store(0);
}

void CProductionReportingThread::EndThread() {
  // The order matters to a reader of the file: end of proofing, then SHUTDOWN, and then the flush
  // that closes it.
  if (m_bReporting && m_writer.IsOpen()) {
    if (m_bProofingActive) WriteEndOfProofing();
    WritePlain(m_shutdown);
  }
  // Cleared so that the next start of proofing stores a new start time, which TakeOverProofing
  // does only when this setting is off.
  WriteBool(ESection::eCoverage, C::CoverageProofingStatus, false);
  FlushOutput();
  if (m_writer.IsOpen()) m_writer.Close();
  CloseHistory();
}

void CProductionReportingThread::ThreadBody() {
  BeginThread();
  while (!IsStopRequested()) {
    // The handlers run inside this call, on this thread, so the members they share with
    // RecordCycle need no lock. The wait is limited, so a finished write is noticed even when no
    // messages come.
    WaitAndProcessMessages(kWaitMs);
    TakeUpWriteStatus();
  }
  EndThread();
}

void CProductionReportingThread::OnFastSystemShutdown(DWORD startTick) {
  CThreadedModule::OnFastSystemShutdown(startTick);
  // The same closing records as in EndThread, which will not get to run in this case.
  if (m_bProofingActive && m_writer.IsOpen()) WriteEndOfProofing();
  if (m_writer.IsOpen()) {
    WritePlain(m_shutdown);
    // The worker thread is frozen with the others by now: the last file is written here.
    m_bWriteInline = true;
    FlushOutput();
    m_bWriteInline = false;
  }
}

}  // namespace reporting
