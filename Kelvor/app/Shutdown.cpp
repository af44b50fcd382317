/*
 * Turns three triggers, a CShutdown message, a failing module thread and a termination request,
 * into a call of StartShutdown on the application.
 */
#include "Kelvor/app/Shutdown.h"

#include "Kelvor/app/AppLog.h"
#include "SharedLib/bus/MessageBus.h"
#include "host/kernel/Event.h"
#include "host/kernel/Process.h"
#include "host/kernel/Wait.h"

void CShutdownMessageTrigger::ProcessMessage(std::shared_ptr<const CShutdown>) {
  AppLog(eTraceInfo, "CShutdown received()... Starting shutdown procedure");
  m_app.StartShutdown(false);
}

void CShutdownMessageTrigger::Subscribe() {
  // The flag keeps the trigger on the subscriber list at most once and lets the destructor
  // unsubscribe again after an explicit Unsubscribe.
  if (m_bSubscribed) return;
  SubscribeToMessage<CShutdown>(this);
  m_bSubscribed = true;
}

void CShutdownMessageTrigger::Unsubscribe() {
  if (!m_bSubscribed) return;
  UnsubscribeFromMessage<CShutdown>(this);
  m_bSubscribed = false;
}

CKelvorThreadCallbacks::~CKelvorThreadCallbacks() {
  // An object installed later by someone else stays in place.
  if (GetThreadCallbacks() == this) SetThreadCallbacks(nullptr);
}

void CKelvorThreadCallbacks::RequestShutdown(bool exitAfterShutdown) { m_app.StartShutdown(exitAfterShutdown); }

CTerminationWatcher::CTerminationWatcher(CShutdownStarter& app)
    : CTerminationRequestWatcher([&app] {
        AppLog(eTraceInfo, "Termination request received()... Starting shutdown procedure");
        app.StartShutdown(false);
      }) {}
