/*
 * Drives the instrument connection through its three modes and serves the requests that depend on
 * it. PollAgents starts an agent, the agent's callbacks move the mode on or back, and
 * HandleQXJData sends a record to the handler attached for the mode of that moment. Requests
 * arrive from the message bus: a scratchpad transfer is carried out here through the attached
 * fetch, while radio settings and manual restart are only taken and passed on as a second step.
 * Shared and pending requests are recognised by object identity, so an update must carry the very
 * request that was taken.
 */
#include "devices/totalstation/TamsoDeviceHandler.h"

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/totalstation/RadioSettingsRequest.h"
#include "devices/totalstation/TamsoScratchpadMessage.h"

namespace {

const TraceHandle kDebug{GetDefaultTraceCategory(), eTraceDebug};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

constexpr LONG kScratchpadTransfer = 22;
// Zero is a request update's kind, while 2 is a response status; neither is a request kind like
// the 22 above.
constexpr LONG kCancelRequest = 0;
constexpr LONG kCancelled = 2;

const char* ModeName(CTamsoDeviceHandler::EMode mode) {
  switch (mode) {
    case CTamsoDeviceHandler::eWaitingForAgent: return "waiting for an agent";
    case CTamsoDeviceHandler::eStartingAgent: return "starting the agent";
    case CTamsoDeviceHandler::eWaitingForInstrumentStart: return "waiting for the instrument";
    case CTamsoDeviceHandler::eModeCount: break;
  }
  return "?";
}

}  // namespace

CDeviceHandlerConnectionInfo CTamsoDeviceHandler::MakeConnectionInfo(int32_t requirement) {
  return CDeviceHandlerConnectionInfo(kSystemDevice, {CSoftwareVersion(6, 1, 92), CSoftwareVersion(0, 0, 0)},
                                      CDeviceHandlerConnectionInfo::kNoPreferredAddress, "QWKx65", requirement, false,
                                      0);
}

// Delegates to the other constructor, so the bus subscriptions are made in one place.
CTamsoDeviceHandler::CTamsoDeviceHandler(std::string name)
    : CTamsoDeviceHandler(CDeviceHandlerConnectionInfo(kSystemDevice, CSoftwareVersionPair::UnknownTwoPart(),
                                                       CDeviceHandlerConnectionInfo::kNoPreferredAddress,
                                                       std::move(name), 0, false, 0)) {}

CTamsoDeviceHandler::CTamsoDeviceHandler(const CDeviceHandlerConnectionInfo& info) : CDeviceHandlerBase(info) {
  SubscribeToMessage<CRequest>(this);
  SubscribeToMessage<CRequestUpdate>(this);
}

CTamsoDeviceHandler::~CTamsoDeviceHandler() {
  UnsubscribeFromMessage<CRequestUpdate>(this);
  UnsubscribeFromMessage<CRequest>(this);
}

void CTamsoDeviceHandler::ProcessMessage(std::shared_ptr<const CRequest> request) {
  if (!request) return;
  const LONG kind = request->GetType();
  // A request 22 with another argument falls through to the next test and is ignored without an
  // answer, as are unknown kinds.
  if (kind == kScratchpadTransfer && request->GetArgument() == 0) {
    TakeScratchpadRequest(request);
    return;
  }
  if (kind != radio_request::kRadioSettings && kind != radio_request::kManualRestart) return;
  // Taken: the radio handler answers it in its step.
  if (auto timeout = request->GetTimeoutMessage()) timeout->Cancel();
  WriteTraceIfEnabled(kInfo, "%s: request %d, step 1 taken", GetName().c_str(), static_cast<int>(kind));
  // Only the manual restart comes back for a third step, so only it is remembered, and before the
  // second step goes out. Radio settings need nothing more from this handler.
  if (kind == radio_request::kManualRestart) m_pSharedRequest = request;
  PublishRequestUpdate(radio_request::kPerformSecondStep, request);
}

void CTamsoDeviceHandler::ProcessMessage(std::shared_ptr<const CRequestUpdate> update) {
  // A cancel for another request, or one that comes after the transfer has ended, does not match.
  // Once the pending request is cleared, a fetch that still completes is dropped by
  // OnScratchpadFetched.
  if (update && m_pScratchpadRequest && update->m_pRequest == m_pScratchpadRequest &&
      update->m_lUpdateKind == kCancelRequest) {
    WriteTraceIfEnabled(kInfo, "%s: scratchpad transfer cancelled", GetName().c_str());
    RespondToRequest(m_pScratchpadRequest, kCancelled);
    m_pScratchpadRequest.reset();
    return;
  }
  if (!update || !m_pSharedRequest || update->m_pRequest != m_pSharedRequest ||
      update->m_lUpdateKind != radio_request::kPerformThirdStep) {
    return;
  }
  // Cleared before the agent is stopped, so a repeated third step finds no request and cannot
  // close the next connection.
  m_pSharedRequest.reset();
  WriteTraceIfEnabled(kInfo, "%s: manual restart, step 3: the instrument connection is closed", GetName().c_str());
  // The agent's stop tells this handler at once, which then waits for an agent again.
  if (m_pActiveAgent) m_pActiveAgent->Stop();
}

void CTamsoDeviceHandler::SetAgents(CQXJAgent* j1939Agent, CQXJAgent* radioAgent) {
  m_pJ1939Agent = j1939Agent;
  m_pRadioAgent = radioAgent;
}

void CTamsoDeviceHandler::SetModeHandler(EMode mode, ModeHandler handler) {
  // The range check guards the array, which has eModeCount entries; other modes are ignored. An
  // empty handler detaches the mode's work.
  if (mode >= eWaitingForAgent && mode < eModeCount) m_modeHandlers[mode] = std::move(handler);
}

void CTamsoDeviceHandler::PollAgents() {
  if (m_eMode != eWaitingForAgent) return;
  // The order of this list gives the J1939 agent its precedence when both are ready.
  for (CQXJAgent* agent : {m_pJ1939Agent, m_pRadioAgent}) {
    if (!agent || !agent->IsReadyToStart()) continue;
    // Active agent and mode are set before Start, because an agent may call OnAgentStarted from
    // inside it. Set afterwards, eStartingAgent would overwrite eWaitingForInstrumentStart and the
    // open connection would go unnoticed.
    m_pActiveAgent = agent;
    m_eMode = eStartingAgent;
    WriteTraceIfEnabled(kInfo, "%s: starting the %s agent", GetName().c_str(),
                        agent == m_pJ1939Agent ? "J1939" : "radio");
    agent->Start();
    return;
  }
}

void CTamsoDeviceHandler::OnAgentStarted() {
  WriteTraceIfEnabled(kInfo, "%s: agent started", GetName().c_str());
  m_eMode = eWaitingForInstrumentStart;
}

// Both fields change together: the active agent is null whenever the handler waits for an agent,
// and the next PollAgents may pick either one.
void CTamsoDeviceHandler::OnAgentStopped() {
  WriteTraceIfEnabled(kInfo, "%s: agent stopped", GetName().c_str());
  m_pActiveAgent = nullptr;
  m_eMode = eWaitingForAgent;
}

void CTamsoDeviceHandler::HandleQXJData(CQXJData record) {
  // The header may be read only after this test; a record too short for one never reaches a mode
  // handler.
  if (!record.HasHeader()) {
    WriteTraceIfEnabled(kInfo, "%s: function-call record of %u bytes has no header, dropped", GetName().c_str(),
                        record.GetLength());
    return;
  }
  const SQXJHeader header = record.GetHeader();
  const ModeHandler& handler = m_modeHandlers[m_eMode];
  if (!handler) {
    WriteTraceIfEnabled(kDebug, "%s: record type %d, handle %d, message %d not handled while %s", GetName().c_str(),
                        header.m_bType, header.m_bHandle, header.m_wMessageId, ModeName(m_eMode));
    return;
  }
  handler(header, record);
}

bool CTamsoDeviceHandler::SearchForTarget(const store::CKeyIDint<unsigned char>& targetIdKey, double radius,
                                          const C3DCoord* expected) {
  const unsigned targetId = targetIdKey.GetValue();
  if (m_eMode != eWaitingForInstrumentStart || !m_targetSearchCommand) {
    WriteTraceIfEnabled(kInfo, "%s: search for target %u refused: the instrument is not connected", GetName().c_str(),
                        targetId);
    return false;
  }
  if (!m_targetSearchCommand(static_cast<unsigned char>(targetId), radius, expected)) {
    WriteTraceIfEnabled(kInfo, "%s: search for target %u refused by the instrument", GetName().c_str(), targetId);
    return false;
  }
  WriteTraceIfEnabled(kInfo, "%s: searching for target %u within %.3f m", GetName().c_str(), targetId, radius);
  // Set only after the instrument took the search. The address is kept, not the value, so the
  // setting must outlive this handler or be replaced through SetTargetIdKey.
  m_pTargetIdKey = &targetIdKey;
  return true;
}

void CTamsoDeviceHandler::TakeScratchpadRequest(const std::shared_ptr<const CRequest>& request) {
  if (auto timeout = request->GetTimeoutMessage()) timeout->Cancel();
  if (m_pScratchpadRequest) {
    WriteTraceIfEnabled(kInfo, "%s: scratchpad request refused: a transfer is in progress", GetName().c_str());
    RespondToRequest(request, eResponseFailed);
    return;
  }
  if (!m_pActiveAgent || m_eMode != eWaitingForInstrumentStart || !m_scratchpadFetch) {
    WriteTraceIfEnabled(kInfo, "%s: scratchpad request: the instrument is not connected", GetName().c_str());
    RespondToRequest(request, eResponseTimedOut);
    return;
  }
  // The request's own time-out is left running while the instrument sends: it answers a
  // transfer that takes too long (4), and a late fetch is then dropped.
  m_pScratchpadRequest = request;
  // The pending request and the number are in place before the fetch is called, so a fetch that
  // calls back at once is handled too. The number tells this transfer from a later one: if
  // transfer 1 is cancelled and 2 is started, a late answer to 1 no longer matches.
  const unsigned transfer = ++m_nScratchpadTransfer;
  WriteTraceIfEnabled(kInfo, "%s: scratchpad transfer %u started", GetName().c_str(), transfer);
  std::weak_ptr<bool> alive = m_pAlive;
  m_scratchpadFetch([this, alive, transfer](std::shared_ptr<const CScratchPad> scratchPad) {
    // The lock fails once the handler and its m_pAlive are gone, so `this` is not touched then. It
    // does not keep the handler itself alive, which is why the callback has to come on the
    // handler's own thread.
    if (alive.lock()) OnScratchpadFetched(transfer, std::move(scratchPad));
  });
}

void CTamsoDeviceHandler::OnScratchpadFetched(unsigned transfer, std::shared_ptr<const CScratchPad> scratchPad) {
  if (!m_pScratchpadRequest || transfer != m_nScratchpadTransfer) return;
  // The pending slot is emptied first, so each way out below leaves the handler free to take the
  // next transfer.
  const std::shared_ptr<const CRequest> request = std::move(m_pScratchpadRequest);
  m_pScratchpadRequest.reset();
  const std::shared_ptr<const CRequest::CRequestTimedOut> timeout = request->GetTimeoutMessage();
  if (timeout && GetCurrentTickCount() - request->GetCreatedTick() >= timeout->GetInterval()) {
    WriteTraceIfEnabled(kInfo, "%s: scratchpad transfer %u ended after its time-out; dropped", GetName().c_str(),
                        transfer);
    return;
  }
  if (timeout) timeout->Cancel();
  if (!scratchPad) {
    WriteTraceIfEnabled(kInfo, "%s: scratchpad transfer %u failed", GetName().c_str(), transfer);
    RespondToRequest(request, eResponseFailed);
    return;
  }
  // The records are counted here because the message below takes the scratchpad over.
  WriteTraceIfEnabled(kInfo, "%s: scratchpad transfer %u: %u records", GetName().c_str(), transfer,
                      static_cast<unsigned>(scratchPad->GetRecords().size()));
  (new CMessage<CTamsoScratchpadMessage>(std::make_shared<const CTamsoScratchpadMessage>(std::move(scratchPad))))
      ->Publish();
  RespondToRequest(request, eResponseDone);
}
