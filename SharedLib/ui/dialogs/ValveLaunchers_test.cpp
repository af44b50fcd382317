/*
 * Exercises the valve launchers through a real modal dialog and message loop, with the settings
 * store, the position status and the dialogs to start replaced by recorders. Before each test the
 * fixture installs a one-page resource module, a recording change set factory and empty
 * calibration hooks, and afterwards it puts the previous ones back. The soft key test presses keys
 * inside the modal loop and then reads the shared reset log. The calibration tests feed in a
 * status through the hooks and check which dialog was started or which box appeared. Status ages
 * and the message window's display time run on the driven clock, not on real time.
 */
#include "SharedLib/ui/dialogs/ValveLaunchers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/entries/SettingsChangeSet.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/controls/Controls.h"
#include "host/resources/ResourceModule.h"

namespace {

using ui::testing::CInsideModalLoop;
using ui::testing::MakeControl;

constexpr UINT kChoiceTemplate = 1008;
constexpr UINT kChoiceList = 598;

// What the store was asked to reset, and in how many change sets.
struct CResetLog {
  int m_nSets = 0;
  std::vector<std::vector<std::string>> m_sets;  // the keys of each set, in order
};

// Each construction opens a new key list in the log, so the number of lists is the number of
// change sets created, even if one of them never gets a key.
class CResettingChangeSet : public UI::CSettingsChangeSet {
 public:
  explicit CResettingChangeSet(CResetLog* log) : m_pLog(log) { log->m_sets.emplace_back(); }
  // The key goes to the newest list, so the log is right only while one change set at a time is in
  // use.
  bool SetToDefault(const std::string& keyName) override {
    m_pLog->m_sets.back().push_back(keyName);
    return true;
  }
  // Not owned: the log must outlive the change set.
  CResetLog* m_pLog;
};

// The least of the valve choice dialog: its list of the two procedures, with the soft key
// following the selection.
class CTestChoiceDialog : public UI::CStandaloneDialog {
 public:
  // The restore key is bound to the dialog before the constructor body adds the blank keys.
  CTestChoiceDialog() : UI::CStandaloneDialog(kChoiceTemplate), m_restore(*this) { AddBlankSoftkeys(6); }
  void OnAfterInit() override {
    UI::CStandaloneDialog::OnAfterInit();
    CListBox list;
    list.Attach(::GetDlgItem(m_hWnd, kChoiceList));
    list.AddString("Valve Calibration");
    list.AddString("Valve Tune");
    list.SetCurSel(0);
    // The local wrapper only borrows the control; letting go of the handle here keeps the
    // wrapper's destructor from taking the list box with it.
    list.Detach();
    // SetCurSel sends no LBN_SELCHANGE, so the key's first state has to be set by hand to match
    // item 0.
    m_restore.Show(false);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The list box sends this notification only because the template gives it LBS_NOTIFY. Index 1
    // is "Valve Tune", the one item that shows the key; the message still goes on to the base
    // class.
    if (message == WM_COMMAND && LOWORD(wParam) == kChoiceList && HIWORD(wParam) == LBN_SELCHANGE)
      m_restore.Show(::SendDlgItemMessage(m_hWnd, kChoiceList, LB_GETCURSEL, 0, 0) == 1);
    return UI::CStandaloneDialog::WindowProc(message, wParam, lParam);
  }
  CRestoreDefaultsSoftkey m_restore;
};

class ValveLaunchersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previousModule = host::GetCurrentResourceModule();
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule(
        {}, {ui::testing::MakePageTemplate(
                kChoiceTemplate, 200, 100, "Valve Calibration / Valve Tune",
                {MakeControl("listbox", kChoiceList, 10, 10, 180, 60, "", WS_TABSTOP | LBS_NOTIFY)})}));
    // The factory captures the fixture, so it must be taken out again before the fixture is
    // destroyed; TearDown does that.
    m_previousFactory =
        UI::SetSettingsChangeSetFactory([this] { return std::make_unique<CResettingChangeSet>(&m_resets); });
    m_previousHooks = SetValveCalibrationHooks({});
  }
  void TearDown() override {
    SetValveCalibrationHooks(std::move(m_previousHooks));
    UI::SetSettingsChangeSetFactory(std::move(m_previousFactory));
    host::SetCurrentResourceModule(m_previousModule);
    host::DeleteTempMaps();
  }
  // Position 0 is the F1 key.
  static std::string FirstKey(CTestChoiceDialog& dialog) {
    return dialog.GetSoftkeyButtons()->GetButton(0)->GetCaption();
  }
  // The dialogs valve calibration started, by name; the box it showed instead, if any.
  std::vector<std::string> Calibrate(std::optional<CPositionStatusReading> status, bool automatic, std::string* box) {
    std::vector<std::string> started;
    CValveCalibrationHooks hooks;
    hooks.m_latestPositionStatus = [status] { return status; };
    hooks.m_isAutoControlActive = [automatic] { return automatic; };
    // The two dialog hooks only note their name in the local list, so they serve this call alone;
    // the next call or TearDown replaces them.
    hooks.m_runSelectTypeDialog = [&] { started.push_back("type"); };
    hooks.m_runSelectValveDialog = [&] { started.push_back("valve"); };
    SetValveCalibrationHooks(hooks);
    // The answer has to be waiting before the launcher runs, since a message box does not return
    // until it is answered.
    ui::testing::CMessageBoxAnswer answer(VK_RETURN);
    RunValveCalibration();
    *box = answer.WasShown() ? answer.Text() : "";
    return started;
  }

  // Members are destroyed in reverse order, so the screen outlives the clock and the saved state.
  ui::testing::CToolkitScreen m_screen{3};
  ui::testing::CDrivenWindowTimers m_clock;
  std::shared_ptr<host::CResourceModule> m_previousModule;
  UI::SettingsChangeSetFactory m_previousFactory;
  CValveCalibrationHooks m_previousHooks;
  CResetLog m_resets;
};

// Captions are taken at four points: first item, second item, Down again on the last item, and
// back on the first. F1 is pressed while "Valve Tune" is selected, when the restore key is shown.
TEST_F(ValveLaunchersTest, RestoreDefaultsFollowsTheSelectionAndResetsTheFourGainsInOneChangeSet) {
  CTestChoiceDialog dialog;
  std::vector<std::string> captions;
  // Set up before DoModal, because DoModal blocks and the key presses need its loop running.
  CInsideModalLoop inside([&] {
    ::SetFocus(::GetDlgItem(dialog.m_hWnd, kChoiceList));
    captions.push_back(FirstKey(dialog));
    ui::testing::PressKey(VK_DOWN, true);  // "Valve Tune"
    ui::testing::PressKey(VK_DOWN, false);
    captions.push_back(FirstKey(dialog));
    ui::testing::PressKey(VK_DOWN, true);  // the last item already: the key stays
    ui::testing::PressKey(VK_DOWN, false);
    captions.push_back(FirstKey(dialog));
    ui::testing::PressKey(VK_F1, true);
    ui::testing::PressKey(VK_F1, false);
    // "Resetting ..." showed over the dialog and goes once it has been up for its minimum time.
    std::string text, secondary;
    EXPECT_TRUE(CActionMessageWindow::GetTopmostShownTexts(&text, &secondary));
    EXPECT_EQ(text, "Resetting ...");
    // The clock may move only once the timer is scheduled; moved earlier, the timer would count
    // from the later time and the window would stay up.
    EXPECT_TRUE(m_clock.WaitForScheduled(1));
    m_clock.Advance(1001);
    EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil(
        [&] { return !CActionMessageWindow::GetTopmostShownTexts(&text, &secondary); }));
    ui::testing::PressKey(VK_UP, true);  // "Valve Calibration"
    ui::testing::PressKey(VK_UP, false);
    captions.push_back(FirstKey(dialog));
    // Ends the modal loop; without it DoModal would not return.
    dialog.GetDialogSheet().EndDialog(IDCANCEL);
  });
  dialog.DoModal();
  EXPECT_EQ(captions, (std::vector<std::string>{"", "Restore\nDefaults", "Restore\nDefaults", ""}));
  // Stops the test here if there is no set, since the next check reads element 0. A size of 1
  // shows that all four keys shared one change set.
  ASSERT_EQ(m_resets.m_sets.size(), 1u);
  EXPECT_EQ(m_resets.m_sets[0],
            (std::vector<std::string>{"Machine.GNC.GlobalMasterGainLift", "Machine.GNC.GlobalMasterGainTilt",
                                      "Machine.GNC.GlobalMasterGainLeft", "Machine.GNC.GlobalMasterGainRight"}));
}

// Automatic control leads to the type dialog and its absence to the valve dialog; each refusal
// starts nothing and shows a box. A status 999 ms old is accepted while one exactly
// kPositionStatusMaxAgeMs old is refused, so the limit itself already counts as too old.
TEST_F(ValveLaunchersTest, ValveCalibrationStartsOnlyOnAFreshCompleteStatus) {
  const std::string missing =
      "Machine measurement information is missing. Please enter all machine measurements before proceeding.";
  const std::string silent =
      "No current machine position has been received. Check the sensor connections before proceeding.";
  // DWORD is unsigned, so the clock is moved on first to keep now - 999 from wrapping below zero
  // on a clock that starts near zero.
  m_clock.Advance(5000);
  const DWORD now = m_clock.Now();
  struct {
    const char* m_pszName;
    std::optional<CPositionStatusReading> m_status;
    bool m_bAutomatic;
    std::vector<std::string> m_started;
    std::string m_box;
  } const cases[] = {
      {"complete, automatic control", CPositionStatusReading{0, now}, true, {"type"}, ""},
      {"complete, no automatic control", CPositionStatusReading{0, now - 999}, false, {"valve"}, ""},
      {"measurements missing", CPositionStatusReading{kMeasurementsMissing, now}, true, {}, missing},
      {"no status received", std::nullopt, true, {}, silent},
      {"status at the age limit", CPositionStatusReading{0, now - kPositionStatusMaxAgeMs}, true, {}, silent},
  };
  for (const auto& c : cases) {
    std::string box;
    // The case name is added to the failure text, as the loop would otherwise not tell which case
    // failed.
    EXPECT_EQ(Calibrate(c.m_status, c.m_bAutomatic, &box), c.m_started) << c.m_pszName;
    EXPECT_EQ(box, c.m_box) << c.m_pszName;
  }
}

TEST_F(ValveLaunchersTest, TheMissingMeasurementsBoxIsTitledValveCalibrationAndSaysHowToGoOn) {
  CValveCalibrationHooks hooks;
  // The time is read when the launcher asks, so the status has age 0 and only the missing
  // measurements can stop the run.
  hooks.m_latestPositionStatus = [this] { return CPositionStatusReading{kMeasurementsMissing, m_clock.Now()}; };
  SetValveCalibrationHooks(hooks);
  ui::testing::CMessageBoxAnswer answer(VK_RETURN);
  RunValveCalibration();
  ASSERT_TRUE(answer.WasShown());
  EXPECT_EQ(answer.Title(), "Valve Calibration");
  EXPECT_EQ(answer.WhatToDo(), "Press OK to continue.");
}

}  // namespace
