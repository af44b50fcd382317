#pragma once
// Tests and benchmarks only: a gridded paging scheme of square cells from world (0, 0) that never
// makes an entry, for code that asks a scheme only about its grid (keys at a point, grid lines).

#include <atomic>
#include <memory>

#include "NavigationEngineLib/paging/PagingScheme.h"

class CNoPagesScheme : public CGriddedPagingScheme {
 public:
  explicit CNoPagesScheme(int32_t cellSize = 100, int ringSize = 3)
      : CGriddedPagingScheme(0, 0, cellSize, "\\none.zjw", ringSize, nullptr) {}
  uint32_t GetEntryTag() const override { return 0; }
  std::shared_ptr<CPagedEntry> CreateLoadEntry(const CPageKey&, const std::atomic<bool>&, bool) override {
    return nullptr;
  }
  std::shared_ptr<CPagedEntry> CreateUnloadEntry(const CPageKey&) override { return nullptr; }
  CSimpleStream* OpenBoundaryStream(uint16_t) override { return nullptr; }
  bool HasBoundary() const override { return false; }
};
