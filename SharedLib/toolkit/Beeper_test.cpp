#include "SharedLib/toolkit/Beeper.h"

#include <gtest/gtest.h>

#include <vector>

#include "SharedLib/testing/TestBeeper.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "host/sound/Buzzer.h"

namespace {

// The first byte of each command sent, 0 for a stop: enough to tell the patterns apart here.
std::vector<int> Sent() {
  std::vector<int> sent;
  for (const host::BuzzerCommand& command : host::TakeBuzzerCommands()) {
    sent.push_back(command.m_bStop ? 0 : command.m_pattern.at(0) << 8 | command.m_pattern.at(1));
  }
  return sent;
}

class BeeperTest : public ::testing::Test {
 protected:
  BeeperTest() { host::TakeBuzzerCommands(); }
  CDrivenTickClock m_clock;
  CTestBeeper m_beeper;
};

TEST(BeeperPatternTest, LeadingSilenceShiftsOneShotPatterns) {
  struct Case {
    int ms;
    bool repeating;
    CBeeper::CPatternBytes pattern;
    int refused;
    std::vector<BYTE> result;
  };
  const Case cases[] = {
      {150, false, {8, {0xFF}}, 0, {0x03, 0xFC, 0, 0, 0, 0, 0, 0}},
      {50, false, {8, {0xFF}}, 0, {0x3F, 0xC0, 0, 0, 0, 0, 0, 0}},
      {200, false, {2, {0xFF, 0x0F}}, 0, {0x00, 0xFF, 0x0F, 0, 0, 0, 0, 0}},  // a short pattern grows
      {30, false, {8, {0xFF}}, 30, {0xFF, 0, 0, 0, 0, 0, 0, 0}},
      {0, false, {8, {0xFF}}, 0, {0xFF, 0, 0, 0, 0, 0, 0, 0}},
      {225, false, {8, {0xFF}}, 225, {0xFF, 0, 0, 0, 0, 0, 0, 0}},
      {150, true, {8, {0xFF}}, 150, {0xFF, 0, 0, 0, 0, 0, 0, 0}},
      {150, false, {8, {0xFF, 0, 0, 0, 0, 0, 0, 0x01}}, 150, {0xFF, 0, 0, 0, 0, 0, 0, 0x01}},
  };
  for (const Case& c : cases) {
    CBeeper::CPatternBytes pattern = c.pattern;
    EXPECT_EQ(CBeeper::InsertLeadingSilence(c.ms, c.repeating, &pattern), c.refused) << c.ms;
    EXPECT_EQ(std::vector<BYTE>(pattern.m_abBytes, pattern.m_abBytes + 8), c.result) << c.ms;
  }
}

TEST_F(BeeperTest, HigherPriorityWinsAndTheBestRequestedContinuousPatternResumes) {
  m_beeper.SetEnabled(CBeeper::eOnGrade, true);
  EXPECT_EQ(Sent(), (std::vector<int>{0}));  // nothing requested: the buzzer is told to be quiet
  m_beeper.PlayBeep(CBeeper::eOnGrade);
  m_beeper.PlayBeep(CBeeper::eEnterAvoidanceZone);  // priority 2 over 1
  m_beeper.PlayBeep(CBeeper::eOnGrade);             // outranked: dropped
  m_beeper.StopRepeating(CBeeper::eEnterAvoidanceZone);
  EXPECT_EQ(Sent(), (std::vector<int>{0xFFFF, 0xFC07, 0xFFFF}));

  // A one-shot of priority 7 holds the buzzer for 8 x 200 + 100 ms against priority 6.
  m_beeper.PlayBeep(CBeeper::eEnterWarningZone);
  m_clock.Advance(1700);
  m_beeper.PlayBeep(CBeeper::eMessageAppears);
  m_clock.Advance(1);
  m_beeper.CheckOneShotFinished();  // on grade is still requested: it comes back
  m_beeper.PlayBeep(CBeeper::eMessageAppears);
  EXPECT_EQ(Sent(), (std::vector<int>{0x03FC, 0xFFFF, 0x03FC}));
  EXPECT_EQ(m_beeper.GetCurrentPattern(), CBeeper::eMessageAppears);

  // Group switches and indexes past the table never sound.
  m_beeper.PlayBeep(CBeeper::eWarningMessages);
  m_beeper.PlayBeep(CBeeper::eNoBeep);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(BeeperTest, GroupsSwitchTheirMembersAndOnlyFreeEntriesCanBeSwitched) {
  m_beeper.SetEnabled(CBeeper::eMessageAppears, false);  // a member: no effect
  EXPECT_TRUE(m_beeper.IsEnabled(CBeeper::eMessageAppears));
  m_beeper.SetEnabled(CBeeper::eWarningMessages, false);
  EXPECT_FALSE(m_beeper.IsEnabled(CBeeper::eMessageAppears));
  EXPECT_FALSE(m_beeper.IsEnabled(CBeeper::eMessageDisappears));
  m_beeper.SetEnabled(CBeeper::eAvoidanceZones, false);  // not switchable
  EXPECT_TRUE(m_beeper.IsEnabled(CBeeper::eEnterAvoidanceZone));
  EXPECT_EQ(m_beeper.GetGroup(CBeeper::eNoAvoid), CBeeper::eAvoidanceZones);
  EXPECT_FALSE(m_beeper.IsEnabled(CBeeper::eNoBeep));
}

TEST_F(BeeperTest, VolumeCyclesThroughThreeLevels) {
  EXPECT_EQ(m_beeper.CycleVolume(), 35);
  EXPECT_EQ(m_beeper.CycleVolume(), 69);
  EXPECT_EQ(m_beeper.CycleVolume(), 1);
}

}  // namespace
