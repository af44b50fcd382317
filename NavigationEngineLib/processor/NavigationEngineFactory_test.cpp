/*
 * Asks one default-built factory for every kind in turn and checks the class that comes back with
 * dynamic_cast, so a row wired to the wrong engine fails even though all rows return the same base
 * pointer. The two requests that must give null come last, under a trace capture that also has to
 * see the error line.
 */
#include "NavigationEngineLib/processor/NavigationEngineFactory.h"

#include <gtest/gtest.h>

#include "NavigationEngineLib/engines/3DLinesNavigationEngine.h"
#include "NavigationEngineLib/engines/DTMNavigationEngine.h"
#include "NavigationEngineLib/engines/PlaneDesignNavigationEngine.h"
#include "NavigationEngineLib/engines/Profile2DNavigationEngine.h"
#include "NavigationEngineLib/engines/RoadNavigationEngine.h"
#include "NavigationEngineLib/engines/TINNavigationEngine.h"
#include "NavigationEngineLib/engines/ZJWNavigationEngine.h"
#include "SharedLib/testing/TraceCapture.h"

TEST(NavigationEngineFactory, EachBuiltKindMakesItsEngine) {
  const CNavigationEngineFactory factory;
  CNavigationEngineArguments arguments;
  arguments.m_strMasterAlignmentName = "Master Alignment";
  // The shared_ptr from Create is a temporary that lasts until the end of the full statement, so
  // the raw pointer is compared while its engine still exists and must not be kept.
  EXPECT_NE(dynamic_cast<CRoadNavigationEngine*>(factory.Create(eRoadNavigationEngine, arguments).get()), nullptr);
  EXPECT_TRUE(factory.Create(eRoadNavigationEngine, arguments)->CarriesOwnAlignment());
  EXPECT_NE(dynamic_cast<CDTMNavigationEngine*>(factory.Create(eDTMNavigationEngine, arguments).get()), nullptr);
  EXPECT_NE(dynamic_cast<CDualSlopeNavigationEngine*>(factory.Create(eDualSlopeNavigationEngine, arguments).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<CConstantElevationNavigationEngine*>(
                factory.Create(eConstantElevationNavigationEngine, arguments).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<CTINNavigationEngine*>(factory.Create(eTINNavigationEngine, arguments).get()), nullptr);
  EXPECT_NE(dynamic_cast<CProfile2DNavigationEngine*>(factory.Create(eProfile2DNavigationEngine, arguments).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<CEmptyDesignNavigationEngine*>(factory.Create(eEmptyDesignNavigationEngine, arguments).get()),
            nullptr);
  // The capture must exist before the call with kind 10, because it is searched for the line that
  // call logs.
  CTraceCapture capture;
  EXPECT_NE(dynamic_cast<CZJWNavigationEngine*>(factory.Create(eZJWNavigationEngine, arguments).get()), nullptr);
  EXPECT_NE(dynamic_cast<C3DLinesNavigationEngine*>(factory.Create(e3DLinesNavigationEngine, arguments).get()),
            nullptr);
  EXPECT_EQ(factory.Create(eNoNavigationEngine, arguments), nullptr);
  // 10 equals kKindCount, the first value past the last row, 9.
  EXPECT_EQ(factory.Create(10, arguments), nullptr);
  EXPECT_TRUE(capture.Contains("Attempted to initialise unknown Navigation Engine type."));
}
