// The paver lightbars on the driven tick with a recording lightbar line.

#include "Kavren/paver/PaverLightbar.h"

#include <gtest/gtest.h>

#include <vector>

#include "SharedLib/time/DrivenTickClock.h"

namespace kavren {
namespace {

// One recorded command. An all-off command is stored with mask 0, so a whole sequence of dark and
// lit commands can be compared with one vector comparison.
struct SFrame {
  BYTE address;
  DWORD mask;  // 0: all off
  bool operator==(const SFrame&) const = default;
};

class CRecordingLightbar : public CQM_LightbarInterface {
 public:
  bool Open() override { return true; }
  // Records no level, since the brightness list covers LED commands alone; m_levels can therefore
  // be shorter than m_frames.
  void AllOff(BYTE address, BYTE) override { m_frames.push_back({address, 0}); }
  bool SetLeds(BYTE address, BYTE level, DWORD mask) override {
    m_frames.push_back({address, mask});
    m_levels.push_back(level);
    return true;
  }
  bool SendUnitAddress(BYTE) override { return true; }
  // Empties the record as it returns it, so an expectation sees just the commands since the
  // previous Take. m_levels is not touched; a test that checks levels clears it itself.
  std::vector<SFrame> Take() { return std::exchange(m_frames, {}); }
  std::vector<SFrame> m_frames;
  std::vector<BYTE> m_levels;  // the brightness of each LED command
};

TEST(PaverLightbarPattern, CentrePairThenPairsTowardsOneEnd) {
  CLightbarSettings bar(33);
  bar.m_dThreshold = 0.01;
  struct SCase {
    double value;
    bool inverted;
    DWORD mask;
    bool flag;
  };
  // With a threshold of 0.01, values near 0 light bits 11 and 12 (0x1800). 0.005 adds bits 13 and
  // 14 (0x7800), while -0.005, or 0.005 on an inverted bar, adds bits 9 and 10 (0x1E00). 0.05 and
  // 0.09 both light bits 11 to 23, so the flag alone tells them apart. An absent value lights the
  // three LEDs at each end.
  const SCase cases[] = {
      {0.0, false, 0x1800, false},    {0.004, false, 0x1800, false}, {0.005, false, 0x7800, false},
      {-0.005, false, 0x1E00, false}, {0.005, true, 0x1E00, false},  {0.02, false, 0x1FF800, false},
      {0.05, false, 0xFFF800, false}, {0.09, false, 0xFFF800, true}, {kNoValue, false, 0xE00007, true},
  };
  for (const SCase& c : cases) {
    bar.m_bInverted = c.inverted;
    const CLightbarPattern p = GetLightbarPattern(bar, c.value);
    EXPECT_EQ(p.mask, c.mask) << c.value;
    EXPECT_EQ(p.absentOrFar, c.flag) << c.value;
  }
}

class PaverLightbarTest : public ::testing::Test {
 protected:
  PaverLightbarTest() {
    // The controller already holds these settings objects here, because the member initialisers
    // run before the constructor body.
    for (auto* bar : {m_left.get(), m_right.get(), m_centre.get()}) bar->m_dThreshold = 0.01;
  }
  // One tick is 100 ms of driven time, so Tick(90) covers 9 s and Tick(10) exactly 1 s.
  void Tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      m_clock.Advance(100);
      m_controller.Tick(m_clock.Now());
    }
  }
  void Navigation(double left, double right, double offset, bool valid = true) {
    auto m = std::make_shared<CNavigationParameters>();
    m->m_bValid = valid;
    m->m_dLeftEdgeHeight = left;
    m->m_dRightEdgeHeight = right;
    m->m_dOffLineDistance = offset;
    // Hands the values over at the current driven time; the tests then tick before they look for
    // the resulting commands.
    m_controller.OnNavigationParameters(m, m_clock.Now());
  }
  // Past the sweep, in guidance with all three values 0.
  void StartGuiding() {
    Tick(90);
    ASSERT_EQ(m_controller.GetState(), CLightbarController::eNoGuidance);
    Navigation(0, 0, 0);
    Tick();
    // Drops the sweep's commands and the first guidance patterns, so a test starts with an empty
    // record.
    m_bar.Take();
  }

  CDrivenTickClock m_clock{1000};
  CRecordingLightbar m_bar;
  std::shared_ptr<CLightbarSettings> m_left = std::make_shared<CLightbarSettings>(33);
  std::shared_ptr<CLightbarSettings> m_right = std::make_shared<CLightbarSettings>(35);
  std::shared_ptr<CLightbarSettings> m_centre = std::make_shared<CLightbarSettings>(34);
  // Declared last, since members are initialised in order of declaration and the controller is
  // built from the line and the three settings above.
  CLightbarController m_controller{m_bar, m_left, m_right, m_centre};
};

TEST_F(PaverLightbarTest, SweepRunsLeftCentreRightThenTheAllOnAllOffPicture) {
  Tick(90);
  std::vector<SFrame> lit;
  for (const SFrame& f : m_bar.Take())
    if (f.mask != 0) lit.push_back(f);
  ASSERT_EQ(lit.size(), 23u);
  EXPECT_EQ(lit[0], (SFrame{33, 0x7}));
  EXPECT_EQ(lit[6], (SFrame{33, 0xE00000}));
  EXPECT_EQ(lit[7], (SFrame{34, 0xE00000})) << "the centre runs the other way";
  EXPECT_EQ(lit[20], (SFrame{35, 0x7}));
  EXPECT_EQ(lit[21], (SFrame{254, 0xFFFFFF}));
  EXPECT_EQ(m_controller.GetState(), CLightbarController::eNoGuidance);
}

TEST_F(PaverLightbarTest, PatternsAreResentOnlyOnChange) {
  StartGuiding();
  Navigation(0, 0, 0);
  Tick(3);
  EXPECT_TRUE(m_bar.Take().empty()) << "unchanged values";
  Navigation(5e-10, 0, 0);
  Tick();
  EXPECT_TRUE(m_bar.Take().empty()) << "below 1e-9";
  Navigation(0.005, 0, 0);
  Tick();
  EXPECT_EQ(m_bar.Take(), (std::vector<SFrame>{{33, 0x7800}, {35, 0x1800}})) << "both sides, not the centre";
  // Only the third value differs from the message before, so the centre bar alone is sent again.
  Navigation(0.005, 0, -0.005);
  Tick();
  EXPECT_EQ(m_bar.Take(), (std::vector<SFrame>{{34, 0x1E00}}));
  Navigation(0.005, 0, -0.005, false);
  Tick();
  EXPECT_EQ(m_controller.GetState(), CLightbarController::eNoGuidance);
  // Lost guidance gives one all-off command to address 254 instead of one for each bar.
  EXPECT_EQ(m_bar.Take(), (std::vector<SFrame>{{254, 0}}));
}

TEST_F(PaverLightbarTest, TestPictureAndBrightnessRequests) {
  StartGuiding();
  m_controller.SetTestPattern(true);
  Tick();
  EXPECT_EQ(m_bar.Take(), (std::vector<SFrame>{{33, 0xE00000}, {34, 0x38}, {35, 0x1C0}}));
  Navigation(0.02, 0.02, 0.02);
  Tick();
  EXPECT_TRUE(m_bar.Take().empty()) << "navigation does not leave the test picture";
  m_controller.SetTestPattern(false);
  EXPECT_EQ(m_controller.GetState(), CLightbarController::eNormalGuidance);
  // Discards what leaving the test picture sent, so the next expectation sees the brightness
  // request alone.
  m_bar.Take();
  m_controller.SetBrightnessPattern(false);
  EXPECT_EQ(m_bar.Take(), (std::vector<SFrame>{{254, 0}})) << "event 14 clears at once";
}

TEST_F(PaverLightbarTest, InvertedLightbarsShowTheMirroredTestPictureAndAChangeOf1e9Counts) {
  for (auto* bar : {m_left.get(), m_right.get(), m_centre.get()}) bar->m_bInverted = true;
  StartGuiding();
  Navigation(1e-9, 0, 0);  // a change of exactly 1e-9 resends both sides
  Tick();
  const std::vector<SFrame> sides = m_bar.Take();
  ASSERT_EQ(sides.size(), 2u);
  EXPECT_EQ(sides[0].address, 33);
  EXPECT_EQ(sides[1].address, 35);
  m_controller.SetTestPattern(true);
  Tick();
  // Bit n of the normal picture becomes bit 23 - n: bits 21 to 23 (0xE00000) turn into bits 0 to 2
  // (0x7), and bits 3 to 5 (0x38) into bits 18 to 20 (0x1C0000).
  EXPECT_EQ(m_bar.Take(), (std::vector<SFrame>{{33, 0x7}, {34, 0x1C0000}, {35, 0x38000}}));
  Tick(10);
  EXPECT_TRUE(m_bar.Take().empty()) << "1000 ms after the last send";
  Tick();
  EXPECT_EQ(m_bar.Take().size(), 3u) << "1100 ms: the test picture is sent again";
}

TEST_F(PaverLightbarTest, BrightnessResendsWhatIsShownAtTheNewLevel) {
  StartGuiding();
  Navigation(0.02, -0.02, 0.0);
  Tick();
  m_bar.Take();
  m_bar.m_levels.clear();
  // During guidance: the same patterns again, at the new level, without a navigation change.
  m_controller.SetBrightness(7);
  Tick();
  // Both sides come before the centre. The right bar's -0.02 gives bits 3 to 12, the mirror of the
  // left bar's bits 11 to 20.
  EXPECT_EQ(m_bar.Take(), (std::vector<SFrame>{{33, 0x1FF800}, {35, 0x1FF8}, {34, 0x1800}}));
  EXPECT_EQ(m_bar.m_levels, (std::vector<BYTE>{7, 7, 7}));
  Tick();
  EXPECT_TRUE(m_bar.Take().empty()) << "sent once";
  // In the other pictures: the picture again at once, not a second later.
  for (bool test : {true, false}) {
    if (test)
      m_controller.SetTestPattern(true);
    else
      m_controller.SetBrightnessPattern(true);
    Tick();
    m_bar.Take();
    m_bar.m_levels.clear();
    m_controller.SetBrightness(3);
    Tick();
    EXPECT_FALSE(m_bar.Take().empty()) << test;
    EXPECT_FALSE(m_bar.m_levels.empty());
    for (BYTE level : m_bar.m_levels) EXPECT_EQ(level, 3) << test;
    // The test picture must be left before the second pass, which asks for the brightness picture.
    if (test) m_controller.SetTestPattern(false);
  }
}

TEST_F(PaverLightbarTest, SilentEngineShowsAbsentNotTheLastGuidance) {
  StartGuiding();
  Navigation(0.005, 0.005, 0.005);
  Tick();
  m_bar.Take();
  // No navigation for more than a second: every lightbar shows the absent picture (or is dark
  // in the blink's off phase), never the old deviation.
  Tick(11);
  const std::vector<SFrame> frames = m_bar.Take();
  ASSERT_EQ(frames.size(), 3u);
  for (const SFrame& f : frames) EXPECT_TRUE(f.mask == 0 || f.mask == 0xE00007) << int(f.address);
  Tick(5);
  EXPECT_TRUE(m_bar.Take().empty()) << "sent once";
  // The same values as before the silence, yet all three bars must be sent again because the
  // absent picture replaced them.
  Navigation(0.005, 0.005, 0.005);
  Tick();
  EXPECT_EQ(m_bar.Take().size(), 3u) << "guidance back";
}

}  // namespace
}  // namespace kavren
