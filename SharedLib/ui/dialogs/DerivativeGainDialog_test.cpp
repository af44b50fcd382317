/*
 * Runs the real dialog modally on a toolkit screen, with a template built in memory, and checks
 * what it shows, writes and publishes. Code that must act while DoModal is running is handed to
 * CInsideModalLoop; the results are checked after DoModal returns. The timers are driven by hand,
 * so a slider move reaches the value text only when Sample advances the tick. Writes and change
 * sets are gathered in one log held by the fixture, and configuration changes in a recorder.
 */
#include "SharedLib/ui/dialogs/DerivativeGainDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/controls/Controls.h"
#include "host/resources/ResourceModule.h"

namespace {

using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using ui::testing::CInsideModalLoop;
using ui::testing::MakeControl;
using ui::testing::PressKey;

// Every write into a change set, and every change set made.
struct CGainLog {
  std::vector<int> m_writes;
  int m_nSets = 0;
};

// Adds nothing to the base: the tests need only an object to pass to Set, and the factory counts
// how many are made.
class CLoggingChangeSet : public UI::CSettingsChangeSet {};

class CGainSetting : public UI::CSettingObjectBase<int> {
 public:
  CGainSetting(int value, CGainLog* log) : m_nValue(value), m_pLog(log) {}
  // Only logs the value. Get goes on returning the value given at construction, so a test sees
  // each write without the setting itself changing.
  void Set(int value, UI::CSettingsChangeSet&) override { m_pLog->m_writes.push_back(value); }
  int Get() override { return m_nValue; }
  CLimits GetLimits() override { return {0, 100}; }
  int m_nValue;
  // Not owned. The log belongs to the fixture and so outlives the dialog, a local of the test body
  // that owns this setting.
  CGainLog* m_pLog;
};

class DerivativeGainDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_timers.IsRunning());
    // Kept so that TearDown can put it back: the current resource module is shared state beyond
    // this fixture.
    m_previousModule = host::GetCurrentResourceModule();
    // The control ids must match those the dialog binds in DoDataExchange; the static texts with
    // id -1 are never looked up.
    host::CDialogTemplate page = ui::testing::MakePageTemplate(
        CDerivativeGainDialog::kTemplate, 200, 100, "Stability",
        {MakeControl("static", -1, 5, 5, 190, 30,
                     "Adjust the stability slider to improve automatic controls performance at different machine "
                     "speeds.",
                     0),
         MakeControl("static", -1, 5, 40, 15, 10, "0", 0),
         MakeControl(TRACKBAR_CLASS, CDerivativeGainDialog::kSlider, 20, 38, 140, 16, "", WS_TABSTOP),
         MakeControl("static", -1, 162, 40, 20, 10, "100", 0),
         MakeControl("static", CDerivativeGainDialog::kValueText, 90, 58, 30, 10, "", 0),
         MakeControl("static", -1, 5, 75, 190, 10, "Adjust the slider with the arrows. Press OK to accept.", 0)});
    host::SetCurrentResourceModule(ui::testing::MakeResourceModule({}, {page}));
    // The factory captures this fixture, so it must be replaced again before the fixture is
    // destroyed.
    m_previousFactory = UI::SetSettingsChangeSetFactory([this] {
      ++m_log.m_nSets;
      return std::make_unique<CLoggingChangeSet>();
    });
  }
  void TearDown() override {
    // Hands back the factory that SetUp displaced, which also drops the lambda holding a pointer
    // to this fixture.
    UI::SetSettingsChangeSetFactory(std::move(m_previousFactory));
    host::SetCurrentResourceModule(m_previousModule);
    host::DeleteTempMaps();
  }
  std::unique_ptr<UI::CSettingObjectBase<int>> Setting(int value) {
    return std::make_unique<CGainSetting>(value, &m_log);
  }
  static HWND Control(CDerivativeGainDialog& dialog, UINT id) { return ::GetDlgItem(dialog.m_hWnd, id); }
  static std::string Text(HWND window) {
    char text[32] = {};
    ::GetWindowText(window, text, sizeof text);
    return text;
  }
  // Moves the tick one sample on and lets the timer's message arrive.
  void Sample(CDerivativeGainDialog& dialog, const std::string& expected) {
    // The dialog starts its timer in OnAfterInit; the tick may be advanced only once that timer is
    // scheduled, or the sample would not come due.
    ASSERT_TRUE(m_timers.WaitForScheduled(1));
    // One millisecond past the period, so 101 ms for a sample time of 100 ms.
    m_timers.Advance(CDerivativeGainDialog::kSampleMs + 1);
    // The text changes only when the timer's message is dispatched, so messages are pumped until
    // the expected text appears.
    EXPECT_TRUE(ui::testing::CDrivenWindowTimers::PumpUntil(
        [&] { return Text(Control(dialog, CDerivativeGainDialog::kValueText)) == expected; }));
  }

  ui::testing::CToolkitScreen m_screen{3};
  ui::testing::CDrivenWindowTimers m_timers;
  std::shared_ptr<host::CResourceModule> m_previousModule;
  UI::SettingsChangeSetFactory m_previousFactory;
  CGainLog m_log;
  CPublishedMessages<CConfigurationChange> m_recorder;
};

TEST_F(DerivativeGainDialogTest, CancelUnmovedWritesTheStartValueAndPublishesTheChange) {
  CDerivativeGainDialog dialog(nullptr, Setting(50));
  CInsideModalLoop inside([&] {
    EXPECT_EQ(Text(Control(dialog, CDerivativeGainDialog::kValueText)), "50");
    EXPECT_EQ(::SendMessage(Control(dialog, CDerivativeGainDialog::kSlider), TBM_GETPOS, 0, 0), 50);
    PressKey(VK_ESCAPE, true);  // no question: nothing was moved
    PressKey(VK_ESCAPE, false);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // Even an unmoved cancel goes through WriteAndPublish, hence one write of 50.
  EXPECT_EQ(m_log.m_writes, std::vector<int>{50});
  EXPECT_EQ(EventsAndParams(m_recorder), (std::vector<std::pair<unsigned int, unsigned int>>{{42, 0}}));
}

TEST_F(DerivativeGainDialogTest, TheValueFollowsTheSliderAndNothingIsWrittenBeforeOk) {
  CDerivativeGainDialog dialog(nullptr, Setting(50));
  CInsideModalLoop inside([&] {
    const HWND slider = Control(dialog, CDerivativeGainDialog::kSlider);
    ::SendMessage(slider, TBM_SETPOS, TRUE, 63);
    Sample(dialog, "63");
    EXPECT_EQ(dialog.GetCurrentValue(), 63);
    // The sample has changed the dialog's current value and text, but neither the setting nor the
    // bus has seen it.
    EXPECT_TRUE(m_log.m_writes.empty());
    EXPECT_EQ(m_recorder.Count(), 0u);
    // Moved again just before OK, with no sample in between: OK takes what the slider shows.
    ::SendMessage(slider, TBM_SETPOS, TRUE, 70);
    PressKey(VK_RETURN, true);
    PressKey(VK_RETURN, false);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // 70 and not 63: OnOK reads the slider again before it writes.
  EXPECT_EQ(m_log.m_writes, std::vector<int>{70});
  EXPECT_EQ(m_log.m_nSets, 1);
  EXPECT_EQ(EventsAndParams(m_recorder), (std::vector<std::pair<unsigned int, unsigned int>>{{42, 0}}));
}

TEST_F(DerivativeGainDialogTest, CancelAfterAMoveAsksAndEscKeepsTheDialog) {
  CDerivativeGainDialog dialog(nullptr, Setting(50));
  std::string question;
  CInsideModalLoop inside([&] {
    ::SendMessage(Control(dialog, CDerivativeGainDialog::kSlider), TBM_SETPOS, TRUE, 20);
    Sample(dialog, "20");
    {
      // Made here, so that the question's own loop is the first to look for the box.
      ui::testing::CMessageBoxAnswer keep(VK_ESCAPE);
      // Called directly rather than by key, so the call returns here once the box is answered and
      // the dialog can be examined while still open.
      dialog.OnCancel();
      EXPECT_TRUE(keep.WasShown());
      question = keep.Text();
    }
    // Esc in the box returned from OnCancel before its write.
    EXPECT_TRUE(m_log.m_writes.empty());
    ui::testing::CMessageBoxAnswer leave(VK_RETURN);
    dialog.OnCancel();
    EXPECT_TRUE(leave.WasShown());
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(question, "Are you sure you want to abandon all changes?");
  EXPECT_EQ(m_log.m_writes, std::vector<int>{50});  // the starting value back
  EXPECT_EQ(dialog.GetCurrentValue(), 50);
  // One change for two calls of OnCancel: the refused one published nothing.
  EXPECT_EQ(m_recorder.Count(), 1u);
}

TEST_F(DerivativeGainDialogTest, TheSliderRunsFrom0To100AndTheQuestionSaysHowToLeave) {
  CDerivativeGainDialog dialog(nullptr, Setting(37));
  std::string title, whatToDo;
  CInsideModalLoop inside([&] {
    const HWND slider = Control(dialog, CDerivativeGainDialog::kSlider);
    EXPECT_EQ(::SendMessage(slider, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(::SendMessage(slider, TBM_GETRANGEMAX, 0, 0), 100);
    EXPECT_EQ(Text(Control(dialog, CDerivativeGainDialog::kValueText)), "37");
    ::SendMessage(slider, TBM_SETPOS, TRUE, 100);
    // Waiting for the sample shows that the top of the range reaches the text as well.
    Sample(dialog, "100");
    ui::testing::CMessageBoxAnswer leave(VK_RETURN);
    dialog.OnCancel();
    title = leave.Title();
    whatToDo = leave.WhatToDo();
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(title, " ");
  EXPECT_EQ(whatToDo, "Press OK to close without saving changes, or press Esc to cancel.");
  // The slider stood at 100, yet the write carries the 37 read at construction.
  EXPECT_EQ(m_log.m_writes, std::vector<int>{37});
}

}  // namespace
