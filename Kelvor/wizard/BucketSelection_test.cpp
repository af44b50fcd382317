/*
 * Drives CBucketSelection against the settings store, with the wizard run and the confirmation
 * replaced by callbacks that the fixture answers and records. A test stores some buckets, sets the
 * current one, builds the dialog with Make and then checks the list, the selection, the current
 * name and the recorded announcements. The stored buckets and the current name can outlast a
 * single test, so SetUp clears both.
 */
#include "Kelvor/wizard/BucketSelection.h"

#include <gtest/gtest.h>

#include "Kelvor/machine/ExcavatorBucket.h"
#include "Kelvor/wizard/BucketWizard.h"
#include "settings/KeySet.h"

namespace {

// Has to match the path that ListStoredBucketNames reads, or the dialog would find no buckets.
constexpr const char* kStored = "Machine.Dimensions.Hex.Buckets";

class CWatchedSelection : public CBucketSelection {
 public:
  using CBucketSelection::CBucketSelection;
  // Records the change number in place of publishing it, so a test can tell one announcement from
  // none or two.
  void Announce(int change, unsigned int) override { m_announced.push_back(change); }
  std::vector<int> m_announced;
};

class BucketSelection : public testing::Test {
 protected:
  void SetUp() override {
    store::DeleteKeys(store::GetAppSettings(), kStored, nullptr);
    SetCurrentBucketName("", nullptr);
  }
  static void Store(std::initializer_list<const char*> names) {
    for (const char* name : names) CBucketParameters().WriteToBucket(kStored, name, nullptr);
  }
  // The callbacks capture the fixture, not copies of its fields: setting m_wizardResult or
  // m_bConfirm after Make changes the next answer. The dialog must therefore not outlive the
  // fixture.
  CWatchedSelection Make() {
    return CWatchedSelection(
        [this](const std::u16string& name, std::u16string* finalName) {
          m_wizardRuns.push_back(name);
          // Result 1 alone gives back a name and changes the store; the others leave both
          // untouched.
          if (m_wizardResult == 1) {
            *finalName = m_wizardName;
            // A given name stands for a rename. The bucket removed is B whatever the name was, so
            // a test that modifies has to select B; an empty name is a new bucket and removes
            // nothing.
            if (!name.empty()) CExcavatorBucket(std::string(kStored) + ".B", "B").DeleteKeys(nullptr);
            Store({"ZED"});
          }
          return m_wizardResult;
        },
        [this](const std::string&, const std::string& text, const std::string&) {
          m_questions.push_back(text);
          return m_bConfirm;
        });
  }

  int m_wizardResult = 2;
  // Has to agree with the name the wizard callback stores, or the dialog would be told to select a
  // bucket that is not in the list.
  std::u16string m_wizardName = u"ZED";
  std::vector<std::u16string> m_wizardRuns;
  std::vector<std::string> m_questions;
  bool m_bConfirm = true;
};

TEST_F(BucketSelection, NoBucketStartsTheWizardAndTheDialogEndsWithOk) {
  for (int wizardResult : {1, 2, 3}) {
    // Result 1 leaves ZED in the store; without a fresh start the next round would find a bucket
    // and run no wizard.
    SetUp();
    m_wizardResult = wizardResult;
    CWatchedSelection selection = Make();
    EXPECT_EQ(selection.Open(), wizardResult == 3 ? 0 : 1) << wizardResult;
    EXPECT_EQ(m_wizardRuns.back(), u"");
  }
}

TEST_F(BucketSelection, ListsSortedAndSelectsTheCurrentBucketIgnoringCase) {
  Store({"b", "C", "AB", "A"});
  SetCurrentBucketName("C", nullptr);
  CWatchedSelection selection = Make();
  EXPECT_EQ(selection.Open(), 0);
  // Letter case does not affect the order: by character code b would come after C.
  EXPECT_EQ(selection.GetItems(), (std::vector<std::u16string>{u"A", u"AB", u"b", u"C"}));
  EXPECT_EQ(selection.GetSelectedName(), u"C");
  selection.FillBucketList(u"B");
  EXPECT_EQ(selection.GetSelectedName(), u"b");
  selection.FillBucketList(u"a");  // the whole name, not its beginning
  EXPECT_EQ(selection.GetSelectedName(), u"A");
  selection.FillBucketList(u"none");
  EXPECT_EQ(selection.GetSelected(), 0);
}

TEST_F(BucketSelection, ARenamedBucketIsSelectedAtItsSortedPlace) {
  Store({"A", "B", "C"});
  m_wizardResult = 1;
  CWatchedSelection selection = Make();
  selection.Open();
  selection.Select(1);
  // The callback swaps B for ZED, so the selection has to follow the returned name: it moves from
  // index 1 to index 2.
  selection.Modify();
  EXPECT_EQ(m_wizardRuns.back(), u"B");
  EXPECT_EQ(selection.GetItems(), (std::vector<std::u16string>{u"A", u"C", u"ZED"}));
  EXPECT_EQ(selection.GetSelectedName(), u"ZED");
}

TEST_F(BucketSelection, DeletingTheCurrentAnotherAndTheLastBucket) {
  Store({"A", "B"});
  SetCurrentBucketName("A", nullptr);
  CWatchedSelection selection = Make();
  selection.Open();

  selection.Select(1);  // B, not current: nothing announced, the current bucket stays selected
  EXPECT_FALSE(selection.Delete());
  EXPECT_EQ(m_questions.back(), "Are you sure you want to delete bucket B?");
  EXPECT_TRUE(selection.m_announced.empty());
  EXPECT_EQ(selection.GetItems(), std::vector<std::u16string>{u"A"});
  EXPECT_EQ(GetCurrentBucketName(), "A");

  m_bConfirm = false;  // Esc keeps it
  EXPECT_FALSE(selection.Delete());
  EXPECT_EQ(selection.GetItems().size(), 1u);

  m_bConfirm = true;  // the current and last one: no current bucket, announced, dialog ends
  EXPECT_TRUE(selection.Delete());
  EXPECT_EQ(m_questions.back(), "Are you sure you want to delete the active bucket A?");
  EXPECT_EQ(GetCurrentBucketName(), "");
  // One entry after two deletions: the 33 belongs to A, the current bucket.
  EXPECT_EQ(selection.m_announced, std::vector<int>{33});
  EXPECT_TRUE(ListStoredBucketNames().empty());
}

TEST_F(BucketSelection, TheSameBucketAgainIsStillAnnouncedAndCancelAsksOnlyForAChange) {
  Store({"A", "B"});
  SetCurrentBucketName("A", nullptr);
  CWatchedSelection selection = Make();
  selection.Open();
  EXPECT_TRUE(selection.MayCancel());
  // A is both selected and current, so there is no change to abandon and no question.
  EXPECT_TRUE(m_questions.empty());
  selection.Accept();
  EXPECT_EQ(selection.m_announced, std::vector<int>{33});

  selection.Select(1);
  m_bConfirm = false;
  EXPECT_FALSE(selection.MayCancel());
  EXPECT_EQ(m_questions.back(), "Are you sure you want to abandon all changes?");
  // The callback still answers no, yet B becomes current: a refused cancel does not hold back
  // Accept.
  selection.Accept();
  EXPECT_EQ(GetCurrentBucketName(), "B");
}

TEST_F(BucketSelection, KeysWithoutASelectionDoNothing) {
  Store({"A", "B"});
  SetCurrentBucketName("B", nullptr);
  CWatchedSelection selection = Make();
  selection.Open();
  // Index -1 means no selection, so Modify and Delete have to return before they reach the wizard
  // or the question.
  selection.Select(-1);
  selection.Modify();
  EXPECT_FALSE(selection.Delete());
  EXPECT_TRUE(m_wizardRuns.empty());
  EXPECT_TRUE(m_questions.empty());
  EXPECT_EQ(selection.GetItems().size(), 2u);
  selection.Accept();  // OK with nothing selected keeps the current bucket and announces nothing
  EXPECT_EQ(GetCurrentBucketName(), "B");
  EXPECT_TRUE(selection.m_announced.empty());
}

TEST_F(BucketSelection, DeletingTheCurrentOfSeveralSelectsTheFirstAndStaysOpen) {
  Store({"A", "B", "C"});
  SetCurrentBucketName("B", nullptr);
  CWatchedSelection selection = Make();
  selection.Open();
  ASSERT_EQ(selection.GetSelectedName(), u"B");
  // Two buckets remain, so the dialog stays open; with no current name left to look for, the
  // selection falls back to the first entry.
  EXPECT_FALSE(selection.Delete());
  EXPECT_EQ(GetCurrentBucketName(), "");
  EXPECT_EQ(selection.m_announced, std::vector<int>{33});
  EXPECT_EQ(selection.GetItems(), (std::vector<std::u16string>{u"A", u"C"}));
  EXPECT_EQ(selection.GetSelected(), 0);
  // With no current bucket and nothing selected, Cancel closes without asking.
  selection.Select(-1);
  EXPECT_TRUE(selection.MayCancel());
  // The one question is the deletion's own.
  EXPECT_EQ(m_questions.size(), 1u);
}

TEST_F(BucketSelection, CreateNewRunsTheWizardWithNoNameAndSelectsTheNewBucket) {
  Store({"A", "Z"});
  SetCurrentBucketName("A", nullptr);
  CWatchedSelection selection = Make();
  selection.Open();
  selection.CreateNew();  // cancelled wizard: the list stays as it was
  EXPECT_EQ(m_wizardRuns.back(), u"");
  EXPECT_EQ(selection.GetItems().size(), 2u);
  m_wizardResult = 1;
  selection.CreateNew();
  EXPECT_EQ(selection.GetItems(), (std::vector<std::u16string>{u"A", u"Z", u"ZED"}));
  EXPECT_EQ(selection.GetSelectedName(), u"ZED");
  EXPECT_EQ(GetCurrentBucketName(), "A");  // only OK makes it current
}

}  // namespace
