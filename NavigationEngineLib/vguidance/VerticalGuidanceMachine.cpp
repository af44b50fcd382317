#include "NavigationEngineLib/vguidance/VerticalGuidanceMachine.h"

#include <mutex>

namespace {

// Never destroyed: device and bus threads may still ask while the process exits.
std::mutex& Lock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

template <class T>
std::shared_ptr<const T>& Registered() {
  static auto* registered = new std::shared_ptr<const T>(std::make_shared<const T>());
  return *registered;
}

template <class T>
void Register(std::shared_ptr<const T> value) {
  if (!value) value = std::make_shared<const T>();
  std::lock_guard<std::mutex> guard(Lock());
  Registered<T>().swap(value);
}

template <class T>
std::shared_ptr<const T> Current() {
  std::lock_guard<std::mutex> guard(Lock());
  return Registered<T>();
}

}  // namespace

void SetVerticalGuidanceMachine(std::shared_ptr<const CVerticalGuidanceMachine> machine) {
  Register(std::move(machine));
}
std::shared_ptr<const CVerticalGuidanceMachine> GetVerticalGuidanceMachine() {
  return Current<CVerticalGuidanceMachine>();
}
void SetVerticalGuidanceLatestValues(std::shared_ptr<const CVerticalGuidanceLatestValues> values) {
  Register(std::move(values));
}
std::shared_ptr<const CVerticalGuidanceLatestValues> GetVerticalGuidanceLatestValues() {
  return Current<CVerticalGuidanceLatestValues>();
}
