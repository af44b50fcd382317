#pragma once
// A process-wide keyed notification list of one value type T: the latest value published under
// each key, an optional transform per key (value in, value handed on) and the subscribers (key,
// callback) in registration order. Publishing stores the value as its key's latest value (the
// transform does not change what is stored) and calls every subscriber of the key synchronously.
// An empty callback or transform is refused when it is registered, so a publication never meets
// one; a subscriber or transform that throws is caught, the others still run, and Publish answers
// false. The parts are created on first use under one recursive lock, under which the callbacks
// run, so a callback may subscribe or unsubscribe from inside. SubscribeFront puts the new
// subscriber ahead of all others (the one added last is called first); InstallTransform keeps a
// transform already installed for the key.

#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace GNC {

template <class T>
class CKeyedNotification {
 public:
  using Callback = std::function<void(const T&)>;
  using Transform = std::function<T(const T&)>;

  // A handle (above 0) for Unsubscribe; 0 for an empty callback, which is refused.
  static int Subscribe(int key, Callback callback) { return Add(key, std::move(callback), false); }

  // As Subscribe, but the new subscriber is called before every earlier one.
  static int SubscribeFront(int key, Callback callback) { return Add(key, std::move(callback), true); }

  static void Unsubscribe(int handle) {
    if (handle == 0) return;
    CState& state = State();
    std::lock_guard lock(state.m_mutex);
    for (CSubscriber& entry : state.m_listSubscribers)
      if (entry.m_nHandle == handle) entry.m_nHandle = 0;
    // A running callback may be the one removed: its entry goes once publishing ends.
    if (state.m_nPublishing == 0) state.Sweep();
  }

  // An empty function removes the key's transform. For tests: the program sets no transform.
  static void SetTransform(int key, Transform transform) {
    CState& state = State();
    std::lock_guard lock(state.m_mutex);
    if (transform)
      state.m_mapTransforms[key] = std::move(transform);
    else
      state.m_mapTransforms.erase(key);
  }

  // False (and nothing changes) when the key has a transform already or the transform is empty.
  static bool InstallTransform(int key, Transform transform) {
    if (!transform) return false;
    CState& state = State();
    std::lock_guard lock(state.m_mutex);
    return state.m_mapTransforms.try_emplace(key, std::move(transform)).second;
  }

  static void RemoveTransform(int key) {
    CState& state = State();
    std::lock_guard lock(state.m_mutex);
    state.m_mapTransforms.erase(key);
  }

  // False when a subscriber or the transform threw; every subscriber is still called.
  static bool Publish(int key, const T& value) {
    CState& state = State();
    std::lock_guard lock(state.m_mutex);
    state.m_mapLatest.insert_or_assign(key, value);
    bool bOk = true;
    // Without a transform the value itself is handed on, so a publication copies nothing.
    const T* handedOn = &value;
    T transformed{};
    auto transform = state.m_mapTransforms.find(key);
    if (transform != state.m_mapTransforms.end()) {
      try {
        transformed = transform->second(value);
        handedOn = &transformed;
      } catch (...) {
        bOk = false;
      }
    }
    // By index: a callback may subscribe or unsubscribe while we walk the list.
    // A subscriber put at the front meanwhile moves every entry one place on.
    ++state.m_nPublishing;
    size_t nFrontInsertsSeen = state.m_nFrontInserts;
    for (size_t i = 0; i < state.m_listSubscribers.size(); ++i) {
      i += state.m_nFrontInserts - nFrontInsertsSeen;
      nFrontInsertsSeen = state.m_nFrontInserts;
      if (i >= state.m_listSubscribers.size()) break;
      if (state.m_listSubscribers[i].m_nKey != key || state.m_listSubscribers[i].m_nHandle == 0) continue;
      try {
        state.m_listSubscribers[i].m_fnCallback(*handedOn);
      } catch (...) {
        bOk = false;
      }
    }
    if (--state.m_nPublishing == 0) state.Sweep();
    return bOk;
  }

  // The stored latest value of the key, or null when nothing was published under it. The value
  // stays at this address for the life of the process.
  static const T* Latest(int key) {
    CState& state = State();
    std::lock_guard lock(state.m_mutex);
    auto latest = state.m_mapLatest.find(key);
    return latest == state.m_mapLatest.end() ? nullptr : &latest->second;
  }

  // False when nothing was published under the key.
  static bool GetLatest(int key, T* value) {
    CState& state = State();
    std::lock_guard lock(state.m_mutex);
    auto latest = state.m_mapLatest.find(key);
    if (latest == state.m_mapLatest.end()) return false;
    if (value) *value = latest->second;
    return true;
  }

 private:
  static int Add(int key, Callback callback, bool bFront) {
    if (!callback) return 0;
    CState& state = State();
    std::lock_guard lock(state.m_mutex);
    const int handle = state.m_nNextHandle++;
    if (bFront) {
      state.m_listSubscribers.push_front({handle, key, std::move(callback)});
      ++state.m_nFrontInserts;
    } else {
      state.m_listSubscribers.push_back({handle, key, std::move(callback)});
    }
    return handle;
  }

  struct CSubscriber {
    int m_nHandle;  // 0 once unsubscribed
    int m_nKey;
    Callback m_fnCallback;
  };

  struct CState {
    std::recursive_mutex m_mutex;
    std::map<int, T> m_mapLatest;
    std::map<int, Transform> m_mapTransforms;
    std::deque<CSubscriber> m_listSubscribers;  // push_back keeps a running callback in place
    int m_nNextHandle = 1;
    int m_nPublishing = 0;  // while above 0, Unsubscribe only marks its entry
    size_t m_nFrontInserts = 0;

    void Sweep() {
      std::erase_if(m_listSubscribers, [](const CSubscriber& entry) { return entry.m_nHandle == 0; });
    }
  };

  static CState& State() {
    static CState state;
    return state;
  }
};

// Subscribes for its lifetime; an empty callback leaves it unsubscribed.
template <class T>
class CKeyedSubscription {
 public:
  CKeyedSubscription() = default;
  CKeyedSubscription(int key, typename CKeyedNotification<T>::Callback callback)
      : m_nHandle(CKeyedNotification<T>::Subscribe(key, std::move(callback))) {}
  ~CKeyedSubscription() { CKeyedNotification<T>::Unsubscribe(m_nHandle); }
  CKeyedSubscription(const CKeyedSubscription&) = delete;
  CKeyedSubscription& operator=(const CKeyedSubscription&) = delete;
  bool IsSubscribed() const { return m_nHandle != 0; }

 private:
  int m_nHandle = 0;
};

}  // namespace GNC
