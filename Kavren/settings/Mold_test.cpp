/*
 * Checks that the mould working copy follows the selected name through selecting, clearing,
 * renaming and declaring again. MakeMoulds stores two moulds and installs A; the tests then write
 * through change sets and compare the working copy's values and revisions with those of the name.
 * The commit does the copying, so a test looks at the result after its change set has gone out of
 * scope.
 */
#include "Kavren/settings/Mold.h"

#include <gtest/gtest.h>

#include <functional>

#include "Kavren/settings/PavingKeys.h"
#include "Kavren/settings/testing/PavingStoreTest.h"

namespace kavren {
namespace {

class MoldTest : public testing::CPavingStoreTest {
 protected:
  // Two stored moulds, A and B, with their own points; A installed.
  void MakeMoulds() {
    // x marks the mould's values: 1 for A, 2 for B, in Point1.x and BackPoint.y, so that a mix-up
    // of moulds or points shows. The flag is true for B alone.
    for (const auto& [name, x] : {std::pair<const char*, double>{"A", 1}, {"B", 2}}) {
      CMold mould(name);
      mould.Initialise(Store());
      store::CChangeSet set;
      mould.Point1.SetValue(C3DCoord{x, 0, 0}, &set);
      mould.BackPoint.SetValue(C3DCoord{0, x, 0}, &set);
      mould.IsWetDryMold.Set(x == 2, &set);
    }
    // Comes after the loop, where the sets have committed, so that the selection finds A's points
    // in the store.
    Keys().KerbCurrentMoldName.SetValue("A", nullptr);
  }
  const CMold& WorkingCopy() { return GetMoldWorkingCopy(); }
};

TEST_F(MoldTest, WithoutSettingsTheWorkingCopyIsEmptyAndNoMouldIsListed) {
  // The working copy has no name, so its key path is the base path alone.
  EXPECT_EQ("Temp.Machine.CurbMachine.Molds", WorkingCopy().GetKeyPath());
  for (const auto* point : {&WorkingCopy().Point1, &WorkingCopy().Point2, &WorkingCopy().Point3,
                            &WorkingCopy().MoldExit, &WorkingCopy().BackPoint})
    EXPECT_EQ(GetInvalidCoord(), point->GetValue());
  EXPECT_FALSE(WorkingCopy().IsWetDryMold.Get());
  EXPECT_TRUE(ListMoldNames(Store()).empty());
}

TEST_F(MoldTest, ChangeSetsKeepTheWorkingCopyInStepWithTheName) {
  const C3DCoord none = GetInvalidCoord();
  // name, point1, backPoint and wetDry are what the name key and the working copy must hold after
  // write has run and its set has committed.
  const struct {
    const char* what;
    std::function<void(store::CChangeSet&)> write;
    std::string name;
    C3DCoord point1;
    C3DCoord backPoint;
    bool wetDry;
  } kCases[] = {
      {"select B",
       [&](store::CChangeSet& s) { Keys().KerbCurrentMoldName.SetValue("B", &s); },
       "B",
       {2, 0, 0},
       {0, 2, 0},
       true},
      {"clear", [&](store::CChangeSet& s) { Keys().KerbCurrentMoldName.SetValue("", &s); }, "", none, none, false},
      {"rename to the other mould",
       [&](store::CChangeSet& s) { Keys().KerbCurrentMoldName.SetValue("B", &s); },
       "B",
       {2, 0, 0},
       {0, 2, 0},
       true},
      {"a new name", [&](store::CChangeSet& s) { Keys().KerbCurrentMoldName.SetValue("New mould", &s); }, "New mould",
       none, none, false},
      {"A's points and its selection together: the points written with it",
       [&](store::CChangeSet& s) {
         // This local record is gone before the set commits; the values written through its
         // handles arrive all the same.
         CMold a("A");
         a.Initialise(Store());
         a.Point1.SetValue(C3DCoord{9, 9, 9}, &s);
         // A is already installed at this point; writing the same name again still counts as a
         // selection and brings the new point along.
         Keys().KerbCurrentMoldName.SetValue("A", &s);
       },
       "A",
       {9, 9, 9},
       {0, 1, 0},
       false},
      {"a change that leaves the name alone",
       [&](store::CChangeSet& s) {
         CMold a("A");
         a.Initialise(Store());
         // Goes to A's stored record. The name is not written, so the working copy keeps {0, 1,
         // 0}.
         a.BackPoint.SetValue(C3DCoord{5, 5, 5}, &s);
       },
       "A",
       {1, 0, 0},
       {0, 1, 0},
       false},
  };
  MakeMoulds();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Every case starts from A installed with its first points.
    {
      CMold a("A");
      a.Initialise(Store());
      store::CChangeSet set;
      a.Point1.SetValue(C3DCoord{1, 0, 0}, &set);
      a.BackPoint.SetValue(C3DCoord{0, 1, 0}, &set);
      // Rows that end on A go through B first, so that the write after this block selects A anew
      // and brings its first points into the working copy.
      Keys().KerbCurrentMoldName.SetValue(c.name == "A" ? "B" : "A", &set);
    }
    if (c.name == "A") Keys().KerbCurrentMoldName.SetValue("A", nullptr);
    // A new mould's keys are made before the change set commits; the name and the working copy
    // change in the one revision after them.
    const LONG before = Store().GetRevision();
    const LONG entries = Store().GetEntryCount();
    {
      // Commits at the closing brace; the revision and the values are read after that.
      store::CChangeSet set;
      c.write(set);
    }
    const LONG revision = Store().GetRevision();
    // One revision for the commit and one for each key made. Selecting "New mould" makes six keys,
    // so the revision rises by 7; a row that makes none raises it by 1.
    EXPECT_EQ(before + 1 + (Store().GetEntryCount() - entries), revision);
    EXPECT_EQ(c.name, Keys().KerbCurrentMoldName.GetValue());
    EXPECT_EQ(c.point1, WorkingCopy().Point1.GetValue());
    EXPECT_EQ(c.backPoint, WorkingCopy().BackPoint.GetValue());
    EXPECT_EQ(c.wetDry, WorkingCopy().IsWetDryMold.Get());
    // The working copy changed in the name's revision, or not at all.
    for (const store::CKeyIDBase* key : {static_cast<const store::CKeyIDBase*>(&WorkingCopy().Point1),
                                         static_cast<const store::CKeyIDBase*>(&WorkingCopy().IsWetDryMold)}) {
      const LONG changed = key->GetValueRevision(store::LATEST_REVISION);
      // A revision up to before means the row left the key alone; a later one must be the name's
      // own, which rules out a separate write before or after it.
      EXPECT_TRUE(changed <= before || changed == Keys().KerbCurrentMoldName.GetValueRevision(store::LATEST_REVISION));
    }
  }
  // "New mould" was never written to, but selecting it declared its keys, so it is listed from
  // then on.
  EXPECT_EQ((std::vector<std::string>{"A", "B", "New mould"}), ListMoldNames(Store()));
}

TEST_F(MoldTest, ClearingResetsTheWorkingCopyInTheNameRevision) {
  MakeMoulds();
  ASSERT_EQ((C3DCoord{1, 0, 0}), WorkingCopy().Point1.GetValue());
  const LONG before = Store().GetRevision();
  Keys().KerbCurrentMoldName.SetValue("", nullptr);
  // A single revision holds both the empty name and the resets; a reset outside the change set
  // would raise the count further.
  EXPECT_EQ(before + 1, Store().GetRevision());
  // As of the revision before, readers still see A whole.
  EXPECT_EQ((C3DCoord{1, 0, 0}), WorkingCopy().Point1.GetValue(before));
  EXPECT_EQ("A", Keys().KerbCurrentMoldName.GetValue(before));
  EXPECT_EQ(GetInvalidCoord(), WorkingCopy().Point1.GetValue());
}

TEST_F(MoldTest, DeclaringAgainCopiesTheInstalledMouldIntoANewWorkingCopy) {
  MakeMoulds();
  Keys().KerbCurrentMoldName.SetValue("B", nullptr);
  // Takes away the keys that the working copy's handles were bound to, so the values found below
  // must come from declaring again.
  RemoveKeysBelow(Store(), WorkingCopy().GetKeyPath());
  EXPECT_FALSE(HasKeysBelow(Store(), "Temp.Machine.CurbMachine.Molds"));
  DeclareKeys(Store());
  EXPECT_EQ((C3DCoord{2, 0, 0}), WorkingCopy().Point1.GetValue());
  EXPECT_TRUE(WorkingCopy().IsWetDryMold.Get());
  // The name was not empty when the keys were declared, so the record of B was bound before it was
  // kept.
  EXPECT_TRUE(GetCurrentMold().IsBound());
  EXPECT_EQ("B", GetCurrentMold().GetName());
}

}  // namespace
}  // namespace kavren
