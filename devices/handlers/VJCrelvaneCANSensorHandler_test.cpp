#include "devices/handlers/VJCrelvaneCANSensorHandler.h"

#include <gtest/gtest.h>

#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/handlers/UW755CrelvaneCANSensorHandler.h"
#include "devices/testing/EmulatedElectricMast.h"
#include "devices/testing/EmulatedLaserReceiver.h"
#include "devices/testing/LiftSensorTestBench.h"
#include "devices/testing/SimulatedJ1939Sensor.h"

namespace {

using Receiver = CVJCrelvaneCANSensorHandler;
using testing_can::CCrelvaneDeviceBench;
using testing_can::CEmulatedElectricMast;
using testing_can::CEmulatedLaserReceiver;
using testing_can::CLiftSensorTestBench;
using testing_can::MakeJ1939Name;

constexpr uint8_t kReceiverAddress = 0x91;
constexpr double kNone = 1e308;
const uint64_t kReceiverName = MakeJ1939Name(139, 3, 0, 0, 129, 0, 0, 9) | 1ULL << 63;
const char* const kSavedBench = "Machine.VJ7x5.Left.LastSavedBenchAbsoluteStrikeHeight";
const char* const kReferenceOffset = "Operation.VGSettings.General.LeftLaserReferenceOffset";

using Bytes = std::vector<uint8_t>;

class LaserReceiverTest : public ::testing::Test {
 protected:
  void Make() {
    handler = std::make_unique<Receiver>(
        bench.m_bench.m_controlBox, 1, 1500,
        [this](const CSensorData& r) { readings.push_back(static_cast<const CLiftSensorData&>(r)); },
        "Machine.VJ7x5.Left.", 51, false);
  }
  void Connect(uint8_t model = 6) {
    receiver.m_bDeviceId = model;
    bench.Add(receiver);
    Make();
    receiver.Claim();
    bench.Run(1500);
    ASSERT_EQ(handler->GetConnectionInfo().m_nConnectionState, CDeviceHandlerConnectionInfo::eConnected);
    ASSERT_EQ(handler->GetModel(), model);
  }
  CJ1939Message Strike(uint16_t strike, uint16_t absolute = CEmulatedLaserReceiver::kNotAvailable) {
    CJ1939Message message;
    message.SetHeader(6, Receiver::kStrikePgn, 0xFF, kReceiverAddress);
    const uint8_t data[8] = {uint8_t(strike),   uint8_t(strike >> 8),   0xFF, 0xFF, 0xFF,
                             uint8_t(absolute), uint8_t(absolute >> 8), 0xFF};
    message.Append(data, 8);
    return message;
  }
  std::vector<LONG> AnswersTo(const std::shared_ptr<const CRequest>& request) const {
    std::vector<LONG> answers;
    for (const auto& [id, status] : bench.m_bench.m_handlers.m_responses.Get()) {
      if (id == request->GetId()) answers.push_back(status);
    }
    return answers;
  }

  CTraceCapture trace;
  CLiftSensorTestBench lift;
  CCrelvaneDeviceBench bench;
  CEmulatedLaserReceiver receiver{kReceiverAddress, kReceiverName, 6};
  std::vector<CLiftSensorData> readings;
  std::unique_ptr<Receiver> handler;
};

// The default thresholds: a strike is decoded only while no bad strike is younger than 3000 ms,
// and an error status is applied from 10 percent of bad strikes.
TEST_F(LaserReceiverTest, StrikeWordsAndErrorWindows) {
  lift.SetDouble(kReferenceOffset, 0);  // benched from the start
  Connect();
  receiver.m_bBroadcasting = false;
  DWORD tick = bench.m_bench.m_bus.m_clock.Now();
  struct Step {
    DWORD advance;
    uint16_t strike;
    uint16_t absolute;
    int status;
    double value;
  } steps[] = {
      {3100, 32000, 32500, Receiver::eValid, 0.0},  // 0 m, absolute 0.05 m; older strikes aged out
      {10, 34150, 64000, Receiver::eValid, 0.215},  // the largest strike the receiver's window allows
      {10, 32100, 64000, Receiver::eValid, 0.01},
      {10, 65189, 64000, Receiver::eWindowA, kNone},   // one bad in four: window A
      {100, 32100, 64000, Receiver::eWindowA, kNone},  // not decoded while the bad strike is young
      {3000, 32100, 64000, Receiver::eValid, 0.01},    // aged out
      {10, 65114, 64000, Receiver::eWindowB, kNone},
      {3010, 32000, 64000, Receiver::eValid, 0.0},
  };
  for (const Step& step : steps) {
    tick += step.advance;
    bench.m_bench.m_bus.m_clock.Advance(step.advance);
    ASSERT_TRUE(handler->DecodeSensorData(tick, Strike(step.strike, step.absolute)));
    SCOPED_TRACE(step.strike);
    EXPECT_EQ(handler->GetReading().GetStatus(), step.status);
    if (step.absolute == 32500) {
      EXPECT_NEAR(handler->GetReading().m_dSecondValue, 0.05, 1e-9);
    }
    if (step.value == kNone) {
      EXPECT_EQ(handler->GetReading().m_dValue, kNone);
    } else {
      EXPECT_NEAR(handler->GetReading().m_dValue, step.value, 1e-9);
    }
  }
  EXPECT_FALSE(handler->DecodeSensorData(tick, CJ1939Message())) << "only 8-byte messages";

  // Error word 64001 opens window C; a status message 250 ms or more after the last strike shows it.
  CJ1939Message status;
  status.SetHeader(6, Receiver::kStatusPgn, 0xFF, kReceiverAddress);
  status.AppendByte(0);
  handler->ProcessJ1939Message(tick + 200, status);
  EXPECT_EQ(handler->GetReading().GetStatus(), Receiver::eValid) << "within 250 ms nothing changes";
  handler->ProcessJ1939Message(tick + 300, status);
  EXPECT_EQ(handler->GetReading().GetStatus(), Receiver::eWindowC);
  EXPECT_EQ(handler->GetReading().m_dValue, kNone);
}

// The word's scale reaches 3.2 m, the receiver's window 0.13 m from its centre (and a strike the
// bench further, at most 0.085 m): a word beyond that is refused as an error, counted, and gives
// the blade control no value.
TEST_F(LaserReceiverTest, StrikesOutsideTheReceiversWindowAreRefusedAndCounted) {
  lift.SetDouble(kReferenceOffset, 0);
  Connect();
  receiver.m_bBroadcasting = false;
  DWORD tick = bench.m_bench.m_bus.m_clock.Now() + 3100;
  struct Case {
    uint16_t strike, absolute;
    bool refused;
  } const cases[] = {
      {34150, 64000, false},  // +0.215 m
      {29850, 64000, false},  // -0.215 m
      {34151, 64000, true},  {29849, 64000, true},  {64000, 64000, true},
      {0, 64000, true},      {32000, 33300, false},  // the absolute strike at the window's end, 0.13 m
      {32000, 33301, true},  {32000, 30699, true},
  };
  int refused = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strike);
    SCOPED_TRACE(c.absolute);
    readings.clear();
    tick += 10;
    bench.m_bench.m_bus.m_clock.Advance(10);
    ASSERT_TRUE(handler->DecodeSensorData(tick, Strike(c.strike, c.absolute)));
    refused += c.refused;
    EXPECT_EQ(handler->GetOutOfRangeCount(), refused);
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings.back().GetStatus(), c.refused ? Receiver::eWindowC : Receiver::eValid);
    if (c.refused) {
      EXPECT_EQ(readings.back().m_dValue, kNone);
    } else {
      EXPECT_NE(readings.back().m_dValue, kNone);
    }
  }
  EXPECT_TRUE(trace.Contains("outside the receiver's window refused"));
}

// Raised thresholds: with one bad strike in four (25 percent) a strike is still decoded while the
// good-strike threshold is 50, and no error status is applied while the bad-strike threshold is 30.
TEST_F(LaserReceiverTest, ThresholdsFromTheSettings) {
  lift.SetDouble(kReferenceOffset, 0);
  lift.SetInt("Machine.VJ7x5.Left.GoodStrikeThreshold", 50);
  lift.SetInt("Machine.VJ7x5.Left.BadStrikeThreshold", 30);
  Connect();
  DWORD tick = bench.m_bench.m_bus.m_clock.Now() + 3100;
  for (uint16_t word : {32000, 32000, 32000}) handler->DecodeSensorData(tick++, Strike(word));
  handler->DecodeSensorData(tick++, Strike(65189));
  EXPECT_EQ(handler->GetReading().GetStatus(), Receiver::eValid) << "25 percent is below 30";
  handler->DecodeSensorData(tick++, Strike(32100));
  EXPECT_NEAR(handler->GetReading().m_dValue, 0.01, 1e-9) << "20 percent is within 50";
  handler->DecodeSensorData(tick++, Strike(65189));
  handler->DecodeSensorData(tick++, Strike(65189));
  EXPECT_EQ(handler->GetReading().GetStatus(), Receiver::eWindowA) << "three in seven reach 30 percent";
}

// A history holds the interval's milliseconds of strikes (64 at least): a burst beyond that keeps
// the newest, says so once, and the share is still counted from what it holds.
TEST_F(LaserReceiverTest, AFullStrikeHistoryKeepsTheNewestStrikes) {
  lift.SetDouble(kReferenceOffset, 0);
  lift.SetInt("Machine.VJ7x5.Left.ErrorCountInterval", 10);
  Connect();
  receiver.m_bBroadcasting = false;
  const DWORD tick = bench.m_bench.m_bus.m_clock.Now() + 100;
  for (int i = 0; i < 100; ++i) handler->DecodeSensorData(tick, Strike(32000));
  EXPECT_EQ(trace.Count("strike history full (64 strikes)"), 1u);
  // 7 bad strikes beside the 64 good ones kept: 9 percent, below the default 10.
  for (int i = 0; i < 7; ++i) handler->DecodeSensorData(tick, Strike(65189));
  EXPECT_EQ(handler->GetReading().GetStatus(), Receiver::eValid);
  handler->DecodeSensorData(tick, Strike(65189));  // 8 in 72: 11 percent
  EXPECT_EQ(handler->GetReading().GetStatus(), Receiver::eWindowA);
  EXPECT_EQ(trace.Count("strike history full"), 1u);
}

TEST_F(LaserReceiverTest, StartUpBenchAndTheModelsCommands) {
  struct Case {
    uint8_t model;
    double saved;
    double strike, absolute;
    std::vector<Bytes> commands;
  } cases[] = {
      // The VJ755 is benched at 0 by its first strike message, then the saved bench is set.
      {6, 0.02, 0.0, kNone, {{0xDE, 0x20, 0x00, 0x00}, {0xDE, 0x20, 0xD0, 0x07}}},
      {6, -0.01, 0.0, kNone, {{0xDE, 0x20, 0x00, 0x00}, {0xDE, 0x20, 0x18, 0xFC}}},  // low 16 bits of -1000
      // The VJ735's set-bench carries the difference 0.0625 - 0.03125 in both forms.
      {28, 0.03125, 0.0, 0.0625, {{0xDF, 0x54, 0x38, 0x7E, 0xB4, 0xC4, 0x04, 0x7D}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.model));
    receiver.m_vecCommands.clear();
    bench.m_vecDevices.clear();
    handler.reset();
    lift.SetDouble(kSavedBench, c.saved);
    receiver.m_abApplication[1] = 90;
    receiver.SetStrike(c.strike, c.absolute);
    Connect(c.model);
    EXPECT_EQ(receiver.m_vecCommands, c.commands);
    if (c.absolute == kNone) {
      EXPECT_NEAR(handler->GetLastValidBench(), c.saved, 1e-9);
    }
  }
}

TEST_F(LaserReceiverTest, BenchRequestBenchesTheReceiverAndSavesTheBench) {
  receiver.SetStrike(0.03, kNone);
  Connect();
  EXPECT_EQ(readings.back().GetStatus(), Receiver::eNotBenched);
  receiver.m_vecCommands.clear();
  auto request = std::make_shared<const CRequest>(LiftRequest::kBenchLeft, 0, 60000);
  handler->ProcessMessage(request);
  bench.Run(200);
  // Bench here, then the strike it still sees (0.03) as the bench, until the receiver reads 0.
  ASSERT_GE(receiver.m_vecCommands.size(), 2u);
  EXPECT_EQ(receiver.m_vecCommands[0], (Bytes{0xDE, 0x20, 0x00, 0x00}));
  EXPECT_EQ(receiver.m_vecCommands[1], (Bytes{0xDE, 0x20, 0xB8, 0x0B}));
  receiver.SetStrike(0.001, 0.051);  // on bench: the absolute 0.05 is the bench
  bench.Run(300);
  EXPECT_EQ(AnswersTo(request), std::vector<LONG>{0});
  EXPECT_TRUE(handler->GetConnectionInfo().m_bDataValid);
  EXPECT_NEAR(lift.GetDouble(kSavedBench), 0.05, 1e-9);
  EXPECT_EQ(readings.back().GetStatus(), Receiver::eValid);
}

TEST_F(LaserReceiverTest, VerticalOffsetShiftsTheBenchAndTheMastsEventSetsBenched) {
  lift.SetDouble(kSavedBench, 0.02);
  lift.SetDouble(kReferenceOffset, 0);
  Connect();
  receiver.m_vecCommands.clear();
  lift.SetDouble("Operation.VGSettings.General.LeftLaserLiftVerticalOffset", 0.01);
  handler->ProcessMessage(
      std::make_shared<const CVerticalOffsetRequest>(LiftRequest::kReceiverVerticalOffset, 0.01, 60000));
  bench.Run(20);
  EXPECT_EQ(receiver.m_vecCommands, (std::vector<Bytes>{{0xDE, 0x20, 0xB8, 0x0B}})) << "the bench 0.02 + 0.01";
  EXPECT_NEAR(handler->GetBenchPosition(), 0.03, 1e-9);

  // The mast's bench event of this side sets and clears the benched flag.
  using CUIEventMessage = CSimpleMessage<ESimpleUIEvent, unsigned int>;
  for (unsigned benched : {0u, 1u}) {
    (new CMessage<CUIEventMessage>(
         std::make_shared<const CUIEventMessage>(CUIEventMessage{static_cast<ESimpleUIEvent>(104), benched})))
        ->Publish();
    CDeviceHandlerTestBench::Serve(*handler);
    EXPECT_EQ(handler->GetConnectionInfo().m_bDataValid, benched == 1);
  }
}

TEST_F(LaserReceiverTest, DataLossForgetsTheSavedBench) {
  lift.SetDouble(kSavedBench, 0.02);
  Connect();
  receiver.m_bBroadcasting = false;
  readings.clear();
  bench.Run(1100);
  ASSERT_FALSE(readings.empty());
  EXPECT_EQ(readings.back().GetStatus(), Receiver::eNoData) << "a no-data reading at once";
  EXPECT_EQ(lift.GetDouble(kSavedBench), kNone);
  EXPECT_EQ(handler->GetLastValidBench(), kNone);
  EXPECT_FALSE(handler->GetConnectionInfo().m_bDataValid);

  // Back again, nothing is restored: only the VJ755's bench at 0 goes out.
  receiver.m_vecCommands.clear();
  receiver.m_bBroadcasting = true;
  bench.Run(300);
  EXPECT_EQ(receiver.m_vecCommands, (std::vector<Bytes>{{0xDE, 0x20, 0x00, 0x00}}));
}

TEST_F(LaserReceiverTest, DeviceInfoAsksTheMastOfTheSameInstanceToFollowTheReceiver) {
  CEmulatedElectricMast mast(0x84, MakeJ1939Name(139, 3, 0, 0, 131, 0, 0, 5) | 1ULL << 63);
  bench.Add(mast);
  CUW755LeftCrelvaneCANSensorHandler mastHandler(bench.m_bench.m_controlBox, 1, 1500, nullptr, false);
  mast.Claim();
  bench.Run(300);
  Connect();
  CDeviceHandlerTestBench::Serve(mastHandler);
  bench.Run(20);
  EXPECT_EQ(mast.m_bLaserReceiverAddress, kReceiverAddress);
  EXPECT_TRUE(trace.Contains("UW755 - Left: EM SendLRAddress 91"));
}

// A bench the receiver reads as 0.085 m or more either way is refused: the bench request is
// answered 33 and the receiver gets its last valid bench back.
TEST_F(LaserReceiverTest, BenchesFromTheLimitOnAreRefused) {
  struct Case {
    double bench;
    bool sent;
  } const cases[] = {{0.0849, true}, {0.085, false}, {-0.0849, true}, {-0.085, false}, {kNone, false}};
  receiver.SetStrike(0.0, kNone);
  Connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bench);
    EXPECT_EQ(handler->SendBenchCommand(c.bench), c.sent);
  }

  receiver.SetStrike(0.09, kNone);
  bench.Run(200);
  receiver.m_vecCommands.clear();
  auto request = std::make_shared<const CRequest>(LiftRequest::kBenchLeft, 0, 60000);
  handler->ProcessMessage(request);
  bench.Run(300);
  EXPECT_EQ(AnswersTo(request), std::vector<LONG>{eLiftBenchRefused});
  EXPECT_EQ(receiver.m_vecCommands.back(), (Bytes{0xDE, 0x20, 0x00, 0x00})) << "the last valid bench, 0, goes back";
}

// A cancel leaves the own side's bench running until the receiver reads on bench; it ends an
// average at once.
TEST_F(LaserReceiverTest, CancelLeavesTheBenchRunningAndEndsAnAverage) {
  receiver.SetStrike(0.05, kNone);
  Connect();
  auto request = std::make_shared<const CRequest>(LiftRequest::kBenchLeft, 0, 60000);
  handler->ProcessMessage(request);
  bench.Run(200);
  handler->ProcessMessage(std::make_shared<const CRequestUpdate>(0, request));
  bench.Run(300);
  EXPECT_TRUE(AnswersTo(request).empty());
  receiver.SetStrike(0.0, 0.05);
  bench.Run(300);
  EXPECT_EQ(AnswersTo(request), std::vector<LONG>{0});

  auto average = std::make_shared<const CRequest>(LiftRequest::kAverage, 5, 60000);
  handler->ProcessMessage(average);
  bench.Run(300);
  readings.clear();
  handler->ProcessMessage(std::make_shared<const CRequestUpdate>(0, average));
  bench.Run(20);
  ASSERT_FALSE(readings.empty());
  EXPECT_EQ(readings.front().GetStatus(), Receiver::eAveraged);
}

// The VJ735 reports its fault code in the first byte (top bit cleared); codes 2 and 6 are errors,
// the rest warnings. The VJ755's fault messages carry no code.
TEST_F(LaserReceiverTest, FaultCodesAndLevelsByModel) {
  struct Case {
    uint8_t model;
    uint8_t byte;
    int code;
    int level;
    const char* text;
  } const cases[] = {
      {28, 0x82, 2, 3, "VJ755 error detected"},
      {28, 0x06, 6, 3, "VJ755 error detected"},
      {28, 0x05, 5, 2, "VJ755 error detected"},
      {6, 0x82, 0, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.model));
    SCOPED_TRACE(int(c.byte));
    bench.m_vecDevices.clear();
    handler.reset();
    Connect(c.model);
    CJ1939Message message;
    message.SetHeader(6, 0xFECA, 0xFF, kReceiverAddress);
    message.Append(&c.byte, 1);
    const CDeviceError error = handler->DescribeFault(message);
    EXPECT_EQ(error.m_bFaultCode, c.code);
    EXPECT_EQ(error.m_lLevel, c.level);
    EXPECT_EQ(error.m_strText, c.text);
  }
}

}  // namespace
