#include "Kelvor/views/KelvorGraphicalDisplayWindow.h"

#include <gtest/gtest.h>

#include "settings/RegKey.h"
#include "settings/RegistryValueTypes.h"
#include "settings/registry/Registry.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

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
