#include "devices/j1939handler/IdentificationStates.h"

#include <gtest/gtest.h>

#include <vector>

#include "SharedLib/testing/TraceCapture.h"
#include "devices/j1939handler/J1939DeviceHandler.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/TestFrames.h"

namespace {

using Info = CDeviceHandlerConnectionInfo;
using testing_can::CJ1939DeviceHandlerTestBench;
using Bytes = std::vector<uint8_t>;

constexpr J1939_NAME kDeviceName = 0x0000810011600005ULL;
constexpr CSoftwareVersion TwoPart(BYTE major, BYTE minor) { return {CSoftwareVersion::kNoBuild, major, minor}; }

Bytes BytesOf(const CCANFrame& frame) { return Bytes(frame.data, frame.data + frame.length); }
CJ1939Message Message(uint32_t id, std::initializer_list<uint8_t> bytes) {
  return CJ1939Message::FromFrame(testing_can::MakeFrame(id, bytes));
}

// The base handler with a version requirement of 2.29, serving ECUs other than 9, keeping the
// device events the states return.
class CRecordingHandler : public CJ1939DeviceHandler {
 public:
  CRecordingHandler(CJ1939_ControlBoxHandlerStack& box, J1939_NAME name = kDeviceName)
      : CJ1939DeviceHandler(Info(30, {TwoPart(2, 29), CSoftwareVersion::UnknownTwoPart()}, 255, "Pitch", 2, false, 0),
                            box, name, 1u, nullptr, 5000) {}
  void OnDeviceEvent(int event) override {
    m_events.push_back({event, GetCurrentTickCount()});
    CJ1939DeviceHandler::OnDeviceEvent(event);
  }
  bool IsSupportedEcu(int ecu) override { return ecu != 9; }
  std::vector<std::pair<int, DWORD>> m_events;
};

class IdentificationTest : public ::testing::Test {
 protected:
  IdentificationTest() {
    bench.ReceiveAddressClaim(0x80, kDeviceName);  // the device claims 0x80
    bench.Run(260);
    handler.m_events.clear();
    bench.TakeSent();
    start = bench.m_bus.m_clock.Now();
  }
  // Times (since the state began) of the frames with this PGN sent until `until`.
  std::vector<DWORD> SendTimes(uint32_t pgn, DWORD until, std::vector<Bytes>* bytes = nullptr) {
    std::vector<DWORD> times;
    while (true) {
      for (const CCANFrame& f : bench.TakeSentWithPgn(pgn)) {
        times.push_back(bench.m_bus.m_clock.Now() - start);
        if (bytes) bytes->push_back(BytesOf(f));
      }
      if (bench.m_bus.m_clock.Now() - start >= until) return times;
      bench.Run(10);
    }
  }
  std::vector<std::pair<int, DWORD>> EventsSinceStart() const {
    auto events = handler.m_events;
    for (auto& e : events) e.second -= start;
    return events;
  }

  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  CJ1939DeviceHandlerTestBench bench;
  CRecordingHandler handler{bench.m_controlBox};
  DWORD start = 0;
};

TEST_F(IdentificationTest, FriendRequestsGoOutThreeTimesThenTheStateFails) {
  handler.TransitionTo<CGetPCFriendState>();
  std::vector<Bytes> bytes;
  EXPECT_EQ(SendTimes(0xEF00, 6100, &bytes), (std::vector<DWORD>{0, 2000, 4000}));
  // the friend request code, then 0xFF
  EXPECT_EQ(bytes[0], (Bytes{0xDF, 0x50, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(EventsSinceStart(), (std::vector<std::pair<int, DWORD>>{{1, 6000}}));
  EXPECT_EQ(handler.GetCurrentStateName(), "CConfigFailedState");
  EXPECT_TRUE(trace.Contains("WARNING - Pitch: CGetPCFriendState: timeout"));
  EXPECT_EQ(trace.Count("Pitch: CGetPCFriendState: request sent"), 3u);
}

TEST_F(IdentificationTest, OnlyAWellFormedFriendReplyFromTheDeviceCounts) {
  struct Case {
    const char* what;
    std::initializer_list<uint8_t> reply;  // priority 6, PGN 0xFFCA from 0x80
    int event;                             // 0: ignored
  };
  const Case cases[] = {
      // reply code, device address, ECU number, 4 unused, checksum (low byte of the sum of 0..6)
      {"sum above 255", {0x49, 0x80, 0x07, 0x50, 0x60, 0x00, 0x00, 0x80}, 2},
      {"bad checksum", {0x49, 0x80, 0x07, 0x50, 0x60, 0x00, 0x00, 0x81}, 1},
      {"another address", {0x49, 0x81, 0x07, 0x50, 0x60, 0x00, 0x00, 0x81}, 0},
      {"another code", {0x21, 0x80, 0x07, 0x50, 0x60, 0x00, 0x00, 0x58}, 0},
      {"seven bytes", {0x49, 0x80, 0x07, 0x50, 0x60, 0x00, 0x00}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    handler.TransitionTo<CGetPCFriendState>();
    handler.m_events.clear();
    handler.GetMutableConnectionInfo().m_bPreferredAddress = 255;
    bench.Receive(0x18FFCA80, c.reply);
    if (c.event == 0) {
      EXPECT_TRUE(handler.m_events.empty());
    } else {
      ASSERT_EQ(handler.m_events.size(), 1u);
      EXPECT_EQ(handler.m_events[0].first, c.event);
    }
    EXPECT_EQ(handler.GetConnectionInfo().m_bPreferredAddress, c.event == 2 ? 0x07 : 255);
  }
  EXPECT_TRUE(trace.Contains("WARNING - Pitch: CGetPCFriendState - Checksum failure in friend response"));
}

TEST_F(IdentificationTest, SoftwareIdentificationIsAskedFiveTimesThenGivenUpWithSuccess) {
  handler.TransitionTo<CGetSoftwareIdState>();
  std::vector<Bytes> bytes;
  EXPECT_EQ(SendTimes(0xEA00, 2600, &bytes), (std::vector<DWORD>{0, 500, 1000, 1500, 2000}));
  EXPECT_EQ(bytes[0], (Bytes{0xDA, 0xFE, 0x00}));  // the requested PGN 0x00FEDA
  EXPECT_EQ(EventsSinceStart(), (std::vector<std::pair<int, DWORD>>{{2, 2500}}));
  EXPECT_TRUE(trace.Contains("WARNING - Pitch: CGetSoftwareIdState: timeout"));
}

TEST_F(IdentificationTest, TheSoftwareIdentificationTextLosesItsBracketsAndUnprintableBytes) {
  handler.TransitionTo<CGetSoftwareIdState>();
  bench.Receive(0x18FEDA80, {0x01});  // priority 6, PGN 0xFEDA from 0x80: one byte is ignored
  EXPECT_TRUE(handler.m_events.empty());
  bench.Receive(0x18FEDA80, {0x01, 0x3C, 0x41, 0x07, 0x42, 0x3E});  // 1 field: "<A", 0x07, "B>"
  ASSERT_EQ(handler.m_events.size(), 1u);
  EXPECT_EQ(handler.m_events[0].first, 2);
  EXPECT_EQ(handler.GetConnectionInfo().m_strSoftwareIdentification, "A.B");
  EXPECT_TRUE(trace.Contains("- Pitch: Software serial numbers: <A.B>"));
  EXPECT_EQ(CGetSoftwareIdState::BuildText(reinterpret_cast<const uint8_t*>("<<>>"), 4), "");
  EXPECT_EQ(CGetSoftwareIdState::BuildText(reinterpret_cast<const uint8_t*>("<a<b>c>>"), 8), "a<b>c");
}

TEST_F(IdentificationTest, VersionRepliesDecideBetweenGoingOnAndRejectingTheDevice) {
  struct Case {
    const char* what;
    std::initializer_list<uint8_t> reply;  // priority 6, PGN 0xFFCA from 0x80
    int event;                             // 0: ignored
    int32_t state;                         // published with the reply
    const char* state1Text;                // the state the handler shows afterwards
  };
  const Case cases[] = {
      // 0x21, ECU, application major and minor, loader major and minor, 2 unused
      {"acceptable", {0x21, 0x03, 0x02, 0x1E, 0x01, 0x00, 0xFF, 0xFF}, 2, 1, "Configuring"},
      {"old firmware", {0x21, 0x03, 0x02, 0x1C, 0x01, 0x00, 0xFF, 0xFF}, 1, 4, "App. 2.29 required"},
      {"unsupported ECU", {0x21, 0x09, 0x02, 0x1E, 0x01, 0x00, 0xFF, 0xFF}, 1, 0, "Configuration failed"},
      {"seven bytes", {0x21, 0x03, 0x02, 0x1E, 0x01, 0x00, 0xFF}, 0, -1, "Configuring"},
      {"another code", {0x22, 0x03, 0x02, 0x1E, 0x01, 0x00, 0xFF, 0xFF}, 0, -1, "Configuring"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    handler.TransitionTo<CConfiguredState>();  // leaves the state set, then Configuring below
    handler.GetMutableConnectionInfo().SetStateAndText(Info::eNotFound, "Not Found");
    handler.TransitionTo<CGetSoftwareVersionState>();
    handler.m_events.clear();
    bench.m_handlers.m_infos.Clear();
    bench.Receive(0x18FFCA80, c.reply);
    if (c.event == 0) {
      EXPECT_TRUE(handler.m_events.empty());
      EXPECT_TRUE(bench.m_handlers.m_infos.Messages().empty());
    } else {
      ASSERT_EQ(handler.m_events.size(), 1u);
      EXPECT_EQ(handler.m_events[0].first, c.event);
      ASSERT_FALSE(bench.m_handlers.m_infos.Messages().empty());
      EXPECT_EQ(bench.m_handlers.m_infos.Messages()[0].m_nConnectionState, c.state);
    }
    EXPECT_EQ(handler.GetConnectionInfo().m_strStatusText, c.state1Text);
  }
  EXPECT_TRUE(trace.Contains("- Received s/w versions response from: Pitch version=V2.30 loader=V1.00"));
  EXPECT_TRUE(trace.Contains("WARNING - Pitch: old firmware"));
  EXPECT_TRUE(trace.Contains("WARNING - Pitch: Unsupported ECU (9)"));
  EXPECT_TRUE(trace.Contains("Pitch: CGetSoftwareVersionState: response received ECU=3"));
}

TEST_F(IdentificationTest, WithoutAVersionReplyTheStateFailsAt4000ms) {
  handler.TransitionTo<CGetSoftwareVersionState>();
  bench.Run(3990);
  EXPECT_TRUE(handler.m_events.empty());
  bench.Run(10);
  EXPECT_EQ(EventsSinceStart(), (std::vector<std::pair<int, DWORD>>{{1, 4000}}));
  EXPECT_TRUE(trace.Contains("WARNING - Pitch: CGetSoftwareVersionState: timeout"));
  EXPECT_EQ(CGetSoftwareVersionState::Requester::CountFor(0), 0u);
}

TEST_F(IdentificationTest, TwoHandlersShareOneVersionRequesterUntilBothLeave) {
  CRecordingHandler second(bench.m_controlBox, kDeviceName + 1);
  handler.TransitionTo<CGetSoftwareVersionState>();
  second.TransitionTo<CGetSoftwareVersionState>();
  EXPECT_EQ(CGetSoftwareVersionState::Requester::CountFor(0), 2u);
  // One broadcast a second from the display (priority 6, PGN 0xFFCA, byte 0x22), not two.
  std::vector<Bytes> bytes;
  EXPECT_EQ(SendTimes(0xFFCA, 2500, &bytes), (std::vector<DWORD>{1000, 2000}));
  EXPECT_EQ(bytes[0], Bytes{0x22});
  handler.TransitionTo<CConfiguredState>();
  EXPECT_EQ(SendTimes(0xFFCA, 3500), (std::vector<DWORD>{3000}));
  second.TransitionTo<CConfiguredState>();
  EXPECT_EQ(CGetSoftwareVersionState::Requester::CountFor(0), 0u);
  EXPECT_TRUE(SendTimes(0xFFCA, 6000).empty());
}

// Replies are recognised only on data page 0.
TEST_F(IdentificationTest, IdentificationRepliesOnDataPage1AreIgnored) {
  handler.TransitionTo<CGetPCFriendState>();
  // priority 6, data page 1, PGN 0xFFCA from 0x80: a friend reply with a good checksum
  EXPECT_EQ(handler.GetCurrentStateAs<CGetPCFriendState>()->OnMessageReceived(
                Message(0x19FFCA80, {0x49, 0x80, 0x07, 0x50, 0x60, 0x00, 0x00, 0x80})),
            0);
  handler.TransitionTo<CGetSoftwareIdState>();
  EXPECT_EQ(
      handler.GetCurrentStateAs<CGetSoftwareIdState>()->OnMessageReceived(Message(0x19FEDA80, {0x01, 0x41, 0x42})), 0);
  handler.TransitionTo<CGetSoftwareVersionState>();
  EXPECT_EQ(handler.GetCurrentStateAs<CGetSoftwareVersionState>()->OnMessageReceived(
                Message(0x19FFCA80, {0x21, 0x03, 0x02, 0x1E, 0x01, 0x00, 0xFF, 0xFF})),
            0);
  EXPECT_EQ(handler.GetConnectionInfo().m_bPreferredAddress, 255);  // as the handler was made
}

TEST_F(IdentificationTest, AVersionReplyStoresTheEcuAndTheTwoPartVersions) {
  handler.TransitionTo<CGetSoftwareVersionState>();
  // 0x21, ECU 3, application 2.30, loader 1.5, 2 unused
  handler.GetCurrentStateAs<CGetSoftwareVersionState>()->OnMessageReceived(
      Message(0x18FFCA80, {0x21, 0x03, 0x02, 0x1E, 0x01, 0x05, 0xFF, 0xFF}));
  EXPECT_EQ(handler.GetConnectionInfo().m_bPreferredAddress, 3);
  EXPECT_EQ(handler.GetConnectionInfo().m_softwareVersions.m_application, CSoftwareVersion(0xFFFE, 2, 30));
  EXPECT_EQ(handler.GetConnectionInfo().m_softwareVersions.m_loader, CSoftwareVersion(0xFFFE, 1, 5));
}

}  // namespace
