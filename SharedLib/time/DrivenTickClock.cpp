#include "SharedLib/time/DrivenTickClock.h"

#include <map>
#include <mutex>

namespace {

struct CSettlers {
  std::mutex m_lock;  // held while the settlers run, so that none is removed mid-call
  std::map<const void*, std::function<void()>> m_settlers;
};

CSettlers& Settlers() {
  static CSettlers settlers;
  return settlers;
}

}  // namespace

void AddDrivenTickSettler(const void* owner, std::function<void()> settle) {
  CSettlers& settlers = Settlers();
  std::lock_guard<std::mutex> guard(settlers.m_lock);
  settlers.m_settlers[owner] = std::move(settle);
}

void RemoveDrivenTickSettler(const void* owner) {
  CSettlers& settlers = Settlers();
  std::lock_guard<std::mutex> guard(settlers.m_lock);
  settlers.m_settlers.erase(owner);
}

CDrivenTickClock::CDrivenTickClock(DWORD start) : m_dwSaved(virtual_tick::Get()) {
  virtual_tick::Set(start);
  virtual_tick::SetRunning(true, true);
}

CDrivenTickClock::~CDrivenTickClock() {
  virtual_tick::SetRunning(false, false);
  virtual_tick::Set(m_dwSaved);
}

void CDrivenTickClock::Advance(DWORD milliseconds) {
  {
    CSettlers& settlers = Settlers();
    std::lock_guard<std::mutex> guard(settlers.m_lock);
    for (const auto& [owner, settle] : settlers.m_settlers) settle();
  }
  virtual_tick::Add(milliseconds);
}
