/*
 * Runs the master GNSS receiver on top of the common receiver handler: it broadcasts correction
 * data and height corrections, switches the receiver between static and kinematic for a
 * measure-up, and polls it for position and satellite data. Requests and messages mostly set
 * flags, timers and a queue; CheckConnection then moves these forward, so the pending static
 * command, repeated polls and waiting corrections depend on its being called regularly. The
 * measure-up state outlives a reconfiguration, after which the static command is armed again.
 */
#include "devices/handlers/MasterDessekGPSCANSensorHandler.h"

#include <cmath>

#include "SharedLib/bus/Message.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/handlers/GNSSReceiverMachineFacts.h"
#include "devices/handlers/SlaveDessekGPSCANSensorHandler.h"

namespace {

const TraceHandle kWarning{GetDefaultTraceCategory(), eTraceWarning};

}  // namespace

CMasterDessekGPSCANSensorHandler::CMasterDessekGPSCANSensorHandler(CJ1939_ControlBoxHandlerStack& port,
                                                                   unsigned functionInstanceBits, DWORD noDataTimeoutMs,
                                                                   DataCallback callback, bool heightOutput,
                                                                   bool acceptAlternativeName)
    : CDessekGPSCANSensorHandler(port, functionInstanceBits, noDataTimeoutMs, std::move(callback),
                                 acceptAlternativeName, MakeReceiverInfo(true)),
      m_bHeightOutput(heightOutput),
      m_heightRefusalLog(kHeightRefusalLogMs, 0, GetCurrentTickCount()) {
  // The first mount is read here; later ones arrive through the configuration change with event 1.
  ApplyMount(GetGNSSReceiverMachineFacts().m_nMasterReceiverMount);
}

void CMasterDessekGPSCANSensorHandler::ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> change) {
  if (!change) return;
  // The new mount is applied and published before the base class handles the same message. Other
  // events go straight to the base.
  if (change->m_Event == 1) {
    ApplyMount(GetGNSSReceiverMachineFacts().m_nMasterReceiverMount);
    PublishDeviceHandlerConnectionInfo();
  }
  CDessekGPSCANSensorHandler::ProcessMessage(change);
}

void CMasterDessekGPSCANSensorHandler::ProcessMessage(std::shared_ptr<const CCorrectionMessage> correction) {
  if (!correction || correction->m_Event.empty() || !m_pStack || m_pStack->IsMuted()) return;
  if (!m_queCorrections.empty()) {
    // Corrections are only worth their newest block.
    WriteTraceIfEnabled(kWarning, "%s: %d correction message(s) not sent before newer corrections came",
                        GetLogName().c_str(), static_cast<int>(m_queCorrections.size()));
    m_queCorrections.clear();
  }
  const std::vector<BYTE>& bytes = correction->m_Event;
  // Cuts the block into parts of at most kMaxCorrectionBytes; one byte more than that gives a
  // second message carrying a single byte. The parts are queued in order, each with its own
  // header.
  for (size_t at = 0; at < bytes.size(); at += kMaxCorrectionBytes) {
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(kMaxCorrectionBytes, bytes.size() - at));
    CJ1939Message message;
    m_pStack->InitMessageHeader(message, kCorrectionPgn, J1939::kGlobalAddress);
    // The part's length goes high byte first: 300 bytes would be written as 01 2C. The height
    // correction below uses the opposite order.
    const BYTE head[4] = {kPartHeader, kCorrectionPart, static_cast<BYTE>(count >> 8), static_cast<BYTE>(count)};
    message.Append(head, 4);
    message.Append(bytes.data() + at, count);
    m_queCorrections.push_back(std::move(message));
  }
  SendCorrections();
}

void CMasterDessekGPSCANSensorHandler::SendCorrections() {
  // One broadcast at a time: the next message waits until the one before it is out.
  while (!m_queCorrections.empty() && m_pStack && !m_pStack->IsBroadcastSending()) {
    // A message that could not be sent stays at the front and is tried again on the next call,
    // unless newer corrections replace the queue first.
    if (!m_pStack->SendMessage(m_queCorrections.front())) return;
    m_queCorrections.pop_front();
  }
}

void CMasterDessekGPSCANSensorHandler::CheckConnection(DWORD tick) {
  // The base class goes first, so the steps below work with the identification and configuration
  // state it leaves behind.
  CDessekGPSCANSensorHandler::CheckConnection(tick);
  CheckPolling(tick);
  CheckGoStatic();
  SendCorrections();
}

// --- Measure-up -----------------------------------------------------------------------------

void CMasterDessekGPSCANSensorHandler::OnMeasureUpMode(const CGNSSMeasureUpRequest& request) {
  const TraceHandle info{GetDefaultTraceCategory(), eTraceInfo};
  if (request.m_eMode == CGNSSMeasureUpRequest::eStatic) {
    WriteTraceIfEnabled(info, "%s: GPS MeasureUp - Master going to static", GetLogName().c_str());
    // Remembered separately from the pending flag: the flag is used up by one send, while this
    // lets OnConfigurationResult arm it again after a restart.
    m_nStaticMeasureUp = 1;
    // Nothing is sent to the receiver yet; CheckGoStatic does so once the receiver is ready.
    m_bGoStaticPending = true;
    // Without new function instance bits the current connection is kept and no restart is started
    // here.
    if (!request.m_bChangeBits) return;
    SetFunctionInstanceBits(request.m_uFunctionInstanceBits);
    m_uCurrentFunctionInstanceBits = request.m_uFunctionInstanceBits;
    if (GetGNSSReceiverMachineFacts().m_bMastSensorType2Or3 ||
        request.m_uFunctionInstanceBits == m_uInitialFunctionInstanceBits)
      StartManualRestart();
    return;
  }
  WriteTraceIfEnabled(info, "%s: GPS MeasureUp - Master going to kinematic", GetLogName().c_str());
  // Both are cleared before the restart, otherwise the configuration that follows would send the
  // receiver back to static.
  m_bGoStaticPending = false;
  m_nStaticMeasureUp = 0;
  // Undoes a change of bits made for the static phase. The restart below follows whether or not
  // there was one.
  if (m_uFunctionInstanceBits != m_uInitialFunctionInstanceBits) RestoreInitialFunctionInstanceBits();
  StartManualRestart();
}

void CMasterDessekGPSCANSensorHandler::CheckGoStatic() {
  // Waits for an identified, configured and idle receiver with a quality above 2 and at least five
  // satellites. With mast sensor type 2 or 3 the command is not sent at all.
  if (GetGNSSReceiverMachineFacts().m_bMastSensorType2Or3 || !m_bGoStaticPending || !m_bIdentified || !m_bConfigured ||
      m_nConfigurationState != eConfigIdle || m_positionData.m_nQuality <= 2 ||
      m_positionDiagnostics.m_bSatellitesUsed <= 4)
    return;
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "%s: Sending GPS MeasureUp request to go static - (State=%d)", GetLogName().c_str(), m_nState);
  // Cleared so that the next heartbeat does not send the command again. The change message
  // published below tells the other listeners on the bus.
  m_bGoStaticPending = false;
  const BYTE goStatic[5] = {0xE2, 0x7D, 0x02, 0x01, 0x01};
  SendToDevice(Crelvane::kProprietaryAPgn, goStatic, 5);
  (new CMessage<CConfigurationChangeMessage>(
       std::make_shared<const CConfigurationChangeMessage>(CConfigurationChangeMessage{
           static_cast<EConfigurationChange>(CSlaveDessekGPSCANSensorHandler::kGoStaticChange), 0})))
      ->Publish();
}

// --- Polling --------------------------------------------------------------------------------

namespace {

constexpr BYTE kPositionOutput = 0x66;
constexpr BYTE kSatelliteOutputA = 0x72;  // family A receivers, and the stop of any
constexpr BYTE kSatelliteOutputB = 0x86;

}  // namespace

bool CMasterDessekGPSCANSensorHandler::IsFamilyB() const {
  return GetReceiverType().m_eFamily == CGNSSReceiverType::eFamilyB;
}

// Both kinds of output share this frame and differ only in the output code and the rate. The stop
// requests use rate 0.
bool CMasterDessekGPSCANSensorHandler::SendOutputRequest(BYTE what, BYTE rate) {
  const BYTE data[8] = {0xE2, 0x51, 0x05, 0x07, 0x0E, what, rate, 0x00};
  return SendToDevice(Crelvane::kProprietaryAPgn, data, 8);
}

bool CMasterDessekGPSCANSensorHandler::SendReceiverLLHRequest() {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceDebug}, "%s: SendReceiverLLHRequest()",
                      GetLogName().c_str());
  return SendOutputRequest(kPositionOutput, IsFamilyB() ? 255 : 3);
}

bool CMasterDessekGPSCANSensorHandler::SendReceiverSatelliteDataRequest() {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceDebug}, "%s: SendReceiverSatelliteDataRequest()",
                      GetLogName().c_str());
  return SendOutputRequest(IsFamilyB() ? kSatelliteOutputB : kSatelliteOutputA, IsFamilyB() ? 255 : 3);
}

int CMasterDessekGPSCANSensorHandler::OnHandleRequest(const std::shared_ptr<const CRequest>& request) {
  const LONG type = request->GetType();
  // Codes outside the polling range belong to the base class. Within the range, whatever the
  // switch does not name is taken as the satellite stop, so a new code placed in between would end
  // up there.
  if (type < eStartPositionPolling || type > eStopSatellitePolling)
    return CDessekGPSCANSensorHandler::OnHandleRequest(request);
  const DWORD tick = GetCurrentTickCount();
  // The argument is in seconds: 5 gives a period of 5000 ms, and zero or a negative argument gives
  // 0.
  const DWORD periodMs = static_cast<DWORD>(request->GetArgument() > 0 ? request->GetArgument() : 0) * 1000;
  switch (type) {
    case eStartPositionPolling:
      // Two timers work together: the poll timer sets when to ask again, the answer timer how long
      // to wait for a reply. The first request goes out at once instead of after a full period.
      m_positionPoll.Start(tick, periodMs);
      SendReceiverLLHRequest();
      m_positionAnswer.Start(tick, kPollAnswerTimeoutMs);
      break;
    case eStopPositionPolling:
      m_positionPoll.Disarm();
      m_positionAnswer.Disarm();
      // Family B receivers answer each request once; the others keep sending until stopped.
      if (!IsFamilyB()) SendOutputRequest(kPositionOutput, 0);
      break;
    case eStartSatellitePolling:
      m_satellitePoll.Start(tick, periodMs);
      SendReceiverSatelliteDataRequest();
      m_satelliteAnswer.Start(tick, kPollAnswerTimeoutMs);
      break;
    default:
      m_satellitePoll.Disarm();
      m_satelliteAnswer.Disarm();
      // Only receivers outside family B get here, and those were started with output code A, so
      // the stop names the same code.
      if (!IsFamilyB()) SendOutputRequest(kSatelliteOutputA, 0);
      break;
  }
  // Done means that the polling was started or stopped; a receiver that stays silent is reported
  // later by CheckPolling.
  RespondToRequest(request, eResponseDone);
  return 2;
}

void CMasterDessekGPSCANSensorHandler::CheckPolling(DWORD tick) {
  // Requests repeat only while the receiver is identified. The answer timers are checked outside
  // this condition, so a receiver lost after a request still leads to a timeout.
  if (m_bIdentified) {
    if (m_positionPoll.HasExpired(tick)) {
      SendReceiverLLHRequest();
      m_positionPoll.Restart(tick);
      // Each new request starts the wait for its answer afresh.
      m_positionAnswer.Start(tick, kPollAnswerTimeoutMs);
    }
    if (m_satellitePoll.HasExpired(tick)) {
      SendReceiverSatelliteDataRequest();
      m_satellitePoll.Restart(tick);
      m_satelliteAnswer.Start(tick, kPollAnswerTimeoutMs);
    }
  }
  using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  const TraceHandle info{GetDefaultTraceCategory(), eTraceInfo};
  if (m_positionAnswer.HasExpired(tick)) {
    WriteTraceIfEnabled(info, "%s: LLH response has timed out", GetLogName().c_str());
    (new CMessage<CUIEvent>(
         std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(kPollAnswerTimedOutEvent), 0})))
        ->Publish();
  }
  // Publishes the same event and value as the position timeout; only the trace line tells the two
  // apart.
  if (m_satelliteAnswer.HasExpired(tick)) {
    WriteTraceIfEnabled(info, "%s: Satellite Data response has timed out", GetLogName().c_str());
    (new CMessage<CUIEvent>(
         std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(kPollAnswerTimedOutEvent), 0})))
        ->Publish();
  }
}

void CMasterDessekGPSCANSensorHandler::OnConfigurationResult(bool success) {
  // A restart during a static measure-up configures the receiver anew, so the static command has
  // to follow again. After the return to kinematic the state is 0 and nothing is armed.
  if (success && m_nStaticMeasureUp != 0) m_bGoStaticPending = true;
  CDessekGPSCANSensorHandler::OnConfigurationResult(success);
}

bool CMasterDessekGPSCANSensorHandler::SendHeightCorrection(double metres) {
  // With the output off or no height there is nothing to send, which counts as success; false is
  // kept for a refused or failed send.
  if (!m_bHeightOutput || metres == kNoValue) return true;
  // Tenths of a millimetre, cut towards zero: 1.23456 m becomes 12345.
  const double units = std::trunc(metres * 10000);
  // Written as a negated range so that NaN, which fails both comparisons, is refused as well. The
  // test must come before the conversion to 16 bits, which could not hold a larger number.
  if (!(units >= -kMaxHeightCorrection && units <= kMaxHeightCorrection)) {
    const DWORD now = GetCurrentTickCount();
    // The first refusal is traced at once, later ones only when the log timer is due, so a lasting
    // bad height does not flood the trace.
    if (!m_bHeightRefusalLogged || m_heightRefusalLog.IsDue(now)) {
      m_bHeightRefusalLogged = true;
      m_heightRefusalLog.Start(now);
      WriteTraceIfEnabled(kWarning, "%s: Height correction of %f m is beyond 3.2 m: not sent", GetLogName().c_str(),
                          metres);
    }
    return false;
  }
  if (!m_pStack) return false;
  const int16_t value = static_cast<int16_t>(units);
  CJ1939Message message;
  m_pStack->InitMessageHeader(message, kHeightCorrectionPgn, J1939::kGlobalAddress);
  // Low byte first, in two's complement: -1234 is FB2E and goes out as 2E FB.
  const BYTE data[2] = {static_cast<BYTE>(value), static_cast<BYTE>(static_cast<uint16_t>(value) >> 8)};
  message.Append(data, 2);
  return m_pStack->SendMessage(message);
}
