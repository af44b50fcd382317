// The operator's requests to the tracking total station: how each is taken, when it is complete
// and how it is cancelled.

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/FirmwareUpgradeRequest.h"
#include "devices/handlers/QYJCANSensorHandler.h"
#include "devices/handlers/QYJDummyRadioSensorHandler.h"
#include "settings/registry/Registry.h"
#include "settings/schema/SensorSections.h"

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

constexpr DWORD kRequestCommandTimeoutMs = 3000;
// The answer status of a cancelled request, handed to EndRequest. The 2 that
// ProcessSubclassRequestUpdate returns is a separate value that happens to be the same number.
constexpr LONG kCancelled = 2;
constexpr LONG kCancel = 0;  // the update kind that cancels a request

// Without a registry or a GPS key the passed value comes back, so the caller keeps the setting it
// already had.
bool ReadAutoSearchEnabled(bool current) {
  CRegistry* registry = GetRegistry();
  CKelvorRegKey* gps = registry ? registry->GetGPSRegKey() : nullptr;
  return gps ? gps->GetBool(regid::GPS::EnableQYJAutoSearch) : current;
}

}  // namespace

// Sets the work of a request going, by filling the command queue or changing the state, and
// returns 1 if it was accepted and 0 if it was not. For the longer requests the end is found later
// by IsSubclassRequestComplete, which looks at the queue, the state and m_nLastCommandState. A
// null request gives 0.
int CQYJCANSensorHandler::OnHandleRequest(const std::shared_ptr<const CRequest>& request) {
  if (!request) return 0;
  const LONG kind = request->GetType();
  const int state = m_info.m_nState;
  switch (kind) {
    case QYJRequest::kRadioFirmwareUpgrade: {
      auto upgrade = std::dynamic_pointer_cast<const CFirmwareUpgradeRequest>(request);
      const int target = upgrade ? upgrade->m_target.m_nSystemDevice : -1;
      // The upgrade may name the station or the radio behind it. One for another device returns
      // before even the command time-out is touched.
      const bool ours = target == m_connectionInfo.m_nSystemDevice ||
                        (m_pRadio && target == m_pRadio->GetConnectionInfo().m_nSystemDevice);
      if (!ours) return 0;
      m_dwCommandTimeout = kRequestCommandTimeoutMs;
      // The J1939 null address is 254 and the global address 255, so the comparison turns away
      // both: neither names a single radio that could be upgraded.
      if (GetDeviceAddress() >= J1939::kNullAddress) {
        WriteTraceIfEnabled(kInfo, "%s: Failed to upgrade Radio Firmware, Radio address is NULL", GetName().c_str());
        return 0;
      }
      if (!m_pRadio || !m_pRadio->IsIvraModulePresent()) {
        WriteTraceIfEnabled(kInfo, "%s: Failed to upgrade Radio Firmware, Radio is not Ivra", GetName().c_str());
        return 0;
      }
      if (!StartFirmwareUpgrade(request)) return 0;
      // The version requirement is dropped only once the upgrade has started; a refused start
      // leaves it as it was.
      m_connectionInfo.m_requiredVersions = CSoftwareVersionPair::UnknownTwoPart();
      return 1;
    }
    case QYJRequest::kSearch:
    case QYJRequest::kQuickSearch:
      m_dwCommandTimeout = kRequestCommandTimeoutMs;
      WriteTraceIfEnabled(kInfo, kind == QYJRequest::kSearch ? "%s: Search requested" : "%s: Quick search requested",
                          GetName().c_str());
      // The flag is stored as "disabled" but read as "enabled", hence the two negations. If it is
      // true and no registry is there, false goes in and comes back, and the flag stays true.
      m_bAutoSearchDisabled = !ReadAutoSearchEnabled(!m_bAutoSearchDisabled);
      StartSearch(kind == QYJRequest::kSearch);
      return 1;
    case QYJRequest::kStart:
      m_dwCommandTimeout = kRequestCommandTimeoutMs;
      WriteTraceIfEnabled(kInfo, "%s: Start requested", GetName().c_str());
      // Commands and a failure left from earlier work must go before the start begins, because
      // CompleteStartRequest would take an old kCommandFailed for a failure of this start.
      EmptyQueue();
      m_nLastCommandState = kCommandIdle;
      m_nStartupRetries = 0;
      // The last argument is a number for the place of the call, which the trace prints as "(@
      // 700)" when a change is refused. Give a new call its own number.
      ChangeState(GetCurrentTickCount(), eQYJ155StateSetRadioOn, 700);
      return 1;
    case QYJRequest::kStop:
      m_dwCommandTimeout = kRequestCommandTimeoutMs;
      WriteTraceIfEnabled(kInfo, "%s: Stop requested", GetName().c_str());
      EmptyQueue();
      // The radio is not switched off here. That waits until the queue is empty, so that this
      // command can still go out over the radio.
      m_commands.PushBack(CQYJCommand::StopTracking());
      return 1;
    case QYJRequest::kLastTrackingPosition:
      m_dwCommandTimeout = kRequestCommandTimeoutMs;
      WriteTraceIfEnabled(kInfo, "%s: LastTrackingPosition requested", GetName().c_str());
      // With auto search off, a target that is not found leads to the target-not-found state and
      // not to a new search away from the position aimed at.
      m_bAutoSearchDisabled = true;
      EmptyQueue();
      QueueStop();
      QueueAimAtLastPosition();
      return 1;
    case QYJRequest::kBatteryLevel:
      m_dwCommandTimeout = kRequestCommandTimeoutMs;
      // Below this state the request is answered as failed on the spot and the command queue is
      // left alone.
      if (state < eQYJ155StateTargetNotFound) {
        m_nLastCommandState = kCommandIdle;
        RespondToRequest(request, eResponseFailed);
        WriteTraceIfEnabled(kInfo, "%s: Battery level request failed", GetName().c_str());
        return 0;
      }
      WriteTraceIfEnabled(kInfo, "%s: Refresh battery level indicator", GetName().c_str());
      EmptyQueue();
      QueueStop();
      m_commands.PushBack(CQYJCommand::ReadWord(13, 0));
      QueueSync();
      return 1;
    case QYJRequest::kRadioSettingsChanged:
      m_dwCommandTimeout = kRequestCommandTimeoutMs;
      // With commands still queued the last command state belongs to them, so it is cleared only
      // when none are waiting.
      if (m_commands.IsEmpty()) m_nLastCommandState = kCommandIdle;
      switch (m_radioInfo.m_nBand) {
        case CRadioInfo::e450MHz: ChangeState(GetCurrentTickCount(), eQYJ155StateSetChannel, 701); return 1;
        case CRadioInfo::e900MHz:
        case CRadioInfo::e2400MHz: ChangeState(GetCurrentTickCount(), eQYJ155StateSetNetworkNumber, 702); return 1;
        default: return 0;
      }
    case QYJRequest::kGetIvraModule:
      m_dwCommandTimeout = kRequestCommandTimeoutMs;
      WriteTraceIfEnabled(kInfo, "CQYJCANSensorHandler::ProcessMessage(CRequest) : eIvraGetRadioModule Received.");
      if (m_pRadio && m_pRadio->IsIvraModulePresent()) {
        WriteTraceIfEnabled(kInfo,
                            "CQYJCANSensorHandler::ProcessMessage(CRequest) : Transitioning to "
                            "eQYJ155StateGetRadioType");
        // The state is kept before it is changed, so that the handler can go back to it after the
        // radio has answered.
        m_nSavedState = state;
        ChangeState(GetCurrentTickCount(), eQYJ155StateGetRadioType, 703);
        return 1;
      }
      WriteTraceIfEnabled(kInfo,
                          "CQYJCANSensorHandler::ProcessMessage(CRequest) received eIvraGetRadioModule, but the radio "
                          "is not an Ivra");
      if (m_pRadio) m_pRadio->PublishIvraInfo(0xFF, 0xFF);
      return 0;
    case QYJRequest::kSetIvraModule: {
      m_dwCommandTimeout = kRequestCommandTimeoutMs;
      WriteTraceIfEnabled(kInfo, "CQYJCANSensorHandler::ProcessMessage(CRequest) : eIvraSetRadioModule Received.");
      const LONG module = request->GetArgument();
      if (!m_pRadio || !m_pRadio->IsModuleAvailable(static_cast<int>(module))) {
        WriteTraceIfEnabled(kInfo, "ERROR CQYJCANSensorHandler: Requested module (%d) doesn't match Available module",
                            static_cast<int>(module));
        return 0;
      }
      m_bRequestedModule = static_cast<BYTE>(module);
      WriteTraceIfEnabled(kInfo, "CQYJCANSensorHandler::ProcessMessage(CRequest) eIvraSetRadioModule to %d",
                          static_cast<int>(module));
      if (m_pRadio->IsIvraModulePresent()) ChangeState(GetCurrentTickCount(), eQYJ155StateSetRadioType, 704);
      return 1;
    }
    case QYJRequest::kPositionAveraging:
      if (m_commands.IsEmpty()) m_nLastCommandState = kCommandIdle;
      m_averager.Reset();
      // The time-out is one second longer than the averaging, so the averaging ends first: an
      // argument of 2 gives a time-out of 3000 ms and an end 2000 ms from now.
      m_dwCommandTimeout = static_cast<DWORD>(request->GetArgument()) * 1000 + 1000;
      m_dwAveragingEnd = GetCurrentTickCount() + static_cast<DWORD>(request->GetArgument()) * 1000;
      return 1;
    default: return 0;
  }
}

// Decides the end of both searches and of the battery request, once the queue has run empty.
// States above eQYJ155StateWaitingForQYJ up to and including eQYJ155StateWaitingForTrackData give
// 0 and leave the request open, so the result depends on the numeric order of the states.
int CQYJCANSensorHandler::CompleteSearchRequest() {
  const int state = m_info.m_nState;
  if (!m_commands.IsEmpty()) return 0;
  if (state == eQYJ155StateTrackingOK || state == eQYJ155StateBench) {
    EndRequest(eResponseDone);
    return 1;
  }
  if (state <= eQYJ155StateWaitingForQYJ) {
    EndRequest(eResponseFailed);
    return 1;
  }
  if (state > eQYJ155StateWaitingForTrackData) {
    // The instrument is sent back to the last known position although the search failed. These
    // commands are still in the queue when the request ends.
    QueueAimAtLastPosition();
    QueueSync();
    EndRequest(eResponseFailed);
    return 1;
  }
  return 0;
}

int CQYJCANSensorHandler::CompleteStartRequest(DWORD tick) {
  const int state = m_info.m_nState;
  // Unsigned subtraction stays right when the tick count wraps: a start at 0xFFFFFF00 and a tick
  // of 0x100 give 512 ms. A time-out of 0 means no limit.
  const bool timedOut = m_dwStartRequestTimeout != 0 && tick - m_dwRequestStart > m_dwStartRequestTimeout;
  if (m_nLastCommandState == kCommandFailed || timedOut) {
    WriteTraceIfEnabled(kInfo, "Failed to start QYJ - %s - The last command is %s",
                        timedOut ? "Timeout on start commands" : "The last command failed",
                        m_commands.IsEmpty() ? "no command" : m_commands.Front().GetText().c_str());
    // A start that got as far as the auto search falls back to a missing target with a stop
    // queued; one that failed elsewhere counts as having no QYJ radio.
    if (state == eQYJ155StateAutoSearch) {
      m_bAutoSearchDisabled = true;
      ChangeState(tick, eQYJ155StateTargetNotFound, 710);
      QueueStop();
    } else {
      ChangeState(tick, eQYJ155StateNoQYJRadio, 711);
    }
    EndRequest(eResponseFailed);
    return 1;
  }
  // m_nState is the run state of the handler itself, not the instrument state in m_info.m_nState
  // that the switch below uses.
  if (m_nState != eRunning) return 0;
  switch (state) {
    case eQYJ155StateNoMachineRadio:
    case eQYJ155StateRadioNotSupported:
    case eQYJ155StateNoQYJRadio:
    case eQYJ155StateInvalidQYJFirmwareVersion: EndRequest(eResponseFailed); return 1;
    // A started instrument is enough for success; the target need not have been found.
    case eQYJ155StateTargetNotFound:
    case eQYJ155StateTargetNotTracking:
    case eQYJ155StateTrackingOK:
    case eQYJ155StateBench: EndRequest(eResponseDone); return 1;
    // While the start is pending this check also drives the radio set-up onwards, so it is more
    // than a query.
    default: DoRadioSetup(tick); return 0;
  }
}

bool CQYJCANSensorHandler::IsSubclassRequestComplete(DWORD tick) {
  if (!m_pCurrentRequest) return true;
  const LONG kind = m_pCurrentRequest->GetType();
  // The range relies on the order of the request numbers. kStart lies within it but is left out,
  // because CompleteStartRequest must also change the state when a command fails.
  const bool commandRequest =
      kind >= QYJRequest::kSearch && kind <= QYJRequest::kBatteryLevel && kind != QYJRequest::kStart;
  if (commandRequest && m_nLastCommandState == kCommandFailed) {
    WriteTraceIfEnabled(kInfo, "%s: Request %d failed", GetName().c_str(), static_cast<int>(kind));
    EndRequest(eResponseFailed);
    return true;
  }
  switch (kind) {
    case QYJRequest::kSearch:
    case QYJRequest::kQuickSearch:
    case QYJRequest::kBatteryLevel: return CompleteSearchRequest() != 0;
    case QYJRequest::kStart: return CompleteStartRequest(tick) != 0;
    case QYJRequest::kStop:
      if (!m_commands.IsEmpty()) return false;
      ChangeState(tick, eQYJ155StateSetRadioOff, 712);
      EndRequest(eResponseDone);
      return true;
    case QYJRequest::kLastTrackingPosition:
      if (!m_commands.IsEmpty()) return false;
      ChangeState(tick, eQYJ155StateTargetNotFound, 713);
      EndRequest(eResponseDone);
      return true;
    case QYJRequest::kRadioSettingsChanged:
      // Lower states mean that the radio is still being set up or reset, so a new state has to be
      // numbered with this limit in mind.
      if (m_info.m_nState < eQYJ155StateNoQYJRadio) return false;
      WriteTraceIfEnabled(kInfo, "%s: RadioSettingsChanged request succeeded", GetName().c_str());
      EndRequest(eResponseDone);
      return true;
    case QYJRequest::kPositionAveraging:
      // The signed difference keeps the comparison right across a tick wrap. Losing the data
      // connection ends the averaging early.
      if (IsConnectedForData() && static_cast<int32_t>(m_dwAveragingEnd - tick) > 0) return false;
      ProduceAveragedRecord(tick);
      // The averaged record is the answer, so the request is cleared without a status of its own.
      ClearCurrentRequest();
      return true;
    default: return false;
  }
}

// Handles the cancelling of the current request: 2 means it was carried out, 0 that the update was
// ignored. Other kinds of update are ignored.
int CQYJCANSensorHandler::ProcessSubclassRequestUpdate(const std::shared_ptr<const CRequest>& request,
                                                       LONG updateKind) {
  if (!request || !m_pCurrentRequest) return 0;
  // The ids are compared so that a late update for an earlier request can't cancel the one now
  // running.
  if (request->GetId() != m_pCurrentRequest->GetId()) {
    WriteTraceIfEnabled(kInfo, "%s: Can't update request, doesn't match original request (%d!=%d)", GetName().c_str(),
                        static_cast<int>(request->GetId()), static_cast<int>(m_pCurrentRequest->GetId()));
    return 0;
  }
  if (updateKind != kCancel) return 0;
  const DWORD tick = GetCurrentTickCount();
  const auto cancel = [this](int state, int callSite) {
    EndRequest(kCancelled);
    ChangeState(GetCurrentTickCount(), state, callSite);
    return 2;
  };
  switch (request->GetType()) {
    case QYJRequest::kSearch:
    case QYJRequest::kQuickSearch:
      // A search state of 0 means that the search is already over, and there is nothing left to
      // cancel.
      if (m_info.m_nSearchState == 0) {
        WriteTraceIfEnabled(kInfo, "Can't update finished quick search request");
        return 0;
      }
      m_bAutoSearchDisabled = true;
      EmptyQueue();
      QueueStop();
      m_modifiedWindow.m_dTop = kNoValue;
      PrepareWindow(true, false);
      QueueAimAtLastPosition();
      cancel(eQYJ155StateTargetNotTracking, 720);
      m_info.m_nSearchState = 0;
      return 2;
    case QYJRequest::kStart:
      WriteTraceIfEnabled(kInfo, "%s: Cancelling Start request", GetName().c_str());
      if (m_info.m_nState == eQYJ155StateAutoSearch) {
        m_bAutoSearchDisabled = true;
        ChangeState(tick, eQYJ155StateTargetNotFound, 721);
      } else {
        ChangeState(tick, eQYJ155StateSetRadioOff, 722);
      }
      // A stop is sent only if commands were still waiting; it takes their place.
      if (!m_commands.IsEmpty()) {
        EmptyQueue();
        QueueStop();
      }
      EndRequest(kCancelled);
      return 2;
    case QYJRequest::kStop:
      WriteTraceIfEnabled(kInfo, "%s: Cancelling Stop request", GetName().c_str());
      m_info.m_nSearchState = 0;
      return cancel(eQYJ155StateSetRadioOff, 723);
    case QYJRequest::kLastTrackingPosition:
      WriteTraceIfEnabled(kInfo, "Cancelling eQYJLastTrackingPosition");
      m_info.m_nSearchState = 0;
      cancel(eQYJ155StateTargetNotFound, 724);
      EmptyQueue();
      QueueStop();
      return 2;
    case QYJRequest::kBatteryLevel:
      WriteTraceIfEnabled(kInfo, "%s: Cancelling Battery level request", GetName().c_str());
      // The battery request can't be cancelled and runs on to its normal end.
      return 0;
    // A cancelled averaging still delivers a record, made from the positions taken up to now.
    case QYJRequest::kPositionAveraging: ProduceAveragedRecord(tick); return 2;
    default: return 0;
  }
}
