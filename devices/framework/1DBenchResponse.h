#pragma once
// The answer to a bench search of a laser receiver on a mast: one entry per cluster of strikes
// (one laser plane each), its mean position in metres along the receiver and a flag that the
// entry is valid. Status 32 says the search ran, also when it found no strike (no entries).

#include <utility>
#include <vector>

#include "devices/framework/Request.h"

class C1DBenchResponse : public CResponse {
 public:
  static constexpr LONG kSearchDone = 32;
  using Cluster = std::pair<double, bool>;

  C1DBenchResponse(DWORD requestId, std::vector<Cluster> clusters)
      : CResponse(requestId, kSearchDone), m_vecClusters(std::move(clusters)) {}
  std::vector<Cluster> m_vecClusters;
};
