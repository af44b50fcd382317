#include "gnc/ActuatorCommandNotification.h"

#include <deque>
#include <map>
#include <mutex>

namespace GNC {
namespace {

struct CListenerEntry {
  int m_nHandle;
  int m_nKey;
  ActuatorCommandListener m_fnListener;
};

struct CFilterEntry {
  ActuatorCommandFilter m_fnFilter;
  CActuatorCommandList m_vecOutput;  // kept so that a filtered publication reuses its buffer
};

struct CNotificationState {
  std::recursive_mutex m_mutex;
  std::map<int, CActuatorCommandList> m_mapLast;
  std::map<int, CFilterEntry> m_mapFilters;
  std::deque<CListenerEntry> m_vecListeners;  // push_back keeps a running listener in place
  int m_nNextHandle = 1;
  int m_nPublishing = 0;  // while above 0, Unsubscribe only marks its entry
};

CNotificationState& State() {
  static CNotificationState state;
  return state;
}

}  // namespace

int CActuatorCommandNotification::Subscribe(int key, ActuatorCommandListener listener) {
  if (!listener) return 0;
  CNotificationState& state = State();
  std::lock_guard lock(state.m_mutex);
  const int handle = state.m_nNextHandle++;
  state.m_vecListeners.push_back({handle, key, std::move(listener)});
  return handle;
}

void CActuatorCommandNotification::Unsubscribe(int handle) {
  if (handle == 0) return;
  CNotificationState& state = State();
  std::lock_guard lock(state.m_mutex);
  for (CListenerEntry& entry : state.m_vecListeners)
    if (entry.m_nHandle == handle) entry.m_nHandle = 0;
  // A listener that is running may be the one removed: its function goes once publishing ends.
  if (state.m_nPublishing == 0)
    std::erase_if(state.m_vecListeners, [](const CListenerEntry& entry) { return entry.m_nHandle == 0; });
}

void CActuatorCommandNotification::SetFilter(int key, ActuatorCommandFilter filter) {
  CNotificationState& state = State();
  std::lock_guard lock(state.m_mutex);
  if (filter)
    state.m_mapFilters[key].m_fnFilter = std::move(filter);
  else
    state.m_mapFilters.erase(key);
}

bool CActuatorCommandNotification::Publish(int key, const CActuatorCommandList& list) {
  CNotificationState& state = State();
  std::lock_guard lock(state.m_mutex);
  state.m_mapLast[key] = list;  // assignment reuses the stored list's capacity
  bool bOk = true;
  const CActuatorCommandList* delivered = &list;
  auto filter = state.m_mapFilters.find(key);
  if (filter != state.m_mapFilters.end()) {
    try {
      filter->second.m_vecOutput.clear();
      filter->second.m_fnFilter(list, filter->second.m_vecOutput);
      delivered = &filter->second.m_vecOutput;
    } catch (...) {
      bOk = false;
    }
  }
  // By index: a listener may subscribe or unsubscribe while we walk the list.
  ++state.m_nPublishing;
  for (size_t i = 0; i < state.m_vecListeners.size(); ++i) {
    if (state.m_vecListeners[i].m_nKey != key || state.m_vecListeners[i].m_nHandle == 0) continue;
    try {
      state.m_vecListeners[i].m_fnListener(*delivered);
    } catch (...) {
      bOk = false;
    }
  }
  if (--state.m_nPublishing == 0)
    std::erase_if(state.m_vecListeners, [](const CListenerEntry& entry) { return entry.m_nHandle == 0; });
  return bOk;
}

bool CActuatorCommandNotification::GetLastList(int key, CActuatorCommandList* list) {
  CNotificationState& state = State();
  std::lock_guard lock(state.m_mutex);
  auto last = state.m_mapLast.find(key);
  if (last == state.m_mapLast.end()) return false;
  if (list) *list = last->second;
  return true;
}

}  // namespace GNC
