// Measure mode headless on the program's resources, machine positions published as the position
// calculation would: all 0 before Origin, the worked example of 1 m across and 0.1 m up, "N/A" on
// a lost position with the main window told, and Save Slope adding a slope memory.

#include "Kelvor/dialogs/sensors/MeasureModeDialog.h"

#include <cmath>
#include <string>
#include <vector>

#include "Kelvor/dialogs/setup/testing/SetupDialogTest.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "host/testing/ScreenReference.h"
#include "host/user/UserHost.h"
#include "settings/AppSettings.h"

namespace MeasureModeDialog {
namespace {

using setup::testing::CModalScript;
using ui::testing::ControlText;
using Dialog = CMeasureModeDialog;

// Each test hands Run a callback that drives the open dialog by softkeys and published positions,
// then reads the texts back from its controls.
class MeasureModeDialogTest : public setup::testing::CSetupDialogTest {
 protected:
  // The expected texts rest on the units chosen here: distances read as metres with three decimals
  // and a slope as a percentage, so 0.1 m up over 1 m across reads 10.0.
  void SetUp() override {
    // The action message's two fonts.
    SetFontFromSpec(5, "Tahoma:16:1:0:0");
    SetFontFromSpec(6, "Tahoma:12:0:0:0");
    DeclareVerticalGuidanceSettingsKeys();
    SetDistanceUnits(1);
    store::CKeyID<int> grade;
    // Asserted because setting the value below needs a key that was found.
    ASSERT_TRUE(grade.Find(store::GetAppSettings(), "Display.Units.Grade"));
    grade.SetValue(1, nullptr);
  }
  // The bucket tip at the point; the bucket pin 0.5 m behind and above it.
  void Position(const C3DCoord& tip, bool good = true) {
    // The record takes its time from the driven clock, so positions follow the time the test has
    // set.
    auto position = std::make_shared<CExcavatorMachinePosition>(m_timers.Now(), 2);
    position->CentrePosition = tip;
    // The offsets 0.3 and 0.4 give the 0.5 m as a 3-4-5 triangle. x is left as it is, so tip and
    // pin lie in one y-z plane.
    position->BucketPivotPosition = {tip.x, tip.y - 0.3, tip.z + 0.4};
    auto status = std::make_shared<CMachinePositionStatus>();
    status->SetAccuracy(good ? 4 : 1, good ? 5 : 1);
    position->SetStatus(status);
    (new CMessage<CMachinePosition>(std::shared_ptr<const CMachinePosition>(std::move(position))))->Publish();
    // The tests read the controls as soon as this method returns, so the published position has to
    // reach the dialog here.
    ui::testing::CDrivenWindowTimers::PumpUntil([] { return true; });
  }
  // The order is slope, horizontal distance, slope distance, height; the tests index the result by
  // it, with [0] for the slope and [1] for the horizontal distance.
  static std::vector<std::string> Values(Dialog& d) {
    std::vector<std::string> values;
    for (int id : {Dialog::kSlope, Dialog::kHorizontal, Dialog::kSlopeDistance, Dialog::kHeight})
      values.push_back(ControlText(d.m_hWnd, id));
    return values;
  }
  // The saved-slope message outlives the dialog for the rest of its minimum time.
  void TearDown() override {
    // The timers have to run out first, since a message window still waiting for its time would
    // keep the window count above the starting number.
    EXPECT_TRUE(m_timers.AdvanceUntilNoneScheduled(100));
    EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([this] { return host::CountLiveWindows() <= m_nWindows; }));
  }
  ui::testing::CDrivenWindowTimers m_timers;
  // Records the callback's arguments in call order, so a test can check entering and leaving the
  // lost state as one sequence.
  std::vector<bool> m_lost;
  // Counted after the base class is constructed and before SetUp and the dialog, so windows that
  // already exist then are not taken for leftovers.
  size_t m_nWindows = host::CountLiveWindows();
};

TEST_F(MeasureModeDialogTest, TheWorkedExampleFromTheOriginAndSaveSlope) {
  Dialog dialog([this](bool lost) { m_lost.push_back(lost); });
  const CVerticalGuidanceSettings settings;
  std::vector<double> before;
  // The list may hold memories already, so the test compares with its earlier size instead of a
  // fixed count.
  settings.GetSlopeMemories(&before);
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          Position({0, 5, 2});
                          EXPECT_EQ(Values(d), (std::vector<std::string>{"0.0", "0.000", "0.000", "0.000"}));
                          EXPECT_FALSE(d.HasSaveSlopeKey());
                          EXPECT_EQ(CModalScript::SoftkeyCaption(1), "Origin");
                          // Softkey indices start at 0, so F2 is index 1, the "Origin" key checked
                          // above, and F6 further down is index 5.
                          CModalScript::Key(VK_F2);
                          Position({0, 6, 2.1});
                          // The horizontal distance is origin minus current, 5 - 6 = -1.000, while
                          // the height is current minus origin, 2.1 - 2 = 0.100. The slope
                          // distance is the root of 1 + 0.01, which rounds to 1.005.
                          EXPECT_EQ(Values(d), (std::vector<std::string>{"10.0", "-1.000", "1.005", "0.100"}));
                          EXPECT_TRUE(d.HasSaveSlopeKey());
                          EXPECT_EQ(CModalScript::SoftkeyCaption(5), "Save\nSlope");
                          CModalScript::Paint();
                          host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                                 "/kelvor/dialogs/measure_mode.png");
                          host::testing::ExpectNoCutTextOnScreen();  // the glyphs drawn as pictures
                          CModalScript::Key(VK_F6);
                          // Back within 1 cm of the origin: no slope to save.
                          Position({0, 5.005, 2.005});
                          // The step from the last point is 0.995 m, so the new point is taken;
                          // its distance from the origin is about 0.007 m, and that withdraws the
                          // key.
                          EXPECT_FALSE(d.HasSaveSlopeKey());
                          // The driven clock is moved on in steps of 200 until it passes 3000,
                          // with the pending messages handled between the steps.
                          ASSERT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] {
                            m_timers.Advance(200);
                            return m_timers.Now() > 3000;
                          }));
                          CModalScript::Key(VK_ESCAPE);
                        }),
            IDCANCEL);
  std::vector<double> after;
  settings.GetSlopeMemories(&after);
  // One press of F6 adds one memory, at the end of the list.
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_NEAR(after.back(), std::atan2(0.1, 1.0), 1e-6);  // as the memory list keeps it
  // The saved slope also becomes the selected memory.
  EXPECT_EQ(settings.GetCurrentSlopeMemoryIndex(), static_cast<int>(after.size()) - 1);
  // Without a lost position the callback is not called, not even with false on closing.
  EXPECT_TRUE(m_lost.empty());
}

// Before the first position there is no point to start from: Origin takes none.
TEST_F(MeasureModeDialogTest, OriginBeforeTheFirstPositionTakesNone) {
  Dialog dialog;
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          // The current point still holds its initial 0, 0, 0 here. Had F2 taken
                          // that as the origin, the next position would read 0 - 6 = -6.000
                          // across.
                          CModalScript::Key(VK_F2);
                          Position({0, 6, 2.1});
                          EXPECT_EQ(Values(d), (std::vector<std::string>{"0.0", "0.000", "0.000", "0.000"}));
                          // Now a good position has been seen, so the same key takes y = 6 and the
                          // next position reads 6 - 7 = -1.000.
                          CModalScript::Key(VK_F2);
                          Position({0, 7, 2.2});
                          EXPECT_EQ(Values(d)[1], "-1.000");
                          CModalScript::Key(VK_ESCAPE);
                        }),
            IDCANCEL);
}

TEST_F(MeasureModeDialogTest, ALostPositionShowsNotAvailableAndTellsTheMainWindow) {
  Dialog dialog([this](bool lost) { m_lost.push_back(lost); });
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          Position({0, 5, 2});
                          CModalScript::Key(VK_F2);
                          // The coordinates are as good as in the next step; the status alone
                          // makes the dialog show "N/A".
                          Position({0, 6, 2.1}, false);
                          EXPECT_EQ(Values(d), (std::vector<std::string>{"N/A", "N/A", "N/A", "N/A"}));
                          Position({0, 6, 2.1});
                          // The origin survives the loss: 5 - 6 is measured from the point taken
                          // before it.
                          EXPECT_EQ(Values(d)[1], "-1.000");
                          // Closes the dialog while the position is lost, which is the case where
                          // the main window must still be released.
                          Position({0, 6, 2.1}, false);
                          CModalScript::Key(VK_ESCAPE);
                        }),
            IDCANCEL);
  // Entered, left, entered, and left again as the dialog closed.
  EXPECT_EQ(m_lost, (std::vector<bool>{true, false, true, false}));
}

TEST_F(MeasureModeDialogTest, TheFocusKeyClearsTheOrigin) {
  Dialog dialog;
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          Position({0, 5, 2});
                          CModalScript::Key(VK_F2);
                          Position({0, 6, 2.1});
                          ASSERT_TRUE(d.HasSaveSlopeKey());
                          // Without an origin there is no slope to save, so the key goes and the
                          // slope falls from 10.0 back to 0.0.
                          CModalScript::Key(VK_F1);
                          EXPECT_FALSE(d.HasSaveSlopeKey());
                          EXPECT_EQ(Values(d)[0], "0.0");
                          CModalScript::Key(VK_ESCAPE);
                        }),
            IDCANCEL);
}

// A move under 1 cm in every component leaves the current point; the focus key names the blade.
TEST_F(MeasureModeDialogTest, AMoveUnderOneCentimetreChangesNothing) {
  Dialog dialog;
  EXPECT_EQ(Run<Dialog>(dialog,
                        [&](Dialog& d) {
                          Position({0, 5, 2});
                          CModalScript::Key(VK_F2);
                          // Each component moves by 0.009, under the threshold of 0.01, so the old
                          // point stays although the straight distance is about 0.016 m.
                          Position({0.009, 5.009, 2.009});
                          EXPECT_EQ(d.GetPoints().current.y, 5);
                          EXPECT_EQ(d.GetPoints().current.z, 2);
                          EXPECT_FALSE(d.HasSaveSlopeKey());
                          // One component past the threshold is enough. The point is now 0.011 m
                          // from the origin, which also brings the save key.
                          Position({0, 5.011, 2});
                          EXPECT_EQ(d.GetPoints().current.y, 5.011);
                          EXPECT_TRUE(d.HasSaveSlopeKey());
                          // rfind from position 0 returns 0 just when the caption starts with this
                          // text, so what follows the line break is left open.
                          EXPECT_EQ(CModalScript::SoftkeyCaption(0).rfind("Blade:\n", 0), 0u);
                          CModalScript::Key(VK_ESCAPE);
                        }),
            IDCANCEL);
}

}  // namespace
}  // namespace MeasureModeDialog
