#pragma once
// Test support: a key's registered default and its limits, each limit inside the range and a
// value just past it outside.

#include <gtest/gtest.h>

#include "settings/KeyID.h"

template <typename T>
void ExpectKeyDefaultAndRange(const store::CKeyID<T>& key, T defaultValue, T minimum, T maximum, T pastLimit) {
  SCOPED_TRACE(key.GetName());
  EXPECT_EQ(key.GetDefault(), defaultValue);
  EXPECT_TRUE(key.IsValueInRange(minimum));
  EXPECT_TRUE(key.IsValueInRange(maximum));
  EXPECT_FALSE(key.IsValueInRange(minimum - pastLimit));
  EXPECT_FALSE(key.IsValueInRange(maximum + pastLimit));
}
