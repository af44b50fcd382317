#pragma once
// A system clock that stands still at the time the test gives, and counts how often it is set.

#include "Kavren/app/StartupChecks.h"

namespace kavren::testing {

class CFixedClock final : public CSystemClock {
 public:
  CFixedClock() = default;
  explicit CFixedClock(const SYSTEMTIME& now) : m_now(now) {}
  void GetUtc(SYSTEMTIME* time) override { *time = m_now; }
  bool SetUtc(const SYSTEMTIME& time) override {
    m_now = time;
    ++m_nSets;
    return true;
  }
  SYSTEMTIME m_now{2026, 3, 0, 12, 9, 0, 0, 0};
  int m_nSets = 0;
};

}  // namespace kavren::testing
