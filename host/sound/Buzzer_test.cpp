#include "host/sound/Buzzer.h"

#include <gtest/gtest.h>

namespace {

TEST(BuzzerTest, KeepsTheNewestCommandsAndAtMostEightPatternBytes) {
  host::TakeBuzzerCommands();
  const BYTE longPattern[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  host::SoundBuzzer(longPattern, 10, true);
  host::StopBuzzer();
  std::vector<host::BuzzerCommand> commands = host::TakeBuzzerCommands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].m_pattern, (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(commands[0].m_bRepeat);
  EXPECT_TRUE(commands[1].m_bStop);
  EXPECT_TRUE(host::TakeBuzzerCommands().empty());

  for (size_t i = 0; i < host::kBuzzerRecordSize + 5; ++i) {
    const BYTE pattern[1] = {static_cast<BYTE>(i)};
    host::SoundBuzzer(pattern, 1, false);
  }
  commands = host::TakeBuzzerCommands();
  ASSERT_EQ(commands.size(), host::kBuzzerRecordSize);
  EXPECT_EQ(commands.front().m_pattern.at(0), 5);
}

}  // namespace
