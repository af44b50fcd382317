// The tracking total station's state machine and the radio module's protocol: ChangeState, the
// radio's identification (friend response and software identification), the radio driver that
// runs on every heartbeat and the radio's answers.

#include <cstdio>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceFormatting.h"
#include "devices/framework/DeviceHandlerServices.h"
#include "devices/handlers/QYJCANSensorHandler.h"
#include "devices/handlers/QYJDummyRadioSensorHandler.h"
#include "devices/requests/Requests.h"
#include "settings/registry/Registry.h"
#include "settings/schema/MachineSections.h"

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};

using CState = CDeviceHandlerConnectionInfo;

// First byte of a frame tells the direction: E2 opens what SendRadioCommand sends, E1 what
// ProcessRadioResponse accepts. Both carry 77 as the second byte, then a count and the command
// code.
constexpr BYTE kCommand0 = 0xE2;
constexpr BYTE kResponse0 = 0xE1;
constexpr BYTE kRadio1 = 0x77;
constexpr BYTE kAckWithData = 0xA0;
constexpr BYTE kNak = 0xA1;
constexpr BYTE kAck = 0xA2;
// Time-out shared by the answer states of the radio set-up and of the link. The radio-type query
// does not use it; AwaitRadioType gives up after 1000 ms. The tests are strict, so an answer state
// fails at 5001 ms, not at 5000.
constexpr DWORD kResponseTimeoutMs = 5000;
constexpr int kMaxStartupRetries = 3;
constexpr int kEarlyRadioEvent = 111;
constexpr int kNoQYJSupportEvent = 114;

// Indexed by the state's number, so the order must stay that of the state enumeration. A state
// added there needs its name at the same position here, or the traces name the wrong state from
// that point on.
const char* const kStateNames[] = {
    "eQYJ155StateHandlingRequest",
    "eQYJ155StateUnknown",
    "eQYJ155StateNoMachineRadio",
    "eQYJ155StateRadioNotSupported",
    "eQYJ155StateSendRemoteHangup",
    "eQYJ155StateSendRemoteHangupResponseLocal",
    "eQYJ155StateSendRemoteHangupResponseRemote",
    "eQYJ155StateSendRemoteBreak",
    "eQYJ155StateSendRemoteBreakResponseRemote",
    "eQYJ155StateSendRemoteBreakResponseLocal",
    "eQYJ155StateGetNetworkNumber",
    "eQYJ155StateGetNetworkNumberResponse",
    "eQYJ155StateGetQYJMode",
    "eQYJ155StateGetQYJModeResponse",
    "eQYJ155StateGetRadioType",
    "eQYJ155StateGetRadioTypeResponse",
    "eQYJ155StateGetBaseRadioMode",
    "eQYJ155StateGetBaseRadioModeResponse",
    "eQYJ155StateSetBaseRadioMode",
    "eQYJ155StateSetBaseRadioModeResponse",
    "eQYJ155StateSetNetworkNumber",
    "eQYJ155StateSetNetworkNumberResponse",
    "eQYJ155StateSetRadioType",
    "eQYJ155StateSetRadioTypeResponse",
    "eQYJ155StateSetStationId",
    "eQYJ155StateSetStationIdResponse",
    "eQYJ155StateGetStationId",
    "eQYJ155StateGetStationIdResponse",
    "eQYJ155StateSetQYJMode",
    "eQYJ155StateSetQYJModeResponse",
    "eQYJ155StateResetRadio",
    "eQYJ155StateSendRemoteConnect",
    "eQYJ155StateSendRemoteConnectResponseLocal",
    "eQYJ155StateSendRemoteConnectResponseRemote",
    "eQYJ155StateWaitAfterRemoteConnectResponseRemote",
    "eQYJ155StateGetChannel",
    "eQYJ155StateGetChannelResponse",
    "eQYJ155StateSetChannel",
    "eQYJ155StateSetChannelResponse",
    "eQYJ155StateGetChannelFrequency",
    "eQYJ155StateGetChannelFrequencyResponse",
    "eQYJ155StateNoQYJRadio",
    "eQYJ155StateSetRadioOn",
    "eQYJ155StateSetRadioOnResponse",
    "eQYJ155StateSetRadioOff",
    "eQYJ155StateSetRadioOffResponse",
    "eQYJ155StateWaitingForRadioSync",
    "eQYJ155StateReadyToStartQYJ",
    "eQYJ155StateStartQYJSetup",
    "eQYJ155StateInvalidQYJFirmwareVersion",
    "eQYJ155StateWaitingForQYJ",
    "eQYJ155StateWaitingForTrackData",
    "eQYJ155StateQYJBatteryLow",
    "eQYJ155StateTargetNotFound",
    "eQYJ155StateTargetNotTracking",
    "eQYJ155StateAutoSearch",
    "eQYJ155StateTrackingOK",
    "eQYJ155StateBench",
};
constexpr int kStateCount = static_cast<int>(sizeof kStateNames / sizeof kStateNames[0]);

// The fallback covers a missing settings key only. With the key present, the result is whatever
// GetByte gives for the entry, so the defaults in the calls (1 for numbers, 4 for the radio mode)
// say nothing about a missing value.
LONG ReadRadioSetting(const CRegEntryID& id, LONG absent) {
  CKelvorRegKey* key = GetRadioSettingsKey();
  return key ? key->GetByte(id) : absent;
}

// Names for the low four bits of the fifth byte in the base-radio-mode answer, used for the trace.
// Mode 3 is the one the set-up requires and the one SetBaseRadioMode sends.
const char* BaseRadioModeName(int mode) {
  switch (mode) {
    case 1: return "JurvikWithTurbo";
    case 2: return "IPDataOnly";
    case 3: return "QYJ155";
    case 4: return "Jurvik2WayData";
    case 5: return "IPStandard";
    case 6: return "DirectCirronet";
    default: return "Unknown";
  }
}

// States the instrument's tracking states may not be entered from.
bool RefusesTracking(int state) {
  // The ranges are plain state numbers, so a state inserted into the enumeration shifts their
  // meaning and they must be checked again. By the name table, 7 is SendRemoteBreak and 40 is
  // GetChannelFrequencyResponse.
  return (state >= 7 && state <= 10) || (state >= 12 && state <= 23) || (state >= 28 && state <= 40) ||
         state == eQYJ155StateStartQYJSetup || state == eQYJ155StateInvalidQYJFirmwareVersion;
}

}  // namespace

// State 46 gives "eQYJ155StateWaitingForRadioSync(46)", and a number outside the table, such as
// 99, gives "State(99)". A bad state can therefore be traced without reading past the table.
std::string CQYJCANSensorHandler::GetStateName(int state) {
  char text[80];
  if (state >= 0 && state < kStateCount) {
    std::snprintf(text, sizeof text, "%s(%d)", kStateNames[state], state);
  } else {
    std::snprintf(text, sizeof text, "State(%d)", state);
  }
  // The conversion to std::string copies the text, so the local buffer may go out of scope.
  return text;
}

// --- State changes --------------------------------------------------------------------------

void CQYJCANSensorHandler::PublishConnectionStateFor(int state) {
  int32_t target;
  const char* line;
  if (state <= eQYJ155StateRadioNotSupported) {
    target = CState::eNotFound;
    line = "%s: eSensorNotConnected and eNotConnected DS=%d";
  } else if (state == eQYJ155StateNoQYJRadio || state == eQYJ155StateReadyToStartQYJ) {
    target = CState::eWaitingForStart;
    line = "%s: eSensorWaitingForUserInput and eConnectedAndNotConfigured";
  } else if (state == eQYJ155StateInvalidQYJFirmwareVersion) {
    target = CState::eVersionNotAcceptable;
    line = "%s: eSensorConfigured and eConnectedAndConfigured";
  } else if (state >= eQYJ155StateQYJBatteryLow) {
    target = CState::eConnected;
    line = "%s: eSensorConfigured and eConnectedAndConfigured";
  } else {
    target = CState::eConfiguring;
    line = "%s: eSensorConfiguring and eConnectedAndNotConfigured";
  }
  WriteTraceIfEnabled(kInfo, line, GetName().c_str(), state);
  // Several detailed states share one connection state, so stepping through the set-up, say from
  // GetNetworkNumber to its answer state, calls SetState no second time.
  if (target != m_connectionInfo.m_nConnectionState) SetState(target);
  // The status text is published even if the connection state stayed the same. Going from
  // RadioNotSupported to NoMachineRadio keeps eNotFound, and without this step the user would go
  // on seeing the old text.
  if (state == eQYJ155StateNoMachineRadio) {
    m_connectionInfo.m_strStatusText = CheckRadioText();
    PublishDeviceHandlerConnectionInfo();
  }
}

// Starts the station record afresh but carries over the prism constant and the level status, the
// two values that must outlive a new set-up. ChangeState calls it on entry to each state up to
// ReadyToStartQYJ, so it runs many times during one radio set-up.
void CQYJCANSensorHandler::ResetStationRecord() {
  CQYJStationInfo fresh;
  fresh.m_dPrismConstant = m_info.m_station.m_dPrismConstant;
  fresh.m_nLevelStatus = m_info.m_station.m_nLevelStatus;
  m_info.m_station = fresh;
  m_info.m_dwStatus = 0;
  m_info.m_dHorizontal = m_info.m_dZenith = m_info.m_dDistance = kNoValue;
  m_info.m_dTargetX = m_info.m_dTargetY = m_info.m_dTargetZ = kNoValue;
  m_info.m_dWord21 = m_info.m_dWord192 = m_info.m_dWord193 = m_info.m_dWord11 = kNoValue;
  m_info.m_dReferenceX = m_info.m_dReferenceY = m_info.m_dReferenceZ = kNoValue;
  m_info.m_strReferenceId.clear();
  // The words read so far belong to the instrument set-up that ends here.
  m_words = CQYJParameterResponse();
}

// The one gate through which the code here moves m_nState. A request can be refused, so a caller
// must not assume that the new state holds afterwards. The call-site number has no effect on
// control; it shows in the trace which transition was asked for.
void CQYJCANSensorHandler::ChangeState(DWORD tick, int requested, int callSite) {
  const int current = m_info.m_nState;
  const bool tracking = requested == eQYJ155StateTrackingOK || requested == eQYJ155StateBench;
  // HandlingRequest is not left through this method, and a state number above Bench is treated as
  // unusable. TrackingOK and Bench are also refused while a radio or instrument set-up step is
  // under way, so that late track data cannot cut the set-up short.
  if (current == eQYJ155StateHandlingRequest || current > eQYJ155StateBench || (tracking && RefusesTracking(current))) {
    WriteTraceIfEnabled(kInfo, "%s: Don't change state - Current=%s Requested=%s (@ %d)", GetName().c_str(),
                        GetStateName(current).c_str(), GetStateName(requested).c_str(), callSite);
    return;
  }
  // Leaving the sync wait, or entering it again, drops the poll in flight. With the tick at 0 the
  // 1000 ms spacing in SyncPoll has normally passed already, so a new wait can poll on its first
  // heartbeat.
  if (current == eQYJ155StateWaitingForRadioSync) {
    m_bSyncPollOutstanding = false;
    m_dwSyncPollTick = 0;
  }
  WriteTraceIfEnabled(kInfo, "%s: Change state - Current=%s Requested=%s (@ %d)", GetName().c_str(),
                      GetStateName(current).c_str(), GetStateName(requested).c_str(), callSite);
  m_info.m_nState = requested;
  // The entry time is the base of every inState time-out in the driver. Asking for the state that
  // already holds sets it again, so the time-out starts over.
  m_info.m_dwStateTick = tick;
  PublishConnectionStateFor(requested);
  if (m_pRadio) m_pRadio->FollowQYJState(requested);

  switch (requested) {
    case eQYJ155StateUnknown:
      // 255 marks the radio type as unknown, so the next friend response with a real type counts
      // as a change and the band and the network number are worked out again.
      m_bRadioEcuType = 255;
      m_info.m_nSearchState = 0;
      break;
    case eQYJ155StateWaitingForTrackData: m_dwLastTrackingTick = tick; break;
    case eQYJ155StateAutoSearch:
      // With automatic search disabled the search is still started as long as no tracking tick has
      // been recorded. Once WaitingForTrackData has set m_dwLastTrackingTick, entering this state
      // starts no search.
      if (!(m_bAutoSearchDisabled && m_dwLastTrackingTick != 0)) StartSearch(false);
      break;
    case eQYJ155StateTrackingOK:
    case eQYJ155StateBench: m_dwNoDataTimeout = m_dwTrackingOkTimeout; break;
    default: break;
  }
  if (requested <= eQYJ155StateReadyToStartQYJ) ResetStationRecord();
  // A lost or searched target makes the last angles, distance and coordinates stale, so they are
  // blanked. The station record and the reference point stay, because the instrument's set-up is
  // still valid in these states.
  if (requested >= eQYJ155StateTargetNotFound && requested <= eQYJ155StateAutoSearch) {
    m_info.m_dHorizontal = m_info.m_dZenith = m_info.m_dDistance = kNoValue;
    m_info.m_dTargetX = m_info.m_dTargetY = m_info.m_dTargetZ = kNoValue;
  }
}

// --- Radio commands -------------------------------------------------------------------------

bool CQYJCANSensorHandler::SendRadioCommand(BYTE code, std::initializer_list<BYTE> parameters) {
  BYTE data[8] = {kCommand0, kRadio1, static_cast<BYTE>(1 + parameters.size()), code, 0xFF, 0xFF, 0xFF, 0xFF};
  size_t i = 4;
  for (BYTE parameter : parameters) {
    if (i < 8) data[i++] = parameter;
  }
  return SendToDevice(Crelvane::kProprietaryAPgn, data, 8);
}

// The command goes out before the state changes, since the send is evaluated as an argument. If it
// cannot be sent, the handler goes to NoMachineRadio instead of waiting for an answer that cannot
// come.
void CQYJCANSensorHandler::SendAndChange(DWORD tick, BYTE code, std::initializer_list<BYTE> parameters, int state,
                                         int callSite) {
  ChangeState(tick, SendRadioCommand(code, parameters) ? state : eQYJ155StateNoMachineRadio, callSite);
}

// Subscribers get a copy of the record as it is at this moment, so later changes to m_radioInfo do
// not reach them until it is published again.
void CQYJCANSensorHandler::PublishRadioInfo(DWORD tick) {
  m_radioInfo.m_dwTick = tick;
  (new CMessage<CRadioInfo>(std::make_shared<const CRadioInfo>(m_radioInfo)))->Publish();
}

// Ends the set-up when an awaited radio answer stays out. The queue is emptied and the last
// command marked as failed before the state changes, so no queued command outlives the set-up it
// belonged to.
void CQYJCANSensorHandler::FailSetup(DWORD tick, int callSite) {
  EmptyQueue();
  m_nLastCommandState = kCommandFailed;
  m_info.m_nSearchState = 0;
  ChangeState(tick, eQYJ155StateNoMachineRadio, callSite);
}

// Does nothing without a current request, so the radio's handlers may call it whether or not
// someone is waiting. The reply is sent before the request is cleared, because it needs the
// request to know whom to answer.
void CQYJCANSensorHandler::EndRequest(LONG status) {
  if (!m_pCurrentRequest) return;
  WriteTraceIfEnabled(kInfo, "%s: Request completed ResponseCode=%d", GetName().c_str(), static_cast<int>(status));
  RespondToRequest(m_pCurrentRequest, status);
  m_nLastCommandState = kCommandIdle;
  ClearCurrentRequest();
}

// --- Identification -------------------------------------------------------------------------

bool CQYJCANSensorHandler::ProcessFriendResponse(DWORD tick, const CJ1939Message& message, bool) {
  if (!IsFromDevice(message) || message.GetPGN() != J1939::kPgnProprietaryB || message.GetLength() != 8) return false;
  const BYTE* d = message.GetData();
  if (d[0] != kPCFriendReplyCode || d[1] != GetDeviceAddress()) return false;
  unsigned sum = 0;
  for (int i = 0; i < 7; ++i) sum += d[i];
  // The last byte is the low byte of the sum of the first seven. If these add up to 300 (0x12C),
  // the eighth byte must be 0x2C.
  if (static_cast<BYTE>(sum) != d[7]) {
    WriteTraceIfEnabled(kInfo, "%s: Checksum failure in friend response", GetName().c_str());
    return false;
  }
  const BYTE ecu = d[2];
  WriteTraceIfEnabled(kInfo, "%s: CQYJDevHandler::HandleFriendResponse ecu=%d Data=%s ", GetName().c_str(), ecu,
                      FormatHexByteString(message.GetLength(), d).c_str());
  // Band and network number are worked out, and the radio info published, only when the type
  // changes. A type outside the cases below leaves both as they were but is still published.
  if (ecu != m_bRadioEcuType) {
    m_bRadioEcuType = ecu;
    if (m_pRadio) m_pRadio->SetRadioType(ecu);
    switch (ecu) {
      case 35:
      case 36:
        m_radioInfo.m_nBand = CRadioInfo::e900MHz;
        m_radioInfo.m_bNetworkNumber = static_cast<BYTE>(ReadRadioSetting(regid::Radio::X900MHzQYJNetworkNumber, 1));
        break;
      // A 450 MHz radio is identified and published like the others, with its network number left
      // alone. The set-up turns it down later, when GetBaseRadioMode finds this band and goes to
      // RadioNotSupported.
      case 37:
      case 39:
      case 41:
        m_radioInfo.m_nBand = CRadioInfo::e450MHz;
        WriteTraceIfEnabled(kInfo, "QYJ155 doesn't support 450 radios");
        break;
      case 40: {
        m_radioInfo.m_nBand = CRadioInfo::e900MHz;
        (new CMessage<CUIEventMessage>(std::make_shared<const CUIEventMessage>(
             CUIEventMessage{static_cast<ESimpleUIEvent>(kEarlyRadioEvent), 0u})))
            ->Publish();
        const std::string name = m_pRadio ? m_pRadio->GetName() : GetName();
        WriteTraceIfEnabled(kWarning, "WARNING: An early model radio (%s) has been detected on crelvane harness.",
                            name.c_str());
        m_radioInfo.m_bNetworkNumber = static_cast<BYTE>(ReadRadioSetting(regid::Radio::X900MHzQYJNetworkNumber, 1));
        break;
      }
      case 44:
      case 48:
        m_radioInfo.m_nBand = CRadioInfo::e2400MHz;
        m_radioInfo.m_bNetworkNumber = static_cast<BYTE>(ReadRadioSetting(regid::Radio::X2400MHzQYJNetworkNumber, 1));
        break;
      default: break;
    }
    PublishRadioInfo(tick);
  }
  ChangeState(tick, eQYJ155StateGetRadioType, 200);
  m_dwLastMessageTick = tick;
  // The version requester taken here is released in ProcessDeviceInfo, which accepts its message
  // only in the handler state set on the next line. The two methods must stay a pair.
  TakeVersionRequester();
  SetHandlerState(eWaitingForVersions, tick);
  return true;
}

// Second half of the identification: the device info that answers the version request makes the
// handler run. Outside eWaitingForVersions it returns false and changes nothing, so a repeated
// device info does not identify the radio twice or release the requester again.
bool CQYJCANSensorHandler::ProcessDeviceInfo(DWORD tick, const CJ1939Message& message) {
  if (!IsFromDevice(message) || message.GetPGN() != J1939::kPgnProprietaryB || message.GetLength() != 8 ||
      message.GetData()[0] != Crelvane::kDeviceInfo || m_nState != eWaitingForVersions) {
    return false;
  }
  SetHandlerState(eRunning, tick);
  m_dwLastMessageTick = tick;
  ReleaseVersionRequester();
  m_bIdentified = true;
  m_bStarting = false;
  m_bConfigured = true;
  if (m_pRadio) m_pRadio->SetRadioIdentity(message, tick);
  return true;
}

// --- The radio driver -----------------------------------------------------------------------

void CQYJCANSensorHandler::Retry(DWORD tick, int exhaustedState, bool sendHangup) {
  ++m_nStartupRetries;
  if (m_nStartupRetries <= kMaxStartupRetries) {
    WriteTraceIfEnabled(kInfo, "%s: Retry startup %d (state=%d)", GetName().c_str(), m_nStartupRetries,
                        m_info.m_nState);
    ChangeState(tick, eQYJ155StateSendRemoteHangup, 300);
    return;
  }
  EmptyQueue();
  m_nLastCommandState = kCommandFailed;
  m_info.m_nSearchState = 0;
  // Once the remote side may already hold a link, a last hangup is sent before giving up. If that
  // send fails, SendAndChange goes to NoMachineRadio rather than to the state passed in.
  if (sendHangup) {
    SendAndChange(tick, eRemoteHangup, {}, exhaustedState, 301);
  } else {
    ChangeState(tick, exhaustedState, 302);
  }
}

// Watches the instrument in two ways. With commands queued, the age of the running one counts
// against m_dwCommandTimeout and limitMs plays no part; a front command that has not started yet
// cannot time out. With an empty queue, the silence since the last message counts against limitMs.
void CQYJCANSensorHandler::CheckInstrumentTimeout(DWORD tick, DWORD limitMs, bool first) {
  bool failed;
  if (!m_commands.IsEmpty()) {
    if (!m_commands.Front().HasStarted()) return;
    failed = tick - m_dwCommandStart > m_dwCommandTimeout;
  } else {
    // Unsigned subtraction keeps the age right when the tick counter wraps: 0x10 minus 0xFFFFFFF0
    // gives 32 ms. With a limit of 5000, a message at 10000 is still good at 15000 and too old at
    // 15001.
    failed = tick - m_dwLastMessageTick > limitMs;
  }
  if (!failed) return;
  if (first) {
    WriteTraceIfEnabled(kInfo,
                        "%s: Timeout1 in state %d, search state=%d, time now %d, start time %d, last data rcvd %d "
                        "m_CommandList.size=%d",
                        GetName().c_str(), m_info.m_nState, m_info.m_nSearchState, static_cast<int>(tick),
                        static_cast<int>(m_dwCommandStart), static_cast<int>(m_dwLastMessageTick),
                        static_cast<int>(m_commands.Size()));
  } else {
    WriteTraceIfEnabled(kInfo,
                        "%s: Timeout in state %d, search state=%d, time now %d, start time %d, last data rcvd %d",
                        GetName().c_str(), m_info.m_nState, m_info.m_nSearchState, static_cast<int>(tick),
                        static_cast<int>(m_dwCommandStart), static_cast<int>(m_dwLastMessageTick));
  }
  EmptyQueue();
  m_nLastCommandState = kCommandFailed;
  m_info.m_nSearchState = 0;
  // A silent instrument sends the radio back through SetRadioOff to ReadyToStartQYJ, from where
  // the instrument set-up can begin again without repeating the radio's configuration.
  ChangeState(tick, eQYJ155StateSetRadioOff, 303);
}

// Runs on each heartbeat of the sync wait with at most one poll in flight. A poll unanswered for
// more than 2000 ms leads to SetRadioOff, while a wait that lasts beyond m_dwRadioSyncTimeout
// leads to ReadyToStartQYJ. The longer limit is not looked at while a poll is outstanding.
void CQYJCANSensorHandler::SyncPoll(DWORD tick) {
  if (m_bSyncPollOutstanding) {
    if (tick - m_dwSyncPollTick > 2000) {
      ChangeState(tick, eQYJ155StateSetRadioOff, 310);
      EmptyQueue();
      m_nLastCommandState = kCommandFailed;
      m_bSyncPollOutstanding = false;
    }
    return;
  }
  // No poll goes out before the handler has a usable source address, nor within 1000 ms of the
  // last one. After a nak, which clears the outstanding flag, this spacing sets the pace of the
  // polls.
  if (GetDeviceAddress() >= J1939::kNullAddress || tick - m_dwSyncPollTick <= 1000) return;
  if (tick - m_info.m_dwStateTick > m_dwRadioSyncTimeout) {
    ChangeState(tick, eQYJ155StateReadyToStartQYJ, 311);
    EmptyQueue();
    m_nLastCommandState = kCommandFailed;
    return;
  }
  // The result of the send is not used. A poll that could not go out counts as outstanding too and
  // ends in the 2000 ms time-out.
  SendRadioCommand(eSyncPoll, {});
  m_dwSyncPollTick = tick;
  m_bSyncPollOutstanding = true;
}

// The radio driver's steps as tables, one row a state: the step each heartbeat takes in it.
struct CQYJRadioSetupSteps {
  using H = CQYJCANSensorHandler;
  // Snapshot taken once per heartbeat before the handler runs. It does not follow a ChangeState
  // inside the handler, so inState still refers to the state the heartbeat began in.
  struct Step {
    DWORD tick;
    DWORD inState;  // ms since the state was entered
    int band;       // CRadioInfo band
    bool Band2400() const { return band == CRadioInfo::e2400MHz; }
  };
  using Handler = void (*)(H& h, const Step& s);
  struct Row {
    int state;
    Handler handler;
  };
  // A query without parameters: sent, then the state that awaits its answer.
  struct QueryRow {
    int state;
    BYTE code;
    int awaiting;
    int callSite;
  };
  static const Row kRows[];
  static const QueryRow kQueries[];
  // The states that await an answer of the set-up: the set-up fails when none comes in time.
  static const int kAwaitingAnswer[];

  static void Unsupported(H& h, const Step& s, int callSite) {
    h.ChangeState(s.tick, eQYJ155StateRadioNotSupported, callSite);
  }

  // A 2400 MHz radio goes through hangup, break and connect, each with a local and a remote
  // answer. Other bands skip the hangup and send the break at once, whose local answer alone leads
  // to the instrument's set-up.
  static void SendHangup(H& h, const Step& s) {
    if (s.Band2400())
      h.SendAndChange(s.tick, H::eRemoteHangup, {}, eQYJ155StateSendRemoteHangupResponseLocal, 400);
    else
      h.SendAndChange(s.tick, H::eRemoteBreak, {}, eQYJ155StateSendRemoteBreakResponseLocal, 401);
  }
  // The link's answers: on time-out a retry, then the state given once the retries are used up.
  static void AwaitLocal(H& h, const Step& s) {
    if (s.inState > kResponseTimeoutMs) h.Retry(s.tick, eQYJ155StateNoMachineRadio, false);
  }
  static void AwaitHangupRemote(H& h, const Step& s) {
    if (s.inState > kResponseTimeoutMs) h.Retry(s.tick, eQYJ155StateSetRadioOff, false);
  }
  static void AwaitRemote(H& h, const Step& s) {
    if (s.inState > kResponseTimeoutMs) h.Retry(s.tick, eQYJ155StateSetRadioOff, true);
  }
  // No answer to the radio-type query within a second: no Ivra module.
  static void AwaitRadioType(H& h, const Step& s) {
    if (s.inState <= 1000) return;
    if (h.m_pRadio) h.m_pRadio->SetIvraModulePresent(false);
    h.ChangeState(s.tick, eQYJ155StateGetBaseRadioMode, 406);
  }
  static void GetBaseRadioMode(H& h, const Step& s) {
    if (s.band == CRadioInfo::e450MHz) return Unsupported(h, s, 407);
    h.SendAndChange(s.tick, H::eGetBaseRadioMode, {}, eQYJ155StateGetBaseRadioModeResponse, 408);
  }
  static void SetBaseRadioMode(H& h, const Step& s) {
    h.SendAndChange(s.tick, H::eSetBaseRadioMode, {3}, eQYJ155StateSetBaseRadioModeResponse, 409);
  }
  static void SetNetworkNumber(H& h, const Step& s) {
    if (s.band != CRadioInfo::e900MHz && !s.Band2400()) return Unsupported(h, s, 410);
    // The value is read from the settings again, while the radio's answer was compared with the
    // copy in m_radioInfo taken at identification. A changed setting has to reach both places.
    const BYTE number = static_cast<BYTE>(ReadRadioSetting(
        s.Band2400() ? regid::Radio::X2400MHzQYJNetworkNumber : regid::Radio::X900MHzQYJNetworkNumber, 1));
    WriteTraceIfEnabled(kInfo, "%s: Set Network number to %d", h.GetName().c_str(), number);
    h.SendAndChange(s.tick, H::eSetNetworkNumber, {number}, eQYJ155StateSetNetworkNumberResponse, 411);
  }
  static void SetRadioType(H& h, const Step& s) {
    h.SendAndChange(s.tick, H::eSetRadioType, {h.m_bRequestedModule}, eQYJ155StateSetRadioTypeResponse, 412);
  }
  // The requester is told of the failure before the restart, while the request is still known.
  // EndRequest clears it, so the restart does not begin with the old request pending.
  static void AwaitSetRadioType(H& h, const Step& s) {
    if (s.inState <= kResponseTimeoutMs) return;
    WriteTraceIfEnabled(kInfo, "Can't wait any longer for kSetRadioType response.");
    h.EndRequest(eResponseFailed);
    h.OnManualRestart(s.tick);
  }
  static void SetStationId(H& h, const Step& s) {
    if (!s.Band2400()) return Unsupported(h, s, 413);
    const BYTE id = static_cast<BYTE>(ReadRadioSetting(regid::Radio::X2400MHzQYJStationId, 1));
    WriteTraceIfEnabled(kInfo, "%s: Reset Station ID to %d", h.GetName().c_str(), id);
    h.SendAndChange(s.tick, H::eSetStationId, {id}, eQYJ155StateSetStationIdResponse, 414);
  }
  static void GetStationId(H& h, const Step& s) {
    if (!s.Band2400()) return Unsupported(h, s, 415);
    h.SendAndChange(s.tick, H::eGetStationId, {}, eQYJ155StateGetStationIdResponse, 416);
  }
  static void SetQYJMode(H& h, const Step& s) {
    if (s.band != CRadioInfo::e900MHz) return Unsupported(h, s, 417);
    const BYTE mode = static_cast<BYTE>(ReadRadioSetting(regid::Radio::X900MHzQYJRadioMode, 4));
    // The mode is the second parameter. The answer to GetQYJMode reports it in byte 6, which is
    // compared with this same setting and the same default of 4.
    h.SendAndChange(s.tick, H::eSetQYJMode, {2, mode}, eQYJ155StateSetQYJModeResponse, 418);
  }
  static void ResetRadio(H& h, const Step&) {
    h.SendRadioCommand(H::eResetRadio, {});
    // Cleared with the reset that applies the changes. If it stayed set, the next run would find
    // matching settings, see the flag and reset again instead of going on to SetRadioOff.
    h.m_bRadioConfigurationChanged = false;
    // A request for changed radio settings is complete once the reset has been sent; it is
    // answered before the restart so that the requester does not wait for the whole set-up.
    if (h.RequestKind() == QYJRequest::kRadioSettingsChanged) h.EndRequest(eResponseDone);
    h.StartManualRestart();
  }
  static void SendRemoteConnect(H& h, const Step& s) {
    // Leaves the remote side a second after the break before connecting. Heartbeats within that
    // second do nothing, and the answer's time-out runs from the send because SendAndChange enters
    // a new state.
    if (s.inState > 1000)
      h.SendAndChange(s.tick, H::eRemoteConnect, {}, eQYJ155StateSendRemoteConnectResponseLocal, 419);
  }
  static void SetChannel(H& h, const Step& s) {
    if (s.band != CRadioInfo::e450MHz) return Unsupported(h, s, 420);
    WriteTraceIfEnabled(kInfo, "QYJ155 doesn't support 450 radios");
    Unsupported(h, s, 421);
    h.SendAndChange(s.tick, H::eSetChannel, {0}, eQYJ155StateSetChannelResponse, 422);
  }
  // Only a 2400 MHz radio is switched on and off; the others go on as if it had answered.
  static void SetRadioOn(H& h, const Step& s) {
    if (!s.Band2400()) return h.ChangeState(s.tick, eQYJ155StateWaitingForRadioSync, 423);
    h.SendAndChange(s.tick, H::eRadioOn, {}, eQYJ155StateSetRadioOnResponse, 424);
  }
  static void SetRadioOff(H& h, const Step& s) {
    if (!s.Band2400()) return h.ChangeState(s.tick, eQYJ155StateReadyToStartQYJ, 425);
    h.SendAndChange(s.tick, H::eRadioOff, {}, eQYJ155StateSetRadioOffResponse, 426);
  }
  static void WaitForSync(H& h, const Step& s) { h.SyncPoll(s.tick); }
  // Stays in this state, without a time-out, until a system type is set. The radio is ready by
  // now; the flag releases the instrument's set-up.
  static void ReadyToStart(H& h, const Step& s) {
    if (devices::GetSystemTypeFlag() != 0) h.ChangeState(s.tick, eQYJ155StateStartQYJSetup, 427);
  }
  static void StartSetup(H& h, const Step& s) { h.StartQYJ(s.tick); }
  // Start-up, the first track data and the search get 15 seconds of silence. Once the instrument
  // delivers data, WatchTracking allows 5.
  static void AwaitInstrument(H& h, const Step& s) { h.CheckInstrumentTimeout(s.tick, 15000, true); }
  static void WatchTracking(H& h, const Step& s) { h.CheckInstrumentTimeout(s.tick, 5000, false); }
  // With automatic search disabled a lost target is waited for without limit, so silence does not
  // switch the radio off.
  static void WatchSearch(H& h, const Step& s) {
    if (!h.m_bAutoSearchDisabled) h.CheckInstrumentTimeout(s.tick, 5000, false);
  }
};

// A state in no table, such as NoMachineRadio or RadioNotSupported, has no step: the heartbeat
// leaves it alone until a message or a restart moves it on. The first matching row wins, so a
// state belongs in one row only.
const CQYJRadioSetupSteps::Row CQYJRadioSetupSteps::kRows[] = {
    {eQYJ155StateSendRemoteHangup, SendHangup},
    {eQYJ155StateSendRemoteHangupResponseLocal, AwaitLocal},
    {eQYJ155StateSendRemoteBreakResponseLocal, AwaitLocal},
    {eQYJ155StateSendRemoteConnectResponseLocal, AwaitLocal},
    {eQYJ155StateSendRemoteHangupResponseRemote, AwaitHangupRemote},
    {eQYJ155StateSendRemoteBreakResponseRemote, AwaitRemote},
    {eQYJ155StateSendRemoteConnectResponseRemote, AwaitRemote},
    {eQYJ155StateGetRadioTypeResponse, AwaitRadioType},
    {eQYJ155StateGetBaseRadioMode, GetBaseRadioMode},
    {eQYJ155StateSetBaseRadioMode, SetBaseRadioMode},
    {eQYJ155StateSetNetworkNumber, SetNetworkNumber},
    {eQYJ155StateSetRadioType, SetRadioType},
    {eQYJ155StateSetRadioTypeResponse, AwaitSetRadioType},
    {eQYJ155StateSetStationId, SetStationId},
    {eQYJ155StateGetStationId, GetStationId},
    {eQYJ155StateSetQYJMode, SetQYJMode},
    {eQYJ155StateResetRadio, ResetRadio},
    {eQYJ155StateSendRemoteConnect, SendRemoteConnect},
    {eQYJ155StateSetChannel, SetChannel},
    {eQYJ155StateSetRadioOn, SetRadioOn},
    {eQYJ155StateSetRadioOff, SetRadioOff},
    {eQYJ155StateWaitingForRadioSync, WaitForSync},
    {eQYJ155StateReadyToStartQYJ, ReadyToStart},
    {eQYJ155StateStartQYJSetup, StartSetup},
    {eQYJ155StateWaitingForQYJ, AwaitInstrument},
    {eQYJ155StateWaitingForTrackData, AwaitInstrument},
    {eQYJ155StateAutoSearch, AwaitInstrument},
    {eQYJ155StateQYJBatteryLow, WatchTracking},
    {eQYJ155StateTrackingOK, WatchTracking},
    {eQYJ155StateBench, WatchTracking},
    {eQYJ155StateTargetNotFound, WatchSearch},
    {eQYJ155StateTargetNotTracking, WatchSearch},
};

const CQYJRadioSetupSteps::QueryRow CQYJRadioSetupSteps::kQueries[] = {
    {eQYJ155StateSendRemoteBreak, H::eRemoteBreak, eQYJ155StateSendRemoteBreakResponseLocal, 402},
    {eQYJ155StateGetNetworkNumber, H::eGetNetworkNumber, eQYJ155StateGetNetworkNumberResponse, 403},
    {eQYJ155StateGetQYJMode, H::eGetQYJMode, eQYJ155StateGetQYJModeResponse, 404},
    {eQYJ155StateGetRadioType, H::eGetRadioType, eQYJ155StateGetRadioTypeResponse, 405},
};

// Answer states with the plain outcome: more than 5000 ms without an answer ends in FailSetup.
// Those that retry, go on, or have a request to answer have handlers in kRows instead; a new
// answer state missing from both would wait for ever.
const int CQYJRadioSetupSteps::kAwaitingAnswer[] = {
    eQYJ155StateGetNetworkNumberResponse, eQYJ155StateGetQYJModeResponse,       eQYJ155StateGetBaseRadioModeResponse,
    eQYJ155StateSetBaseRadioModeResponse, eQYJ155StateSetNetworkNumberResponse, eQYJ155StateSetStationIdResponse,
    eQYJ155StateGetStationIdResponse,     eQYJ155StateSetQYJModeResponse,       eQYJ155StateSetChannelResponse,
    eQYJ155StateSetRadioOnResponse,       eQYJ155StateSetRadioOffResponse,
};

// Takes at most one table step per heartbeat. GetNetworkNumber found at tick 10200 sends its query
// and enters GetNetworkNumberResponse; later heartbeats find that state in kAwaitingAnswer and do
// nothing until the answer moves it on or, from tick 15201, FailSetup ends it.
void CQYJCANSensorHandler::DoRadioSetup(DWORD tick) {
  using Steps = CQYJRadioSetupSteps;
  const int state = m_info.m_nState;
  const Steps::Step step{tick, tick - m_info.m_dwStateTick, m_radioInfo.m_nBand};
  for (const Steps::Row& row : Steps::kRows) {
    if (row.state == state) return row.handler(*this, step);
  }
  for (const Steps::QueryRow& row : Steps::kQueries) {
    if (row.state == state) return SendAndChange(tick, row.code, {}, row.awaiting, row.callSite);
  }
  for (int awaiting : Steps::kAwaitingAnswer) {
    if (awaiting == state && step.inState > kResponseTimeoutMs) return FailSetup(tick, 428);
  }
}

// --- The radio's answers --------------------------------------------------------------------

bool CQYJCANSensorHandler::ProcessOtherMessage(DWORD tick, const CJ1939Message& message) {
  return ProcessRadioResponse(tick, message);
}

// The radio's answers as a table of rows, one row a command code. Each row's handler checks the
// state that awaits the answer and the answer's form (count byte, acknowledge kind, length) before
// it acts; an answer of a known code that no handler takes is still the radio's (consumed).
struct CQYJRadioAnswerRows {
  using H = CQYJCANSensorHandler;
  // One answer: E1 77 <count> <code> <A0 ack with data | A1 nak | A2 ack> <data>.
  struct Answer {
    DWORD tick;
    const BYTE* d;
    uint32_t n;
    int state;  // the state when the answer came
    int band;   // CRadioInfo band
    BYTE count;
    bool ack;
    bool data;
    // A row matches only an answer that holds every byte it reads: a short answer must not be
    // read past its end.
    bool Has(uint32_t index) const { return index < n; }
    bool Band2400() const { return band == CRadioInfo::e2400MHz; }
  };
  using Handler = void (*)(H& h, const Answer& a);
  struct Row {
    BYTE code;
    Handler handler;  // null: consumed without effect
  };
  static const Row kRows[];

  // Marks the radio as alive for the silence check in CheckInstrumentTimeout. The handlers call it
  // after their checks, so an answer nobody awaits does not extend the time.
  static void Accept(H& h, const Answer& a) { h.m_dwLastMessageTick = a.tick; }
  // Radio off after a band without QYJ: the pending command fails.
  static void AbandonSetup(H& h, DWORD tick, int callSite) {
    h.ChangeState(tick, eQYJ155StateSetRadioOff, callSite);
    h.EmptyQueue();
    h.m_nLastCommandState = H::kCommandFailed;
  }

  // A refused sync poll is not a failure: clearing the flag lets SyncPoll try again. For other
  // codes the state decides, not the code. A nak while the radio type is awaited means no Ivra
  // module and the set-up goes on; otherwise RadioNotSupported is requested. A pending request has
  // its command marked as failed.
  static void Nak(H& h, const Answer& a, BYTE code) {
    if (code == H::eSyncPoll) {
      h.m_bSyncPollOutstanding = false;
      return;
    }
    if (h.HasRequest()) h.m_nLastCommandState = H::kCommandFailed;
    if (a.state == eQYJ155StateGetRadioTypeResponse) {
      if (h.m_pRadio) h.m_pRadio->SetIvraModulePresent(false);
      h.ChangeState(a.tick, eQYJ155StateGetBaseRadioMode, 500);
    } else {
      h.ChangeState(a.tick, eQYJ155StateRadioNotSupported, 501);
    }
    WriteTraceIfEnabled(kInfo, "%s: NAK response to 0x%02x (reason=%d)", h.GetName().c_str(), code,
                        a.Has(5) ? a.d[5] : -1);
  }

  static void SetChannel(H& h, const Answer& a) {
    if (a.state == eQYJ155StateSetChannelResponse && a.count == 2 && a.ack) {
      Accept(h, a);
      if (a.band == CRadioInfo::e450MHz) {
        WriteTraceIfEnabled(kInfo, "QYJ155 doesn't support 450 radios");
        h.ChangeState(a.tick, eQYJ155StateRadioNotSupported, 502);
      }
      // Reads the live state because a.state still holds the one from before. After the 450 MHz
      // branch has moved to RadioNotSupported, no reset may follow.
      if (h.m_info.m_nState == eQYJ155StateSetChannelResponse) h.ChangeState(a.tick, eQYJ155StateResetRadio, 503);
    }
    WriteTraceIfEnabled(kInfo, "%s: Set Channel number ACK", h.GetName().c_str());
  }

  // An acknowledge that arrives in another state, for instance after the time-out, is traced but
  // moves nothing. The other set handlers follow the same pattern.
  static void RadioOff(H& h, const Answer& a) {
    if (a.state == eQYJ155StateSetRadioOffResponse && a.count == 2 && a.ack) {
      Accept(h, a);
      h.ChangeState(a.tick, eQYJ155StateReadyToStartQYJ, 504);
    }
    WriteTraceIfEnabled(kInfo, "%s: SetRadioOff Response", h.GetName().c_str());
  }

  static void RadioOn(H& h, const Answer& a) {
    if (a.state == eQYJ155StateSetRadioOnResponse && a.count == 2 && a.ack) {
      Accept(h, a);
      h.ChangeState(a.tick, eQYJ155StateWaitingForRadioSync, 505);
    }
    WriteTraceIfEnabled(kInfo, "%s: SetRadioOn Response", h.GetName().c_str());
  }

  // Bit 6 of byte 5 says whether QYJ is available, the low four bits give the present mode. 0x43
  // goes on to GetNetworkNumber, 0x41 has the mode set first, and 0x03 ends in RadioNotSupported
  // because availability is tested before the mode.
  static void GetBaseRadioMode(H& h, const Answer& a) {
    if (a.state != eQYJ155StateGetBaseRadioModeResponse || a.count != 5 || !a.data || !a.Has(7)) return;
    Accept(h, a);
    const BYTE b5 = a.d[5], b6 = a.d[6], b7 = a.d[7];
    WriteTraceIfEnabled(kInfo,
                        "Radio: Base Radio Mode=%s (%d) JURVIKWithTurboAvailable=%d IPOnlyAvailable=%d "
                        "QYJ155Available=%d DirectCirronetAvailable=%d JURVIK2WaySupported=%d "
                        "JURVIK2WayAvailable=%d StandardIPSupported=%d, StandardIPAvailable=%d (0x%02x 0x%02x "
                        "0x%02x)",
                        BaseRadioModeName(b5 & 0x0F), b5 & 0x0F, b5 >> 4 & 1, b5 >> 5 & 1, b5 >> 6 & 1, b5 >> 7 & 1,
                        b6 >> 2 & 1, b6 >> 3 & 1, b6 >> 4 & 1, b6 >> 5 & 1, b5, b6, b7);
    if (!(b5 & 0x40)) {
      WriteTraceIfEnabled(kInfo, "%s: Radio does not support QYJ", h.GetName().c_str());
      (new CMessage<H::CUIEventMessage>(std::make_shared<const H::CUIEventMessage>(
           H::CUIEventMessage{static_cast<ESimpleUIEvent>(kNoQYJSupportEvent), 0u})))
          ->Publish();
      h.ChangeState(a.tick, eQYJ155StateRadioNotSupported, 506);
    } else if ((b5 & 0x0F) != 3) {
      h.ChangeState(a.tick, eQYJ155StateSetBaseRadioMode, 507);
    } else {
      h.ChangeState(a.tick, eQYJ155StateGetNetworkNumber, 508);
    }
  }

  static void SetBaseRadioMode(H& h, const Answer& a) {
    if (a.state == eQYJ155StateSetBaseRadioModeResponse && a.count == 2 && a.ack) {
      Accept(h, a);
      // Remembers that the radio needs a reset. If the network number and the mode or station ID
      // already match, this flag alone makes the set-up pass through ResetRadio at its end.
      h.m_bRadioConfigurationChanged = true;
      h.ChangeState(a.tick, eQYJ155StateGetNetworkNumber, 509);
    }
    WriteTraceIfEnabled(kInfo, "%s: SetBaseRadioMode Response", h.GetName().c_str());
  }

  // After a new network number the next setting is written without asking for it first: the mode
  // on 900 MHz, the station ID on 2400 MHz. Both paths then end in ResetRadio, which makes the new
  // number take part in that reset.
  static void SetNetworkNumber(H& h, const Answer& a) {
    if (a.state == eQYJ155StateSetNetworkNumberResponse && a.count == 2 && a.ack) {
      Accept(h, a);
      if (a.band == CRadioInfo::e900MHz) {
        h.ChangeState(a.tick, eQYJ155StateSetQYJMode, 510);
      } else if (a.Band2400()) {
        h.ChangeState(a.tick, eQYJ155StateSetStationId, 511);
      } else {
        AbandonSetup(h, a.tick, 512);
      }
    }
    WriteTraceIfEnabled(kInfo, "%s: Network number has been set", h.GetName().c_str());
  }

  // A number that differs is written; a matching one leads to the next query, the mode on 900 MHz
  // or the station ID on 2400 MHz. If the radio reports 5 and 1 is wanted, the next state is
  // SetNetworkNumber.
  static void GetNetworkNumber(H& h, const Answer& a) {
    if (a.state != eQYJ155StateGetNetworkNumberResponse || a.count != 3 || !a.data || !a.Has(5)) return;
    Accept(h, a);
    WriteTraceIfEnabled(kInfo, "%s: Network number: Radio's response=%d     We want=%d", h.GetName().c_str(), a.d[5],
                        h.m_radioInfo.m_bNetworkNumber);
    const bool same = a.d[5] == h.m_radioInfo.m_bNetworkNumber;
    if (a.band == CRadioInfo::e900MHz || a.Band2400()) {
      h.ChangeState(a.tick,
                    !same                           ? eQYJ155StateSetNetworkNumber
                    : a.band == CRadioInfo::e900MHz ? eQYJ155StateGetQYJMode
                                                    : eQYJ155StateGetStationId,
                    513);
    } else {
      AbandonSetup(h, a.tick, 514);
    }
  }

  // Byte 6 is compared with the setting, byte 5 is only traced. A match ends the configuration,
  // with a reset if an earlier step changed something and with SetRadioOff if not.
  static void GetQYJMode(H& h, const Answer& a) {
    if (a.state != eQYJ155StateGetQYJModeResponse || a.count != 4 || !a.data || !a.Has(6)) return;
    Accept(h, a);
    WriteTraceIfEnabled(kInfo, "%s: QYJ Mode - disposition is %d pair=%d", h.GetName().c_str(), a.d[5], a.d[6]);
    const LONG wanted = ReadRadioSetting(regid::Radio::X900MHzQYJRadioMode, 4);
    if (a.band == CRadioInfo::e900MHz && a.d[6] != wanted) {
      h.ChangeState(a.tick, eQYJ155StateSetQYJMode, 515);
    } else {
      h.ChangeState(a.tick, h.m_bRadioConfigurationChanged ? eQYJ155StateResetRadio : eQYJ155StateSetRadioOff, 516);
    }
  }

  static void SetQYJMode(H& h, const Answer& a) {
    if (a.state == eQYJ155StateSetQYJModeResponse && a.count == 2 && a.ack) {
      Accept(h, a);
      h.m_bRadioConfigurationChanged = true;
      h.ChangeState(a.tick, eQYJ155StateResetRadio, 517);
    }
    WriteTraceIfEnabled(kInfo, "%s: QYJmode has been set", h.GetName().c_str());
  }

  // A count of 2 is the local radio's acknowledge; a count of 3 with a 1 in byte 5 is the remote
  // side's. On 2400 MHz both are needed before the connect, on other bands the local one starts
  // the instrument's set-up.
  static void RemoteBreak(H& h, const Answer& a) {
    if (a.count == 2 && a.state == eQYJ155StateSendRemoteBreakResponseLocal && a.ack) {
      Accept(h, a);
      h.ChangeState(a.tick, a.Band2400() ? eQYJ155StateSendRemoteBreakResponseRemote : eQYJ155StateStartQYJSetup, 518);
    } else if (a.count == 3 && a.state == eQYJ155StateSendRemoteBreakResponseRemote && a.ack && a.Has(5) &&
               a.d[5] == 1) {
      Accept(h, a);
      h.ChangeState(a.tick, a.Band2400() ? eQYJ155StateSendRemoteConnect : eQYJ155StateStartQYJSetup, 519);
    }
    WriteTraceIfEnabled(kInfo, "%s: SendRemoteBreak Response (%d,%02x,%02x)", h.GetName().c_str(), a.count,
                        a.Has(4) ? a.d[4] : 0, a.Has(5) ? a.d[5] : 0);
  }

  // The remote side's confirmation is accepted in either answer state, so it may overtake the
  // local acknowledge. It starts the instrument directly. A third byte other than 1 is ignored,
  // and the retry on time-out takes over.
  static void RemoteConnect(H& h, const Answer& a) {
    const bool awaited =
        a.state == eQYJ155StateSendRemoteConnectResponseLocal || a.state == eQYJ155StateSendRemoteConnectResponseRemote;
    if (awaited && a.Band2400()) {
      if (a.count == 3 && a.Has(5) && a.d[5] == 1) {
        Accept(h, a);
        h.StartQYJ(a.tick);
      } else if (a.count == 2) {
        Accept(h, a);
        h.ChangeState(a.tick, eQYJ155StateSendRemoteConnectResponseRemote, 520);
      }
    }
    WriteTraceIfEnabled(kInfo, "%s: SendRemoteConnect Response (%d)", h.GetName().c_str(), a.count);
  }

  // First leg of the 2400 MHz link: the local answer, then the remote one, then the break. A
  // remote answer that arrives while the local one is still awaited is not taken.
  static void RemoteHangup(H& h, const Answer& a) {
    if (a.state == eQYJ155StateSendRemoteHangupResponseRemote && a.count == 3 && a.Has(5) && a.d[5] == 1) {
      Accept(h, a);
      h.ChangeState(a.tick, eQYJ155StateSendRemoteBreak, 521);
    } else if (a.state == eQYJ155StateSendRemoteHangupResponseLocal && a.count == 2) {
      Accept(h, a);
      h.ChangeState(a.tick, eQYJ155StateSendRemoteHangupResponseRemote, 522);
    }
  }

  static void SetStationId(H& h, const Answer& a) {
    if (a.state == eQYJ155StateSetStationIdResponse && a.Band2400() && a.count == 2 && a.ack) {
      Accept(h, a);
      // Goes straight to the reset, so the changed flag is not needed here.
      h.ChangeState(a.tick, eQYJ155StateResetRadio, 523);
    }
    WriteTraceIfEnabled(kInfo, "%s: SetStation ID", h.GetName().c_str());
  }

  static void GetStationId(H& h, const Answer& a) {
    if (!a.Band2400() || a.state != eQYJ155StateGetStationIdResponse || a.count != 3 || !a.data || !a.Has(5)) return;
    Accept(h, a);
    WriteTraceIfEnabled(kInfo, "%s: GetStation ID=%d", h.GetName().c_str(), a.d[5]);
    if (a.d[5] != ReadRadioSetting(regid::Radio::X2400MHzQYJStationId, 1)) {
      h.ChangeState(a.tick, eQYJ155StateSetStationId, 524);
    } else {
      h.ChangeState(a.tick, h.m_bRadioConfigurationChanged ? eQYJ155StateResetRadio : eQYJ155StateSetRadioOff, 525);
    }
  }

  // An acknowledged poll ends the sync wait and begins the link with the hangup. An answer that
  // comes after the wait has ended is ignored.
  static void SyncPoll(H& h, const Answer& a) {
    if (a.state == eQYJ155StateWaitingForRadioSync && a.count == 2 && a.ack) {
      Accept(h, a);
      h.ChangeState(a.tick, eQYJ155StateSendRemoteHangup, 526);
      h.m_bSyncPollOutstanding = false;
    }
  }

  // An answer of any form ends the wait; without the full data both values are published as 0xFF.
  // The query serves the set-up and a module request alike. For the request, the handler returns
  // to the state saved earlier instead of going on with the set-up, and the kind has to be read
  // before EndRequest clears the request.
  static void GetRadioType(H& h, const Answer& a) {
    if (a.state != eQYJ155StateGetRadioTypeResponse) return;
    Accept(h, a);
    const bool answered = a.count == 5 && a.data && a.Has(6);
    if (h.m_pRadio) h.m_pRadio->PublishIvraInfo(answered ? a.d[5] : 0xFF, answered ? a.d[6] : 0xFF);
    if (h.RequestKind() == QYJRequest::kGetIvraModule) {
      h.EndRequest(eResponseDone);
      h.ChangeState(a.tick, h.m_nSavedState, 527);
    } else {
      h.ChangeState(a.tick, eQYJ155StateGetBaseRadioMode, 528);
    }
  }

  // Count and acknowledge kind are not checked: a nak has been dealt with before the table, so
  // what arrives here completes the request. The reset that follows runs the set-up again with the
  // new type.
  static void SetRadioType(H& h, const Answer& a) {
    if (a.state != eQYJ155StateSetRadioTypeResponse) return;
    Accept(h, a);
    h.EndRequest(eResponseDone);
    h.ChangeState(a.tick, eQYJ155StateResetRadio, 529);
  }

  static void ChannelNumber(H& h, const Answer& a) {
    if (a.Has(5)) WriteTraceIfEnabled(kInfo, "%s: Channel number=%d", h.GetName().c_str(), a.d[5]);
  }
};

const CQYJRadioAnswerRows::Row CQYJRadioAnswerRows::kRows[] = {
    {H::eSetChannel, SetChannel},
    {H::eRadioOff, RadioOff},
    {H::eRadioOn, RadioOn},
    {H::eGetBaseRadioMode, GetBaseRadioMode},
    {H::eSetBaseRadioMode, SetBaseRadioMode},
    {H::eSetNetworkNumber, SetNetworkNumber},
    {H::eGetNetworkNumber, GetNetworkNumber},
    {H::eGetQYJMode, GetQYJMode},
    {H::eSetQYJMode, SetQYJMode},
    {H::eRemoteBreak, RemoteBreak},
    {H::eRemoteConnect, RemoteConnect},
    {H::eRemoteHangup, RemoteHangup},
    {H::eSetStationId, SetStationId},
    {H::eGetStationId, GetStationId},
    {H::eSyncPoll, SyncPoll},
    {H::eGetRadioType, GetRadioType},
    {H::eSetRadioType, SetRadioType},
    {H::eChannelNumber, ChannelNumber},
    {H::eChannelFrequency, nullptr},
};

// Sorts out the radio's answers. True means the message belonged to the radio, even if it had no
// effect; false leaves it to others. The length is tested before the first two bytes are read, so
// the order of the conditions matters.
bool CQYJCANSensorHandler::ProcessRadioResponse(DWORD tick, const CJ1939Message& message) {
  using Rows = CQYJRadioAnswerRows;
  const uint32_t n = message.GetLength();
  const BYTE* d = message.GetData();
  if (message.GetPGN() != Crelvane::kProprietaryAPgn || n < 2 || n > 8 || d[0] != kResponse0 || d[1] != kRadio1)
    return false;
  // Two or three bytes hold the radio's header but no command code, so the answer is consumed
  // without a handler.
  if (n < 4) return true;
  const BYTE code = d[3];
  const Rows::Answer answer{
      tick, d, n, m_info.m_nState, m_radioInfo.m_nBand, d[2], n > 4 && d[4] == kAck, n > 4 && d[4] == kAckWithData};
  // Naks are taken before the table, so the handlers need not tell them apart, and a nak is
  // consumed even for a code the table does not list. Any other answer with an unlisted code
  // returns false.
  if (n > 4 && d[4] == kNak) {
    Rows::Nak(*this, answer, code);
    return true;
  }
  for (const Rows::Row& row : Rows::kRows) {
    if (row.code != code) continue;
    if (row.handler) row.handler(*this, answer);
    return true;
  }
  return false;
}
