/*
 * Checks that the window's lines follow the settings keys, and compares a painted ten-line screen
 * with a stored picture. SetLines writes the keys of one screen and Names reads the resulting
 * lines back from the window. The values shown come from messages that KeepAsLatest puts in place,
 * so a test has to set these before it paints.
 */
#include "Kavren/runscreen/KavrenInformationDisplayWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/runscreen/InfoScreenLines.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "NavigationEngineLib/guidance/StationingAndOffset.h"
#include "SharedLib/testing/KeptMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/mfc/DC.h"
#include "host/testing/ScreenReference.h"

namespace kavren {
namespace {

class KavrenInformationDisplayWindowTest : public testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    CPavingStoreTest::SetUp();
    Keys().UnitsDistance.SetValue(1, nullptr);
  }
  // The kept messages are not locals of a test, so they are cleared here; otherwise the next test
  // would start with the values of this one.
  void TearDown() override {
    KeepAsLatest<C3DSolution>(nullptr);
    KeepAsLatest<CNavigationParameters>(nullptr);
    KeepAsLatest<CStationingAndOffset>(nullptr);
    CPavingStoreTest::TearDown();
  }
  // Writes every key of the screen's list: keys past the end of types get 0, so an empty list
  // clears the screen, and types beyond the number of keys are ignored.
  void SetLines(EInfoLineScreen screen, const std::vector<int>& types) {
    const CInfoLineList& keys = Keys().InfoLines[screen];
    for (size_t i = 0; i < keys.size(); ++i) keys[i].SetValue(i < types.size() ? types[i] : 0, nullptr);
  }
  static std::vector<std::string> Names(const CInformationDisplayWindow& window) {
    std::vector<std::string> names;
    for (size_t i = 0; i < window.GetLineCount(); ++i) names.push_back(window.GetLine(i)->GetName());
    return names;
  }

  CDrivenTickClock m_clock;
  ui::testing::CToolkitScreen m_screen{1};
};

TEST_F(KavrenInformationDisplayWindowTest, LinesFollowTheKeysAndAreMadeAgainOnChange14Only) {
  // The 0 in second place makes no line, so four entries give three lines and OffLineLine moves up
  // to index 1.
  SetLines(eInfoPlanView, {eStationLine, 0, eOffLineLine, eSpeedLine});
  CKavrenInformationDisplayWindow window(0, Keys().InfoLines[eInfoPlanView]);
  EXPECT_EQ(Names(window), (std::vector<std::string>{"StationLine", "OffLineLine", "SpeedLine"}));

  SetLines(eInfoPlanView, {eStationLine, eNorthingLine, eOffLineLine});
  // The keys already hold the new types here, so index 1 still being OffLineLine shows that code
  // 15 did not read them again.
  window.OnInfoEvent(15);  // units only: the lines stay
  EXPECT_EQ(window.GetLineCount(), 3u);
  EXPECT_EQ(window.GetLine(1)->GetName(), "OffLineLine");
  // Holding the old line keeps its address in use, so a new line cannot land on it and make the
  // comparison below fail by chance.
  const std::shared_ptr<CInfoScreenDisplayLine> kept = window.GetLine(0);
  window.OnInfoEvent(CKavrenInformationDisplayWindow::kLinesChanged);
  EXPECT_EQ(Names(window), (std::vector<std::string>{"StationLine", "CNorthingLine", "OffLineLine"}));
  EXPECT_NE(window.GetLine(0), kept);  // made again, even where the type stayed
  SetLines(eInfoPlanView, {});
  window.OnInfoEvent(CKavrenInformationDisplayWindow::kLinesChanged);
  EXPECT_EQ(window.GetLineCount(), 0u);
}

// The first information screen of a paver with guidance, at the smallest screen size.
TEST_F(KavrenInformationDisplayWindowTest, TenLinesOfAPaverWithGuidance) {
  Keys().MachineType.SetValue(ePaver, nullptr);
  Keys().PaverMastSelected.SetValue(1, nullptr);
  Keys().LightbarVerticalThreshold.SetValue(0.01, nullptr);
  Keys().UnitsSpeed.SetValue(1, nullptr);
  Keys().UnitsStation.SetValue(0, nullptr);
  Keys().UnitsCrossfall.SetValue(1, nullptr);
  auto solution = std::make_shared<C3DSolution>();
  solution->m_points[4] = C3DCoord{512345.678, 6123456.789, 101.234};
  solution->m_dHeading = 1.2;
  solution->m_dSpeed = 0.08;
  solution->m_frames.resize(1);
  solution->m_frames[0].m_xAxis = C3DCoord{1, 0, -0.025};
  KeepAsLatest<C3DSolution>(solution);
  auto guidance = std::make_shared<CNavigationParameters>();
  guidance->m_bValid = true;
  guidance->m_dOffLineDistance = 0.034;
  guidance->m_dLeftEdgeHeight = 0.015;
  guidance->m_dRightEdgeHeight = -0.004;
  guidance->m_dDesignElevation = 101.219;
  KeepAsLatest<CNavigationParameters>(guidance);
  KeepAsLatest(std::make_shared<const CStationingAndOffset>(1250.0, -3.5, kNoValue, 0));
  SetLines(eInfoTextView1,
           {eNorthingLine, eEastingLine, eElevationLine, eStationLine, eOffLineLine, eLeftRaiseLowerLine,
            eRightRaiseLowerLine, eDesignElevationLine, eCrossSlopeLine, eSpeedLine});

  CKavrenInformationDisplayWindow window(5, Keys().InfoLines[eInfoTextView1]);
  ASSERT_EQ(window.GetLineCount(), 10u);
  window.OnSize(480, 234);
  CDC* dc = CDC::FromHandle(::GetDC(nullptr));
  window.Paint(dc, CRect());
  ::ReleaseDC(nullptr, dc->GetSafeHdc());
  host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) + "/kavren/runscreen/info-paver.png");
  // Index 4 is eOffLineLine, fed by the off-line distance of 0.034. Index 5 is
  // eLeftRaiseLowerLine, where a left edge height of +0.015 gives the label "Lower".
  EXPECT_EQ(window.GetLine(4)->GetValue(), "0.034");
  EXPECT_EQ(window.GetLine(5)->GetLabel(), "Lower Left");
}

}  // namespace
}  // namespace kavren
