/*
 * Drives the radio unit through its start-up sequence and answers the radio-settings and
 * manual-restart requests. OnDeviceEvent is the sequencer: a state sends its command or runs its
 * machine, returns an event, and a success event selects the next state from the type of the
 * current one. Results outlive the states because reply handling stores the baud-rate code,
 * time-stamp adjustment, channel and network number in the handler, where later states and the
 * request code read them. The slave manager also belongs to the handler and is fed time in every
 * state, since the configured state builds its physical layer on it.
 */
#include "devices/totalstation/TamsoRadioDeviceHandler.h"

#include <memory>
#include <string>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/handlers/QYJInfo.h"
#include "devices/j1939handler/IdentificationStates.h"

namespace {

// The three category functions register on first call and keep the pointer in a function-local
// static, so registration happens once and does not depend on the initialization order of other
// translation units.
TraceCategory* TamsoCategory() {
  static TraceCategory* const category = RegisterTraceCategory("DH.Tamso", 1);
  return category;
}
TraceCategory* QYXCategory() {
  static TraceCategory* const category = RegisterTraceCategory("DH.QYX", 1);
  return category;
}
TraceCategory* LinkLayerCategory() {
  static TraceCategory* const category = RegisterTraceCategory("DH.QYXLinkLayer", 1);
  return category;
}
TraceHandle Tamso(LONG level) { return TraceHandle{TamsoCategory(), level}; }

// A read past the end gives 0 instead of touching memory outside the message, so a caller for whom
// a missing byte differs from a zero byte must check the length first.
uint8_t ByteAt(const CJ1939Message& message, uint32_t index) {
  return index < message.GetLength() ? message.GetData()[index] : 0;
}
// Low byte first: bytes 28 02 give 0x0228. The shift binds tighter than the |, so no extra
// parentheses are needed.
uint16_t WordAt(const CJ1939Message& message, uint32_t index) {
  return static_cast<uint16_t>(ByteAt(message, index) | ByteAt(message, index + 1) << 8);
}

// The minimum of three bytes guarantees that the result byte at index 2 is really present, so the
// callers below never judge a padded zero.
bool IsReplyTo(const CJ1939Message& message, uint8_t command) {
  return message.GetPGN() == tamso_radio::kPgn && message.GetLength() >= 3 &&
         ByteAt(message, 0) == tamso_radio::kReply && ByteAt(message, 1) == command;
}

std::string Hex(const CJ1939Message& message) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint32_t i = 0; i < message.GetLength(); ++i) {
    if (i) text += ' ';
    text += kDigits[message.GetData()[i] >> 4];
    text += kDigits[message.GetData()[i] & 15];
  }
  return text;
}

}  // namespace

namespace tamso_radio {

// The code is an index into the table: 7 gives 115200, 8 gives 230400, and 9 or a negative code
// gives -1 through the range check.
int BaudRateOfCode(int code) {
  static constexpr int kRates[] = {2400, 4800, 9600, 19200, 38400, -1, 57600, 115200, 230400};
  return code >= 0 && code < static_cast<int>(std::size(kRates)) ? kRates[code] : -1;
}

// With a request at 1000, a reply at 1020 and a unit stamp of 500 the result is 1010 - 500 = 510;
// adding that to a unit stamp gives program time. Across the wrap, 0xFFFFFFF0 and 0x00000010
// differ by 0x20, so the midpoint is 0. All steps are unsigned, so a stamp larger than the
// midpoint wraps in a defined way.
uint32_t TimeStampAdjustment(uint32_t requestTick, uint32_t receiveTick, uint16_t unitStamp) {
  return requestTick + (receiveTick - requestTick) / 2 - unitStamp;
}

// Bits outside the mask are ignored: 0x0408 is reduced to 0x0008 and passes. 0x0028 and 0x0200
// both fail, so the stop and reset patterns count as wrong here.
bool AreControlLinesCorrect(uint16_t states) {
  const uint16_t lines = states & kLineMask;
  return lines == 0 || lines == kWakeLines;
}

// The exact length of 5 leaves two value bytes, at 3 and 4, after the reply marker, command code
// and result byte; the value handlers index those without a further check.
bool IsValueReply(const CJ1939Message& message, uint8_t command) {
  return IsReplyTo(message, command) && message.GetLength() == 5 && ByteAt(message, 2) == kValueReply;
}

bool IsRefusal(const CJ1939Message& message, uint8_t command) {
  return IsReplyTo(message, command) && ByteAt(message, 2) == kRefusedReply;
}

}  // namespace tamso_radio

CDeviceHandlerConnectionInfo CTamsoRadioDeviceHandler::MakeConnectionInfo(int32_t requirement, std::string radioName) {
  return CDeviceHandlerConnectionInfo(kSystemDevice,
                                      {CSoftwareVersion(CSoftwareVersion::kNoBuild, 1, 5), CSoftwareVersion(0, 0, 0)},
                                      kDefaultAddress, std::move(radioName), requirement, false, 1);
}

CTamsoRadioDeviceHandler::CTamsoRadioDeviceHandler(CJ1939_ControlBoxHandlerStack& controlBox,
                                                   const CDeviceHandlerConnectionInfo& info,
                                                   const J1939_NAME& nameTemplate, const unsigned& functionInstanceMask,
                                                   const RadioSettings& radioSettings, bool officeLinkOverRadio)
    : CRadioDeviceHandler(info, controlBox, nameTemplate, functionInstanceMask, radioSettings, officeLinkOverRadio),
      m_slaveManager(QYXCategory()),
      m_slaveRunner(this, &m_slaveManager) {
  // Manual restarts reach this handler only as the second step of a request.
  UnsubscribeFromMessage<CManualRestart>(this);
  m_slaveRunner.Start();
}

// C++ destroys this class's members before the base class's, so a state left in m_pCurrentState
// would outlive m_slaveManager.
CTamsoRadioDeviceHandler::~CTamsoRadioDeviceHandler() {
  // The states may hold the physical layer, bound to the slave manager: they go first.
  m_pCurrentState.reset();
}

void CTamsoRadioDeviceHandler::SetWantedProtocol() {
  m_nWantedProtocol = tamso_radio::kDirectProtocol;
  WriteTraceIfEnabled(Tamso(eTraceInfo), "%s: Direct Cirronet wanted (%d)", GetName().c_str(), m_nWantedProtocol);
}

// Here the network number precedes the channel, the reverse of the order used by
// FinishRadioSettingsRequest; both are BYTE, so the compiler would not notice a swap.
void CTamsoRadioDeviceHandler::PublishRadioInfo() {
  (new CMessage<CRadioInfo>(std::make_shared<const CRadioInfo>(tamso_radio::kRadioKind, m_bNetworkNumber, m_bChannel,
                                                               GetCurrentTickCount())))
      ->Publish();
}

void CTamsoRadioDeviceHandler::EnterConfiguredState() { TransitionTo<CTamsoRadioConfiguredState>(); }

// Callers pass the command code and its arguments; the leading command marker is added here. The
// message goes from this program's address to the unit's own address.
bool CTamsoRadioDeviceHandler::SendCommand(std::initializer_list<uint8_t> bytes) {
  CJ1939Message message;
  message.SetHeader(6, tamso_radio::kPgn, GetStack().GetPeerAddress(), GetStack().GetOwnAddress());
  message.AppendByte(tamso_radio::kCommand);
  for (uint8_t byte : bytes) message.AppendByte(byte);
  const TraceHandle debug = Tamso(eTraceDebug);
  // The hex text is built only when debug tracing is on, since commands are sent every second in
  // normal operation.
  if (debug.IsEnabled()) {
    WriteTraceIfEnabled(debug, "%s: %10d: DirectCirronet to radio:     %s", GetName().c_str(),
                        static_cast<int>(GetCurrentTickCount()), Hex(message).c_str());
  }
  return GetStack().SendMessage(message);
}

bool CTamsoRadioDeviceHandler::SendControlLines(uint16_t value) {
  return SendCommand({tamso_radio::kSetControlLines, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                      static_cast<uint8_t>(tamso_radio::kLineMask), static_cast<uint8_t>(tamso_radio::kLineMask >> 8)});
}

// The stored tick is the start of the round trip that HandleTimeStampReply halves. Only the latest
// send is remembered, so retries and the periodic measurement overwrite it.
void CTamsoRadioDeviceHandler::SendTimeStampRequest() {
  SendCommand({tamso_radio::kGetTimeStamp});
  m_dwTimeStampRequestTick = GetCurrentTickCount();
}

// The end of the round trip is the message's own m_dwTime, not the current tick, so time spent
// before this method runs does not enter the measurement. A rejected reply leaves the previous
// adjustment in place.
bool CTamsoRadioDeviceHandler::HandleTimeStampReply(const CJ1939Message& message) {
  WriteTraceIfEnabled(Tamso(eTraceDebug), "Radio HandleGetTimestampFromRadio");
  if (!tamso_radio::IsValueReply(message, tamso_radio::kGetTimeStamp)) return false;
  m_dwTimeStampAdjustment =
      tamso_radio::TimeStampAdjustment(m_dwTimeStampRequestTick, message.m_dwTime, WordAt(message, 3));
  WriteTraceIfEnabled(Tamso(eTraceDebug), "%s: Radio time stamp adjustment = %5u", GetName().c_str(),
                      static_cast<unsigned>(m_dwTimeStampAdjustment & 0xFFFF));
  return true;
}

bool CTamsoRadioDeviceHandler::HandleBaudRateReply(const CJ1939Message& message) {
  if (!tamso_radio::IsValueReply(message, tamso_radio::kGetBaudRate)) return false;
  // The code is the second value byte. It is kept raw and turned into a rate only when the
  // configuring state is entered.
  m_nMaxBaudRateCode = ByteAt(message, 4);
  WriteTraceIfEnabled(Tamso(eTraceInfo), "%s: MaxBaudRateCode = %d", GetName().c_str(), m_nMaxBaudRateCode);
  return true;
}

// Without a hook the report is dropped, so the handler also works before ConnectTamsoRadio has
// been called.
void CTamsoRadioDeviceHandler::ReportChannelControl(bool control) {
  if (m_channelControlHook) m_channelControlHook(control);
}

// Needs m_pPendingSettings, as that is the request it answers. On failure the channel and network
// arguments are ignored, and the information published is that of the unchanged settings. The
// pointer is cleared last because the answer still uses it, and clearing it is what lets the next
// change be accepted.
void CTamsoRadioDeviceHandler::FinishRadioSettingsRequest(LONG result, BYTE channel, BYTE networkNumber) {
  if (result == eResponseDone) {
    m_bChannel = channel;
    m_bNetworkNumber = networkNumber;
  }
  PublishRadioInfo();
  RespondToRequest(m_pPendingSettings, result);
  m_pPendingSettings.reset();
}

// The line command goes out before the base class stops, leaving the wake line and the third line
// set and reset clear.
void CTamsoRadioDeviceHandler::Stop() {
  SendControlLines(tamso_radio::kStopLines);
  CRadioDeviceHandler::Stop();
}

// The slave manager is given time here rather than by a state, so it keeps running across state
// changes.
void CTamsoRadioDeviceHandler::DoPeriodicProcessing(DWORD tick) {
  CRadioDeviceHandler::DoPeriodicProcessing(tick);
  m_slaveRunner.FeedTime(tick);
}

// Takes only the second step of the two kinds handled here; every other update that carries a
// request passes to the base class unchanged.
void CTamsoRadioDeviceHandler::ProcessMessage(std::shared_ptr<const CRequestUpdate> update) {
  if (!update || !update->m_pRequest) return;
  const std::shared_ptr<const CRequest>& request = update->m_pRequest;
  const LONG kind = request->GetType();
  if (update->m_lUpdateKind != radio_request::kPerformSecondStep ||
      (kind != radio_request::kManualRestart && kind != radio_request::kRadioSettings)) {
    CRadioDeviceHandler::ProcessMessage(update);  // the framework's own requests (a firmware upgrade)
    return;
  }
  if (kind == radio_request::kManualRestart) {
    WriteTraceIfEnabled(Tamso(eTraceInfo), "Tamso Radio DH - Step2 ManualRestart");
    // Restart first, then announce the third step, then answer. Unless the radio is assumed
    // present, OnDeviceEvent hands this event to the base class, as it is neither a failure, a
    // configuring nor a success event.
    OnDeviceEvent(eDeviceRestartEvent);
    PublishRequestUpdate(radio_request::kPerformThirdStep, request);
    RespondToRequest(request, eResponseDone);
  } else {
    SecondStepOfRadioSettings(request);
  }
}

// Each path either answers the request here or stores it in m_pPendingSettings, to be answered by
// FinishRadioSettingsRequest when the network change ends.
void CTamsoRadioDeviceHandler::SecondStepOfRadioSettings(const std::shared_ptr<const CRequest>& request) {
  auto settings = std::dynamic_pointer_cast<const CRadioSettingsRequest>(request);
  if (!settings) {
    WriteTraceIfEnabled(Tamso(eTraceError), "%s: radio settings request without its settings", GetName().c_str());
    RespondToRequest(request, eResponseFailed);
    return;
  }
  if (m_pPendingSettings) {
    // One change at a time: a second one would lose the first one's answer.
    RespondToRequest(request, eResponseFailed);
    return;
  }
  // No module is driven for a special radio, so the change is complete once the values are stored.
  // The request is still made pending first, because FinishRadioSettingsRequest answers whatever
  // is pending.
  if (m_bSpecialRadio) {
    WriteTraceIfEnabled(Tamso(eTraceDebug), "Radio DH - Step2 RadioSettings: Success");
    m_pPendingSettings = settings;
    FinishRadioSettingsRequest(eResponseDone, settings->m_bChannel, settings->m_bNetworkNumber);
    return;
  }
  if (GetCurrentStateAs<CTamsoRadioConfiguredState>() || GetCurrentStateAs<CTamsoWaitingForChannelControlState>()) {
    // Stored before the transition, so that an end of the change, good or bad, finds the request
    // to answer.
    m_pPendingSettings = settings;
    TransitionTo<CTamsoCirronetChangeNetworkState>(settings->m_bChannel, settings->m_bNetworkNumber);
    return;
  }
  // A radio still being configured cannot take new settings now; failing its configuration for
  // it would take down a healthy radio, so only the request is refused.
  WriteTraceIfEnabled(Tamso(eTraceInfo), "%s: radio settings refused while %s", GetName().c_str(),
                      GetCurrentStateName().c_str());
  RespondToRequest(request, eResponseFailed);
}

// The order of the tests matters: assumed presence overrides everything, failures settle a pending
// request, and only a success event reaches the chain that advances the start-up.
void CTamsoRadioDeviceHandler::OnDeviceEvent(int event) {
  // An assumed radio is held in training mode whatever the event; the check avoids entering that
  // state again when it is already current.
  if (m_connectionInfo.m_bAssumedPresent) {
    if (!GetCurrentStateAs<CTrainingModeState>()) TransitionTo<CTrainingModeState>();
    return;
  }
  if (event == eDeviceFailedEvent || event == eDeviceGoneEvent || event == eDeviceLostEvent) {
    // Must run before the base class sees the failure, while the current state still shows that a
    // network change was under way. Otherwise the request would stay pending and block later
    // changes.
    if (m_pPendingSettings && GetCurrentStateAs<CTamsoCirronetChangeNetworkState>()) {
      FinishRadioSettingsRequest(eResponseFailed, m_bChannel, m_bNetworkNumber);
    }
    CRadioDeviceHandler::OnDeviceEvent(event);
    return;
  }
  if (event == eDeviceConfiguringStateEvent) {
    // The low 21 bits of a J1939 NAME are the identity number. The flag is set before the base
    // class handles the event, and is read later when the mode is known and when settings are
    // changed.
    const DWORD identity = static_cast<DWORD>(GetStack().GetPeerName() & 0x1FFFFF);
    m_bSpecialRadio = identity == 2989 || identity == 2990;
    CRadioDeviceHandler::OnDeviceEvent(event);
    return;
  }
  if (event != eDeviceSucceededEvent) {
    CRadioDeviceHandler::OnDeviceEvent(event);
    return;
  }
  if (GetCurrentStateAs<CGetPCFriendState>()) {
    TakeIdentity(m_bModelCode);
    if (IsRadioTypeSupported()) {
      CRadioDeviceHandler::OnDeviceEvent(event);
    } else {
      TransitionTo<CRadioIncompatibleState>(CRadioIncompatibleState::kIncompatibleText);
    }
  } else if (GetCurrentStateAs<CRadioGetModeConfigState>()) {
    // Protocol support is tested before the special-radio shortcut, so a special radio without the
    // direct protocol is also incompatible. A radio in another mode is left to the base class, and
    // the reset step is entered only once the mode is already the direct one.
    if (!IsProtocolSupported(tamso_radio::kDirectProtocol)) {
      WriteTraceIfEnabled(Tamso(eTraceDebug), "  Radio is unable to do wanted protocol:%d",
                          tamso_radio::kDirectProtocol);
      TransitionTo<CRadioIncompatibleState>(CRadioIncompatibleState::kIncompatibleText);
    } else if (m_bSpecialRadio) {
      // Skips the reset, wake, measuring and configuring steps as well as the wait for channel
      // control.
      EnterConfiguredState();
    } else if (GetCurrentMode() != tamso_radio::kDirectProtocol) {
      CRadioDeviceHandler::OnDeviceEvent(event);
    } else {
      TransitionTo<CTamsoRadioResetCirronetState>();
    }
  } else if (GetCurrentStateAs<CTamsoRadioResetCirronetState>()) {
    TransitionTo<CTamsoRadioWakeCirronetState>();
  } else if (GetCurrentStateAs<CTamsoRadioWakeCirronetState>()) {
    TransitionTo<CTamsoRadioGetBaudRateState>();
  } else if (GetCurrentStateAs<CTamsoRadioGetBaudRateState>()) {
    TransitionTo<CTamsoRadioCalcTimeStampOffsetState>();
  } else if (GetCurrentStateAs<CTamsoRadioCalcTimeStampOffsetState>()) {
    // Uses the code stored by the baud-rate step: code 6, for example, configures the module for
    // 57600.
    TransitionTo<CTamsoCirronetConfiguringState>(m_bChannel, m_bNetworkNumber,
                                                 tamso_radio::BaudRateOfCode(m_nMaxBaudRateCode));
  } else if (GetCurrentStateAs<CTamsoCirronetConfiguringState>()) {
    TransitionTo<CTamsoWaitingForChannelControlState>();
  } else if (GetCurrentStateAs<CTamsoCirronetChangeNetworkState>()) {
    // Success stores the requested values, which until now lived only in the request; channel
    // control must then be awaited again before normal operation resumes.
    if (m_pPendingSettings) {
      FinishRadioSettingsRequest(eResponseDone, m_pPendingSettings->m_bChannel, m_pPendingSettings->m_bNetworkNumber);
    }
    TransitionTo<CTamsoWaitingForChannelControlState>();
  } else if (GetCurrentStateAs<CTamsoWaitingForChannelControlState>()) {
    TransitionTo<CTamsoRadioConfiguredState>();
  } else {
    CRadioDeviceHandler::OnDeviceEvent(event);
  }
}

// Begin is called here and not in a base constructor, where virtual calls would not yet reach this
// class's SendRequest. No retries: the 100 ms are a hold time, not a wait for an answer.
CTamsoRadioResetCirronetState::CTamsoRadioResetCirronetState(CJ1939DeviceHandler& handler)
    : CTamsoRadioConfigBaseState(handler, 0, 100) {
  Begin();
}

void CTamsoRadioResetCirronetState::SendRequest() { m_radio.SendControlLines(tamso_radio::kResetLines); }

// Running out of time is the success path, and it moves the sequence on to the wake step.
int CTamsoRadioResetCirronetState::OnOutOfRetries() {
  WriteTraceIfEnabled(Tamso(eTraceDebug),
                      "%s/CTamsoRadioResetCirronetState: Configuration step timed-out and out of retries - expected "
                      "for Reset",
                      m_handler.GetName().c_str());
  return eDeviceSucceededEvent;
}

int CTamsoRadioResetCirronetState::OnMessageReceived(const CJ1939Message& message) {
  WriteTraceIfEnabled(Tamso(eTraceDebug), "CTamsoRadioResetCirronetState::OnMessageReceived");
  WriteTraceIfEnabled(Tamso(eTraceDebug), "%s: Connected: received ResetCirronet", m_handler.GetName().c_str());
  // An accepting reply raises no event either, so it cannot shorten the hold time; only a refusal
  // ends the step early.
  if (!tamso_radio::IsRefusal(message, tamso_radio::kSetControlLines)) return eNoDeviceEvent;
  WriteTraceIfEnabled(Tamso(eTraceWarning), "%s: CDHS_TamsoRadio_ResetCirronet: NACK", m_handler.GetName().c_str());
  return eDeviceFailedEvent;
}

CTamsoRadioWakeCirronetState::CTamsoRadioWakeCirronetState(CJ1939DeviceHandler& handler)
    : CTamsoRadioConfigBaseState(handler, 0, 200) {
  Begin();
}

void CTamsoRadioWakeCirronetState::SendRequest() { m_radio.SendControlLines(tamso_radio::kWakeLines); }

int CTamsoRadioWakeCirronetState::OnOutOfRetries() {
  WriteTraceIfEnabled(Tamso(eTraceDebug),
                      "%s/CTamsoRadioWakeCirronetState: Configuration step timed-out and out of retries - expected "
                      "for Wake",
                      m_handler.GetName().c_str());
  return eDeviceSucceededEvent;
}

// Same rule as for reset: the full 200 ms pass unless the unit refuses the line change.
int CTamsoRadioWakeCirronetState::OnMessageReceived(const CJ1939Message& message) {
  WriteTraceIfEnabled(Tamso(eTraceDebug), "CTamsoRadioWakeCirronetState::OnMessageReceived");
  if (!tamso_radio::IsRefusal(message, tamso_radio::kSetControlLines)) return eNoDeviceEvent;
  WriteTraceIfEnabled(Tamso(eTraceWarning), "%s: CDHS_TamsoRadio_WakeCirronet: NACK", m_handler.GetName().c_str());
  return eDeviceFailedEvent;
}

CTamsoRadioGetBaudRateState::CTamsoRadioGetBaudRateState(CJ1939DeviceHandler& handler)
    : CTamsoRadioConfigBaseState(handler, 3, 1000) {
  Begin();
}

void CTamsoRadioGetBaudRateState::SendRequest() { m_radio.SendCommand({tamso_radio::kGetBaudRate}); }

int CTamsoRadioGetBaudRateState::OnMessageReceived(const CJ1939Message& message) {
  WriteTraceIfEnabled(Tamso(eTraceDebug), "CTamsoRadioGetBaudRateState::OnMessageReceived");
  WriteTraceIfEnabled(Tamso(eTraceDebug), "%s: Connected: received GetBaudRate", m_handler.GetName().c_str());
  // Replies of the wrong kind or length raise no event, so the step goes on waiting and the retry
  // timer decides.
  return m_radio.HandleBaudRateReply(message) ? eDeviceSucceededEvent : eNoDeviceEvent;
}

CTamsoRadioCalcTimeStampOffsetState::CTamsoRadioCalcTimeStampOffsetState(CJ1939DeviceHandler& handler)
    : CTamsoRadioConfigBaseState(handler, 3, 1000) {
  Begin();
}

void CTamsoRadioCalcTimeStampOffsetState::SendRequest() { m_radio.SendTimeStampRequest(); }

int CTamsoRadioCalcTimeStampOffsetState::OnMessageReceived(const CJ1939Message& message) {
  WriteTraceIfEnabled(Tamso(eTraceDebug), "CTamsoRadioCalcTimeStampOffsetState::OnMessageReceived");
  WriteTraceIfEnabled(Tamso(eTraceDebug), "%s: Connected: received CalcTimeStampOffset", m_handler.GetName().c_str());
  // The reply is tested here so that the trace below appears only for a real time-stamp value;
  // HandleTimeStampReply repeats the test because the configured state calls it directly.
  if (!tamso_radio::IsValueReply(message, tamso_radio::kGetTimeStamp)) return eNoDeviceEvent;
  WriteTraceIfEnabled(Tamso(eTraceDebug), "%s: Connected: received GetTimestamp", m_handler.GetName().c_str());
  return m_radio.HandleTimeStampReply(message) ? eDeviceSucceededEvent : eNoDeviceEvent;
}

// The machine must have its network and rate before the wrapper starts it. The network number is
// passed to SetNetwork first, while this constructor takes the channel first.
CTamsoCirronetConfiguringState::CTamsoCirronetConfiguringState(CJ1939DeviceHandler& handler, BYTE channel,
                                                               BYTE networkNumber, int baudRate)
    : CTamsoCirronetMachineState(handler) {
  m_machine.SetNetwork(networkNumber, channel);
  m_machine.SetRate(baudRate);
  m_wrapper.Start();
}

// Sets only the network number and channel; no baud rate is given to the machine for this change.
CTamsoCirronetChangeNetworkState::CTamsoCirronetChangeNetworkState(CJ1939DeviceHandler& handler, BYTE channel,
                                                                   BYTE networkNumber)
    : CTamsoCirronetMachineState(handler) {
  m_machine.SetNetwork(networkNumber, channel);
  m_wrapper.Start();
}

CTamsoWaitingForChannelControlState::CTamsoWaitingForChannelControlState(CJ1939DeviceHandler& handler)
    : CTamsoCirronetMachineState(handler) {
  // Bound before the start, so a report made while the machine starts already reaches the handler.
  m_machine.Wait().SetDelegate(
      BB_WaitForChannelControl::Long::Bind<CTamsoRadioDeviceHandler, &CTamsoRadioDeviceHandler::ReportChannelControl>(
          &static_cast<CTamsoRadioDeviceHandler&>(handler)));
  m_wrapper.Start();
}

// Both timers start at entry, so the first line check comes after one second and the first new
// time stamp after ten; the start-up has just measured one. m_radio must stay declared before
// m_physicalLayer, whose initializer uses it.
CTamsoRadioConfiguredState::CTamsoRadioConfiguredState(CJ1939DeviceHandler& handler)
    : CRadioConfiguredState(handler),
      m_radio(static_cast<CTamsoRadioDeviceHandler&>(handler)),
      m_timeStamp(GetCurrentTickCount(), kTimeStampPeriodMs),
      m_controlLines(GetCurrentTickCount(), kControlLinesPeriodMs),
      m_physicalLayer(LinkLayerCategory(), m_radio.GetSlaveManager()),
      m_wrapper(&handler, &m_physicalLayer) {
  m_wrapper.Start();
}

// Timers restart from the current tick rather than from their due time, so a late call delays the
// next poll instead of causing a burst of catch-up commands.
int CTamsoRadioConfiguredState::DoPeriodicProcessing(DWORD tick) {
  if (m_timeStamp.HasExpired(tick)) {
    m_timeStamp.Start(tick, kTimeStampPeriodMs);
    m_radio.SendTimeStampRequest();
  }
  if (m_controlLines.HasExpired(tick)) {
    m_controlLines.Start(tick, kControlLinesPeriodMs);
    m_radio.SendCommand({tamso_radio::kGetControlLines});
  }
  return m_wrapper.FeedTime(tick);
}

int CTamsoRadioConfiguredState::OnMessageReceived(const CJ1939Message& message) {
  // Two bytes are enough to pick the command here, since the value handlers check the full length
  // themselves.
  if (message.GetPGN() == tamso_radio::kPgn && message.GetLength() >= 2 && ByteAt(message, 0) == tamso_radio::kReply) {
    const std::string& name = m_handler.GetName();
    switch (ByteAt(message, 1)) {
      case tamso_radio::kDataToModule:
        WriteTraceIfEnabled(Tamso(eTraceDebug), "%s: Connected: received DataToCirronet", name.c_str());
        break;
      case tamso_radio::kGetTimeStamp:
        WriteTraceIfEnabled(Tamso(eTraceDebug), "%s: Connected: received GetTimestamp", name.c_str());
        // The result is ignored: in normal operation a reply refreshes the stored value but raises
        // no device event.
        m_radio.HandleTimeStampReply(message);
        break;
      case tamso_radio::kGetBaudRate:
        WriteTraceIfEnabled(Tamso(eTraceDebug), "%s: Connected: received GetBaudRate", name.c_str());
        m_radio.HandleBaudRateReply(message);
        break;
      case tamso_radio::kGetControlLines: CheckControlLines(message); break;
      default: break;
    }
  }
  // The physical layer receives every message, including replies already handled above.
  return m_wrapper.FeedMessage(message);
}

// Value bytes 08 00 pass as the wake line alone; 28 00 give 0x0028 and ask for a restart. The
// restart goes out as a request, so it comes back to this radio through ProcessMessage as a second
// step instead of changing state while this state is handling a message.
void CTamsoRadioConfiguredState::CheckControlLines(const CJ1939Message& message) {
  if (!tamso_radio::IsValueReply(message, tamso_radio::kGetControlLines)) return;
  if (tamso_radio::AreControlLinesCorrect(WordAt(message, 3))) return;
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                      "TamsoRadioConfiguredState: radio has wrong control lines, resetting");
  PublishRequest(new CRequest(radio_request::kManualRestart, 0, radio_request::kManualRestartTimeoutMs));
}

void CTamsoRadioConfiguredState::Stop() {
  // The tick is widened before the multiplication: 5,000,000 * 1000 no longer fits in 32 bits. The
  // activity check skips a layer that has already ended.
  if (m_physicalLayer.IsActive()) m_physicalLayer.Stop(static_cast<int64_t>(GetCurrentTickCount()) * 1000);
}

// Both bindings keep only a reference or pointer to the instrument handler and do not extend its
// lifetime. Setting the hook replaces any earlier one.
void ConnectTamsoRadio(CTamsoRadioDeviceHandler& radio, CTamsoDeviceHandler& instrument) {
  radio.SetChannelControlHook([&instrument](bool control) { instrument.OnRadioChannelControl(control); });
  radio.GetSlaveManager().SetAvailable(
      BB_QYXSlaveManager::Available::Bind<CTamsoDeviceHandler, &CTamsoDeviceHandler::OnRadioNetworkAvailable>(
          &instrument));
}
