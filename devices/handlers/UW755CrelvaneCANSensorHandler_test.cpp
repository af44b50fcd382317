#include "devices/handlers/UW755CrelvaneCANSensorHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/framework/FirmwareUpgradeRequest.h"
#include "devices/testing/EmulatedElectricMast.h"
#include "devices/testing/LiftSensorTestBench.h"
#include "devices/testing/SimulatedJ1939Sensor.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DimensionsEntryIDs.h"
#include "settings/schema/SensorSections.h"

namespace {

using Mast = CUW755CrelvaneCANSensorHandler;
using testing_can::CCrelvaneDeviceBench;
using testing_can::CEmulatedElectricMast;
using testing_can::CLiftSensorTestBench;
using testing_can::MakeJ1939Name;

constexpr uint8_t kMastAddress = 0x84;
const uint64_t kMastName = MakeJ1939Name(139, 3, 0, 0, 131, 0, 0, 5) | 1ULL << 63;

// The benched flag of every mast answer, by request id.
class CEMResponseLog : public CMessageTrigger {
 public:
  CEMResponseLog() { SubscribeToMessage<CResponse>(this); }
  ~CEMResponseLog() override { UnsubscribeFromMessage<CResponse>(this); }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override {
    if (const auto* em = dynamic_cast<const CEMResponse*>(response.get()))
      m_mapBenched[em->m_dwRequestId] = em->m_bBenched;
  }
  std::map<DWORD, bool> m_mapBenched;
};

class ElectricMastTest : public ::testing::Test {
 public:
  void SetUp() override { bench.Add(mast); }
  void Make() {
    auto callback = [this](const CSensorData& r) { readings.push_back(static_cast<const CTypicalSensorData&>(r)); };
    if (right)
      handler =
          std::make_unique<CUW755RightCrelvaneCANSensorHandler>(bench.m_bench.m_controlBox, 1, 1500, callback, false);
    else
      handler =
          std::make_unique<CUW755LeftCrelvaneCANSensorHandler>(bench.m_bench.m_controlBox, 1, 1500, callback, false);
  }
  // Made, claimed and identified; the mast broadcasts from then on.
  void Connect() {
    if (!handler) Make();
    mast.Claim();
    bench.Run(1500);
    ASSERT_EQ(handler->GetConnectionInfo().m_nConnectionState, CDeviceHandlerConnectionInfo::eConnected);
  }
  std::shared_ptr<const CRequest> Request(LONG type, LONG argument = 0) {
    auto request = std::make_shared<const CRequest>(type, argument, 60000);
    handler->ProcessMessage(request);
    return request;
  }
  void Give(const std::shared_ptr<const CRequest>& request) { handler->ProcessMessage(request); }
  std::vector<LONG> AnswersTo(const std::shared_ptr<const CRequest>& request) const {
    std::vector<LONG> answers;
    for (const auto& [id, status] : bench.m_bench.m_handlers.m_responses.Get()) {
      if (id == request->GetId()) answers.push_back(status);
    }
    return answers;
  }
  CJ1939Message PositionMessage(uint32_t raw, uint8_t flags, uint8_t length = 8) {
    CJ1939Message message;
    message.SetHeader(6, Mast::kMastPgn, 0xFF, kMastAddress);
    const uint8_t data[9] = {0xFF,  0xFF, uint8_t(raw), uint8_t(raw >> 8), uint8_t(raw >> 16), uint8_t(raw >> 24),
                             flags, 0xFF, 0xFF};
    message.Append(data, length);
    return message;
  }
  void SetUW755(const CRegEntryID& id, double value) {
    lift.m_registry.GetUW755RegKey()->SetDouble(id, value, eLogNever);
  }
  // The mast holds still at `position`; a laser receiver of model 6 is on it.
  void BenchAt(double position) {
    const int receiver = right ? 52 : 51;
    lift.AddLaserReceiver(receiver, 6);
    mast.m_dBeam = position;
    auto request = Request(right ? LiftRequest::kBenchRight : LiftRequest::kBenchLeft);
    bench.Run(1300);  // the mast follows the beam
    handler->OnLaserData(CLiftSensorData(receiver, 0.001, 0.5, 0, 0));
    bench.Run(1200);
    ASSERT_EQ(AnswersTo(request), std::vector<LONG>{0});
  }

  CTraceCapture trace;
  CLiftSensorTestBench lift;
  CCrelvaneDeviceBench bench;
  CEMResponseLog emResponses;
  CEmulatedElectricMast mast{kMastAddress, kMastName};
  std::vector<CTypicalSensorData> readings;
  std::unique_ptr<Mast> handler;
  bool right = false;  // Make makes the right mast's handler
};

TEST_F(ElectricMastTest, PositionMessagesDecodeToExtensionAndFlags) {
  Connect();
  struct Case {
    uint32_t raw;
    uint8_t length;
    bool taken;
    double absolute;
  } cases[] = {
      {2097152000u, 8, true, 0.0},                                  // raw offset: 0 m
      {2097152001u, 8, true, 0.00001},                              // one count is 10 micrometres
      {2097202000u, 8, true, 0.5},     {2097202000u, 7, false, 0},  // wrong lengths change nothing
      {2097202000u, 9, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(handler->DecodeSensorData(1, PositionMessage(c.raw, 5, c.length)), c.taken) << c.raw;
    if (!c.taken) continue;
    EXPECT_NEAR(handler->GetReading().m_dSecondValue, c.absolute, 1e-9);
    EXPECT_NEAR(handler->GetReading().m_dValue, c.absolute, 1e-9) << "bottom offset 0";
    EXPECT_EQ(handler->GetReading().m_bFlags, 5);
  }
}

// The requests past the benches, on a connected mast: taken (1) or left to other handlers (0).
// A plain request where the row reads a particular request class is left to others.
TEST_F(ElectricMastTest, TheRequestRowsTakeOnlyTheirOwnRequests) {
  Connect();
  struct Row {
    LONG type;
    LONG argument;
    int answer;
  } rows[] = {
      {LiftRequest::kLower, 0, 1},
      {LiftRequest::kBottomCalibration, 0, 1},
      {LiftRequest::kLinkedCalibration, 0, 1},
      {LiftRequest::kAverage, 2, 1},
      {LiftRequest::kBenchTransfer, 0, 0},              // neither a bench nor a linked adjustment
      {LiftRequest::kLaserReceiverAddress, 0xFF20, 0},  // another function instance
      {LiftRequest::kVerticalOffset, 0, 0},             // no offset request
      {LiftRequest::kVerticalOffsetAtOnce, 0, 0},
      {LiftRequest::kFindStrike, 0, 0},              // no find-strike request
      {LiftRequest::kReceiverVerticalOffset, 0, 0},  // the receiver's, not the mast's
      {9999, 0, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(handler->OnHandleRequest(std::make_shared<const CRequest>(row.type, row.argument, 60000)), row.answer)
        << row.type;
  }
}

TEST_F(ElectricMastTest, SilenceGivesANoDataReadingAtTheTimeOut) {
  Connect();
  ASSERT_EQ(readings.back().GetStatus(), Mast::eValid);
  mast.m_bBroadcasting = false;
  bench.Run(1350);
  EXPECT_EQ(readings.back().GetStatus(), Mast::eValid);
  bench.Run(300);  // 1500 ms after the last position
  EXPECT_EQ(readings.back().GetStatus(), Mast::eNoData);
  EXPECT_EQ(readings.back().GetKind(), 49);
  EXPECT_EQ(readings.back().m_dValue, Mast::kNoValue);
}

TEST_F(ElectricMastTest, RaiseToASetPointSendsItsBytesAndStopsAtTheTop) {
  SetUW755(regid::UW755::LeftElectricMastExtensionAtBottom, 0.25);
  SetUW755(regid::UW755::MaxLaserEMExtension_20070508, 0.5);
  Connect();
  bench.TakeSentWithPgn(0xEF00);
  auto raise = Request(LiftRequest::kRaise);
  const std::vector<CCANFrame> sent = bench.m_bench.TakeSentWithPgn(0xEF00);
  ASSERT_EQ(sent.size(), 1u);
  const std::vector<uint8_t> bytes(sent[0].data, sent[0].data + 8);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xDF, 0x57, 0xF8, 0x24, 0x01, 0x7D, 0xFF, 0xFF}))
      << "(0.25 + 0.5) m is 2,097,227,000";
  mast.OnDisplayFrame(sent[0]);  // taken from the bus before the mast saw it
  bench.Run(6000);
  EXPECT_NEAR(mast.m_dPosition, 0.75, 1e-6);
  EXPECT_EQ(AnswersTo(raise), std::vector<LONG>{0});

  // Already within 0.025 of the top: answered at once without moving.
  auto again = Request(LiftRequest::kRaise);
  EXPECT_EQ(AnswersTo(again), std::vector<LONG>{0});
  EXPECT_TRUE(bench.m_bench.TakeSentWithPgn(0xEF00).empty());
}

TEST_F(ElectricMastTest, RaiseAndLowerStopAtTheLimits) {
  mast.m_dSpeed = 0.5;
  Connect();
  auto raise = Request(LiftRequest::kRaise);  // to 1.2, beyond the mast's upper limit of 1.0
  bench.Run(3000);
  EXPECT_TRUE(mast.IsAtUpper());
  EXPECT_FALSE(mast.IsMotorOn()) << "stopped at the upper limit";
  EXPECT_EQ(AnswersTo(raise), std::vector<LONG>{0});

  auto lower = Request(LiftRequest::kLower);
  bench.Run(3000);
  EXPECT_TRUE(mast.IsAtLower());
  EXPECT_FALSE(mast.IsMotorOn());
  EXPECT_EQ(AnswersTo(lower), std::vector<LONG>{0});
}

// A stalled mast is told to lower again when it has been still for a second; after three
// re-sends it is stopped and the request fails, instead of lowering for ever with its time-out
// restarted by every re-send.
TEST_F(ElectricMastTest, StalledLowerIsStoppedAfterThreeResends) {
  for (LONG type : {LiftRequest::kLower, LiftRequest::kBottomCalibration}) {
    SCOPED_TRACE(type);
    mast.m_vecMoves.clear();
    if (!handler) Connect();
    mast.m_bStalled = true;
    auto request = Request(type);
    bench.Run(10000);
    EXPECT_EQ(mast.CountMoves(17), 4) << "the first lower and three re-sends";
    EXPECT_FALSE(mast.IsMotorOn());
    EXPECT_EQ(AnswersTo(request), std::vector<LONG>{1});
    EXPECT_EQ(handler->GetCurrentRequest(), nullptr);
  }
}

TEST_F(ElectricMastTest, BottomCalibrationStoresTheReadingAtTheLowerLimit) {
  mast.m_dSpeed = 0.5;
  mast.m_dLowerLimit = 0.02;
  Connect();
  auto good = Request(LiftRequest::kBottomCalibration);
  bench.Run(3000);
  EXPECT_EQ(AnswersTo(good), std::vector<LONG>{0});
  EXPECT_NEAR(handler->GetBottomOffset(), 0.02, 1e-9);
  EXPECT_NEAR(lift.m_registry.GetUW755RegKey()->GetDouble(regid::UW755::LeftElectricMastExtensionAtBottom), 0.02, 1e-9);

  mast.m_dLowerLimit = 0.06;  // 0.05 or more is out of range: the previous offset stays
  mast.m_dPosition = 0.3;
  auto bad = Request(LiftRequest::kBottomCalibration);
  bench.Run(3000);
  EXPECT_EQ(AnswersTo(bad), std::vector<LONG>{1});
  EXPECT_NEAR(handler->GetBottomOffset(), 0.02, 1e-9);
}

// On a mast the machine does not require, a return to bench moves nothing and is answered once.
TEST_F(ElectricMastTest, ReturnToBenchOnAMastNotRequiredIsAnsweredOnce) {
  lift.m_pServices->m_mapFeatures[49] = 1;
  Connect();
  auto request = Request(LiftRequest::kReturnToBench);
  bench.Run(1000);
  EXPECT_EQ(AnswersTo(request), std::vector<LONG>{0});
  EXPECT_EQ(mast.CountMoves(1) + static_cast<int>(mast.m_vecSetPoints.size()), 0);
}

TEST_F(ElectricMastTest, BenchFollowsTheLaserAndReturnToBenchAppliesTheOffset) {
  lift.SetInt("Display.VGSettings.General.LeftSensorType2D", 3);
  Connect();
  BenchAt(0.4);
  EXPECT_TRUE(handler->IsBenched());
  EXPECT_EQ(mast.CountMoves(19), 1);
  EXPECT_NEAR(handler->GetBenchSetPoint(), 0.4, 1e-6);
  EXPECT_NEAR(lift.m_registry.GetNavigationRegKey()->GetDouble(regid::Navigation::LeftElectricMastExtensionAt1DBench),
              0.4 + 0.065024, 1e-6);
  EXPECT_TRUE(handler->GetConnectionInfo().m_bDataValid);

  // A new vertical offset of 0.1 moves the mast 0.1 below the bench.
  auto offset = std::make_shared<const CVerticalOffsetRequest>(LiftRequest::kVerticalOffset, 0.1, 60000);
  Give(offset);
  bench.Run(3000);
  EXPECT_NEAR(mast.m_dPosition, 0.3, 1e-4);
  EXPECT_EQ(AnswersTo(offset), std::vector<LONG>{0});
  EXPECT_TRUE(emResponses.m_mapBenched[offset->GetId()]) << "at the bench set-point";

  // With the offset back to 0, a return to bench goes back up; out of the mast's limits it is 17.
  lift.SetDouble("Operation.VGSettings.General.LeftLaserLiftVerticalOffset", 0);
  auto back = Request(LiftRequest::kReturnToBench);
  bench.Run(3000);
  EXPECT_NEAR(mast.m_dPosition, 0.4, 1e-4);
  EXPECT_EQ(AnswersTo(back), std::vector<LONG>{0});
  lift.SetDouble("Operation.VGSettings.General.LeftLaserLiftVerticalOffset", 0.5);
  auto below = Request(LiftRequest::kReturnToBench);
  EXPECT_EQ(AnswersTo(below), std::vector<LONG>{17});
}

// One request carries both sides' offsets; each mast moves by its own side's, whether followed
// or at once.
class ElectricMastSideOffsetTest : public ElectricMastTest, public testing::WithParamInterface<bool> {};

TEST_P(ElectricMastSideOffsetTest, EachMastTakesTheOffsetOfItsOwnSide) {
  right = GetParam();
  lift.SetInt("Display.VGSettings.General.LeftSensorType2D", 3);
  lift.SetInt("Display.VGSettings.General.RightSensorType2D", 3);
  Connect();
  BenchAt(0.4);
  struct Case {
    LONG kind;
    double left, right;
  } cases[] = {{LiftRequest::kVerticalOffset, 0.1, 0.05}, {LiftRequest::kVerticalOffsetAtOnce, 0.02, 0.07}};
  for (const Case& c : cases) {
    Give(std::make_shared<const CVerticalOffsetRequest>(c.kind, c.left, c.right, 60000));
    bench.Run(3000);
    EXPECT_NEAR(mast.m_dPosition, 0.4 - (right ? c.right : c.left), 1e-4) << "kind " << c.kind;
  }
}

INSTANTIATE_TEST_SUITE_P(BothSides, ElectricMastSideOffsetTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Right" : "Left"; });

TEST_F(ElectricMastTest, ARefusedOffsetAtOnceEndsUnansweredAndShowsOutOfRange) {
  lift.SetInt("Display.VGSettings.General.LeftSensorType2D", 3);
  Connect();
  BenchAt(0.4);
  // 0.6 below a bench at 0.4 is below the mast's bottom.
  auto atOnce = std::make_shared<const CVerticalOffsetRequest>(LiftRequest::kVerticalOffsetAtOnce, 0.6, 60000);
  Give(atOnce);
  EXPECT_EQ(handler->GetCurrentRequest(), nullptr);
  bench.Run(3000);  // past the request's time-out
  EXPECT_TRUE(AnswersTo(atOnce).empty()) << "neither refused nor timed out";
  EXPECT_EQ(handler->GetReading().GetStatus(), Mast::eOutOfRange);
  EXPECT_NEAR(mast.m_dPosition, 0.4, 1e-4);

  // The same offset as a followed request is answered 17 (benched), and a later offset that fits clears the refusal.
  auto followed = std::make_shared<const CVerticalOffsetRequest>(LiftRequest::kVerticalOffset, 0.6, 60000);
  Give(followed);
  EXPECT_EQ(AnswersTo(followed), std::vector<LONG>{17});
  auto fits = std::make_shared<const CVerticalOffsetRequest>(LiftRequest::kVerticalOffsetAtOnce, 0.1, 60000);
  Give(fits);
  bench.Run(3000);
  EXPECT_TRUE(AnswersTo(fits).empty());
  EXPECT_NEAR(mast.m_dPosition, 0.3, 1e-4);
  EXPECT_EQ(handler->GetReading().GetStatus(), Mast::eValid);
}

TEST_F(ElectricMastTest, FindStrikeStopsOnTheStrikeOrFailsAfterItsReversals) {
  mast.m_dSpeed = 0.5;
  Connect();
  auto found = std::make_shared<const CFindStrikeRequest>(0, 0.0, 0.005, 1, 60000);
  Give(found);
  bench.Run(300);
  EXPECT_EQ(mast.CountMoves(15), 1) << "no strike seen yet: up";
  handler->OnLaserData(CLiftSensorData(51, 0.002, 0.5, 0, 0));
  bench.Run(20);
  EXPECT_FALSE(mast.IsMotorOn());
  EXPECT_EQ(AnswersTo(found), std::vector<LONG>{0});

  mast.m_vecMoves.clear();
  handler->OnLaserData(CLiftSensorData(51, 0.3, 0.5, 0, 0));  // above the strike sought: down first
  auto missing = std::make_shared<const CFindStrikeRequest>(2, 0.0, 0.005, 1, 60000);
  Give(missing);
  bench.Run(6000);
  EXPECT_EQ(mast.CountMoves(17), 1);
  EXPECT_EQ(mast.CountMoves(15), 1) << "one reversal at the bottom";
  EXPECT_TRUE(mast.IsAtUpper());
  EXPECT_FALSE(mast.IsMotorOn());
  EXPECT_EQ(AnswersTo(missing), std::vector<LONG>{1});
}

TEST_F(ElectricMastTest, LinkedCalibrationAndBenchTransfer) {
  lift.AddLaserReceiver(51, 6);
  Connect();
  CTypicalSensorData other(50, 0.2, 50, 0);
  other.m_dSecondValue = 0.2;
  handler->SetOtherMastData(other);
  mast.m_dBeam = 0.35;
  auto calibration = Request(LiftRequest::kLinkedCalibration);
  bench.Run(1000);
  handler->OnLaserData(CLiftSensorData(51, 0.0, 0.5, 0, 0));
  bench.Run(1500);
  EXPECT_EQ(AnswersTo(calibration), std::vector<LONG>{0});
  EXPECT_NEAR(GetLinkedCalibrationOffset(), 0.15, 1e-4) << "own 0.35 less the other mast's 0.2";

  BenchAt(0.4);
  lift.SetInt("Display.VGSettings.General.InsetMethodEntry2D", 10);
  lift.m_registry.GetNavigationRegKey()->SetByte(regid::Navigation::ElectricMastsLastBenchSide, 1, eLogNever);
  auto transfer = std::make_shared<const CBenchRequest>(LiftRequest::kBenchTransfer, 0.05, 60000);
  Give(transfer);
  bench.Run(1500);
  EXPECT_EQ(AnswersTo(transfer), std::vector<LONG>{0});
  EXPECT_NEAR(handler->GetBenchSetPoint(), 0.45, 1e-6);
  EXPECT_NEAR(mast.m_dPosition, 0.45, 1e-4);
}

// The linked elevation adjustment shares its kind with the bench transfer: only the right mast
// takes it, in linked guidance, and moves with its bench by the increment.
TEST_F(ElectricMastTest, ALinkedAdjustmentMovesTheRightMastAndItsBenchByTheIncrement) {
  right = true;
  Connect();
  BenchAt(0.4);
  lift.SetInt("Display.VGSettings.General.InsetMethodEntry2D", 10);
  auto raise = std::make_shared<const CLinkedEMAdjustmentRequest>(0.02);  // the right side up 2 cm
  Give(raise);
  bench.Run(3000);
  EXPECT_EQ(AnswersTo(raise), std::vector<LONG>{0});
  EXPECT_TRUE(emResponses.m_mapBenched[raise->GetId()]);
  EXPECT_NEAR(mast.m_dPosition, 0.38, 1e-4) << "a lower mast lifts the blade under the beam";
  EXPECT_NEAR(handler->GetBenchSetPoint(), 0.38, 1e-6);
  EXPECT_NEAR(lift.m_registry.GetNavigationRegKey()->GetDouble(regid::Navigation::RightElectricMastExtensionAt1DBench),
              0.38 + 0.065024, 1e-6);

  // Beyond the mast's bottom: refused as out of range, nothing moves.
  auto tooFar = std::make_shared<const CLinkedEMAdjustmentRequest>(0.5);
  Give(tooFar);
  EXPECT_EQ(AnswersTo(tooFar), std::vector<LONG>{17});
  // Without linked guidance the masts do not move together: left to others, unanswered.
  lift.SetInt("Display.VGSettings.General.InsetMethodEntry2D", 0);
  auto unlinked = std::make_shared<const CLinkedEMAdjustmentRequest>(0.01);
  Give(unlinked);
  bench.Run(1000);
  EXPECT_TRUE(AnswersTo(unlinked).empty());
  EXPECT_EQ(handler->GetCurrentRequest(), nullptr);
  EXPECT_NEAR(mast.m_dPosition, 0.38, 1e-4);

  // The left mast keeps its position in linked guidance too.
  lift.SetInt("Display.VGSettings.General.InsetMethodEntry2D", 10);
  handler.reset();
  right = false;
  Make();
  Connect();
  BenchAt(0.38);
  auto onTheLeft = std::make_shared<const CLinkedEMAdjustmentRequest>(0.02);
  Give(onTheLeft);
  bench.Run(1000);
  EXPECT_TRUE(AnswersTo(onTheLeft).empty());
  EXPECT_NEAR(mast.m_dPosition, 0.38, 1e-4);
}

TEST_F(ElectricMastTest, AverageDeliversTheStatisticsOfItsSeconds) {
  Connect();
  auto average = Request(LiftRequest::kAverage, 1);
  bench.Run(1100);
  EXPECT_EQ(handler->GetCurrentRequest(), nullptr);
  auto averaged = std::find_if(readings.begin(), readings.end(),
                               [](const CTypicalSensorData& r) { return r.GetStatus() == Mast::eAveraged; });
  ASSERT_NE(averaged, readings.end());
  EXPECT_GE(averaged->m_average.m_dwCount, 9u) << "a position every 100 ms for a second";
  EXPECT_NEAR(averaged->m_average.GetMean(), 0.3, 1e-6);
  EXPECT_TRUE(AnswersTo(average).empty()) << "the reading is the answer";
}

TEST_F(ElectricMastTest, BenchAtTheUpperLimitFails) {
  lift.AddLaserReceiver(51, 6);
  mast.m_dBeam = 2;  // above the mast's reach
  mast.m_dSpeed = 0.5;
  Connect();
  auto request = Request(LiftRequest::kBenchLeft);
  bench.Run(4000);
  EXPECT_EQ(AnswersTo(request), std::vector<LONG>{1});
  EXPECT_FALSE(handler->GetConnectionInfo().m_bDataValid);
  EXPECT_TRUE(trace.Contains("Bench failed as mast at max. extension."));
}

TEST_F(ElectricMastTest, StatusCodesByTheirRules) {
  CLiftSensorMachineFacts onMast;
  onMast.m_nMastSensorType = 4;
  lift.SetFacts(onMast);
  Connect();
  EXPECT_EQ(handler->GetReading().GetStatus(), Mast::eNeedsBench) << "laser on a mast, not benched";

  auto benchRequest = Request(LiftRequest::kBenchLeft);
  bench.Run(300);
  EXPECT_EQ(handler->GetReading().GetStatus(), Mast::eBenching);
  handler->ProcessMessage(std::make_shared<const CRequestUpdate>(0, benchRequest));
  bench.Run(500);

  BenchAt(0.4);
  bench.Run(200);
  EXPECT_EQ(handler->GetReading().GetStatus(), Mast::eValid);
  mast.m_dBeam = 0.45;  // the beam moved: the mast follows it off the bench, then stands still
  bench.Run(1700);
  EXPECT_EQ(handler->GetReading().GetStatus(), Mast::eNotAtBench);

  lift.SetInt("Display.VGSettings.General.InsetMethodEntry2D", 10);  // linked, never calibrated
  bench.Run(200);
  EXPECT_EQ(handler->GetReading().GetStatus(), Mast::eNoLinkedCalibration);

  lift.SetInt("Display.VGSettings.General.InsetMethodEntry2D", 0);
  lift.SetFacts(CLiftSensorMachineFacts{});
  SetUW755(regid::UW755::MaxLaserEMExtension_20070508, 0.3);
  handler.reset();
  readings.clear();
  Make();
  Connect();
  EXPECT_EQ(handler->GetReading().GetStatus(), Mast::eOutOfRange) << "0.45 is above the maximum extension";
  EXPECT_TRUE(trace.Contains("UW755 - Left: EM out-of-range (0.450000)"));
}

TEST_F(ElectricMastTest, LaserReceiverAddressGoesToTheMastOfItsFunctionInstance) {
  Connect();
  Request(LiftRequest::kLaserReceiverAddress, 1 * 256 + 0x91);  // another instance
  bench.Run(20);
  EXPECT_EQ(mast.m_bLaserReceiverAddress, 254);
  Request(LiftRequest::kLaserReceiverAddress, 0 * 256 + 0x91);
  bench.Run(20);
  EXPECT_EQ(mast.m_bLaserReceiverAddress, 0x91);
  EXPECT_EQ(handler->GetLaserReceiverAddress(), 0x91);
}

// Every way a movement can end without reaching its goal stops the mast.
TEST_F(ElectricMastTest, EveryExitPathOfAMovementStopsTheMast) {
  struct Path {
    const char* name;
    std::function<void(ElectricMastTest&, const std::shared_ptr<const CRequest>&)> end;
  } paths[] = {
      {"request time-out",
       [](ElectricMastTest& t, const auto&) {
         t.mast.m_bStalled = true;
         t.bench.Run(3500);
       }},
      {"cancel", [](ElectricMastTest& t,
                    const auto& r) { t.handler->ProcessMessage(std::make_shared<const CRequestUpdate>(0, r)); }},
      {"manual restart",
       [](ElectricMastTest& t, const auto&) { t.handler->ProcessMessage(std::make_shared<const CManualRestart>()); }},
      {"device loss", [](ElectricMastTest& t, const auto&) { t.handler->OnDeviceLost(); }},
      {"no data while moving",
       [](ElectricMastTest& t, const auto&) {
         t.mast.m_bBroadcasting = false;
         t.bench.Run(1700);
       }},
      {"firmware upgrade start",
       [](ElectricMastTest& t, const auto&) {
         t.handler->ProcessMessage(std::make_shared<const CFirmwareUpgradeRequest>(
             "/nonexistent.s19", t.handler->GetConnectionInfo(), false));
       }},
      {"displaced by an average", [](ElectricMastTest& t, const auto&) { t.Request(LiftRequest::kAverage, 1); }},
      {"Stop", [](ElectricMastTest& t, const auto&) { t.handler->Stop(); }},
      {"deletion", [](ElectricMastTest& t, const auto&) { t.handler.reset(); }},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    mast.m_dSpeed = 0.01;
    mast.m_bStalled = false;
    mast.m_bBroadcasting = true;
    mast.m_dPosition = 0.3;
    handler.reset();
    Connect();
    auto raise = Request(LiftRequest::kRaise);
    bench.Run(500);
    ASSERT_TRUE(mast.IsMotorOn());
    path.end(*this, raise);
    bench.Run(20);
    EXPECT_FALSE(mast.IsMotorOn());
  }
}

// Raw positions count 100,000 a metre from 2,097,152,000; the value is the extension above the
// bottom offset (0.25 here) and stays in range down to -0.002 and up to the maximum (1.0).
TEST_F(ElectricMastTest, PositionScaleOffsetAndRangeLimits) {
  SetUW755(regid::UW755::LeftElectricMastExtensionAtBottom, 0.25);
  SetUW755(regid::UW755::MaxLaserEMExtension_20070508, 1.0);
  Make();
  struct Case {
    uint32_t raw;
    uint8_t flags;
    double absolute;
    double value;
    int status;
  };
  const Case cases[] = {
      {2097152000u + 75000u, 0, 0.75, 0.5, 0},
      {2097152001u, 0, 0.00001, 0.00001 - 0.25, 1},
      {2097152000u + 24810u, 0, 0.2481, 0.2481 - 0.25, 0},  // -0.0019: still in range
      {2097152000u + 24790u, 0, 0.2479, 0.2479 - 0.25, 1},  // -0.0021: below the bottom
      {2097152000u + 125000u, 0, 1.25, 1.0, 0},             // at the maximum
      {2097152000u + 125010u, 0, 1.2501, 1.0001, 1},        // above it
      {2097152000u + 75000u, 0x02, 0.75, 0.5, 1},           // at the upper limit
      {2097152000u + 75000u, 0x05, 0.75, 0.5, 0},           // lower limit and moving bits kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_TRUE(handler->DecodeSensorData(100, PositionMessage(c.raw, c.flags)));
    const auto& reading = handler->GetReading();
    EXPECT_NEAR(reading.m_dSecondValue, c.absolute, 1e-9);
    EXPECT_NEAR(reading.m_dValue, c.value, 1e-9);
    EXPECT_EQ(reading.m_bFlags, c.flags);
    EXPECT_EQ(reading.GetStatus(), c.status);
  }
}

// A set-point is truncated to a whole count of 10 micrometres.
TEST_F(ElectricMastTest, SetPointsAreTruncatedToWholeCounts) {
  EXPECT_EQ(Mast::EncodePosition(0.123456789), 2097164345u);
}

// A mast moving up that reports its upper limit is stopped.
TEST_F(ElectricMastTest, MovingUpIntoTheUpperLimitSendsStop) {
  Connect();
  Request(LiftRequest::kRaise);
  bench.Run(20);
  bench.TakeSentWithPgn(0xEF00);
  handler->DecodeSensorData(bench.m_bench.m_handlers.m_clock.Now(), PositionMessage(2097152000u + 40000u, 0x06));
  bench.Run(20);
  const auto sent = bench.TakeSentWithPgn(0xEF00);
  const std::vector<uint8_t> stop = {0xDF, 0x54, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                          [&](const CCANFrame& f) { return std::vector<uint8_t>(f.data, f.data + f.length) == stop; }));
}

// The fault code is the first byte without its top bit; seven codes are errors (3), the rest
// warnings (2).
TEST_F(ElectricMastTest, FaultCodesAndLevels) {
  Make();
  struct Case {
    std::vector<uint8_t> data;
    int code;
    int level;
  };
  const Case cases[] = {
      {{0x81}, 1, 3},  {{0x02}, 2, 3},  {{0x0F}, 15, 3}, {{0x95}, 21, 3}, {{0x17}, 23, 3},
      {{0x1E}, 30, 3}, {{0xA0}, 32, 3}, {{0x03}, 3, 2},  {{0x1F}, 31, 2}, {{}, 0, 2},
  };
  for (const auto& c : cases) {
    CJ1939Message message;
    message.SetHeader(6, 0xFECA, 0xFF, kMastAddress);
    if (!c.data.empty()) message.Append(c.data.data(), uint32_t(c.data.size()));
    const CDeviceError error = handler->DescribeFault(message);
    EXPECT_EQ(error.m_bFaultCode, c.code);
    EXPECT_EQ(error.m_lLevel, c.level) << c.code;
    EXPECT_EQ(error.m_strText, "UW755 - Left error detected");
  }
}

// The right mast's linked offset is the negated sum of the calibration and the adjustment; an
// absent adjustment counts as none, an absent calibration makes the offset absent.
TEST_F(ElectricMastTest, LinkedOffsetBySide) {
  struct Case {
    double calibration;
    double adjustment;
    double left;
    double right;
  };
  const Case cases[] = {
      {0.1, 0.02, 0.12, -0.12},
      {0.1, Mast::kNoValue, 0.1, -0.1},
      {Mast::kNoValue, 0.02, Mast::kNoValue, Mast::kNoValue},
  };
  for (const auto& c : cases) {
    SetLinkedCalibrationOffset(c.calibration);
    lift.m_registry.GetDimensionsRegKey()->SetDouble(regid::Dimensions::LinkedElevationOffsetAdjustment, c.adjustment,
                                                     eLogNever);
    right = false;
    Make();
    EXPECT_NEAR(handler->GetLinkedOffset(), c.left, 1e-9);
    handler.reset();
    right = true;
    Make();
    const double rightOffset = handler->GetLinkedOffset();
    if (c.right == Mast::kNoValue)
      EXPECT_EQ(rightOffset, Mast::kNoValue);
    else
      EXPECT_NEAR(rightOffset, c.right, 1e-9);
    handler.reset();
  }
}

// Before the mast is connected it takes no request but the laser receiver's address, so nothing
// can move it.
TEST_F(ElectricMastTest, AnUnconnectedMastTakesOnlyTheReceiverAddress) {
  Make();
  for (LONG type : {LiftRequest::kRaise, LiftRequest::kLower, LiftRequest::kReturnToBench,
                    LiftRequest::kBottomCalibration, LiftRequest::kLinkedCalibration, LiftRequest::kBenchLeft}) {
    EXPECT_EQ(handler->OnHandleRequest(std::make_shared<const CRequest>(type, 0, 60000)), 0) << type;
  }
  EXPECT_NE(handler->OnHandleRequest(std::make_shared<const CRequest>(LiftRequest::kLaserReceiverAddress, 0x91, 60000)),
            0);
  EXPECT_EQ(handler->GetLaserReceiverAddress(), 0x91);
  bench.Run(100);
  EXPECT_TRUE(mast.m_vecMoves.empty());
  EXPECT_TRUE(mast.m_vecSetPoints.empty());
}

}  // namespace
