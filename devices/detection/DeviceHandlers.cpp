/*
 * Takes a device through a queue of configuring operations into its running state, and back to
 * idle, failed or conflict. When an operation reports done, OnEvent drops it from m_working and
 * starts the next; an empty queue means running. m_configured is the lasting list, m_working what
 * is left of the current round. J1939 handlers are moved by devices attaching and detaching,
 * plain-CAN handlers by matching frames and by silence. Listeners hear of a change of state, not
 * of each operation.
 */
#include "devices/detection/DeviceHandlers.h"

#include <algorithm>

#include "SharedLib/trace/Trace.h"

// ---- common state switch ----

DH_DeviceHandler::DH_DeviceHandler(const char* category) : m_pCategory(RegisterTraceCategory(category, 1)) {}

void DH_DeviceHandler::Configure(std::vector<ST_State*> operations) {
  m_configured = std::move(operations);
  m_working = m_configured;
}

// Goes on both lists, so the operation joins a round still in progress and is part of every later
// one.
void DH_DeviceHandler::AppendOperation(ST_State* operation) {
  m_configured.push_back(operation);
  m_working.push_back(operation);
}

void DH_DeviceHandler::Notify(int64_t now) {
  DH_StateNotification n{};
  n.kind = 1, n.time = now, n.handler = this, n.handlerKind = m_iKind, n.identity = m_iIdentity, n.state = m_iState;
  m_stateDelegate(n);
  m_ownerNotifier(n);
}

void DH_DeviceHandler::SetState(int64_t now, int target) {
  // Refills the queue even if the handler is idle already and the early return below is taken.
  if (target == kHandlerIdle) m_working = m_configured;
  if (target == kHandlerConfiguring && m_working.empty()) target = kHandlerRunning;
  ST_State* run = nullptr;
  if (target == kHandlerConfiguring) run = m_working.front();
  else if (target == kHandlerRunning) run = GetRunningState();
  if (target == m_iState && run == m_pCurrent) return;

  if (m_pCurrent) m_pCurrent->Stop(now);
  const bool changed = target != m_iState;
  // State and operation are set before Start, because Start may call back into SetState; the check
  // after it then leaves everything further to that inner call.
  m_iState = target;
  m_pCurrent = run;
  unsigned e = 0;
  if (run) e = run->Start(now, this, GetSource());
  // The operation may have switched the handler itself (the tracer's back-to-idle step).
  if (m_pCurrent != run || m_iState != target) return;
  // Notifying comes before the event: an operation that finishes inside Start would otherwise have
  // running reported ahead of configuring.
  if (changed) Notify(now);
  if (e != 0) OnEvent(now, m_pCurrent, e);
}

// With A and B queued, A done leaves B, which is started; B done leaves nothing, and SetState
// turns configuring into running.
void DH_DeviceHandler::NextOperation(int64_t now) {
  if (!m_working.empty()) m_working.erase(m_working.begin());
  SetState(now, kHandlerConfiguring);
}

// Leaves m_working as it is, so a new round needs SetState with idle first.
void DH_DeviceHandler::EnterWithoutOperation(int64_t now, int state) {
  if (m_iState == state && !m_pCurrent) return;
  if (m_pCurrent) m_pCurrent->Stop(now);
  m_pCurrent = nullptr;
  const bool changed = m_iState != state;
  m_iState = state;
  if (changed) Notify(now);
}

void DH_DeviceHandler::Fail(int64_t now, unsigned event) {
  // Traced first, since the switch below clears m_pCurrent and the old state.
  WriteCategoryTrace(m_pCategory, eTraceWarning, "Failure: State %d/%p, Event %d", m_iState,
                     static_cast<void*>(m_pCurrent), static_cast<int>(event));
  EnterWithoutOperation(now, kHandlerFailed);
}

// Done counts as progress only while configuring; from a running state it is a failure like any
// other event.
void DH_DeviceHandler::OnEvent(int64_t now, ST_State*, unsigned event) {
  if (event == kEventDone && m_iState == kHandlerConfiguring) NextOperation(now);
  else Fail(now, event);
}

// ---- J1939 handlers ----

DH_J1939DeviceHandler::DH_J1939DeviceHandler(const char* category, int flags) : DH_DeviceHandler(category) {
  if (flags & kWithSoftwareId) m_configured.push_back(&m_softwareId);
}

unsigned DH_J1939DeviceHandler::Start(int64_t now, ST_State* parent, ST_Source* source) {
  Store(parent, source);
  SetState(now, kHandlerIdle);
  return 0;
}

void DH_J1939DeviceHandler::Stop(int64_t now) {
  if (m_pCurrent) m_pCurrent->Stop(now);
  m_pCurrent = nullptr;
  EnterWithoutOperation(now, kHandlerIdle);
  Clear();
}

// The handler keeps the bare pointer, so a remote must be detached before it is destroyed.
// Attaching the same one twice counts as two devices and gives a conflict.
void DH_J1939DeviceHandler::AttachDevice(int64_t now, DH_J1939Remote* remote) {
  if (!remote) return;
  m_devices.push_back(remote);
  Reevaluate(now);
}

void DH_J1939DeviceHandler::DetachDevice(int64_t now, DH_J1939Remote* remote) {
  auto it = std::find(m_devices.begin(), m_devices.end(), remote);
  if (it == m_devices.end()) return;
  m_devices.erase(it);
  Reevaluate(now);
}

void DH_J1939DeviceHandler::DetachAll(int64_t now) {
  // A remote already handed to another handler keeps that one.
  for (DH_J1939Remote* r : m_devices)
    if (r->GetHandler() == this) r->SetHandler(nullptr);
  // Emptied in one go, so a conflict ends in idle without configuring a device that is leaving
  // too.
  m_devices.clear();
  Reevaluate(now);
}

void DH_J1939DeviceHandler::Reevaluate(int64_t now) {
  if (m_devices.empty()) {
    if (IsActive()) Stop(now);
    SetState(now, kHandlerIdle);
  } else if (m_devices.size() == 1) {
    // Requests go through the remote, so only this device's replies reach them.
    Start(now, nullptr, m_devices[0]);
    // Start has just gone through idle, so a device left over from a conflict is configured again
    // from the first operation.
    SetState(now, kHandlerConfiguring);
  } else {
    // Two devices on one position: stop talking to either; one notification for the conflict.
    if (m_pCurrent) m_pCurrent->Stop(now);
    m_pCurrent = nullptr;
    Clear();
    EnterWithoutOperation(now, kHandlerConflict);
  }
}

int DH_J1939DeviceHandler::GetDeviceAddress() const {
  const DH_J1939Remote* d = GetDevice();
  return d ? d->GetAddress() : -1;
}

uint64_t DH_J1939DeviceHandler::GetDeviceName() const {
  const DH_J1939Remote* d = GetDevice();
  return d ? d->GetWonName() : 0;
}

int DH_J1939DeviceHandler::GetEcuNumber() const {
  const DH_J1939Remote* d = GetDevice();
  return d ? d->GetEcuNumber() : -1;
}

DH_CrelvaneDeviceHandler::DH_CrelvaneDeviceHandler(const char* category, int flags)
    : DH_J1939DeviceHandler(category, flags), m_version(*this) {
  if (flags & kWithSoftwareVersion) m_configured.push_back(&m_version);
  if (flags & kWithPCFriend) m_configured.push_back(&m_pcFriend);
  m_working = m_configured;
}

int DH_CrelvaneDeviceHandler::GetEcuNumber() const {
  const DH_J1939Remote* d = GetDevice();
  if (!d) return -1;
  // The remote's own number wins; a negative one means unknown, and the version reply's number is
  // used.
  return d->GetEcuNumber() >= 0 ? d->GetEcuNumber() : m_version.GetInner().GetEcu();
}

// Both minimums must be met, and equal passes: application 0x0102 fails against 0x0103, whatever
// the loader.
unsigned DH_CrelvaneSoftwareVersion::Compare(int application, int loader) const {
  return application < m_iMinApplication || loader < m_iMinLoader ? kEventFailed : kEventDone;
}

// With the ECU number known, the remote's stored versions are compared and the result returned at
// once; otherwise the inner query runs and OnEvent finishes.
unsigned DH_CrelvaneSoftwareVersion::Start(int64_t now, ST_State* parent, ST_Source* source) {
  ST_State::Start(now, parent, source);
  if (const DH_J1939Remote* d = m_handler.GetDevice(); d && d->GetEcuNumber() >= 0)
    return Compare(d->GetVersion().GetApplicationVersion(), d->GetVersion().GetLoaderVersion());
  m_inner.Start(now, this, m_handler.GetSource());
  return 0;
}

void DH_CrelvaneSoftwareVersion::Stop(int64_t now) {
  if (m_inner.IsActive()) m_inner.Stop(now);
  ST_State::Stop(now);
}

// Events other than done, such as a time-out, are passed on unchanged.
void DH_CrelvaneSoftwareVersion::OnEvent(int64_t now, ST_State* from, unsigned event) {
  if (from) from->Stop(now);
  if (event == kEventDone) event = Compare(m_inner.GetApplicationVersion(), m_inner.GetLoaderVersion());
  Finish(now, event);
}

// A device that ignores a query still gets through configuration; a time-out while running remains
// a failure.
void DH_GenericListener::OnEvent(int64_t now, ST_State* from, unsigned event) {
  if (GetHandlerState() == kHandlerConfiguring && event == kEventTimedOut) event = kEventDone;
  DH_DeviceHandler::OnEvent(now, from, event);
}

// ---- plain-CAN handlers ----

unsigned DH_PlainCanHelper::HandleCANFrame(const BB_CanFrameRecord& frame) {
  if ((frame.id & m_uMask) != (m_uId & m_uMask)) return kEventNone;
  m_silence.Arm(frame.time);
  // Only idle is left here, so a failed handler stays failed while its frames keep coming, until
  // silence returns it to idle.
  if (m_handler.GetHandlerState() == kHandlerIdle) m_handler.SetState(frame.time, kHandlerConfiguring);
  return kEventNone;
}

unsigned DH_PlainCanHelper::HandleTick(int64_t now) {
  if (m_silence.CheckOnce(now)) m_handler.SetState(now, kHandlerIdle);
  return kEventNone;
}

unsigned DH_PlainCanDeviceHandler::Start(int64_t now, ST_State* parent, ST_Source* source) {
  Store(parent, source);
  SetState(now, kHandlerIdle);
  m_helper.Start(now, this, source);
  return 0;
}

void DH_PlainCanDeviceHandler::Stop(int64_t now) {
  // The helper goes first, as a matching frame would take the handler out of idle again.
  m_helper.Stop(now);
  if (m_pCurrent) m_pCurrent->Stop(now);
  m_pCurrent = nullptr;
  EnterWithoutOperation(now, kHandlerIdle);
  Clear();
}

DH_ZB655Listener::DH_ZB655Listener(int instance)
    : DH_PlainCanDeviceHandler("DH.ZB655", ZB655Identifier(instance)),
      m_iInstance(instance),
      m_version(instance),
      m_setMember(instance),
      m_serial(instance, DH_ZB655GetSerialNumber::SerialDelegate::Bind<DH_ZB655Listener, &DH_ZB655Listener::StoreSerial>(this)),
      m_toIdle(ST_FunctionState::Function::Bind<DH_ZB655Listener, &DH_ZB655Listener::BackToIdle>(this)) {
  // The version query is the whole normal round; the other operations are queued by Readdress
  // alone.
  Configure({&m_version});
}

// Runs inside m_toIdle's own Start. Going idle also restores the normal queue, and the tracer's
// next frames belong to the listener of its new instance.
unsigned DH_ZB655Listener::BackToIdle(int64_t now, ST_FunctionState*) {
  SetState(now, kHandlerIdle);
  return 0;
}

void DH_ZB655Listener::Readdress(int64_t now, int instance) {
  m_setId.SetNewInstance(instance);
  m_setMember.SetMemberAddress(instance);
  for (ST_State* s : {static_cast<ST_State*>(&m_serial), static_cast<ST_State*>(&m_setMember),
                      static_cast<ST_State*>(&m_setId), static_cast<ST_State*>(&m_toIdle)}) {
    m_working.push_back(s);
    // In the running state the queue is empty, so the first push starts the serial query and the
    // rest wait behind it. Checking on each pass also covers a step that finishes at once and lets
    // the handler fall back to running.
    if (GetHandlerState() == kHandlerRunning) SetState(now, kHandlerConfiguring);
  }
}

DH_QJ655Listener::DH_QJ655Listener() : DH_PlainCanDeviceHandler("DH.QJ655", 0x15555B55), m_version(5) {
  Configure({&m_version});
}
