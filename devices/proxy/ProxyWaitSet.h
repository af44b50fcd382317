#pragma once
// The wait set of the thread that proxied subscribers run on: an ordered list of wait objects,
// served one per wake, the lowest signalled position first.
//
// Any thread may add or remove an object: the set is guarded by its lock, and a change wakes the
// waiting thread so that its next wait reads the new set. The waiting thread holds the lock while
// it dispatches an object, so an object removed from another thread is never dispatched after
// Remove has returned (a destructor that removes itself is safe).
//
// One platform wait takes at most 64 handles. The first 62 positions are waited on directly,
// then the set's own wake event (one handle is left for the wait on a driven program tick). The
// wake event also stands for every object beyond position 62: such an object is given the wake
// event through its wake slot and sets it whenever its own handle becomes signalled
// (CProxyThreadedSubscriber does, in QueueMessage). When the wake event fires, the objects
// beyond the direct positions are looked at in order and the first signalled one is served. So
// any number of subscribers is served, and the order holds across the boundary. Objects added
// without a wake slot should stay within the direct positions (beyond them they are served only
// when something else wakes the set; that is logged once).
//
// Lock order: the set's lock, then whatever a dispatched object takes.

#include <atomic>
#include <cstdint>
#include <vector>

#include "SharedLib/threads/EventObject.h"
#include "host/kernel/Sync.h"

class CProxyWaitSet {
 public:
  static constexpr size_t kMaxPlatformHandles = 64;
  // One handle is the set's wake event, one is left for the wait on a driven program tick.
  static constexpr size_t kDirectPositions = kMaxPlatformHandles - 2;

  enum EWaitResult {
    eDispatched,  // one object was served
    eReturnOn,    // the object named by the caller was signalled and left to the caller
    eNothing,     // woken without an object to serve (a change of the set, a wake with no work)
    eTimeout,
    eFailed,
  };

  CProxyWaitSet();
  ~CProxyWaitSet();
  CProxyWaitSet(const CProxyWaitSet&) = delete;
  CProxyWaitSet& operator=(const CProxyWaitSet&) = delete;

  // An object already in the set moves to the end; one without a handle is not added (but still
  // taken out). The wake slot, when given, holds the wake event while the object sits beyond the
  // direct positions and null otherwise.
  void Add(CEventObject* object, std::atomic<HANDLE>* wakeSlot = nullptr);
  void Remove(CEventObject* object);
  size_t GetCount() const;
  // Position in the set, or -1.
  int IndexOf(const CEventObject* object) const;

  // Waits until one object is signalled, or `timeout` ms on the program tick from startTick
  // have passed, and serves that object (calls its OnSignalled with the set's lock held). When
  // the signalled object is `returnOn`, it is not served and eReturnOn is answered.
  EWaitResult WaitAndDispatchOne(DWORD startTick, DWORD timeout, const CEventObject* returnOn = nullptr);

  // Makes the current or next wait return (eNothing). Any thread.
  void Wake();

 private:
  struct SEntry {
    CEventObject* m_pObject;
    HANDLE m_hHandle;
    std::atomic<HANDLE>* m_pWakeSlot;
  };

  void RebuildLocked();
  EWaitResult DispatchLocked(CEventObject* object, const CEventObject* returnOn);
  EWaitResult ServeBeyondDirectLocked(const CEventObject* returnOn);

  mutable CCriticalSection m_lock;
  std::vector<SEntry> m_vecEntries;
  std::vector<HANDLE> m_vecHandles;  // the direct positions, then the wake event
  uint64_t m_nGeneration = 0;
  HANDLE m_hWake;  // auto-reset
  bool m_bSlotlessReported = false;
  // The waiting thread's copy of the set it waits on.
  std::vector<HANDLE> m_vecWaitHandles;
  std::vector<CEventObject*> m_vecWaitObjects;
};
