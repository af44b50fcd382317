/*
 * Runs one sonic height sensor over CAN, from its first version reply to lift readings for the
 * owner's sink. A version frame is reported to the base class, a stepwise configuration then sends
 * one command after another, and the reply frames move it on. Once the device is ready,
 * measurement frames become readings whose height and status depend on the bench and setpoint held
 * here. Bench requests, setting changes and sensor replies alter those two values, and the bench
 * is also kept in the settings so that a later configuration can restore it. Here kNone marks a
 * bench, setpoint or reading that does not exist.
 */
#include "devices/handlers/ZB655CANDeviceHandler.h"

#include <algorithm>
#include <cmath>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/DeviceHandlerServices.h"
#include "devices/handlers/SonicTracerSettings.h"
#include "devices/sensors/LiftSensorData.h"

namespace {

constexpr double kNone = sonic::kNone;
constexpr int kRawNoReading = 0;  // a raw reading of 0 is -32000 mm: the sensor has none
// Raw readings are millimetres shifted up by 32000, so a raw 32100 is 100 mm, or 0.1 m.
constexpr int kRawOffset = 32000;
constexpr int kZB655SonicType = 1;  // what the last-seen sonic type keys hold for this sensor
// A measurement ends the LED step only when it comes more than this long after the step was
// entered, so one already under way does not count as the answer.
constexpr DWORD kMeasurementSettleMs = 40;

TraceCategory* Category() {
  static TraceCategory* category = RegisterTraceCategory("CANDeviceHandler", 1);
  return category;
}
TraceHandle Info() { return TraceHandle{Category(), eTraceInfo}; }
TraceHandle Error() { return TraceHandle{Category(), eTraceError}; }

// The configuration steps; odd steps send, even steps wait for the reply.
enum EStep : int32_t {
  // The numbers matter: a time-out resends by entering the wait step minus one, so 8 goes back to
  // 7. A new pair must keep the wait step directly after its send step.
  eIdle = 0,
  eSendSerial = 1,
  eWaitSerial = 2,
  eSendDeadband = 3,
  eWaitDeadband = 4,
  eSendLED = 5,
  eWaitMeasurement = 6,
  eSendAutoReport = 7,
  eWaitAutoReport = 8,
  eSendRate = 9,
  eWaitRate = 10,
  eRestoreSetpoint = 11,
  eWaitSetpoint = 12,
  eSucceeded = 13,
  eFailed = 14,
};

using sonic::ReadDoubleSetting;
using sonic::ReadIntSetting;
using sonic::SideOf;
using sonic::WriteSetting;

// Low byte first: bytes 00 7D give 0x7D00, which is 32000. The frame's length is not checked here,
// so callers test it first.
uint16_t Little16(const CCANFrame& frame, int at) {
  return static_cast<uint16_t>(frame.data[at] | (frame.data[at + 1] << 8));
}

// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t Little32(const CCANFrame& frame, int at) {
  return static_cast<uint32_t>(frame.data[at]) | (static_cast<uint32_t>(frame.data[at + 1]) << 8) |
         (static_cast<uint32_t>(frame.data[at + 2]) << 16) | (static_cast<uint32_t>(frame.data[at + 3]) << 24);
}

}  // namespace

namespace ZB655 {

// Gives the system device a frame belongs to, or 0 for a refused or too short one. A left or right
// id counts for its side only when the first byte is that side's identifier; a left id with first
// byte 2 goes to the single device. The command id must match in full, the other two only under
// the mask.
int FrameOwner(const CCANFrame& frame) {
  if (frame.length < 2 || frame.data[1] == eRefused) return 0;
  const uint32_t masked = frame.id & kPriorityMask;
  if (masked == kLeftId && frame.data[0] == 1) return kLeftDevice;
  if (masked == kRightId && frame.data[0] == 2) return kRightDevice;
  if (masked == kLeftId || masked == kRightId || frame.id == kCommandId) return kSingleDevice;
  return 0;
}

// Cuts towards zero to whole codes, so a height can lose a fraction of a code. The step through
// int32_t lets a negative height wrap and land below the offset: -5 codes become offset - 5. The
// input must be a real height, because kNone does not fit an int32_t; callers test for it first.
uint32_t EncodeHeight(double metres) {
  return kHeightCodeOffset + static_cast<uint32_t>(static_cast<int32_t>(std::trunc(metres * kCodesPerMetre)));
}

// The unsigned subtraction wraps for codes below the offset and the cast turns it back into a
// negative number, so offset - 5 gives -5 codes. A code equal to the offset gives exactly 0.0,
// which a bench request treats as a failed bench.
double DecodeHeight(uint32_t code) { return static_cast<int32_t>(code - kHeightCodeOffset) / kCodesPerMetre; }

uint8_t DeadbandByte(double millimetres) { return sonic::DeadbandByte(millimetres); }

}  // namespace ZB655

CZB655CANDeviceHandler::CZB655CANDeviceHandler(std::shared_ptr<CCANFrameRouter> port, DWORD noDataTimeoutMs,
                                               SensorSink sink, const CDeviceHandlerConnectionInfo& info)
    : CCANDeviceHandler(std::move(port), noDataTimeoutMs, info),
      m_sink(std::move(sink)),
      m_dBenchHeight(kNone),
      m_dSetpoint(kNone) {
  const int device = m_connectionInfo.m_nSystemDevice;
  // The same 1 and 2 that FrameOwner expects in the first byte; it leads the bench and setpoint
  // commands. A device on neither side gets 0 and keeps empty setting keys, which later code tests
  // for.
  m_bSensorIdentifier = device == ZB655::kLeftDevice ? 1 : device == ZB655::kRightDevice ? 2 : 0;
  if (device == ZB655::kLeftDevice) {
    m_keys = {"Operation.VGSettings.General.LeftSonicBenchSetpoint",
              "Operation.VGSettings.General.LeftSonicLiftVerticalOffset",
              "Operation.VGSettings.General.LeftSonicReferenceOffset",
              "Operation.VGSettings.General.LastSeenSonicTypeLeft"};
  } else if (device == ZB655::kRightDevice) {
    m_keys = {"Operation.VGSettings.General.RightSonicBenchSetpoint",
              "Operation.VGSettings.General.RightSonicLiftVerticalOffset",
              "Operation.VGSettings.General.RightSonicReferenceOffset",
              "Operation.VGSettings.General.LastSeenSonicTypeRight"};
  }
  SubscribeToMessage<CConfigurationChangeMessage>(this);
  SubscribeToMessage<CDeviceHandlerConnectionInfo>(this);
  SubscribeToMessage<CDeviceCommandMessage>(this);
  SubscribeToMessage<CManualRestart>(this);
}

// Undoes the constructor's four subscriptions; a message type added there must be added here too.
CZB655CANDeviceHandler::~CZB655CANDeviceHandler() {
  UnsubscribeFromMessage<CConfigurationChangeMessage>(this);
  UnsubscribeFromMessage<CDeviceHandlerConnectionInfo>(this);
  UnsubscribeFromMessage<CDeviceCommandMessage>(this);
  UnsubscribeFromMessage<CManualRestart>(this);
  m_sink = nullptr;
}

// ---- Messages ----

void CZB655CANDeviceHandler::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) {
  if (!info) return;
  // A positive change raises the conflict, a negative one clears it, and 0 leaves it as it is.
  const int change = sonic::ConflictChange(m_connectionInfo, *info);
  if (change != 0) SetSensorConflict(change > 0, true);
}

void CZB655CANDeviceHandler::ProcessMessage(std::shared_ptr<const CDeviceCommandMessage> command) {
  if (!command) return;
  // Mute ignores the parameter. Unmute lifts the mute whatever the parameter says, but restarts
  // the connection only when it names this handler's device.
  if (command->m_Event == eDeviceCommandMute) {
    SetMuted(true);
    m_pVersionRequester.reset();
  } else if (command->m_Event == eDeviceCommandUnMute) {
    if (static_cast<int>(command->m_Param) == m_connectionInfo.m_nSystemDevice) StartManualRestart();
    SetMuted(false);
  }
}

void CZB655CANDeviceHandler::ProcessMessage(std::shared_ptr<const CManualRestart>) { StartManualRestart(); }

void CZB655CANDeviceHandler::ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> change) {
  if (!change || static_cast<unsigned>(change->m_Event) != kSetpointChange) return;
  // Empty keys mean a device on neither side, which has no bench to move.
  if (m_keys.m_strBenchSetpoint.empty() || !IsDeviceReady() || m_connectionInfo.m_bConflicting) return;
  const double offset = ReadDoubleSetting(m_keys.m_strLiftVerticalOffset);
  // With both offsets set the setpoint moves to bench plus offset. Otherwise the bench is
  // forgotten and readings turn to not benched, while the setpoint and the saved bench stay.
  if (offset != kNone && ReadDoubleSetting(m_keys.m_strReferenceOffset) != kNone) {
    HandleSetpointRequest(offset);
  } else {
    m_dBenchHeight = kNone;
  }
}

// ---- Requests ----

int CZB655CANDeviceHandler::OnHandleRequest(const std::shared_ptr<const CRequest>& request) {
  // Returns 0 for a request not taken, 2 for one finished by sending its command, and 1 for one
  // that IsRequestComplete ends later.
  const bool connected = m_connectionInfo.m_nConnectionState == CDeviceHandlerConnectionInfo::eConnected;
  const LONG type = request->GetType();
  if (type == kDeadbandChangedRequest) {
    // During configuration the sensor's reply to this command could be mistaken for the one
    // eWaitDeadband is waiting for.
    if (!connected || m_nConfigurationStep != eIdle) return 0;
    return SendCommand({0x00, ZB655::eDeadband, ZB655::DeadbandByte(devices::GetVerticalOnGradeDeadband())}) ? 2 : 0;
  }
  if (!connected) return 0;
  if (type == kAverageRequest) {
    m_average.Reset();
    // The argument is in seconds. The extra second keeps the time-out behind the normal end: for 5
    // the average closes after 5000 ms and the time-out is 6000 ms.
    m_dwRequestTimeoutMs = static_cast<DWORD>(request->GetArgument() + 1) * 1000;
    return 1;
  }
  const int device = m_connectionInfo.m_nSystemDevice;
  if ((type == kBenchLeftRequest && device == ZB655::kLeftDevice) ||
      (type == kBenchRightRequest && device == ZB655::kRightDevice)) {
    if (!IsDeviceReady() || m_connectionInfo.m_bConflicting) return 0;
    StartBench();
    return 1;
  }
  return 0;
}

bool CZB655CANDeviceHandler::IsRequestComplete(DWORD tick) {
  if (!m_pCurrentRequest) return false;
  const LONG type = m_pCurrentRequest->GetType();
  if (type == kBenchLeftRequest || type == kBenchRightRequest) {
    // StartBench set this to kNone, so any other value has come from the sensor since then.
    if (m_dBenchHeight == kNone) return false;
    if (m_dBenchHeight == 0.0) {
      // The sensor found no surface to bench on.
      RespondToRequest(m_pCurrentRequest, eResponseFailed);
      // The bench frame has already stored the 0, saved it and marked the data valid, so all of
      // that is taken back here.
      m_dBenchHeight = m_dSetpoint = kNone;
      SetBenchSetting(kNone);
      m_connectionInfo.SetDataValid(false, true);
    } else {
      RespondToRequest(m_pCurrentRequest, eResponseDone);
    }
    return true;
  }
  if (type == kAverageRequest) {
    const DWORD duration = static_cast<DWORD>(m_pCurrentRequest->GetArgument()) * 1000;
    // Ends at the first check after the full duration, or earlier when the device stops being
    // ready; what was collected until then is still published. The unsigned difference stays right
    // when the tick counter wraps.
    if (IsDeviceReady() && tick - m_dwRequestStart <= duration) return false;
    PublishAverage(tick);
    RespondToRequest(m_pCurrentRequest, eResponseDone);
    return true;
  }
  return false;
}

int CZB655CANDeviceHandler::ProcessRequestUpdate(const std::shared_ptr<const CRequest>& request, LONG updateKind) {
  // Only a running average can be ended early, and it publishes what it has so far. A bench goes
  // on until the sensor answers.
  if (updateKind != 0 || request != m_pCurrentRequest || request->GetType() != kAverageRequest) return 0;
  PublishAverage(GetCurrentTickCount());
  return 2;
}

void CZB655CANDeviceHandler::ClearCurrentRequest() {
  // Replies that still arrive for an abandoned configuration step then find nothing waiting and
  // advance nothing.
  EnterStep(eIdle, GetCurrentTickCount());
  CCANDeviceHandler::ClearCurrentRequest();
}

void CZB655CANDeviceHandler::OnNoDataTimeout(DWORD tick) {
  // The bench and setpoint are left alone here, so readings can go on from the same bench when
  // frames return.
  if (IsDeviceReady()) Emit(kNone, kNone, eReadingNoData, tick);
}

void CZB655CANDeviceHandler::OnManualRestart(DWORD tick) {
  // The step must be idle before the restart: RequestVersions sends nothing and
  // OnInitiateDeviceConfiguration starts nothing while a step is active.
  EnterStep(eIdle, tick);
  CCANDeviceHandler::OnManualRestart(tick);
}

// ---- Configuration ----

bool CZB655CANDeviceHandler::OnInitiateDeviceConfiguration(DWORD tick, bool) {
  // A second start while one is running is accepted but changes nothing.
  if (m_nConfigurationStep != eIdle) {
    WriteTraceIfEnabled(Info(), "%s OnInitiateDeviceConfiguration, config state %d", GetName().c_str(),
                        static_cast<int>(m_nConfigurationStep));
    return true;
  }
  // 0xFF in both bytes stands until the sensor's serial number reply arrives.
  m_abSerialNumber[0] = m_abSerialNumber[1] = 0xFF;
  EnterStep(eSendSerial, tick);
  // Each wait step may resend once; a reply that moves the configuration on clears the flag again.
  m_bRetried = false;
  return true;
}

// The tick starts the reply time-out of a wait step, and the flag holds back some send steps for
// one heartbeat. Setting the step directly skips both, which is done only for eFailed.
void CZB655CANDeviceHandler::EnterStep(int32_t step, DWORD tick) {
  m_nConfigurationStep = step;
  m_dwConfigurationStepTick = tick;
  m_bStepEntered = true;
}

// The format must hold exactly one %s, for the handler's name. CheckConfiguration turns eFailed
// into a result before it returns.
void CZB655CANDeviceHandler::ConfigurationFailed(const char* format) {
  WriteTraceIfEnabled(Error(), format, GetName().c_str());
  m_nConfigurationStep = eFailed;
}

void CZB655CANDeviceHandler::CheckConfiguration(DWORD tick) {
  // The switch works on the step as it was on entry, so one call handles one step; the tests after
  // it read the member, which the switch may have changed.
  const int32_t step = m_nConfigurationStep;
  // These commands go out one heartbeat after their step was entered.
  if ((step == eSendDeadband || step == eSendLED || step == eSendAutoReport || step == eSendRate) && m_bStepEntered) {
    m_bStepEntered = false;
    return;
  }
  switch (step) {
    case eSendSerial:
      if (SendCommand({0x00, ZB655::eSerialNumber}))
        EnterStep(eWaitSerial, tick);
      else
        ConfigurationFailed("%s: Failed to send serial number request!");
      break;
    case eSendDeadband:
      if (SendCommand({0x00, ZB655::eDeadband, ZB655::DeadbandByte(devices::GetVerticalOnGradeDeadband())}))
        EnterStep(eWaitDeadband, tick);
      else
        ConfigurationFailed("%s: Failed to send Control Box deadband request!");
      break;
    case eSendLED:
      // No reply of its own is awaited for this command; HandleMeasurement takes a later
      // measurement frame as the answer.
      if (SendCommand({0x00, 0x00, 0x00}))
        EnterStep(eWaitMeasurement, tick);
      else
        ConfigurationFailed("%s: Failed to send set LED request!");
      break;
    case eSendAutoReport:
      if (SendCommand({0x00, ZB655::eAutoReport, 0x01}))
        EnterStep(eWaitAutoReport, tick);
      else
        ConfigurationFailed("%s: Failed to send set auto report on request!");
      break;
    case eSendRate:
      if (SendCommand({0x00, ZB655::eReportingRate, 0x0A}))
        EnterStep(eWaitRate, tick);
      else
        ConfigurationFailed("%s: Failed to send set reporting rate on request!");
      break;
    case eRestoreSetpoint: {
      // A saved bench counts only if this kind of sensor was the last one seen, since another
      // kind's bench height would not fit.
      const double restore = ReadIntSetting(m_keys.m_strLastSeenType) == kZB655SonicType
                                 ? ReadDoubleSetting(m_keys.m_strBenchSetpoint)
                                 : kNone;
      // Without a saved bench the configuration still succeeds, and readings stay not benched
      // until a bench is made.
      if (restore == kNone) {
        EnterStep(eSucceeded, tick);
      } else if (SendSetpoint(restore)) {
        EnterStep(eWaitSetpoint, tick);
        // The data is marked valid on sending; the bench height itself is taken over when the
        // setpoint reply arrives.
        m_connectionInfo.SetDataValid(true, true);
      } else {
        m_nConfigurationStep = eFailed;
      }
      break;
    }
    case eWaitSerial:
    case eWaitDeadband:
    case eWaitMeasurement:
    case eWaitAutoReport:
    case eWaitRate:
    case eWaitSetpoint:
      if (tick - m_dwConfigurationStepTick <= kReplyTimeoutMs) break;
      if (!m_bRetried) {
        m_bRetried = true;
        // For example eWaitDeadband (4) returns to eSendDeadband (3), which sends again after its
        // one heartbeat of delay. A second silence ends the configuration.
        EnterStep(step - 1, tick);
        break;
      }
      WriteTraceIfEnabled(Info(), "%s %d - Configuration timed out.", GetName().c_str(),
                          static_cast<int>(m_connectionInfo.m_nSystemDevice));
      EnterStep(eIdle, tick);
      OnConfigurationResult(false);
      return;
    default: break;
  }
  // Success and failure pass through within the same heartbeat.
  if (m_nConfigurationStep == eSucceeded) {
    // Idle comes before the result, so that a configuration started in response to it is not taken
    // for one already running.
    EnterStep(eIdle, tick);
    OnConfigurationResult(true);
  } else if (m_nConfigurationStep == eFailed) {
    WriteTraceIfEnabled(Info(), "%s %d - Configuration failed.", GetName().c_str(),
                        static_cast<int>(m_connectionInfo.m_nSystemDevice));
    EnterStep(eIdle, tick);
    OnConfigurationResult(false);
  }
}

void CZB655CANDeviceHandler::OnPollTimeout() {
  // Cleared without publishing; if versions had been received, the one message below carries this
  // together with the lost data.
  SetSensorConflict(false, false);
  if (m_bVersionsReceived) {
    // Only the values in memory go. The saved bench stays in the settings for the next
    // configuration to restore.
    m_dBenchHeight = m_dSetpoint = kNone;
    m_bVersionsReceived = false;
    m_connectionInfo.m_bDataValid = false;
    PublishDeviceHandlerConnectionInfo();
  }
  CCANDeviceHandler::OnPollTimeout();
}

// ---- Frames ----

bool CZB655CANDeviceHandler::HandleVersionsFrame(DWORD tick, const CCANFrame& frame) {
  // Versions count only as the answer to the first request of the connection; at any other step
  // the frame is left unhandled.
  if (ZB655::FrameOwner(frame) != m_connectionInfo.m_nSystemDevice || frame.length != 4 ||
      frame.data[1] != ZB655::eVersions || m_nConnectionStep != eStepFirstRequest) {
    return false;
  }
  // Arms the clean-up in OnPollTimeout, which then runs once for this connection.
  m_bVersionsReceived = true;
  m_pVersionRequester.reset();
  CheckForConflict();
  // The frame carries two version bytes for the first entry of the pair; nothing is known for the
  // second.
  const CSoftwareVersionPair versions{
      CSoftwareVersion(CSoftwareVersion::kNoBuild, frame.data[2], frame.data[3]),
      CSoftwareVersion(CSoftwareVersion::kNoBuild, CSoftwareVersion::kUnknownPart, CSoftwareVersion::kUnknownPart)};
  OnSoftwareVersionsReceived(versions, tick, true);
  return true;
}

bool CZB655CANDeviceHandler::HandleFrame(DWORD tick, const CCANFrame& frame) {
  if (ZB655::FrameOwner(frame) != m_connectionInfo.m_nSystemDevice) return false;
  // Moves on only from the step that waits for this very reply, so a late or repeated reply cannot
  // skip a step.
  const auto advance = [&](int32_t from, int32_t to) {
    if (m_nConfigurationStep != from) return;
    EnterStep(to, tick);
    m_bRetried = false;
  };
  switch (frame.data[1]) {
    case ZB655::eMeasurement:
      if (frame.length != 8) return false;
      HandleMeasurement(tick, frame);
      return true;
    case ZB655::eSerialNumber:
      if (frame.length != 4) return false;
      m_abSerialNumber[0] = frame.data[2];
      m_abSerialNumber[1] = frame.data[3];
      advance(eWaitSerial, eSendDeadband);
      return true;
    case ZB655::eBench:
      if (frame.length != 6 || !IsDeviceReady()) return false;
      // A fresh bench is also the setpoint; an offset separates the two later. The new height is
      // what lets a waiting bench request finish.
      m_dBenchHeight = m_dSetpoint = ZB655::DecodeHeight(Little32(frame, 2));
      SetBenchSetting(m_dBenchHeight);
      m_connectionInfo.SetDataValid(true, true);
      WriteTraceIfEnabled(Info(), "%s bench height %g", GetName().c_str(), m_dBenchHeight);
      return true;
    case ZB655::eSetpoint:
      if (frame.length != 6) return false;
      m_dSetpoint = ZB655::DecodeHeight(Little32(frame, 2));
      if (m_nConfigurationStep == eWaitSetpoint) {
        // While restoring, the bench comes from the settings, not from the frame. At other times a
        // setpoint reply leaves the bench alone, since the setpoint may include an offset.
        m_dBenchHeight = ReadDoubleSetting(m_keys.m_strBenchSetpoint);
        advance(eWaitSetpoint, eSucceeded);
      }
      WriteTraceIfEnabled(Info(), "%s setpoint height %g", GetName().c_str(), m_dSetpoint);
      return true;
    case ZB655::eAcknowledge: return true;
    case ZB655::eReportingRate: advance(eWaitRate, eRestoreSetpoint); return true;
    case ZB655::eAutoReport: advance(eWaitAutoReport, eSendRate); return true;
    case ZB655::eDeadband: advance(eWaitDeadband, eSendLED); return true;
    default: return false;
  }
}

void CZB655CANDeviceHandler::HandleMeasurement(DWORD tick, const CCANFrame& frame) {
  // Must stay ahead of the returns below: the single device and a device that is not yet ready
  // also have to get past the LED step.
  if (m_nConfigurationStep == eWaitMeasurement && tick - m_dwConfigurationStepTick > kMeasurementSettleMs) {
    EnterStep(eSendAutoReport, tick);
    m_bRetried = false;
  }
  if (m_connectionInfo.m_nSystemDevice == ZB655::kSingleDevice) return;
  const BYTE bits = frame.data[2];
  // Reading B sits in bytes 4 and 5, reading A in bytes 6 and 7.
  const int rawB = Little16(frame, 4);
  const int rawA = Little16(frame, 6);
  const bool haveA = rawA != kRawNoReading;
  const bool haveB = rawB != kRawNoReading;
  // Raw 32100 gives 0.1 m. A raw 0 gives -32 m, which is still passed on below, so a reader has to
  // go by the status.
  const double value = (rawA - kRawOffset) * 0.001;
  const double height = m_dSetpoint != kNone ? value + m_dSetpoint : kNone;
  int status = eReadingGood;
  // The first match wins: a missing bench hides all else. A weak echo with reading A is flagged,
  // while a weak echo without A, or either reading missing, counts as no reading.
  if (m_dBenchHeight == kNone)
    status = eReadingNotBenched;
  else if ((bits & ZB655::kStatusFlagged) || ((bits & ZB655::kStatusWeakEcho) && haveA))
    status = eReadingFlagged;
  else if ((bits & ZB655::kStatusWeakEcho) || !haveA || !haveB)
    status = eReadingNone;
  if (!IsDeviceReady()) return;
  Emit(value, height, status, tick);
  // An average request collects reading B (the second reading of the frame), not the value A
  // that the readings carry; a good status means both readings are there.
  if (m_pCurrentRequest && m_pCurrentRequest->GetType() == kAverageRequest && status == eReadingGood)
    m_average.AddMeasurement((rawB - kRawOffset) * 0.001);
  // The first reading after another kind of sensor records this kind and wipes the saved bench,
  // which belonged to the other one. Later frames find the type matching and write nothing.
  if (!m_keys.m_strLastSeenType.empty() && ReadIntSetting(m_keys.m_strLastSeenType) != kZB655SonicType) {
    store::CChangeSet changes;
    WriteSetting<int>(m_keys.m_strLastSeenType, kZB655SonicType, &changes);
    WriteSetting<double>(m_keys.m_strBenchSetpoint, kNone, &changes);
  }
}

void CZB655CANDeviceHandler::Emit(double value, double height, int status, DWORD tick) {
  if (m_sink) m_sink(CLiftSensorData(m_connectionInfo.m_nSystemDevice, value, height, status, tick));
}

// The value and height are kNone on purpose: the result is in m_average. The collection is not
// emptied here but when the next average request starts.
void CZB655CANDeviceHandler::PublishAverage(DWORD tick) {
  CLiftSensorData result(m_connectionInfo.m_nSystemDevice, kNone, kNone, eReadingAverage, tick);
  result.m_average = m_average;
  const std::string name = GetName() + " ave";
  m_average.Log(name.c_str());
  if (m_sink) m_sink(result);
}

// ---- Commands ----

bool CZB655CANDeviceHandler::SendCommand(std::initializer_list<uint8_t> bytes) {
  // The length is not checked; a classic CAN frame holds 8 bytes and the longest command here, the
  // setpoint, uses 6.
  CCANFrame frame{};
  frame.id = ZB655::kCommandId;
  frame.extended = true;
  frame.length = static_cast<uint8_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), frame.data);
  return GetFrameStack()->SendFrame(frame);
}

bool CZB655CANDeviceHandler::SendSetpoint(double metres) {
  // The code goes out low byte first, the order in which Little32 reads it back from the reply.
  const uint32_t code = ZB655::EncodeHeight(metres);
  return SendCommand({m_bSensorIdentifier, ZB655::eSetpoint, static_cast<uint8_t>(code),
                      static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code >> 16),
                      static_cast<uint8_t>(code >> 24)});
}

void CZB655CANDeviceHandler::RequestVersions() {
  // Asking for versions during configuration would mix another command into the exchange, so the
  // request is skipped without a trace.
  if (m_nConfigurationStep != eIdle) return;
  if (!SendCommand({0x00, ZB655::eVersions})) WriteTraceIfEnabled(Error(), "Failed to send Versions request!");
}

void CZB655CANDeviceHandler::StartBench() {
  // The old bench must go before the command is sent, or IsRequestComplete would take it for the
  // new one.
  m_dBenchHeight = m_dSetpoint = kNone;
  SetBenchSetting(kNone);
  m_connectionInfo.SetDataValid(false, true);
  if (!SendCommand({m_bSensorIdentifier, ZB655::eBench})) WriteTraceIfEnabled(Error(), "Failed to send bench request!");
}

void CZB655CANDeviceHandler::HandleSetpointRequest(double offset) {
  if (m_dBenchHeight == kNone || offset == kNone) return;
  // Counted from the bench, not from the present setpoint, so offsets do not add up: with a bench
  // of 0.5, an offset of 0.01 gives 0.51 and a following 0.02 gives 0.52. The member changes only
  // when the sensor's reply arrives.
  const double setpoint = m_dBenchHeight + offset;
  if (m_dSetpoint != kNone && std::fabs(setpoint - m_dSetpoint) < 1e-9) return;
  WriteTraceIfEnabled(Info(), "%s handle setpoint request %g", GetName().c_str(), setpoint);
  if (!SendSetpoint(setpoint)) WriteTraceIfEnabled(Error(), "Failed to send setpoint request!");
}

void CZB655CANDeviceHandler::SetBenchSetting(double metres) {
  store::CChangeSet changes;
  WriteSetting<double>(m_keys.m_strBenchSetpoint, metres, &changes);
}

// ---- Conflicts ----

void CZB655CANDeviceHandler::CheckForConflict() {
  // Looks at device 78 for the left side and 79 for any other. This can only raise a conflict; it
  // is cleared by another device's message or by a poll time-out.
  const int other = m_connectionInfo.m_nSystemDevice == ZB655::kLeftDevice ? 78 : 79;
  if (devices::IsDeviceOk(other)) SetSensorConflict(true, false);
}

void CZB655CANDeviceHandler::SetSensorConflict(bool conflicting, bool publish) {
  // Repeated calls with the same state stop here, so the trace, the message and the no-data
  // reading come once per change.
  if (conflicting == m_connectionInfo.m_bConflicting) return;
  WriteTraceIfEnabled(Info(), conflicting ? "%s: Has a device conflict" : "%s: No longer has a device conflict",
                      GetName().c_str());
  m_connectionInfo.m_bConflicting = conflicting;
  if (publish) PublishDeviceHandlerConnectionInfo();
  // Replaces the last height the owner holds, so it does not go on using a reading from before the
  // conflict.
  if (conflicting) Emit(kNone, kNone, eReadingNoData, GetCurrentTickCount());
}
