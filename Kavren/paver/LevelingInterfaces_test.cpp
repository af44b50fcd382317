// The paver control-system interfaces with their device calls recorded: the output test table and
// its time-outs, the offsets, VEC, the LedraMatic set-up cycles and hold codes, the Ostrem box
// choice.

#include "Kavren/paver/LevelingInterfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Kavren/io/DiagnosticMessage.h"
#include "Kavren/messages/NavigationParameters.h"
#include "Kavren/messages/ThreeDSolution.h"
#include "Kavren/position/PositioningEngine.h"
#include "Kavren/settings/testing/PavingStoreTest.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/iomanager/TamsoInfo.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/ScriptedJ1939Peer.h"

namespace kavren {
namespace {

// A design 0.1 m below point 7 with a 2 % cross slope.
class CFixedEngine : public C3DPositioningEngine {
 public:
  bool GetLineGuidanceAtFramePoint(int, const C3DCoord&, const C3DSolution&, int, CGuidableElementLocation&) override {
    return false;
  }
  int GetReferencePointGuidance(const C3DSolution& solution, CGuidanceRecord& record) override {
    record.elevation = solution.m_points[7].z - 0.1;
    record.meanCrossSlope = std::atan(0.02);
    return m_nStatus;
  }
  bool GetDesignSlopeAlongHeading(double, const C3DCoord&, double&) override { return false; }
  bool GetDesignElevationAt(const C3DCoord& point, double& elevation) override {
    elevation = point.z - 0.05;
    return true;
  }
  void PublishNavigationParameters(const C3DSolution&) override {}
  void PublishScreedModelData(const C3DSolution&) override {}
  int m_nStatus = 5;
};

struct SSent {
  std::string what;
  int side;
  double a;
  double b;
  bool operator==(const SSent&) const = default;
};

class CRecordingLedraMatic : public CLedraMaticControlSystemInterface {
 public:
  using CLedraMaticControlSystemInterface::CLedraMaticControlSystemInterface;
  std::vector<SSent> m_sent;

 protected:
  void SendDeviation(int side, const CPaverOutputValues& v) override {
    m_sent.push_back({"values", side, v.elevation, v.slope});
  }
  void SendStatus(int side, uint8_t code, uint16_t value) override {
    m_sent.push_back({"status", side, double(code), double(value)});
  }
  void SendSetup(int side, uint16_t value) override { m_sent.push_back({"setup", side, double(value), 0}); }
  void ForwardCode(int side, uint8_t code, uint8_t extra) override {
    m_sent.push_back({"forward", side, double(code), double(extra)});
  }
};

class CRecordingOstrem : public COstremControlSystemInterface {
 public:
  using COstremControlSystemInterface::COstremControlSystemInterface;
  std::vector<SSent> m_sent;
  std::vector<int32_t> m_connected;

 protected:
  bool IsBoxConnected(int32_t box) const override {
    return std::find(m_connected.begin(), m_connected.end(), box) != m_connected.end();
  }
  void SendDeviation(int32_t box, bool left, const CPaverOutputValues& v) override {
    m_sent.push_back({"box" + std::to_string(box), left ? 0 : 1, v.elevation, v.slope});
  }
};

class LevelingTest : public testing::CPavingStoreTest {
 protected:
  void SetUp() override {
    CPavingStoreTest::SetUp();
    Keys().PaverMastSelected.SetValue(1, nullptr);
    Keys().PaverOutputTestGradeDeviation.SetValue(0.05, nullptr);
    Keys().PaverOutputTestSlopePercent.SetValue(2.0, nullptr);
    Keys().VECOn.SetValue(0, nullptr);
    m_solution.m_points[7] = {1, 2, 10.0};
    m_solution.m_points[9] = {1, 1, 10.0};
  }
  // An interface past its set-up cycles.
  std::unique_ptr<CRecordingLedraMatic> MakeLedraMatic() {
    auto face = std::make_unique<CRecordingLedraMatic>(nullptr, nullptr, m_engine);
    Manual(*face);
    for (int i = 0; i <= CLedraMaticControlSystemInterface::kSetupCycles; ++i) face->ProcessSolution(m_solution);
    face->m_sent.clear();
    return face;
  }
  // An interface past its set-up cycles with VEC on (three-sample windows), its selected side in
  // automatic.
  std::unique_ptr<CRecordingLedraMatic> MakeVecLedraMatic() {
    Keys().VECOn.SetValue(1, nullptr);
    Keys().VECThresholdToAdjustMinDataSamples.SetValue(3, nullptr);
    auto face = MakeLedraMatic();
    face->OnControlStatus(CDLSIIControlStatusData(68, 0, true, 3));
    return face;
  }
  // One VEC cycle: the solution taken, then the trailing edge and the mast point 5 m further on.
  void VecCycle(CLedraMaticControlSystemInterface& face) {
    face.ProcessSolution(m_solution);
    m_solution.m_points[7].y += 5;
    m_solution.m_points[9].y += 5;
  }
  // The selected side's controller reports manual.
  static void Manual(CLedraMaticControlSystemInterface& face) {
    face.OnControlStatus(CDLSIIControlStatusData(68, 0, CPaverControlSystemInterface::SelectedSide() == 0, 1));
  }
  static void TotalStationState(CLedraMaticControlSystemInterface& face, int32_t state) {
    auto info = std::make_shared<CTamsoInfo>();
    info->m_nIdentifier = state;
    face.ProcessMessage(std::shared_ptr<const CTamsoInfo>(info));
  }
  static void Drive(CPaverControlSystemInterface& face, int32_t kind, double value) {
    face.ProcessMessage(std::make_shared<const CDirectValveDrive>(kind, value));
  }

  CDrivenTickClock m_clock{10000};
  std::shared_ptr<CFixedEngine> m_engine = std::make_shared<CFixedEngine>();
  C3DSolution m_solution;
};

TEST_F(LevelingTest, LedraMaticSetsUpTwentyCyclesBeforeAnyValues) {
  CRecordingLedraMatic face(nullptr, nullptr, m_engine);
  Manual(face);
  for (int i = 0; i < 22; ++i) face.ProcessSolution(m_solution);
  ASSERT_EQ(face.m_sent.size(), 21u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(face.m_sent[static_cast<size_t>(i)], (SSent{"setup", 0, 24, 0}));
  EXPECT_EQ(face.m_sent[20].what, "values") << "the 21st cycle only ends the set-up";
  EXPECT_NEAR(face.m_sent[20].a, 0.1, 1e-12);
  EXPECT_NEAR(face.m_sent[20].b, 2.0, 1e-9);
}

TEST_F(LevelingTest, LedraMaticHoldsWithAStatusWhileAnErrorOrWarningStands) {
  auto face = MakeLedraMatic();
  auto tamso = [&face](int32_t state) { TotalStationState(*face, state); };
  tamso(7);
  face->ProcessSolution(m_solution);
  EXPECT_EQ(face->m_sent.back(), (SSent{"status", 0, 6, 2}));
  tamso(0);  // total station gone: the error wins
  face->ProcessSolution(m_solution);
  EXPECT_EQ(face->m_sent.back(), (SSent{"status", 0, 5, 2}));
  Drive(*face, 5, 1.0);
  face->ProcessSolution(m_solution);
  EXPECT_EQ(face->m_sent.back(), (SSent{"values", 0, -0.05, kNoValue})) << "a test drives whatever the codes";
  face->ProcessMessage(std::make_shared<const CDirectValveDrive>());
  tamso(12);
  face->ProcessSolution(m_solution);
  EXPECT_EQ(face->m_sent.back().what, "values");
  // The design unloaded (no guidance): error 64, the controller holds.
  auto navigation = std::make_shared<CNavigationParameters>();
  face->ProcessMessage(std::shared_ptr<const CNavigationParameters>(navigation));
  m_engine->m_nStatus = 2;
  face->ProcessSolution(m_solution);
  EXPECT_EQ(face->m_sent.back(), (SSent{"status", 0, 5, 64}));
  // No warning or error but nothing to send: the hold status (5, 4), never an old deviation.
  tamso(12);
  face->ProcessSolution(m_solution);
  EXPECT_EQ(face->m_sent.back(), (SSent{"status", 0, 5, 4}));
}

TEST_F(LevelingTest, LedraMaticRestFramesHoldBothControllers) {
  CRecordingLedraMatic face(nullptr, nullptr, m_engine);
  const std::vector<CCANFrame> frames = face.GetSafeStateFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].id, CDLSIIDeviceHandler::kUnit0CommandId);
  EXPECT_EQ(frames[1].id, CDLSIIDeviceHandler::kUnit1CommandId);
  for (const CCANFrame& f : frames) {
    EXPECT_EQ(f.channel, 1) << "the raw bus";
    EXPECT_EQ(f.extended, 0);
    EXPECT_EQ(std::vector<uint8_t>(f.data, f.data + f.length), (std::vector<uint8_t>{5, 0, 4}));
  }
}

TEST_F(LevelingTest, LedraMaticFramesSetOffsetsAndRestartSetUp) {
  auto face = MakeLedraMatic();
  CPublishedMessages<CPaver2DControlSystemOffsets> offsets;
  auto frame = [](uint32_t id, std::initializer_list<uint8_t> bytes) {
    CCANFrame f;
    f.id = id;
    f.extended = 0;
    f.length = static_cast<uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), f.data);
    return f;
  };
  face->OnControllerFrame(frame(2029, {0, 19, 0, 5, 0xFF, 0x38}));
  face->OnControllerFrame(frame(2028, {0, 18, 0, 5, 0xFF, 0x38}));
  EXPECT_TRUE(face->m_sent.empty()) << "other identifier or marker: ignored";
  face->OnControllerFrame(frame(2028, {0, 19, 0, 5, 0xFF, 0x38}));
  EXPECT_NEAR(face->GetOffsets().m_aSides[0].m_dOffset, -0.02, 1e-12);
  ASSERT_EQ(offsets.Count(), 1u);
  EXPECT_EQ(face->m_sent.back(), (SSent{"forward", 0, 5, 0}));
  face->OnControllerFrame(frame(2028, {0, 19, 1, 255}));
  EXPECT_FALSE(face->m_sent.back().what == "setup") << "the other side's restart";
  face->OnControllerFrame(frame(2028, {0, 19, 0, 255}));
  EXPECT_EQ(face->m_sent.back(), (SSent{"setup", 0, 0, 0}));
  EXPECT_TRUE(face->IsSetupPending());
}

TEST_F(LevelingTest, OutputTestTableAndItsTimeOuts) {
  struct SCase {
    std::vector<std::pair<int32_t, double>> drives;
    SSent expected;
  };
  const SCase cases[] = {
      {{{5, 0.0}}, {"values", 0, kNoValue, kNoValue}}, {{{5, 1.0}, {6, -1.0}}, {"values", 0, -0.05, kNoValue}},
      {{{5, -1.0}}, {"values", 0, 0.05, kNoValue}},    {{{2, 1.0}, {6, -1.0}}, {"values", 1, 0.05, kNoValue}},
      {{{2, -1.0}}, {"values", 0, kNoValue, -2.0}},
  };
  for (const SCase& c : cases) {
    auto face = MakeLedraMatic();
    for (const auto& [kind, value] : c.drives) Drive(*face, kind, value);
    face->ProcessSolution(m_solution);
    ASSERT_FALSE(face->m_sent.empty());
    // A test drive of 0 has no values: the controller gets the hold status.
    const SSent expected = c.expected.a == kNoValue && c.expected.b == kNoValue ? SSent{"status", 0, 5, 4} : c.expected;
    EXPECT_EQ(face->m_sent.back(), expected) << c.drives.size();
  }
  auto face = MakeLedraMatic();
  Drive(*face, 5, 1.0);
  // Positioning lost: the waits send nothing to drive, although the test entry is set.
  face->ProcessTimeout(m_clock.Now());
  EXPECT_EQ(face->m_sent.back(), (SSent{"status", 0, 5, 4}));
  // An entry that is not renewed ends after 500 ms.
  m_clock.Advance(500);
  face->ProcessSolution(m_solution);
  EXPECT_EQ(face->m_sent.back(), (SSent{"values", 0, -0.05, kNoValue}));
  m_clock.Advance(1);
  face->ProcessSolution(m_solution);
  EXPECT_FALSE(face->IsDirectDriveActive());
  EXPECT_NEAR(face->m_sent.back().a, 0.1, 1e-12) << "back to guidance";
}

TEST_F(LevelingTest, OffsetsAndVec) {
  CPublishedMessages<CPaver2DControlSystemOffsets> offsets;
  CPublishedMessages<CVirtualElevationController> vec;
  Keys().PaverMastSelected.SetValue(3, nullptr);
  {
    CRecordingLedraMatic face(nullptr, nullptr, m_engine);
    EXPECT_EQ(offsets.Count(), 0u) << "no side selected: nothing published";
  }
  Keys().PaverMastSelected.SetValue(2, nullptr);
  auto face = MakeLedraMatic();
  ASSERT_EQ(offsets.Count(), 1u);
  EXPECT_EQ(offsets.WaitFor(1)->m_nSelectedSide, 1);
  EXPECT_EQ(offsets.WaitFor(1)->m_nKind, 2);

  Keys().VECOn.SetValue(1, nullptr);
  Keys().VECOffset.SetValue(0.01, nullptr);
  face->ProcessSolution(m_solution);
  EXPECT_NEAR(face->m_sent.back().a, 0.11, 1e-12) << "paused: the offset still counts";
  EXPECT_EQ(vec.Count(), 0u);
  {
    // A 2D system found in automatic: VEC stays paused until the operator switches it.
    CRecordingLedraMatic fresh(nullptr, nullptr, m_engine);
    fresh.OnControlStatus(CDLSIIControlStatusData(68, 0, false, 3));
    EXPECT_TRUE(fresh.IsVecPaused());
  }
  face->OnControlStatus(CDLSIIControlStatusData(68, 0, true, 3));
  EXPECT_TRUE(face->IsVecPaused()) << "the left controller's status does not count for the right mast";
  face->OnControlStatus(CDLSIIControlStatusData(68, 0, false, 3));
  EXPECT_FALSE(face->IsVecPaused());
  face->ProcessSolution(m_solution);
  EXPECT_EQ(vec.Count(), 1u);
}

TEST_F(LevelingTest, VecMovesTheOffsetFromTheTrailingEdgeErrorAndReportsEachCycle) {
  CPublishedMessages<CVirtualElevationController> vec;
  CPublishedMessages<CJ1939DiagnosticMessage> records;
  Keys().PaverOutputVECData.SetValue(1, nullptr);
  auto face = MakeVecLedraMatic();
  ASSERT_FALSE(face->IsVecPaused());
  // The trailing edge 0.05 m above the design (over the 0.02 m threshold): 0.01 m a step once
  // the three-sample windows are full, the mast point 5 m further each cycle.
  auto cycle = [&] { VecCycle(*face); };
  cycle();
  cycle();
  EXPECT_EQ(Keys().VECOffset.GetValue(), 0);
  cycle();
  EXPECT_NEAR(Keys().VECOffset.GetValue(), 0.01, 1e-12);
  cycle();
  EXPECT_NEAR(Keys().VECOffset.GetValue(), 0.02, 1e-12);
  EXPECT_NEAR(face->m_sent.back().a, 0.1 + 0.02, 1e-12) << "the deviation carries this cycle's offset";
  ASSERT_EQ(vec.Count(), 4u);
  EXPECT_NEAR(vec.WaitFor(4)->GetFilter2(), 0.05, 1e-12);
  ASSERT_EQ(records.Count(), 4u);
  const CJ1939DiagnosticMessage record = *records.WaitFor(4);
  ASSERT_EQ(record.GetLength(), 2u + 7 * 4);
  EXPECT_EQ(record.GetByte(1), 4);
  float values[7];
  std::memcpy(values, record.GetData() + 2, sizeof values);
  const float expected[7] = {0.1f, 0.05f, 0.0f, 0.01f, 0.02f, 0.05f, 0.05f};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(values[i], expected[i], 1e-6) << i;

  // Reset Filter: new windows, so two quiet cycles before the next step.
  face->ProcessMessage(std::make_shared<const CSimpleMessage<ESimpleUIEvent, unsigned int>>(
      CSimpleMessage<ESimpleUIEvent, unsigned int>{static_cast<ESimpleUIEvent>(143), 0}));
  EXPECT_EQ(face->GetVec().GetTrailingEdgeWindow().Size(), 0u);
  cycle();
  cycle();
  EXPECT_NEAR(Keys().VECOffset.GetValue(), 0.02, 1e-12);
  cycle();
  EXPECT_NEAR(Keys().VECOffset.GetValue(), 0.03, 1e-12);
  // Reset Offset.
  face->ProcessMessage(std::make_shared<const CSimpleMessage<ESimpleUIEvent, unsigned int>>(
      CSimpleMessage<ESimpleUIEvent, unsigned int>{static_cast<ESimpleUIEvent>(142), 0}));
  EXPECT_EQ(Keys().VECOffset.GetValue(), 0);
}

// A configuration change 18 and a new offset on the selected side start the distance to the next
// adjustment again from the next point; the windows and filters keep what they learnt.
TEST_F(LevelingTest, ChangeEighteenAndASideOffsetResetOnlyTheVecAdjustmentPosition) {
  auto face = MakeVecLedraMatic();
  ASSERT_FALSE(face->IsVecPaused());
  auto cycle = [&] { VecCycle(*face); };
  const auto learnt = [&](const char* after) {
    SCOPED_TRACE(after);
    EXPECT_EQ(face->GetVec().GetTrailingEdgeWindow().Size(), 3u);
    EXPECT_EQ(face->GetVec().GetUnderMastWindow().Size(), 3u);
    EXPECT_NEAR(face->GetVec().GetFilter2(), 0.05, 1e-12);
    EXPECT_EQ(face->GetVec().GetLastAdjustmentX(), kNoValue);
    EXPECT_EQ(face->GetVec().GetLastAdjustmentY(), kNoValue);
  };
  for (int i = 0; i < 3; ++i) cycle();
  ASSERT_NE(face->GetVec().GetLastAdjustmentX(), kNoValue) << "one step taken";
  face->ProcessMessage(std::make_shared<const CSimpleMessage<EConfigurationChange, unsigned int>>(
      CSimpleMessage<EConfigurationChange, unsigned int>{static_cast<EConfigurationChange>(18), 0}));
  learnt("configuration change 18");

  cycle();
  ASSERT_NE(face->GetVec().GetLastAdjustmentX(), kNoValue) << "the next point is the new start";
  face->SetSideOffset(0.004, CPaverControlSystemInterface::SelectedSide());
  learnt("a side offset on the selected side");
}

TEST_F(LevelingTest, VecTakesATrailingEdgeWithoutDesignAsAbsent) {
  class CNoTrailingDesign : public CFixedEngine {
   public:
    bool GetDesignElevationAt(const C3DCoord&, double&) override { return false; }
  };
  m_engine = std::make_shared<CNoTrailingDesign>();
  auto face = MakeVecLedraMatic();
  for (int i = 0; i < 10; ++i) {
    face->ProcessSolution(m_solution);
    m_solution.m_points[7].y += 5;
  }
  EXPECT_EQ(face->GetVec().GetTrailingEdgeWindow().AbsentCount(), 3u);
  EXPECT_EQ(face->GetVec().GetFilter2(), kNoValue);
  EXPECT_EQ(Keys().VECOffset.GetValue(), 0);
}

TEST_F(LevelingTest, OstremSendsToTheFirstConnectedBoxElseTheRightOne) {
  struct SCase {
    std::vector<int32_t> connected;
    std::string box;
  };
  const SCase cases[] = {
      {{}, "box87"},
      {{87}, "box87"},
      {{86, 87}, "box86"},
      {{85, 86}, "box85"},
  };
  for (const SCase& c : cases) {
    CRecordingOstrem face(3, nullptr, m_engine);
    face.OnControlStatus(COstremControlStatusData(85, 0, true, false, false));
    face.m_connected = c.connected;
    face.ProcessSolution(m_solution);
    ASSERT_EQ(face.m_sent.size(), 1u);
    EXPECT_EQ(face.m_sent[0].what, c.box);
    EXPECT_EQ(face.m_sent[0].side, 0);
  }
  CRecordingOstrem face(3, nullptr, m_engine);
  face.ProcessTimeout(m_clock.Now());
  EXPECT_EQ(face.m_sent.back(), (SSent{"box87", 0, kNoValue, kNoValue})) << "no solution: no value";
}

TEST_F(LevelingTest, NoValuesAfterStartOrLostPositioningUntilTheOperatorSwitchesToManual) {
  CRecordingLedraMatic face(nullptr, nullptr, m_engine);
  for (int i = 0; i <= CLedraMaticControlSystemInterface::kSetupCycles; ++i) face.ProcessSolution(m_solution);
  face.m_sent.clear();
  // Built while the 2D system is in automatic: it holds.
  face.OnControlStatus(CDLSIIControlStatusData(68, 0, true, 3));
  face.ProcessSolution(m_solution);
  EXPECT_EQ(face.m_sent.back(), (SSent{"status", 0, 5, 4}));
  Manual(face);
  face.ProcessSolution(m_solution);
  EXPECT_EQ(face.m_sent.back().what, "values");
  // A short gap between measurements changes nothing.
  m_clock.Advance(120);
  face.ProcessTimeout(m_clock.Now());
  face.ProcessSolution(m_solution);
  EXPECT_EQ(face.m_sent.back().what, "values");
  // Positioning lost for more than a second: held until manual again.
  for (int i = 0; i < 10; ++i) {
    m_clock.Advance(120);
    face.ProcessTimeout(m_clock.Now());
  }
  EXPECT_TRUE(face.IsHeldForOperator());
  face.OnControlStatus(CDLSIIControlStatusData(68, 0, true, 3));
  face.ProcessSolution(m_solution);
  EXPECT_EQ(face.m_sent.back(), (SSent{"status", 0, 5, 4})) << "guidance back, the screed stays still";
  Manual(face);
  face.ProcessSolution(m_solution);
  EXPECT_EQ(face.m_sent.back().what, "values");
}

// Positioning lost while the 2D system keeps reporting manual (the simulated paver paused): the
// hold and its end are logged once each, not at every status and time-out, and only what is sent
// tells the loss; a second loss is logged again.
TEST_F(LevelingTest, ALossOfPositioningIsLoggedOnceAndItsEndOnce) {
  auto face = MakeLedraMatic();
  face->ProcessSolution(m_solution);
  CTraceCapture trace;
  const auto lose = [&] {
    for (int i = 0; i < 20; ++i) {  // 2 s of time-outs, a manual report after each
      m_clock.Advance(100);
      face->ProcessTimeout(m_clock.Now());
      const SSent& sent = face->m_sent.back();
      EXPECT_FALSE(sent.what == "values" && sent.a != kNoValue) << "a value without positioning at " << i;
      Manual(*face);
    }
  };
  for (int loss = 1; loss <= 2; ++loss) {
    SCOPED_TRACE(loss);
    lose();
    EXPECT_EQ(trace.Count("positioning lost"), static_cast<size_t>(loss));
    EXPECT_EQ(trace.Count("values are sent again"), static_cast<size_t>(loss - 1));
    face->ProcessSolution(m_solution);
    EXPECT_EQ(trace.Count("values are sent again"), static_cast<size_t>(loss));
    face->ProcessSolution(m_solution);
    EXPECT_EQ(face->m_sent.back().what, "values") << "in manual the values go out again";
    EXPECT_NEAR(face->m_sent.back().a, 0.1, 1e-12);
  }
}

// The Ostrem boxes on the display's J1939 node of a memory bus.
class OstremBoxesTest : public LevelingTest {
 protected:
  void TearDown() override {
    face.reset();
    bench.reset();
    LevelingTest::TearDown();
  }
  CRecordingOstrem& Make() {
    bench.emplace();
    // The bench owns the stack; the interface only borrows it here.
    face = std::make_unique<CRecordingOstrem>(
        3, std::shared_ptr<CJ1939_ControlBoxHandlerStack>(std::shared_ptr<void>(), &bench->m_controlBox), m_engine);
    return *face;
  }
  std::vector<int32_t> Roles() const {
    return {face->GetSingleHandler()->GetConnectionInfo().m_nExpectation,
            face->GetLeftHandler()->GetConnectionInfo().m_nExpectation,
            face->GetRightHandler()->GetConnectionInfo().m_nExpectation};
  }
  void Report(int32_t kind, int32_t state) {
    auto info = std::make_shared<CDeviceHandlerConnectionInfo>();
    info->m_nSystemDevice = kind;
    info->m_nConnectionState = state;
    face->ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo>(info));
  }

  std::optional<testing_can::CJ1939DeviceHandlerTestBench> bench;
  std::unique_ptr<CRecordingOstrem> face;
};

// The device list of each paver interface: kind, device code, name and expectation, in order.
TEST_F(OstremBoxesTest, TheHandlersRecordsCarryTheirKindsCodesNamesAndRoles) {
  struct SRecord {
    int32_t kind;
    int code;
    std::string name;
    int32_t expectation;
  };
  const auto records = [](const CControlSystemInterface& face) {
    std::vector<CDeviceHandlerConnectionInfo> list;
    face.CollectDeviceRecords(list);
    std::vector<SRecord> result;
    for (const CDeviceHandlerConnectionInfo& r : list)
      result.push_back({r.m_nSystemDevice, r.m_bPreferredAddress, r.m_strSystemDeviceName, r.m_nExpectation});
    return result;
  };
  const auto expect = [](const std::vector<SRecord>& got, const std::vector<SRecord>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].kind, want[i].kind) << i;
      EXPECT_EQ(got[i].code, want[i].code) << i;
      EXPECT_EQ(got[i].name, want[i].name) << i;
      EXPECT_EQ(got[i].expectation, want[i].expectation) << i;
    }
  };
  Make();
  expect(records(*face), {{85, 244, "PX775", 2}, {86, 244, "PX775 Left", 1}, {87, 244, "PX775 Right", 1}});
  expect(
      records(CRecordingOstrem(
          1, std::shared_ptr<CJ1939_ControlBoxHandlerStack>(std::shared_ptr<void>(), &bench->m_controlBox), m_engine)),
      {{85, 244, "PY18x", 2}, {86, 244, "PY18x Left", 1}, {87, 244, "PY18x Right", 1}});
  for (const auto& [mast, left, right] : {std::tuple{1, 2, 1}, std::tuple{2, 1, 2}, std::tuple{3, 0, 0}}) {
    Keys().PaverMastSelected.SetValue(mast, nullptr);
    expect(records(CRecordingLedraMatic(nullptr, bench->m_bus.m_pRouter, m_engine)),
           {{68, 202, "DLSII Left", left}, {69, 202, "DLSII Right", right}});
  }
}

TEST_F(OstremBoxesTest, RolesFollowTheSideBoxesConnectionReports) {
  Make();
  ASSERT_EQ(Roles(), (std::vector<int32_t>{2, 1, 1}));
  struct SStep {
    int32_t kind, state;
    std::vector<int32_t> connected;  // the boxes connected after the report
    std::vector<int32_t> roles;      // single, left, right
  };
  const SStep steps[] = {
      {85, 3, {85}, {2, 1, 1}},      // the single box itself changes no role
      {86, 3, {85, 86}, {1, 2, 1}},  // a side box connects: it is active, the single box standby
      {87, 3, {85, 86, 87}, {1, 2, 2}},
      {87, 0, {85, 86}, {1, 2, 1}},  // the right goes while the left stays: the single box waits
      {86, 0, {85}, {2, 1, 1}},      // neither side box is left: the single box is active again
      {85, 0, {}, {2, 1, 1}},
  };
  for (const SStep& step : steps) {
    face->m_connected = step.connected;
    Report(step.kind, step.state);
    EXPECT_EQ(Roles(), step.roles) << step.kind << "/" << step.state;
  }
  // Other states only republish the offsets.
  CPublishedMessages<CPaver2DControlSystemOffsets> offsets;
  Report(86, 1);
  EXPECT_TRUE(offsets.WaitFor(1));
  EXPECT_EQ(Roles(), (std::vector<int32_t>{2, 1, 1}));
}

// Each box handler binds only the box of its own function instance: three boxes on the bus are
// taken by three handlers, one each.
TEST_F(OstremBoxesTest, EachHandlerTakesTheBoxOfItsOwnInstance) {
  Make();
  COstremDeviceHandler* handlers[3] = {static_cast<COstremDeviceHandler*>(face->GetSingleHandler().get()),
                                       static_cast<COstremDeviceHandler*>(face->GetLeftHandler().get()),
                                       static_cast<COstremDeviceHandler*>(face->GetRightHandler().get())};
  for (uint8_t handler = 0; handler < 3; ++handler)
    for (uint8_t instance = 0; instance < 4; ++instance)
      EXPECT_EQ(handlers[handler]->IsNAMEAcceptable(ostrem::BoxName(instance)), handler == instance)
          << "handler " << int(handler) << ", box instance " << int(instance);

  // Single, left and right box at 0x40, 0x41 and 0x42.
  std::vector<std::unique_ptr<testing_can::CScriptedJ1939Peer>> boxes;
  for (uint8_t instance = 0; instance < 3; ++instance) {
    boxes.push_back(
        std::make_unique<testing_can::CScriptedJ1939Peer>(*bench, 0x40 + instance, ostrem::BoxName(instance)));
    boxes.back()->Claim();
  }
  boxes.back()->Run(2000);
  for (uint8_t handler = 0; handler < 3; ++handler)
    EXPECT_EQ(handlers[handler]->GetConnectionInfo().m_bCurrentAddress, 0x40 + handler) << int(handler);
}

// Only the Ostrem interface takes side offsets written over the bus.
TEST_F(LevelingTest, OnlyTheOstremInterfaceAcceptsSideOffsets) {
  EXPECT_TRUE(CRecordingOstrem(3, nullptr, m_engine).AcceptsSideOffsets());
  EXPECT_FALSE(CRecordingLedraMatic(nullptr, nullptr, m_engine).AcceptsSideOffsets());
}

TEST_F(OstremBoxesTest, RestFramesSendNoValueToBothSides) {
  Make();
  const std::vector<CCANFrame> frames = face->GetSafeStateFrames();
  ASSERT_EQ(frames.size(), 2u);
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].id, 0x18FFDBF6u);
    EXPECT_EQ(frames[i].channel, 0);
    const std::vector<uint8_t> data(frames[i].data, frames[i].data + frames[i].length);
    EXPECT_EQ(data, (std::vector<uint8_t>{0x00, static_cast<uint8_t>(i == 0 ? 0x00 : 0x80), 0x01, 0xFA, 0x01, 0xFA,
                                          0x01, 0xFA}));
  }
}

TEST_F(OstremBoxesTest, BoxesWriteTheSideOffsetsAsParameters) {
  Make();
  testing_can::CScriptedJ1939Peer box(*bench, 0x40, ostrem::kBoxName);
  box.Claim();
  auto write = [&](testing_can::CScriptedJ1939Peer& peer, uint16_t id, uint16_t raw) {
    peer.TakeMessages();
    peer.Send(0xEF00, {0xC0, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 3, static_cast<uint8_t>(raw),
                       static_cast<uint8_t>(raw >> 8)});
    peer.Run(20);
    for (const CJ1939Message& m : peer.TakeMessages())
      if (m.GetPGN() == 0xEF00 && m.GetByte(0) == 0xC1) return static_cast<int>(m.GetByte(3));
    return -1;  // no reply
  };
  // The left mast is selected: parameters 0 and 1 move its offset, 2 and 3 (the right side) are
  // answered but leave it.
  struct SCase {
    uint16_t parameter, raw;
    double left;
  };
  const SCase cases[] = {{0, 33000, 0.1}, {2, 32000, 0.1}, {1, 31000, -0.1}, {3, 32500, -0.1}};
  for (const SCase& c : cases) {
    EXPECT_EQ(write(box, c.parameter, c.raw), 0) << c.parameter;
    EXPECT_NEAR(face->GetOffsets().m_aSides[0].m_dOffset, c.left, 1e-12) << c.parameter;
  }
  // Another node on the bus cannot move the offsets.
  testing_can::CScriptedJ1939Peer stranger(*bench, 0x41, 0xB000830011600000ULL);
  stranger.Claim();
  EXPECT_EQ(write(stranger, 0, 40000), -1);
  EXPECT_NEAR(face->GetOffsets().m_aSides[0].m_dOffset, -0.1, 1e-12);
  // A parameter that is not in the table gets no reply and changes nothing.
  EXPECT_EQ(write(box, 4, 40000), -1);
}

// The slope test drives the selected mast's side, upwards for a positive drive.
TEST_F(LevelingTest, OutputTestSlopeGoesToTheSelectedRightSide) {
  Keys().PaverMastSelected.SetValue(2, nullptr);
  auto face = MakeLedraMatic();
  Drive(*face, CPaverControlSystemInterface::kSlopeController, 1);
  face->ProcessSolution(m_solution);
  ASSERT_FALSE(face->m_sent.empty());
  EXPECT_EQ(face->m_sent.back(), (SSent{"values", 1, kNoValue, 2.0}));
}

// Each total-station state and the status the leveling controller gets for it; 10 to 13 clear,
// above 13 nothing changes.
TEST_F(LevelingTest, LedraMaticStatusForEachTotalStationState) {
  auto face = MakeLedraMatic();
  auto tamso = [&face](int32_t state) { TotalStationState(*face, state); };
  const struct {
    int32_t state;
    SSent sent;
  } cases[] = {
      {0, {"status", 0, 5, 2}}, {2, {"status", 0, 5, 2}}, {5, {"status", 0, 5, 8}},      {6, {"status", 0, 5, 8}},
      {7, {"status", 0, 6, 2}}, {8, {"status", 0, 6, 1}}, {1, {"status", 0, 5, 1}},      {3, {"status", 0, 5, 1}},
      {4, {"status", 0, 5, 1}}, {9, {"status", 0, 5, 1}}, {14, {"values", 0, 0.1, 2.0}},
  };
  for (const auto& c : cases) {
    for (int32_t clear : {10, 11, 13}) tamso(clear);
    tamso(c.state);
    face->ProcessSolution(m_solution);
    ASSERT_FALSE(face->m_sent.empty());
    const SSent& sent = face->m_sent.back();
    EXPECT_EQ(sent.what, c.sent.what) << c.state;
    EXPECT_EQ(sent.side, c.sent.side) << c.state;
    EXPECT_NEAR(sent.a, c.sent.a, 1e-9) << c.state;
    EXPECT_NEAR(sent.b, c.sent.b, 1e-9) << c.state;
  }
  tamso(0);
  tamso(20);
  face->ProcessSolution(m_solution);
  EXPECT_EQ(face->m_sent.back(), (SSent{"status", 0, 5, 2})) << "a state above 13 keeps the error";
}

}  // namespace
}  // namespace kavren
