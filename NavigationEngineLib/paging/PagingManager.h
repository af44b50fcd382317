#pragma once
// The paging manager ("PagingManager"): keeps the pages of up to three paged designs in step with
// the machine. A design hands it a paging scheme in a CPagingSchemeMessage for one of three
// channels; the manager answers with a tracked notification (kind 3, the channel, 10000 ms) and,
// once the consumer has replied, follows the newest machine position: it works out the tiles to
// hold around it, publishes a load entry (CMessage<CPagedEntry>) for each tile wanted, one load
// per channel and round in priority order, and an unload entry for each tile no longer wanted.
// It publishes a design's boundary linework once (CMessage<CLineworkStream>), UI event 61 when a
// channel's wanted pages are all out and 62 (code * 65536 + channel) on a paging failure, and
// follows the side-slope setting to the other surface of a reference-surface entry.
//
// Rounds: a round waits for messages 500 ms, or 10 ms after a round in which some channel had
// work; paging waits until one second after the last scheme message. Positions, reference
// surfaces, the side-slope setting and the root-folder test come from sources given at
// construction (the program wires its latest-message store and its settings).
//
// Threads: everything but HasPendingLoads runs on the manager's thread; schemes and entries are
// shared by reference count with the consumers, which receive entries on their own threads.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "NavigationEngineLib/storage/PageKey.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/threads/ThreadedModule.h"

class CMachinePosition;
class CPagedEntry;
class CPagingScheme;
class CReferenceSurfaceList;
class CRemovableStorageDeviceEvent;
class CTrackedNotificationReplyMessage;

struct SPagingManagerSources {
  // The newest machine position not older than the age in ms, or null.
  std::function<std::shared_ptr<const CMachinePosition>(DWORD maximumAgeMs)> m_position;
  // The newest reference-surface list (any age), or null.
  std::function<std::shared_ptr<const CReferenceSurfaceList>()> m_surfaces;
  // The SideSlope setting: the second surface of an entry is wanted.
  std::function<bool()> m_sideSlope;
  // Whether the program's root folder still exists as a folder; without a source the manager
  // looks at GetRootFolder itself.
  std::function<bool()> m_rootFolderExists;
  // The VerbosePagingLogging setting, passed to the schemes' container opening.
  bool m_bVerbose = false;
  // The simple UI events of a channel whose wanted pages are all out (parameter: the channel)
  // and of a paging failure (code * 65536 + channel).
  int m_nPagesOutEvent = 61;
  int m_nPagingFailedEvent = 62;
  // Whether a scheme's boundary linework is published once it is taken.
  bool m_bBoundaryLinework = true;
  // Whether a new set of wanted pages starts with a load before the releases (otherwise loads
  // and releases simply keep alternating).
  bool m_bLoadFirstAfterReplan = false;
};

// One of the three channels: its scheme, its page map and the work still to do. A program with
// one paged design of its own may drive a channel directly.
class CPagingChannel {
 public:
  enum EPageState : int { ePublishedLoaded = 0, eToLoad = 1, eToUnload = 2 };

  CPagingChannel(DWORD index, const SPagingManagerSources& sources);

  DWORD GetIndex() const { return m_dwIndex; }
  bool HasScheme() const { return m_pScheme != nullptr; }
  bool IsReady() const { return m_bReady; }
  void SetReady() { m_bReady = true; }
  bool IsActive() const { return HasScheme() && m_bReady; }
  const std::shared_ptr<CPagingScheme>& GetScheme() const { return m_pScheme; }
  uint16_t GetSurfaceNumber() const { return m_nSurface; }
  int GetLoadCount() const { return m_nLoads.load(std::memory_order_relaxed); }
  int GetUnloadCount() const { return m_nUnloads.load(std::memory_order_relaxed); }
  const std::map<CPageKey, int>& GetPageMap() const { return m_mapPages; }
  bool IsBoundaryWanted() const { return m_bBoundaryWanted; }

  // Takes the message's scheme when the message is for this channel.
  void OnSchemeMessage(const std::shared_ptr<const CPagingSchemeMessage>& message);
  void Reset();
  void UnloadAll();
  void SelectSurface(uint16_t number);
  void UpdatePosition(double x, double y, double heading);
  // The scheme's grid origin with heading 0 (linework channels without a machine position).
  void UpdateFromOrigin();
  void UpdateWanted(const std::set<CPageKey>& wanted);
  // One unit of work; true while loads or unloads remain.
  bool DoWork(const std::atomic<bool>& stop);

 private:
  bool EnsureStorageOpen();
  void OnPagingFailure(uint32_t code);
  void Publish(std::shared_ptr<const CPagedEntry> entry);
  void DropScheme();
  std::map<CPageKey, int>::iterator FindIgnoringPriority(const CPageKey& key);

  const DWORD m_dwIndex;
  const SPagingManagerSources& m_sources;
  std::shared_ptr<const CPagingSchemeMessage> m_pMessage;
  std::shared_ptr<CPagingScheme> m_pScheme;
  bool m_bReady = false;
  bool m_bNeedsOpen = true;
  bool m_bBoundaryWanted = false;
  uint16_t m_nSurface = 0;
  CPageKey m_currentKey;
  bool m_bKeyValid = false;
  bool m_bAlternate = false;
  // Read by HasPendingLoads on other threads; written on the manager's thread only.
  std::atomic<int> m_nLoads{0};
  std::atomic<int> m_nUnloads{0};
  std::map<CPageKey, int> m_mapPages;  // ordered by priority first
};

using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;

class CPagingManager
    : public CSubscribingObject<
          MaxRate<CPagingSchemeMessage,
                  MaxRate<CConfigurationChangeMessage,
                          MaxRate<CRemovableStorageDeviceEvent, MaxRate<CTrackedNotificationReplyMessage>>>>,
          CThreadedModule> {
 public:
  static constexpr DWORD kThreadNumber = 10;
  static constexpr DWORD kIdleWaitMs = 500;
  static constexpr DWORD kBusyWaitMs = 10;
  static constexpr DWORD kQuietAfterSchemeMs = 1000;
  static constexpr DWORD kMaximumPositionAgeMs = 500;
  static constexpr LONG kNotificationKind = 3;
  static constexpr DWORD kNotificationTimeoutMs = 10000;
  static constexpr unsigned kSurfaceChange = 3;  // EConfigurationChange value of a surface switch

  CPagingManager(HANDLE startEvent, SPagingManagerSources sources);
  ~CPagingManager() override;

  std::string GetThreadName() const override { return "PagingManager"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CPagingSchemeMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) override;
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationReplyMessage> payload) override;
  void ThreadBody() override;

  // One round after the wait; returns the next wait in ms. Module thread (tests call it).
  DWORD RunRound();
  // Whether any channel still has tiles to load; any thread (the coverage processor asks).
  bool HasPendingLoads() const;
  bool IsBusy() const { return m_bBusy; }
  bool IsSomeChannelReady() const { return m_bSomeReady; }
  const CPagingChannel& GetChannel(DWORD index) const { return *m_apChannels[index]; }

 private:
  void SelectSurfaceForSideSlope();
  void UpdateReady();

  const SPagingManagerSources m_sources;
  std::unique_ptr<CPagingChannel> m_apChannels[CPagingSchemeMessage::kChannelCount];
  bool m_bSomeReady = false;
  bool m_bBusy = false;
  bool m_bSchemePending = false;
  DWORD m_dwLastSchemeTick = 0;
};
