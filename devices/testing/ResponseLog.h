#pragma once
// Collects every CResponse published while it exists, from whichever thread, as (request id,
// status) pairs in publication order.

#include <mutex>
#include <utility>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "devices/framework/Request.h"

class CResponseLog : public CPublishedMessages<CResponse> {
 public:
  using Entry = std::pair<DWORD, LONG>;
  std::vector<Entry> Get() const {
    return Collect([](const CResponse& response) { return Entry(response.m_dwRequestId, response.m_lStatus); });
  }
};
