#pragma once
// Keeps every CRequest and the kind of every CRequestUpdate published while it exists, on the
// publisher's thread, in publication order.

#include <memory>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "devices/framework/Request.h"

class CRequestRecorder : public CMessageTrigger {
 public:
  CRequestRecorder() {
    SubscribeToMessage<CRequest>(this);
    SubscribeToMessage<CRequestUpdate>(this);
  }
  ~CRequestRecorder() override {
    UnsubscribeFromMessage<CRequest>(this);
    UnsubscribeFromMessage<CRequestUpdate>(this);
  }
  CRequestRecorder(const CRequestRecorder&) = delete;
  CRequestRecorder& operator=(const CRequestRecorder&) = delete;

  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override { m_vecRequests.push_back(request); }
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> update) override {
    m_vecUpdates.push_back(update->m_lUpdateKind);
  }
  // The requests of that type.
  std::vector<std::shared_ptr<const CRequest>> OfType(LONG type) const {
    std::vector<std::shared_ptr<const CRequest>> found;
    for (const auto& request : m_vecRequests)
      if (request->GetType() == type) found.push_back(request);
    return found;
  }

  std::vector<std::shared_ptr<const CRequest>> m_vecRequests;
  std::vector<LONG> m_vecUpdates;
};
