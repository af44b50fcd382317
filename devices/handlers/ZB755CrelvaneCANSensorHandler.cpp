/*
 * Turns the J1939 messages of one side's sonic tracer into lift readings for a sink, and keeps the
 * sensor's bench in step with the settings. Configuration, requests, timeouts and sensor messages
 * arrive through overridden hooks and meet in two shared values, m_dSetpoint and m_dBenchPosition.
 * Only a bench report addressed to this handler, taken in by ProcessOtherMessage, gives them a
 * value; a new bench command or a lost sensor sets both back to kNone. While m_dSetpoint is kNone,
 * DecodeSensorData marks its readings as not benched. Replies are not waited for: the sending code
 * returns, and a state or the set-point shows later that the report came.
 */
#include "devices/handlers/ZB755CrelvaneCANSensorHandler.h"

#include <cmath>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/numeric/Counts.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/DeviceHandlerServices.h"
#include "devices/framework/FirmwareUpgradeRequest.h"
#include "devices/handlers/SonicTracerSettings.h"
#include "devices/sensors/LiftSensorData.h"
#include "host/mfc/String.h"

namespace {

using sonic::kNone;

constexpr int kZB755SonicType = 2;  // what the last-seen sonic type keys hold for this sensor
constexpr uint8_t kBenchCommand = 0xDE;
constexpr uint8_t kBenchWord = 0x20;
constexpr uint8_t kDeadbandWord = 0x24;
constexpr uint8_t kBenchHere[8] = {0xDF, 0x54, 0x13, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr UINT kErrorDetectedText = 20064;  // "%1 error detected"
// For this long after a firmware upgrade ends, fault code 2 is reported at level 1 instead of 3.
constexpr DWORD kAfterUpgradeMs = 60000;
constexpr uint32_t kLivenessTimeoutMs = 250;

// The category is a function static, so it is registered on the first trace and not during program
// start.
TraceHandle Info() {
  static TraceCategory* category = RegisterTraceCategory("ZB755", 1);
  return TraceHandle{category, eTraceInfo};
}

// The low byte comes first: 0x00 0x7D gives 0x7D00, which is 32000. The caller must already have
// checked that two bytes are there.
uint16_t Little16(const uint8_t* data) { return static_cast<uint16_t>(data[0] | (data[1] << 8)); }

// A free function, because its result goes to the base class constructor, before any member of the
// handler exists.
CDeviceHandlerConnectionInfo MakeInfo(int systemDevice, const char* name) {
  const CSoftwareVersionPair required{CSoftwareVersion(CSoftwareVersion::kNoBuild, 1, 1),
                                      CSoftwareVersion(CSoftwareVersion::kNoBuild, 1, 8)};
  return CDeviceHandlerConnectionInfo(systemDevice, required, 34, name, devices::GetFeatureState(systemDevice), false,
                                      0);
}

const unsigned kLeftInstances = 1;
const unsigned kRightInstances = 2;

}  // namespace

namespace ZB755 {

// Returns true for error and fault messages as well, with the reason in the flags and m_dMetres
// left at 1e308. On a wrong length, *distance is not written.
bool DecodeDistance(const uint8_t* data, uint32_t length, CDistance* distance) {
  if (length != 8) return false;
  const uint16_t word = Little16(data);
  *distance = CDistance{};
  distance->m_bError = word == kErrorWord;
  // The error word wins over the fault bits, so at most one of the two flags is set. Only the low
  // two bits of byte 5 count: 0x02 is a fault, 0xFC is not.
  distance->m_bFault = !distance->m_bError && (data[5] & kFaultBits) != 0;
  if (distance->m_bError || distance->m_bFault) return true;
  // The word counts 0.1 mm steps with 32000 at the bench, so 32500 is 0.05 m and 31000 is -0.1 m.
  const double metres = (word - 32000) / 10000.0;
  // The bench is not known here, so this is only a coarse limit: two distances inside the range
  // can differ by 3.0 m at most. Word 62000 gives 3.0 and passes, 62001 gives 3.0001 and is
  // refused. DecodeSensorData makes the exact check.
  distance->m_bOutOfRange = std::fabs(metres) > kMaxDistance - kMinDistance;
  if (!distance->m_bOutOfRange) distance->m_dMetres = metres;
  return true;
}

// Unlike the distance word, the bench word has no 32000 offset: 0xAC 0x0D is 3500, or 0.35 m.
// *bench is written only when the result is true.
bool DecodeBenchReport(const uint8_t* data, uint32_t length, double* bench) {
  if (length != 4 || data[0] != kBenchCommand || data[1] != kBenchWord) return false;
  *bench = Little16(data + 2) / 10000.0;
  return true;
}

}  // namespace ZB755

CZB755CrelvaneCANSensorHandler::CZB755CrelvaneCANSensorHandler(CJ1939_ControlBoxHandlerStack& controlBox,
                                                               DWORD noDataTimeoutMs, SensorSink sink, int systemDevice,
                                                               const char* name, const SideKeys& keys)
    : CCrelvaneCANSensorDeviceHandler(systemDevice == ZB755::kLeftDevice ? kLeftInstances : kRightInstances,
                                      noDataTimeoutMs, ZB755::kDistancePgn, MakeInfo(systemDevice, name)),
      m_sink(std::move(sink)),
      m_dSetpoint(kNone),
      m_dBenchPosition(kNone),
      m_keys(keys) {
  m_expectedNAME = Crelvane::MakeNAMETemplate(ZB755::kNAMEHighWord);
  CreateStack(controlBox, kLivenessTimeoutMs, m_connectionInfo.m_nExpectation == 2);
  // Both subscriptions end in the ProcessMessage overloads below, and the destructor must undo
  // each of them.
  SubscribeToMessage<CConfigurationChangeMessage>(this);
  SubscribeToMessage<CDeviceHandlerConnectionInfo>(this);
}

CZB755CrelvaneCANSensorHandler::~CZB755CrelvaneCANSensorHandler() {
  // The subscriptions end while m_keys and m_sink still exist, since both ProcessMessage overloads
  // can reach them.
  UnsubscribeFromMessage<CConfigurationChangeMessage>(this);
  UnsubscribeFromMessage<CDeviceHandlerConnectionInfo>(this);
  m_sink = nullptr;
}

// The three keys must follow the order of SideKeys: bench set-point, last seen type, vertical
// offset. All are plain char pointers, so a swapped pair would still compile. Only the pointers
// are kept, which string literals outlive.
CZB755LeftCrelvaneCANSensorHandler::CZB755LeftCrelvaneCANSensorHandler(CJ1939_ControlBoxHandlerStack& controlBox,
                                                                       DWORD noDataTimeoutMs, SensorSink sink)
    : CZB755CrelvaneCANSensorHandler(
          controlBox, noDataTimeoutMs, std::move(sink), ZB755::kLeftDevice, "ZB755 - Left",
          {"Operation.VGSettings.General.LeftSonicBenchSetpoint", "Operation.VGSettings.General.LastSeenSonicTypeLeft",
           "Operation.VGSettings.General.LeftSonicLiftVerticalOffset"}) {}

CZB755RightCrelvaneCANSensorHandler::CZB755RightCrelvaneCANSensorHandler(CJ1939_ControlBoxHandlerStack& controlBox,
                                                                         DWORD noDataTimeoutMs, SensorSink sink)
    : CZB755CrelvaneCANSensorHandler(controlBox, noDataTimeoutMs, std::move(sink), ZB755::kRightDevice, "ZB755 - Right",
                                     {"Operation.VGSettings.General.RightSonicBenchSetpoint",
                                      "Operation.VGSettings.General.LastSeenSonicTypeRight",
                                      "Operation.VGSettings.General.RightSonicLiftVerticalOffset"}) {}

// ---- Messages ----

void CZB755CrelvaneCANSensorHandler::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) {
  if (!info) return;
  // The sign carries the answer: above zero a conflict begins, below zero it ends, and zero means
  // the record does not matter to this handler.
  const int change = sonic::ConflictChange(m_connectionInfo, *info);
  if (change != 0) SetSonicConflict(change > 0, true);
}

void CZB755CrelvaneCANSensorHandler::ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> change) {
  if (!change || static_cast<unsigned>(change->m_Event) != kSetpointChange || !IsDeviceReady()) return;
  const double offset = sonic::ReadDoubleSetting(m_keys.m_pszLiftVerticalOffset);
  // Without an offset the handler counts as not benched. Only the set-point in memory is dropped;
  // the stored one and m_dBenchPosition stay as they are.
  if (offset == kNone)
    m_dSetpoint = kNone;
  else
    ApplySonicOffset(offset);
}

// ---- Requests ----

bool CZB755CrelvaneCANSensorHandler::IsBenchRequest(LONG type) const {
  // The request type names the side, so the left handler takes 36 and ignores 37.
  return (type == kBenchLeftRequest && m_connectionInfo.m_nSystemDevice == ZB755::kLeftDevice) ||
         (type == kBenchRightRequest && m_connectionInfo.m_nSystemDevice == ZB755::kRightDevice);
}

// Returns 0 when the request is not taken, 1 when it becomes the current request and finishes
// later, and 2 when it is done at once.
int CZB755CrelvaneCANSensorHandler::OnHandleRequest(const std::shared_ptr<const CRequest>& request) {
  // A running upgrade refuses every request, a second upgrade included.
  if (IsFirmwareUpgradeRunning()) return 0;
  const LONG type = request->GetType();
  if (type == kFirmwareUpgradeRequest) {
    // The type number alone does not prove the class, so the cast may give null. The target must
    // also be this side's device.
    auto upgrade = std::dynamic_pointer_cast<const CFirmwareUpgradeRequest>(request);
    if (!upgrade || upgrade->m_target.m_nSystemDevice != m_connectionInfo.m_nSystemDevice) return 0;
    return StartFirmwareUpgrade(request) ? 1 : 0;
  }
  if (IsBenchRequest(type)) {
    if (!IsDeviceReady()) return 0;
    SendBenchCommand();
    return 1;
  }
  if (type == kAverageRequest) {
    m_average.Reset();
    // The timeout is one second longer than the averaging time, so the normal end comes first:
    // argument 1 averages for 1000 ms and times out after 2000 ms.
    m_dwRequestTimeoutMs = static_cast<DWORD>(request->GetArgument() + 1) * 1000;
    return 1;
  }
  // The conditional covers the whole &&: 2 needs a ready device and a successful send, and nothing
  // is sent while the device is not ready.
  if (type == kDeadbandChangedRequest) return IsDeviceReady() && SendDeadband() ? 2 : 0;
  return 0;
}

int CZB755CrelvaneCANSensorHandler::ProcessSubclassRequestUpdate(const std::shared_ptr<const CRequest>& request,
                                                                 LONG updateKind) {
  // Publishes what has been gathered so far, without waiting for the requested duration to pass.
  if (updateKind != 0 || request->GetType() != kAverageRequest) return 0;
  PublishAverage(GetCurrentTickCount());
  return 2;
}

bool CZB755CrelvaneCANSensorHandler::IsRequestTimeoutEnabled(DWORD) {
  // An upgrade does not expire by this timeout. For other requests the call itself writes the
  // trace line.
  if (m_pCurrentRequest && m_pCurrentRequest->GetType() == kFirmwareUpgradeRequest) return false;
  WriteTraceIfEnabled(Info(), "%s request timed out %d", GetName().c_str(), static_cast<int>(m_dwRequestTimeoutMs));
  return true;
}

bool CZB755CrelvaneCANSensorHandler::IsSubclassRequestComplete(DWORD tick) {
  if (!m_pCurrentRequest) return false;
  const LONG type = m_pCurrentRequest->GetType();
  if (type == kAverageRequest) {
    const DWORD duration = static_cast<DWORD>(m_pCurrentRequest->GetArgument()) * 1000;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // is 512 ms. A device that is no longer ready ends the averaging early with what it has.
    if (IsDeviceReady() && tick - m_dwRequestStart <= duration) return false;
    PublishAverage(tick);
    RespondToRequest(m_pCurrentRequest, eResponseDone);
    return true;
  }
  // SendBenchCommand cleared the set-point when the request was taken, so a value here comes from
  // a later report and not from the old bench.
  if (IsBenchRequest(type) && m_dSetpoint != kNone) {
    RespondToRequest(m_pCurrentRequest, eResponseDone);
    return true;
  }
  return false;
}

void CZB755CrelvaneCANSensorHandler::PublishAverage(DWORD tick) {
  // Both distances are none because the result travels in m_average. That buffer may be empty if
  // no good reading came during the period.
  CLiftSensorData result(m_connectionInfo.m_nSystemDevice, kNone, kNone, eReadingAverage, tick);
  result.m_average = m_average;
  const std::string name = GetName() + " ave";
  m_average.Log(name.c_str());
  if (m_sink) m_sink(result);
}

// ---- Configuration ----

void CZB755CrelvaneCANSensorHandler::SetConfigurationState(int32_t state, DWORD tick) {
  m_nConfigurationState = state;
  // The tick of the last state change is the start of the wait that CheckConfiguration measures in
  // eConfigWaitBench.
  m_dwConfigurationTick = tick;
}

bool CZB755CrelvaneCANSensorHandler::OnInitiateDeviceConfiguration(DWORD tick, bool) {
  SetConfigurationState(eConfigRestoreBench, tick);
  m_nRetries = 0;
  return true;
}

// Does one step per call. The usual path is restore bench, wait, deadband, success; the step out
// of the wait is made by ProcessOtherMessage when the report arrives.
void CZB755CrelvaneCANSensorHandler::CheckConfiguration(DWORD tick) {
  switch (m_nConfigurationState) {
    case eConfigRestoreBench: {
      // The stored bench is used only if this sensor type was last seen on the side, since a bench
      // left by the other model does not fit this sensor.
      const double bench = sonic::ReadIntSetting(m_keys.m_pszLastSeenType) == kZB755SonicType
                               ? sonic::ReadDoubleSetting(m_keys.m_pszBenchSetpoint)
                               : kNone;
      // Having no bench to restore is not a failure: the deadband is still sent, and readings go
      // out as not benched.
      if (bench == kNone)
        SetConfigurationState(eConfigDeadband, tick);
      else
        SetConfigurationState(SendSetBench(bench) ? eConfigWaitBench : eConfigFailed, tick);
      break;
    }
    case eConfigWaitBench:
      // One resend once the sensor has not answered for 2000 ms, and failure 2000 ms after it.
      if (tick - m_dwConfigurationTick <= kBenchReportTimeoutMs) break;
      if (m_nRetries >= 1) {
        WriteTraceIfEnabled(Info(), "%s - Configuration timed out.", GetName().c_str());
        SetConfigurationState(eConfigIdle, tick);
        OnConfigurationResult(false);
        return;
      }
      ++m_nRetries;
      SetConfigurationState(eConfigRestoreBench, tick);
      break;
    case eConfigDeadband: SetConfigurationState(SendDeadband() ? eConfigSucceeded : eConfigFailed, tick); break;
    default: break;
  }
  // Success and failure are settled in the call that reaches them. The state is idle before the
  // result is reported, so a configuration started from that callback would not be overwritten.
  if (m_nConfigurationState == eConfigSucceeded) {
    SetConfigurationState(eConfigIdle, tick);
    OnConfigurationResult(true);
  } else if (m_nConfigurationState == eConfigFailed) {
    SetConfigurationState(eConfigIdle, tick);
    OnConfigurationResult(false);
  }
}

void CZB755CrelvaneCANSensorHandler::OnPollTimeout() {
  SetSonicConflict(false, false);
  // m_bInfoSeen limits the reset and its publication to once per loss. The stored bench is left
  // alone, so the next configuration can restore it.
  if (m_bInfoSeen) {
    m_dSetpoint = m_dBenchPosition = kNone;
    m_bInfoSeen = false;
    m_connectionInfo.m_bDataValid = false;
    PublishDeviceHandlerConnectionInfo();
  }
  CCrelvaneCANSensorDeviceHandler::OnPollTimeout();
}

// ---- Messages from the sensor ----

bool CZB755CrelvaneCANSensorHandler::DecodeSensorData(DWORD tick, const CJ1939Message& message) {
  ZB755::CDistance distance;
  if (!ZB755::DecodeDistance(message.GetData(), message.GetLength(), &distance)) return false;
  if (!IsDeviceReady()) return true;
  // With the bench known the distance from the sensor is known too, and must lie in the range.
  if (distance.m_dMetres != kNone && m_dBenchPosition != kNone) {
    // With the bench at 0.35 m, a distance of 2.66 m lies 3.01 m from the sensor and is refused,
    // though the coarse check let it through.
    const double fromSensor = distance.m_dMetres + m_dBenchPosition;
    distance.m_bOutOfRange = fromSensor < ZB755::kMinDistance || fromSensor > ZB755::kMaxDistance;
  }
  if (distance.m_bOutOfRange) {
    ++m_nOutOfRangeReadings;
    // Refused distances are all counted but traced once, until one inside the range arrives again.
    if (!m_bOutOfRangeLogged)
      WriteTraceIfEnabled(Info(), "%s: distance outside the tracer's range refused (%d so far)", GetName().c_str(),
                          m_nOutOfRangeReadings);
    m_bOutOfRangeLogged = true;
    distance.m_dMetres = kNone;
  } else if (distance.m_dMetres != kNone) {
    m_bOutOfRangeLogged = false;
  }
  // A good status implies a value: error, fault and out of range all leave m_dMetres at none.
  const int status = distance.m_bError || distance.m_bOutOfRange ? eReadingError
                     : distance.m_bFault                         ? eReadingFault
                                                                 : eReadingGood;
  const double value = distance.m_dMetres;
  double second = kNone;
  // Not benched takes the place of an error or fault status. A decoded distance is still passed
  // on, without a second value.
  if (m_dSetpoint == kNone) {
    Emit(value, kNone, eReadingNotBenched, tick);
  } else {
    if (value != kNone && m_dBenchPosition != kNone) second = value + m_dBenchPosition;
    // Only good readings of a benched sensor are averaged, so the 1e308 marker never gets into the
    // buffer.
    if (m_pCurrentRequest && m_pCurrentRequest->GetType() == kAverageRequest && status == eReadingGood)
      m_average.AddMeasurement(value);
    Emit(value, second, status, tick);
  }
  // Read through a key bound once: this runs for every distance message.
  if (!m_lastSeenTypeKey.IsBound()) m_lastSeenTypeKey.Find(store::GetAppSettings(), m_keys.m_pszLastSeenType);
  const int lastSeen = m_lastSeenTypeKey.IsBound() ? m_lastSeenTypeKey.GetValue() : store::kNullInt;
  // The first distance from this sensor claims the side: the type is stored and the other model's
  // bench is erased. Later messages find the type in place and write nothing.
  if (lastSeen != kZB755SonicType) {
    store::CChangeSet changes;
    sonic::WriteSetting<int>(m_keys.m_pszLastSeenType, kZB755SonicType, &changes);
    sonic::WriteSetting<double>(m_keys.m_pszBenchSetpoint, kNone, &changes);
  }
  return true;
}

bool CZB755CrelvaneCANSensorHandler::ProcessOtherMessage(DWORD tick, const CJ1939Message& message) {
  double bench = kNone;
  if (message.GetPGN() != Crelvane::kProprietaryAPgn ||
      !ZB755::DecodeBenchReport(message.GetData(), message.GetLength(), &bench)) {
    return false;
  }
  const uint8_t destination = message.GetDestination();
  // A broadcast bench is taken as handled but changes nothing. One addressed to another node
  // returns false.
  if (destination == J1939::kGlobalAddress) {
    WriteTraceIfEnabled(Info(), "%s: Received broadcast bench: %0.05f (ignoring)", GetName().c_str(), bench);
    return true;
  }
  if (!m_pStack || destination != m_pStack->GetOwnAddress()) return false;
  m_dBenchPosition = bench;
  if (m_nConfigurationState == eConfigWaitBench) {
    // After a restore the set-point comes from the settings and not from the report, which only
    // holds whole 0.1 mm steps.
    m_dSetpoint = sonic::ReadDoubleSetting(m_keys.m_pszBenchSetpoint);
    SetConfigurationState(eConfigDeadband, tick);
    m_nRetries = 0;
    m_connectionInfo.m_bDataValid = true;
    PublishDeviceHandlerConnectionInfo();
    WriteTraceIfEnabled(Info(), "%s Restored Bench, SP=%0.05f, BP=%0.05f", GetName().c_str(), m_dSetpoint,
                        m_dBenchPosition);
  } else if (m_dSetpoint != kNone) {
    // This is the answer to an offset shift. Only the reported bench moves; the set-point stays,
    // so that later offsets start from the same value.
    WriteTraceIfEnabled(Info(), "%s Setpoint, SP=%0.05f, BP=%0.05f", GetName().c_str(), m_dSetpoint, m_dBenchPosition);
  } else {
    m_dSetpoint = m_dBenchPosition;
    {
      // The inner block ends the change set before the connection record is published.
      store::CChangeSet changes;
      sonic::WriteSetting<double>(m_keys.m_pszBenchSetpoint, m_dSetpoint, &changes);
    }
    m_connectionInfo.m_bDataValid = true;
    PublishDeviceHandlerConnectionInfo();
    WriteTraceIfEnabled(Info(), "%s Bench, SP=%0.05f, BP=%0.05f", GetName().c_str(), m_dSetpoint, m_dBenchPosition);
  }
  return true;
}

void CZB755CrelvaneCANSensorHandler::OnBeforeVersions() {
  m_bInfoSeen = true;
  // The other model's device on the same side: 76 for the left (78), 77 for the right (79).
  const int other = m_connectionInfo.m_nSystemDevice == ZB755::kLeftDevice ? 76 : 77;
  if (devices::IsDeviceOk(other)) SetSonicConflict(true, false);
}

CDeviceError CZB755CrelvaneCANSensorHandler::DescribeFault(const CJ1939Message& message) {
  // The code is the low seven bits, so 0x85 is code 5. An empty message counts as code 0.
  const BYTE code = static_cast<BYTE>((message.GetLength() > 0 ? message.GetData()[0] : 0) & 0x7F);
  CString text(LoadResourceString(kErrorDetectedText));
  text.Replace("%1", GetName().c_str());
  LONG level = 2;
  // An end tick of 0 must be excluded, or code 2 would be lowered during the first minute of the
  // tick count with no upgrade behind it.
  if (code == 2 && GetUpgradeEndTick() != 0 && GetCurrentTickCount() - GetUpgradeEndTick() <= kAfterUpgradeMs)
    level = 1;
  else if (code == 1 || code == 2 || code == 6)
    level = 3;
  return CDeviceError(m_connectionInfo.m_bPreferredAddress, level, text.str(), code);
}

// ---- Commands ----

void CZB755CrelvaneCANSensorHandler::SendBenchCommand() {
  // Cleared before sending: the bench request waits for a set-point to appear, and an old one
  // would complete it at once.
  m_dSetpoint = m_dBenchPosition = kNone;
  m_connectionInfo.m_bDataValid = false;
  PublishDeviceHandlerConnectionInfo();
  SendToDevice(Crelvane::kProprietaryAPgn, kBenchHere, sizeof kBenchHere);
  WriteTraceIfEnabled(Info(), "%s: SendBenchCommand, %.2x%.2x %.2x%.2x", GetName().c_str(), kBenchHere[0],
                      kBenchHere[1], kBenchHere[2], kBenchHere[3]);
}

bool CZB755CrelvaneCANSensorHandler::SendSetBench(double metres) {
  // A plain cast could lose a count, as 0.57 * 10000 lands just under 5700 in floating point. The
  // 16-bit word covers 0 to 6.5535 m.
  const auto word = static_cast<uint16_t>(static_cast<int32_t>(TruncateToCounts(metres, 10000)));
  const uint8_t data[4] = {kBenchCommand, kBenchWord, static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
  return SendToDevice(Crelvane::kProprietaryAPgn, data, sizeof data);
}

bool CZB755CrelvaneCANSensorHandler::SendDeadband() {
  const uint8_t b = sonic::DeadbandByte(devices::GetVerticalOnGradeDeadband());
  const uint8_t data[8] = {kBenchCommand, kDeadbandWord, b, 0xFF, 0xFF, b, 0xFF, 0xFF};
  return SendToDevice(Crelvane::kProprietaryAPgn, data, sizeof data);
}

void CZB755CrelvaneCANSensorHandler::ApplySonicOffset(double offset) {
  if (m_dSetpoint == kNone) return;
  // The offset is added to the set-point and not to the present bench, so shifts do not add up:
  // from 0.40, offsets 0.02 and then 0.03 give 0.42 and 0.43.
  const double target = m_dSetpoint + offset;
  // A change under 0.5 mm is not worth a command. With no reported bench to compare against, the
  // target is sent.
  if (m_dBenchPosition != kNone && std::fabs(target - m_dBenchPosition) < kLeastBenchShift) return;
  WriteTraceIfEnabled(Info(), "%s handle setpoint request %g", GetName().c_str(), target);
  SendSetBench(target);
}

// ---- Conflicts and readings ----

void CZB755CrelvaneCANSensorHandler::SetSonicConflict(bool conflicting, bool publish) {
  // Repeated calls with the same state stop here, so the trace and the conflict reading appear
  // once per change.
  if (conflicting == m_connectionInfo.m_bConflicting) return;
  WriteTraceIfEnabled(Info(), conflicting ? "%s: Has a device conflict" : "%s: No longer has a device conflict",
                      GetName().c_str());
  m_connectionInfo.m_bConflicting = conflicting;
  if (publish) PublishDeviceHandlerConnectionInfo();
  if (conflicting) Emit(kNone, kNone, eReadingConflict, GetCurrentTickCount());
}

void CZB755CrelvaneCANSensorHandler::OnNoDataTimeout(DWORD tick) { Emit(kNone, kNone, eReadingFault, tick); }

void CZB755CrelvaneCANSensorHandler::Emit(double value, double secondValue, int status, DWORD tick) {
  if (m_sink) m_sink(CLiftSensorData(m_connectionInfo.m_nSystemDevice, value, secondValue, status, tick));
}
