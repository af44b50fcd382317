#include "Kelvor/wizard/SystemTypeSwitch.h"

#include <gtest/gtest.h>

#include "SharedLib/testing/TraceCapture.h"

#include <string>
#include <vector>

namespace {

// The menu as the switch sees it: the timers are flags the test fires by hand.
class CFakeSwitchHost : public CSystemTypeSwitchHost {
 public:
  int GetCurrentSystemType() override { return m_nCurrent; }
  std::vector<int> GetSwitchTypes() override { return m_types; }
  bool DeviceSetDiffers(int) override { return m_bDevicesDiffer; }
  std::string GetSystemTypeName(int type) override { return "T" + std::to_string(type); }
  void ShowProposal(const std::string& text) override { m_shown.push_back(text); }
  void ShowUpdating() override { m_bUpdatingShown = true; }
  void HideUpdating() override { m_bUpdatingShown = false; }
  void StartSwitchHoldTimer() override { m_bHoldTimer = true; }
  void StopSwitchHoldTimer() override { m_bHoldTimer = false; }
  void StartUpdatingTimer() override { m_bUpdatingTimer = true; }
  void StopUpdatingTimer() override { m_bUpdatingTimer = false; }
  void StartPressAndHoldTimer() override { m_bPressAndHold = true; }
  void CancelPressAndHoldTimer() override { m_bPressAndHold = false; }
  void ApplySystemType(int type) override {
    m_applied.push_back(type);
    m_nCurrent = type;
    if (m_pDuringApply) m_pDuringApply();
  }
  void RefreshAfterSwitch() override { ++m_nRefreshes; }
  void DiscardKeyInput() override {
    ++m_nDiscards;
    // The keys typed meanwhile arrive now, while the switch is busy.
    for (int i = 0; i < m_nKeysTypedDuringSwitch; ++i) {
      m_pSwitch->OnKeyPressed();
      m_pSwitch->OnKeyReleased();
    }
  }
  int RunFavouriteModes(int* choice) override {
    *choice = m_nFavouriteChoice;
    return m_nFavouriteResult;
  }

  int m_nCurrent = 3;
  std::vector<int> m_types{1, 3, 8, 27};
  bool m_bDevicesDiffer = false;
  std::vector<std::string> m_shown;
  std::vector<int> m_applied;
  bool m_bUpdatingShown = false, m_bHoldTimer = false, m_bUpdatingTimer = false, m_bPressAndHold = false;
  int m_nRefreshes = 0, m_nDiscards = 0, m_nKeysTypedDuringSwitch = 0;
  int m_nFavouriteChoice = 46, m_nFavouriteResult = 2;
  std::function<void()> m_pDuringApply;
  CSystemTypeSwitch* m_pSwitch = nullptr;
};

class SystemTypeSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override { m_host.m_pSwitch = &m_switch; }
  void Press() {
    m_switch.OnKeyPressed();
    m_switch.OnKeyReleased();
  }
  CFakeSwitchHost m_host;
  CSystemTypeSwitch m_switch{m_host};
};

// The next type: the one after the current, the first after the last or for a type not in the
// list, none for an empty list; each answer is logged with the two names.
TEST_F(SystemTypeSwitchTest, TheNextTypeWrapsAndAnEmptyListGivesNone) {
  CTraceCapture trace;
  struct Case {
    std::vector<int> types;
    int current, next;
  };
  for (const Case& c :
       {Case{{1, 3, 8}, 3, 8}, Case{{1, 3, 8}, 8, 1}, Case{{1, 3, 8}, 5, 1}, Case{{}, 3, 46}, Case{{3}, 3, 3}})
    EXPECT_EQ(m_switch.GetNextSwitchSystemType(c.types, c.current), c.next) << c.current;
  EXPECT_TRUE(trace.Contains("2D/3D Switch: Old T8, New T1"));
}

// Pressing the key while a proposal is shown holds the proposal back until the key is let go.
TEST_F(SystemTypeSwitchTest, APressHoldsTheShownProposalBack) {
  Press();
  ASSERT_EQ(m_switch.GetState(), CSystemTypeSwitch::eProposalShown);
  m_switch.OnKeyPressed();
  EXPECT_FALSE(m_host.m_bHoldTimer);
  EXPECT_TRUE(m_host.m_bPressAndHold);
  m_switch.OnKeyReleased();
  EXPECT_FALSE(m_host.m_bPressAndHold);
  EXPECT_TRUE(m_host.m_bHoldTimer);
  EXPECT_TRUE(m_host.m_applied.empty());
}

TEST_F(SystemTypeSwitchTest, RepeatedPressesCycleTheProposalAndOnlyTheLastIsApplied) {
  Press();
  Press();
  EXPECT_TRUE(m_host.m_bHoldTimer);
  // Holding the key down stops the proposal from being applied meanwhile.
  m_switch.OnKeyPressed();
  EXPECT_FALSE(m_host.m_bHoldTimer);
  m_switch.OnKeyReleased();
  // 8, 27, then wrapping to 1.
  EXPECT_EQ(m_host.m_shown, (std::vector<std::string>{"T8", "T27", "T1"}));
  EXPECT_TRUE(m_host.m_applied.empty());
  EXPECT_TRUE(m_host.m_bHoldTimer);
  EXPECT_EQ(m_switch.GetState(), CSystemTypeSwitch::eProposalShown);

  m_switch.OnSwitchHoldTimer();  // 1500 ms without a press
  EXPECT_EQ(m_host.m_applied, std::vector<int>{1});
  EXPECT_TRUE(m_host.m_bUpdatingShown);
  EXPECT_EQ(m_switch.GetState(), CSystemTypeSwitch::eWaitingAfterUpdating);
  m_switch.OnSwitchHoldTimer();  // a stale expiry applies nothing more
  EXPECT_EQ(m_host.m_applied.size(), 1u);
  Press();  // ignored until "Updating" has gone
  EXPECT_EQ(m_host.m_shown.size(), 3u);
  m_switch.OnUpdatingTimer();
  EXPECT_FALSE(m_host.m_bUpdatingShown);
  EXPECT_EQ(m_switch.GetState(), CSystemTypeSwitch::eIdle);
}

TEST_F(SystemTypeSwitchTest, KeysTypedDuringASwitchAreDiscarded) {
  m_host.m_nKeysTypedDuringSwitch = 3;
  Press();
  m_switch.OnSwitchHoldTimer();
  EXPECT_EQ(m_host.m_applied, std::vector<int>{8});
  EXPECT_EQ(m_host.m_nDiscards, 1);
  EXPECT_EQ(m_host.m_shown.size(), 1u);  // no proposal from the discarded keys
  EXPECT_FALSE(m_switch.IsBusy());
}

TEST_F(SystemTypeSwitchTest, TheUpdatingTimerFiringDuringTheSwitchEndsItIdle) {
  m_host.m_pDuringApply = [this] { m_switch.OnUpdatingTimer(); };
  Press();
  m_switch.OnSwitchHoldTimer();
  EXPECT_EQ(m_switch.GetState(), CSystemTypeSwitch::eIdle);
  EXPECT_EQ(m_host.m_nDiscards, 0);
}

TEST_F(SystemTypeSwitchTest, AOneEntryListReappliesOnlyWhenTheDevicesDiffer) {
  m_host.m_types = {3};
  Press();
  EXPECT_TRUE(m_host.m_applied.empty());
  EXPECT_TRUE(m_host.m_shown.empty());
  EXPECT_EQ(m_host.m_nRefreshes, 1);
  m_switch.OnUpdatingTimer();
  m_host.m_bDevicesDiffer = true;
  Press();
  EXPECT_EQ(m_host.m_applied, std::vector<int>{3});
}

TEST_F(SystemTypeSwitchTest, AnEmptyListShowsUpdatingOnly) {
  m_host.m_types = {};
  Press();
  EXPECT_EQ(m_switch.GetShownSystemType(), kNoSystemTypeCode);
  EXPECT_TRUE(m_host.m_bUpdatingShown);
  EXPECT_TRUE(m_host.m_applied.empty());
  EXPECT_EQ(m_switch.GetState(), CSystemTypeSwitch::eWaitingAfterUpdating);
}

TEST_F(SystemTypeSwitchTest, PressAndHoldOpensTheFavouritesAndSwitchesOnOK) {
  m_switch.OnKeyPressed();
  m_switch.OnPressAndHold();  // cancelled: nothing switches
  m_switch.OnKeyReleased();   // not a short press
  EXPECT_TRUE(m_host.m_applied.empty());
  EXPECT_TRUE(m_host.m_shown.empty());
  EXPECT_EQ(m_switch.GetState(), CSystemTypeSwitch::eIdle);
  m_host.m_nFavouriteResult = 1;
  m_host.m_nFavouriteChoice = 27;
  m_switch.OnKeyPressed();
  m_switch.OnPressAndHold();
  m_switch.OnKeyReleased();
  EXPECT_EQ(m_host.m_applied, std::vector<int>{27});
  EXPECT_EQ(m_switch.GetState(), CSystemTypeSwitch::eIdle);
}

}  // namespace
