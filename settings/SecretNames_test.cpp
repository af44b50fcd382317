#include "settings/SecretNames.h"

#include <gtest/gtest.h>

namespace {

TEST(SecretNamesTest, NamesThatHoldSecretsAndNamesThatDoNot) {
  for (const char* name : {"WQXSyncPassword", "WirelessCommsPin", "PasswordScrambleKey", "RemoteAccessCode",
                           "Common.Office.passphrase", "PIN"})
    EXPECT_TRUE(IsSecretRegistryName(name)) << name;
  for (const char* name : {"LineSelectPageKey", "Spindle", "MachineType", "RecordedPointsNextCode", "Pinned", "in"})
    EXPECT_FALSE(IsSecretRegistryName(name)) << name;
}

}  // namespace
