#include "SharedLib/ui/entries/SmartDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/testing/BusTestTypes.h"
#include "SharedLib/ui/NonThreadedWindowMessageQueue.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"

using ui::testing::CInsideModalLoop;
using ui::testing::CMessageBoxAnswer;
using ui::testing::PumpThroughChain;

namespace {

constexpr UINT kDialogId = 100;

std::shared_ptr<host::CResourceModule> MakeDialogResources() {
  return ui::testing::MakeResourceModule(
      {}, {ui::testing::MakePageTemplate(kDialogId, 200, 100, "Valve Settings",
                                         {ui::testing::MakeControl("edit", 11, 80, 8, 60, 12, "0.125", WS_TABSTOP)})});
}

class CCountingChange : public UI::CSomethingChanged {
 public:
  void Changed() override { ++m_nCount; }
  int m_nCount = 0;
};

// An entry that writes what the dialog asks of it into a shared log ("a.apply ") and answers as
// its flags say. An asynchronous entry keeps the proceed object instead of proceeding at once.
class CRecordingEntry : public UI::CEntry {
 public:
  CRecordingEntry(std::string* log, std::string name, std::shared_ptr<UI::CSomethingChanged> changed = nullptr)
      : UI::CEntry(std::move(changed)), m_pLog(log), m_strName(std::move(name)) {}
  ~CRecordingEntry() override { Log("deleted"); }

  void Apply() override { Log("apply"); }
  bool CanProceed() override {
    Log("can");
    return m_bCanProceed;
  }
  bool CanCancel() override { return m_bCanCancel; }
  bool CanUseSoftkey(int) override { return m_bCanUseSoftkey; }
  bool HasChanged() override { return m_bChanged; }
  void Discard() override { Log("discard"); }
  void OnDialogDestroyed() override { Log("destroyed"); }
  void Proceed(UI::CProceedObject* proceed) override {
    Log("proceed");
    if (m_bAsynchronous)
      m_pProceed = proceed;
    else
      proceed->Proceed();
  }
  void Initialise(CWnd* dialog) override {
    Log("init");
    UI::CEntry::Initialise(dialog);
  }
  void DoDataExchange(CDataExchange*) override { Log("ddx"); }

  bool m_bCanProceed = true;
  bool m_bCanCancel = true;
  bool m_bCanUseSoftkey = true;
  bool m_bChanged = false;
  bool m_bAsynchronous = false;
  UI::CProceedObject* m_pProceed = nullptr;

 private:
  void Log(const char* what) { *m_pLog += m_strName + "." + what + " "; }
  std::string* m_pLog;
  std::string m_strName;
};

class CRecordingSoftkey : public UI::CSoftkeyEntry {
 public:
  CRecordingSoftkey(std::string* log, std::string caption, int commandValue = 0, UINT bitmapId = 0)
      : UI::CSoftkeyEntry(caption, bitmapId, commandValue), m_pLog(log) {}
  ~CRecordingSoftkey() override { *m_pLog += "key." + GetCaption() + ".deleted "; }
  void Pressed(CWnd&) override { *m_pLog += "P(" + GetCaption() + ") "; }
  void Released(CWnd&) override { *m_pLog += "R(" + GetCaption() + ") "; }
  bool CanCancel() override { return m_bCanCancel; }
  bool m_bCanCancel = true;

 private:
  std::string* m_pLog;
};

// A page with the wizard's four soft keys.
class CFourKeyDialog : public UI::CSmartDialog<CFourKeyDialog, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  CFourKeyDialog() : CSmartDialog(kDialogId, nullptr, UI::kWizardSoftkeyCapacity) {}
};

void Press(BYTE key) {
  host::InjectKey(key, true);
  host::InjectKey(key, false);
  PumpThroughChain();
}

bool IsOpen(CQM_SoftkeyDialog& dialog) {
  return dialog.GetDialogSheet().m_hWnd && dialog.GetDialogSheet().IsWindowVisible();
}

class SmartDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { host::SetCurrentResourceModule(MakeDialogResources()); }
  void TearDown() override {
    host::SetCurrentResourceModule(nullptr);
    host::DeleteTempMaps();
  }

  CRecordingEntry& Add(UI::CStandaloneDialog& dialog, const char* name,
                       std::shared_ptr<UI::CSomethingChanged> changed = nullptr) {
    auto entry = std::make_unique<CRecordingEntry>(&m_strLog, name, std::move(changed));
    CRecordingEntry& kept = *entry;
    dialog.AddEntry(std::move(entry));
    return kept;
  }

  // Runs the dialog with the step inside its modal loop; a dialog the step left open is ended
  // with IDCANCEL (as a shutdown would, without asking the entries).
  INT_PTR Run(CQM_SoftkeyDialog& dialog, const std::function<void()>& step) {
    CInsideModalLoop inside([&] {
      step();
      if (IsOpen(dialog)) dialog.GetDialogSheet().EndDialog(IDCANCEL);
    });
    const INT_PTR result = dialog.DoModal();
    EXPECT_TRUE(inside.HasRun());
    return result;
  }

  ui::testing::CToolkitScreen m_screen;
  std::string m_strLog;
};

TEST_F(SmartDialogTest, OkValidatesThenProceedsThenAppliesOnlyWhenTheAsynchronousEntryHasProceeded) {
  std::string atOk;
  bool openWhilePending = false;
  int pendingAfterOk = 0;
  {
    UI::CStandaloneDialog dialog(kDialogId);
    Add(dialog, "a");
    CRecordingEntry& b = Add(dialog, "b");
    Add(dialog, "c");
    b.m_bAsynchronous = true;
    const INT_PTR result = Run(dialog, [&] {
      m_strLog.clear();
      Press(VK_RETURN);
      atOk = m_strLog;
      pendingAfterOk = dialog.GetPendingProceedCount();
      openWhilePending = IsOpen(dialog);
      m_strLog.clear();
      b.m_pProceed->Proceed();
    });
    EXPECT_EQ(result, IDOK);
  }
  EXPECT_EQ(atOk, "a.can b.can c.can a.proceed b.proceed c.proceed ");
  EXPECT_EQ(pendingAfterOk, 1);
  EXPECT_TRUE(openWhilePending);
  EXPECT_EQ(m_strLog, "a.apply b.apply c.apply a.destroyed b.destroyed c.destroyed a.deleted b.deleted c.deleted ");
}

TEST_F(SmartDialogTest, EntriesExchangeDataAndInitialiseWithTheOpenDialog) {
  UI::CStandaloneDialog dialog(kDialogId);
  CRecordingEntry& a = Add(dialog, "a");
  Add(dialog, "b");
  CWnd* initialisedWith = nullptr;
  Run(dialog, [&] { initialisedWith = a.GetDialog(); });
  EXPECT_EQ(initialisedWith, &dialog);
  EXPECT_EQ(m_strLog.substr(0, m_strLog.find("a.destroyed")), "a.ddx b.ddx a.init b.init ");
}

TEST_F(SmartDialogTest, AnEntryThatRefusesToProceedKeepsTheDialogOpenAndStartsNoStep) {
  UI::CStandaloneDialog dialog(kDialogId);
  Add(dialog, "a");
  Add(dialog, "b").m_bCanProceed = false;
  Add(dialog, "c");
  bool open = false;
  const INT_PTR result = Run(dialog, [&] {
    m_strLog.clear();
    Press(VK_RETURN);
    open = IsOpen(dialog);
    m_strLog += "| ";
  });
  EXPECT_TRUE(open);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(m_strLog.substr(0, m_strLog.find("| ")), "a.can b.can ");
}

TEST_F(SmartDialogTest, AbortEndsWithCancelAndAppliesNothing) {
  UI::CStandaloneDialog dialog(kDialogId);
  Add(dialog, "a");
  CRecordingEntry& b = Add(dialog, "b");
  b.m_bAsynchronous = true;
  const INT_PTR result = Run(dialog, [&] {
    Press(VK_RETURN);
    b.m_pProceed->Abort();
    // A late answer from the device after the abort.
    b.m_pProceed->Proceed();
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(m_strLog.find("apply"), std::string::npos) << m_strLog;
}

TEST_F(SmartDialogTest, AnEntryThatAbortsAtOnceLeavesTheLaterEntriesWithoutAStep) {
  // An entry that aborts inside its own proceed step, as one whose device refuses at once.
  class CAbortingEntry : public CRecordingEntry {
   public:
    using CRecordingEntry::CRecordingEntry;
    void Proceed(UI::CProceedObject* proceed) override { proceed->Abort(); }
  };
  UI::CStandaloneDialog dialog(kDialogId);
  dialog.AddEntry(std::make_unique<CAbortingEntry>(&m_strLog, "a"));
  Add(dialog, "b");
  m_strLog.clear();
  EXPECT_EQ(Run(dialog, [&] { Press(VK_RETURN); }), IDCANCEL);
  EXPECT_EQ(m_strLog.find("b.proceed"), std::string::npos) << m_strLog;
  EXPECT_EQ(m_strLog.find("apply"), std::string::npos) << m_strLog;
}

TEST_F(SmartDialogTest, OkAgainWhileAStepIsPendingStartsNothing) {
  UI::CStandaloneDialog dialog(kDialogId);
  Add(dialog, "a");
  CRecordingEntry& b = Add(dialog, "b");
  b.m_bAsynchronous = true;
  std::string afterSecondOk;
  const INT_PTR result = Run(dialog, [&] {
    m_strLog.clear();
    Press(VK_RETURN);
    UI::CProceedObject* first = b.m_pProceed;
    b.m_pProceed = nullptr;
    Press(VK_RETURN);
    afterSecondOk = m_strLog;
    EXPECT_EQ(b.m_pProceed, nullptr);
    first->Proceed();
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(afterSecondOk, "a.can b.can a.proceed b.proceed ");
  EXPECT_EQ(m_strLog.substr(0, m_strLog.find("a.destroyed")), afterSecondOk + "a.apply b.apply ");
}

TEST_F(SmartDialogTest, ProceedOrAbortAfterTheDialogEndedIsIgnored) {
  struct Case {
    const char* m_name;
    std::function<void(UI::CStandaloneDialog&, UI::CProceedObject*)> m_end;  // with the step pending
    INT_PTR m_nResult;
    int m_nApplied;
  };
  const Case cases[] = {
      {"the step finished", [](UI::CStandaloneDialog&, UI::CProceedObject* proceed) { proceed->Proceed(); }, IDOK, 1},
      {"the operator cancelled", [](UI::CStandaloneDialog&, UI::CProceedObject*) { Press(VK_ESCAPE); }, IDCANCEL, 0},
      {"the program shut down",
       [](UI::CStandaloneDialog& dialog, UI::CProceedObject*) {
         ::SendMessage(dialog.GetDialogSheet().m_hWnd, UWM_SHUTDOWN, 0, 0);
       },
       3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_name);
    m_strLog.clear();
    auto changed = std::make_shared<CCountingChange>();
    UI::CStandaloneDialog dialog(kDialogId, changed);
    CRecordingEntry& a = Add(dialog, "a");
    a.m_bAsynchronous = true;
    const INT_PTR result = Run(dialog, [&] {
      Press(VK_RETURN);
      c.m_end(dialog, a.m_pProceed);
      // Still inside the loop that is about to end: neither may end the dialog again.
      a.m_pProceed->Proceed();
      a.m_pProceed->Abort();
    });
    EXPECT_EQ(result, c.m_nResult);
    // After the window has gone, too.
    a.m_pProceed->Proceed();
    a.m_pProceed->Abort();
    EXPECT_EQ(dialog.GetPendingProceedCount(), 0);
    size_t applied = 0;
    for (size_t at = m_strLog.find("a.apply"); at != std::string::npos; at = m_strLog.find("a.apply", at + 1))
      ++applied;
    EXPECT_EQ(applied, static_cast<size_t>(c.m_nApplied)) << m_strLog;
  }
}

TEST_F(SmartDialogTest, OkOnADialogWithoutEntriesHasNoEffectAndEscClosesIt) {
  auto changed = std::make_shared<CCountingChange>();
  UI::CStandaloneDialog dialog(kDialogId, changed);
  EXPECT_EQ(Run(dialog,
                [&] {
                  Press(VK_RETURN);
                  EXPECT_TRUE(IsOpen(dialog));
                  Press(VK_ESCAPE);
                  EXPECT_FALSE(IsOpen(dialog));
                }),
            IDCANCEL);
  EXPECT_EQ(changed->m_nCount, 0);
}

TEST_F(SmartDialogTest, Cancel) {
  struct Case {
    const char* m_name;
    bool m_bChanged;
    bool m_bEntryCanCancel;
    bool m_bSoftkeyCanCancel;
    std::vector<BYTE> m_answers;  // the key that answers the question
    bool m_bAsked;
    bool m_bOpenAfterFirstEsc;
    INT_PTR m_nResult;
  };
  const Case cases[] = {
      {"no change closes at once", false, true, true, {}, false, false, IDCANCEL},
      {"a change asks; OK in the question closes", true, true, true, {VK_RETURN}, true, false, IDCANCEL},
      {"a change asks; Esc in the question keeps the edits", true, true, true, {VK_ESCAPE}, true, true, IDCANCEL},
      {"an entry that cannot cancel makes Esc do nothing", true, false, true, {}, false, true, IDCANCEL},
      {"a soft key that cannot cancel makes Esc do nothing", false, true, false, {}, false, true, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_name);
    m_strLog.clear();
    UI::CStandaloneDialog dialog(kDialogId);
    CRecordingEntry& a = Add(dialog, "a");
    Add(dialog, "b");
    a.m_bChanged = c.m_bChanged;
    a.m_bCanCancel = c.m_bEntryCanCancel;
    auto key = std::make_unique<CRecordingSoftkey>(&m_strLog, "Stop");
    key->m_bCanCancel = c.m_bSoftkeyCanCancel;
    dialog.AddSoftkey(std::move(key));
    bool asked = false;
    bool open = false;
    std::string question;
    std::string beforeEnd;
    const INT_PTR result = Run(dialog, [&] {
      m_strLog.clear();
      std::unique_ptr<CMessageBoxAnswer> answer;
      if (c.m_answers.empty()) {
        Press(VK_ESCAPE);
      } else {
        // The sheet's cancel command, as Esc gives it: sent, so that the question's own loop is
        // the first to look for the box.
        answer = std::make_unique<CMessageBoxAnswer>(c.m_answers[0]);
        ::SendMessage(dialog.GetDialogSheet().m_hWnd, WM_COMMAND, IDCANCEL, 0);
      }
      if (answer) {
        asked = answer->WasShown();
        question = answer->Title() + "|" + answer->Text() + "|" + answer->WhatToDo();
      }
      open = IsOpen(dialog);
      beforeEnd = m_strLog;
    });
    EXPECT_EQ(asked, c.m_bAsked);
    if (c.m_bAsked) {
      EXPECT_EQ(question,
                " |Are you sure you want to abandon all changes?|Press OK to close without saving changes, or press "
                "Esc to cancel.");
    }
    EXPECT_EQ(open, c.m_bOpenAfterFirstEsc);
    EXPECT_EQ(result, c.m_nResult);
    // The edits go only when the dialog closes on the operator's cancel; none is applied.
    EXPECT_EQ(beforeEnd, open ? "" : "a.discard b.discard ");
  }
}

TEST_F(SmartDialogTest, SoftkeysReachTheirEntriesUnlessBlankOrLockedByAnEntry) {
  UI::CStandaloneDialog dialog(kDialogId);
  CRecordingEntry& a = Add(dialog, "a");
  dialog.AddSoftkey(std::make_unique<CRecordingSoftkey>(&m_strLog, "Zero"));
  dialog.AddBlankSoftkeys(1);
  dialog.AddSoftkey(std::make_unique<CRecordingSoftkey>(&m_strLog, "Two"));
  std::string unlocked;
  std::string locked;
  Run(dialog, [&] {
    m_strLog.clear();
    for (BYTE key : {BYTE(VK_F1), BYTE(VK_F2), BYTE(VK_F3), BYTE(VK_F4)}) Press(key);
    // The sheet gives a disabled (blank) button's key only on its system path: straight in.
    dialog.SoftkeyPressed(1);
    dialog.SoftkeyReleased(1);
    dialog.SoftkeyPressed(5);
    unlocked = m_strLog;
    m_strLog.clear();
    a.m_bCanUseSoftkey = false;
    Press(VK_F1);
    Press(VK_F3);
    locked = m_strLog;
  });
  EXPECT_EQ(unlocked, "P(Zero) R(Zero) P(Two) R(Two) ");
  EXPECT_EQ(locked, "");
}

TEST_F(SmartDialogTest, SoftkeysBindToTheButtonsOfTheirPositions) {
  UI::CStandaloneDialog dialog(kDialogId);
  dialog.AddSoftkey(std::make_unique<CRecordingSoftkey>(&m_strLog, "Zero", 7));
  dialog.AddSoftkey(std::make_unique<CRecordingSoftkey>(&m_strLog, "Restore\nDefaults"));
  CSoftkeyButtonArray& buttons = *dialog.GetSoftkeyButtons();
  EXPECT_EQ(buttons.GetButton(0)->GetCaption(), "Zero");
  EXPECT_EQ(buttons.GetButton(0)->GetCommandValue(), 7);
  EXPECT_EQ(buttons.GetButton(1)->GetCaption(), "Restore\nDefaults");
  EXPECT_EQ(dialog.GetSoftkey(0)->GetButton(), buttons.GetButton(0));

  // Replacing keeps the command value; a position not filled changes nothing.
  dialog.SetSoftkey(0, std::make_unique<CRecordingSoftkey>(&m_strLog, "Set"));
  EXPECT_EQ(m_strLog, "key.Zero.deleted ");
  EXPECT_EQ(buttons.GetButton(0)->GetCaption(), "Set");
  EXPECT_EQ(buttons.GetButton(0)->GetCommandValue(), 7);
  dialog.SetSoftkey(2, std::make_unique<CRecordingSoftkey>(&m_strLog, "Late"));
  EXPECT_EQ(dialog.GetSoftkeyCount(), 2u);
  EXPECT_EQ(buttons.GetButton(2)->GetCaption(), "");
  dialog.SetBlankSoftkey(1);
  EXPECT_TRUE(dialog.GetSoftkey(1)->IsBlank());
  EXPECT_EQ(buttons.GetButton(1)->GetCaption(), "");
}

TEST_F(SmartDialogTest, AStandaloneDialogTakesSixSoftkeysAndAWizardPageFour) {
  UI::CStandaloneDialog six(kDialogId);
  for (int i = 0; i < 7; ++i) six.AddSoftkey(std::make_unique<CRecordingSoftkey>(&m_strLog, std::to_string(i)));
  EXPECT_EQ(six.GetSoftkeyCount(), 6u);
  EXPECT_EQ(m_strLog, "key.6.deleted ");  // the one that found no place
  six.AddBlankSoftkeys(3);
  EXPECT_EQ(six.GetSoftkeyCount(), 6u);

  CFourKeyDialog four;
  four.AddSoftkey(std::make_unique<CRecordingSoftkey>(&m_strLog, "Zero"));
  four.AddBlankSoftkeys(10);
  EXPECT_EQ(four.GetSoftkeyCount(), 4u);
  EXPECT_EQ(four.GetSoftkeyButtons()->GetButton(4)->GetCaption(), "");
}

TEST_F(SmartDialogTest, ChangeCallbacksAreCalledOnceAfterOk) {
  for (bool anyChanged : {true, false}) {
    SCOPED_TRACE(anyChanged ? "an entry changed" : "nothing changed");
    auto dialogChanged = std::make_shared<CCountingChange>();
    auto firstChanged = std::make_shared<CCountingChange>();
    auto secondChanged = std::make_shared<CCountingChange>();
    UI::CStandaloneDialog dialog(kDialogId, dialogChanged);
    Add(dialog, "a", firstChanged).m_bChanged = anyChanged;
    Add(dialog, "b", secondChanged);
    Add(dialog, "c").m_bChanged = anyChanged;  // changed, without a callback of its own
    EXPECT_EQ(Run(dialog, [] { Press(VK_RETURN); }), IDOK);
    EXPECT_EQ(dialogChanged->m_nCount, anyChanged ? 1 : 0);
    EXPECT_EQ(firstChanged->m_nCount, anyChanged ? 1 : 0);
    EXPECT_EQ(secondChanged->m_nCount, 0);
  }
}

TEST_F(SmartDialogTest, SoftkeyEntriesGoAfterTheEntriesInTheOrderTheyWereAdded) {
  {
    UI::CStandaloneDialog dialog(kDialogId);
    dialog.AddSoftkey(std::make_unique<CRecordingSoftkey>(&m_strLog, "K0"));
    Add(dialog, "a");
    dialog.AddSoftkey(std::make_unique<CRecordingSoftkey>(&m_strLog, "K1"));
    Add(dialog, "b");
  }
  EXPECT_EQ(m_strLog, "a.deleted b.deleted key.K0.deleted key.K1.deleted ");
}

// --- bus messages inside the dialog's loop -----------------------------------------------------

// An entry that is also a hidden-window queue, as the entries that show live readings are.
class CQueueEntry : public UI::CEntry, public CRecordingHandler<CNonThreadedWindowMessageQueue> {
 public:
  explicit CQueueEntry(UI::CStandaloneDialog* dialog) : m_pDialog(dialog) {}
  void OnDouble(unsigned int) override {
    m_vecInsideDialog.push_back(::GetActiveWindow() == m_pDialog->GetDialogSheet().m_hWnd);
    // One message for each post: as many posts wait as messages are left.
    size_t waiting = 0;
    MSG msg;
    std::vector<MSG> taken;
    while (::PeekMessage(&msg, m_hWnd, kQueuedBusMessage, kQueuedBusMessage, PM_REMOVE)) taken.push_back(msg);
    waiting = taken.size();
    for (const MSG& each : taken) ::PostMessage(each.hwnd, each.message, each.wParam, each.lParam);
    m_vecPostsWaiting.push_back(waiting);
    m_vecQueued.push_back(GetQueueLength());
  }
  UI::CStandaloneDialog* m_pDialog;
  std::vector<bool> m_vecInsideDialog;
  std::vector<size_t> m_vecPostsWaiting;
  std::vector<size_t> m_vecQueued;
};

TEST_F(SmartDialogTest, TenMessagesToAnEntrysQueueArriveOnePerPostOldestFirstInsideTheModalDialog) {
  UI::CStandaloneDialog dialog(kDialogId);
  auto owned = std::make_unique<CQueueEntry>(&dialog);
  CQueueEntry& queue = *owned;
  dialog.AddEntry(std::move(owned));
  SubscribeToMessage<CDoubleMessage>(&queue);
  Run(dialog, [&] {
    for (unsigned int i = 1; i <= 10; ++i) PublishAsync(MakeSimple<CDoubleMessage>(i));
    PumpThroughChain();
  });
  UnsubscribeFromMessage<CDoubleMessage>(&queue);
  std::vector<HandledMessage> expected;
  for (unsigned int i = 1; i <= 10; ++i) expected.push_back(HandledMessage{'D', i, {}});
  EXPECT_EQ(queue.Handled(), expected);
  EXPECT_EQ(queue.m_vecInsideDialog, std::vector<bool>(10, true));
  EXPECT_EQ(queue.m_vecPostsWaiting, (std::vector<size_t>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(queue.m_vecQueued, (std::vector<size_t>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

// A dialog that hears bus messages itself while its window exists.
class CListeningDialog : public UI::CSubscribingDialog<MaxRate<CDoubleMessage>, UI::CStandaloneDialog> {
 public:
  CListeningDialog() : CSubscribingDialog(kDialogId) {}
  using CSubscribingDialog::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CDoubleMessage> payload) override {
    m_vecHeard.push_back(payload->m_Param);
    m_vecInsideDialog.push_back(::GetActiveWindow() == GetDialogSheet().m_hWnd);
  }
  std::vector<unsigned int> m_vecHeard;
  std::vector<bool> m_vecInsideDialog;
};

TEST_F(SmartDialogTest, ADialogHearsItsMessagesOnlyWhileItsWindowExists) {
  CListeningDialog dialog;
  PublishAsync(MakeSimple<CDoubleMessage>(1));  // before the window: not subscribed yet
  bool subscribedInside = false;
  size_t queuedAtEnd = 0;
  Run(dialog, [&] {
    subscribedInside = dialog.IsSubscribed();
    for (unsigned int i = 2; i <= 4; ++i) PublishAsync(MakeSimple<CDoubleMessage>(i));
    PumpThroughChain();
    // Queued as the dialog closes: purged with the subscription, never handled.
    PublishAsync(MakeSimple<CDoubleMessage>(5));
    queuedAtEnd = dialog.GetQueueLength();
  });
  EXPECT_TRUE(subscribedInside);
  EXPECT_EQ(queuedAtEnd, 1u);
  EXPECT_FALSE(dialog.IsSubscribed());
  EXPECT_EQ(dialog.GetQueueLength(), 0u);
  PublishAsync(MakeSimple<CDoubleMessage>(6));
  PumpThroughChain();
  EXPECT_EQ(dialog.GetQueueLength(), 0u);
  EXPECT_EQ(dialog.m_vecHeard, (std::vector<unsigned int>{2, 3, 4}));
  EXPECT_EQ(dialog.m_vecInsideDialog, std::vector<bool>(3, true));
}

}  // namespace
