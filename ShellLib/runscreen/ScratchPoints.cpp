/*
 * Keeps one shared point buffer behind a lock that a CScratchPoints object holds from construction
 * to destruction, so Reserve, Data and GetCapacity run with the lock already held.
 */
#include "ShellLib/runscreen/ScratchPoints.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "host/kernel/Sync.h"

namespace {

struct CScratch {
  CCriticalSection m_lock;
  std::vector<CIntegerPoint> m_vecPoints;
  size_t m_nUsed = 0;  // what the last holder asked for; ReleaseScratchPoints clears it
  // Covers the array's storage, which ReleaseScratchPoints keeps, so the charge stays as well.
  CDesignMemoryCharge m_charge;
};

// Made on first use and never destroyed: drawing threads may still draw while the process exits.
CScratch& Scratch() {
  static CScratch* scratch = new CScratch;
  return *scratch;
}

}  // namespace

CScratchPoints::CScratchPoints() { Scratch().m_lock.Lock(); }

CScratchPoints::~CScratchPoints() { Scratch().m_lock.Unlock(); }

size_t CScratchPoints::Reserve(size_t count) {
  CScratch& scratch = Scratch();
  const size_t wanted = std::min(count, kMaximumPoints);
  if (wanted > scratch.m_vecPoints.size()) {
    // Only the growth is charged: going from 100 to 300 points adds 200. A refused charge leaves
    // the old size, possibly zero.
    const size_t grow = wanted - scratch.m_vecPoints.size();
    if (scratch.m_charge.Add(grow * sizeof(CIntegerPoint))) scratch.m_vecPoints.resize(wanted);
  }
  scratch.m_nUsed = std::min(wanted, scratch.m_vecPoints.size());
  return scratch.m_vecPoints.size();
}

// Fetch this again after Reserve, since growing may move the array.
CIntegerPoint* CScratchPoints::Data() { return Scratch().m_vecPoints.data(); }

size_t CScratchPoints::GetCapacity() const { return Scratch().m_vecPoints.size(); }

void ReleaseScratchPoints() {
  CScratch& scratch = Scratch();
  std::lock_guard<CCriticalSection> guard(scratch.m_lock);
  scratch.m_nUsed = 0;
}
