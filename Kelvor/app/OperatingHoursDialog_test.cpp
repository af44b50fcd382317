// The guidance-hours screen over the program's real counter file: the counters in hours, only the
// total without automatic control, a change of the file shown at the next 10 s refresh, and a bad
// file read as zero everywhere.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Kelvor/app/ToolDialogs.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "ShellLib/OperatingHoursMonitor.h"
#include "ShellLib/dialogs/OperatingHoursDialog.h"
#include "host/file/testing/TempRoot.h"
#include "host/testing/ScreenReference.h"

namespace {

using tools::COperatingHoursDialog;
using ui::testing::CModalScript;

const char* const kFile = "_Disk/Persist/OperatingHours.txt";

// The five values as shown (auto, inactive, manual, indicate, total), "-" for a hidden one.
std::vector<std::string> Shown(HWND dialog) {
  std::vector<std::string> texts;
  auto text = [&](int id) -> std::string {
    HWND control = ::GetDlgItem(dialog, id);
    // A control that is missing from the dialog reads the same as a hidden one, so "-" alone does
    // not prove that the control exists.
    if (!control || !::IsWindowVisible(control)) return "-";
    char buffer[32] = {};
    ::GetWindowText(control, buffer, sizeof buffer);
    return buffer;
  };
  for (int id : COperatingHoursDialog::kCounterValues) texts.push_back(text(id));
  texts.push_back(text(COperatingHoursDialog::kTotalValue));
  return texts;
}

// Runs the real dialog against a counter file in a temporary root, with window timers that the
// tests advance by hand. A test writes the counts first and then calls Run, which shows the screen
// modally and hands its window to the test's callback.
class OperatingHoursDialogTest : public host::testing::CTempRootTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because the folder and the monitor are both made on top
    // of what it prepares; TearDown undoes the steps in reverse.
    CTempRootTest::SetUp();
    MakeFolder("_Disk/Persist");
    m_monitor.emplace("\\_Disk\\Persist");  // the counter whose folder the screen reads
  }
  void TearDown() override {
    m_monitor.reset();
    CTempRootTest::TearDown();
  }
  void WriteCounts(const std::string& text) { WriteHost(kFile, text); }

  // Runs the screen; `look` sees it once it is up and showing its values.
  void Run(bool details, const std::function<void(HWND)>& look) {
    bool seen = false;
    // The script must exist before DoModal, which blocks until the dialog closes. Its single step
    // fires from inside the modal loop once the sheet is visible, runs the callback and presses
    // Return, which ends the dialog with IDOK.
    CModalScript script({{"the hours",
                          [] {
                            auto* page = CModalScript::FrontPage<COperatingHoursDialog>();
                            return page && ::IsWindowVisible(page->GetDialogSheet().m_hWnd);
                          },
                          [&] {
                            seen = true;
                            look(CModalScript::FrontPage<COperatingHoursDialog>()->m_hWnd);
                            CModalScript::Key(VK_RETURN);
                          }}});
    COperatingHoursDialog dialog(details, tools::ReadOperatingMinutes, m_screen.GetWindow());
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(script.IsDone()) << script.GetStuckStep();
    EXPECT_TRUE(seen);
  }
  static void PaintAndCompare(const char* name) {
    int runs = 0;
    // The condition turns true on its fourth check, so the pump goes round a few times and pending
    // window work is handled before the picture is taken.
    ui::testing::CDrivenWindowTimers::PumpUntil([&] { return ++runs > 3; });
    CModalScript::Paint();
    host::testing::ExpectScreenMatchesFileWithin(std::string(QUENRIX_TESTDATA_DIR) + "/dialogs/tools/" + name, 0);
  }

  std::optional<COperatingHoursMonitor> m_monitor;
  ui::testing::CToolkitScreen m_screen{3};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
  CTraceCapture m_trace;
};

TEST_F(OperatingHoursDialogTest, TheCountersShowInHoursAndOnlyTheTotalWithoutAutomaticControl) {
  // Minutes, one counter per line, with the total last: 90 + 30 + 0 + 60 = 180. On the screen 90
  // becomes 1.5 and 180 becomes 3.0.
  WriteCounts("90\r\n30\r\n0\r\n60\r\n180");
  struct Case {
    bool m_bDetails;
    std::vector<std::string> m_shown;
    const char* m_pszPicture;
  } cases[] = {
      {true, {"1.5", "0.5", "0.0", "1.0", "3.0"}, "guidance_hours.png"},
      {false, {"-", "-", "-", "-", "3.0"}, "guidance_hours_total.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_bDetails ? "details" : "total only");
    Run(c.m_bDetails, [&](HWND dialog) {
      EXPECT_EQ(Shown(dialog), c.m_shown);
      for (int id : COperatingHoursDialog::kCounterLabels)
        EXPECT_EQ(::IsWindowVisible(::GetDlgItem(dialog, id)) != FALSE, c.m_bDetails) << id;
      PaintAndCompare(c.m_pszPicture);
    });
  }
}

TEST_F(OperatingHoursDialogTest, ACounterChangeShowsAtTheNextRefresh) {
  WriteCounts("90\r\n30\r\n0\r\n60\r\n180");
  Run(true, [&](HWND dialog) {
    // Both the first counter and the total grow by 6 minutes, so the file still adds up: 96 / 60 =
    // 1.6 and 186 / 60 = 3.1.
    WriteCounts("96\r\n30\r\n0\r\n60\r\n186");
    // Time may only be advanced once the refresh timer is scheduled. If this assertion fails, it
    // leaves just the callback, and Run still presses Return, so the dialog closes.
    ASSERT_TRUE(m_timers.WaitForScheduled(1));
    // Stops 1 ms short of the refresh. The pumping that follows gives an early refresh the chance
    // to show itself before the old 1.5 is checked.
    m_timers.Advance(COperatingHoursDialog::kRefreshMs - 1);
    int runs = 0;
    ui::testing::CDrivenWindowTimers::PumpUntil([&] { return ++runs > 3; });
    EXPECT_EQ(Shown(dialog)[0], "1.5");
    m_timers.Advance(2);  // just past the 10 s
    EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil([&] { return Shown(dialog)[0] == "1.6"; }));
    EXPECT_EQ(Shown(dialog)[4], "3.1");
  });
}

TEST_F(OperatingHoursDialogTest, ABadCounterFileShowsZeroEverywhere) {
  // The first text is well formed, but its counters add up to 180 and not 181; that mismatch alone
  // turns all five values to zero, including the ones that could be read.
  for (const char* bad : {"90\r\n30\r\n0\r\n60\r\n181", "ninety", ""}) {
    SCOPED_TRACE(bad);
    WriteCounts(bad);
    Run(true, [](HWND dialog) { EXPECT_EQ(Shown(dialog), (std::vector<std::string>(5, "0.0"))); });
  }
}

TEST(OperatingHoursWords, MinutesInHoursWithOneDecimal) {
  const struct {
    LONG minutes;
    // The result is rounded, not cut off: 59 minutes are 0.983 hours and show as 1.0, while 1
    // minute is 0.017 and shows as 0.0.
    const char* shown;
  } cases[] = {{0, "0.0"}, {1, "0.0"}, {59, "1.0"}, {90, "1.5"}, {6000, "100.0"}};
  for (const auto& c : cases) EXPECT_EQ(tools::FormatOperatingHours(c.minutes), c.shown) << c.minutes;
}

}  // namespace
