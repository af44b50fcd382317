/*
 * Loads and unloads pages of linework on a thread of its own. Page entries arrive as messages,
 * wait in a pending queue and are processed one at a time; the resulting sets go to an output
 * queue for PopOutput and into a list of loaded linework that other threads can read. Named
 * alignments outside channel 2 go to the shared collection instead. Every entry and set carries a
 * channel and a scheme, and the scheme is checked again at each stage because it can be replaced
 * while work is waiting.
 */
#include "NavigationEngineLib/linework/LWKReaderThread.h"

#include <algorithm>

#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/linework/LWKReader.h"
#include "NavigationEngineLib/linework/LineworkEntities.h"
#include "NavigationEngineLib/linework/LineworkPagingScheme.h"
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "NavigationEngineLib/paging/PagingSchemeMessageTracker.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace {

constexpr int kTileSetKind = 6;
constexpr int kChannel2SetKind = 7;

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

void PublishUIEvent(unsigned event, unsigned parameter) {
  (new CMessage<CUIEvent>(
       std::shared_ptr<const CUIEvent>(MakePooled<CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), parameter}))))
      ->Publish();
}

bool IsCurrent(uint32_t channel, uint32_t scheme) {
  return GetPagingSchemeMessageTracker()->IsCurrentPagingScheme(channel, scheme);
}

void Log(LONG level, const char* format, const char* name, const char* text = nullptr) {
  WriteTrace(TraceHandle{GetDefaultTraceCategory(), level}, format, name, text);
}

}  // namespace

// The list starts out empty rather than null, so it can be walked without a check.
CLWKReaderThread::CLWKReaderThread(HANDLE startEvent, bool verbose)
    : CThreadedModule(startEvent), m_bVerbose(verbose), m_pLoaded(std::make_shared<const CPagedLineworkSets>()) {}

CLWKReaderThread::~CLWKReaderThread() = default;

void CLWKReaderThread::OnSubscribe() {
  // The flag keeps repeated calls from subscribing twice and lets OnUnsubscribe undo only what was
  // done.
  if (m_bSubscribed) return;
  SubscribeToMessage<CPagedEntry>(this);
  m_bSubscribed = true;
}

void CLWKReaderThread::OnUnsubscribe() {
  if (!m_bSubscribed) return;
  UnsubscribeFromMessage<CPagedEntry>(this);
  m_bSubscribed = false;
}

void CLWKReaderThread::ProcessMessage(std::shared_ptr<const CPagedEntry> payload) {
  if (!payload || (payload->m_nTag != 1 && payload->m_nTag != 2)) return;
  auto entry = std::dynamic_pointer_cast<const CLineworkPagedEntry>(payload);
  if (!entry || !IsCurrent(entry->m_nTag, entry->m_nSchemeId)) return;
  // The pending queue has no lock, unlike the output queue, so it must only be touched on the
  // thread that handles these messages.
  m_dequePending.push_back(std::move(entry));
}

void CLWKReaderThread::ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) {
  if (!payload) return;
  // Each notification follows a scheme change of its channel: the sets of the replaced scheme
  // leave the loaded linework, and so do the sets dropped from the output queue, which the plan
  // view never gets.
  std::deque<std::shared_ptr<CPagedLineworkEntities>> dropped;
  // Only the value 1 empties the queues; any other value just removes sets of replaced schemes
  // from the loaded list.
  if (payload->GetValue() == 1) {
    m_dequePending.clear();
    std::lock_guard<CCriticalSection> guard(m_outputLock);
    dropped.swap(m_dequeOutput);
  }
  UpdateLoadedLinework(nullptr, dropped);
  // The reply comes last, so whoever waits for it finds the old sets already gone from the queues
  // and the loaded list.
  payload->Reply(this);
}

void CLWKReaderThread::ThreadBody() {
  while (!IsStopRequested()) {
    // With entries pending the wait is the busy one, and only one entry is processed per turn, so
    // messages are handled between pages.
    WaitAndProcessMessages(m_dequePending.empty() ? kIdleWaitMs : kBusyWaitMs);
    // A stop may have been requested during the wait; no new page is begun then.
    if (IsStopRequested()) break;
    ProcessNextEntry();
  }
}

// Passes over entries of replaced schemes and processes the first current one. True means an entry
// was taken, even if its load failed.
bool CLWKReaderThread::ProcessNextEntry() {
  while (!m_dequePending.empty()) {
    std::shared_ptr<const CLineworkPagedEntry> entry = std::move(m_dequePending.front());
    // The entry leaves the queue before it is processed, because the abort check during a read
    // handles messages, which may clear this queue or add to it.
    m_dequePending.pop_front();
    if (!IsCurrent(entry->m_nTag, entry->m_nSchemeId)) continue;
    Process(*entry);
    return true;
  }
  return false;
}

std::shared_ptr<CPagedLineworkEntities> CLWKReaderThread::PopOutput() {
  std::lock_guard<CCriticalSection> guard(m_outputLock);
  if (m_dequeOutput.empty()) return nullptr;
  std::shared_ptr<CPagedLineworkEntities> set = std::move(m_dequeOutput.front());
  m_dequeOutput.pop_front();
  return set;
}

std::shared_ptr<const CPagedLineworkSets> CLWKReaderThread::GetLoadedLinework() const {
  // The lock covers only the copying of the pointer. A stored list is never changed, only
  // replaced, so a reader can go on using its copy while a new one is built.
  std::lock_guard<std::mutex> guard(m_loadedLock);
  return m_pLoaded;
}

void CLWKReaderThread::UpdateLoadedLinework(const std::shared_ptr<const CPagedLineworkEntities>& set,
                                            const std::deque<std::shared_ptr<CPagedLineworkEntities>>& dropped) {
  // Keys are compared without their priority, as the plan view files its pages.
  auto sameKey = [](const CPagedLineworkEntities& a, const CPagedLineworkEntities& b) {
    // The priority is in the top byte of the high key: 0x05000012 and 0x02000012 name the same
    // page.
    return a.GetChannel() == b.GetChannel() && a.GetKeyLow() == b.GetKeyLow() &&
           (a.GetKeyHigh() & 0x00FFFFFF) == (b.GetKeyHigh() & 0x00FFFFFF);
  };
  // The old list is read and the new one stored under separate locks, so calls must not overlap;
  // both callers run in this thread's work.
  const std::shared_ptr<const CPagedLineworkSets> old = GetLoadedLinework();
  auto loaded = std::make_shared<CPagedLineworkSets>();
  loaded->reserve(old->size() + 1);
  bool held = false;
  for (const std::shared_ptr<const CPagedLineworkEntities>& kept : *old) {
    if (!IsCurrent(kept->GetChannel(), kept->GetSchemeId())) continue;
    if (std::find(dropped.begin(), dropped.end(), kept) != dropped.end()) continue;
    if (set && sameKey(*kept, *set)) {
      // A set without a store stands for an unload and takes the held page out. With a store, the
      // page already held stays and the new set is not added.
      if (set->GetStore() == nullptr) continue;
      held = true;
    }
    loaded->push_back(kept);
  }
  if (set && set->GetStore() != nullptr && !held && IsCurrent(set->GetChannel(), set->GetSchemeId()))
    loaded->push_back(set);
  // An unchanged list is not replaced, so readers holding the pointer see a new one only when the
  // contents differ.
  if (loaded->size() == old->size() && std::equal(loaded->begin(), loaded->end(), old->begin())) return;
  // The old list is still held by a local declared before this guard, so any sets it frees are
  // destroyed after the lock is released.
  std::lock_guard<std::mutex> guard(m_loadedLock);
  m_pLoaded = std::move(loaded);
}

void CLWKReaderThread::Process(const CLineworkPagedEntry& entry) {
  const DWORD start = GetCurrentTickCount();
  const uint32_t channel = entry.m_nTag;
  const CPageKey& key = entry.m_key;
  // Stays null for every action but a load, and the null store is what marks an unload further
  // down.
  std::unique_ptr<CGraphicalEntityStore> store;
  CIntegerSpace space;
  bool allHaveStations = false;
  if (entry.m_eAction == ePagedEntryLoad) {
    // A load without its stream could not open its page.
    if (!entry.GetStream()) {
      Log(eTraceError, "LWKReaderThread: Linework file %s failed to read from stream", entry.m_strName.c_str());
      ReportFailure(channel, kReadFailure);
      return;
    }
    store = std::make_unique<CGraphicalEntityStore>(channel == 2 ? kChannel2SetKind : kTileSetKind, channel != 2);
    CLWKReader reader(*store);
    int status = LWKReadError::eNoError;
    {
      // The activity object lives only for the read itself and is gone before a failure is
      // reported.
      const CStorageCardActivity reading(eCardActivityLinework);
      status = reader.ReadLinework(*entry.GetStream(), [this] {
        // Messages are handled without waiting during a long read, which is how a stop request can
        // get through and end it.
        WaitAndProcessMessages(0);
        return IsStopRequested() ? LWKReadError::eReadAborted : 0;
      });
    }
    if (status != LWKReadError::eNoError) {
      // An empty page has nothing to show. An aborted read means the thread is being stopped
      // (shutdown or a new module set): dropping the design's paging and telling the operator
      // that paging failed would report a failure nobody had.
      if (status != LWKReadError::eFileEmpty && status != LWKReadError::eReadAborted) {
        Log(eTraceError, "LWKReaderThread: Linework file %s failed to load (%s)", entry.m_strName.c_str(),
            GetEntityReadStatusText(status));
        ReportFailure(channel, status == LWKReadError::eOutOfMemory ? kOutOfMemory : kReadFailure);
      }
      return;
    }
    if (m_bVerbose) {
      const DWORD now = GetCurrentTickCount();
      WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "LWK%s %dms (%dms,%d)", entry.m_strName.c_str(),
                 int(now - start), int(now - entry.m_dwCreated), int(store->GetCount()));
    }
    // The reader ends with this block, so what is needed from it is copied out first.
    space = reader.GetIntegerSpace();
    allHaveStations = reader.AllHaveStations();
    if (channel == 2) {
      // Channel 2 keeps neither stations nor elevations. The query rectangle is centred on the
      // origin with the largest 32-bit value, so it is not confined to part of the page.
      std::unique_ptr<CSpatialIterator<CGraphicalEntity>> all(
          store->Query(CIntegerRect::FromCentre({0, 0}, 2147483647)));
      CGraphicalEntity* entity = nullptr;
      while (all->Next(entity)) {
        entity->DiscardStationing();
        entity->DiscardElevations();
      }
    }
  }

  if (key.kind == ePageAlignment && channel != 2) {
    // The chain must be oriented before the store is moved into the entities. An unload is offered
    // as well, with a null store.
    if (store) store->OrientChain();
    GetNamedAlignmentCollection().Offer(std::make_shared<CNamedAlignmentEntities>(key, std::move(store), space, channel,
                                                                                  entry.m_nSchemeId, allHaveStations));
    return;
  }
  // Alignments of channel 2 get this far and are queued like tiles; entries of any other kind end
  // here.
  if (key.kind != ePageLineworkTile && key.kind != ePage3DLinework && key.kind != ePageAlignment) return;
  // Has to be worked out before the next line moves the store away.
  const bool loaded3D = key.kind == ePage3DLinework && store != nullptr;
  auto set = std::make_shared<CPagedLineworkEntities>(key, std::move(store), space, channel, entry.m_nSchemeId);
  {
    std::lock_guard<CCriticalSection> guard(m_outputLock);
    m_dequeOutput.push_back(set);
  }
  UpdateLoadedLinework(set);
  // The event goes out last, when the set is already in the output queue and the loaded list has
  // been updated.
  if (loaded3D) PublishUIEvent(kLinework3DReadEvent, 0);
}

void CLWKReaderThread::ReportFailure(uint32_t channel, unsigned reason) {
  (new CMessage<CPagingSchemeMessage>(std::make_shared<CPagingSchemeMessage>(nullptr, channel)))->Publish();
  // The reason is in the upper 16 bits and the channel in the lower: reason 1 on channel 2 gives
  // 65538.
  PublishUIEvent(kPagingFailedEvent, reason * 65536 + channel);
}
