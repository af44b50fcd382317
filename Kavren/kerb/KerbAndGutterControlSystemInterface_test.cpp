// The kerb-and-gutter valve control: the drive of one deviation, the holds and time-outs that
// bring valves to rest, the module layout of each machine model, the machine stop, and the
// deviations of a solution against a scripted design.

#include "Kavren/kerb/KerbAndGutterControlSystemInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "Kavren/kerb/testing/KerbTestMachines.h"
#include "Kavren/messages/CalibrationMeasureupSolution.h"
#include "Kavren/messages/DimensionsStatus.h"
#include "Kavren/messages/DirectValveDrive.h"
#include "Kavren/messages/MachineStopTest.h"
#include "Kavren/position/PositioningEngine.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "NavigationEngineLib/guidance/lines/GuidableElement.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/testing/DeviceTexts.h"

namespace kavren {
namespace {

using CInterface = CKerbAndGutterControlSystemInterface;
using CChannel = CInterface::ControllerChannel;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

// A design point whose element carries a cross-slope pair (radians).
class CSlopedElement : public CStartPoint {
 public:
  // Start and end return the same pair, so the slope a test sees doesn't depend on where along the
  // element the machine stands.
  CSlopedElement(float left, float right) : CStartPoint(CIntegerPoint{}), m_slopes{left, right} {}
  GuidableCrossSlopes GetStartCrossSlopes() const override { return m_slopes; }
  GuidableCrossSlopes GetEndCrossSlopes() const override { return m_slopes; }

 private:
  GuidableCrossSlopes m_slopes;
};

using testing::CScriptedEngine;

// The origin sits at height z with unrotated axes, so roll and pitch are zero and only the height
// deviates. The expected grades take the design at 100: z = 100.01 is 1 cm high, z = 99.98 is 2 cm
// low.
C3DSolution LevelSolutionFacingNorth(double z) {
  C3DSolution s;
  s.m_frames.resize(1);
  s.m_frames[0] = CMachineFrame{{0, 0, z}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  s.m_dHeading = 0;
  return s;
}

// Shared set-up for the tests. Time moves only through m_clock, and m_drives collects the
// containers of every interface a test creates, so a test that loops over several interfaces has
// to clear it or look at the last message.
class KerbValveControl : public testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    CPavingStoreTest::SetUp();
    testing::SetPlainControllerOutputs(Keys());
  }

  // Returns an interface ready to drive. The order matters: a new interface starts held at zero
  // and the measure-up, being new dimensions, holds it again, so the release must come last. There
  // is no control box stack, because the tests watch the published containers instead.
  std::shared_ptr<CInterface> Make(int model) {
    auto csi = CreateKerbControlInterface(model, nullptr, m_pEngine);
    csi->ProcessMessage(std::make_shared<const CCalibrationMeasureupSolution>(m_measureup));
    Release(*csi);
    return csi;
  }

  // Event 133 is kReengageEvent, the operator's machine stop reset and the one event that ends a
  // hold at zero.
  static void Release(CInterface& csi) {
    csi.ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(133), 0u}));
  }

  // Builds a channel independent of the interface's own, for passing straight to DriveController.
  // Mind the argument order: max, min, then null point. The kind is what links it to a direct
  // drive for eFrontGrade, and valveIndex 1 is the valve number expected in the entries.
  static CChannel Channel(double scale, int32_t max, int32_t min, int32_t null, bool inverted, bool hold = false) {
    CChannel c;
    c.scale = scale;
    c.maxDrive = max;
    c.minDrive = min;
    c.nullPoint = null;
    c.inverted = inverted;
    c.hold = hold;
    c.kind = CInterface::eFrontGrade;
    c.valveIndex = 1;
    return c;
  }

  int32_t OffLine() { return Keys().KerbAllOffStringLineDrive.Get(); }

  CDeviceTexts m_texts;
  CDrivenTickClock m_clock;
  CPublishedMessages<CValveDriveContainer> m_drives;
  std::shared_ptr<CScriptedEngine> m_pEngine = std::make_shared<CScriptedEngine>();
  // Make copies this into its message, so a test must set the mould exit before calling Make; a
  // later change reaches no interface by itself.
  CCalibrationMeasureupSolution m_measureup;
};

// The drive is deviation times scale times the limit of its side, plus the null point: 0.01 * 10 *
// 200 + 10 = 30. Inversion turns only the product, not the null point: -20 + 10 = -10.
TEST_F(KerbValveControl, OneDeviationGivesTheWorkedDrive) {
  auto csi = Make(eQuillonQ36);
  // The returned drive is the unlimited sum, while the container's entry carries direction (2
  // above zero, otherwise 1) and limited magnitude: -1 m gives -1990 but an entry of 200.
  // Truncation comes before the null point is added: -0.00155 * 10 * 200 = -3.1 becomes -3, and
  // with 10 that is 7, where truncating the sum 6.9 would give 6. Off string line, the configured
  // drive goes out with direction 1 and no null point.
  struct Row {
    const char* name;
    CChannel channel;
    double value;
    int32_t drive, direction, magnitude;
  } rows[] = {
      {"+1 cm, scale 10, null 10", Channel(10, 200, -200, 10, false), 0.01, 30, 2, 30},
      {"-1 cm", Channel(10, 200, -200, 10, false), -0.01, -10, 1, 10},
      {"-1 m is held to the min limit", Channel(10, 200, -200, 10, false), -1, -1990, 1, 200},
      {"exactly 0 is direction 1", Channel(10, 200, -200, 0, false), 0, 0, 1, 0},
      {"inverted", Channel(10, 200, -200, 10, true), 0.01, -10, 1, 10},
      {"truncated toward zero", Channel(10, 200, -200, 10, false), -0.00155, 7, 2, 7},
      {"above 0 scales by MaxDrive", Channel(10, 100, -200, 0, false), 0.01, 10, 2, 10},
      {"below 0 scales by MinDrive", Channel(10, 100, -200, 0, false), -0.01, -20, 1, 20},
      {"absent drives the null point", Channel(10, 200, -200, 10, false), kNoValue, 10, 2, 10},
      {"MaxDrive 300 is held to 255, not its low byte", Channel(10, 300, -200, 0, false), 1, 3000, 2, 255},
      {"a positive MinDrive limits to 0, not 246", Channel(10, 200, 10, -5, false), 0, -5, 1, 0},
      {"MinDrive -300 is held to 255", Channel(10, 200, -300, 0, false), -1, -3000, 1, 255},
      {"no scale (full scale 0) never drives", Channel(0, 200, -200, 10, false), 1, 0, 1, 0},
      {"off string line", Channel(10, 200, -200, 10, false), CInterface::kOffStringLine, OffLine(), 1, OffLine()},
  };
  // Not const, since DriveController takes the channel by non-const reference and keeps its last
  // value and tick there.
  for (Row& row : rows) {
    CValveDriveContainer container;
    EXPECT_EQ(csi->DriveController(m_clock.Now(), row.value, row.channel, container), row.drive) << row.name;
    ASSERT_EQ(container.GetCount(), 1) << row.name;
    EXPECT_EQ(container.GetEntry(0), (CValveDriveEntry{1, row.direction, row.magnitude, 0})) << row.name;
  }
}

TEST_F(KerbValveControl, AChannelWithAZeroFullScaleIsBuiltWithoutScale) {
  // The full scale is set before Make because the channel gets its scale when the interface builds
  // its channels.
  Keys().YawMaxSlopeDeviation.SetValue(0, nullptr);
  auto csi = Make(eQuillonQ36);
  EXPECT_EQ(csi->GetChannel(CInterface::eSlope).scale, 0);
  // The other channels keep their scale. With 10 and a limit of 200, front grade reaches full
  // drive at 0.1 m: 0.1 * 10 * 200 = 200.
  EXPECT_DOUBLE_EQ(csi->GetChannel(CInterface::eFrontGrade).scale, 10);
}

// A gain without value is no gain: the controller must not drive at full scale from it.
TEST_F(KerbValveControl, AGainWithoutValueDoesNotDrive) {
  Keys().KerbSlopeGeneric.Gain.SetValue(kNoValue, nullptr);
  // A valid full scale here makes the gain the one possible reason for the scale of 0.
  Keys().YawMaxSlopeDeviation.SetValue(2.284237255, nullptr);  // degrees, the default
  auto csi = Make(eQuillonQ36);
  // A copy, so the valve index set below doesn't touch the interface's own channel.
  CChannel slope = csi->GetChannel(CInterface::eSlope);
  EXPECT_EQ(slope.scale, 0);
  slope.valveIndex = 1;
  CValveDriveContainer container;
  csi->DriveController(m_clock.Now(), 0.5, slope, container);
  ASSERT_EQ(container.GetCount(), 1);
  EXPECT_EQ(container.GetEntry(0).m_nDrive, 0);
}

TEST_F(KerbValveControl, AHeldSteeringValueLastsAtMost200ms) {
  auto csi = Make(eQuillonQ36);
  CChannel steering = Channel(10, 200, -200, 0, false, true);
  CChannel grade = Channel(10, 200, -200, 0, false, false);
  CValveDriveContainer c;
  csi->DriveController(m_clock.Now(), 0.01, steering, c);
  csi->DriveController(m_clock.Now(), 0.01, grade, c);
  m_clock.Advance(150);
  // kNoNewValue asks for the last value again: 0.01 * 10 * 200 = 20, now 150 ms old. Using the
  // held value must not renew its age, or the next check 50 ms later would still drive.
  EXPECT_EQ(csi->DriveController(m_clock.Now(), CInterface::kNoNewValue, steering, c), 20) << "held";
  EXPECT_EQ(csi->DriveController(m_clock.Now(), CInterface::kNoNewValue, grade, c), 0) << "grade does not hold";
  m_clock.Advance(50);
  // The limit is exclusive: at an age of exactly 200 ms the channel already drives 0.
  EXPECT_EQ(csi->DriveController(m_clock.Now(), CInterface::kNoNewValue, steering, c), 0) << "200 ms after the value";
}

TEST_F(KerbValveControl, TheLastValveOutputTickIsTheProgramTick) {
  auto csi = Make(eQuillonQ36);
  m_clock.Advance(123456);
  csi->ProcessSolution(LevelSolutionFacingNorth(100));
  EXPECT_EQ(GetLastValveOutputTick(), m_clock.Now()) << "the virtual tick, as the samples' time stamps";
  // Time passes without an output, so the tick must stay where the solution put it, 70000 ms back.
  m_clock.Advance(70000);
  EXPECT_EQ(GetLastValveOutputTick(), m_clock.Now() - 70000) << "it moves only with an output";
}

// The configuration menu's machine-stop test through the interface's trigger: the model with a
// stop output sets it, the others hold every valve at zero until the operator's release.
TEST_F(KerbValveControl, TheMachineStopTestStopsTheMachineTheWayItsModelCan) {
  Keys().KerbAllowMachineStop.Set(true, nullptr);
  for (int model : {eQuillonQ36, eVarnetV10}) {
    // The model is written to the setting as well as passed to Make, which hands it to the factory
    // only and leaves the setting alone.
    Keys().KerbMachineModel.SetValue(static_cast<EKerbGutterMachineModel>(model), nullptr);
    auto csi = Make(model);
    ASSERT_NE(csi->GetEmergencyStopTrigger(), nullptr);
    // Make has released the interface, so a hold found below comes from the test request.
    EXPECT_FALSE(csi->IsHeldAtZero());
    csi->GetEmergencyStopTrigger()->ProcessMessage(
        std::make_shared<const CRequest>(kMachineStopTestRequest, 0, kMachineStopTestTimeoutMs));
    EXPECT_EQ(csi->IsMachineStopped(), model == eVarnetV10) << model;
    EXPECT_EQ(csi->IsHeldAtZero(), model != eVarnetV10) << model;
    Release(*csi);
    EXPECT_FALSE(csi->IsHeldAtZero()) << "the operator's release";
  }
}

TEST_F(KerbValveControl, DirectDrivesAreLimitedAndEndWithoutRenewal) {
  auto csi = Make(eQuillonQ36);
  CChannel grade = Channel(10, 200, -200, 0, false);
  // Kept non-const so the test can change the drive later through the same object. The interface
  // stores the shared pointer, not a copy, and sees the change.
  auto direct = std::make_shared<CDirectValveDrive>(CInterface::eFrontGrade, 250);
  csi->ProcessMessage(std::shared_ptr<const CDirectValveDrive>(direct));
  CValveDriveContainer c;
  csi->DriveController(m_clock.Now(), 0.0, grade, c);
  // Changes the sign without sending the message again, so the lifetime still counts from the
  // first one; 400 ms is within the 500 ms.
  direct->SetDrive(-250);
  m_clock.Advance(400);
  csi->DriveController(m_clock.Now(), 0.0, grade, c);
  // The deviation of 0 would give no drive, so both entries come from the direct drive: 250 and
  // -250 limited to 200, with directions 2 and 1.
  EXPECT_EQ(c.GetEntry(0), (CValveDriveEntry{1, 2, 200, 0}));
  EXPECT_EQ(c.GetEntry(1), (CValveDriveEntry{1, 1, 200, 0}));

  // Renewed at 400 ms it lasts to 900 ms; without a renewal it ends there.
  csi->ProcessMessage(std::shared_ptr<const CDirectValveDrive>(direct));
  m_clock.Advance(499);
  // 499 ms after the renewal, 899 ms in all. The returned value is the requested -250; the limit
  // of 200 applies to the entry.
  EXPECT_EQ(csi->DriveController(m_clock.Now(), 0.0, grade, c), -250);
  m_clock.Advance(1);
  EXPECT_EQ(csi->DriveController(m_clock.Now(), 0.0, grade, c), 0) << "a dialog that stopped renewing";

  csi->ProcessMessage(std::shared_ptr<const CDirectValveDrive>(direct));
  // A default-constructed drive ends the direct drive at once, without waiting for the 500 ms, so
  // the deviation of 0 decides again.
  csi->ProcessMessage(std::make_shared<const CDirectValveDrive>());
  EXPECT_EQ(csi->DriveController(m_clock.Now(), 0.0, grade, c), 0) << "cleared";
}

// Module m serves valves 2m + 1 and 2m + 2. The default channel takes the last valve: 8 with
// modules 0 to 3, 6 with modules 0 to 2.
TEST_F(KerbValveControl, EachModelDrivesItsOwnValves) {
  struct Row {
    int model;
    std::vector<int32_t> valvesDriven;  // in drive order
    unsigned char defaultValve;
    size_t modules;
  } rows[] = {
      // Front grade 7, rear grade 1, front steering 3, slope 5.
      {eBrenmarkSF5B, {7, 1, 3, 5}, 8, 4},
      {eBrenmarkSF5C, {7, 1, 3, 5}, 8, 4},
      // Front grade 1, rear grade 3, front steering 2, rear steering 4, slope 5.
      {eQuillonQ36, {1, 3, 2, 4, 5}, 6, 3},
      {eVarnetV10, {1, 3, 2, 4, 5}, 6, 3},
  };
  for (const Row& row : rows) {
    auto csi = CreateKerbControlInterface(row.model, nullptr, m_pEngine);
    // Drops the previous model's container, as the count below must be 1 for each row.
    m_drives.Clear();
    // The interface was never released or given a measure-up, yet each driven channel still gets
    // an entry, at zero, so the valve order can be read from the container.
    csi->ProcessSolution(LevelSolutionFacingNorth(100));
    ASSERT_EQ(m_drives.Count(), 1u) << row.model;
    const CValveDriveContainer c = m_drives.Messages()[0];
    std::vector<int32_t> valves;
    for (int i = 0; i < c.GetCount(); ++i) valves.push_back(c.GetEntry(i).m_nValve);
    EXPECT_EQ(valves, row.valvesDriven) << row.model;
    EXPECT_EQ(csi->GetChannel(CInterface::eDefaultValve).valveIndex, row.defaultValve) << row.model;
    for (int i = 0; i < c.GetCount(); ++i)
      EXPECT_EQ(c.GetEntry(i).m_nDrive, 0) << "no measure-up, no deviation: model " << row.model;
  }
  // Models run from 0 to 3; any other yields no interface, so a caller has to check for null.
  EXPECT_EQ(CreateKerbControlInterface(4, nullptr, m_pEngine), nullptr);
}

TEST_F(KerbValveControl, TheMachineStopDrivesEveryChannelOffStringLine) {
  auto csi = Make(eVarnetV10);
  csi->SetMachineStop(true);
  csi->ProcessSolution(LevelSolutionFacingNorth(100));
  // The stop must hold on both paths that publish, the solution and the time-out, hence two
  // containers of five entries each.
  csi->ProcessTimeout(m_clock.Now());
  ASSERT_EQ(m_drives.Count(), 2u);
  for (const CValveDriveContainer& c : m_drives.Messages()) {
    ASSERT_EQ(c.GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(c.GetEntry(i).m_nDirection, 1);
      EXPECT_EQ(c.GetEntry(i).m_nDrive, OffLine());
    }
  }
}

TEST_F(KerbValveControl, APositioningFailureHoldsEveryValveAtZeroUntilTheOperatorReleasesIt) {
  m_measureup.m_moldExit = {0, 0, 0};
  Keys().KerbRearGrade.NullPoint.SetValue(12, nullptr);  // held means no drive, not even this
  auto csi = Make(eQuillonQ36);
  CGuidableElementLocation offLine;
  offLine.m_dOffset = 0.02;
  offLine.m_dDirection = 0;
  // Index 0 answers for the rear steering point and index 1 for the front one.
  m_pEngine->m_results[0] = m_pEngine->m_results[1] = offLine;
  csi->ProcessSolution(LevelSolutionFacingNorth(100.01));
  const CValveDriveContainer driving = m_drives.Messages().back();
  // Entries follow the drive order: 0 is front grade, 0.01 * 10 * 200 = 20, and 2 is front
  // steering, 0.02 * 10 * 200 = 40.
  EXPECT_EQ(driving.GetEntry(0).m_nDrive, 20) << "front grade 1 cm high";
  EXPECT_EQ(driving.GetEntry(2).m_nDrive, 40) << "front steering 2 cm off";

  csi->ProcessMessage(std::make_shared<const CDimensionsStatus>(CDimensionsStatus::kPositioningFailed));
  EXPECT_TRUE(csi->IsHeldAtZero());
  csi->ProcessSolution(LevelSolutionFacingNorth(100.01));
  // Only 50 ms, so neither the 200 ms steering hold nor the 1000 ms loss of positioning can
  // explain the zeros; the retained steering drive of 40 must be gone too.
  m_clock.Advance(50);
  csi->ProcessTimeout(m_clock.Now());
  const std::vector<CValveDriveContainer> held = m_drives.Messages();
  // Message 0 is the driving one from before the failure. An absent value alone would leave the
  // null point, 12 on rear grade, so the hold has to give a true zero.
  for (size_t m = 1; m < held.size(); ++m)
    for (int i = 0; i < held[m].GetCount(); ++i) EXPECT_EQ(held[m].GetEntry(i).m_nDrive, 0) << m << "/" << i;
  EXPECT_EQ(held.size(), 4u) << "the zeroing, the solution, the time-out";

  Release(*csi);
  csi->ProcessSolution(LevelSolutionFacingNorth(100.01));
  EXPECT_EQ(m_drives.Messages().back().GetEntry(0).m_nDrive, 20) << "released by the operator";
}

// Each event must leave the interface held, a good solution must not end the hold, and the first
// solution after the operator's release must drive again: 1 cm high gives 20 on front grade.
TEST_F(KerbValveControl, NothingReengagesWithoutTheOperator) {
  m_measureup.m_moldExit = {0, 0, 0};
  struct Row {
    const char* name;
    std::function<void(CInterface&)> event;
  } rows[] = {
      {"a new interface", [](CInterface&) {}},
      {"new dimensions",
       [this](CInterface& csi) {
         // Released first, so that the hold found afterwards comes from this event and not from
         // the interface being new.
         Release(csi);
         csi.ProcessMessage(std::make_shared<const CCalibrationMeasureupSolution>(m_measureup));
       }},
      {"dimensions incomplete",
       [](CInterface& csi) {
         Release(csi);
         csi.ProcessMessage(std::make_shared<const CDimensionsStatus>(CDimensionsStatus::kDimensionsIncomplete));
       }},
      {"1000 ms without a solution",
       [this](CInterface& csi) {
         Release(csi);
         csi.ProcessSolution(LevelSolutionFacingNorth(100.01));
         // The limit is inclusive: 999 ms after the last solution the drives stay free, at 1000 ms
         // they are held.
         m_clock.Advance(999);
         csi.ProcessTimeout(m_clock.Now());
         EXPECT_FALSE(csi.IsHeldAtZero()) << "999 ms";
         m_clock.Advance(1);
         csi.ProcessTimeout(m_clock.Now());
       }},
  };
  for (const Row& row : rows) {
    auto csi = CreateKerbControlInterface(eQuillonQ36, nullptr, m_pEngine);
    csi->ProcessMessage(std::make_shared<const CCalibrationMeasureupSolution>(m_measureup));
    row.event(*csi);
    EXPECT_TRUE(csi->IsHeldAtZero()) << row.name;
    csi->ProcessSolution(LevelSolutionFacingNorth(100.01));
    EXPECT_EQ(m_drives.Messages().back().GetEntry(0).m_nDrive, 0) << row.name;
    Release(*csi);
    csi->ProcessSolution(LevelSolutionFacingNorth(100.01));
    EXPECT_EQ(m_drives.Messages().back().GetEntry(0).m_nDrive, 20) << row.name;
  }
}

TEST_F(KerbValveControl, DeviationsOfASolution) {
  m_measureup.m_moldExit = {0, 0, 0};
  // Puts the front steering point 2 m from the rear one, the length the curvature is divided by.
  Keys().CurrentFrontSteering.ControlPointOffset.SetValue(2.0, nullptr);
  auto csi = Make(eQuillonQ36);
  // Only the left slope of 2 degrees enters the expected results.
  CSlopedElement element(static_cast<float>(2 * M_PI / 180), 1e38f);
  CGuidableElementLocation rear, front;
  rear.m_dOffset = -0.01;
  rear.m_dDirection = -3.1;
  rear.m_pElement = &element;
  front.m_dOffset = 0.03;
  front.m_dDirection = 3.1;
  m_pEngine->m_results[0] = rear;
  m_pEngine->m_results[1] = front;

  C3DSolution s = LevelSolutionFacingNorth(99.98);
  // Only the heading turns; the frame still faces north. The slope's sign therefore follows the
  // heading compared with the line direction, both -3.1 here.
  s.m_dHeading = -3.1;
  CInterface::CDeviations d = csi->ComputeDeviations(s);
  EXPECT_NEAR(d.rearSteering, -0.01, 1e-12);
  EXPECT_NEAR(d.frontSteering, 0.03, 1e-12);
  EXPECT_NEAR(d.rearGrade, -0.02, 1e-9);
  EXPECT_NEAR(d.frontGrade, -0.02, 1e-9);
  EXPECT_EQ(d.spare, kNoValue);
  EXPECT_NEAR(d.slope, 2.0, 1e-5) << "a 2 degree element on a level machine is 2 degrees off, in degrees";
  // The directions lie either side of the wrap at pi, so their difference has to be normalised:
  // 3.1 - 2 pi = -3.1832, and (-3.1 + 3.1832) / 2 = 0.0416 per metre. The raw difference of -6.2
  // would give -3.1.
  EXPECT_NEAR(csi->GetKerbOutputState().m_dCurvature, (-3.1 - (3.1 - 2 * M_PI)) / 2.0, 1e-12) << "across north";
  // The published direction stays as the guidance answered it, not unwrapped.
  EXPECT_DOUBLE_EQ(csi->GetKerbOutputState().m_dFrontLineDirection, 3.1);

  s.m_bDirection = true;
  d = csi->ComputeDeviations(s);
  EXPECT_NEAR(d.rearSteering, 0.01, 1e-12) << "travelling in reverse";
  EXPECT_NEAR(d.frontSteering, -0.03, 1e-12);

  // Heading 0 and line direction -3.1 differ by more than a quarter turn, so the element's slope
  // is seen from the other side and changes sign.
  s.m_dHeading = 0.0;  // the line runs against the machine here
  EXPECT_NEAR(csi->ComputeDeviations(s).slope, -2.0, 1e-5);
}

// The operator's slope and pitch offsets, and the machine's own roll, enter the slope and the
// front grade deviations.
TEST_F(KerbValveControl, SlopeAndPitchOffsetsAndTheMachinesRoll) {
  m_measureup.m_moldExit = {0, 0, 0};
  Keys().SlopeOffset.SetValue(0.01, nullptr);
  Keys().PitchOffset.SetValue(0.01, nullptr);
  Keys().KerbFrontElevationSensorOffsetDistance.SetValue(3.0, nullptr);
  auto csi = Make(eQuillonQ36);
  // A flat element, so the whole slope deviation comes from the offset and the roll.
  CSlopedElement element(0.0f, 1e38f);
  CGuidableElementLocation rear, front;
  rear.m_dDirection = 0;
  rear.m_pElement = &element;
  front.m_dDirection = 0;
  m_pEngine->m_results[0] = rear;
  m_pEngine->m_results[1] = front;

  C3DSolution s = LevelSolutionFacingNorth(99.98);
  const double roll = 0.02;
  // Rolled about the y axis, which stays as it is; x and z turn together so the frame remains
  // orthonormal. The mould exit lies at the origin, so the roll doesn't shift the heights.
  s.m_frames[0].m_xAxis = {std::cos(roll), 0, std::sin(roll)};
  s.m_frames[0].m_zAxis = {-std::sin(roll), 0, std::cos(roll)};
  const CInterface::CDeviations d = csi->ComputeDeviations(s);
  // The tolerance is tight enough to tell slopes from angles: subtracting the angles directly,
  // 0.01 - 0.02, would give -0.57296 degrees, off by about 0.0001.
  EXPECT_NEAR(d.slope, -0.5730723981486993, 1e-5);        // atan(tan 0.01 - tan 0.02), degrees
  EXPECT_NEAR(d.frontGrade, -0.05000100004000162, 1e-9);  // -0.02 - 3 tan 0.01 on a flat design
}

}  // namespace
}  // namespace kavren
