#include "devices/proxy/ProxyWaitSet.h"

#include <algorithm>
#include <mutex>

#include "SharedLib/time/ProgramTickWait.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"

namespace {
const TraceHandle& ErrorTrace() {
  static const TraceHandle handle{GetDefaultTraceCategory(), eTraceError};
  return handle;
}
}  // namespace

CProxyWaitSet::CProxyWaitSet() : m_hWake(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {
  std::lock_guard<CCriticalSection> guard(m_lock);
  RebuildLocked();
}

CProxyWaitSet::~CProxyWaitSet() {
  {
    std::lock_guard<CCriticalSection> guard(m_lock);
    for (SEntry& entry : m_vecEntries)
      if (entry.m_pWakeSlot) entry.m_pWakeSlot->store(nullptr);
    m_vecEntries.clear();
  }
  if (m_hWake) CloseHandle(m_hWake);
}

void CProxyWaitSet::Add(CEventObject* object, std::atomic<HANDLE>* wakeSlot) {
  if (!object) return;
  {
    std::lock_guard<CCriticalSection> guard(m_lock);
    auto it = std::find_if(m_vecEntries.begin(), m_vecEntries.end(),
                           [object](const SEntry& entry) { return entry.m_pObject == object; });
    if (it != m_vecEntries.end()) {
      if (it->m_pWakeSlot) it->m_pWakeSlot->store(nullptr);
      m_vecEntries.erase(it);
    }
    if (HANDLE handle = object->GetHandle()) {
      m_vecEntries.push_back({object, handle, wakeSlot});
      if (!wakeSlot && m_vecEntries.size() > kDirectPositions && !m_bSlotlessReported) {
        m_bSlotlessReported = true;
        WriteTraceIfEnabled(ErrorTrace(), "Wait set: an object without a wake slot at position %u",
                            static_cast<unsigned>(m_vecEntries.size() - 1));
      }
    }
    RebuildLocked();
  }
  Wake();
}

void CProxyWaitSet::Remove(CEventObject* object) {
  {
    std::lock_guard<CCriticalSection> guard(m_lock);
    auto it = std::find_if(m_vecEntries.begin(), m_vecEntries.end(),
                           [object](const SEntry& entry) { return entry.m_pObject == object; });
    if (it == m_vecEntries.end()) return;
    if (it->m_pWakeSlot) it->m_pWakeSlot->store(nullptr);
    m_vecEntries.erase(it);
    RebuildLocked();
  }
  Wake();
}

size_t CProxyWaitSet::GetCount() const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  return m_vecEntries.size();
}

int CProxyWaitSet::IndexOf(const CEventObject* object) const {
  std::lock_guard<CCriticalSection> guard(m_lock);
  for (size_t i = 0; i < m_vecEntries.size(); ++i)
    if (m_vecEntries[i].m_pObject == object) return static_cast<int>(i);
  return -1;
}

void CProxyWaitSet::Wake() { SetEvent(m_hWake); }

void CProxyWaitSet::RebuildLocked() {
  ++m_nGeneration;
  m_vecHandles.clear();
  for (size_t i = 0; i < m_vecEntries.size(); ++i) {
    SEntry& entry = m_vecEntries[i];
    const bool direct = i < kDirectPositions;
    if (direct) m_vecHandles.push_back(entry.m_hHandle);
    if (entry.m_pWakeSlot) entry.m_pWakeSlot->store(direct ? nullptr : m_hWake);
  }
  m_vecHandles.push_back(m_hWake);
  // An object that moved beyond the direct positions may have been signalled before its slot
  // was set: the next wait looks at them once.
  if (m_vecEntries.size() > kDirectPositions) SetEvent(m_hWake);
}

CProxyWaitSet::EWaitResult CProxyWaitSet::DispatchLocked(CEventObject* object, const CEventObject* returnOn) {
  if (object == returnOn) return eReturnOn;
  object->OnSignalled();
  return eDispatched;
}

CProxyWaitSet::EWaitResult CProxyWaitSet::ServeBeyondDirectLocked(const CEventObject* returnOn) {
  for (size_t first = kDirectPositions; first < m_vecEntries.size(); first += kMaxPlatformHandles) {
    const size_t count = std::min(kMaxPlatformHandles, m_vecEntries.size() - first);
    HANDLE handles[kMaxPlatformHandles];
    for (size_t i = 0; i < count; ++i) handles[i] = m_vecEntries[first + i].m_hHandle;
    const DWORD result = WaitForMultipleObjects(static_cast<DWORD>(count), handles, FALSE, 0);
    if (result < WAIT_OBJECT_0 + count) {
      // More may be waiting beyond the direct positions: look again at the next wait.
      SetEvent(m_hWake);
      return DispatchLocked(m_vecEntries[first + (result - WAIT_OBJECT_0)].m_pObject, returnOn);
    }
  }
  return eNothing;
}

CProxyWaitSet::EWaitResult CProxyWaitSet::WaitAndDispatchOne(DWORD startTick, DWORD timeout,
                                                             const CEventObject* returnOn) {
  uint64_t generation;
  {
    std::lock_guard<CCriticalSection> guard(m_lock);
    generation = m_nGeneration;
    m_vecWaitHandles = m_vecHandles;
    m_vecWaitObjects.clear();
    for (size_t i = 0; i < m_vecEntries.size() && i < kDirectPositions; ++i)
      m_vecWaitObjects.push_back(m_vecEntries[i].m_pObject);
  }
  const DWORD count = static_cast<DWORD>(m_vecWaitHandles.size());
  const DWORD result = WaitForObjectsOnProgramTickSince(count, m_vecWaitHandles.data(), startTick, timeout);
  if (result == WAIT_TIMEOUT) return eTimeout;
  if (result >= WAIT_OBJECT_0 + count) return eFailed;
  const size_t index = result - WAIT_OBJECT_0;

  std::lock_guard<CCriticalSection> guard(m_lock);
  if (index == count - 1) return ServeBeyondDirectLocked(returnOn);
  CEventObject* object = m_vecWaitObjects[index];
  if (generation != m_nGeneration) {
    // The set changed meanwhile: serve the object only while it is still a member (the pointer
    // is compared, never followed, until then).
    const bool member = std::any_of(m_vecEntries.begin(), m_vecEntries.end(),
                                    [object](const SEntry& entry) { return entry.m_pObject == object; });
    if (!member) return eNothing;
  }
  return DispatchLocked(object, returnOn);
}
