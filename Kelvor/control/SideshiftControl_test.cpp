// The sideshift state codes a 3D grader hands to the controls state, on the driven tick.

#include "Kelvor/control/SideshiftControl.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr DWORD kStart = 50000;

class SideshiftControlTest : public ::testing::Test {
 protected:
  std::vector<DWORD> m_sent;
  CSideshiftControl m_control{[this](DWORD code) { m_sent.push_back(code); }, kStart};
};

TEST_F(SideshiftControlTest, OnlyAChangedCodeIsSentAndOldGuidanceReadsTooOld) {
  DWORD now = kStart;
  for (int i = 0; i < 5; ++i, now += 100) m_control.OnGuidance(64000, now, now, true);
  EXPECT_TRUE(m_sent.empty());  // already 64000

  m_control.OnGuidance(64000, now - 601, now, true);  // stamped 601 ms ago
  m_control.OnGuidance(64003, now - 700, now, true);  // any code of an old message reads too old
  m_control.OnCycle(now, true);
  EXPECT_EQ(m_sent, (std::vector<DWORD>{64002}));

  m_control.OnGuidance(64000, now - 600, now, true);  // 600 ms is still fresh
  m_control.OnGuidance(64004, 0, now, true);          // no stamp: as of now
  EXPECT_EQ(m_sent, (std::vector<DWORD>{64002, 64000, 64004}));
}

TEST_F(SideshiftControlTest, GuidanceThatStopsSendsTooOldOnceOnTheCycle) {
  m_control.OnGuidance(64001, kStart, kStart, true);
  DWORD now = kStart;
  for (; now <= kStart + 600; now += 100) m_control.OnCycle(now, true);
  EXPECT_EQ(m_sent, (std::vector<DWORD>{64001}));
  for (int i = 0; i < 5; ++i, now += 100) m_control.OnCycle(now, true);
  EXPECT_EQ(m_sent, (std::vector<DWORD>{64001, 64002}));
  EXPECT_EQ(m_control.GetCommand(), 64002u);

  // No guidance at all since the start also reads too old; the tick may wrap meanwhile.
  m_sent.clear();
  CSideshiftControl wrapping([this](DWORD code) { m_sent.push_back(code); }, 0xFFFFFF00u);
  wrapping.OnCycle(0xFFFFFF00u + 600, true);
  EXPECT_TRUE(m_sent.empty());
  wrapping.OnCycle(0xFFFFFF00u + 601, true);
  EXPECT_EQ(m_sent, (std::vector<DWORD>{64002}));
}

TEST_F(SideshiftControlTest, SwitchingOffAlwaysSends64000AndControlsOffChangeNothing) {
  EXPECT_TRUE(m_control.OnSwitch(true, false));
  EXPECT_TRUE(m_control.OnSwitch(true, false));
  EXPECT_EQ(m_sent, (std::vector<DWORD>{64000, 64000}));  // also when 64000 was stored

  m_sent.clear();
  m_control.OnGuidance(64005, kStart, kStart, false);
  m_control.OnCycle(kStart + 5000, false);
  EXPECT_TRUE(m_control.OnSwitch(true, true));
  EXPECT_TRUE(m_sent.empty());
  EXPECT_EQ(m_control.GetCommand(), 64000u);

  // Not configured: the switch does not apply and sends nothing.
  EXPECT_FALSE(m_control.OnSwitch(false, false));
  EXPECT_TRUE(m_sent.empty());
}

}  // namespace
