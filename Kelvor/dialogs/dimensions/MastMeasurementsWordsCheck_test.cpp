// The mast measurements record: heights converted between each height point and the stored mast
// top, which differences count as a change, and the values a fitted mast needs.

#include <gtest/gtest.h>

#include <string>

#include "Kelvor/dialogs/dimensions/MastMeasurements.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "settings/schema/DimensionsEntryIDs.h"
#include "settings/schema/SensorSections.h"

namespace dimensions {
namespace {

namespace D = regid::Dimensions;
// Has to be the same double as the header's kNoValue, because missing values are compared with
// EXPECT_EQ and not within a tolerance.
constexpr double kNone = 1e308;

class MastMeasurementsWordsCheck : public ::testing::Test {
 protected:
  MastMeasurementsWordsCheck() : m_registry(24) {}
  // Writes the location to both the configured and the current key, then rebuilds the machine
  // last, so that the new machine is built from settings that are already complete.
  void Mount(int location, int leftType, int rightType) {
    m_registry.SetByte(ESection::eDimensions, D::MastMountingLocation, location);
    m_registry.SetByte(ESection::eDimensions, D::CurrentMastMountingLocation, location);
    m_registry.SetByte(ESection::eDimensions, D::LeftMastType, leftType);
    m_registry.SetByte(ESection::eDimensions, D::RightMastType, rightType);
    RecreateMachine();
  }
  // A record loaded for the mounted masts, with the machine facts changed as the test needs.
  template <class Change>
  CMastMeasurements Loaded(Change change) {
    CMastMeasurements m;
    m.Load();
    // GetFacts returns a const reference, so the change is made on a copy and handed back. This
    // happens after Load, so that loading cannot replace the changed facts.
    MastMachineFacts facts = m.GetFacts();
    change(facts);
    m.SetFacts(facts);
    return m;
  }
  void SetDouble(ESection section, const CRegEntryID& id, double value) { WriteDouble(section, id, value, eLogNever); }
  CMachineTestRegistry m_registry;
};

// Each case goes both ways through the offset. For point 1, a stored 1.5 shows as 1.512, and a
// shown 2.0 is stored as 1.988.
TEST_F(MastMeasurementsWordsCheck, HeightsAreShownToTheHeightPointAndStoredAtTheMastTop) {
  Mount(5, 2, 2);
  struct Case {
    int point;
    double offset;
    const char* name;
  } const cases[] = {{0, 0.179, "Center of QYJ target"},
                     {1, 0.012, "Measure-up tool"},
                     {2, 0.0, "Top of mast"},
                     {3, 0.085, "Top of GPS lower housing"},
                     {4, 0.16397, "Center of ZWJ target"}};
  // A point number outside the table gets the same name as point 2.
  EXPECT_STREQ(GetHeightPointName(9), "Top of mast");
  for (const Case& c : cases) {
    // Written again for each case, because Save in the previous pass replaced the stored height.
    SetDouble(ESection::eDimensions, D::LeftMastTopHeightAboveBolts_n[0], 1.5);
    SetDouble(ESection::eDimensions, D::RightMastTopHeightAboveBolts_n[0], kNone);
    m_registry.SetByte(ESection::eDimensions, D::KJ205MeasureupMethod, c.point);
    CMastMeasurements m;
    m.Load();
    EXPECT_STREQ(GetHeightPointName(c.point), c.name);
    EXPECT_EQ(m.GetHeightPoint(), c.point);
    EXPECT_NEAR(m.GetHeightPointOffset(), c.offset, 1e-12) << c.point;
    EXPECT_NEAR(m.Get(eKindHeight, 0, 1), 1.5 + c.offset, 1e-12) << c.point;
    EXPECT_EQ(m.Get(eKindHeight, 1, 1), kNone) << "a missing height stays missing";
    m.Set(eKindHeight, 0, 1, 2.0);
    m.Save();
    EXPECT_NEAR(ReadDouble(ESection::eDimensions, D::LeftMastTopHeightAboveBolts_n[0]), 2.0 - c.offset, 1e-12)
        << c.point;
    EXPECT_EQ(ReadDouble(ESection::eDimensions, D::RightMastTopHeightAboveBolts_n[0]), kNone);
  }
}

TEST_F(MastMeasurementsWordsCheck, EqualityToleranceAndWhichValuesCount) {
  // Slot 0 gets the manual mast (type 4) and slot 1 the electric one (type 1), so one record
  // covers both rules about which values count.
  Mount(5, 4, 1);
  CMastMeasurements a = Loaded([](MastMachineFacts& f) { f.m_bMastCarriesReceiverOrTarget = true; });
  a.Select(1, true);
  for (int kind = 1; kind <= 5; ++kind)
    for (int slot = 0; slot < 2; ++slot) a.Set(kind, slot, 1, 0.5);
  CMastMeasurements b;
  b.Assign(a);
  EXPECT_TRUE(a.Equals(b));
  b.Set(eKindBack, 1, 1, 0.5 + 5e-10);
  EXPECT_TRUE(a.Equals(b)) << "within 1e-9";
  b.Set(eKindBack, 1, 1, 0.5 + 2e-9);
  EXPECT_FALSE(a.Equals(b));
  // Assign copies the whole record, which undoes the previous change and leaves each check with a
  // single difference.
  b.Assign(a);
  b.Set(eKindHeight, 0, 1, 0.9);
  EXPECT_TRUE(a.Equals(b)) << "a manual mast's height is not compared";
  b.Assign(a);
  b.Set(eKindLeanIn, 0, 1, 0.9);
  EXPECT_TRUE(a.Equals(b)) << "leans count only for an electric mast";
  b.Assign(a);
  b.Set(eKindLeanBack, 1, 1, 0.9);
  EXPECT_FALSE(a.Equals(b)) << "the electric mast's lean, on a receiver-carrying mast";
  b.Assign(a);
  // The heights stay as they were, so the height point alone makes the records differ. This relies
  // on the loaded point not being 0.
  b.SetHeightPoint(0);
  EXPECT_FALSE(a.Equals(b));
}

// With right mast type 0 only the left mast counts: height, back and in are required and back is
// missing, which gives (3, 1).
TEST_F(MastMeasurementsWordsCheck, AFittedMastNeedsOnlyItsInValue) {
  Mount(5, 2, 0);
  CMastMeasurements m = Loaded([](MastMachineFacts& f) { f.m_bLeftMastFitted = false; });
  MastMachineFacts facts = m.GetFacts();
  m.Set(eKindHeight, 0, 1, 1.0);
  m.Set(eKindBack, 0, 1, kNone);
  m.Set(eKindIn, 0, 1, 0.3);
  m.Set(eKindLeanIn, 0, 1, kNone);
  EXPECT_EQ(m.CountMissing(1), std::make_pair(3, 1)) << "leans are never required";
  facts.m_bLeftMastFitted = true;
  // The count follows the facts now held, without another Load: only in is required, and its 0.3
  // is present, so the result is (1, 0).
  m.SetFacts(facts);
  EXPECT_EQ(m.CountMissing(1), std::make_pair(1, 0)) << "a fitted mast needs only the in value";
}

}  // namespace
}  // namespace dimensions
