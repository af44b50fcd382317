#pragma once
// The memory tester's link to the running design loader: a load is asked for with the load-design
// request, and the loader's answers (configuration change 6 with the load result, the navigation
// engine it publishes) are queued here and handled on the tester's thread (the UI thread) while
// it waits.

#include <deque>
#include <memory>
#include <string>

#include "Kavren/app/MemoryTester.h"
#include "SharedLib/bus/QueuedMessageHandler.h"

namespace kavren {

class CDesignLoaderTestLink : public CQueuedMessageHandler, public CMemoryTestLoader {
 public:
  static constexpr int kLoadFinishedChange = 6;

  CDesignLoaderTestLink();
  ~CDesignLoaderTestLink() override;
  CDesignLoaderTestLink(const CDesignLoaderTestLink&) = delete;
  CDesignLoaderTestLink& operator=(const CDesignLoaderTestLink&) = delete;

  // A ".JXD" file is the paged surface design the loader reads (6); anything else is none (0).
  int GetFileType(const std::string& folder, const std::string& path) override;
  // The load without the subscribers' handshake: nothing else runs in the memory test.
  void RequestLoad(const std::string& path, int fileKind) override;
  bool WaitForEvent(DWORD timeoutMs, SMemoryTestEvent* event) override;

  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> change) override;
  void ProcessMessage(std::shared_ptr<const CNavigationEngineMessage> message) override;

 private:
  std::deque<SMemoryTestEvent> m_events;  // handled, not yet taken by the tester
};

}  // namespace kavren
