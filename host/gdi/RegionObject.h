#pragma once
// The object behind an HRGN (internal to host/gdi).

#include <pixman.h>

#include <mutex>

#include "host/gdi/GdiTable.h"

namespace host {

class CRegionObject : public CGdiObject {
 public:
  CRegionObject() : CGdiObject(EGdiKind::Region) { pixman_region32_init(&m_region); }
  ~CRegionObject() override { pixman_region32_fini(&m_region); }

  // Guards m_region: a region may be used from several threads.
  std::mutex m_lock;
  pixman_region32_t m_region;
};

std::shared_ptr<CRegionObject> LookupRegion(HRGN hrgn);
// NULLREGION, SIMPLEREGION or COMPLEXREGION.
int RegionComplexity(const pixman_region32_t* region);
// A copy of the region of the handle into out (initialised); false for a bad handle.
bool SnapshotRegion(HRGN hrgn, pixman_region32_t* out);

}  // namespace host
