#include "Kelvor/position/Dual3DHexMachinePositionCalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "Kelvor/position/testing/ConfiguredExcavator.h"
#include "Kelvor/position/testing/ExcavatorTestBench.h"
#include "settings/RegKey.h"

namespace {

namespace D = regid::Dimensions;
using CDualExcavator = CConfiguredExcavator<CDual3DHexMachinePositionCalculator>;

// Two masts measured from two instrument stations. The left station's frame is machine space
// itself (right-hand boom pivot at the origin, level, bucket tip straight ahead on the centre
// line); the right station stands elsewhere, turned by 90 degrees. In machine space the masts
// lie 1.2 m either side of the boom pivot centre (x = -0.3) and 1 m behind it, each antenna
// 1.6 m above the pivot.
constexpr double kHalfWidth = 0.3;
const C3DCoord kLeftMast{-1.5, -1, 1.5};
const C3DCoord kRightMast{0.9, -1, 1.5};
const C3DCoord kTip{-kHalfWidth, 8, -1};

C3DCoord RightStation(const C3DCoord& p) { return {-p.y + 10, p.x + 20, p.z + 5}; }

class Dual3DExcavator : public ExcavatorTestBench {
 protected:
  Dual3DExcavator() {
    CPositionStatusFacts& facts = m_facts.Facts();
    facts.m_bHas3DPositioning = true;
    facts.m_bIs3DSystem = true;
    facts.m_bIs2DExcavator = false;
    CExcavatorMachineFacts& f = m_config.m_facts;
    f.m_b2DSetup = false;
    f.m_bGNSSSetup = true;
    f.m_bDualAntenna = true;
    CExcavatorDimensions& d = m_config.m_dimensions;
    d.m_dHalfBoomPivotWidth = kHalfWidth;
    d.m_dCounterweightDistance = 2.0;
    d.m_masterAntennaOffset = {0, 0, 0.2};
    d.m_slaveAntennaOffset = {0, 0, 0.2};
    WriteMeasureUp(false, kLeftMast, {0, 0, 0}, kTip, [](const C3DCoord& p) { return p; });
    WriteMeasureUp(true, kRightMast, {0, 0, 0}, kTip, RightStation);
  }
  void WriteMeasureUp(bool right, const C3DCoord& mast, const C3DCoord& pivot, const C3DCoord& tip,
                      const std::function<C3DCoord(const C3DCoord&)>& station) {
    CKelvorRegKey* key = GetSectionKey(ESection::eDimensions);
    key->SetCoord(right ? D::RightMeasureupMast : D::LeftMeasureupMast, station(mast), eLogNever);
    key->SetCoord(right ? D::RightMeasureupMastOffset : D::LeftMeasureupMastOffset, {0, 0, 0.1}, eLogNever);
    key->SetCoord(right ? D::RightMeasureupBoomPivotRHS : D::LeftMeasureupBoomPivotRHS, station(pivot), eLogNever);
    key->SetCoord(right ? D::RightMeasureupBucketTipCentre : D::LeftMeasureupBucketTipCentre, station(tip), eLogNever);
    key->SetDouble(right ? D::RightMeasureupPitch : D::LeftMeasureupPitch, 0, eLogNever);
    key->SetDouble(right ? D::RightMeasureupRoll : D::LeftMeasureupRoll, 0, eLogNever);
  }
  CExcavatorMachinePositionCalculator::CCollaborators DualCollaborators() {
    auto c = Collaborators();
    c.gnss.bTwoReceivers = true;
    return c;
  }
  std::unique_ptr<CDualExcavator> MakeDual() { return std::make_unique<CDualExcavator>(DualCollaborators(), m_config); }
  // One epoch of both receivers, the slave 2.4 m east of the master: the body faces north.
  static void Epoch(CDualExcavator& calculator, const C3DCoord& master, BYTE epoch) {
    for (int receiver : {1, 2}) {
      CGPSPositionData record(receiver, eSensorDataValid, GetCurrentTickCount());
      record.m_bEpochCounter = epoch;
      record.m_nQuality = 6;
      record.m_position = receiver == 1 ? master : master + C3DCoord{2.4, 0, 0};
      calculator.OnGPSPositionData(record);
    }
  }

  CMachineTestRegistry m_registry{25};
};

TEST_F(Dual3DExcavator, TheMeasureUpsGiveTheBaselineAndTheBoomPivotInMachineSpace) {
  auto calculator = MakeDual();
  // Left sensor E = (-1.5, -1, 1.4 + 0.2); the pivot centre (-0.3, 0, 0) from it.
  ExpectNear(calculator->GetBodyBaseline(), {1, 0, 0});
  ExpectNear(calculator->GetBoomPivotOffset(), {1.5 - kHalfWidth, 1, -1.6});
  CTraceCapture& log = m_registry.Log();
  for (const char* line : {"Dual 3D Hex Measureup Report:", "LeftMast:", "RightMast:", "GPS Master Offset = 0.2",
                           "GPS Slave Offset  = 0.2", "Hex Machine Dimensions: Right Mast in Machine Space = "})
    EXPECT_TRUE(log.Contains(line)) << line;

  // The body faces north along the antennas' baseline; the boom pivot is 1 m ahead of it.
  calculator->OnDualAxisRecord(Level());
  Epoch(*calculator, {100, 200, 50}, 1);
  CMachinePositionStatus status;
  auto record = Cycle(*calculator, &status);
  ASSERT_TRUE(record);
  EXPECT_NEAR(record->InterAntennaDistance, 2.4, 1e-12);
  EXPECT_NEAR(std::remainder(record->MachOrientation, 2 * kPi), 0, 1e-9);
  ExpectNear(record->BoomPivotPosition, {100 + 1.2, 201, 50 - 1.6}, 1e-9);
}

// The stored 3D bench adjustment raises the receivers' heights, and with them the boom pivot and
// the bucket, by its amount.
TEST_F(Dual3DExcavator, TheBenchAdjustmentMovesThePublishedHeights) {
  auto collaborators = DualCollaborators();
  collaborators.bench.benchHeightAdjustment = [] { return 0.25; };
  auto calculator = std::make_unique<CDualExcavator>(std::move(collaborators), m_config);
  calculator->OnDualAxisRecord(Level());
  Epoch(*calculator, {100, 200, 50}, 1);
  CMachinePositionStatus status;
  auto record = Cycle(*calculator, &status);
  ASSERT_TRUE(record);
  ExpectNear(record->BoomPivotPosition, {100 + 1.2, 201, 50 - 1.6 + 0.25}, 1e-9);
}

TEST_F(Dual3DExcavator, AnythingMissingLeavesNoPosition) {
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"left bucket tip not measured",
       [] {
         GetSectionKey(ESection::eDimensions)
             ->SetCoord(D::LeftMeasureupBucketTipCentre, {1e308, 1e308, 1e308}, eLogNever);
       }},
      {"right mast not measured",
       [] {
         GetSectionKey(ESection::eDimensions)->SetCoord(D::RightMeasureupMast, {1e308, 1e308, 1e308}, eLogNever);
       }},
      {"no master antenna offset", [this] { m_config.m_dimensions.m_masterAntennaOffset.y = 1e308; }},
      {"no slave antenna offset", [this] { m_config.m_dimensions.m_slaveAntennaOffset.z = 1e308; }},
      {"no half boom-pivot width", [this] { m_config.m_dimensions.m_dHalfBoomPivotWidth = 1e308; }},
      {"tip centre off the centre line for any yaw",
       [this] {
         WriteMeasureUp(false, kLeftMast, {0, 0, 0}, {0, 0.1, -1}, [](auto p) { return p; });
       }},
      {"both sensors in one place",
       [this] {
         WriteMeasureUp(true, kLeftMast, {0, 0, 0}, kTip, RightStation);
       }},
  };
  for (const Case& c : cases) {
    WriteMeasureUp(false, kLeftMast, {0, 0, 0}, kTip, [](const C3DCoord& p) { return p; });
    WriteMeasureUp(true, kRightMast, {0, 0, 0}, kTip, RightStation);
    const CExcavatorConfiguration saved = m_config;
    c.change();
    auto calculator = MakeDual();
    m_config = saved;
    EXPECT_TRUE(IsCoordInvalid(calculator->GetBodyBaseline())) << c.what;
    EXPECT_TRUE(IsCoordInvalid(calculator->GetBoomPivotOffset())) << c.what;
    calculator->OnDualAxisRecord(Level());
    Epoch(*calculator, {100, 200, 50}, 1);
    CMachinePositionStatus status;
    EXPECT_FALSE(Cycle(*calculator, &status)) << c.what;
    EXPECT_EQ(status.GetSensorStatus(ePosSensorRegistry), 10) << c.what;
  }
}

TEST_F(Dual3DExcavator, TheCounterweightCornersLieBehindTheAntennas) {
  auto calculator = MakeDual();
  calculator->OnDualAxisRecord(Level());
  Epoch(*calculator, {100, 200, 50}, 1);
  auto record = Cycle(*calculator);
  ASSERT_TRUE(record);
  // The two tips, then the master's corner and the slave's.
  ASSERT_EQ(record->m_nOutlinePointCount, 4);
  const C3DCoord tips = (record->LeftPosition + record->RightPosition) * 0.5;
  EXPECT_NEAR(tips.x, 101.2, 1e-9);  // the bucket is straight ahead of the antennas' midpoint
  const C3DCoord d = tips - C3DCoord{101.2, 200, 50};
  const double back = 2.0 * d.y / Length(d);  // the direction's length is taken in three dimensions
  EXPECT_NEAR(record->m_adOutline[2][0], 100, 1e-9);
  EXPECT_NEAR(record->m_adOutline[2][1], 200 - back, 1e-9);
  EXPECT_NEAR(record->m_adOutline[3][0], 102.4, 1e-9);
  EXPECT_NEAR(record->m_adOutline[3][1], 200 - back, 1e-9);
  EXPECT_LT(record->m_adOutline[3][1], 199);

  // With the tips right between the antennas there is no direction: the corners are the antennas.
  CExcavatorMachinePosition between(GetCurrentTickCount());
  between.LeftPosition = {100, 200, 50};
  between.RightPosition = {102.4, 200, 50};
  calculator->AddOutlinePoints(between);
  ASSERT_EQ(between.m_nOutlinePointCount, 2);
  EXPECT_EQ(between.m_adOutline[0][0], 100);
  EXPECT_EQ(between.m_adOutline[0][1], 200);
  EXPECT_EQ(between.m_adOutline[1][0], 102.4);

  // An outline of eight takes the master's corner only; a full one takes none.
  for (int held : {8, 9}) {
    CExcavatorMachinePosition full(GetCurrentTickCount());
    full.LeftPosition = record->LeftPosition;
    full.RightPosition = record->RightPosition;
    for (int i = 0; i < held; ++i) full.AppendOutlinePoint(i, i);
    calculator->AddOutlinePoints(full);
    EXPECT_EQ(full.m_nOutlinePointCount, 9) << held;
    EXPECT_EQ(full.m_adOutline[8][0], held == 8 ? 100 : 8) << held;
  }

  // Without a counterweight distance there are no corners to place.
  m_config.m_dimensions.m_dCounterweightDistance = 1e308;
  calculator->Reconfigure(m_config);
  CExcavatorMachinePosition none(GetCurrentTickCount());
  none.LeftPosition = record->LeftPosition;
  none.RightPosition = record->RightPosition;
  calculator->AddOutlinePoints(none);
  EXPECT_EQ(none.m_nOutlinePointCount, 0);
}

}  // namespace
