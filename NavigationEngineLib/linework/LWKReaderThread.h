#pragma once
// The "LineworkReader" thread: reads the linework streams that the paging manager requests for
// paging channels 1 and 2 into entity stores, one stream per pass with messages dispatched in
// between, and hands each result on: tiles and 3D linework to the plan view through the output
// queue, named alignments to the named-alignment collection. An unload entry becomes an unload
// notice (a set without store) for its key.
//
// Entries and sets belong to the paging scheme that asked for them; once a channel's scheme is
// replaced (the paging-scheme tracker), its entries are dropped where they are queued or taken.
// A read that fails drops the channel's linework paging (a CPagingSchemeMessage without scheme)
// and tells the operator through simple UI event 62 (reason x 65536 + channel: 4 read failure,
// 5 out of memory).
//
// The reader also keeps the loaded linework: the tile, 3D and channel-2 sets it has handed on and
// that are neither unloaded nor of a replaced scheme, the same set objects the plan view holds, so
// that the section views can mark where linework crosses a section. It is an immutable list that
// the thread replaces whole on each change; a reader keeps the list it took for as long as it
// needs it.
//
// Threads: the pending queue is the module thread's own; the output queue is shared with the
// plan view's thread under the module's critical section; the loaded linework is written by the
// module thread and read by any thread under its own lock.

#include <deque>
#include <memory>
#include <mutex>

#include "NavigationEngineLib/linework/PagedLineworkSets.h"
#include "SharedLib/threads/ThreadedModule.h"
#include "host/kernel/Sync.h"

class CLineworkPagedEntry;
class CPagedLineworkEntities;

class CLWKReaderThread : public CThreadedModule {
 public:
  static constexpr DWORD kIdleWaitMs = 500;
  static constexpr DWORD kBusyWaitMs = 10;
  static constexpr unsigned kReadFailure = 4;
  static constexpr unsigned kOutOfMemory = 5;
  static constexpr unsigned kLinework3DReadEvent = 49;
  static constexpr unsigned kPagingFailedEvent = 62;
  // The thread's key in the CPU-load reports.
  static constexpr DWORD kThreadNumber = 15;

  CLWKReaderThread(HANDLE startEvent, bool verbose);
  ~CLWKReaderThread() override;

  std::string GetThreadName() const override { return "LineworkReader"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  void OnSubscribe() override;
  void OnUnsubscribe() override;
  using CThreadedModule::ProcessMessage;
  // Queues entries of channels 1 and 2 whose scheme is current.
  void ProcessMessage(std::shared_ptr<const CPagedEntry> payload) override;
  // Value 1 empties both queues; then the notification is answered.
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) override;
  void ThreadBody() override;

  // Module thread (tests call it): drops stale entries from the front of the pending queue and
  // processes the first current one; false when none was left.
  bool ProcessNextEntry();
  // Any thread: the first set of the output queue, or null.
  std::shared_ptr<CPagedLineworkEntities> PopOutput();
  size_t GetPendingCount() const { return m_dequePending.size(); }
  // Any thread: the loaded linework now (never null).
  std::shared_ptr<const CPagedLineworkSets> GetLoadedLinework() const;

 private:
  void Process(const CLineworkPagedEntry& entry);
  void ReportFailure(uint32_t channel, unsigned reason);
  // Module thread: the loaded linework with the set added under its key (an unload notice
  // removes the key; a key already held keeps the set it has, as the plan view does), without
  // sets of replaced schemes and without `dropped`.
  void UpdateLoadedLinework(const std::shared_ptr<const CPagedLineworkEntities>& set,
                            const std::deque<std::shared_ptr<CPagedLineworkEntities>>& dropped = {});

  const bool m_bVerbose;
  bool m_bSubscribed = false;
  std::deque<std::shared_ptr<const CLineworkPagedEntry>> m_dequePending;
  mutable CCriticalSection m_outputLock;
  std::deque<std::shared_ptr<CPagedLineworkEntities>> m_dequeOutput;
  mutable std::mutex m_loadedLock;  // guards the pointer; the list it points to is never changed
  std::shared_ptr<const CPagedLineworkSets> m_pLoaded;
};
