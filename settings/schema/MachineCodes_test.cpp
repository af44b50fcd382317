#include "settings/schema/MachineCodes.h"

#include <gtest/gtest.h>

namespace {

// The groupings beyond the families, over every code from just below to just above the table.
TEST(MachineCodes, GroupingsCoverTheirMachineTypesAndNoOthers) {
  struct CCase {
    int m_nType;
    bool m_bKnown, m_bBladeControl, m_bWheeledOrCompactor;
  };
  const CCase cases[] = {
      {22, false, false, false},
      {eDozer, true, true, false},
      {eGrader, true, true, false},
      {eExcavator, true, false, false},
      {eScraper, true, false, false},
      {eTowedScraper, true, true, false},
      {eCarryAllScraper, true, false, false},
      {eRubberTyreDozer, true, true, true},
      {eWheelLoader, true, false, true},
      {eWheelTractor, true, false, true},
      {eSoilCompactor, true, false, true},
      {eForemansTruck, true, false, false},
      {eGeneric, true, false, false},
      {eNoMachineType, true, false, false},
      {eMillerPlaner, true, true, false},
      {eBackhoeLoader, true, false, false},
      {eKWOBLTTT, true, true, false},
      {eAsphaltCompactor, true, false, true},
      {40, false, false, false},
  };
  for (const CCase& c : cases) {
    EXPECT_EQ(IsKnownMachineType(c.m_nType), c.m_bKnown) << c.m_nType;
    EXPECT_EQ(IsBladeControlMachineType(c.m_nType), c.m_bBladeControl) << c.m_nType;
    EXPECT_EQ(IsWheeledOrCompactorType(c.m_nType), c.m_bWheeledOrCompactor) << c.m_nType;
  }
}

}  // namespace
