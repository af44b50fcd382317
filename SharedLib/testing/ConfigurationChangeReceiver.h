#pragma once
// Records the simple messages of one event type with an unsigned parameter (kind, parameter)
// published to it, configuration changes by default; a test subscribes it and takes what arrived.

#include <memory>
#include <utility>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/QueuedMessageHandler.h"

template <class E>
class CSimpleMessageReceiver : public CQueuedMessageHandler {
 public:
  using CQueuedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<E, unsigned int>> payload) override {
    m_seen.emplace_back(static_cast<int>(payload->GetEvent()), payload->GetParam());
  }
  // Handles what is queued, then hands over everything seen since the last call.
  std::vector<std::pair<int, unsigned int>> Take() {
    while (ProcessNextMessage()) {
    }
    return std::exchange(m_seen, {});
  }

 private:
  std::vector<std::pair<int, unsigned int>> m_seen;
};

using CConfigurationChangeReceiver = CSimpleMessageReceiver<EConfigurationChange>;
