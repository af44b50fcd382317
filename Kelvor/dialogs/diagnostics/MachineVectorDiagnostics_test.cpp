// The machine vectors screen: the vectors of the stored measure-up, the half-turned vector, and
// the side whose keys the screen reads.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "Kelvor/dialogs/diagnostics/MachineVectorDiagnosticsDialog.h"
#include "Kelvor/dialogs/testing/ProgramResources.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/ui/testing/DialogTexts.h"
#include "SharedLib/ui/testing/DrivenWindowTimers.h"
#include "SharedLib/ui/testing/ModalScript.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/ScreenReference.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/ExcavatorDimensions.h"
#include "settings/schema/MachineSections.h"

namespace diagnostics {
namespace {

using ui::testing::CModalScript;
using ui::testing::CScriptStep;
using ui::testing::FrontControlText;
using Dialog = CMachineVectorDiagnosticsDialog;

void ExpectNear(const C3DCoord& actual, const C3DCoord& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
  EXPECT_NEAR(actual.z, expected.z, 1e-9);
}

SMeasureupVectors Measureup() {
  SMeasureupVectors m;
  m.m_mast = {1, 2, 3};
  m.m_centreOfRotation = {1, 0, 1};
  m.m_bucketCentre = {4, 6, 0};
  m.m_boomPin = {2, 2, 2};
  m.m_second = {3, 2, 3};
  m.m_bTwoReceivers = true;
  return m;
}

TEST(MachineVectorsTest, EachKeysVectorStartsAtTheMeasuredMast) {
  SMeasureupVectors m = Measureup();
  ExpectNear(ComputeMachineVector(m, eBucketCentreVector), {3, 4, -3});
  ExpectNear(ComputeMachineVector(m, eBoomPinVector), {1, 0, -1});
  ExpectNear(ComputeMachineVector(m, eNormalVector), {2, 0, 0});
  // A horizontal vector with no roll at measure-up turns into its exact opposite.
  ExpectNear(ComputeMachineVector(m, eReverseVector), {-2, 0, 0});
  m.m_bCentreOfRotationMeasure = true;
  ExpectNear(ComputeMachineVector(m, eNormalVector), {0, -2, -2});
  // A mast never measured leaves every component of every vector missing.
  m.m_mast = GetInvalidCoord();
  for (auto vector : {eBucketCentreVector, eBoomPinVector, eNormalVector, eReverseVector}) {
    const C3DCoord v = ComputeMachineVector(m, vector);
    EXPECT_TRUE(v.x == kNoValue && v.y == kNoValue && v.z == kNoValue) << vector;
  }
}

TEST(MachineVectorsTest, TheHalfTurnedVectorTiltsByTwiceTheRollAndKeepsItsLength) {
  // 0.1 rad up with a roll of 0.1 at measure-up: the turned vector points 0.1 rad down.
  const C3DCoord q{std::cos(0.1) * 2, 0, std::sin(0.1) * 2};
  ExpectNear(ReverseVector(q, 0.1), {-std::cos(0.1) * 2, 0, -std::sin(0.1) * 2});
  // A vertical vector keeps its (vanishing) horizontal part and loses its height.
  const C3DCoord r = ReverseVector({1e-10, 0, 2}, 0.3);
  EXPECT_NEAR(r.x, -2e-10, 1e-15);
  EXPECT_EQ(r.z, 0.0);
  EXPECT_EQ(ReverseVector(GetInvalidCoord(), 0).x, kNoValue);
  // Without roll the turned vector keeps its rise and turns only its horizontal part; a roll of
  // 0.05 rad lowers it by 0.1 rad (worked apart from the program).
  ExpectNear(ReverseVector({3, 4, 1}, 0), {-3, -4, 1});
  ExpectNear(ReverseVector({3, 4, 1}, 0.05), {-3.044912545822174, -4.059883394429566, 0.4958370820438849});
}

class MachineVectorScreenTest : public ::testing::Test {
 protected:
  static void SetCoord(const CRegEntryID& id, const C3DCoord& value) {
    GetSectionKey(ESection::eDimensions)->SetCoord(id, value, eLogNever);
  }
  void Run(std::vector<CScriptStep> steps) {
    CModalScript script(std::move(steps));
    RunMachineVectorDiagnostics(m_screen.GetWindow());
    RunMachineVectorDiagnostics(m_screen.GetWindow());
    EXPECT_EQ(script.GetStuckStep(), "");
    EXPECT_TRUE(script.IsDone());
  }
  static CScriptStep Opened(std::function<void()> act) {
    return {"the screen is up", [] { return CModalScript::FrontPage<Dialog>() != nullptr; }, std::move(act)};
  }

  ui::testing::CToolkitScreen m_screen{2};
  CMachineTestRegistry m_registry{25};
  design::testing::CProgramResources m_resources;
  ui::testing::CDrivenWindowTimers m_timers;
};

// A right receiver alone reads the Right measure-up; each key shows its vector and wording, and
// with one receiver there is no Reverse key.
TEST_F(MachineVectorScreenTest, ARightReceiverAloneReadsTheRightMeasureup) {
  using namespace regid::Dimensions;
  m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 2);
  m_registry.SetByte(ESection::eDimensions, CurrentMastMountingLocation, 2);
  SetCoord(LeftMeasureupMast, {10, 10, 10});
  SetCoord(RightMeasureupMast, {1, 2, 3});
  SetCoord(RightMeasureupBucketTipCentre, {4, 6, 3});
  SetCoord(RightMeasureupBoomPivotRHS, {1, 2, 5});
  SetCoord(RightMeasureupCentreOfRotation, {1, 0, 1});
  Run({Opened([&] {
         EXPECT_EQ(FrontControlText(Dialog::kGroup), "Bucket Center Vector");
         EXPECT_EQ(FrontControlText(Dialog::eX), "3.000");
         EXPECT_EQ(FrontControlText(Dialog::eY), "4.000");
         EXPECT_EQ(FrontControlText(Dialog::eZ), "0.000");
         EXPECT_EQ(FrontControlText(Dialog::eDistance), "5.000");
         EXPECT_EQ(FrontControlText(Dialog::kExplanation), "This vector is from the receiver to the bucket center.");
         EXPECT_EQ(CModalScript::SoftkeyCaption(3), "");
         CModalScript::Key(VK_F2);
         EXPECT_EQ(FrontControlText(Dialog::kGroup), "Boom Pin Vector");
         EXPECT_EQ(FrontControlText(Dialog::eZ), "2.000");
         CModalScript::Key(VK_F3);
         EXPECT_EQ(FrontControlText(Dialog::kExplanation),
                   "This vector is from the receiver to the center of rotation.");
         EXPECT_EQ(FrontControlText(Dialog::eX), "0.000");
         EXPECT_EQ(FrontControlText(Dialog::eZ), "-2.000");
         EXPECT_EQ(FrontControlText(Dialog::eDistance), "2.828");
       }),
       {"the keys are drawn", [] { return true; },
        [] {
          CModalScript::Paint();
          host::testing::ExpectScreenMatchesFile(std::string(QUENRIX_TESTDATA_DIR) +
                                                 "/dialogs/diagnostics/machine_vectors_480x272.png");
          // A mast never measured leaves the values empty.
          SetCoord(RightMeasureupMast, GetInvalidCoord());
          CModalScript::Key(VK_ESCAPE);
        }},
       {"opened again over the unmeasured mast",
        [] { return CModalScript::FrontPage<Dialog>() && FrontControlText(Dialog::eX).empty(); },
        [] {
          EXPECT_EQ(FrontControlText(Dialog::kGroup), "Bucket Center Vector");
          EXPECT_EQ(FrontControlText(Dialog::eDistance), "");
          CModalScript::Key(VK_ESCAPE);
        }}});
}

}  // namespace
}  // namespace diagnostics
