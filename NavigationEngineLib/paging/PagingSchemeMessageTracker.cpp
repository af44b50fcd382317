/*
 * Keeps the current scheme id of each paging slot and reports changes to one listener. A published
 * message reaches ProcessMessage, which reduces it to a slot and an id for RecordScheme; readers
 * then compare their own id through IsCurrentPagingScheme. The ids sit under the tracker's own
 * lock, the process instance and the listener under a file-wide one, and RecordScheme takes the
 * two one after the other.
 */
#include "NavigationEngineLib/paging/PagingSchemeMessageTracker.h"

#include <cstdlib>
#include <mutex>

#include "NavigationEngineLib/paging/PagingScheme.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "SharedLib/bus/MessageBus.h"

namespace {

std::mutex g_instanceLock;
CPagingSchemeMessageTracker* g_pInstance = nullptr;
bool g_bExitHookRegistered = false;

std::function<void(DWORD, DWORD)> g_listener;  // under g_instanceLock

void DeleteTrackerAtExit() { DeletePagingSchemeMessageTracker(); }

}  // namespace

CPagingSchemeMessageTracker::CPagingSchemeMessageTracker() { SubscribeToMessage<CPagingSchemeMessage>(this); }

CPagingSchemeMessageTracker::~CPagingSchemeMessageTracker() { UnsubscribeFromMessage<CPagingSchemeMessage>(this); }

CPagingSchemeMessageTracker* CPagingSchemeMessageTracker::GetInstance() {
  std::lock_guard<std::mutex> guard(g_instanceLock);
  if (!g_pInstance) {
    g_pInstance = new CPagingSchemeMessageTracker;
    // After the subscription, so that it runs before the subscriber list's own exit hook.
    if (!g_bExitHookRegistered) {
      // The flag outlives the tracker, so a tracker made after a deletion does not register a
      // second hook.
      std::atexit(&DeleteTrackerAtExit);
      g_bExitHookRegistered = true;
    }
  }
  return g_pInstance;
}

void DeletePagingSchemeMessageTracker() {
  std::lock_guard<std::mutex> guard(g_instanceLock);
  delete g_pInstance;
  g_pInstance = nullptr;
}

void CPagingSchemeMessageTracker::ProcessMessage(std::shared_ptr<const CPagingSchemeMessage> payload) {
  if (!payload) return;
  const std::shared_ptr<CPagingScheme>& scheme = payload->GetScheme();
  // Scheme ids are non-zero, so 0 can stand for a slot without a scheme.
  RecordScheme(payload->GetChannel(), scheme ? scheme->GetId() : 0);
}

void SetPagingSchemeChangeListener(std::function<void(DWORD slot, DWORD schemeIdentifier)> listener) {
  std::lock_guard<std::mutex> guard(g_instanceLock);
  g_listener = std::move(listener);
}

void CPagingSchemeMessageTracker::RecordScheme(DWORD slot, DWORD schemeIdentifier) {
  if (slot >= kSlotCount) return;
  {
    std::lock_guard<CCriticalSection> guard(m_lock);
    // Recording 7 twice notifies once.
    if (m_adwSchemeIds[slot] == schemeIdentifier) return;
    m_adwSchemeIds[slot] = schemeIdentifier;
  }
  std::function<void(DWORD, DWORD)> listener;
  {
    std::lock_guard<std::mutex> guard(g_instanceLock);
    // Trackers other than the process one record ids without notifying. The listener is copied
    // here and called after the lock is released, so it may itself call
    // SetPagingSchemeChangeListener, which takes this non-recursive mutex.
    if (this == g_pInstance) listener = g_listener;
  }
  if (listener) listener(slot, schemeIdentifier);
}

bool CPagingSchemeMessageTracker::IsCurrentPagingScheme(DWORD slot, DWORD schemeIdentifier) const {
  if (slot >= kSlotCount) return false;
  std::lock_guard<CCriticalSection> guard(m_lock);
  return m_adwSchemeIds[slot] == schemeIdentifier;
}
