#include "devices/totalstation/LurdoDeviceHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/ScriptedJ1939Peer.h"

namespace {

using Info = CDeviceHandlerConnectionInfo;
using testing_can::CJ1939DeviceHandlerTestBench;
using testing_can::CScriptedJ1939Peer;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kTargetAddress = 0x20;
const std::string kPrefix = "Test.ZWJ.DeviceHandler.";

J1939_NAME TargetName(int functionInstance = 0) {
  J1939::NameFields fields;
  fields.identityNumber = 1234;
  fields.manufacturerCode = 139;
  fields.industryGroup = 3;
  fields.function = 0x90;
  fields.functionInstance = functionInstance;
  fields.arbitraryAddressCapable = true;
  return J1939::MakeName(fields);
}

Info MakeInfo() {
  return Info(CLurdoDeviceHandler::kSystemDevice, CSoftwareVersionPair::UnknownTwoPart(),
              CLurdoDeviceHandler::kDefaultAddress, "ZWJ Target", 2, false, 0);
}

// The write of parameter p with the 16-bit value v, as the target receives it.
Bytes Write(uint16_t p, uint16_t v) { return Bytes{0xD2, uint8_t(p), uint8_t(p >> 8), uint8_t(v), uint8_t(v >> 8)}; }

class TargetTest : public ::testing::Test {
 protected:
  ~TargetTest() override { handler.GetTargetIdKey().SetToDefault(nullptr); }

  // The target claims its address and passes the software checks; the first write is taken.
  void FindTarget() {
    target.Claim();
    ASSERT_EQ(handler.GetCurrentStateName(), "CGetSoftwareVersionState");
    target.Send(0xFFCA, {0x21, 0x01, 0x02, 0x1E, 0x01, 0x00, 0xFF, 0xFF});  // version 2.30, loader 1.00
    ASSERT_EQ(handler.GetCurrentStateName(), "CGetSoftwareIdState");
    target.Send(0xFEDA, {0x01, '<', 'T', '>'});
    ASSERT_EQ(handler.GetCurrentStateName(), "CLurdoStartupState");
  }
  // The writes sent to the target since the last look.
  std::vector<Bytes> Writes() {
    std::vector<Bytes> writes;
    for (const CJ1939Message& m : target.TakeMessages()) {
      if (m.GetPGN() == 0xEF00) writes.push_back(Bytes(m.GetData(), m.GetData() + m.GetLength()));
    }
    return writes;
  }
  // The target's answer: result 0 and the written value echoed.
  void Confirm(const Bytes& write) { target.Send(0xEF00, {0xD2, write[1], write[2], 0x00, write[3], write[4]}); }
  // Confirms each write as it comes; the writes seen.
  std::vector<Bytes> ConfirmAll(size_t count) {
    std::vector<Bytes> seen;
    while (seen.size() < count) {
      std::vector<Bytes> writes = Writes();
      if (writes.empty()) return seen;
      for (const Bytes& write : writes) {
        seen.push_back(write);
        Confirm(write);
      }
    }
    return seen;
  }
  void ChangeTargetId(unsigned char id) {
    handler.GetTargetIdKey().Set(id, nullptr);
    handler.SetTarget(store::GetAppSettings().GetRevision());
  }
  void Configure() {
    FindTarget();
    ASSERT_EQ(ConfirmAll(4).size(), 4u);
    ASSERT_EQ(handler.GetCurrentStateName(), "CConfiguredState");
  }

  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  CJ1939DeviceHandlerTestBench bench;
  CScriptedJ1939Peer target{bench, kTargetAddress, TargetName()};
  CLurdoDeviceHandler handler{bench.m_controlBox, 1, MakeInfo(), kPrefix};
};

TEST(LurdoDeviceHandler, TargetIdDefaultsTo10ForTheSecondInstanceAloneElse9) {
  struct Row {
    unsigned mask;
    int expected;
  };
  CJ1939DeviceHandlerTestBench bench;
  for (const Row& row : {Row{2, 10}, Row{1, 9}, Row{3, 9}, Row{8, 9}}) {
    const std::string prefix = "Test.ZWJ.Mask" + std::to_string(row.mask) + ".";
    CLurdoDeviceHandler handler(bench.m_controlBox, row.mask, MakeInfo(), prefix);
    EXPECT_EQ(handler.GetTargetIdKey().GetDefault(), row.expected) << row.mask;
    EXPECT_EQ(handler.GetTargetIdKey().GetName(), prefix + "TargetID");
    EXPECT_EQ(handler.GetTargetIdKey().GetAttributes().min, 1);
    EXPECT_EQ(handler.GetTargetIdKey().GetAttributes().max, 16);
  }
}

TEST_F(TargetTest, StartupWritesFourParametersEachConfirmedThenIsConfigured) {
  FindTarget();
  EXPECT_EQ(bench.m_handlers.m_infos.Messages().back().m_nConnectionState, Info::eConfiguring);
  EXPECT_EQ(ConfirmAll(4), (std::vector<Bytes>{Write(0, 9), Write(1, 100), Write(2, 31), Write(3, 10)}));
  EXPECT_EQ(handler.GetCurrentStateName(), "CConfiguredState");
  EXPECT_EQ(handler.GetConnectionInfo().m_nConnectionState, Info::eConnected);
  EXPECT_TRUE(trace.Contains("ZWJ Target: Startup: setting target id to 9"));
  EXPECT_TRUE(trace.Contains("ZWJ Target: Startup: setting led intensity to 100"));
  EXPECT_TRUE(trace.Contains("ZWJ Target: Startup: setting active bank to 1f"));
  EXPECT_TRUE(trace.Contains("ZWJ Target: Startup: setting reporting rate to 10"));
  EXPECT_TRUE(trace.Contains("ZWJ Target: Startup: old config state [3], new state[4]"));
  EXPECT_TRUE(trace.Contains("ZWJ Target - Configuration succeeded"));
}

TEST_F(TargetTest, EveryWriteHas4000msOfItsOwn) {
  FindTarget();
  std::vector<Bytes> writes = Writes();
  ASSERT_EQ(writes.size(), 1u);
  target.Run(3990);
  Confirm(writes[0]);
  ASSERT_EQ(Writes(), std::vector<Bytes>{Write(1, 100)});
  target.Run(3990);
  EXPECT_EQ(handler.GetCurrentStateName(), "CLurdoStartupState");
  EXPECT_FALSE(trace.Contains("Configuration timed-out"));
  target.Run(20);
  EXPECT_EQ(handler.GetCurrentStateName(), "CConfigFailedState");
  EXPECT_TRUE(trace.Contains("ERROR - ZWJ Target - Configuration timed-out"));
}

// What the target answers to its first write (parameter 0 = 9).
TEST_F(TargetTest, AnswersThatEndTheStartup) {
  struct Row {
    const char* what;
    Bytes answer;
    const char* state;
  };
  const Row rows[] = {
      {"refused", {0xD2, 0x00, 0x00, 0x05, 0x09, 0x00}, "CConfigFailedState"},
      {"another value echoed", {0xD2, 0x00, 0x00, 0x00, 0x0A, 0x00}, "CConfigFailedState"},
      {"another value reported", {0xD6, 0x02, 0x00, 0x00, 0x0A, 0x00}, "CConfigFailedState"},
      {"edit session refused", {0xD0, 0x01}, "CConfigFailedState"},
      {"edit session started: the answer is still to come", {0xD0, 0x00}, "CLurdoStartupState"},
      {"the written value reported", {0xD6, 0x02, 0x00, 0x00, 0x09, 0x00}, "CLurdoStartupState"},
  };
  target.Claim();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    handler.TransitionTo<CLurdoStartupState>(9);
    ASSERT_EQ(Writes(), std::vector<Bytes>{Write(0, 9)});
    target.Send(0xEF00, row.answer);
    EXPECT_EQ(handler.GetCurrentStateName(), row.state);
  }
  // After the edit session started the answer still confirms the write.
  handler.TransitionTo<CLurdoStartupState>(9);
  Writes();
  target.Send(0xEF00, {0xD0});
  Confirm(Write(0, 9));
  EXPECT_EQ(Writes(), std::vector<Bytes>{Write(1, 100)});
}

TEST_F(TargetTest, TargetIdChangeWhileConfiguredWritesTheIdentityAlone) {
  Configure();
  ChangeTargetId(12);
  EXPECT_TRUE(trace.Contains("ZWJ Target - target changing to 12"));
  EXPECT_EQ(handler.GetCurrentStateName(), "CLurdoSetTargetState");
  EXPECT_EQ(ConfirmAll(1), std::vector<Bytes>{Write(0, 12)});
  EXPECT_EQ(handler.GetCurrentStateName(), "CConfiguredState");
  EXPECT_TRUE(trace.Contains("ZWJ Target: SetTarget: old config state [0], new state[1]"));
  EXPECT_TRUE(trace.Contains("ZWJ Target: SetTarget succeeded"));
  EXPECT_TRUE(Writes().empty());
}

TEST_F(TargetTest, TargetIdChangeWithoutATargetTimesOut) {
  ChangeTargetId(3);
  EXPECT_EQ(handler.GetCurrentStateName(), "CLurdoSetTargetState");
  target.Run(3990);
  EXPECT_EQ(handler.GetCurrentStateName(), "CLurdoSetTargetState");
  target.Run(20);
  EXPECT_EQ(handler.GetCurrentStateName(), "CConfigFailedState");
  EXPECT_TRUE(trace.Contains("ZWJ Target - Configuration timed-out"));
}

// A change during the start-up starts it again with the new identity: all four parameters are
// still written.
TEST_F(TargetTest, TargetIdChangeDuringTheStartupRestartsIt) {
  FindTarget();
  ASSERT_EQ(ConfirmAll(1), std::vector<Bytes>{Write(0, 9)});
  ASSERT_EQ(Writes(), std::vector<Bytes>{Write(1, 100)});
  ChangeTargetId(5);
  EXPECT_EQ(ConfirmAll(4), (std::vector<Bytes>{Write(0, 5), Write(1, 100), Write(2, 31), Write(3, 10)}));
  EXPECT_EQ(handler.GetCurrentStateName(), "CConfiguredState");
}

TEST_F(TargetTest, TargetIdChangeDuringTheSoftwareChecksIsWrittenByTheStartup) {
  target.Claim();
  ChangeTargetId(7);
  EXPECT_EQ(handler.GetCurrentStateName(), "CGetSoftwareVersionState");
  target.Send(0xFFCA, {0x21, 0x01, 0x02, 0x1E, 0x01, 0x00, 0xFF, 0xFF});
  ChangeTargetId(8);
  EXPECT_EQ(handler.GetCurrentStateName(), "CGetSoftwareIdState");
  target.Send(0xFEDA, {0x01, '<', 'T', '>'});
  EXPECT_EQ(ConfirmAll(4), (std::vector<Bytes>{Write(0, 8), Write(1, 100), Write(2, 31), Write(3, 10)}));
  EXPECT_EQ(handler.GetCurrentStateName(), "CConfiguredState");
}

TEST_F(TargetTest, FunctionInstanceWithoutTheTargetSwitchesItsLedsOffBeforeTheRestart) {
  Configure();
  handler.SetFunctionInstance(3);  // still holds instance 0
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(handler.GetCurrentStateName(), "CInitialState");
  Configure();
  handler.SetFunctionInstance(2);
  EXPECT_EQ(Writes(), std::vector<Bytes>{Write(1, 0)});
  EXPECT_EQ(handler.GetCurrentStateName(), "CInitialState");
}

}  // namespace
