/*
 * Turns navigation messages, heartbeats, requests and UI events into moves between idle, armed and
 * triggered. Navigation messages arm the trigger and keep restarting the guidance timer;
 * heartbeats test the same timer, so a loss is noticed even when navigation messages cease.
 * Returning guidance doesn't end the triggered state: a reset does. The hold-off timer affects
 * arming alone.
 */
#include "Kavren/io/EmergencyStopTrigger.h"

#include "Kavren/messages/MachineStopTest.h"
#include "Kavren/messages/NavigationParameters.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "devices/framework/IOManagerHeartbeat.h"
#include "devices/framework/Request.h"

namespace kavren {

namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

void Log(const char* text) { WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s", text); }

}  // namespace

// The owner is kept by reference, so it must outlive the trigger.
CEmergencyStopTrigger::CEmergencyStopTrigger(CMachineStopFlag& owner, std::function<int()> machineModel)
    : m_owner(owner), m_machineModel(std::move(machineModel)) {
  SubscribeToMessage<CNavigationParameters>(this);
  SubscribeToMessage<CIOManagerHeartbeat>(this);
  SubscribeToMessage<CRequest>(this);
  SubscribeToMessage<CUIEvent>(this);
}

CEmergencyStopTrigger::~CEmergencyStopTrigger() {
  UnsubscribeFromMessage<CUIEvent>(this);
  UnsubscribeFromMessage<CRequest>(this);
  UnsubscribeFromMessage<CIOManagerHeartbeat>(this);
  UnsubscribeFromMessage<CNavigationParameters>(this);
  LeaveProxyThread();
}

void CEmergencyStopTrigger::ProcessMessage(std::shared_ptr<const CNavigationParameters> payload) {
  const DWORD tick = GetCurrentTickCount();
  // Zero and negative offsets count as present. kNoValue with either sign doesn't, nor does NaN,
  // for which both comparisons are false.
  const bool present = payload->m_dMouldOffset < kNoValue && payload->m_dMouldOffset > -kNoValue;
  switch (m_eState) {
    case eIdle:
      if (present) ArmEmergencyStop(tick);
      break;
    case eArmed:
      // A present offset restarts the time without testing whether it had run out; the test is
      // made when the offset is absent.
      if (present)
        m_guidanceTimer.Start(tick, kGuidanceTimeoutMs);
      else if (m_guidanceTimer.HasExpired(tick))
        TriggerEmergencyStop();
      break;
    case eTriggered: break;
  }
}

void CEmergencyStopTrigger::ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat> payload) {
  static_cast<void>(payload);
  // The state is tested too because triggering leaves the guidance timer running; without it each
  // later heartbeat would trigger again.
  if (m_eState == eArmed && m_guidanceTimer.HasExpired(GetCurrentTickCount())) TriggerEmergencyStop();
}

void CEmergencyStopTrigger::ProcessMessage(std::shared_ptr<const CRequest> payload) {
  if (payload->GetType() == kMachineStopTestRequest) {
    StopForTest(*payload);
    return;
  }
  if (payload->GetType() != kHoldOffRequest) return;
  // The reset leaves this timer alone, so the hold-off lasts beyond it. A repeated request starts
  // the 500 ms afresh.
  m_holdOffTimer.Start(GetCurrentTickCount(), kHoldOffMs);
  ResetEmergencyStop();
}

void CEmergencyStopTrigger::ProcessMessage(std::shared_ptr<const CUIEvent> payload) {
  if (static_cast<int>(payload->GetEvent()) == kResetEvent) ResetEmergencyStop();
}

void CEmergencyStopTrigger::ArmEmergencyStop(DWORD tick) {
  // Nothing is remembered from a refused attempt: the first present offset after the hold-off arms
  // the trigger.
  if (m_holdOffTimer.IsArmed() && !m_holdOffTimer.HasExpired(tick)) return;
  m_eState = eArmed;
  // Guidance is present now: the lost-guidance time counts from here.
  m_guidanceTimer.Start(tick, kGuidanceTimeoutMs);
  Log("Emergency stop armed");
  m_holdOffTimer.Disarm();
}

bool CEmergencyStopTrigger::TriggerEmergencyStop() {
  // Set before the event and the flag go out, so whatever they set off finds the trigger already
  // triggered.
  m_eState = eTriggered;
  (new CMessage<CUIEvent>(MakePooled<CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(kTriggeredEvent), 0})))->Publish();
  const bool stopOutput = m_machineModel && m_machineModel() == kMachineModelWithStop;
  if (stopOutput) m_owner.SetMachineStop(true);
  Log("Emergency stop triggered");
  return stopOutput;
}

// Works from idle as well as armed. When already triggered it publishes no second event 132, but
// still holds the drives if there is no stop output, and still answers the request.
void CEmergencyStopTrigger::StopForTest(const CRequest& request) {
  if (const auto timeout = request.GetTimeoutMessage()) timeout->Cancel();
  Log("Machine stop test");
  // Already triggered: the machine is stopped the way the trigger stopped it.
  const bool stopOutput =
      m_eState == eTriggered ? m_machineModel && m_machineModel() == kMachineModelWithStop : TriggerEmergencyStop();
  if (!stopOutput) m_owner.HoldDrivesAtZero("machine stop test");
  PublishResponse(new CMachineStopTestResponse(request.GetId(), stopOutput));
}

// The flag is cleared before the state changes, since the test needs the old state; a reset from
// idle or armed leaves the flag untouched. Drives held at zero are not released here.
void CEmergencyStopTrigger::ResetEmergencyStop() {
  if (m_eState == eTriggered && m_machineModel && m_machineModel() == kMachineModelWithStop)
    m_owner.SetMachineStop(false);
  m_guidanceTimer.Disarm();
  m_eState = eIdle;
  Log("Emergency stop reset");
}

}  // namespace kavren
