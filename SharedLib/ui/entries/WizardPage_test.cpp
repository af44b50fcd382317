/*
 * Drives wizard pages through real key presses, nested modal loops and screen comparisons, and
 * checks which entries were applied or restored, in what order. A test builds a chain of pages,
 * queues with When what is to happen once a page is up, and then calls RunWizard, which blocks
 * until those queued steps have led out of the wizard. The steps nest the way the pages do: the
 * step for a later page is queued before the key that opens it. Entries write into one string
 * owned by the fixture, so the order across pages can be compared as text.
 */
#include "SharedLib/ui/entries/WizardPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "SharedLib/ui/testing/MessageBoxAnswer.h"
#include "SharedLib/ui/testing/StringResources.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"

using ui::testing::CInsideModalLoop;
using ui::testing::CMessageBoxAnswer;
using ui::testing::PumpThroughChain;

namespace {

// The templates carry these ids, and a page finds its own by the id given to its constructor, so
// the two uses have to match.
constexpr UINT kFirstPageId = 100;
constexpr UINT kSecondPageId = 101;
constexpr UINT kThirdPageId = 102;

std::string TestData(const std::string& name) { return std::string(QUENRIX_TESTDATA_DIR) + "/ui/" + name; }

// The module holds only what the wizard itself looks up, the two captions and two bitmaps of its
// own keys, plus one template per page with a single static text.
std::shared_ptr<host::CResourceModule> MakeWizardResources() {
  auto page = [](UINT id, const char* caption, const char* text) {
    return ui::testing::MakePageTemplate(id, 200, 100, caption,
                                         {ui::testing::MakeControl("static", 11, 10, 10, 180, 12, text, 0)});
  };
  return ui::testing::MakeResourceModule({{UI::kWizardBackCaption, "Back"}, {UI::kWizardFinishCaption, "Finish"}},
                                         {page(kFirstPageId, "Set Up Mast", "Step 1: lower the mast."),
                                          page(kSecondPageId, "Set Up Mast", "Step 2: raise the mast."),
                                          page(kThirdPageId, "Set Up Mast", "Step 3: check the readings.")},
                                         {{UI::kWizardForwardBitmap, TestData("controls/pictures/20215.png")},
                                          {UI::kWizardBackBitmap, TestData("controls/pictures/20216.png")}});
}

// An entry that writes applying and restoring into a shared log ("a.apply ") and answers as its
// flags say.
class CLogEntry : public UI::CEntry {
 public:
  // The log is borrowed, not owned. The destructor writes to it too, so the string has to outlive
  // the page that holds the entry.
  CLogEntry(std::string* log, std::string name) : m_pLog(log), m_strName(std::move(name)) {}
  ~CLogEntry() override { Log("deleted"); }
  void Apply() override { Log("apply"); }
  void RestoreState() override { Log("restore"); }
  bool HasChanged() override { return m_bChanged; }
  // Answers the same for every position, so one entry can lock all soft keys of its page at once.
  bool CanUseSoftkey(int) override { return m_bCanUseSoftkey; }
  bool m_bChanged = false;
  bool m_bCanUseSoftkey = true;

 private:
  // Each word ends in a space, so expected texts end in one too: applying c and then a gives
  // "c.apply a.apply ".
  void Log(const char* what) { *m_pLog += m_strName + "." + what + " "; }
  std::string* m_pLog;
  std::string m_strName;
};

bool IsUp(UI::CWizardPage& page);

// A page that runs a step inside its own modal loop each time it has been shown (its window
// initialised), once that loop is up.
class CTestPage : public UI::CWizardPage {
 public:
  explicit CTestPage(UINT dialogId) : CWizardPage(dialogId) {}
  // The base class goes first, so that the page is set up before a step is scheduled on it. The
  // step is taken out of m_step and runs once; a page initialised again without a new step does
  // nothing extra.
  void OnAfterInit() override {
    CWizardPage::OnAfterInit();
    if (!m_step) return;
    std::function<void()> step = std::move(m_step);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly; the
    // check above relies on that.
    m_step = nullptr;
    // The condition holds the step back until the page's window is visible and active, since at
    // this point the page's modal loop has not started yet.
    m_vecInside.push_back(std::make_unique<CInsideModalLoop>(std::move(step), [this] { return IsUp(*this); }));
  }
  std::function<void()> m_step;

 private:
  // Keeps the scheduled steps alive for as long as the page exists, because they run later than
  // the call that made them.
  std::vector<std::unique_ptr<CInsideModalLoop>> m_vecInside;
};

// A page that the current configuration may leave out.
class COptionalPage : public CTestPage {
 public:
  COptionalPage(UINT dialogId, bool included) : CTestPage(dialogId), m_bIncluded(included) {}
  bool IsIncluded() override { return m_bIncluded; }

 private:
  bool m_bIncluded;
};

// Sends the key down and up and then pumps messages, so the lines after a Press see its effects.
// When the key opens a further page, the code after it sees the state left once that page has been
// dealt with.
void Press(BYTE key) {
  host::InjectKey(key, true);
  host::InjectKey(key, false);
  PumpThroughChain();
}

// Being shown is not enough: a page further down the chain stays open underneath, so the active
// window decides which page is on top. The handle is tested before the window calls because a page
// not yet created has none.
bool IsUp(UI::CWizardPage& page) {
  CWnd& sheet = page.GetDialogSheet();
  return page.IsShown() && sheet.m_hWnd && sheet.IsWindowVisible() && ::GetActiveWindow() == sheet.m_hWnd;
}

// What the wizard's two soft keys show: "caption/bitmap" each.
std::string WizardKeys(UI::CWizardPage& page) {
  std::string keys;
  // Positions count from zero, so 4 and 5 are the fifth and sixth soft keys. A key showing nothing
  // reads "/0", and the two are joined by a space: "Back/20216 /20215".
  for (int position : {4, 5}) {
    std::shared_ptr<CQM_SoftkeyButton> button = page.GetSoftkeyButtons()->GetButton(position);
    keys += (position == 4 ? "" : " ") + button->GetCaption() + "/" + std::to_string(button->GetBitmapId());
  }
  return keys;
}

// Gives each test the wizard's resources, a screen, a log and a place for steps queued on pages
// that are already up.
class WizardPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto module = MakeWizardResources();
    ASSERT_TRUE(module);
    host::SetCurrentResourceModule(module);
  }
  void TearDown() override {
    // Queued steps go first, while the resources and the screen they may touch are still there.
    m_vecSteps.clear();
    host::SetCurrentResourceModule(nullptr);
    host::DeleteTempMaps();
  }
  // The page takes over the entry; the reference returned stays usable while the page lives, which
  // lets a test change the entry's flags later.
  CLogEntry& Add(UI::CWizardPage& page, const char* name) {
    auto entry = std::make_unique<CLogEntry>(&m_strLog, name);
    CLogEntry& kept = *entry;
    page.AddEntry(std::move(entry));
    return kept;
  }
  // Runs the step inside the modal loop of the page the next time it is shown, once it is up; the
  // step of a page that is up now runs inside the loop it is in.
  void When(CTestPage& page, std::function<void()> step) {
    if (IsUp(page))
      m_vecSteps.push_back(std::make_unique<CInsideModalLoop>(std::move(step)));
    else
      page.m_step = std::move(step);
  }

  ui::testing::CToolkitScreen m_screen{3};
  // Declared in the fixture rather than in a test body, so it is still there when the pages of the
  // test are destroyed and their entries write "deleted".
  std::string m_strLog;
  std::vector<std::unique_ptr<CInsideModalLoop>> m_vecSteps;
};

// Checks the soft keys, the navigation state and the picture of all three pages on the way
// forward, then the order of applying. Enter opens the second page and the sixth soft key the
// third, so both ways forward are used.
TEST_F(WizardPageTest, ThreePagesShowTheirKeysAndFinishAppliesTheLastPageFirst) {
  CTestPage first(kFirstPageId), second(kSecondPageId), third(kThirdPageId);
  Add(first, "a");
  Add(second, "b");
  Add(third, "c");
  first.AppendPage(&second).AppendPage(&third);
  EXPECT_EQ(second.GetPreviousPage(), &first);
  EXPECT_EQ(third.GetPreviousPage(), &second);
  std::vector<std::string> keys;
  std::vector<int> states;
  auto look = [&](UI::CWizardPage& page, const char* reference) {
    keys.push_back(WizardKeys(page));
    states.push_back(page.GetNavigationState());
    host::testing::ExpectScreenMatchesFile(TestData(reference));
  };
  When(first, [&] {
    look(first, "wizard_first_page_800x480.png");
    When(second, [&] {
      look(second, "wizard_second_page_800x480.png");
      When(third, [&] {
        look(third, "wizard_last_page_800x480.png");
        // Drops whatever was written while the pages were opened, leaving only what finishing
        // does.
        m_strLog.clear();
        Press(VK_F6);  // Finish
      });
      Press(VK_F6);
    });
    Press(VK_RETURN);
  });
  EXPECT_EQ(first.RunWizard(), UI::CWizardPage::eWizardFinished);
  EXPECT_EQ(m_strLog, "c.apply b.apply a.apply ");
  EXPECT_EQ(keys, (std::vector<std::string>{"/0 /20215", "Back/20216 /20215", "Back/20216 Finish/0"}));
  // In words: next without Back, next with Back, last with Back, the same sequence that the key
  // texts above show.
  EXPECT_EQ(states, (std::vector<int>{0, 2, 1}));
}

TEST_F(WizardPageTest, ASinglePageShowsFinishWithoutBack) {
  CTestPage only(kFirstPageId);
  Add(only, "a");
  std::string keys;
  When(only, [&] {
    keys = WizardKeys(only);
    Press(VK_RETURN);
  });
  EXPECT_EQ(only.RunWizard(), UI::CWizardPage::eWizardFinished);
  EXPECT_EQ(keys, "/0 Finish/0");
  EXPECT_EQ(only.GetNavigationState(), UI::CWizardPage::eNavigationLastNoBack);
  EXPECT_EQ(m_strLog, "a.apply ");
}

// The chain is always first, then the excluded page, and in one case a third page. With the third
// page, first still shows the forward arrow and leads straight to it. Without it no included page
// follows, so first already shows Finish. The excluded page's entry b is not applied in either
// case.
TEST_F(WizardPageTest, APageThatIsNotIncludedIsSkippedAlsoInTheStateOfThePageBefore) {
  struct SCase {
    bool m_bThirdPage;
    const char* m_strFirstKeys;
    const char* m_strApplied;
  };
  for (const SCase& c : {SCase{true, "/0 /20215", "c.apply a.apply "}, SCase{false, "/0 Finish/0", "a.apply "}}) {
    // The pages of the previous turn have written "deleted" into the log when they went out of
    // scope.
    m_strLog.clear();
    CTestPage first(kFirstPageId), third(kThirdPageId);
    COptionalPage skipped(kSecondPageId, false);
    Add(first, "a");
    Add(skipped, "b");
    Add(third, "c");
    first.AppendPage(&skipped);
    // AppendPage links at the end of the chain, so this puts the third page behind the excluded
    // one, not directly behind first.
    if (c.m_bThirdPage) first.AppendPage(&third);
    std::string firstKeys, thirdKeys;
    When(first, [&] {
      firstKeys = WizardKeys(first);
      if (c.m_bThirdPage)
        When(third, [&] {
          thirdKeys = WizardKeys(third);
          Press(VK_RETURN);
        });
      Press(VK_RETURN);
    });
    EXPECT_EQ(first.RunWizard(), UI::CWizardPage::eWizardFinished) << c.m_bThirdPage;
    EXPECT_EQ(firstKeys, c.m_strFirstKeys) << c.m_bThirdPage;
    EXPECT_EQ(thirdKeys, c.m_bThirdPage ? "Back/20216 Finish/0" : "") << c.m_bThirdPage;
    EXPECT_FALSE(skipped.IsShown());
    EXPECT_EQ(m_strLog, c.m_strApplied);
    m_vecSteps.clear();
  }
}

// Goes forward once and back once. Only the page returned to restores its entries; the page that
// was left writes nothing, so the log is exactly "a.restore " at that moment.
TEST_F(WizardPageTest, BackReturnsToThePreviousPageWithItsStateRestoredAndAppliesNothing) {
  CTestPage first(kFirstPageId), second(kSecondPageId);
  Add(first, "a");
  Add(second, "b");
  first.AppendPage(&second);
  std::string afterBack;
  bool firstUpAgain = false;
  When(first, [&] {
    When(second, [&] { Press(VK_F5); });
    Press(VK_RETURN);
    // Copied here because leaving the wizard afterwards may add to the log. By now the second page
    // has been opened and left again.
    afterBack = m_strLog;
    firstUpAgain = IsUp(first);
    EXPECT_FALSE(second.IsShown());
    // Nothing was changed: Esc leaves without a question.
    Press(VK_ESCAPE);
  });
  EXPECT_EQ(first.RunWizard(), UI::CWizardPage::eWizardCancelled);
  EXPECT_EQ(afterBack, "a.restore ");
  EXPECT_TRUE(firstUpAgain);
  EXPECT_EQ(m_strLog.find("apply"), std::string::npos) << m_strLog;
}

// The question is answered once with Esc and once with Enter. After Esc the third page stays, so
// the steps go back page by page and cancel again from the first, this time answering Enter. After
// Enter the whole wizard is left at once, and the checks with IsUp skip the remaining steps. Both
// turns end as cancelled with nothing applied.
TEST_F(WizardPageTest, EscOnTheLastPageWithAChangeOnTheFirstAsksAndOkLeavesTheWizard) {
  for (BYTE answer : {VK_ESCAPE, VK_RETURN}) {
    m_strLog.clear();
    CTestPage first(kFirstPageId), second(kSecondPageId), third(kThirdPageId);
    // The change sits two pages below the one being cancelled, so the question cannot come from
    // the last page's own entries.
    Add(first, "a").m_bChanged = true;
    Add(second, "b");
    Add(third, "c");
    first.AppendPage(&second).AppendPage(&third);
    bool asked = false, stayed = false;
    When(first, [&] {
      When(second, [&] {
        When(third, [&] {
          {
            // Made here, so that the question's own loop is the first to look for the box.
            CMessageBoxAnswer box(answer);
            // Called directly rather than through a key, so that the call returns after the
            // question has been answered and the box can be asked whether it appeared.
            third.OnCancel();
            asked = box.WasShown();
          }
          stayed = IsUp(third);
          // Esc in the question kept the page: leave it without a question, from the last page.
          if (stayed) {
            Press(VK_F5);
          }
        });
        Press(VK_RETURN);
        // True only in the turn where the operator chose to stay; otherwise this page is already
        // gone.
        if (IsUp(second)) Press(VK_F5);
      });
      Press(VK_RETURN);
      // Reached with the first page on top only after going back from both later pages. Its entry
      // still counts as changed, so a second question has to be answered.
      if (IsUp(first)) {
        CMessageBoxAnswer box(VK_RETURN);
        first.OnCancel();
      }
    });
    EXPECT_EQ(first.RunWizard(), UI::CWizardPage::eWizardCancelled) << int(answer);
    EXPECT_TRUE(asked) << int(answer);
    EXPECT_EQ(stayed, answer == VK_ESCAPE);
    EXPECT_EQ(m_strLog.find("apply"), std::string::npos) << m_strLog;
    m_vecSteps.clear();
  }
}

// Hides the arrow on a page that is up, tries both ways forward, then shows it again and finishes
// normally.
TEST_F(WizardPageTest, WithoutTheForwardArrowEnterAndTheSixthSoftkeyDoNothing) {
  CTestPage first(kFirstPageId), second(kSecondPageId);
  Add(first, "a");
  Add(second, "b");
  first.AppendPage(&second);
  bool stayed = false, secondShown = false;
  std::string hiddenKeys;
  When(first, [&] {
    first.SetForwardArrow(false);
    hiddenKeys = WizardKeys(first);
    Press(VK_RETURN);
    Press(VK_F6);
    // Read after both key presses, so it fails if either of them led on.
    stayed = IsUp(first);
    first.SetForwardArrow(true);
    When(second, [&] {
      secondShown = true;
      Press(VK_F6);
    });
    Press(VK_F6);
  });
  EXPECT_EQ(first.RunWizard(), UI::CWizardPage::eWizardFinished);
  EXPECT_EQ(hiddenKeys, "/0 /0");
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(secondShown);
  EXPECT_EQ(m_strLog, "b.apply a.apply ");
}

// A page without entries (a notice between steps) goes on at Enter, unlike a stand-alone dialog
// without entries, and finishing applies the pages that have entries.
TEST_F(WizardPageTest, APageWithoutEntriesGoesOnAtEnter) {
  // The first page has no entry at all, so nothing of it appears in the log after finishing.
  CTestPage notice(kFirstPageId), last(kSecondPageId);
  Add(last, "b");
  notice.AppendPage(&last);
  bool lastShown = false;
  When(notice, [&] {
    When(last, [&] {
      lastShown = true;
      Press(VK_RETURN);
    });
    Press(VK_RETURN);
    if (IsUp(notice)) Press(VK_ESCAPE);  // Enter left it: end the wizard rather than hang
  });
  EXPECT_EQ(notice.RunWizard(), UI::CWizardPage::eWizardFinished);
  EXPECT_TRUE(lastShown);
  EXPECT_EQ(m_strLog, "b.apply ");
}

// Hides the arrow before the page has a window, so the setting has to survive until its keys are
// set up. Showing it again on a last page brings the Finish caption rather than the forward
// bitmap, which gives "/0 Finish/0".
TEST_F(WizardPageTest, TheLastPageGetsFinishBackWhenItsArrowReturnsAndAPageHiddenEarlyStartsWithout) {
  CTestPage only(kFirstPageId);
  Add(only, "a");
  only.SetForwardArrow(false);  // before the page is shown
  std::string atStart, shownAgain;
  bool stayed = false;
  When(only, [&] {
    atStart = WizardKeys(only);
    Press(VK_RETURN);
    stayed = IsUp(only);
    only.SetForwardArrow(true);
    shownAgain = WizardKeys(only);
    Press(VK_F6);
  });
  EXPECT_EQ(only.RunWizard(), UI::CWizardPage::eWizardFinished);
  EXPECT_EQ(atStart, "/0 /0");
  EXPECT_TRUE(stayed);
  EXPECT_EQ(shownAgain, "/0 Finish/0");
  EXPECT_EQ(m_strLog, "a.apply ");
}

// The entry starts to refuse only once the page is up. The sixth soft key is then ignored, while
// Esc, which is no soft key, still leaves the wizard.
TEST_F(WizardPageTest, AnEntryThatLocksTheSoftkeysLocksTheWizardKeysToo) {
  CTestPage first(kFirstPageId), second(kSecondPageId);
  CLogEntry& a = Add(first, "a");
  first.AppendPage(&second);
  bool stayed = false;
  When(first, [&] {
    a.m_bCanUseSoftkey = false;
    Press(VK_F6);
    stayed = IsUp(first);
    Press(VK_ESCAPE);
  });
  EXPECT_EQ(first.RunWizard(), UI::CWizardPage::eWizardCancelled);
  EXPECT_TRUE(stayed);
  EXPECT_FALSE(second.IsShown());
}

// First lives on the stack, while the other two are allocated and handed over. The flag is set on
// second as well, since third is the page after second, not after first.
TEST_F(WizardPageTest, APageThatOwnsTheFollowingPagesDeletesThem) {
  {
    CTestPage first(kFirstPageId);
    auto* second = new UI::CWizardPage(kSecondPageId);
    auto* third = new UI::CWizardPage(kThirdPageId);
    Add(*second, "b");
    Add(*third, "c");
    first.AppendPage(second).AppendPage(third);
    first.SetOwnsFollowingPages(true);
    second->SetOwnsFollowingPages(true);
  }
  // The page at the end goes first: a page deletes its successor in its destructor, before its own
  // base part releases its entries.
  EXPECT_EQ(m_strLog, "c.deleted b.deleted ");
}

}  // namespace

namespace {

// The fifth soft key shows nothing on the first page, yet releasing it leads out of the wizard,
// with a result of its own rather than as cancelled. With a change the question comes first: Esc
// keeps the page open, and a second release answered with Enter leaves it.
TEST_F(WizardPageTest, BackOnTheFirstPageLeavesTheWizardBackwardsAskingOnlyAboutChanges) {
  for (const bool changed : {false, true}) {
    m_strLog.clear();
    CTestPage first(kFirstPageId), second(kSecondPageId);
    Add(first, "a").m_bChanged = changed;
    Add(second, "b");
    first.AppendPage(&second);
    bool asked = false, keptOpen = false;
    When(first, [&] {
      if (changed) {
        {
          // Made here, so that the question's own loop is the first to look for the box.
          CMessageBoxAnswer keep(VK_ESCAPE);
          first.SoftkeyReleased(4);
          asked = keep.WasShown();
        }
        keptOpen = IsUp(first);
      }
      CMessageBoxAnswer leave(VK_RETURN);
      first.SoftkeyReleased(4);
    });
    EXPECT_EQ(first.RunWizard(), UI::CWizardPage::eWizardBackFromFirst) << changed;
    EXPECT_EQ(asked, changed);
    EXPECT_EQ(keptOpen, changed);
    EXPECT_EQ(m_strLog.find("apply"), std::string::npos) << m_strLog;
    m_vecSteps.clear();
  }
}

}  // namespace
