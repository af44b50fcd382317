// The key store and its handles held against what they promise callers: revisions, reads as of
// a change set, pattern lookup, pruning, callbacks, the range rules and their log lines.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/KeySet.h"

namespace {

using store::CAppSettings;
using store::CChangeSet;
using store::CKeyID;
using store::LATEST_REVISION;

constexpr double kNone = 1e308;

store::CKeyAttributes IntAttributes(int def, double min = kNone, double max = kNone) {
  return store::MakeKeyAttributes(def, min, max, kNone, kNone);
}

TEST(WordsKeyStoreRevisions, CreationAndCommitsEachMakeExactlyOneRevision) {
  CAppSettings s;
  EXPECT_EQ(0, s.GetRevision());
  CKeyID<int> a, b;
  a.Initialise(s, "T.A", IntAttributes(1));
  EXPECT_EQ(1, s.GetRevision());  // creating a key is a revision of its own
  b.Initialise(s, "T.B", IntAttributes(2));
  EXPECT_EQ(2, s.GetRevision());

  CChangeSet unbound;
  unbound.Commit();
  EXPECT_EQ(2, s.GetRevision());  // a set that wrote nothing commits nothing

  {
    CChangeSet cs;
    for (int i = 0; i < 10; ++i) {
      a.SetValue(i, &cs);
      b.SetValue(i, &cs);
    }
    EXPECT_EQ(-1, cs.GetTemporaryRevision());  // the first temporary revision of a fresh store
  }                                            // destructor commits
  EXPECT_EQ(3, s.GetRevision());
  EXPECT_EQ(9, a.GetValue());
  EXPECT_EQ(9, b.GetValue());

  EXPECT_EQ(3, a.GetValueRevision(LATEST_REVISION));
  EXPECT_EQ(2, b.GetValueRevision(2));
}

TEST(WordsKeyStoreChangeLog, LinesShowEachValueType) {
  CAppSettings s;
  CKeyID<double> d;
  CKeyID<std::string> t;
  CKeyID<C3DCoord> c;
  d.Initialise(s, "T.D", store::MakeKeyAttributes(0, kNone, kNone, kNone, kNone));
  t.Initialise(s, "T.T", store::MakeTextKeyAttributes("x"));
  c.Initialise(s, "T.C", store::MakeTextKeyAttributes("0,0,0"));
  CTraceCapture trace;
  CChangeSet cs;
  d.SetValue(0.25, &cs);
  t.SetValue("hello", &cs);
  c.SetValue(C3DCoord{1.5, -2, kNone}, &cs);
  cs.Commit();
  EXPECT_TRUE(trace.Contains("T.D is set to: 0.25"));
  EXPECT_TRUE(trace.Contains("T.T is set to: hello"));
  EXPECT_TRUE(trace.Contains("T.C is set to: 1.5,-2,1e+308"));
}

TEST(WordsKeyAttributes, ConstructorsAndDefaults) {
  const auto made = store::MakeKeyAttributes(kNone, 0, 10, 1, 9);
  EXPECT_TRUE(made.nullable);
  EXPECT_EQ(1, made.minwarning);
  EXPECT_FALSE(store::MakeKeyAttributes(3, 0, 10, kNone, kNone).nullable);
  const auto integer = store::MakeIntegerKeyAttributes(INT_MIN, 0, 10);
  EXPECT_FALSE(integer.nullable);
  EXPECT_EQ(kNone, integer.minwarning);
  const auto init = store::InitialiseKeyAttributes();
  EXPECT_FALSE(init.nullable);
  EXPECT_EQ(kNone, init.min);
  EXPECT_EQ(0, init.defaultnum);
  EXPECT_TRUE(init.defaultstr.empty());
  EXPECT_TRUE(store::CopyKeyAttributes(init, true).nullable);

  CAppSettings s;
  struct Case {
    double defaultnum;
    int expected;
  } cases[] = {{3.9, 3}, {-3.9, -3}, {1e10, INT_MIN}, {-1e10, INT_MIN}};
  int n = 0;
  for (const auto& c : cases) {
    CKeyID<int> k;
    auto a = store::InitialiseKeyAttributes();
    a.defaultnum = c.defaultnum;
    a.nullable = true;
    k.Initialise(s, "T.Def" + std::to_string(n++), a);
    EXPECT_EQ(c.expected, k.GetDefault()) << c.defaultnum;
  }
}

TEST(WordsKeyHandles, FindComparesTheTypeAndLeavesTheIndexWhenNothingMatches) {
  CAppSettings s;
  CKeyID<int> b;
  b.Initialise(s, "T.B", IntAttributes(1));
  CKeyID<double> wrongType;
  wrongType.Initialise(s, "T.Other", IntAttributes(0));
  CKeyID<int> found;
  EXPECT_TRUE(found.Find(s, "T.B"));
  EXPECT_EQ(b.GetIndex(), found.GetIndex());
  CKeyID<int> notFound(77, nullptr);
  EXPECT_FALSE(notFound.Find(s, "T.Other"));  // the type is compared
  EXPECT_EQ(77, notFound.GetIndex());
  EXPECT_EQ(&s, notFound.GetStore());
}

TEST(WordsKeyHandles, DefaultOutsideItsOwnLimitsIsLoggedButKept) {
  CAppSettings s;
  const std::string fatal = "AppSettings - Default value is out of range for key ";
  const std::string toDefault = "AppSettings - Setting to default value for key ";
  for (const std::string name : {"T.BadDefault", "Machine.VGSettings.General.LastSeenSonicTypeLeft",
                                 "Machine.VGSettings.General.LastSeenSonicTypeRight"}) {
    const bool sonic = name != "T.BadDefault";
    {
      CTraceCapture trace;
      CKeyID<int> k;
      k.Initialise(s, name, IntAttributes(20, 0, 10));
      EXPECT_EQ(20, k.GetValue()) << name;
      EXPECT_TRUE(trace.Contains(toDefault + name)) << name;
      EXPECT_EQ(!sonic, trace.Contains(fatal + name)) << name;
    }
    {
      CTraceCapture trace;
      CKeyID<int> k;
      k.Initialise(s, name, IntAttributes(20, 0, 10));
      EXPECT_TRUE(trace.Contains(toDefault + name)) << name;
      EXPECT_TRUE(trace.Contains(fatal + name)) << name;
    }
  }
}

TEST(WordsCoordText, FormatAndParse) {
  const C3DCoord invalid{kNone, kNone, kNone};
  EXPECT_EQ(invalid, store::ParseCoordText(""));
  EXPECT_EQ(invalid, store::ParseCoordText(",,"));
  EXPECT_EQ("1e+308,1e+308,1e+308", store::FormatCoordText(invalid));
  EXPECT_EQ((C3DCoord{1.5, kNone, -3}), store::ParseCoordText("1.5,,-3"));
  EXPECT_EQ("0.1,123456.789012345,-2", store::FormatCoordText({0.1, 123456.789012345, -2}));

  CAppSettings s;
  CKeyID<C3DCoord> c;
  c.Initialise(s, "T.C", store::MakeTextKeyAttributes("1,2,3"));
  EXPECT_EQ((C3DCoord{1, 2, 3}), c.GetValue());
  EXPECT_TRUE(c.IsDefault());
}

TEST(WordsKeySets, RetiringWithoutAChangeSetKeepsTheValuesAndCopiesUseOneRevision) {
  CAppSettings s;
  CKeyID<int> a, b, other;
  a.Initialise(s, "P.Set.A", IntAttributes(1));
  b.Initialise(s, "P.Set.Deep.B", IntAttributes(2));
  other.Initialise(s, "P.Setting", IntAttributes(3));
  a.SetValue(10, nullptr);
  const LONG rev = s.GetRevision();
  store::DeleteKeys(s, "P.Set", nullptr);
  EXPECT_EQ("Deleted.P.Set.A", a.GetName());
  EXPECT_EQ("Deleted.P.Set.Deep.B", b.GetName());
  EXPECT_EQ("P.Setting", other.GetName());
  EXPECT_EQ(10, a.GetValue());  // no change set: no default written
  EXPECT_EQ(rev, s.GetRevision());

  // A copy into a caller's change set commits with it, as one revision.
  CKeyID<int> from1, from2, to1, to2;
  from1.Initialise(s, "Q.From.A", IntAttributes(0));
  from2.Initialise(s, "Q.From.B", IntAttributes(0));
  to1.Initialise(s, "Q.To.A", IntAttributes(0));
  to2.Initialise(s, "Q.To.B", IntAttributes(0));
  from1.SetValue(5, nullptr);
  from2.SetValue(6, nullptr);
  const LONG asOf = s.GetRevision();
  from1.SetValue(50, nullptr);  // after the revision the copy reads
  const LONG before = s.GetRevision();
  CChangeSet cs;
  store::CKeySet(s, "Q", "To").CopyValuesFrom(store::CKeySet(s, "Q.From"), &cs, asOf);
  EXPECT_EQ(before, s.GetRevision());
  EXPECT_EQ(0, to1.GetValue());
  cs.Commit();
  EXPECT_EQ(before + 1, s.GetRevision());
  EXPECT_EQ(5, to1.GetValue());
  EXPECT_EQ(6, to2.GetValue());

  EXPECT_EQ((std::vector<std::string>{"A", "B"}), store::ListChildKeyNames(s, "Q.From"));
  EXPECT_TRUE(store::ListChildKeyNames(s, "Q.None").empty());
}

}  // namespace
