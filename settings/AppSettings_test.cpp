/*
 * Exercises the settings store through typed key handles, change sets and key sets, checking
 * values, revision numbers, callbacks and trace lines. A test that needs a store builds its own
 * local one, so its revisions and entry indexes start from zero and the expected numbers follow
 * from the order of calls above them. The store is declared before the handles and change sets
 * that refer to it, so it is destroyed after them. A change set commits in its destructor, which
 * is why many writes sit in an inner block: the closing brace is the commit.
 */
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "SharedLib/testing/TraceCapture.h"
#include "settings/KeyID.h"
#include "settings/KeySet.h"
#include "settings/testing/SettingsTestSupport.h"

using namespace store;

namespace {

// Every entry of a new key block: no name, no attributes or values yet; attributes made afresh
// have no limits (the no-value marker), default number 0 and an empty default text.
TEST(KeyEntryRecord, ANewEntryAndNewAttributes) {
  std::unique_ptr<CKeyEntry[]> block(new CKeyEntry[kPageSize]);
  for (int i = 0; i < kPageSize; ++i) {
    EXPECT_EQ(block[i].name.load(), nullptr);
    EXPECT_EQ(block[i].committed.load(), nullptr);
    EXPECT_EQ(block[i].pending.load(), nullptr);
  }
  // A const object without an initialiser compiles only while each plain member of the record has
  // a default of its own.
  const CKeyAttributes fresh;
  EXPECT_FALSE(fresh.nullable);
  for (const double limit : {fresh.min, fresh.max, fresh.minwarning, fresh.maxwarning}) EXPECT_EQ(limit, 1e308);
  EXPECT_EQ(fresh.defaultnum, 0.0);
  EXPECT_TRUE(fresh.defaultstr.empty());
  EXPECT_EQ(fresh, InitialiseKeyAttributes());
}

CKeyAttributes IntRange(int def, int min, int max) { return MakeIntegerKeyAttributes(def, min, max); }
// Nullability follows from the default: Double(1.5) gives a key that refuses nulls,
// Double(kNoValue) one that accepts them.
CKeyAttributes Double(double def) { return MakeKeyAttributes(def, kNoValue, kNoValue, kNoValue, kNoValue); }

// Keeps the order of the handles, so comparing the result also checks the order in which a search
// or key set returned them.
std::vector<std::string> Names(const std::vector<CKeyIDBase>& keys) {
  std::vector<std::string> names;
  for (const auto& key : keys) names.push_back(key.GetName());
  return names;
}

}  // namespace

TEST(KeyStore, ChangeSetsCommitAsOneRevisionAndReadsFollowRevisions) {
  CAppSettings store;
  CKeyID<int> a, b;
  a.Initialise(store, "Machine.A", IntRange(1, 0, 100));
  b.Initialise(store, "Machine.B", IntRange(2, 0, 100));
  EXPECT_EQ(store.GetRevision(), 2);  // creating a key is a revision of its own

  // The two creations took revisions 1 and 2, so before is 2 and the commit below has to become 3.
  const LONG before = store.GetRevision();
  {
    CChangeSet changes;
    a.SetValue(10, &changes);
    a.SetValue(11, &changes);  // the later write wins
    b.SetValue(20, &changes);
    const LONG temporary = changes.GetTemporaryRevision();
    // Committed revisions count upward from zero, so a negative number cannot be mistaken for one
    // of them.
    EXPECT_LT(temporary, 0);
    EXPECT_EQ(a.GetValue(temporary), 11);
    EXPECT_EQ(a.GetValue(LATEST_REVISION), 1);  // not visible before the commit
    changes.Commit();
    EXPECT_EQ(a.GetValue(temporary), 11);  // the temporary number now reads the newest
    // The explicit commit unbinds the set, so the destructor at the closing brace has nothing left
    // to commit and the revision rises by one, not two.
    EXPECT_FALSE(changes.IsBound());
  }
  EXPECT_EQ(store.GetRevision(), before + 1);
  EXPECT_EQ(a.GetValue(LATEST_REVISION), 11);
  EXPECT_EQ(b.GetValue(LATEST_REVISION), 20);
  // As of revision 2, a still has the value from its creation in revision 1, and b the one from
  // revision 2.
  EXPECT_EQ(a.GetValue(before), 1);
  EXPECT_EQ(b.GetValue(before), 2);
  EXPECT_TRUE(a.ChangedInRevision(before + 1));
  // Revision 2 was the creation of b, so a has no value stamped with it.
  EXPECT_FALSE(a.ChangedInRevision(before));

  // A temporary revision reads its own values and the committed ones of other keys.
  CChangeSet other;
  a.SetValue(12, &other);
  EXPECT_EQ(b.GetValue(other.GetTemporaryRevision()), 20);
  EXPECT_TRUE(a.ChangedInRevision(other.GetTemporaryRevision()));
  EXPECT_FALSE(b.ChangedInRevision(other.GetTemporaryRevision()));

  // Without a change set every write is a revision; an unbound change set commits nothing.
  other.Commit();
  // Taken after the commit of 12, which uses a revision itself; read earlier, the count of the two
  // direct writes would be off by one.
  const LONG r = store.GetRevision();
  a.SetValue(1, nullptr);
  a.SetValue(2, nullptr);
  EXPECT_EQ(store.GetRevision(), r + 2);
  CChangeSet empty;
  empty.Commit();
  EXPECT_EQ(store.GetRevision(), r + 2);
}

TEST(KeyStore, CallbacksLoggingAndTheirFlags) {
  CAppSettings store;
  CKeyID<int> a;
  CKeyID<C3DCoord> c;
  a.Initialise(store, "Machine.A", IntRange(1, 0, 100));
  c.Initialise(store, "Machine.C", MakeTextKeyAttributes("1,2,3"));
  std::vector<std::string> calls;
  store.AddPreCommitCallback([&](CChangeSet& set) {
    calls.push_back("pre");
    // Runs while the set is already being committed. The value 50 still joins the same revision
    // and the same trace line as the coordinate.
    a.SetValue(50, &set);  // written into the set being committed
  }, ".\\One");
  // The tag is already taken, so this callback is not added: the expected calls hold one "pre" and
  // no "duplicate".
  store.AddPreCommitCallback([&](CChangeSet&) { calls.push_back("duplicate"); }, ".\\One");
  store.AddPostCommitCallback([&](LONG revision) {
    calls.push_back("post " + std::to_string(revision));
  }, ".\\Two");

  // Starts after the keys exist, so the single line expected below can only come from the commit.
  CTraceCapture capture;
  {
    CChangeSet changes;
    // Only y has no value, so this is not the invalid coordinate, and the log shows the marker in
    // its place: 1.5,1e+308,3.
    c.SetValue(C3DCoord{1.5, kNoValue, 3}, &changes);
  }
  // The post-commit callback receives the new committed revision: two creations and this commit
  // make it 3.
  EXPECT_EQ(calls, (std::vector<std::string>{"pre", "post " + std::to_string(store.GetRevision())}));
  EXPECT_EQ(a.GetValue(), 50);
  // Must stop the test on failure, since the next statement indexes the first line.
  ASSERT_EQ(capture.Lines().size(), 1u);
  const std::string line = capture.Lines()[0];
  // Machine.A comes first although its value was written last, by the callback, so the log does
  // not follow the order of writes.
  EXPECT_NE(line.find("Machine.A is set to: 50\r\n                     Machine.C is set to: 1.5,1e+308,3\r\n"),
            std::string::npos) << line;

  calls.clear();
  capture.Clear();
  {
    CChangeSet quiet(true);
    quiet.SetNotify(false);
    a.SetValue(7, &quiet);
  }
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(capture.Lines().empty());
  // This also shows that the pre-commit callback stayed out, since it would have written 50 over
  // the 7.
  EXPECT_EQ(a.GetValue(), 7);
}

TEST(KeyStore, FindKeysPatterns) {
  CAppSettings store;
  CKeyID<int> k;
  for (const char* name : {"Machine.GNC.Rate", "Machine.GNCX", "Display.VGSettings", "Display.VGSettingsLong.X",
                           "Operation.Rate", "Rate"})
    k.Initialise(store, name, IntRange(0, 0, 1));
  // Dots are literal and case counts: "Machine.GNC.*" leaves out Machine.GNCX, and "rate" finds
  // nothing. A star may also stand for no characters, so "Display.VGSettings*" finds the key of
  // exactly that name.
  const struct {
    const char* pattern;
    std::vector<std::string> names;
  } kCases[] = {
      {"Machine.GNC.*", {"Machine.GNC.Rate"}},
      {"Display.VGSettings*", {"Display.VGSettings", "Display.VGSettingsLong.X"}},
      {"*Rate*", {"Machine.GNC.Rate", "Operation.Rate", "Rate"}},
      {"*Rate", {"Machine.GNC.Rate", "Operation.Rate", "Rate"}},
      {"Rate", {"Rate"}},
      {"rate", {}},
      {"**",
       {"Machine.GNC.Rate", "Machine.GNCX", "Display.VGSettings", "Display.VGSettingsLong.X", "Operation.Rate",
        "Rate"}},
      {"*",
       {"Machine.GNC.Rate", "Machine.GNCX", "Display.VGSettings", "Display.VGSettingsLong.X", "Operation.Rate",
        "Rate"}},
      {"",
       {"Machine.GNC.Rate", "Machine.GNCX", "Display.VGSettings", "Display.VGSettingsLong.X", "Operation.Rate",
        "Rate"}},
      {"Machine.GNC.Rate.Longer", {}},
  };
  for (const auto& c : kCases) EXPECT_EQ(Names(store.FindKeys(c.pattern)), c.names) << c.pattern;
}

TEST(KeyStore, PruningKeepsTheValueThatAppliedAtTheRevision) {
  CAppSettings store;
  CKeyID<int> changed, still;
  changed.Initialise(store, "Machine.Changed", IntRange(0, 0, 100));
  still.Initialise(store, "Machine.Still", IntRange(5, 0, 100));
  changed.SetValue(1, nullptr);
  const LONG r = store.GetRevision();
  changed.SetValue(2, nullptr);
  changed.SetValue(3, nullptr);
  // The values 1, 2 and 3 have revisions 3, 4 and 5, and r is 3. Pruning as of 4 drops the 1 and
  // the first 0, and keeps 2 and 3.
  store.PruneHistory(r + 1);
  // The value that applied at r + 1 and everything newer stay; a read as of r + 1 is right, and a
  // read as of an older revision never shows a newer value than the one kept for r + 1.
  EXPECT_EQ(changed.GetValue(r + 1), 2);
  // Nothing as old as r is left, so the read falls back to the oldest value kept.
  EXPECT_EQ(changed.GetValue(r), 2);
  EXPECT_EQ(changed.GetValue(LATEST_REVISION), 3);
  // The only value of this key is older than the prune point, but it is the one that applies
  // there, so it must stay.
  EXPECT_EQ(still.GetValue(r), 5);
  store.PruneHistory(LATEST_REVISION);
  EXPECT_EQ(changed.GetValue(LATEST_REVISION), 3);
}

TEST(KeyStore, PruningWhileReadersWalkHistoryIsSafe) {
  CAppSettings store;
  CKeyID<int> key;
  key.Initialise(store, "Machine.Busy", IntRange(0, 0, 1000000));
  std::atomic<bool> stop{false};
  std::atomic<bool> wrong{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      while (!stop) {
        // Reading an old revision walks the whole history.
        const int old = key.GetValue(1);
        // The old value is read before the newest, and the writer only counts up, so a correct
        // store can never show an old value above the newest one.
        if (old != 0 && old > key.GetValue(LATEST_REVISION)) wrong = true;
      }
    });
  for (int i = 1; i <= 3000; ++i) {
    key.SetValue(i, nullptr);
    // Value i has revision i + 1. At i = 100 the store is at 101 and prunes as of 51, so reads of
    // revision 1 go from 0 to 50.
    if (i % 100 == 0) store.PruneHistory(store.GetRevision() - 50);
  }
  stop = true;
  // The threads use the store, the key and both flags by reference, so they must end before these
  // go out of scope, and before the result is checked.
  for (auto& reader : readers) reader.join();
  EXPECT_FALSE(wrong);
  EXPECT_EQ(key.GetValue(), 3000);
}

TEST(KeyHandles, InitialiseTwiceAndChangedDefaults) {
  CAppSettings store;
  CKeyID<int> first, second, untouched;
  first.Initialise(store, "Machine.Gain", IntRange(5, 0, 10));
  const LONG r = store.GetRevision();
  second.Initialise(store, "Machine.Gain", IntRange(5, 0, 10));
  EXPECT_EQ(first.GetIndex(), second.GetIndex());
  // Equal attributes change nothing, so no revision is used.
  EXPECT_EQ(store.GetRevision(), r);

  // A key at its old default follows a new schema default; a changed one keeps its value.
  untouched.Initialise(store, "Machine.Other", IntRange(5, 0, 10));
  untouched.SetValue(7, nullptr);
  CTraceCapture capture;
  second.Initialise(store, "Machine.Gain", IntRange(6, 0, 10));
  // The three revisions are the creation of Machine.Other, its write of 7, and the new default 6
  // becoming the value of Machine.Gain.
  EXPECT_EQ(store.GetRevision(), r + 3);
  // Both handles refer to the same entry, so a change made through second is seen through first.
  EXPECT_EQ(first.GetValue(), 6);
  EXPECT_TRUE(first.IsDefault());
  EXPECT_EQ(capture.Count("Machine.Gain is set to: 6"), 1u);
  untouched.Initialise(store, "Machine.Other", IntRange(6, 0, 10));
  EXPECT_EQ(untouched.GetValue(), 7);
  EXPECT_EQ(untouched.GetDefault(), 6);
  // A kept value that the new limits refuse falls back to the default at once.
  untouched.Initialise(store, "Machine.Other", IntRange(4, 0, 5));
  EXPECT_EQ(untouched.GetValue(), 4);
  EXPECT_TRUE(capture.Contains("AppSettings - Setting to default value for key Machine.Other"));

  CKeyID<double> wrongType;
  // The name exists but belongs to an integer key, and a typed lookup needs both to match.
  EXPECT_FALSE(wrongType.Find(store, "Machine.Gain"));
  CKeyID<int> found;
  EXPECT_TRUE(found.Find(store, "Machine.Gain"));
  EXPECT_EQ(found.GetIndex(), first.GetIndex());
}

TEST(KeyHandles, RangesAndNullValues) {
  CAppSettings store;
  CTraceCapture capture;
  CKeyID<int> gain;
  gain.Initialise(store, "Machine.Gain", IntRange(5, 0, 10));
  gain.SetValue(11, nullptr);
  // The refused 11 is replaced by the default 5, not clamped to the limit 10.
  EXPECT_EQ(gain.GetValue(), 5);
  EXPECT_EQ(capture.Count("AppSettings - Setting to default value for key Machine.Gain"), 1u);
  EXPECT_FALSE(gain.IsValueInRange(11));
  EXPECT_TRUE(gain.IsValueInRange(10));

  CKeyID<int> upper;
  upper.Initialise(store, "Machine.Upper", MakeKeyAttributes(0, kNoValue, 10, kNoValue, kNoValue));
  // The missing lower limit is stored as 1e308. Compared as an ordinary number it would refuse
  // every integer, so it has to be recognised as no limit.
  EXPECT_TRUE(upper.IsValueInRange(-1000000));

  // NaN compares false with every bound: a key with limits still refuses it.
  CKeyID<double> limited, open;
  limited.Initialise(store, "Machine.Limited", MakeKeyAttributes(2, 0, 10, kNoValue, kNoValue));
  open.Initialise(store, "Machine.Open", Double(2));
  limited.SetValue(std::nan(""), nullptr);
  EXPECT_EQ(limited.GetValue(), 2.0);
  EXPECT_EQ(capture.Count("AppSettings - Setting to default value for key Machine.Limited"), 1u);
  EXPECT_FALSE(limited.IsValueInRange(std::nan("")));
  EXPECT_TRUE(open.IsValueInRange(std::nan("")));

  // Nulls of each kind: replaced by the default unless the key is nullable.
  CKeyID<int> intKey, intNullable;
  // With kNullInt as the lower bound the range does not refuse the null, so the nullable flag
  // alone decides between the two keys.
  intKey.Initialise(store, "Machine.Int", IntRange(3, kNullInt, 100));
  intNullable.Initialise(store, "Machine.IntN", CopyKeyAttributes(IntRange(3, kNullInt, 100), true));
  intKey.SetValue(kNullInt, nullptr);
  intNullable.SetValue(kNullInt, nullptr);
  EXPECT_EQ(intKey.GetValue(), 3);
  EXPECT_EQ(intNullable.GetValue(), kNullInt);

  CKeyID<double> dKey, dNullable;
  dKey.Initialise(store, "Machine.D", Double(1.5));
  dNullable.Initialise(store, "Machine.DN", Double(kNoValue));
  EXPECT_TRUE(dNullable.GetAttributes().nullable);
  dKey.SetValue(kNoValue, nullptr);
  // Null is also this key's default, so another value is written first to show that the later null
  // really replaces it.
  dNullable.SetValue(2.0, nullptr);
  dNullable.SetValue(kNoValue, nullptr);
  EXPECT_EQ(dKey.GetValue(), 1.5);
  EXPECT_EQ(dNullable.GetValue(), kNoValue);
  // This key has no limits, so the refusal comes from the null check alone.
  EXPECT_FALSE(dKey.IsValueInRange(kNoValue));
  EXPECT_TRUE(dNullable.IsValueInRange(kNoValue));

  CKeyID<C3DCoord> cKey, cNullable;
  cKey.Initialise(store, "Machine.C", MakeTextKeyAttributes("1,2,3"));
  cNullable.Initialise(store, "Machine.CN", CopyKeyAttributes(MakeTextKeyAttributes("1,2,3"), true));
  cKey.SetValue(GetInvalidCoord(), nullptr);
  cNullable.SetValue(GetInvalidCoord(), nullptr);
  EXPECT_EQ(cKey.GetValue(), (C3DCoord{1, 2, 3}));
  EXPECT_EQ(cNullable.GetValue(), GetInvalidCoord());

  // A default outside its own limits is logged at start-up, except for the two sonic keys.
  capture.Clear();
  CKeyID<int> bad, sonic;
  bad.Initialise(store, "Machine.Bad", IntRange(20, 0, 10));
  sonic.Initialise(store, "Machine.VGSettings.General.LastSeenSonicTypeLeft", IntRange(20, 0, 10));
  EXPECT_EQ(capture.Count("AppSettings - Default value is out of range for key Machine.Bad"), 1u);
  EXPECT_EQ(capture.Count("AppSettings - Default value is out of range for key Machine.VGSettings"), 0u);
  EXPECT_EQ(capture.Count("AppSettings - Setting to default value for key"), 2u);
  // The default is stored even though it breaks its own limits; there is no other value to fall
  // back to.
  EXPECT_EQ(bad.GetValue(), 20);
}

TEST(KeyHandles, CoordinateText) {
  EXPECT_EQ(ParseCoordText(""), GetInvalidCoord());
  // Three empty components give 1e308 each, which is the same coordinate as the empty text.
  EXPECT_EQ(ParseCoordText(",,"), GetInvalidCoord());
  EXPECT_EQ(ParseCoordText("1.25,-2,3e2"), (C3DCoord{1.25, -2, 300}));
  EXPECT_EQ(FormatCoordText(GetInvalidCoord()), "1e+308,1e+308,1e+308");
  // Fifteen digits print 0.1 as written; seventeen would give 0.10000000000000001.
  EXPECT_EQ(FormatCoordText(C3DCoord{0.1, 2, -3.5}), "0.1,2,-3.5");
}

TEST(KeySets, PathsKeysAndRetirement) {
  CAppSettings store;
  EXPECT_EQ(CKeySet(store, "Machine.Dimensions.Hex.Buckets").GetPath(), "Machine.Dimensions.Hex.Buckets");
  EXPECT_EQ(CKeySet(store, "Machine.Dimensions.Hex.Buckets", "B1").GetPath(), "Machine.Dimensions.Hex.Buckets.B1");

  CKeyID<int> k;
  k.Initialise(store, "Machine.Set.B", IntRange(1, 0, 100));
  k.Initialise(store, "Machine.Set.A.Deep", IntRange(2, 0, 100));
  // The handle now refers to Machine.Set.A.Deep, so the 50 goes there and Machine.Set.B keeps its
  // 1.
  k.SetValue(50, nullptr);
  // Shares the letters "Machine.Set" but not the dot after them, so it must stay out of the set.
  k.Initialise(store, "Machine.Setting", IntRange(3, 0, 100));
  CKeySet set(store, "Machine", "Set");
  std::vector<CKeyIDBase> keys;
  set.GetKeys(&keys);
  // Sorted by name, not by entry index: Machine.Set.B was created first.
  EXPECT_EQ(Names(keys), (std::vector<std::string>{"Machine.Set.A.Deep", "Machine.Set.B"}));
  CKeySet(store, "Machine.None").GetKeys(&keys);
  // The vector still held two handles from the call before, so GetKeys replaces its contents and
  // does not append.
  EXPECT_TRUE(keys.empty());

  {
    CChangeSet changes;
    set.DeleteAll(&changes);
  }
  // Index 1 is the second key created, Machine.Set.A.Deep. The handle is built from the index
  // because the old name no longer leads to this entry.
  CKeyID<int> retired(CKeyIDBase(1, &store));
  EXPECT_EQ(retired.GetName(), "Deleted.Machine.Set.A.Deep");
  // Retiring also put the value back from 50 to the default 2.
  EXPECT_EQ(retired.GetValue(), 2);
  CKeyID<int> again;
  again.Initialise(store, "Machine.Set.A.Deep", IntRange(2, 0, 100));
  // The retired entry is not revived; the freed name gets a new entry.
  EXPECT_NE(again.GetIndex(), 1);
  set.DeleteAll(nullptr);
  // Retired names need not be unique: both generations now carry the same one.
  EXPECT_EQ(store.FindKeys("Deleted.Machine.Set.A.Deep").size(), 2u);
}

TEST(KeySets, CopyPairsKeysByName) {
  CAppSettings store;
  CKeyID<int> i;
  CKeyID<std::string> s;
  // The destination has a key the source lacks, which would shift a copy by position.
  i.Initialise(store, "Machine.To.A", IntRange(0, 0, 100));
  i.Initialise(store, "Machine.To.Aa", IntRange(0, 0, 100));
  s.Initialise(store, "Machine.To.B", MakeTextKeyAttributes(""));
  CKeyID<int> from;
  from.Initialise(store, "Machine.From.A", IntRange(0, 0, 100));
  from.SetValue(11, nullptr);
  CKeyID<std::string> fromB;
  fromB.Initialise(store, "Machine.From.B", MakeTextKeyAttributes(""));
  fromB.SetValue("text", nullptr);

  const LONG r = store.GetRevision();
  CKeySet(store, "Machine.To").CopyValuesFrom(CKeySet(store, "Machine.From"), nullptr, LATEST_REVISION);
  // Two values are copied without a change set from the caller, yet they form one revision.
  EXPECT_EQ(store.GetRevision(), r + 1);
  CKeyID<int> a, aa;
  CKeyID<std::string> b;
  // Pairing by position would match From.B with To.Aa, a text with an integer. The reads below
  // need all three handles bound, so a failed lookup ends the test.
  ASSERT_TRUE(a.Find(store, "Machine.To.A") && aa.Find(store, "Machine.To.Aa") && b.Find(store, "Machine.To.B"));
  EXPECT_EQ(a.GetValue(), 11);
  EXPECT_EQ(aa.GetValue(), 0);
  EXPECT_EQ(b.GetValue(), "text");
}

TEST(KeySets, ChildNamesAndSplitting) {
  CAppSettings store;
  CKeyID<int> k;
  for (const char* name : {"P.A.x", "P.B.x", "P.A.y", "P.C"}) k.Initialise(store, name, IntRange(0, 0, 1));
  // A is listed once although two keys lie under it, and C counts as a child although it is a key
  // itself.
  EXPECT_EQ(ListChildKeyNames(store, "P"), (std::vector<std::string>{"A", "B", "C"}));

  using Split = std::pair<std::string, std::string>;
  EXPECT_EQ(SplitKeyName("a.b.c"), (Split{"a.b", "c"}));
  EXPECT_EQ(SplitKeyName("abc"), (Split{"", "abc"}));
  // A leading dot stays as the path, which keeps this name distinct from plain "abc" with its
  // empty path.
  EXPECT_EQ(SplitKeyName(".abc"), (Split{".", "abc"}));
}
