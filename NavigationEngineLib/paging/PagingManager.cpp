/*
 * Turns machine positions and scheme changes into load and unload entries published on the message
 * bus. The manager's thread alternates between handling messages and RunRound, which passes the
 * position to the channels and then lets each do a step of work. A channel maps page keys to
 * states: UpdateWanted sets the states from the keys wanted around the position, and DoWork
 * carries them out, opening the scheme's storage when needed. A new scheme clears its channel's
 * ready flag until a tracked notification is answered, and a paging failure makes the channel drop
 * its scheme.
 */
#include "NavigationEngineLib/paging/PagingManager.h"

#include <memory>
#include <new>

#include "NavigationEngineLib/paging/LineworkStream.h"
#include "NavigationEngineLib/paging/PagedEntry.h"
#include "NavigationEngineLib/paging/PagingScheme.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/storage/StructuredStorage.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/FileSystem.h"

namespace {

using CUIEventMessage = CSimpleMessage<ESimpleUIEvent, unsigned int>;

TraceHandle Trace(ETraceLevel level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

void PublishUIEvent(int event, unsigned int parameter) {
  (new CMessage<CUIEventMessage>(
       std::make_shared<const CUIEventMessage>(CUIEventMessage{static_cast<ESimpleUIEvent>(event), parameter})))
      ->Publish();
}

bool RootFolderExists(const SPagingManagerSources& sources) {
  if (sources.m_rootFolderExists) return sources.m_rootFolderExists();
  const DWORD attributes = GetFileAttributes(GetRootFolder().c_str());
  // A plain file of that name does not count as the root folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool SameIgnoringPriority(CPageKey a, CPageKey b) {
  // Both keys are copies, so the callers' priorities are untouched.
  a.priority = b.priority = 0;
  return a == b;
}

}  // namespace

// ---- CPagingChannel

CPagingChannel::CPagingChannel(DWORD index, const SPagingManagerSources& sources)
    : m_dwIndex(index), m_sources(sources), m_bAlternate(sources.m_bLoadFirstAfterReplan) {}

void CPagingChannel::OnSchemeMessage(const std::shared_ptr<const CPagingSchemeMessage>& message) {
  // The manager hands a scheme message to all channels, and this test picks the one it is meant
  // for. A message with a null scheme is accepted and leaves the channel with nothing to page.
  if (!message || message->GetChannel() != m_dwIndex) return;
  m_pMessage = message;
  m_pScheme = message->GetScheme();
  // Reset asks m_pScheme about its storage and boundary, so the new scheme must already be in
  // place.
  Reset();
  m_bReady = false;
}

void CPagingChannel::Reset() {
  m_bKeyValid = false;
  m_mapPages.clear();
  m_nLoads = 0;
  m_nUnloads = 0;
  m_nSurface = 0;
  if (m_pScheme) {
    m_bNeedsOpen = !m_pScheme->IsStorageOpen();
    m_bBoundaryWanted = m_sources.m_bBoundaryLinework && m_pScheme->HasBoundary();
  } else {
    m_bNeedsOpen = true;
    m_bBoundaryWanted = false;
  }
}

void CPagingChannel::Publish(std::shared_ptr<const CPagedEntry> entry) {
  (new CMessage<CPagedEntry>(std::move(entry)))->Publish();
}

void CPagingChannel::UnloadAll() {
  if (!m_pScheme) return;
  if (std::shared_ptr<CPagedEntry> entry = m_pScheme->CreateUnloadAllEntry())
    Publish(std::move(entry));
  else
    WriteTraceIfEnabled(Trace(eTraceWarning), "PagingEngine: Out of memory!!");
  m_mapPages.clear();
  m_nLoads = 0;
  m_nUnloads = 0;
  // One entry covers all pages, so the map starts again empty, and the invalid key makes the next
  // position collect its wanted keys even if the machine has not moved.
  m_bKeyValid = false;
}

// Pages of the old surface are not touched here; the caller sends UnloadAll first, while the map
// still describes them.
void CPagingChannel::SelectSurface(uint16_t number) {
  m_nSurface = number;
  m_bKeyValid = false;
  m_bBoundaryWanted = true;
}

void CPagingChannel::UpdatePosition(double x, double y, double heading) {
  if (!m_pScheme) return;
  // While the position stays in the current key's area the wanted set is not collected again,
  // which spares the work on most rounds of a slow or standing machine.
  if (m_bKeyValid && m_pScheme->IsInsideKeyArea(m_currentKey, x, y)) return;
  CPageKey key;
  // A position off the scheme's tile numbers (or not a number) names no tile.
  if (!m_pScheme->KeyAt(x, y, m_nSurface, key)) return;
  std::set<CPageKey> wanted;
  m_pScheme->CollectWantedKeys(key, x, y, heading, wanted);
  UpdateWanted(wanted);
  m_currentKey = key;
  m_bKeyValid = true;
}

void CPagingChannel::UpdateFromOrigin() {
  if (!m_pScheme) return;
  UpdatePosition(m_pScheme->GetOriginX(), m_pScheme->GetOriginY(), 0);
}

// Scans the map instead of using its own lookup, so that a page is found even when the wanted key
// carries another priority.
std::map<CPageKey, int>::iterator CPagingChannel::FindIgnoringPriority(const CPageKey& key) {
  for (auto it = m_mapPages.begin(); it != m_mapPages.end(); ++it)
    if (SameIgnoringPriority(it->first, key)) return it;
  return m_mapPages.end();
}

// Brings the page states in line with the wanted keys. m_nLoads and m_nUnloads must equal the
// number of eToLoad and eToUnload entries, so each state change adjusts its counter. With A
// loaded, B still to load and only C wanted, A becomes eToUnload, B is erased and C is added as
// eToLoad, which leaves one load and one unload.
void CPagingChannel::UpdateWanted(const std::set<CPageKey>& wanted) {
  if (m_sources.m_bLoadFirstAfterReplan) m_bAlternate = true;
  for (auto it = m_mapPages.begin(); it != m_mapPages.end();) {
    bool isWanted = false;
    for (const CPageKey& key : wanted)
      if (SameIgnoringPriority(key, it->first)) {
        isWanted = true;
        break;
      }
    if (isWanted) {
      ++it;
    } else if (it->second == ePublishedLoaded) {
      it->second = eToUnload;
      ++m_nUnloads;
      ++it;
    } else if (it->second == eToLoad) {
      // Never published, so the consumer has nothing to unload and the entry can simply go.
      it = m_mapPages.erase(it);
      --m_nLoads;
    } else {
      ++it;
    }
  }
  for (const CPageKey& key : wanted) {
    // A page already in the map keeps its stored key, and with it the priority it was first given.
    const auto it = FindIgnoringPriority(key);
    if (it == m_mapPages.end()) {
      m_mapPages.emplace(key, eToLoad);
      ++m_nLoads;
    } else if (it->second == eToUnload) {
      it->second = ePublishedLoaded;  // back in range before its unload went out: kept
      --m_nUnloads;
    }
  }
}

bool CPagingChannel::EnsureStorageOpen() {
  const int code = m_pScheme->OpenStorage(m_sources.m_bVerbose);
  if (code == eStorageOpened) {
    m_bNeedsOpen = false;
    return true;
  }
  // A share violation keeps the scheme and leaves m_bNeedsOpen set, so a later round tries again.
  // Any other failure drops the scheme, after which m_pScheme is null.
  if (code != eStorageShareViolation) OnPagingFailure(static_cast<uint32_t>(code));
  return false;
}

void CPagingChannel::DropScheme() {
  m_pMessage.reset();
  m_pScheme.reset();
  Reset();
}

void CPagingChannel::OnPagingFailure(uint32_t code) {
  // A read or open failure after the card went (the root folder with it) is the card's removal,
  // which the operator sees anyway.
  if ((code != 3 && code != 4) || RootFolderExists(m_sources))
    PublishUIEvent(m_sources.m_nPagingFailedEvent, code * 65536 + m_dwIndex);
  if (m_pScheme) m_pScheme->CloseStorage();
  DropScheme();
}

// Does one step for the channel: the boundary if it is wanted, then either a single load or all
// waiting unloads. Returns whether loads or unloads remain, which sets how soon the next round
// comes.
bool CPagingChannel::DoWork(const std::atomic<bool>& stop) {
  if (!IsActive()) return false;
  if (m_bBoundaryWanted) {
    const CStorageCardActivity paging(eCardActivityPaging);
    // When the open fails the boundary stays wanted, so after a share violation it is tried again.
    if (m_bNeedsOpen && !EnsureStorageOpen()) return false;
    std::unique_ptr<CSimpleStream> stream(m_pScheme->OpenBoundaryStream(m_nSurface));
    if (stream) {
      std::shared_ptr<const CLineworkStream> payload;
      try {
        payload = std::make_shared<const CLineworkStream>(std::move(stream));
      } catch (const std::bad_alloc&) {
      }
      if (payload) (new CMessage<CLineworkStream>(std::move(payload)))->Publish();
    } else {
      // The consumer would read an empty stream as the boundary: nothing goes out.
      WriteTraceIfEnabled(Trace(eTraceWarning), "PagingEngine: no boundary linework for surface %u of channel %u",
                          unsigned{m_nSurface}, unsigned{m_dwIndex});
    }
    // Cleared whether or not a stream was found, so that a surface without a boundary is not asked
    // for again each round.
    m_bBoundaryWanted = false;
  }
  // Loads and unloads take turns while both wait. With 3 loads, 2 unloads and m_bAlternate true,
  // the first round loads one page, the second sends both unloads, and the next two load the
  // remaining pages.
  if ((m_bAlternate && m_nLoads > 0) || m_nUnloads == 0) {
    auto it = m_mapPages.begin();
    while (it != m_mapPages.end() && it->second != eToLoad) ++it;
    if (it != m_mapPages.end()) {
      const CStorageCardActivity paging(eCardActivityPaging);
      if (m_bNeedsOpen && !EnsureStorageOpen()) return false;
      std::shared_ptr<CPagedEntry> entry = m_pScheme->CreateLoadEntry(it->first, stop, m_sources.m_bVerbose);
      if (!entry) return true;  // the scheme cannot make it yet: next round
      // Tested before the result, so that a load cut short by the stop is neither published nor
      // reported as a paging failure.
      if (stop.load(std::memory_order_acquire)) return false;
      if (entry->m_nResult >= CPagedEntry::kFirstFailure) {
        // This empties the map and releases the scheme, so neither the iterator nor m_pScheme may
        // be used afterwards.
        OnPagingFailure(entry->m_nResult);
        return false;
      }
      Publish(std::move(entry));
      it->second = ePublishedLoaded;
      --m_nLoads;
    }
  } else {
    for (auto it = m_mapPages.begin(); it != m_mapPages.end();) {
      if (it->second != eToUnload) {
        ++it;
        continue;
      }
      std::shared_ptr<CPagedEntry> entry = m_pScheme->CreateUnloadEntry(it->first);
      // Unloads already sent have left the map and the counter, so the next round carries on with
      // the rest.
      if (!entry) return true;
      Publish(std::move(entry));
      it = m_mapPages.erase(it);
      --m_nUnloads;
    }
  }
  m_bAlternate = !m_bAlternate;
  // The batch this channel opened the container for is out: close it (an OLE container; a flat
  // one keeps itself open) and say so once.
  if (m_nLoads == 0 && !m_bNeedsOpen && m_bKeyValid && m_pScheme->IsStorageOpen()) {
    m_pScheme->CloseStorage();
    PublishUIEvent(m_sources.m_nPagesOutEvent, m_dwIndex);
    // Makes the next load open the storage again, and keeps this block from repeating the event on
    // idle rounds.
    m_bNeedsOpen = true;
  }
  return m_nLoads > 0 || m_nUnloads > 0;
}

// ---- CPagingManager

CPagingManager::CPagingManager(HANDLE startEvent, SPagingManagerSources sources)
    : CSubscribingObject(startEvent), m_sources(std::move(sources)) {
  for (DWORD i = 0; i < CPagingSchemeMessage::kChannelCount; ++i)
    m_apChannels[i] = std::make_unique<CPagingChannel>(i, m_sources);
}

// The thread runs ThreadBody and uses the channels, so it has to end before the members are
// destroyed.
CPagingManager::~CPagingManager() { EndThreadBeforeDestruction(); }

void CPagingManager::UpdateReady() {
  m_bSomeReady = false;
  for (const auto& channel : m_apChannels) m_bSomeReady = m_bSomeReady || channel->IsReady();
}

void CPagingManager::ProcessMessage(std::shared_ptr<const CPagingSchemeMessage> payload) {
  if (!payload) return;
  m_dwLastSchemeTick = GetCurrentTickCount();
  m_bSchemePending = true;
  // The channel number travels as the notification's value; the reply brings it back and so tells
  // which channel to mark ready.
  PublishTrackedNotification(kNotificationKind, static_cast<LONG>(payload->GetChannel()), kNotificationTimeoutMs);
  for (const auto& channel : m_apChannels) channel->OnSchemeMessage(payload);
  UpdateReady();
  if (payload->GetChannel() == 0) SelectSurfaceForSideSlope();
}

void CPagingManager::ProcessMessage(std::shared_ptr<const CTrackedNotificationReplyMessage> payload) {
  if (!payload || payload->m_lKind != kNotificationKind) return;
  // The value is used as an array index below, so it must lie within the channel count.
  if (payload->m_lValue < 0 || payload->m_lValue >= static_cast<LONG>(CPagingSchemeMessage::kChannelCount)) return;
  m_apChannels[payload->m_lValue]->SetReady();
  UpdateReady();
}

void CPagingManager::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) {
  if (!payload || payload->m_nKind != CRemovableStorageDeviceEvent::kCardRemoved) return;
  // With the card gone, each channel is sent a message with a null scheme and its own index, so it
  // passes the channel test and drops its scheme and pages.
  for (const auto& channel : m_apChannels)
    channel->OnSchemeMessage(std::make_shared<const CPagingSchemeMessage>(nullptr, channel->GetIndex()));
  UpdateReady();
}

void CPagingManager::ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> payload) {
  if (!payload || static_cast<unsigned>(payload->GetEvent()) != kSurfaceChange) return;
  SelectSurfaceForSideSlope();
}

// Switches channel 0 between a surface and its side slope partner. The first list entry that names
// the current surface in either role decides. For an entry with surface 3 and side slope surface
// 7, a current 3 with side slope on becomes 7, and a current 7 with it off goes back to 3.
void CPagingManager::SelectSurfaceForSideSlope() {
  CPagingChannel& channel = *m_apChannels[0];
  if (!channel.HasScheme() || !m_sources.m_surfaces) return;
  const std::shared_ptr<const CReferenceSurfaceList> list = m_sources.m_surfaces();
  if (!list) return;
  const uint16_t current = channel.GetSurfaceNumber();
  for (size_t i = 0; i < list->GetEntryCount(); ++i) {
    const CReferenceSurfaceEntry& entry = list->GetEntry(i);
    if (entry.m_nSurface != current && entry.m_nSideSlopeSurface != current) continue;
    const bool sideSlope = m_sources.m_sideSlope && m_sources.m_sideSlope();
    const uint16_t wanted = sideSlope ? entry.m_nSideSlopeSurface : entry.m_nSurface;
    if (wanted != current) {
      channel.UnloadAll();
      channel.SelectSurface(wanted);
    }
    return;
  }
}

bool CPagingManager::HasPendingLoads() const {
  for (const auto& channel : m_apChannels)
    if (channel->GetLoadCount() > 0) return true;
  return false;
}

DWORD CPagingManager::RunRound() {
  bool anyActive = false;
  for (const auto& channel : m_apChannels) anyActive = anyActive || channel->IsActive();
  if (!anyActive) return kIdleWaitMs;
  // Each scheme message restarts this quiet period, so a burst of them leads to one round of
  // planning after the last.
  if (m_bSchemePending && GetCurrentTickCount() - m_dwLastSchemeTick < kQuietAfterSchemeMs) return kIdleWaitMs;
  // Kept in a local because the flag is cleared before the position is known, and the fallback
  // below must run once per scheme change, not on each round without a position.
  const bool schemeWasPending = m_bSchemePending;
  m_bSchemePending = false;

  std::shared_ptr<const CMachinePosition> position;
  if (m_sources.m_position) position = m_sources.m_position(kMaximumPositionAgeMs);
  if (position && position->m_nValid == 1) {
    for (const auto& channel : m_apChannels)
      channel->UpdatePosition(position->CentrePosition.x, position->CentrePosition.y, position->VelocityAzimuth);
  } else if (schemeWasPending) {
    // Without a valid position these two channels page around their scheme's origin, while channel
    // 0 gets no keys until a position comes.
    m_apChannels[1]->UpdateFromOrigin();
    m_apChannels[2]->UpdateFromOrigin();
  }

  bool more = false;
  // DoWork stands on the left of the ||, so a busy channel does not keep the later ones from their
  // turn.
  for (const auto& channel : m_apChannels) more = channel->DoWork(m_bStop) || more;
  m_bBusy = more;
  return more ? kBusyWaitMs : kIdleWaitMs;
}

void CPagingManager::ThreadBody() {
  DWORD wait = kIdleWaitMs;
  while (!IsStopRequested()) {
    WaitAndProcessMessages(wait);
    // A stop can arrive during the wait, and no further round of paging should start then.
    if (IsStopRequested()) break;
    wait = RunRound();
  }
}
