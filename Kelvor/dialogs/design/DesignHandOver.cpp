/*
 * Quiets the program around a change of design. Begin stops position publishing, drops the
 * positions already kept or queued, waits for the modules and then publishes the unload
 * notification; WaitForDesignMessages polls until the old design's messages are gone, and Resume
 * lets positions flow again. The application's callbacks sit in one shared record that
 * SetDesignDialogServices replaces as a whole. Without a callback the pending check counts as done
 * at once and the settings notification does nothing.
 */
#include "Kelvor/dialogs/design/DesignHandOver.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "SharedLib/bus/MachinePositionPublishing.h"
#include "SharedLib/bus/MessageDeleter.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/threads/ThreadedModule.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/time/ProgramTickWait.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Event.h"
#include "host/kernel/Handle.h"

namespace design {
namespace {

SDesignDialogServices& Services() {
  static SDesignDialogServices services;
  return services;
}

void Log(LONG level, const char* text) { WriteCategoryTrace(GetDefaultTraceCategory(), level, "%s", text); }

// Waits until every event has been set once, at most `timeout` ms of the program tick; the
// indexes of the events that were not set.
std::vector<size_t> WaitForAll(const std::vector<HANDLE>& events, DWORD timeout) {
  std::vector<size_t> pending;
  for (size_t i = 0; i < events.size(); ++i) pending.push_back(i);
  const DWORD start = GetCurrentTickCount();
  // Every round waits against the same start, so the timeout covers all events together. The
  // result indexes the pending list: with events 0, 2 and 3 pending, a result of 1 strikes out
  // event 2. A timeout or failure lies past the handles and ends the loop.
  while (!pending.empty()) {
    std::vector<HANDLE> handles;
    for (size_t i : pending) handles.push_back(events[i]);
    const DWORD result =
        WaitForObjectsOnProgramTickSince(static_cast<DWORD>(handles.size()), handles.data(), start, timeout);
    if (result >= WAIT_OBJECT_0 + handles.size()) break;
    pending.erase(pending.begin() + (result - WAIT_OBJECT_0));
  }
  return pending;
}

}  // namespace

void SetDesignDialogServices(SDesignDialogServices services) { Services() = std::move(services); }
const SDesignDialogServices& GetDesignDialogServices() { return Services(); }
void NotifyDesignSettingsChanged(int reason) {
  if (Services().m_notifySettingsChanged) Services().m_notifySettingsChanged(reason);
}

void ClearCachedMachinePosition() {
  using Latest = KeepLatestMessage::GetLatest<CMachinePosition>;
  std::lock_guard<CCriticalSection> guard(Latest::GetLock());
  Latest::GetRecord().m_pMessage.reset();
}

void CDesignHandOver::SuspendPositions() {
  // Publishing stops before anything is dropped; otherwise a new position could arrive behind the
  // purge.
  SuspendMachinePositionPublishing();
  m_bSuspended = true;
  ClearCachedMachinePosition();
  CMessageDeleter<CMachinePosition> positions;
  CThreadedModule::PurgeAllModuleQueues(positions);
}

void CDesignHandOver::Begin() {
  SuspendPositions();
  std::vector<HANDLE> events;
  std::vector<std::string> names;
  CThreadedModule::LockModuleSet();
  if (const std::set<CThreadedModule*>* modules = CThreadedModule::GetModuleSet()) {
    for (CThreadedModule* module : *modules) {
      // Reset first, so that only a wait reached from now on counts. The set is unlocked before
      // the waiting starts.
      ResetEvent(module->GetWaitingEvent());
      events.push_back(module->GetWaitingEvent());
      names.push_back(module->GetThreadName());
    }
  }
  CThreadedModule::UnlockModuleSet();
  const std::vector<size_t> late = WaitForAll(events, kModuleWaitMs);
  if (!late.empty()) {
    Log(eTraceWarning, "The following threads timed out waiting to reach WaitAndProcessMessages()");
    for (size_t i : late) WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "%s", names[i].c_str());
  }
  PublishTrackedNotification(kUnloadNotification, 0, kUnloadTimeoutMs);
}

bool CDesignHandOver::WaitForDesignMessages() {
  const auto& pending = Services().m_designMessagesPending;
  if (!pending) return true;
  // Never set, so waiting on it is simply a pause on the program tick.
  const HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  const DWORD start = GetCurrentTickCount();
  bool done = false;
  // The unsigned difference stays right when the tick counter wraps past zero.
  while (!(done = !pending()) && GetCurrentTickCount() - start < kPendingLimitMs)
    WaitForObjectsOnProgramTick(1, &never, kPendingPollMs);
  CloseHandle(never);
  if (!done) Log(eTraceError, "SelectDesign: design messages still queued after 10 s - the design is not loaded.");
  return done;
}

void CDesignHandOver::Resume() {
  if (!m_bSuspended) return;
  m_bSuspended = false;
  ResumeMachinePositionPublishing();
}

}  // namespace design
