// The total-station diagnostics sheet: the texts of the tracking instrument's record on its three
// pages, "N/A" before the first record, and one page on the screen.

#include <gtest/gtest.h>

#include <string>

#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "Kelvor/dialogs/diagnostics/KelvorOperatorQYJDiagnosticsDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "devices/framework/Request.h"
#include "host/testing/ScreenReference.h"

namespace diagnostics {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using ui::testing::FrontControlText;
using Sheet = CKelvorOperatorQYJDiagnosticsDialog;

// Null when no sheet is in front or it is of another class, so the steps can use it as a condition
// while the dialog is still opening.
Sheet* Front() { return dynamic_cast<Sheet*>(CModalScript::FrontSheet()); }

// A record with a valid value in each field the pages format. The tests below expect texts worked
// out from these figures, so a change here has to be carried over to them.
std::shared_ptr<CQYJInfo> Record() {
  auto info = std::make_shared<CQYJInfo>();
  info->m_dTargetX = 1000.25;
  info->m_dTargetY = 2000.5;
  info->m_dTargetZ = 100.125;
  info->m_dDistance = 25.0;
  // A quarter turn in radians, expected on the page as 90.0000 degrees.
  info->m_dHorizontal = 3.141592653589793 / 2;
  info->m_dZenith = 3.141592653589793 / 4;
  info->m_dwStatus = 0x45;
  info->m_bInFullSearchWindow = true;
  info->m_station.m_dPrismConstant = -0.035;
  info->m_station.m_dX = 990;
  info->m_station.m_dY = 1990;
  info->m_station.m_dZ = 99;
  info->m_station.m_nLevelStatus = 2;
  info->m_station.m_dScaleFactor = 0.99996;
  info->m_station.m_dInstrumentHeight = 1.5;
  // The tab checks the cleaning of names: the station title must read "QYJ ST1".
  info->m_station.m_strId = "ST\t1";
  // Lies 3 in X and 4 in Y from the station at the same height, so distance and direction have
  // round, known results.
  info->m_dReferenceX = 993;
  info->m_dReferenceY = 1994;
  info->m_dReferenceZ = 99;
  info->m_strReferenceId = "BS2";
  return info;
}

class OperatorQYJDiagnosticsTest : public ::testing::Test {
 protected:
  explicit OperatorQYJDiagnosticsTest(LONG screenType = 2) : m_screen(screenType) {}
  // The script has to exist before the dialog runs, because the call returns only after the modal
  // dialog closes. The last step therefore closes it with Esc.
  void Run(std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    RunTotalStationDiagnostics(true, m_screen.GetWindow());
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
  }
  // Publishes the record as a pointer to const, the type the sheet's ProcessMessage takes.
  static void Publish(std::shared_ptr<CQYJInfo> info) {
    (new CMessage<CQYJInfo>(std::shared_ptr<const CQYJInfo>(std::move(info))))->Publish();
  }

  // Declared first, so it is built before the other fixtures and destroyed after them; its window
  // is the parent of the dialog.
  ui::testing::CToolkitScreen m_screen;
  CMachineTestRegistry m_registry{25};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
};

class OperatorQYJDiagnosticsLargeScreenTest : public OperatorQYJDiagnosticsTest {
 protected:
  // Screen type 3 goes with the 800x480 reference picture, the default type 2 with the 480x272
  // one.
  OperatorQYJDiagnosticsLargeScreenTest() : OperatorQYJDiagnosticsTest(3) {}
};

TEST_F(OperatorQYJDiagnosticsTest, TrackingFlagsReadAsTheirStrongestState) {
  // Pairs that test precedence: 0x4D has the not-level bit but still tracks, 0x28 puts not level
  // ahead of searching, and 0x25 lacks 0x40, so it reads as searching. 0x40 and 0x41 match no test
  // and appear as numbers.
  const std::pair<DWORD, std::string> cases[] = {{0, "No Signal"},        {0x45, "Tracking"},      {0x4D, "Tracking"},
                                                 {0x0C, "QYJ not level"}, {0x24, "Auto Search"},   {0x04, "Servo On"},
                                                 {0x40, "0x40"},          {0x28, "QYJ not level"}, {0x41, "0x41"},
                                                 {0xFF, "Tracking"},      {0x25, "Auto Search"}};
  for (const auto& [flags, text] : cases) EXPECT_EQ(Sheet::TrackingText(flags), text) << flags;
}

// Every text reads "N/A" until the instrument's first record, which then fills all three pages.
// The sheet sends nothing.
TEST_F(OperatorQYJDiagnosticsTest, TheRecordFillsThePagesAndNothingBeforeIt) {
  // Set up before the dialog opens, so the count checked at the end covers its whole life.
  CPublishedMessages<CRequest> requests;
  Run({{"the target page is up", [] { return Front() && CModalScript::FrontPage<CQYJTargetDiagnosticsPage>(); },
        [] {
          for (const std::string& text : Front()->GetTargetPage().m_texts) EXPECT_EQ(text, "N/A");
          for (const std::string& text : Front()->GetStationPage().m_texts) EXPECT_EQ(text, "N/A");
          for (const std::string& text : Front()->GetBacksightPage().m_texts) EXPECT_EQ(text, "N/A");
          EXPECT_EQ(Front()->GetStationPage().m_strTitle, "QYJ");
          // Reads the control itself, whereas the loops above read the texts held by the pages.
          EXPECT_EQ(FrontControlText(20152), "N/A");
          Publish(Record());
        }},
       {"the record shows", [] { return FrontControlText(20152) == "Tracking"; },
        [] {
          EXPECT_EQ(FrontControlText(20142), "2000.500 m");
          EXPECT_EQ(FrontControlText(20143), "1000.250 m");
          EXPECT_EQ(FrontControlText(20150), "90.0000\xC2\xB0");
          EXPECT_EQ(FrontControlText(20153), "Inside");
          EXPECT_EQ(FrontControlText(20154), "-35");
          EXPECT_EQ(FrontControlText(20174), "mm");
          // Paints the new texts before the screen is compared with the picture.
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                 "/dialogs/diagnostics/total_station_target_480x272.png");
          // F2 moves to the station page and F3, further down, to the backsight page; the next
          // step's condition waits for the change.
          CModalScript::Key(VK_F2);
        }},
       {"the station page", [] { return CModalScript::FrontPage<CQYJStationDiagnosticsPage>() != nullptr; },
        [] {
          EXPECT_EQ(FrontControlText(CQYJDiagnosticsPage::kGroup), "QYJ ST1");
          EXPECT_EQ(FrontControlText(20157), "OK");
          // 0.99996 rounds up at four decimals.
          EXPECT_EQ(FrontControlText(20158), "1.0000");
          EXPECT_EQ(FrontControlText(20159), "1.500 m");
          EXPECT_EQ(FrontControlText(20164), "N/A");
          CModalScript::Key(VK_F3);
        }},
       {"the backsight page", [] { return CModalScript::FrontPage<CQYJBacksightDiagnosticsPage>() != nullptr; },
        [] {
          EXPECT_EQ(FrontControlText(CQYJDiagnosticsPage::kGroup), "QYJ Backsight BS2");
          // The square root of 3 * 3 + 4 * 4 is 5.
          EXPECT_EQ(FrontControlText(20149), "5.000 m");
          // atan2(3, 4) in degrees, measured from the Y axis.
          EXPECT_EQ(FrontControlText(20150), "36.8699\xC2\xB0");
          CModalScript::Key(VK_ESCAPE);
        }}});
  EXPECT_EQ(requests.Count(), 0u);
}

TEST_F(OperatorQYJDiagnosticsLargeScreenTest, TheTargetPageOnTheLargeScreen) {
  Run({{"the target page is up", [] { return Front() && CModalScript::FrontPage<CQYJTargetDiagnosticsPage>(); },
        [] { Publish(Record()); }},
       {"the record shows", [] { return FrontControlText(20152) == "Tracking"; },
        [] {
          // Waits for "Tracking" in the step's condition, so the picture shows the record and not
          // the earlier texts.
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                 "/dialogs/diagnostics/total_station_target_800x480.png");
          CModalScript::Key(VK_ESCAPE);
        }}});
}

}  // namespace
}  // namespace diagnostics
