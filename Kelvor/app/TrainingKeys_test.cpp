/*
 * Checks the key table row by row against the lookup, then checks that a set of other keys finds
 * no row.
 */
#include "Kelvor/app/TrainingKeys.h"

#include <gtest/gtest.h>

#include <set>

#include "host/user/WinUser.h"

namespace training {
namespace {

TEST(TrainingKeys, EveryGeneratorKeyHasOneKeyboardKeyThatTheRunScreenDoesNotUse) {
  std::set<UINT> keys;
  ASSERT_EQ(kTrainingKeyCount, 14u);
  for (size_t i = 0; i < kTrainingKeyCount; ++i) {
    const STrainingKeyRow& row = kTrainingKeys[i];
    // Ties row position to key code, so a row inserted mid-table fails here.
    EXPECT_EQ(row.m_nTrainingKey, static_cast<int>(i)) << "rows in key code order";
    // The lookup returns the first match, so a duplicate key would leave its later row
    // unreachable.
    EXPECT_TRUE(keys.insert(row.m_nVirtualKey).second) << row.m_pszMeaning;
    EXPECT_EQ(TrainingKeyForVirtualKey(row.m_nVirtualKey), row.m_nTrainingKey);
  }
  for (UINT key : {UINT{VK_F1}, UINT{VK_F6}, UINT{VK_F7}, UINT{VK_F8}, UINT{VK_RETURN}, UINT{VK_ESCAPE}, UINT{VK_TAB},
                   UINT{VK_UP}, UINT{VK_DOWN}, UINT{VK_LEFT}, UINT{VK_RIGHT}, UINT{'I'}})
    EXPECT_EQ(TrainingKeyForVirtualKey(key), -1) << key;
}

}  // namespace
}  // namespace training
