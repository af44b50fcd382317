#include "settings/schema/MachineCodes.h"

#include <gtest/gtest.h>

namespace {

// The groupings beyond the families, over every code from just below to just above the table.
TEST(MachineCodes, GroupingsCoverTheirMachineTypesAndNoOthers) {
  struct CCase {
    int m_nType;
    bool m_bKnown, m_bBladeControl, m_bWheeledOrCompactor, m_bDozerOrGrader, m_bDozer, m_bScraperCompactorOrPlaner;
  };
  const CCase cases[] = {
      {22, false, false, false, false, false, false},
      {eDozer, true, true, false, true, true, false},
      {eGrader, true, true, false, true, false, false},
      {eExcavator, true, false, false, false, false, false},
      {eScraper, true, false, false, false, false, true},
      {eTowedScraper, true, true, false, false, false, true},
      {eCarryAllScraper, true, false, false, false, false, true},
      {eRubberTyreDozer, true, true, true, true, true, false},
      {eWheelLoader, true, false, true, false, false, false},
      {eWheelTractor, true, false, true, false, false, false},
      {eSoilCompactor, true, false, true, false, false, true},
      {eForemansTruck, true, false, false, false, false, false},
      {eGeneric, true, false, false, false, false, false},
      {eNoMachineType, true, false, false, false, false, false},
      {eMillerPlaner, true, true, false, false, false, true},
      {eBackhoeLoader, true, false, false, false, false, false},
      {eKWOBLTTT, true, true, false, true, false, false},
      {eAsphaltCompactor, true, false, true, false, false, true},
      {40, false, false, false, false, false, false},
  };
  for (const CCase& c : cases) {
    EXPECT_EQ(IsKnownMachineType(c.m_nType), c.m_bKnown) << c.m_nType;
    EXPECT_EQ(IsBladeControlMachineType(c.m_nType), c.m_bBladeControl) << c.m_nType;
    EXPECT_EQ(IsWheeledOrCompactorType(c.m_nType), c.m_bWheeledOrCompactor) << c.m_nType;
    EXPECT_EQ(IsDozerOrGraderType(c.m_nType), c.m_bDozerOrGrader) << c.m_nType;
    EXPECT_EQ(IsDozerOrRubberTyreDozerType(c.m_nType), c.m_bDozer) << c.m_nType;
    EXPECT_EQ(IsScraperCompactorOrPlanerType(c.m_nType), c.m_bScraperCompactorOrPlaner) << c.m_nType;
  }
}

TEST(MachineCodes, MastSensorGroupings) {
  struct CCase {
    int m_nType;
    bool m_b3D, m_bGNSS, m_b2D;
  };
  const CCase cases[] = {
      {-1, false, false, false},           {eNoMastSensor, false, false, false},
      {eDualGNSS, true, true, false},      {eSingleGNSS, true, true, false},
      {eTotalStation, true, false, false}, {eSingle2D, false, false, true},
      {eDual2D, false, false, true},       {6, false, false, false},
  };
  for (const CCase& c : cases) {
    EXPECT_EQ(Is3DMastSensorType(c.m_nType), c.m_b3D) << c.m_nType;
    EXPECT_EQ(IsGNSSMastSensorType(c.m_nType), c.m_bGNSS) << c.m_nType;
    EXPECT_EQ(Is2DMastSensorType(c.m_nType), c.m_b2D) << c.m_nType;
  }
}

}  // namespace
