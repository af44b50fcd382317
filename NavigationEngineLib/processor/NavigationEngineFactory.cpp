/*
 * Turns a design kind into a new navigation engine through a table of maker functions. The
 * constructor copies the makers of the static table into the factory's own array, SetMaker can
 * replace one of them there, and Create calls whichever it finds for the kind. Class names are
 * read from the static table, so a replaced maker leaves the name of its kind unchanged.
 */
#include "NavigationEngineLib/processor/NavigationEngineFactory.h"

#include "NavigationEngineLib/engines/3DLinesNavigationEngine.h"
#include "NavigationEngineLib/engines/DTMNavigationEngine.h"
#include "NavigationEngineLib/engines/PlaneDesignNavigationEngine.h"
#include "NavigationEngineLib/engines/Profile2DNavigationEngine.h"
#include "NavigationEngineLib/engines/RoadNavigationEngine.h"
#include "NavigationEngineLib/engines/TINNavigationEngine.h"
#include "NavigationEngineLib/engines/ZJWNavigationEngine.h"
#include "SharedLib/trace/Trace.h"

namespace {

struct CEngineRow {
  int m_nKind;
  const char* m_pszClass;
  std::shared_ptr<CNavigationEngine> (*m_pMaker)(const CNavigationEngineArguments& arguments);
};

// Serves the engines built without arguments; the unnamed parameter is needed to fit the table's
// function pointer type.
template <class Engine>
std::shared_ptr<CNavigationEngine> Make(const CNavigationEngineArguments&) {
  return std::make_shared<Engine>();
}

std::shared_ptr<CNavigationEngine> MakeRoad(const CNavigationEngineArguments& arguments) {
  return std::make_shared<CRoadNavigationEngine>(arguments.m_strMasterAlignmentName, arguments.m_dFeatureResolution,
                                                 arguments.m_dDCJumpThreshold);
}

std::shared_ptr<CNavigationEngine> MakeDualSlope(const CNavigationEngineArguments& arguments) {
  return std::make_shared<CDualSlopeNavigationEngine>(arguments.m_strMasterAlignmentName);
}

// One row per design kind, in kind order, each with its maker.
const CEngineRow kEngineRows[] = {
    {eNoNavigationEngine, "", nullptr},
    {eRoadNavigationEngine, "CRoadNavigationEngine", &MakeRoad},
    {eDTMNavigationEngine, "CDTMNavigationEngine", &Make<CDTMNavigationEngine>},
    {eDualSlopeNavigationEngine, "CDualSlopeNavigationEngine", &MakeDualSlope},
    {eConstantElevationNavigationEngine, "CConstantElevationNavigationEngine",
     &Make<CConstantElevationNavigationEngine>},
    {eTINNavigationEngine, "CTINNavigationEngine", &Make<CTINNavigationEngine>},
    {eZJWNavigationEngine, "CZJWNavigationEngine", Make<CZJWNavigationEngine>},
    {e3DLinesNavigationEngine, "C3DLinesNavigationEngine", &Make<C3DLinesNavigationEngine>},
    {eProfile2DNavigationEngine, "CProfile2DNavigationEngine", &Make<CProfile2DNavigationEngine>},
    {eEmptyDesignNavigationEngine, "CEmptyDesignNavigationEngine", &Make<CEmptyDesignNavigationEngine>},
};
// Checks the number of rows but not their order. The table is also indexed by kind to get a class
// name, so a misplaced row would compile and give the wrong name.
static_assert(std::size(kEngineRows) == CNavigationEngineFactory::kKindCount);

}  // namespace

CNavigationEngineFactory::CNavigationEngineFactory() {
  // Makers are stored under the row's own kind, not its position; a row without one leaves its
  // slot as it was.
  for (const CEngineRow& row : kEngineRows)
    if (row.m_pMaker != nullptr) m_aMakers[row.m_nKind] = row.m_pMaker;
}

// Kind 0 and kinds out of range are ignored without a trace. An empty maker is accepted, and
// Create then returns null for that kind.
void CNavigationEngineFactory::SetMaker(int kind, EngineMaker maker) {
  if (kind > 0 && kind < kKindCount) m_aMakers[kind] = std::move(maker);
}

const char* CNavigationEngineFactory::GetEngineClassName(int kind) {
  return kind > 0 && kind < kKindCount ? kEngineRows[kind].m_pszClass : "";
}

std::shared_ptr<CNavigationEngine> CNavigationEngineFactory::Create(int kind,
                                                                    const CNavigationEngineArguments& arguments) const {
  // Tested first, so that asking for no engine gives null without a trace.
  if (kind == eNoNavigationEngine) return nullptr;
  if (kind < 0 || kind >= kKindCount) {
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceError},
               "Attempted to initialise unknown Navigation Engine type.");
    return nullptr;
  }
  // Past the range check, kind is a valid index for both the makers and the rows.
  if (!m_aMakers[kind]) {
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "Navigation engine %s: no maker - not created",
               kEngineRows[kind].m_pszClass);
    return nullptr;
  }
  return m_aMakers[kind](arguments);
}
