#pragma once
// CPositionQueueGate: whether a machine position offered to the navigation processor's queue is
// taken. While guidance is not active the processor needs a position only once a second, so a
// position within 1000 ms of the last one taken is dropped; with guidance active every position
// is taken. The offer runs on the publishing thread (the I/O manager's); the processor thread
// publishes whether guidance is active after each cycle. Both sides touch only atomics, never the
// engine, so a slightly stale answer only decides one position.

#include <atomic>

#include "host/win/WinTypes.h"

class CPositionQueueGate {
 public:
  static constexpr DWORD kIdleIntervalMs = 1000;

  // Publishing thread: true when the position offered at tick `now` (ms) is to be queued, which
  // then counts as the last one taken. Ticks wrap; intervals are taken modulo 2^32.
  bool OfferPosition(DWORD now) {
    if (!m_bGuidanceActive.load(std::memory_order_relaxed) &&
        now - m_dwLastPositionTick.load(std::memory_order_relaxed) < kIdleIntervalMs)
      return false;
    m_dwLastPositionTick.store(now, std::memory_order_relaxed);
    return true;
  }

  // Processor thread: the result of the last cycle's guidance test.
  void SetGuidanceActive(bool active) { m_bGuidanceActive.store(active, std::memory_order_relaxed); }
  bool IsGuidanceActive() const { return m_bGuidanceActive.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> m_bGuidanceActive{false};
  std::atomic<DWORD> m_dwLastPositionTick{0};
};

// What the guidance test reads of the processor's state.
struct CGuidanceActivity {
  bool m_bEngineLoaded = false;         // an engine exists and has finished loading
  bool m_bCarriesOwnAlignment = false;  // that engine's design carries its own alignment
  bool m_bDesignPlaneAvailable = false;
  bool m_bDesignElevationAvailable = false;
  bool m_b3DMethod = false;  // the vertical guidance method is a 3D method
};

// Guidance is active on a loaded design that carries its own alignment or gave a plane or an
// elevation; without one, only a 2D method's plane makes it active.
inline bool IsGuidanceActive(const CGuidanceActivity& state) {
  if (state.m_bEngineLoaded)
    return state.m_bCarriesOwnAlignment || state.m_bDesignPlaneAvailable || state.m_bDesignElevationAvailable;
  return !state.m_b3DMethod && state.m_bDesignPlaneAvailable;
}
