#pragma once
// The paver's paging manager ("PagingManager"): keeps the pages of the loaded paged surface
// design around the machine in memory. Every 500 ms it places the newest solved position (at
// most 500 ms old) in the design's page grid, re-plans the pages wanted when the machine has left
// its cell grown by 1.5, and then reads one page or releases every page no longer wanted,
// alternating while both wait. Each page read or released goes to the navigation processor as a
// CPagedEntry. The design's page storage is open only while pages are being read; closing it
// publishes simple UI event 60, a paging failure event 61 (code * 65536), except for read
// failures 3 and 4 while the data folder is gone with the card.
//
// The page bookkeeping is the shared paging channel's (NavigationEngineLib/paging), driven for
// the one paged design the paving program has.
//
// Threads: all state lives on the module thread; entries leave only inside messages.

#include <functional>
#include <memory>

#include "NavigationEngineLib/paging/PagingManager.h"
#include "SharedLib/threads/SubscribingObject.h"
#include "SharedLib/threads/ThreadedModule.h"

class C3DSolution;

namespace kavren {

struct SPagingManagerServices {
  // The newest solved position not older than the age in ms, or null.
  std::function<std::shared_ptr<const C3DSolution>(DWORD maximumAgeMs)> m_latestSolution;
  // Whether the data folder is there (the card is in); GetRootFolder is looked at without one.
  std::function<bool()> m_dataFolderExists;
};

class CPagingManager
    : public CSubscribingObject<MaxRate<CPagingSchemeMessage, MaxRate<CRemovableStorageDeviceEvent>>, CThreadedModule> {
 public:
  static constexpr DWORD kThreadNumber = 47;
  static constexpr DWORD kCycleMs = 500;
  static constexpr DWORD kMaximumSolutionAgeMs = 500;
  static constexpr int kStorageClosedEvent = 60;
  static constexpr int kPagingFailedEvent = 61;

  CPagingManager(HANDLE startEvent, SPagingManagerServices services);
  ~CPagingManager() override;

  std::string GetThreadName() const override { return "PagingManager"; }
  DWORD GetThreadNumber() const override { return kThreadNumber; }
  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CPagingSchemeMessage> payload) override;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) override;
  void ThreadBody() override;

  // One paging step after placing the newest solution; module thread (tests call it).
  void RunCycle();
  const CPagingChannel& GetChannel() const { return *m_pChannel; }

 private:
  void Adopt(std::shared_ptr<CPagingScheme> scheme);

  const SPagingManagerServices m_services;
  SPagingManagerSources m_sources;
  std::unique_ptr<CPagingChannel> m_pChannel;
};

}  // namespace kavren
