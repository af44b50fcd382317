#include "Kelvor/app/KelvorGraphicalDisplayWindow.h"

#include <gtest/gtest.h>

#include "settings/RegKey.h"
#include "settings/RegistryValueTypes.h"
#include "settings/registry/Registry.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

CPanCheckPosition At(double x, double y, bool high = true, bool lowOrBetter = true) {
  return CPanCheckPosition{high, lowOrBetter, x, y};
}

TEST(ViewPanState, FirstCheckRemembersAndALaterOneBeyondOneMetreEndsThePan) {
  CKelvorViewPanState view(true, false);
  EXPECT_TRUE(view.FollowsMachine());
  view.SetPanned();
  EXPECT_FALSE(view.FollowsMachine());

  const CPanCheckPosition first = At(100, 200);
  view.CheckPanReset(&first);  // only remembered, however far the view was panned
  EXPECT_TRUE(view.IsPanned());
  const CPanCheckPosition exactlyOne = At(101, 200);  // distance squared 1.0: not beyond
  view.CheckPanReset(&exactlyOne);
  EXPECT_TRUE(view.IsPanned());
  view.CheckPanReset(nullptr);  // no recent position
  EXPECT_TRUE(view.IsPanned());
  const CPanCheckPosition beyond = At(100.75, 200.75);
  view.CheckPanReset(&beyond);
  EXPECT_FALSE(view.IsPanned());
  EXPECT_TRUE(view.FollowsMachine());

  // A new pan starts from a new remembered position.
  view.SetPanned();
  view.CheckPanReset(&beyond);
  EXPECT_TRUE(view.IsPanned());
}

TEST(ViewPanState, PositionsBelowTheNeededAccuracyNeverEndAPan) {
  struct Case {
    bool lowAccuracyCounts;
    bool high;
    bool lowOrBetter;
    bool ends;
  } cases[] = {
      {false, false, true, false}, {false, false, false, false}, {true, false, true, true},
      {true, false, false, false}, {false, true, true, true},
  };
  for (const Case& c : cases) {
    CKelvorViewPanState view(true, c.lowAccuracyCounts);
    view.SetPanned();
    const CPanCheckPosition start = At(0, 0, c.high, c.lowOrBetter);
    const CPanCheckPosition far = At(50, 0, c.high, c.lowOrBetter);
    view.CheckPanReset(&start);
    view.CheckPanReset(&far);
    EXPECT_EQ(!view.IsPanned(), c.ends) << c.lowAccuracyCounts << c.high << c.lowOrBetter;
  }
  CKelvorViewPanState neverFollows(false, false);
  EXPECT_FALSE(neverFollows.FollowsMachine());
}

TEST(SectionViewVariants, KeepTheirWorldInTheirOwnValueUnlessTheModelIs10) {
  CTemporaryHive hive;
  CRegistry registry;
  registry.BuildSections(40, false);
  const CKelvorRegKey& lastDesign = *registry.GetLastDesignRegKey();

  CYawExtent world;
  world.m_adValues[0] = 12.5;
  world.m_adValues[3] = -4;
  const CSectionViewVariant& split = GetSectionViewVariant(eSplitCrossSectionView);
  const CSectionViewVariant& standalone = GetSectionViewVariant(eStandaloneCrossSectionView);
  EXPECT_FALSE(SaveSectionViewWorld(split, lastDesign, 10, world));
  EXPECT_EQ(lastDesign.GetYawExtent(*split.m_pWorldValue), CYawExtent{});
  EXPECT_TRUE(SaveSectionViewWorld(split, lastDesign, 3, world));
  EXPECT_EQ(lastDesign.GetYawExtent(*split.m_pWorldValue), world);
  EXPECT_EQ(lastDesign.GetYawExtent(*standalone.m_pWorldValue), CYawExtent{});

  struct Case {
    int change;
    unsigned parameter;
    bool restores;
  } cases[] = {{1, 1, true}, {1, 0, false}, {6, 0, true}, {6, 9, true}, {5, 1, false}};
  for (const Case& c : cases) {
    CYawExtent restored;
    EXPECT_EQ(RestoreSectionViewWorld(split, lastDesign, c.change, c.parameter, &restored), c.restores)
        << c.change << "," << c.parameter;
    EXPECT_EQ(restored == world, c.restores);
  }
  EXPECT_DOUBLE_EQ(GetSectionViewVerticalScaleBound(2500.0), 0.25);
}

}  // namespace
