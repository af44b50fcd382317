/*
 * Checks which modules are selected for five sets of facts, and in which order. Each case goes
 * through SelectModuleRows, which applies the gates, and Names turns the rows into class names to
 * compare with a written-out list. A change to the table's rows, their order or their gates
 * therefore has to be matched in these lists.
 */
#include "Kavren/app/ThreadedModuleTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavren {
namespace {

// Keeps the order of the rows, so comparing two lists also checks the creation order, and a
// mismatch prints readable names instead of pointers.
std::vector<std::string> Names(const SPavingModuleFacts& facts) {
  std::vector<std::string> names;
  for (const SPavingModuleRow* row : SelectModuleRows(facts)) names.push_back(row->m_pszClass);
  return names;
}

TEST(PavingModuleTableTest, TheSetFollowsTheMachineTypeTheLightbarAndTheMemoryTest) {
  using V = std::vector<std::string>;
  // The facts are given as machine type, memory test, lightbar type. Kerb and gutter and machine
  // type 2 have a lightbar type set to show that it alone does not bring in CLightbarThread. The
  // last case would select eleven modules without the memory test; with it, only the two eAlways
  // rows remain.
  const struct {
    const char* name;
    SPavingModuleFacts facts;
    V expected;
  } kCases[] = {
      {"kerb and gutter",
       {0, false, 1},
       {"CIOManager", "CDesignLoaderThread", "CPlanViewMap", "CProfileView", "CThreadedWorker",
        "CBestGuidableElementsSearchThread", "CStationingAndMAOffsetCalculatorThread", "CSystemMonitorModule"}},
      {"paver without lightbar",
       {1, false, 0},
       {"CIOManager", "CDesignLoaderThread", "CPlanViewMap", "CCrossSectionView", "CPagingManager",
        "CKavrenNavigationProcessor", "CThreadedWorker", "CBestGuidableElementsSearchThread",
        "CStationingAndMAOffsetCalculatorThread", "CSystemMonitorModule"}},
      {"paver with lightbar",
       {1, false, 1},
       {"CIOManager", "CDesignLoaderThread", "CPlanViewMap", "CCrossSectionView", "CPagingManager",
        "CKavrenNavigationProcessor", "CLightbarThread", "CThreadedWorker", "CBestGuidableElementsSearchThread",
        "CStationingAndMAOffsetCalculatorThread", "CSystemMonitorModule"}},
      {"machine type 2",
       {2, false, 1},
       {"CIOManager", "CDesignLoaderThread", "CPlanViewMap", "CThreadedWorker", "CBestGuidableElementsSearchThread",
        "CStationingAndMAOffsetCalculatorThread", "CSystemMonitorModule"}},
      {"memory test on a paver", {1, true, 1}, {"CDesignLoaderThread", "CSystemMonitorModule"}},
  };
  for (const auto& c : kCases) {
    // Names the case in a failure message, as all five share one assertion.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Names(c.facts));
  }
}

}  // namespace
}  // namespace kavren
