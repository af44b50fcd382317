// The level view: the bar offsets and the bubble from pitch and roll (tables), the clamp and the
// missing values, and the view drawn headless at three attitudes.
#include "Kelvor/views/LevelView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "SharedLib/position/MachinePosition.h"
#include "host/gdi/Gdi.h"
#include "host/gdi/Screen.h"
#include "host/kernel/Event.h"
#include "host/resources/ResourceModule.h"
#include "host/testing/ScreenReference.h"
#include "host/testing/ScreenSize.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/testing/StoreValues.h"

namespace level {
namespace {

constexpr double kDegree = 0.017453292519943295;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

TEST(LevelGeometry, TheBarOffsetFollowsTheFullScaleAndStopsBeforeTheBarEnd) {
  struct Case {
    const char* m_pszName;
    double m_dValue;
    int m_nOffset;
  } cases[] = {
      {"0.1 rad", 0.1, 9},                     // trunc(70 / 0.7854 * 0.1 + 0.5)
      {"-0.1 rad", -0.1, -8},                  // the half rounds towards zero
      {"60 degrees stops", 60 * kDegree, 64},  // (140 - 10 - 1) / 2
      {"-90 degrees stops", -90 * kDegree, -64},
      {"missing", kNoValue, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(LevelBarOffset(140, 10, c.m_dValue), c.m_nOffset) << c.m_pszName;
}

TEST(LevelGeometry, AnglesAreClampedAndAnythingNotFiniteIsMissing) {
  EXPECT_DOUBLE_EQ(ClampLevelAngle(2.0), M_PI / 2);
  EXPECT_DOUBLE_EQ(ClampLevelAngle(-3.0), -M_PI / 2);
  EXPECT_DOUBLE_EQ(ClampLevelAngle(0.2), 0.2);
  EXPECT_EQ(ClampLevelAngle(kNoValue), kNoValue);
  for (double missing : {kNoValue, kNaN, kInfinity, -kInfinity}) {
    // Not a reading: it stays one that is not, and moves no bar.
    EXPECT_TRUE(IsMissing(ClampLevelAngle(missing))) << missing;
    EXPECT_EQ(LevelBarOffset(140, 10, missing), 0) << missing;
  }
}

TEST(LevelGeometry, TheBubbleMovesWithItsValuesAndStaysInsideTheLevel) {
  const RECT box{0, 0, 200, 200};  // centre (100, 100)
  POINT p{};
  ASSERT_TRUE(LevelBubbleCentre(box, 0, 0, 1.0, &p));
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 100);
  // Roll missing: only the pitch moves it, up for a positive pitch.
  ASSERT_TRUE(LevelBubbleCentre(box, 0.1, kNoValue, 1.0, &p));
  EXPECT_EQ(p.x, 100);
  EXPECT_LT(p.y, 100);
  // Beyond full scale it stops one bubble radius inside the edge.
  ASSERT_TRUE(LevelBubbleCentre(box, 0, 60 * kDegree, 1.0, &p));
  EXPECT_EQ(p.x, 190);
  EXPECT_EQ(p.y, 100);
  EXPECT_FALSE(LevelBubbleCentre(box, kNoValue, kNoValue, 1.0, &p));
  EXPECT_FALSE(LevelBubbleCentre(box, kNaN, kInfinity, 1.0, &p));
  // Either angle not finite: no bubble, as the values reach it through the artist's clamp too.
  const struct {
    double m_dPitch, m_dRoll;
  } unknown[] = {{kNaN, 0.1}, {0.1, kNaN}, {kInfinity, 0.1}, {0.1, -kInfinity}, {kNaN, kNoValue}};
  for (const auto& c : unknown) {
    EXPECT_FALSE(LevelBubbleCentre(box, c.m_dPitch, c.m_dRoll, 1.0, &p)) << c.m_dPitch << " " << c.m_dRoll;
    EXPECT_FALSE(LevelBubbleCentre(box, ClampLevelAngle(c.m_dPitch), ClampLevelAngle(c.m_dRoll), 1.0, &p))
        << c.m_dPitch << " " << c.m_dRoll;
  }
}

TEST(LevelGeometry, TheLayoutPlacesTheBarsBesideAndBelowTheLevel) {
  const SLevelLayout l = ComputeLevelLayout(0, 400, 200, 1.0);
  EXPECT_EQ(l.m_nVerticalRadius, 70);
  EXPECT_EQ(l.m_nHorizontalRadius, 70);
  EXPECT_EQ(l.m_nCentreX, 200);
  EXPECT_EQ(l.m_nCentreY, 84);
  EXPECT_EQ(l.m_anPitchBar[0], 280);  // cx + b + 10
  EXPECT_EQ(l.m_anPitchBar[3], 140);
  EXPECT_EQ(l.m_anRollBar[1], 164);  // cy + a + 10
  EXPECT_EQ(l.m_nCornerRadius, 9);
  EXPECT_EQ(l.m_nBarThickness, 13);
}

TEST(LevelGeometry, APitchAndItsNegativeReadTheSame) {
  EXPECT_EQ(CLevelArtist::FormatBarValue(0.1, 1), CLevelArtist::FormatBarValue(-0.1, 1));
  EXPECT_NE(CLevelArtist::FormatBarValue(0.1, 1), CLevelArtist::FormatBarValue(kNoValue, 1));
}

// The view on a 320 by 240 headless screen, with the program's strings (the slope symbols).
class LevelViewTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320, kHeight = 240;
  LevelViewTest() : m_screenSize(kWidth, kHeight) {
    m_hStart = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hControl = host::CreateScreenDC(POINT{0, 0}, nullptr);
    std::ifstream in(QUENRIX_PROGRAM_RESOURCES, std::ios::binary);
    const std::vector<char> bundle((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    m_pPreviousResources = host::GetCurrentResourceModule();
    host::SetCurrentResourceModule(host::CResourceModule::FromBundle(bundle.data(), bundle.size(), &error));
    EXPECT_TRUE(error.empty()) << error;
    // The bars read in percent with one decimal, whatever an earlier test left.
    store::CKeyID<int> units;
    if (!units.Find(store::GetAppSettings(), "Display.Units.Crossfall"))
      units.Initialise(store::GetAppSettings(), "Display.Units.Crossfall", store::MakeIntegerKeyAttributes(1, 0, 6));
    units.SetValue(1, nullptr);
  }
  ~LevelViewTest() override {
    host::SetCurrentResourceModule(m_pPreviousResources);
    host::DeleteScreenDC(m_hControl);
    CloseHandle(m_hStart);
  }

  CStoreValuesForTest m_storeValues;  // the units as they were afterwards
  std::shared_ptr<host::CResourceModule> m_pPreviousResources;

  host::testing::CScreenSizeForTest m_screenSize;
  HANDLE m_hStart;
  HDC m_hControl;
};

TEST_F(LevelViewTest, ThreeAttitudesAreDrawn) {
  CLevelView view(m_hStart);
  view.SetSize(kWidth, kHeight);
  ASSERT_TRUE(view.InitialiseCanvas());
  view.OnScreenWindowMessage(m_hControl, CRect(0, 0, kWidth, kHeight));
  CIntegerRect all;
  all.Set(0, 0, kWidth * 1000, kHeight * 1000);
  view.SetView(all);
  ASSERT_NE(view.GetArtist(), nullptr);
  struct Case {
    const char* m_pszPicture;
    double m_dPitch, m_dRoll;
  } cases[] = {
      {"level_flat.png", 0, 0},
      {"level_pitched_rolled.png", 0.1, -0.2},
      {"level_no_roll.png", 60 * kDegree, kNoValue},
  };
  for (const Case& c : cases) {
    auto position = std::make_shared<CMachinePosition>(0);
    position->MachinePitch = c.m_dPitch;
    position->MachineRoll = c.m_dRoll;
    view.ProcessMessage(std::shared_ptr<const CMachinePosition>(position));
    view.InvalidateCanvas(true);
    view.RedrawIfRequired();
    host::testing::ExpectScreenMatchesFileWithin(std::string(QUENRIX_TESTDATA_DIR) + "/views/" + c.m_pszPicture, 0);
  }
  SetEvent(m_hStart);
  view.Start();
  view.Die(10000);
}

}  // namespace
}  // namespace level
