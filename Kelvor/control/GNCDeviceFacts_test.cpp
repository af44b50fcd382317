// What the device assembly reads at each rebuild of the running program.

#include "Kelvor/control/GNCDeviceFacts.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/platform/ControlBox.h"

namespace {

TEST(GNCDeviceFacts, OnlyTheFirstDisplayPlatformCountsAsTheFirstTargetPlatform) {
  CMachineTestRegistry registry{23};
  const LONG saved = GetControlBoxType();
  struct {
    LONG platform;
    bool first;
  } const cases[] = {{1, true}, {2, false}, {3, false}};
  for (const auto& c : cases) {
    SetControlBoxType(c.platform);
    EXPECT_EQ(ReadGNCDeviceFacts().m_bFirstTargetPlatform, c.first) << c.platform;
  }
  SetControlBoxType(saved);
}

}  // namespace
