/*
 * Runs the bucket wizard from start to result against the application's settings store, with a
 * scripted subclass answering in place of the modal pages. The script records the pages visited,
 * the notices announced and what the store held when page 4 opened; the tests then read the store
 * to see which buckets exist, which is current and whether the temporary measuring bucket is gone.
 * The store outlives a single run, so the fixture empties the bucket keys before each test, and
 * the tests that loop over runs call SetUp again for every case.
 */
#include "Kelvor/wizard/BucketWizard.h"

#include <gtest/gtest.h>

#include "Kelvor/wizard/testing/BucketWizardResources.h"

#include <functional>
#include <stdexcept>

#include "settings/KeySet.h"

namespace {

constexpr const char* kStored = "Machine.Dimensions.Hex.Buckets";

CExcavatorBucket Stored(const std::string& name) { return CExcavatorBucket(std::string(kStored) + "." + name, name); }
// Lies under Temp and not under kStored, so deleting the stored buckets does not remove it; SetUp
// has to delete both.
CExcavatorBucket MeasureBucket() { return CExcavatorBucket("Temp.Hex.Buckets.MeasureBucket", "MeasureBucket"); }

bool IsStored(const std::string& name) {
  const std::vector<std::string> names = ListStoredBucketNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The lengths differ on purpose from those the script enters on page 4 (G-J 1.2 here, 1.5 there),
// so a test can tell a kept value from an entered one. The lower-case pair, Length_Gi and
// Length_Gj, differs from both.
void StoreBucket(const std::string& name, int style, double tiltCalibration = 0) {
  CBucketParameters p;
  p.LengthGJ = 1.2;
  p.LengthGI = 0.3;
  p.LengthGH = 0.35;
  p.TiltMechanismStyle = style;
  p.Length_jk = 0.7;
  p.Length_Gi = 0.33;
  p.Length_Gj = 1.22;
  p.TiltCalibration = tiltCalibration;
  p.NegateRollSensorReadings = true;
  p.WriteToBucket(kStored, name, nullptr);
}

// The operator: accepts every page with the answers given, and watches the store while the
// pages run. RunPage stands in for the modal pages.
class CScriptedWizard : public CNewBucketWizard {
 public:
  using CNewBucketWizard::CNewBucketWizard;

  // The returned number is the result of the run, not a page: 1 finished, 2 cancelled, 4 back, 0
  // closed.
  int RunPage(int page) override {
    m_pages.push_back(page);
    // Sampled on entry, before this page's answers reach m_values, so the lengths seen are those
    // the measuring bucket was created with.
    if (page == 4) {
      m_currentAtDimensions = GetCurrentBucketName();
      m_measureGJ = MeasureBucket().LengthGJ();
      m_measureJK = MeasureBucket().Length_jk();
    }
    // Leaving comes before the answers, so the page that is left changes no value. A callback that
    // throws also prevents the result from being returned.
    if (page == m_nLeaveAt) {
      if (m_leave) m_leave();
      return m_nLeaveWith;
    }
    switch (page) {
      case 1:
        if (!m_newName.empty()) m_values.name = m_newName;
        break;
      case 2: m_values.TiltMechanismStyle = m_nStyle; break;
      case 3: m_bRecalibrateQuickHitch = m_bRecalibrate; break;
      case 4:
        if (m_bEnterLengths) {
          m_values.LengthGJ = 1.5;
          m_values.LengthGI = 0.45;
          m_values.LengthGH = 0.5;
        }
        break;
      // Stands for a tips-level reading. Pages without a case here are accepted as they are.
      case 7: m_values.TiltCalibration = 0.2; break;
      default: break;
    }
    return ContinueFrom(page);
  }
  void Announce(int change, unsigned int parameter) override { m_announced.push_back({change, parameter}); }

  std::u16string m_newName = u"NEW";
  int m_nStyle = 1;
  bool m_bRecalibrate = false;
  bool m_bEnterLengths = true;
  int m_nLeaveAt = -1, m_nLeaveWith = 0;
  std::function<void()> m_leave;

  std::vector<int> m_pages;
  std::vector<std::pair<int, unsigned int>> m_announced;
  std::string m_currentAtDimensions;
  double m_measureGJ = 0, m_measureJK = 0;

  // The parameter is compared for kBucketMeasuring alone, where 1 marks the start of measuring and
  // 0 its end; other notices match whatever parameter they carry.
  bool Announced(int change, unsigned int parameter) const {
    for (const auto& [c, p] : m_announced)
      if (c == change && (change != kBucketMeasuring || p == parameter)) return true;
    return false;
  }
};

class BucketWizard : public testing::Test {
 protected:
  void SetUp() override {
    store::DeleteKeys(store::GetAppSettings(), kStored, nullptr);
    store::DeleteKeys(store::GetAppSettings(), "Temp.Hex.Buckets.MeasureBucket", nullptr);
    // The current name has a key of its own, so deleting the buckets would leave it pointing at
    // one from an earlier run.
    SetCurrentBucketName("", nullptr);
  }
};

// Page 0 opens only in the run that starts with an empty store, and a stored bucket of style 0
// (the quick hitch) puts page 3 in place of page 2. Pages 5 to 9 measure the tilt: they run for
// style 1, or when page 3 asks for a recalibration; otherwise page 4 leads straight to 10.
TEST_F(BucketWizard, TheFlowOfEachKindOfRun) {
  struct Case {
    const char* what;
    std::function<void()> stored;  // the buckets before the run
    std::u16string modify;         // empty: a new bucket
    std::u16string name;           // what the name page gets (empty: kept)
    int style;
    bool recalibrate;
    std::vector<int> pages;
    // A run leaves the current bucket alone with two exceptions: a current bucket that is renamed
    // stays current under its new name, and the finished bucket becomes current when none was.
    std::string current;  // current bucket after the run
    // Expected exactly in the rows that visit pages 5 to 9.
    bool measuringNotice;
  } cases[] = {
      {"first bucket", [] {}, u"", u"FIRST", 1, false, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10}, "FIRST", true},
      {"renamed current bucket",
       [] {
         // The second bucket keeps OLD from being the only one, which would bring the quick hitch
         // offer.
         StoreBucket("OLD", 2);
         StoreBucket("OTHER", 2);
         SetCurrentBucketName("OLD", nullptr);
       },
       u"OLD",
       u"RENAMED",
       2,
       false,
       {1, 2, 4, 10},
       "RENAMED",
       false},
      {"bucket not current",
       [] {
         StoreBucket("A", 2);
         StoreBucket("B", 2);
         SetCurrentBucketName("A", nullptr);
       },
       u"B",
       u"",
       1,
       false,
       {1, 2, 4, 5, 6, 7, 8, 9, 10},
       "A",
       true},
      {"quick hitch skip, kept",
       [] {
         StoreBucket("HITCH", 0, 0.3);
         StoreBucket("B", 2);
         SetCurrentBucketName("B", nullptr);
       },
       u"",
       u"NEW",
       2,
       false,
       {1, 3, 4, 10},
       "B",
       false},
      {"quick hitch skip, recalibrated",
       [] {
         StoreBucket("HITCH", 0, 0.3);
         StoreBucket("B", 2);
         SetCurrentBucketName("B", nullptr);
       },
       u"",
       u"NEW",
       2,
       true,
       {1, 3, 4, 5, 6, 7, 8, 9, 10},
       "B",
       true},
      {"no tilt mechanism, no bucket current",
       [] { StoreBucket("A", 2); },
       u"",
       u"PLAIN",
       2,
       false,
       {1, 2, 4, 10},
       "PLAIN",
       false},
  };
  for (const Case& c : cases) {
    SetUp();
    c.stored();
    CScriptedWizard wizard(c.modify);
    wizard.m_newName = c.name;
    wizard.m_nStyle = c.style;
    wizard.m_bRecalibrate = c.recalibrate;
    ASSERT_EQ(wizard.Run(), 1) << c.what;
    EXPECT_EQ(wizard.m_pages, c.pages) << c.what;
    EXPECT_EQ(GetCurrentBucketName(), c.current) << c.what;
    EXPECT_EQ(wizard.Announced(CNewBucketWizard::kBucketMeasuring, 1), c.measuringNotice) << c.what;
    // The change is announced last, after the end of any measuring.
    EXPECT_EQ(wizard.m_announced.back().first, CNewBucketWizard::kBucketChanged) << c.what;
    const std::string name =
        c.name.empty() ? std::string(c.modify.begin(), c.modify.end()) : std::string(c.name.begin(), c.name.end());
    EXPECT_TRUE(IsStored(name)) << c.what;
    // In these rows the offer and page 0 go together; modifying the only current bucket makes the
    // offer without page 0, as the next test shows.
    EXPECT_EQ(wizard.m_bOfferQuickHitch, c.pages.front() == 0) << c.what;
  }
}

// The only stored bucket, being the current one, is offered the quick hitch when modified; a
// second stored bucket takes the offer away.
TEST_F(BucketWizard, TheOnlyCurrentBucketIsOfferedTheQuickHitch) {
  const wizard::testing::CBucketWizardResources resources;  // the title's text
  StoreBucket("ONLY", 1);
  SetCurrentBucketName("ONLY", nullptr);
  {
    CScriptedWizard wizard(u"ONLY");
    // An empty answer keeps the loaded name, so the second run below finds the same bucket again.
    wizard.m_newName.clear();
    ASSERT_EQ(wizard.Run(), 1);
    EXPECT_TRUE(wizard.m_bOfferQuickHitch);
    EXPECT_EQ(wizard.m_pages.front(), 1);
    EXPECT_EQ(wizard.m_title, u"Modify Bucket ONLY");
  }
  StoreBucket("SECOND", 2);
  CScriptedWizard wizard(u"ONLY");
  wizard.m_newName.clear();
  ASSERT_EQ(wizard.Run(), 1);
  EXPECT_FALSE(wizard.m_bOfferQuickHitch);
  EXPECT_EQ(GetCurrentBucketName(), "ONLY");
}

TEST_F(BucketWizard, ARenamedCurrentBucketChangesInOneRevision) {
  StoreBucket("OLD", 2);
  SetCurrentBucketName("OLD", nullptr);
  CScriptedWizard wizard(u"OLD");
  wizard.m_newName = u"RENAMED";
  wizard.m_nStyle = 2;
  ASSERT_EQ(wizard.Run(), 1);
  EXPECT_FALSE(IsStored("OLD"));
  store::CKeyID<std::string> current;
  // Equal revisions show that the new current name and the renamed bucket were written together,
  // so no revision has the name without its bucket.
  ASSERT_TRUE(current.Find(store::GetAppSettings(), kCurrentBucketNameKey));
  EXPECT_EQ(current.GetValueRevision(store::LATEST_REVISION),
            Stored("RENAMED").m_LengthGJ.GetValueRevision(store::LATEST_REVISION));
  EXPECT_EQ(Stored("RENAMED").LengthGJ(), 1.5);
}

TEST_F(BucketWizard, TheQuickHitchTiltIsCopiedOrMeasuredIntoEveryBucket) {
  StoreBucket("HITCH", 0, 0.3);
  StoreBucket("B", 2);
  SetCurrentBucketName("B", nullptr);
  {
    CScriptedWizard kept(u"");
    kept.m_newName = u"KEPT";
    ASSERT_EQ(kept.Run(), 1);
    // Style 0 with the quick hitch's tilt, its measured G-I and G-J kept.
    EXPECT_EQ(Stored("KEPT").TiltMechanismStyle(), 0);
    EXPECT_EQ(Stored("KEPT").TiltCalibration(), 0.3);
    // The quick hitch's own pair is copied, while LengthGJ below is the 1.5 entered for this
    // bucket: the two pairs describe different things and must not be mixed.
    EXPECT_EQ(Stored("KEPT").Length_Gi(), 0.33);
    EXPECT_EQ(Stored("KEPT").Length_Gj(), 1.22);
    EXPECT_EQ(Stored("KEPT").LengthGJ(), 1.5);
  }
  CScriptedWizard measured(u"");
  measured.m_newName = u"MEASURED";
  measured.m_bRecalibrate = true;
  ASSERT_EQ(measured.Run(), 1);
  EXPECT_EQ(Stored("MEASURED").Length_Gi(), 0.45);  // G-I and G-J of this bucket
  EXPECT_EQ(Stored("MEASURED").Length_Gj(), 1.5);
  // A recalibration reaches each bucket already stored, even B with style 2. The tilt (0.2 from
  // page 7) and the lower-case G-J are replaced, while the bucket's own LengthGJ stays: 1.5 for
  // KEPT, 1.2 for the others.
  for (const char* name : {"HITCH", "B", "KEPT"}) {
    EXPECT_EQ(Stored(name).TiltCalibration(), 0.2) << name;
    EXPECT_EQ(Stored(name).Length_Gj(), 1.5) << name;
    EXPECT_EQ(Stored(name).LengthGJ(), std::string(name) == "KEPT" ? 1.5 : 1.2) << name;
  }
}

TEST_F(BucketWizard, TheMeasuringBucketCarriesTheEnteredOrTheDefaultLengths) {
  for (bool entered : {true, false}) {
    SetUp();
    StoreBucket("A", 2);
    SetCurrentBucketName("A", nullptr);
    CScriptedWizard wizard(u"A");
    if (!entered) {
      CBucketParameters p;
      p.WriteToBucket(kStored, "A", nullptr);  // no lengths at all
      wizard.m_values = CBucketParameters();
      wizard.m_values.name = u"A";
    }
    wizard.m_values.LengthGJ = entered ? 1.5 : 1e308;
    // Page 4 then keeps the lengths set here, including the empty ones.
    wizard.m_bEnterLengths = false;
    wizard.m_values.LengthGI = entered ? 0.45 : 1e308;
    wizard.m_values.LengthGH = entered ? 0.5 : 1e308;
    ASSERT_EQ(wizard.Run(), 1);
    EXPECT_EQ(wizard.m_currentAtDimensions, "MeasureBucket");
    // Empty lengths are replaced by defaults in the measuring bucket, 1.433 and 1.0, so it never
    // carries 1e308 here. In the other run 0.7 comes from the stored bucket.
    EXPECT_EQ(wizard.m_measureGJ, entered ? 1.5 : 1.433) << entered;
    EXPECT_EQ(wizard.m_measureJK, entered ? 0.7 : 1.0) << entered;
  }
}

// However the wizard is left while it measures, the measuring mode ends, the saved bucket is
// current again and the measuring bucket is gone.
TEST_F(BucketWizard, EveryWayOutRestoresTheBucket) {
  struct Case {
    const char* what;
    // -1 means that the script never leaves early and the run goes on to page 10.
    int leaveWith;  // the result of page 7
    bool throws;
    int result;
  } cases[] = {
      {"finish", -1, false, 1},
      {"cancel", 2, false, 2},
      {"back to the first page", 4, false, 4},
      {"close of all windows", 0, false, 0},
      {"exception", 0, true, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    StoreBucket("A", 2);
    StoreBucket("B", 2);
    SetCurrentBucketName("A", nullptr);
    // B is edited while A is current, so a wrong restore to the edited bucket would show.
    CScriptedWizard wizard(u"B");
    if (c.leaveWith >= 0) {
      wizard.m_nLeaveAt = 7;
      wizard.m_nLeaveWith = c.leaveWith;
    }
    if (c.throws) wizard.m_leave = [] { throw std::runtime_error("page failed"); };
    if (c.throws) {
      EXPECT_THROW(wizard.Run(), std::runtime_error) << c.what;
    } else {
      // Back from page 7 keeps page 6 open; the script then leaves with Back all the way.
      EXPECT_EQ(wizard.Run(), c.leaveWith == 4 ? 4 : c.result) << c.what;
    }
    EXPECT_EQ(GetCurrentBucketName(), "A") << c.what;
    EXPECT_TRUE(wizard.Announced(CNewBucketWizard::kBucketMeasuring, 0)) << c.what;
    EXPECT_TRUE(store::GetAppSettings().FindKeys("Temp.Hex.Buckets.MeasureBucket.*").empty()) << c.what;
    // Start-up recovery finds nothing left to do, which shows that no trace of the measurement
    // remains.
    EXPECT_FALSE(RestoreBucketAfterInterruptedMeasurement()) << c.what;
  }
}

TEST_F(BucketWizard, StartUpPutsBackTheBucketAMeasurementReplaced) {
  StoreBucket("A", 1);
  SetCurrentBucketName("A", nullptr);
  {
    CScriptedWizard wizard(u"A");
    std::string saved;
    // Called directly because a complete Run would restore the bucket before it returned.
    wizard.MakeMeasureBucketCurrent(&saved, false);
    EXPECT_EQ(saved, "A");
    // The power goes here: the wizard never restores.
  }
  EXPECT_EQ(GetCurrentBucketName(), "MeasureBucket");
  // The saved name went out of scope with the wizard, so the recovery has to find it in the store.
  EXPECT_TRUE(RestoreBucketAfterInterruptedMeasurement());
  EXPECT_EQ(GetCurrentBucketName(), "A");
  EXPECT_TRUE(store::GetAppSettings().FindKeys("Temp.Hex.Buckets.MeasureBucket.*").empty());
}

}  // namespace
