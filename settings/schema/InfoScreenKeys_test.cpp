#include "settings/schema/InfoScreenKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace store;

namespace {

void DeclareWithMountingLocation(CAppSettings& store, BYTE location, int* reads = nullptr) {
  CSectionBuildContext::Facts facts;
  facts.m_readMastMountingLocation = [location, reads] {
    if (reads) ++*reads;
    return location;
  };
  CSectionBuildContext context(facts, nullptr);
  DeclareInfoScreenKeys(context, store);
}

std::vector<int> Info1Values(int lines) {
  std::vector<int> values;
  for (int line = 0; line < lines; ++line) values.push_back(GetInfoScreenLineKey(eInfoScreenInfo1, line).GetValue());
  return values;
}

TEST(InfoScreenKeys, SevenGroupsOfLineKeysWithTheirDefaults) {
  CAppSettings store;
  int reads = 0;
  DeclareWithMountingLocation(store, 5, &reads);
  EXPECT_EQ(reads, 1);

  const auto groups = InfoScreenLineKeys();
  ASSERT_EQ(groups->size(), 7u);
  const size_t sizes[] = {5, 5, 5, 5, 5, 10, 10};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ((*groups)[i].size(), sizes[i]);

  // Declared in group order, line 1 first.
  const std::vector<CKeyIDBase> keys = store.FindKeys("Display.Infoscreens.*");
  ASSERT_EQ(keys.size(), 45u);
  EXPECT_EQ(keys.front().GetName(), "Display.Infoscreens.PlanView.Line1");
  EXPECT_EQ(keys[10].GetName(), "Display.Infoscreens.ProfileView.Line1");
  EXPECT_EQ(keys.back().GetName(), "Display.Infoscreens.Info2.Line10");
  EXPECT_EQ((*groups)[eInfoScreenSplitView][4].GetName(), "Display.Infoscreens.SplitView.Line5");
  EXPECT_EQ((*groups)[eInfoScreenInfo1][9].GetName(), "Display.Infoscreens.Info1.Line10");

  const CKeyAttributes attributes = keys.front().GetAttributes();
  EXPECT_EQ(attributes.min, 0);
  EXPECT_EQ(attributes.max, 70);
  EXPECT_EQ(attributes.minwarning, kNoValue);
  EXPECT_EQ(attributes.maxwarning, kNoValue);
  EXPECT_FALSE(attributes.nullable);
  EXPECT_EQ(keys.front().GetType(), kTypeInt);

  EXPECT_EQ(GetInfoScreenLineKey(eInfoScreenLevelView, 0).GetValue(), 7);
  EXPECT_EQ(GetInfoScreenLineKey(eInfoScreenLevelView, 1).GetValue(), 53);
  EXPECT_EQ(GetInfoScreenLineKey(eInfoScreenLevelView, 2).GetValue(), 0);
  EXPECT_EQ(GetInfoScreenLineKey(eInfoScreenPlanView, 0).GetValue(), 0);
  for (int line = 0; line < 10; ++line)
    EXPECT_EQ(GetInfoScreenLineKey(eInfoScreenInfo2, line).GetValue(), line < 5 ? line + 1 : 0);
  EXPECT_EQ(Info1Values(10), (std::vector<int>{12, 13, 14, 8, 16, 0, 0, 0, 0, 0}));

  EXPECT_FALSE(GetInfoScreenLineKey(eInfoScreenPlanView, 5).IsBound());
  EXPECT_FALSE(GetInfoScreenLineKey(7, 0).IsBound());
  EXPECT_FALSE(GetInfoScreenLineKey(-1, 0).IsBound());
}

TEST(InfoScreenKeys, ARebuildRebindsTheKeysAndFollowsTheMountingLocation) {
  CAppSettings store;
  DeclareWithMountingLocation(store, 0);
  const auto before = InfoScreenLineKeys();
  // The operator's own choice for line 2 survives the rebuilds; the other lines still hold
  // their defaults and follow the new ones.
  GetInfoScreenLineKey(eInfoScreenInfo1, 1).SetValue(30, nullptr);

  DeclareWithMountingLocation(store, 4);
  const auto after = InfoScreenLineKeys();
  ASSERT_EQ(after->size(), 7u) << "a rebuild replaces the groups instead of adding to them";
  EXPECT_EQ(store.GetEntryCount(), 45);
  EXPECT_EQ((*after)[eInfoScreenInfo1][0].GetIndex(), (*before)[eInfoScreenInfo1][0].GetIndex());
  EXPECT_EQ(before->size(), 7u) << "a reader keeps the list it took";
  EXPECT_EQ(Info1Values(5), (std::vector<int>{18, 30, 16, 0, 0}));
  EXPECT_EQ(GetInfoScreenLineKey(eInfoScreenInfo1, 0).GetDefault(), 18);
  EXPECT_EQ(GetInfoScreenLineKey(eInfoScreenInfo1, 1).GetDefault(), 14);

  DeclareWithMountingLocation(store, 7);
  EXPECT_EQ(Info1Values(5), (std::vector<int>{12, 30, 14, 8, 16}));
  EXPECT_EQ(store.GetEntryCount(), 45);
}

}  // namespace
