#include "Kelvor/app/KelvorDesignMemoryReaders.h"

#include "Kelvor/app/AppLog.h"
#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "NavigationEngineLib/avoidance/AvoidanceZoneReaders.h"
#include "NavigationEngineLib/dxfstore/KelvorDrawingDXFReader.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/linework/DesignFiles.h"
#include "NavigationEngineLib/linework/LWKReader.h"
#include "NavigationEngineLib/processor/NavigationEngineFactory.h"
#include "NavigationEngineLib/storage/StructuredStorage.h"

namespace {

// A drawing's entity store, which holds every entity the read made.
class CLoadedStore : public CDesignMemoryReaders::CLoaded {
 public:
  explicit CLoadedStore(std::unique_ptr<CGraphicalEntityStore> store) : m_pStore(std::move(store)) {}

 private:
  std::unique_ptr<CGraphicalEntityStore> m_pStore;
};

// The zones of an avoidance file, which hold every entity they took.
class CLoadedZones : public CDesignMemoryReaders::CLoaded {
 public:
  CAvoidanceZoneEntities m_zones{CIntegerSpace(), 0};
};

// Every linework entry of a container, a store each.
class CLoadedStores : public CDesignMemoryReaders::CLoaded {
 public:
  std::vector<std::unique_ptr<CGraphicalEntityStore>> m_vecStores;
};

// A design loaded into the navigation engine of its kind, which holds all the load made.
class CLoadedEngine : public CDesignMemoryReaders::CLoaded {
 public:
  explicit CLoadedEngine(std::shared_ptr<CNavigationEngine> engine) : m_pEngine(std::move(engine)) {}

 private:
  std::shared_ptr<CNavigationEngine> m_pEngine;
};

// The engine of an estimate's design kind (0 and 1 road, 8 the empty design, the others their
// own code); none for a kind the estimate does not know.
int EngineKindOf(int kind) {
  if (kind == 0 || kind == 1) return eRoadNavigationEngine;
  if (kind == 8) return eEmptyDesignNavigationEngine;
  return kind >= 2 && kind <= 6 ? kind : eNoNavigationEngine;
}

// A load that keeps answering "still loading" is taken as failed after this many steps.
constexpr int kMaximumLoadSteps = 1000000;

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
                                                                                                int distanceUnits) {
  auto loaded = std::make_unique<CLoadedZones>();
  int32_t counter = 0;
  if (LoadDxfZones(path, loaded->m_zones, counter, distanceUnits, nullptr, nullptr, nullptr) != 0) return nullptr;
  return loaded;
}

std::unique_ptr<CDesignMemoryReaders::CLoaded> CKelvorDesignMemoryReaders::ReadLinework(const std::string& path) {
  int code = eStorageOpened;
  CStoragePtr storage(OpenStorageFile(path, &code, false));
  if (!storage || !storage->BeginIndex()) return nullptr;
  std::vector<CPageKey> keys;
  CPageKey key;
  while (storage->NextIndexEntry(&key))
    if (key.kind != ePageSurfaceTile) keys.push_back(key);
  storage->EndIndex();
  auto loaded = std::make_unique<CLoadedStores>();
  for (const CPageKey& entry : keys) {
    std::unique_ptr<CSimpleStream> stream(OpenStorageStream(entry, storage.get(), &code));
    if (!stream) return nullptr;
    auto store = std::make_unique<CGraphicalEntityStore>(6, true);
    CLWKReader reader(*store);
    const int status = reader.ReadLinework(*stream, {});
    if (status != LWKReadError::eNoError && status != LWKReadError::eFileEmpty) {
      AppLog(eTraceWarning, "Design memory estimate: reading %s failed (%s)", path.c_str(),
             GetEntityReadStatusText(status));
      return nullptr;
    }
    loaded->m_vecStores.push_back(std::move(store));
  }
  return loaded;
}

std::unique_ptr<CDesignMemoryReaders::CLoaded> CKelvorDesignMemoryReaders::ReadAvoidanceLinework(
    const std::string& path) {
  auto loaded = std::make_unique<CLoadedZones>();
  int32_t counter = 0;
  if (LoadLineworkZones(path, loaded->m_zones, counter, {}) != 0) return nullptr;
  return loaded;
}

int CKelvorDesignMemoryReaders::ResolveDesignKind(const std::string& folder, const std::string& name) {
  std::string path = folder.empty() || folder.back() == '\\' ? folder + name : folder + "\\" + name;
  // The estimate numbers the empty design 8 and knows no profile design.
  switch (const int kind = DesignKindFromFileName(path)) {
    case eDesignKindEmpty: return 8;
    case eDesignKindProfile:
    case eDesignKindNone: return -1;
    default: return kind;
  }
}

std::unique_ptr<CDesignMemoryReaders::CLoaded> CKelvorDesignMemoryReaders::LoadDesignModel(int kind,
                                                                                           const std::string& path) {
  // The road engine with a feature resolution of 0.001 and a jump threshold of 10, no names. The
  // engines hold their design whole: none offers linework entries to be read apart.
  CNavigationEngineArguments arguments;
  arguments.m_dFeatureResolution = 0.001;
  arguments.m_dDCJumpThreshold = 10.0;
  const std::shared_ptr<CNavigationEngine> engine = CNavigationEngineFactory().Create(EngineKindOf(kind), arguments);
  if (!engine || engine->LoadDesign(path) != 0) return nullptr;
  for (int step = 0; !engine->IsLoaded(); ++step)
    if (step == kMaximumLoadSteps || !engine->ContinueLoading()) {
      AppLog(eTraceWarning, "Design memory estimate: %s did not load", path.c_str());
      return nullptr;
    }
  return std::make_unique<CLoadedEngine>(engine);
}
