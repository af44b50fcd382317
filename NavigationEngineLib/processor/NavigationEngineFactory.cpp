#include "NavigationEngineLib/processor/NavigationEngineFactory.h"

#include "NavigationEngineLib/engines/DTMNavigationEngine.h"
#include "NavigationEngineLib/engines/PlaneDesignNavigationEngine.h"
#include "NavigationEngineLib/engines/RoadNavigationEngine.h"
#include "NavigationEngineLib/engines/TINNavigationEngine.h"
#include "NavigationEngineLib/engines/ZJWNavigationEngine.h"
#include "SharedLib/trace/Trace.h"

namespace {

struct CEngineRow {
  int m_nKind;
  const char* m_pszClass;
  // Null while the engine is not built yet.
  CNavigationEngineFactory::EngineMaker (*m_pMaker)();
};

// The maker of an engine that takes no arguments.
template <typename TEngine>
CNavigationEngineFactory::EngineMaker Plain() {
  return [](const CNavigationEngineArguments&) -> std::shared_ptr<CNavigationEngine> {
    return std::make_shared<TEngine>();
  };
}

// One row per design kind, in kind order. An engine's row gets its maker when the engine lands:
//   {eDTMNavigationEngine, "CDTMNavigationEngine",
//    [] -> EngineMaker { return [](const CNavigationEngineArguments&) { return std::make_shared<...>(); }; }},
const CEngineRow kEngineRows[] = {
    {eNoNavigationEngine, "", nullptr},
    {eRoadNavigationEngine, "CRoadNavigationEngine",
     []() -> CNavigationEngineFactory::EngineMaker {
       return [](const CNavigationEngineArguments& a) -> std::shared_ptr<CNavigationEngine> {
         return std::make_shared<CRoadNavigationEngine>(a.m_strMasterAlignmentName, a.m_dFeatureResolution,
                                                        a.m_dDCJumpThreshold);
       };
     }},
    {eDTMNavigationEngine, "CDTMNavigationEngine", Plain<CDTMNavigationEngine>},
    {eDualSlopeNavigationEngine, "CDualSlopeNavigationEngine",
     []() -> CNavigationEngineFactory::EngineMaker {
       return [](const CNavigationEngineArguments& a) -> std::shared_ptr<CNavigationEngine> {
         return std::make_shared<CDualSlopeNavigationEngine>(a.m_strMasterAlignmentName);
       };
     }},
    {eConstantElevationNavigationEngine, "CConstantElevationNavigationEngine",
     Plain<CConstantElevationNavigationEngine>},
    {eTINNavigationEngine, "CTINNavigationEngine", Plain<CTINNavigationEngine>},
    {eZJWNavigationEngine, "CZJWNavigationEngine", Plain<CZJWNavigationEngine>},
    {e3DLinesNavigationEngine, "C3DLinesNavigationEngine", nullptr},
    {eProfile2DNavigationEngine, "CProfile2DNavigationEngine", nullptr},
    {eEmptyDesignNavigationEngine, "CEmptyDesignNavigationEngine", Plain<CEmptyDesignNavigationEngine>},
};
static_assert(std::size(kEngineRows) == CNavigationEngineFactory::kKindCount);

}  // namespace

CNavigationEngineFactory::CNavigationEngineFactory() {
  for (const CEngineRow& row : kEngineRows)
    if (row.m_pMaker != nullptr) m_aMakers[row.m_nKind] = row.m_pMaker();
}

void CNavigationEngineFactory::SetMaker(int kind, EngineMaker maker) {
  if (kind > 0 && kind < kKindCount) m_aMakers[kind] = std::move(maker);
}

const char* CNavigationEngineFactory::GetEngineClassName(int kind) {
  return kind > 0 && kind < kKindCount ? kEngineRows[kind].m_pszClass : "";
}

std::shared_ptr<CNavigationEngine> CNavigationEngineFactory::Create(int kind,
                                                                    const CNavigationEngineArguments& arguments) const {
  if (kind == eNoNavigationEngine) return nullptr;
  if (kind < 0 || kind >= kKindCount) {
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceError},
               "Attempted to initialise unknown Navigation Engine type.");
    return nullptr;
  }
  if (!m_aMakers[kind]) {
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "Navigation engine %s: not built yet - not created",
               kEngineRows[kind].m_pszClass);
    return nullptr;
  }
  return m_aMakers[kind](arguments);
}
