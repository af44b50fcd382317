#include "settings/DeviceSet.h"

#include <gtest/gtest.h>

namespace {
TEST(DeviceSet, OrdersByCodeAndKeepsInsertionOrderOfEqualCodes) {
  CDeviceSet set;
  set.insert(CDeviceEntry(27, 26, 1, 78));
  set.insert(CDeviceEntry(16, 2, 2, 1));
  set.insert(CDeviceEntry(27, 27, 3, 78));
  set.insert(CDeviceEntry(27, 26, 1, 78));
  EXPECT_EQ(set.ToText(), "((16, 2), (27, 26), (27, 27), (27, 26))");
  EXPECT_EQ(set.Find(27).m_nModelCode, 26);
  ASSERT_NE(set.Find(27, 27), nullptr);
  EXPECT_EQ(set.Find(27, 27)->m_nIdentity, 3);
  EXPECT_EQ(set.Find(99).m_nUniqueIdKind, 95);
  EXPECT_EQ(set.Find(99).m_nIdentity, -1);
  EXPECT_TRUE(set.RemoveFirst(27));
  EXPECT_EQ(set.ToText(), "((16, 2), (27, 27), (27, 26))");
}

TEST(DeviceSet, EqualityComparesEntriesInOrder) {
  const CDeviceSet a{CDeviceEntry(16, 2, 1, 1), CDeviceEntry(18, 2, 2, 2)};
  CDeviceSet b{CDeviceEntry(18, 2, 2, 2), CDeviceEntry(16, 2, 1, 1)};
  EXPECT_TRUE(a == b);
  b.insert(CDeviceEntry(18, 2, 2, 2));
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(a == (CDeviceSet{CDeviceEntry(16, 2, 1, 1), CDeviceEntry(18, 2, 3, 2)}));
}

TEST(DeviceSet, SyntheticIdentitiesStepBy65536) {
  const int32_t first = NextSyntheticIdentity();
  EXPECT_EQ(first % 65536, 0);
  EXPECT_EQ(NextSyntheticIdentity(), first + 65536);
}
}  // namespace
