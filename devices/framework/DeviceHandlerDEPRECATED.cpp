/*
 * Runs the common part of a device handler: one current request at a time, the connection and
 * configuration state, and a watch for silent data. Messages hand in requests and updates, and
 * DoPeriodicProcessing drives whatever takes time. A version report leads through
 * BeginConfiguration and CheckConfiguration to OnConfigurationResult, and OnPollTimeout takes the
 * device back to not found. The hooks near the end supply default behaviour for these steps. Flags
 * and record fields are set before SetState, because that call publishes the record.
 */
#include "devices/framework/DeviceHandlerDEPRECATED.h"

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace {

constexpr int kRestartCounterLimit = 2;

TraceHandle Info() { return TraceHandle{GetDefaultTraceCategory(), eTraceInfo}; }
TraceHandle Warning() { return TraceHandle{GetDefaultTraceCategory(), eTraceWarning}; }

}  // namespace

// The silence clock starts at construction. A time-out of 0 turns the silence check off.
CDeviceHandlerDEPRECATED::CDeviceHandlerDEPRECATED(DWORD noDataTimeoutMs, const CDeviceHandlerConnectionInfo& info)
    : CDeviceHandlerBase(info), m_dwLastDataTick(GetCurrentTickCount()), m_dwNoDataTimeoutMs(noDataTimeoutMs) {
  SubscribeToMessage<CRequest>(this);
  SubscribeToMessage<CRequestUpdate>(this);
}

// The subscriptions were made with a plain pointer to this object, so both have to be undone
// before it goes away.
CDeviceHandlerDEPRECATED::~CDeviceHandlerDEPRECATED() {
  UnsubscribeFromMessage<CRequest>(this);
  UnsubscribeFromMessage<CRequestUpdate>(this);
}

// OnHandleRequest decides first, so a refused request leaves the current one untouched. A result
// of 1 keeps the request as current, 2 takes it with nothing left to track, and any other value
// means it was not taken.
void CDeviceHandlerDEPRECATED::ProcessMessage(std::shared_ptr<const CRequest> request) {
  if (!request) return;
  const int taken = OnHandleRequest(request);
  if (taken != 1 && taken != 2) return;
  // From here on the requester's own time-out no longer fires; CheckPendingRequest takes over the
  // timing of a request that is kept.
  request->GetTimeoutMessage()->Cancel();
  // The request being displaced had its own time-out cancelled when it was taken: nobody
  // else will answer it.
  if (m_pCurrentRequest && m_pCurrentRequest != request) {
    WriteTraceIfEnabled(Info(), "%s: Request (Type = %d, ID = %d) abandoned for request %d.", GetName().c_str(),
                        static_cast<int>(m_pCurrentRequest->GetType()), static_cast<int>(m_pCurrentRequest->GetId()),
                        static_cast<int>(request->GetId()));
    // The hook runs before the response and while the request is still current; the time-out and
    // the manual restart keep the same order.
    OnRequestAnsweredByFramework();
    RespondToRequest(m_pCurrentRequest, eResponseFailed);
  }
  if (taken == 1) {
    m_pCurrentRequest = request;
    // Counted from the request's creation, so time spent waiting for delivery uses up part of the
    // time-out.
    m_dwRequestStart = request->GetCreatedTick();
  } else {
    ClearCurrentRequest();
  }
}

void CDeviceHandlerDEPRECATED::ProcessMessage(std::shared_ptr<const CRequestUpdate> update) {
  if (!update || !update->m_pRequest || !m_pCurrentRequest) return;
  // Matched by ID, so an update for a request that has since been displaced or finished is
  // dropped. A result of 2 below ends the current request without a response being sent from here.
  if (update->m_pRequest->GetId() != m_pCurrentRequest->GetId()) return;
  if (ProcessRequestUpdate(m_pCurrentRequest, update->m_lUpdateKind) == 2) ClearCurrentRequest();
}

void CDeviceHandlerDEPRECATED::DoPeriodicProcessing(DWORD tick) {
  CheckConnection(tick);
  // Tested after CheckConnection, whose hooks may have ended the request. CheckPendingRequest uses
  // the pointer unchecked and relies on this test.
  if (m_pCurrentRequest) CheckPendingRequest(tick);
}

// Returns true when the request has ended. The time-out is examined first, so a request that is
// both late and complete is answered as late. The completion path only clears the request and
// sends no response itself.
bool CDeviceHandlerDEPRECATED::CheckPendingRequest(DWORD tick) {
  if (tick - m_dwRequestStart > m_dwRequestTimeoutMs && IsRequestTimeoutEnabled(tick)) {
    WriteTraceIfEnabled(Warning(), "%s: Request (Type = %d, ID = %d) timed out.", GetName().c_str(),
                        static_cast<int>(m_pCurrentRequest->GetType()), static_cast<int>(m_pCurrentRequest->GetId()));
    OnRequestAnsweredByFramework();
    RespondToRequest(m_pCurrentRequest, eResponseNoAnswerInTime);
    ClearCurrentRequest();
    return true;
  }
  if (IsRequestComplete(tick)) {
    ClearCurrentRequest();
    return true;
  }
  return false;
}

void CDeviceHandlerDEPRECATED::CheckConnection(DWORD tick) {
  if (m_connectionInfo.m_bAssumedPresent) {
    // The result sets m_bConfigured, so this happens once and not on every pass. With expectation
    // 1, available but not active, the device is left unconfigured here.
    if (!m_bIdentified && !m_bConfigured && m_connectionInfo.m_nExpectation != 1) OnConfigurationResult(true);
    // A device counted as present without being identified still goes silent (training mode's
    // simulated receivers when the worker pauses): its silence is reported like any other, so
    // that nothing goes on guiding or driving valves on its last reading.
    CheckNoDataTimeout(tick);
    return;
  }
  CheckNoDataTimeout(tick);
  if (m_bConfigurationPending) CheckConfiguration(tick);
}

void CDeviceHandlerDEPRECATED::CheckNoDataTimeout(DWORD tick) {
  if (m_dwNoDataTimeoutMs == 0 || m_bNoDataReported || m_bAwaitingFirstData) return;
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000100
  // it is 512. A silence exactly as long as the time-out is still accepted.
  if (tick - m_dwLastDataTick <= m_dwNoDataTimeoutMs) return;
  OnNoDataTimeout(tick);
  // Limits the report to one per silence; NoteDataReceived arms it again.
  m_bNoDataReported = true;
}

void CDeviceHandlerDEPRECATED::NoteDataReceived(DWORD tick) {
  m_dwLastDataTick = tick;
  m_bNoDataReported = false;
  m_bAwaitingFirstData = false;
}

void CDeviceHandlerDEPRECATED::OnSoftwareVersionsReceived(const CSoftwareVersionPair& versions, DWORD tick,
                                                          bool announce) {
  // A repeated report from a configured device is dropped, because going on would clear
  // m_bConfigured and configure it again. After a failed configuration the same versions do pass,
  // which gives the device another attempt.
  if (!m_bStarting && m_bIdentified && m_bConfigured && versions == m_connectionInfo.m_softwareVersions) return;
  m_connectionInfo.SetSoftwareVersion(versions);
  m_bIdentified = true;
  m_bStarting = false;
  const bool acceptable = IsSoftwareVersionAcceptable();
  if (announce) {
    // Logs the stored versions and not the received ones, since a locked record ignores the
    // report.
    const CSoftwareVersionPair& stored = m_connectionInfo.m_softwareVersions;
    const std::string text = "version=" + stored.m_application.Format(CSoftwareVersion::eWithPrefix) +
                             " loader=" + stored.m_loader.Format(CSoftwareVersion::eWithPrefix);
    WriteTraceIfEnabled(Info(), "Received s/w versions response from: %s %s", GetName().c_str(), text.c_str());
    const int32_t state = m_connectionInfo.m_nConnectionState;
    // A failed state is kept through the new report, so the status does not switch to
    // "Configuring" for each further attempt.
    SetState(state == CDeviceHandlerConnectionInfo::eConfigurationFailed
                 ? CDeviceHandlerConnectionInfo::eConfigurationFailed
             : acceptable ? CDeviceHandlerConnectionInfo::eConfiguring
                          : CDeviceHandlerConnectionInfo::eVersionNotAcceptable);
  }
  if (!acceptable) return;
  // A device assumed present is never configured (CheckConnection does not drive a configuration
  // for it): one that answers anyway, as training mode's simulated receivers do, counts as
  // configured rather than staying "Configuring" for good.
  if (m_connectionInfo.m_bAssumedPresent) {
    OnConfigurationResult(true);
    return;
  }
  BeginConfiguration(tick, false);
}

// The hook returns whether a configuration was started; false is turned into a failed result at
// once. The pending flag is assigned from that return value, so a result reported from inside the
// hook would have its flag overwritten. Once started, CheckConnection calls CheckConfiguration on
// each pass until a result arrives.
bool CDeviceHandlerDEPRECATED::BeginConfiguration(DWORD tick, bool restart) {
  m_bConfigured = false;
  m_bConfigurationPending = OnInitiateDeviceConfiguration(tick, restart);
  if (!m_bConfigurationPending) OnConfigurationResult(false);
  return m_bConfigurationPending;
}

// Does nothing for a device that is assumed present, not identified or running an unacceptable
// version.
void CDeviceHandlerDEPRECATED::RestartConfiguration(DWORD tick) {
  if (!m_connectionInfo.m_bAssumedPresent && m_bIdentified && IsSoftwareVersionAcceptable())
    BeginConfiguration(tick, true);
}

bool CDeviceHandlerDEPRECATED::IsDeviceReady() const {
  // Being assumed present outweighs everything below, including a conflict or a firmware mismatch.
  if (m_connectionInfo.m_bAssumedPresent) return true;
  return m_bIdentified && m_bConfigured && IsSoftwareVersionAcceptable() && !m_connectionInfo.m_bConflicting &&
         !m_connectionInfo.m_bFirmwareNotMatched;
}

// By default no request is taken, so m_pCurrentRequest stays empty until an override returns 1.
int CDeviceHandlerDEPRECATED::OnHandleRequest(const std::shared_ptr<const CRequest>&) { return 0; }

bool CDeviceHandlerDEPRECATED::IsRequestComplete(DWORD) { return true; }

int CDeviceHandlerDEPRECATED::ProcessRequestUpdate(const std::shared_ptr<const CRequest>&, LONG) { return 0; }

bool CDeviceHandlerDEPRECATED::IsRequestTimeoutEnabled(DWORD) { return true; }

void CDeviceHandlerDEPRECATED::ClearCurrentRequest() { m_pCurrentRequest.reset(); }

void CDeviceHandlerDEPRECATED::OnNoDataTimeout(DWORD) {
  WriteTraceIfEnabled(Info(), "OnNoDataTimeout not implemented - SystemDeviceName=%s", GetName().c_str());
}

bool CDeviceHandlerDEPRECATED::IsManualRestartAllowed() { return true; }

// Together with the default CheckConfiguration below, this configures a device without any
// exchange: it starts successfully and the next periodic pass reports success.
bool CDeviceHandlerDEPRECATED::OnInitiateDeviceConfiguration(DWORD, bool) { return true; }

void CDeviceHandlerDEPRECATED::CheckConfiguration(DWORD) { OnConfigurationResult(true); }

void CDeviceHandlerDEPRECATED::OnConfigurationResult(bool success) {
  m_bConfigured = success;
  // Stops CheckConnection from driving the configuration further. After a failure nothing here
  // retries by itself; that takes another version report or RestartConfiguration.
  m_bConfigurationPending = false;
  // Published between the two raises, so the first result after a loss reads 1 and later ones 2.
  if (m_connectionInfo.m_nRestartCounter != kRestartCounterLimit) ++m_connectionInfo.m_nRestartCounter;
  SetState(success ? CDeviceHandlerConnectionInfo::eConnected : CDeviceHandlerConnectionInfo::eConfigurationFailed);
  if (m_connectionInfo.m_nRestartCounter != kRestartCounterLimit) ++m_connectionInfo.m_nRestartCounter;
  WriteTraceIfEnabled(Info(), success ? "Configuration Successful - (%s)." : "Configuration Failed - (%s).",
                      GetName().c_str());
}

void CDeviceHandlerDEPRECATED::OnManualRestart(DWORD) {}

void CDeviceHandlerDEPRECATED::OnPollTimeout() {
  // Reset even when the early return below is taken, so the next configuration result counts from
  // 0.
  m_connectionInfo.m_nRestartCounter = 0;
  // A device that is neither starting nor identified has already been given up, so repeated poll
  // time-outs do not publish or log again.
  if (!m_bStarting && !m_bIdentified) return;
  m_connectionInfo.m_bCurrentAddress = CDeviceHandlerConnectionInfo::kNoAddress;
  m_connectionInfo.m_dwNAMELow = m_connectionInfo.m_dwNAMEHigh = 0xFFFFFFFF;
  m_bIdentified = m_bConfigured = m_bStarting = false;
  m_connectionInfo.m_bFirmwareNotMatched = false;
  SetState(CDeviceHandlerConnectionInfo::eNotFound);
  WriteTraceIfEnabled(Info(), "Poll for device timed-out (%s).", GetName().c_str());
}

void CDeviceHandlerDEPRECATED::SetConflict(bool conflicting) {
  // Acts on changes only, so a repeated report neither logs nor publishes. The identified and
  // configured flags stay as they are; IsDeviceReady follows the conflict flag directly.
  if (conflicting == m_connectionInfo.m_bConflicting) return;
  WriteTraceIfEnabled(Info(), conflicting ? "%s: Has a device conflict" : "%s: No longer has a device conflict",
                      GetName().c_str());
  m_connectionInfo.m_bConflicting = conflicting;
  m_connectionInfo.SetConnectionState(CDeviceHandlerConnectionInfo::eConfiguring);
  SetState(CDeviceHandlerConnectionInfo::eConfiguring);
}

// Changes and publishes in one step. StartManualRestart sets the state on the record directly and
// so does not publish at that point.
void CDeviceHandlerDEPRECATED::SetState(int32_t state) {
  m_connectionInfo.SetConnectionState(state);
  PublishDeviceHandlerConnectionInfo();
}

void CDeviceHandlerDEPRECATED::StartManualRestart() {
  // The restart abandons whatever the device was doing, so the requester is told of the failure
  // now and does not have to wait for the time-out.
  if (m_pCurrentRequest) {
    OnRequestAnsweredByFramework();
    RespondToRequest(m_pCurrentRequest, eResponseFailed);
    ClearCurrentRequest();
  }
  WriteTraceIfEnabled(Info(), "%s: Starting Manual restart procedure %d %d", GetName().c_str(), m_bIdentified ? 1 : 0,
                      m_bConfigured ? 1 : 0);
  if (!m_connectionInfo.m_bAssumedPresent) {
    m_bIdentified = false;
    m_bConfigured = false;
    m_connectionInfo.SetConnectionState(CDeviceHandlerConnectionInfo::eNotFound);
    // Set before the hook runs. It lets OnPollTimeout report a device that never comes back
    // although m_bIdentified is already false, and lets a report of unchanged versions through in
    // OnSoftwareVersionsReceived.
    m_bStarting = true;
    OnManualRestart(GetCurrentTickCount());
  }
  // Also applies to a device assumed present: a configuration still under way is no longer driven
  // by CheckConnection.
  m_bConfigurationPending = false;
}
