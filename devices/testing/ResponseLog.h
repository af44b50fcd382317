#pragma once
// Collects every CResponse published while it exists, from whichever thread, as (request id,
// status) pairs in publication order.

#include <mutex>
#include <utility>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "devices/framework/Request.h"

class CResponseLog : public CMessageTrigger {
 public:
  using Entry = std::pair<DWORD, LONG>;

  CResponseLog() { SubscribeToMessage<CResponse>(this); }
  ~CResponseLog() override { UnsubscribeFromMessage<CResponse>(this); }
  CResponseLog(const CResponseLog&) = delete;
  CResponseLog& operator=(const CResponseLog&) = delete;

  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_responses.emplace_back(response->m_dwRequestId, response->m_lStatus);
  }
  std::vector<Entry> Get() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_responses;
  }

 private:
  mutable std::mutex m_lock;
  std::vector<Entry> m_responses;
};
