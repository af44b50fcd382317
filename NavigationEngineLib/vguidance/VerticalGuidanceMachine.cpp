#include "NavigationEngineLib/vguidance/VerticalGuidanceMachine.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {

// Readers take the object in force with one atomic load (every settings read asks the machine
// for its system type). Registered objects are kept to the end of the process, so a reader may
// use the one it was handed while another thread registers a new one; registrations are rare
// (start-up, machine changes, tests).
std::mutex& Lock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

template <class T>
struct CRegistration {
  std::atomic<const T*> m_pCurrent{nullptr};
  std::vector<std::shared_ptr<const T>> m_kept;
};

template <class T>
CRegistration<T>& Registration() {
  static auto* registration = [] {
    auto* made = new CRegistration<T>;
    made->m_kept.push_back(std::make_shared<const T>());
    made->m_pCurrent.store(made->m_kept.back().get());
    return made;
  }();
  return *registration;
}

template <class T>
void Register(std::shared_ptr<const T> value) {
  CRegistration<T>& registration = Registration<T>();
  std::lock_guard<std::mutex> guard(Lock());
  // Null puts back the defaults made first.
  const T* current = value ? value.get() : registration.m_kept.front().get();
  if (value) registration.m_kept.push_back(std::move(value));
  registration.m_pCurrent.store(current, std::memory_order_release);
}

}  // namespace

void SetVerticalGuidanceMachine(std::shared_ptr<const CVerticalGuidanceMachine> machine) {
  Register(std::move(machine));
}
const CVerticalGuidanceMachine* GetVerticalGuidanceMachine() {
  return Registration<CVerticalGuidanceMachine>().m_pCurrent.load(std::memory_order_acquire);
}
void SetVerticalGuidanceLatestValues(std::shared_ptr<const CVerticalGuidanceLatestValues> values) {
  Register(std::move(values));
}
const CVerticalGuidanceLatestValues* GetVerticalGuidanceLatestValues() {
  return Registration<CVerticalGuidanceLatestValues>().m_pCurrent.load(std::memory_order_acquire);
}
