/*
 * Checks the null start, then a made-up address that is compared but never dereferenced, and
 * finally puts the shared pointer back to null.
 */
#include "SharedLib/app/RegistryAccessor.h"

#include <gtest/gtest.h>

TEST(RegistryAccessor, ReturnsWhatTheApplicationRegistered) {
  EXPECT_EQ(GetRegistry(), nullptr);
  auto* registry = reinterpret_cast<CRegistry*>(0x1000);
  SetApplicationRegistry(registry);
  EXPECT_EQ(GetRegistry(), registry);
  SetApplicationRegistry(nullptr);
}
