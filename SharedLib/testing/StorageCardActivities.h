#pragma once
// Test support: the storage card's hardware events published while it exists, and whether the
// activity of a source was announced as it ought to be: its start, then its end. Header-only.

#include <algorithm>
#include <utility>
#include <vector>

#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/testing/PublishedMessages.h"

class CStorageCardActivities : public CPublishedMessages<CSimpleMessage<EHardwareEvent, unsigned int>> {
 public:
  // (event, parameter) of every hardware event so far, in publication order.
  std::vector<std::pair<int, unsigned int>> Events() const {
    std::vector<std::pair<int, unsigned int>> events;
    for (const auto& event : Messages()) events.emplace_back(event.m_Event, event.m_Param);
    return events;
  }
  // The source started and later ended, and its last announcement is the end.
  bool StartedAndEnded(unsigned int source) const {
    const std::vector<std::pair<int, unsigned int>> events = Events();
    const auto started = std::find(events.begin(), events.end(), std::pair<int, unsigned int>{3, source});
    if (started == events.end()) return false;
    const auto ended = std::find(started, events.end(), std::pair<int, unsigned int>{4, source});
    return ended != events.end() && LastOf(events, source) == 4;
  }
  // The source's last announcement is its end (whether or not a start came first).
  bool Ended(unsigned int source) const { return LastOf(Events(), source) == 4; }

 private:
  static int LastOf(const std::vector<std::pair<int, unsigned int>>& events, unsigned int source) {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if ((it->first == 3 || it->first == 4) && it->second == source) return it->first;
    return 0;
  }
};
