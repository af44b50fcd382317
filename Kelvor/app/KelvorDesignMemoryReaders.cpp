#include "Kelvor/app/KelvorDesignMemoryReaders.h"

#include "Kelvor/app/AppLog.h"
#include "NavigationEngineLib/dxfstore/KelvorDrawingDXFReader.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"

namespace {

// A drawing's entity store, which holds every entity the read made.
class CLoadedStore : public CDesignMemoryReaders::CLoaded {
 public:
  explicit CLoadedStore(std::unique_ptr<CGraphicalEntityStore> store) : m_pStore(std::move(store)) {}

 private:
  std::unique_ptr<CGraphicalEntityStore> m_pStore;
};

std::unique_ptr<CDesignMemoryReaders::CLoaded> NotBuilt(const char* what, const std::string& path) {
  AppLog(eTraceWarning, "Design memory estimate: %s is not built yet; %s not read", what, path.c_str());
  return nullptr;
}

}  // namespace

std::unique_ptr<CDesignMemoryReaders::CLoaded> CKelvorDesignMemoryReaders::ReadDrawing(const std::string& path,
                                                                                       int distanceUnits) {
  // A quad-tree store, as the plan view's drawing backdrop has.
  auto store = std::make_unique<CGraphicalEntityStore>(0, false);
  uint32_t result = 0;
  {
    Plimvar::CKelvorDrawingDXFReader reader(*store, path.c_str(), 4096);
    reader.SetDistanceUnits(distanceUnits);
    result = reader.ReadDrawingFile();
  }
  if (result != 0) {
    AppLog(eTraceWarning, "Design memory estimate: reading %s failed (0x%x)", path.c_str(), result);
    return nullptr;
  }
  return std::make_unique<CLoadedStore>(std::move(store));
}

std::unique_ptr<CDesignMemoryReaders::CLoaded> CKelvorDesignMemoryReaders::ReadAvoidanceDrawing(const std::string& path,
                                                                                                int) {
  return NotBuilt("the avoidance-zone reader", path);
}

std::unique_ptr<CDesignMemoryReaders::CLoaded> CKelvorDesignMemoryReaders::ReadLinework(const std::string& path) {
  return NotBuilt("the linework reader", path);
}

std::unique_ptr<CDesignMemoryReaders::CLoaded> CKelvorDesignMemoryReaders::ReadAvoidanceLinework(
    const std::string& path) {
  return NotBuilt("the avoidance linework reader", path);
}

int CKelvorDesignMemoryReaders::ResolveDesignKind(const std::string&, const std::string&) { return -1; }

std::unique_ptr<CDesignMemoryReaders::CLoaded> CKelvorDesignMemoryReaders::LoadDesignModel(int,
                                                                                           const std::string& path) {
  return NotBuilt("loading design models", path);
}
