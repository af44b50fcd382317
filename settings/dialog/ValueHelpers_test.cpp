#include "settings/dialog/ValueHelpers.h"

#include <gtest/gtest.h>

#include "settings/dialog/RegEntryTree.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

TEST(ValueHelpers, DecimalRoundingGoesUpOrDown) {
  struct Case {
    double value, decimals, up, down;
  };
  const Case cases[] = {
      {3.28083, 2, 3.29, 3.28}, {-3.28083, 2, -3.28, -3.29}, {6.5, 0, 7, 6}, {1.25, 1, 1.3, 1.2},
      {2.0, 3, 2.0, 2.0},       {1234, -2, 1300, 1200},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(RoundUpToDecimals(c.value, c.decimals), c.up) << c.value;
    EXPECT_DOUBLE_EQ(RoundDownToDecimals(c.value, c.decimals), c.down) << c.value;
  }
}

TEST(ValueHelpers, ParseIntOrDefaultRoundsOrFallsBack) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {{"12.6", 13}, {"-12.6", -13}, {"12.4", 12}, {" 7", 7}, {"abc", -99}, {"", -99},
                        {"1e20", -99}, {"-1e20", -99}};
  for (const Case& c : cases) EXPECT_EQ(ParseIntOrDefault(c.text, -99), c.expected) << c.text;
}

TEST(ValueHelpers, FileNameIsTheTextAfterTheLastBackslash) {
  EXPECT_EQ(GetFileNameFromPath("\\JXData\\Languages\\German.qlp"), "German.qlp");
  EXPECT_EQ(GetFileNameFromPath("German.qlp"), "German.qlp");
  EXPECT_EQ(GetFileNameFromPath("Folder\\"), "");
  EXPECT_EQ(GetFileNameFromPath("a/b.txt"), "a/b.txt");
}

TEST(RegEntryTree, OwnEntriesFirstThenChildrenDepthFirst) {
  CTemporaryHive hive;
  CKelvorRegKey root("Kelvor", nullptr);
  CKelvorRegKey* first = root.CreateSubKey("First");
  CKelvorRegKey* deep = first->CreateSubKey("Deep");
  CKelvorRegKey* second = root.CreateSubKey("Second");
  CRegEntryID rootOwn("Own"), firstOwn("Own"), deepShared("Shared"), secondShared("Shared"), secondOnly("Only");
  CRegEntry<double>* own = root.AddEntry<double>(rootOwn, 1.0);
  first->AddEntry<double>(firstOwn, 2.0);
  CRegEntry<double>* shared = deep->AddEntry<double>(deepShared, 3.0);
  second->AddEntry<double>(secondShared, 4.0);
  CRegEntry<LONG>* only = second->AddEntry<LONG>(secondOnly, 5);
  EXPECT_EQ(FindRegEntryInTree(&root, "Own"), own);
  EXPECT_EQ(FindRegEntryInTree(&root, "Shared"), shared);
  EXPECT_EQ(FindRegEntryInTree(&root, "ONLY"), only);
  EXPECT_EQ(FindRegEntryInTree(second, "Shared"), second->FindEntry(secondShared));
  EXPECT_EQ(FindRegEntryInTree(&root, "None"), nullptr);
  EXPECT_EQ(FindRegEntryInTree(&root, "Onl"), nullptr);
}

}  // namespace
