#include "devices/j1939handler/ParameterEditingHandler.h"

#include <gtest/gtest.h>

#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"

namespace {

using namespace ParameterEditing;
using testing_can::CJ1939DeviceHandlerTestBench;
using Bytes = std::vector<uint8_t>;

constexpr J1939_NAME kDeviceName = 0x0000810011600005ULL;
// priority 6, PGN 0xEF00 to the display (0xF6) from the device (0x80) or from another node (0x81)
constexpr uint32_t kFromDevice = 0x18EFF680;
constexpr uint32_t kFromOther = 0x18EFF681;
constexpr uint32_t kToDevice = 0x18EF80F6;

Bytes BytesOf(const CCANFrame& frame) { return Bytes(frame.data, frame.data + frame.length); }

// The device handler that hosts the parameters, handing the device's multi-frame messages to the
// parameter-editing client first, as owners do.
class CHostHandler : public CJ1939DeviceHandler {
 public:
  explicit CHostHandler(CJ1939_ControlBoxHandlerStack& controlBox)
      : CJ1939DeviceHandler(CDeviceHandlerConnectionInfo(20, {}, 0x80, "Valve Module", 2, false, 0), controlBox,
                            kDeviceName, 1u, nullptr, 5000) {}
  void OnJ1939Message(const CJ1939Message& message) override {
    if (m_pEditing && m_pEditing->HandleJ1939Message(message)) return;
    CJ1939DeviceHandler::OnJ1939Message(message);
  }
  void DoPeriodicProcessing(DWORD tick) override {
    CJ1939DeviceHandler::DoPeriodicProcessing(tick);
    if (m_pEditing) m_pEditing->DoPeriodicProcessing(tick);
  }
  CHandler* m_pEditing = nullptr;
};

class ParameterEditingTest : public ::testing::Test {
 protected:
  ParameterEditingTest() {
    bench.ReceiveAddressClaim(0x80, kDeviceName);  // the host device claims 0x80
    bench.Run(260);
    bench.TakeSent();
    host.m_pEditing = &editing;
    AddParameters(editing);
  }
  static void AddParameters(CHandler& handler) {
    handler.AddParameter(new CParameterValue(3, 0x0010));  // two bytes
    handler.AddParameter(new CParameterValue(5, 0x0011));  // four bytes
    handler.AddParameter(new CParameterValue(1, 0x0012));  // one byte
    handler.AddParameter(new CParameterValue(7, 0x0020));  // a block
  }
  CHandler MakeHandler(int variant) {
    return CHandler(
        bench.m_controlBox, &host,
        [this](const CParameterValue& p, uint8_t status) {
          edits.push_back({p.GetId(), status, bench.m_bus.m_clock.Now()});
        },
        [this](const CParameterValue& p) {
          infos.push_back(p.GetId());
          infoValues.push_back(Bytes(p.GetData(), p.GetData() + p.GetSize()));
        },
        [this](uint16_t first, uint16_t last, uint8_t error, uint16_t count) {
          ranges.push_back({first, last, error, count});
        },
        [this](const SFailureNotice& n) {
          failures.push_back({n.m_bCode, n.m_wFirstId, n.m_wLastId,
                              static_cast<uint16_t>(n.m_pParameter ? n.m_pParameter->GetId() : 0xFFFF),
                              bench.m_bus.m_clock.Now()});
        },
        variant);
  }
  // Sent frames to the device with their times since `start`.
  void CollectSends(DWORD start, DWORD until, std::vector<DWORD>* times, std::vector<Bytes>* bytes = nullptr) {
    while (bench.m_bus.m_clock.Now() - start < until) {
      for (const CCANFrame& f : bench.TakeSentWithPgn(0xEF00)) {
        EXPECT_EQ(f.id, kToDevice);
        times->push_back(bench.m_bus.m_clock.Now() - start);
        if (bytes) bytes->push_back(BytesOf(f));
      }
      bench.Run(10);
    }
  }

  struct Edit {
    uint16_t id;
    uint8_t status;
    DWORD at;
    bool operator==(const Edit&) const = default;
  };
  struct Range {
    uint16_t first, last;
    uint8_t error;
    uint16_t count;
    bool operator==(const Range&) const = default;
  };
  struct Failure {
    uint8_t code;
    uint16_t first, last, parameter;
    DWORD at;
  };

  CTraceCapture trace;
  CJ1939DeviceHandlerTestBench bench;
  CHostHandler host{bench.m_controlBox};
  std::vector<Edit> edits;
  std::vector<uint16_t> infos;
  std::vector<Bytes> infoValues;
  std::vector<Range> ranges;
  std::vector<Failure> failures;
  CHandler editing = MakeHandler(2);
};

TEST_F(ParameterEditingTest, AnUnansweredRequestIsSentThreeTimesAndGivenUpAt1500ms) {
  EXPECT_TRUE(trace.Contains("Parameter Editing - v1.2 client is created for the host device Valve Module"));
  CParameterValue value(3, 0x0010);
  value.SetValue(0x1234);
  const DWORD start = bench.m_bus.m_clock.Now();
  ASSERT_TRUE(editing.SendParameterEditRequest(value));
  std::vector<DWORD> times;
  std::vector<Bytes> bytes;
  CollectSends(start, 1600, &times, &bytes);
  EXPECT_EQ(times, (std::vector<DWORD>{0, 500, 1000}));
  // code 0xC0, id 0x0010, type 3, value 0x1234 (first send); the resends carry the table's value (0)
  EXPECT_EQ(bytes[0], (Bytes{0xC0, 0x10, 0x00, 0x03, 0x34, 0x12}));
  EXPECT_EQ(bytes[1], (Bytes{0xC0, 0x10, 0x00, 0x03, 0x00, 0x00}));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].code, 0xC0);
  EXPECT_EQ(failures[0].parameter, 0x0010);
  EXPECT_EQ(failures[0].at - start, 1500u);
  EXPECT_TRUE(trace.Contains("ERROR - Valve Module - Parameter request is timed-out for the ID - 0x10"));
  EXPECT_FALSE(editing.IsPending(0x0010));
}

TEST_F(ParameterEditingTest, AnAnswerAfterOneResendIsReportedOnceAndEndsTheRetries) {
  const DWORD start = bench.m_bus.m_clock.Now();
  ASSERT_TRUE(editing.SendParameterEditRequest(CParameterValue(3, 0x0010)));
  bench.Run(700);
  bench.Receive(kFromDevice, {0xC1, 0x10, 0x00, 0x07, 0x00, 0x00});  // edit reply: id 0x0010, status 7
  bench.Receive(kFromDevice, {0xC1, 0x10, 0x00, 0x07, 0x00, 0x00});  // a repeat is not awaited any more
  bench.TakeSent();
  std::vector<DWORD> times;
  CollectSends(start, 3000, &times);
  EXPECT_TRUE(times.empty());
  EXPECT_EQ(edits, (std::vector<Edit>{{0x0010, 7, start + 700}}));
  EXPECT_TRUE(failures.empty());
}

// A second request for a pending id goes out, but the first record keeps its retries and time-out.
TEST_F(ParameterEditingTest, ARepeatedRequestKeepsTheFirstSchedule) {
  const DWORD start = bench.m_bus.m_clock.Now();
  ASSERT_TRUE(editing.SendParameterInfoRequest(CParameterValue(3, 0x0010)));
  bench.Run(200);
  ASSERT_TRUE(editing.SendParameterInfoRequest(CParameterValue(3, 0x0010)));
  std::vector<DWORD> times;
  CollectSends(start, 1600, &times);
  // the sends at 0 and 200 ms are both collected at 200 ms; the retries follow the first
  EXPECT_EQ(times, (std::vector<DWORD>{200, 200, 500, 1000}));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].code, 0xC2);
  EXPECT_EQ(failures[0].at - start, 1500u);
}

TEST_F(ParameterEditingTest, RequestsForUnknownIdsOrOtherTypesAreNotSent) {
  EXPECT_FALSE(editing.SendParameterEditRequest(CParameterValue(3, 0x0099)));
  EXPECT_FALSE(editing.SendParameterInfoRequest(CParameterValue(5, 0x0010)));
  EXPECT_TRUE(
      trace.Contains("ERROR - Parameter Editing - Type mismatch, SendParameterInfoRequest() failed for ID - 0x10"));
  EXPECT_TRUE(bench.TakeSentWithPgn(0xEF00).empty());
  EXPECT_FALSE(editing.IsPending(0x0010));
}

TEST_F(ParameterEditingTest, InfoRepliesAreTakenWholeAndOnlyFromTheHostDevice) {
  ASSERT_TRUE(editing.SendParameterInfoRequest(CParameterValue(5, 0x0011)));
  // code 0xC2, id 0x0011, type 5
  EXPECT_EQ(BytesOf(bench.TakeSentWithPgn(0xEF00).at(0)), (Bytes{0xC2, 0x11, 0x00, 0x05}));
  bench.Receive(kFromOther, {0xC3, 0x05, 0x11, 0x00, 0x01, 0x02, 0x03, 0x04});  // from 0x81: not the host device
  bench.Receive(kFromDevice, {0xC3, 0x05, 0x11, 0x00, 0x01, 0x02});             // two of the four value bytes
  EXPECT_TRUE(infos.empty());
  EXPECT_EQ(editing.FindParameter(0x0011)->GetValue(), 0u);
  bench.Receive(kFromDevice, {0xC3, 0x05, 0x11, 0x00, 0x01, 0x02, 0x03, 0x04});
  EXPECT_EQ(infos, std::vector<uint16_t>{0x0011});
  EXPECT_EQ(editing.FindParameter(0x0011)->GetValue(), 0x04030201u);
  bench.Receive(kFromDevice, {0xC3, 0x01, 0x12, 0x00, 0x09});  // id 0x0012: neither requested nor in a range
  EXPECT_EQ(infos.size(), 1u);

  bench.Receive(kFromOther, {0xC1, 0x10, 0x00, 0x00});  // an edit reply from another node
  ASSERT_TRUE(editing.SendParameterEditRequest(CParameterValue(3, 0x0010)));
  bench.Receive(kFromOther, {0xC1, 0x10, 0x00, 0x00});
  EXPECT_TRUE(edits.empty());
  EXPECT_TRUE(editing.IsPending(0x0010));
}

TEST_F(ParameterEditingTest, ARangeReplyAnnouncesTheInfoRepliesThatFollow) {
  struct Case {
    const char* what;
    int replies;  // info replies in the range that follow the range reply
    bool timesOut;
  };
  for (const Case c : {Case{"all three", 3, false}, Case{"only two", 2, true}}) {
    SCOPED_TRACE(c.what);
    failures.clear();
    ASSERT_TRUE(editing.SendParameterInfoRangeRequest(0x0000, 0x0040));
    // code 0xC4, first id 0x0000, last id 0x0040
    EXPECT_EQ(BytesOf(bench.TakeSentWithPgn(0xEF00).at(0)), (Bytes{0xC4, 0x00, 0x00, 0x40, 0x00}));
    // range reply: first 0x0010, last 0x0020, error 0, 3 replies to follow
    bench.Receive(kFromDevice, {0xC5, 0x10, 0x00, 0x20, 0x00, 0x00, 0x03, 0x00});
    const DWORD replied = bench.m_bus.m_clock.Now();
    EXPECT_EQ(ranges.back(), (Range{0x0010, 0x0020, 0, 3}));
    const uint8_t ids[] = {0x10, 0x11, 0x12};
    for (int i = 0; i < c.replies; ++i) {
      bench.Receive(kFromDevice, {0xC3, 0x00, ids[i], 0x00, 0x01, 0x02, 0x03, 0x04});  // info reply, id ids[i]
    }
    EXPECT_EQ(editing.GetExpectedRangeCount(), c.timesOut ? 1u : 0u);
    bench.Run(3000);
    if (c.timesOut) {
      ASSERT_EQ(failures.size(), 1u);
      EXPECT_EQ(failures[0].code, 0xC4);
      EXPECT_EQ(failures[0].first, 0x0010);
      EXPECT_EQ(failures[0].last, 0x0020);
      EXPECT_EQ(failures[0].at - replied, 1500u);
      EXPECT_TRUE(trace.Contains("Valve Module - Info reply timed-out for the parameter in the range 0x10 - 0x20"));
    } else {
      EXPECT_TRUE(failures.empty());
    }
    EXPECT_EQ(editing.GetExpectedRangeCount(), 0u);
  }
  EXPECT_EQ(infos.size(), 5u);
}

TEST_F(ParameterEditingTest, RangeRepliesMatchOnlyARequestThatContainsThem) {
  ASSERT_TRUE(editing.SendParameterInfoRangeRequest(0x0018, 0x0040));
  bench.Receive(kFromDevice, {0xC5, 0x10, 0x00, 0x20, 0x00, 0x00, 0x03, 0x00});  // 0x10-0x20 is not inside
  EXPECT_TRUE(ranges.empty());
  EXPECT_TRUE(
      trace.Contains("ERROR - Parameter Editing - Unexpected info range reply dropped, range 0x10 - 0x20, Error - 0"));
  ASSERT_TRUE(editing.SendParameterInfoRangeRequest(0x0000, 0x0040));
  // error 5: reported, and no replies are expected
  bench.Receive(kFromDevice, {0xC5, 0x10, 0x00, 0x20, 0x00, 0x05, 0x03, 0x00});
  EXPECT_EQ(ranges, (std::vector<Range>{{0x0010, 0x0020, 5, 3}}));
  EXPECT_EQ(editing.GetExpectedRangeCount(), 0u);

  // The first request (0x18-0x40) is never answered: three sends, then its failure.
  bench.Run(1500);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].code, 0xC4);
  EXPECT_EQ(failures[0].first, 0x0018);
  EXPECT_EQ(failures[0].parameter, 0xFFFF);  // none
  EXPECT_TRUE(trace.Contains("Valve Module - Info range request is timed-out for the range 0x18 - 0x40"));
}

TEST_F(ParameterEditingTest, BlockRepliesComeByTransportProtocolOnlyWithVariant2) {
  for (int variant : {2, 1}) {
    SCOPED_TRACE(variant);
    infos.clear();
    infoValues.clear();
    CHandler client = MakeHandler(variant);
    AddParameters(client);
    host.m_pEditing = &client;
    ASSERT_TRUE(client.SendParameterInfoRequest(CParameterValue(7, 0x0020)));
    bench.TakeSent();
    // The device sends a 12-byte info reply: request to send (size 12, 2 packets, PGN 0xEF00) ...
    bench.Receive(0x1CECF680, {0x10, 0x0C, 0x00, 0x02, 0xFF, 0x00, 0xEF, 0x00});
    ASSERT_EQ(bench.TakeSentWithPgn(0xEC00).size(), 1u);  // the clear to send
    // ... and its two data packets: 0xC3, type 7, id 0x0020, then the block 0xA0..0xA7
    bench.Receive(0x1CEBF680, {0x01, 0xC3, 0x07, 0x20, 0x00, 0xA0, 0xA1, 0xA2});
    bench.Receive(0x1CEBF680, {0x02, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xFF, 0xFF});
    if (variant == 2) {
      EXPECT_EQ(infos, std::vector<uint16_t>{0x0020});
      EXPECT_EQ(infoValues[0], (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}));
      EXPECT_EQ(client.FindParameter(0x0020)->GetData(), nullptr);  // the block was only lent
      EXPECT_FALSE(client.IsPending(0x0020));
    } else {
      EXPECT_TRUE(infos.empty());
      EXPECT_TRUE(client.IsPending(0x0020));
    }
  }
  host.m_pEditing = &editing;
}

TEST_F(ParameterEditingTest, TheDeviceEditsAndReadsTheDisplaysParameters) {
  struct Case {
    const char* what;
    int variant;
    bool hook;
    std::initializer_list<uint8_t> request;  // from the device
    Bytes reply;                             // to the device
    uint32_t value;                          // of 0x0010 afterwards
  };
  const Case cases[] = {
      // edit request: id 0x0010, type 3, value 0x1234
      {"no hook: status 3",
       2,
       false,
       {0xC0, 0x10, 0x00, 0x03, 0x34, 0x12},
       {0xC1, 0x10, 0x00, 0x03, 0x34, 0x12},
       0x1234},
      {"the hook's status",
       2,
       true,
       {0xC0, 0x10, 0x00, 0x03, 0x34, 0x12},
       {0xC1, 0x10, 0x00, 0x09, 0x34, 0x12},
       0x1234},
      {"another type: 4, not written",
       2,
       true,
       {0xC0, 0x10, 0x00, 0x05, 0x34, 0x12},
       {0xC1, 0x10, 0x00, 0x04, 0x00, 0x00},
       0},
      {"too short: 4, not written", 2, true, {0xC0, 0x10, 0x00, 0x03, 0x34}, {0xC1, 0x10, 0x00, 0x04, 0x00, 0x00}, 0},
      {"too long: 4, not written",
       1,
       true,
       {0xC0, 0x10, 0x00, 0x03, 0x34, 0x12, 0x56},
       {0xC1, 0x10, 0x00, 0x04, 0x34, 0x12},
       0},
      {"variant 1 repeats the value",
       1,
       false,
       {0xC0, 0x10, 0x00, 0x03, 0x78, 0x56},
       {0xC1, 0x10, 0x00, 0x03, 0x78, 0x56},
       0x5678},
      // info request: id 0x0010, type 3; the reply's byte 1 is the request's type byte
      {"info", 2, false, {0xC2, 0x10, 0x00, 0x03}, {0xC3, 0x03, 0x10, 0x00, 0x00, 0x00}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CHandler client = MakeHandler(c.variant);
    AddParameters(client);
    int hookCalls = 0;
    if (c.hook) {
      client.SetValueSetHook([&](CParameterValue&) {
        ++hookCalls;
        return uint8_t{9};
      });
    }
    bench.TakeSent();
    bench.Receive(kFromDevice, c.request);
    const auto sent = bench.TakeSentWithPgn(0xEF00);
    std::vector<Bytes> replies;
    for (const CCANFrame& f : sent) {
      EXPECT_EQ(f.id, kToDevice);
      replies.push_back(BytesOf(f));
    }
    // The fixture's own client (variant 2, no hook) answers too: take the last reply, this client's.
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1], c.reply);
    EXPECT_EQ(client.FindParameter(0x0010)->GetValue(), c.value);
    EXPECT_EQ(hookCalls, c.hook && c.reply[3] == 9 ? 1 : 0);
  }
  // Info requests call the get hook before the reply is built.
  editing.SetValueGetHook([](CParameterValue& p) { p.SetValue(0xBEEF); });
  bench.TakeSent();
  bench.Receive(kFromDevice, {0xC2, 0x10, 0x00, 0x03});
  EXPECT_EQ(BytesOf(bench.TakeSentWithPgn(0xEF00).at(0)), (Bytes{0xC3, 0x03, 0x10, 0x00, 0xEF, 0xBE}));
  // Unknown ids, blocks and other senders are not answered.
  bench.Receive(kFromDevice, {0xC2, 0x99, 0x00, 0x03});
  bench.Receive(kFromDevice, {0xC2, 0x20, 0x00, 0x07});
  bench.Receive(kFromOther, {0xC2, 0x10, 0x00, 0x03});
  EXPECT_TRUE(bench.TakeSentWithPgn(0xEF00).empty());
}

}  // namespace
