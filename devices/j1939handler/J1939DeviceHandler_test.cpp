#include "devices/j1939handler/J1939DeviceHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "SharedLib/bus/Message.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/framework/FirmwareUpgradeRequest.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"

namespace {

using Info = CDeviceHandlerConnectionInfo;
using testing_can::CJ1939DeviceHandlerTestBench;

J1939_NAME Name(uint8_t functionInstance, uint32_t identity = 5) {
  J1939::NameFields fields;
  fields.identityNumber = identity;
  fields.manufacturerCode = 139;
  fields.functionInstance = functionInstance;
  fields.function = 0x81;
  fields.industryGroup = 3;
  fields.arbitraryAddressCapable = true;
  return J1939::MakeName(fields);
}
const J1939_NAME kTemplate = Name(0, 0);

Info MakeInfo(int32_t expectation = 2, bool assumedPresent = false) {
  return Info(30, CSoftwareVersionPair::UnknownTwoPart(), 0x80, "Pitch", expectation, assumedPresent, 0);
}

// The plain base handler, with what the tests need to reach.
class CTestHandler : public CJ1939DeviceHandler {
 public:
  CTestHandler(CJ1939_ControlBoxHandlerStack& controlBox, const Info& info, unsigned mask = 1,
               CJ1939ErrorHandler* faultHandler = nullptr)
      : CJ1939DeviceHandler(info, controlBox, kTemplate, mask, faultHandler, 2000) {}
  void SetCurrentRequest(std::shared_ptr<const CRequest> request) { m_pCurrentRequest = std::move(request); }
  void SendNullData() override { ++m_nNullData; }
  int m_nNullData = 0;
};

// A state that reports each message it sees.
class CRecordingState : public CJ1939StateBase {
 public:
  using CJ1939StateBase::CJ1939StateBase;
  int OnMessageReceived(const CJ1939Message& message) override {
    ++m_nSeen;
    return message.GetLength() == 1 ? eDeviceSucceededEvent : eNoDeviceEvent;
  }
  static int m_nSeen;
};
int CRecordingState::m_nSeen = 0;

class J1939DeviceHandlerTest : public ::testing::Test {
 protected:
  std::vector<int32_t> PublishedStates() { return bench.m_handlers.m_infos.States(); }
  void ClearPublished() { bench.m_handlers.m_infos.Clear(); }
  void Serve() { CDeviceHandlerTestBench::Serve(handler); }
  void PublishDeviceCommand(EDeviceCommandEvent value) {
    using Command = CSimpleMessage<EDeviceCommandEvent, unsigned int>;
    (new CMessage<Command>(std::make_shared<const Command>(Command{value, 0})))->Publish();
    Serve();
  }
  void PublishManualRestart() {
    (new CMessage<CManualRestart>(std::make_shared<const CManualRestart>()))->Publish();
    Serve();
  }
  // The device claims 0x80 and the claim settles.
  void FindDevice(J1939_NAME name = Name(0)) {
    bench.ReceiveAddressClaim(0x80, name);
    bench.Run(260);
  }

  CTraceCapture trace{ETraceCaptureDebug::DebugLinesOn};
  CJ1939DeviceHandlerTestBench bench;
  CTestHandler handler{bench.m_controlBox, MakeInfo()};
};

// Puts the handler into the named state.
void Enter(CJ1939DeviceHandler& h, const std::string& state) {
  static const std::map<std::string, std::function<void(CJ1939DeviceHandler&)>> kEnter = {
      {"CInitialState", [](CJ1939DeviceHandler& x) { x.TransitionTo<CInitialState>(); }},
      {"CSilentState", [](CJ1939DeviceHandler& x) { x.TransitionTo<CSilentState>(); }},
      {"CDisconnectedState", [](CJ1939DeviceHandler& x) { x.TransitionTo<CDisconnectedState>(); }},
      {"CConfiguringState", [](CJ1939DeviceHandler& x) { x.TransitionTo<CConfiguringState>(); }},
      {"CConfiguredState", [](CJ1939DeviceHandler& x) { x.TransitionTo<CConfiguredState>(); }},
      {"CConfiguredExpectingDataState",
       [](CJ1939DeviceHandler& x) { x.TransitionTo<CConfiguredExpectingDataState>(1000u); }},
      {"CConfigFailedState", [](CJ1939DeviceHandler& x) { x.TransitionTo<CConfigFailedState>(); }},
      {"CConflictingState", [](CJ1939DeviceHandler& x) { x.TransitionTo<CConflictingState>(); }},
      {"CTrainingModeState", [](CJ1939DeviceHandler& x) { x.TransitionTo<CTrainingModeState>(); }},
  };
  kEnter.at(state)(h);
}

TEST_F(J1939DeviceHandlerTest, EveryEventInEveryStateGoesWhereTheTableSays) {
  // The state each event leads to from each state; "-" = not handled (an error line, no change).
  const char* const kStates[] = {"CInitialState",      "CSilentState",      "CDisconnectedState",
                                 "CConfiguringState",  "CConfiguredState",  "CConfiguredExpectingDataState",
                                 "CConfigFailedState", "CConflictingState", "CTrainingModeState"};
  struct Row {
    int event;
    std::function<std::string(const std::string& from)> to;
  };
  const Row rows[] = {
      {1,
       [](const std::string& from) -> std::string {
         if (from == "CInitialState") return "CDisconnectedState";
         if (from == "CDisconnectedState") return "-";
         return "CConfigFailedState";
       }},
      {2, [](const std::string&) -> std::string { return "-"; }},
      {3, [](const std::string&) -> std::string { return "CConfiguredState"; }},
      {4, [](const std::string&) -> std::string { return "CDisconnectedState"; }},
      {5, [](const std::string&) -> std::string { return "CInitialState"; }},
      {6, [](const std::string&) -> std::string { return "CSilentState"; }},
      {7, [](const std::string&) -> std::string { return "CConflictingState"; }},
      {8, [](const std::string&) -> std::string { return "CDisconnectedState"; }},
      {9, [](const std::string&) -> std::string { return "-"; }},
  };
  for (const char* from : kStates) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(from) + " event " + std::to_string(row.event));
      Enter(handler, from);
      trace.Clear();
      handler.OnDeviceEvent(row.event);
      const std::string to = row.to(from);
      const std::string notHandled =
          "Pitch: Event " + std::to_string(row.event) + " not handled in " + std::string(from);
      if (to == "-") {
        EXPECT_EQ(handler.GetCurrentStateName(), from);
        EXPECT_TRUE(trace.Contains("ERROR - " + notHandled)) << trace.Lines().size();
      } else {
        EXPECT_EQ(handler.GetCurrentStateName(), to);
        EXPECT_FALSE(trace.Contains(notHandled));
      }
    }
  }
}

TEST_F(J1939DeviceHandlerTest, MuteAndConflictDoNotReenterButClaimDoes) {
  handler.TransitionTo<CConfiguredState>();
  trace.Clear();
  ClearPublished();
  handler.OnDeviceEvent(eDeviceMuteEvent);
  handler.OnDeviceEvent(eDeviceMuteEvent);
  EXPECT_EQ(trace.Count("to CSilentState"), 1u);
  handler.OnDeviceEvent(eDeviceNAMEConflictEvent);
  handler.OnDeviceEvent(eDeviceNAMEConflictEvent);
  EXPECT_EQ(trace.Count("to CConflictingState"), 1u);
  handler.OnDeviceEvent(eDeviceConfiguringStateEvent);
  handler.OnDeviceEvent(eDeviceConfiguringStateEvent);
  EXPECT_EQ(
      trace.Count("Pitch: eDeviceConfiguringStateEvent in state=CConfiguredState transitioning to CConfiguredState"),
      1u);
  EXPECT_EQ(trace.Count("Pitch: Transitioning from CConfiguredState to CConfiguredState"), 1u);
  // Conflicting (published), its end (published, claim not seen: 0), then two configured states.
  EXPECT_EQ(PublishedStates(), (std::vector<int32_t>{1, 0, 3, 3}));
}

TEST_F(J1939DeviceHandlerTest, WithoutAClaimTheDeviceIsNotFoundAt7500ms) {
  EXPECT_EQ(handler.GetCurrentStateName(), "CInitialState");
  EXPECT_EQ(handler.GetConnectionInfo().m_nConnectionState, Info::eNotFound);
  bench.Run(7490);
  EXPECT_EQ(handler.GetCurrentStateName(), "CInitialState");
  EXPECT_TRUE(PublishedStates().empty());
  bench.Run(10);
  EXPECT_EQ(handler.GetCurrentStateName(), "CDisconnectedState");
  EXPECT_EQ(PublishedStates(), std::vector<int32_t>{0});
  EXPECT_EQ(handler.GetConnectionInfo().m_strStatusText, "Not Found");
  EXPECT_EQ(handler.m_nNullData, 1);
  bench.Run(8000);
  EXPECT_EQ(PublishedStates(), std::vector<int32_t>{0});  // the start-up timer fired once
}

TEST_F(J1939DeviceHandlerTest, AClaimOfTheDeviceMakesItConfigured) {
  FindDevice();
  EXPECT_EQ(handler.GetCurrentStateName(), "CConfiguredState");
  EXPECT_EQ(PublishedStates(), std::vector<int32_t>{3});
  const Info& info = handler.GetConnectionInfo();
  EXPECT_EQ(info.m_bCurrentAddress, 0x80);
  EXPECT_EQ((static_cast<uint64_t>(info.m_dwNAMEHigh) << 32) | info.m_dwNAMELow, Name(0));
  EXPECT_EQ(handler.GetDeviceNAME(), Name(0));
  EXPECT_TRUE(
      trace.Contains("Pitch: NAME database update is claimed - addr=0x80 - selfConfig=0x1 - industryGroup=0x3 - "
                     "vehicleSystemInst=0x0 - vehicleSystem=0x0 - function=0x81 - functionInst=0x0 - ecuInst=0x0 - "
                     "manufacturerCode=0x8b - idNum=5"));
  EXPECT_TRUE(
      trace.Contains("Pitch: eDeviceConfiguringStateEvent in state=CInitialState transitioning to CConfiguredState"));
}

TEST_F(J1939DeviceHandlerTest, ALostDeviceIsNotFoundWithItsAddressAndNAMEForgotten) {
  FindDevice();
  ClearPublished();
  J1939::NameFields other = J1939::SplitName(Name(0, 9));
  other.manufacturerCode = 140;  // another maker's device takes 0x80
  bench.ReceiveAddressClaim(0x80, J1939::MakeName(other));
  EXPECT_EQ(handler.GetCurrentStateName(), "CDisconnectedState");
  EXPECT_EQ(PublishedStates(), std::vector<int32_t>{0});
  const Info info = PublishedStates().empty() ? handler.GetConnectionInfo() : bench.m_handlers.m_infos.Messages()[0];
  EXPECT_EQ(info.m_bCurrentAddress, Info::kNoAddress);
  EXPECT_EQ(info.m_dwNAMELow, 0xFFFFFFFFu);
  EXPECT_EQ(info.m_dwNAMEHigh, 0xFFFFFFFFu);
}

TEST_F(J1939DeviceHandlerTest, FunctionInstanceMaskChoosesWhichDeviceIsBound) {
  EXPECT_FALSE(handler.IsNAMEAcceptable(Name(1)));
  EXPECT_TRUE(handler.IsNAMEAcceptable(Name(0)));
  J1939::NameFields fields = J1939::SplitName(Name(0));
  fields.ecuInstance = 5, fields.vehicleSystemInstance = 7, fields.identityNumber = 77;  // not compared
  EXPECT_TRUE(handler.IsNAMEAcceptable(J1939::MakeName(fields)));
  for (auto change :
       {&J1939::NameFields::function, &J1939::NameFields::vehicleSystem, &J1939::NameFields::industryGroup}) {
    J1939::NameFields wrong = J1939::SplitName(Name(0));
    wrong.*change += 1;
    EXPECT_FALSE(handler.IsNAMEAcceptable(J1939::MakeName(wrong)));
  }

  FindDevice(Name(1));  // function instance 1, refused with mask 1
  EXPECT_EQ(handler.GetCurrentStateName(), "CInitialState");
  handler.SetFunctionInstance(3);
  EXPECT_TRUE(trace.Contains("Pitch: changing function instance from 1 to 3"));
  EXPECT_EQ(handler.GetCurrentStateName(), "CInitialState");
  FindDevice(Name(1));
  EXPECT_EQ(handler.GetCurrentStateName(), "CConfiguredState");
  EXPECT_EQ(handler.GetConnectionInfo().m_bCurrentAddress, 0x80);
}

TEST_F(J1939DeviceHandlerTest, MuteSilencesAndUnmuteRestartsTheAddressClaim) {
  FindDevice();
  PublishDeviceCommand(eDeviceCommandMute);
  EXPECT_EQ(handler.GetCurrentStateName(), "CSilentState");
  PublishDeviceCommand(eDeviceCommandUnMute);
  EXPECT_EQ(handler.GetCurrentStateName(), "CInitialState");
  EXPECT_EQ(handler.GetStack().GetPeerAddress(), J1939::kNullAddress);  // must claim again
  FindDevice();
  EXPECT_EQ(handler.GetCurrentStateName(), "CConfiguredState");
  PublishDeviceCommand(static_cast<EDeviceCommandEvent>(2));  // other values are ignored
  EXPECT_EQ(handler.GetCurrentStateName(), "CConfiguredState");
}

TEST_F(J1939DeviceHandlerTest, AssumedPresentGoesToTrainingModeOnceUnlessOnlyAvailable) {
  for (int32_t expectation : {2, 1}) {
    SCOPED_TRACE(expectation);
    ClearPublished();
    trace.Clear();
    CTestHandler present(bench.m_controlBox, MakeInfo(expectation, true));
    present.OnDeviceEvent(eDeviceRestartEvent);
    bench.Run(100);
    present.OnDeviceEvent(eDeviceFailedEvent);
    present.OnDeviceEvent(eDeviceConfiguringStateEvent);
    if (expectation == 2) {
      EXPECT_EQ(present.GetCurrentStateName(), "CTrainingModeState");
      EXPECT_EQ(trace.Count("to CTrainingModeState"), 1u);
      EXPECT_EQ(PublishedStates(), std::vector<int32_t>{3});
    } else {
      EXPECT_EQ(present.GetCurrentStateName(), "CInitialState");
      EXPECT_TRUE(PublishedStates().empty());
    }
  }
}

TEST_F(J1939DeviceHandlerTest, ConflictLastsUntilAQuietPeriod) {
  struct Case {
    bool claimed;  // the device claims again during the second period
    int endEvent;
    int32_t publishedOnLeaving;
  };
  for (const Case c : {Case{true, 3, 1}, Case{false, 4, 0}}) {
    SCOPED_TRACE(c.claimed);
    FindDevice();
    ClearPublished();
    handler.OnNAMEConflict(Name(0, 6));
    ASSERT_EQ(handler.GetCurrentStateName(), "CConflictingState");
    EXPECT_TRUE(handler.GetConnectionInfo().m_bConflicting);
    EXPECT_EQ(handler.m_nNullData, 1);
    bench.Run(1500);
    handler.OnNAMEConflict(Name(0, 6));  // a second conflict at 1500 ms
    bench.Run(500);                      // 2000 ms: a new period begins
    ASSERT_EQ(handler.GetCurrentStateName(), "CConflictingState");
    if (c.claimed) handler.OnDeviceAddressChanged(true);
    bench.Run(1990);
    ASSERT_EQ(handler.GetCurrentStateName(), "CConflictingState");
    bench.Run(10);  // 4000 ms
    EXPECT_EQ(handler.GetCurrentStateName(), c.claimed ? "CConfiguredState" : "CDisconnectedState");
    EXPECT_TRUE(trace.Contains("Pitch: No longer conflicting"));
    const auto& records = bench.m_handlers.m_infos.Messages();
    ASSERT_GE(records.size(), 2u);
    EXPECT_TRUE(records[0].m_bConflicting);
    EXPECT_EQ(records[0].m_nConnectionState, 1);
    EXPECT_FALSE(records[1].m_bConflicting);
    EXPECT_EQ(records[1].m_nConnectionState, c.publishedOnLeaving);
    handler.m_nNullData = 0;
    handler.OnDeviceEvent(eDeviceRestartEvent);
    trace.Clear();
  }
}

TEST_F(J1939DeviceHandlerTest, ASecondDeviceOfTheKindAtTheBoundAddressIsAConflict) {
  FindDevice();
  bench.ReceiveAddressClaim(0x80, Name(0, 6));
  bench.Run(260);
  EXPECT_EQ(handler.GetCurrentStateName(), "CConflictingState");
  EXPECT_TRUE(trace.Contains("Pitch: Has a device conflict"));
}

TEST_F(J1939DeviceHandlerTest, TheDataWatchdogRestartsTheHandler) {
  FindDevice();
  handler.TransitionTo<CConfiguredExpectingDataState>(500u);
  bench.Run(400);
  bench.Receive(0x18FF0080, {0x01, 0x02});  // priority 6, PGN 0xFF00 from the device: restarts the timer
  bench.Run(490);
  EXPECT_EQ(handler.GetCurrentStateName(), "CConfiguredExpectingDataState");
  bench.Run(20);
  EXPECT_EQ(handler.GetCurrentStateName(), "CInitialState");

  handler.TransitionTo<CConfiguredExpectingDataState>(0u);  // 0 never expires
  bench.Run(10000);
  EXPECT_EQ(handler.GetCurrentStateName(), "CConfiguredExpectingDataState");
}

TEST_F(J1939DeviceHandlerTest, ConfigurationFailedKeepsAVersionRequirementShown) {
  Info& info = handler.GetMutableConnectionInfo();
  info.SetStateAndText(Info::eVersionNotAcceptable, "App. 2.29 required");
  handler.TransitionTo<CConfigFailedState>();
  EXPECT_TRUE(trace.Contains("ERROR - Pitch - Configuration failed"));
  EXPECT_EQ(info.m_nConnectionState, Info::eVersionNotAcceptable);
  EXPECT_EQ(info.m_strStatusText, "App. 2.29 required");
  EXPECT_TRUE(PublishedStates().empty());

  handler.TransitionTo<CConfiguredState>();
  handler.TransitionTo<CConfigFailedState>();
  EXPECT_EQ(info.m_strStatusText, "Configuration failed");
  EXPECT_EQ(PublishedStates(), (std::vector<int32_t>{3, 2}));
}

TEST_F(J1939DeviceHandlerTest, TheDisconnectedStateAnswersAnUpgradeOnceAndDropsIt) {
  auto request = std::make_shared<const CFirmwareUpgradeRequest>("a.s19", MakeInfo(), false);
  handler.SetCurrentRequest(request);
  PublishDeviceCommand(eDeviceCommandMute);  // ignored during an upgrade
  EXPECT_EQ(handler.GetCurrentStateName(), "CInitialState");
  handler.OnDeviceEvent(eDeviceLostEvent);
  handler.OnDeviceEvent(eDeviceRestartEvent);
  handler.OnDeviceEvent(eDeviceLostEvent);
  EXPECT_EQ(bench.m_handlers.m_responses.Get(), (std::vector<CResponseLog::Entry>{{request->GetId(), 1}}));
  EXPECT_FALSE(handler.GetCurrentRequest());
  PublishDeviceCommand(eDeviceCommandMute);  // heard again
  EXPECT_EQ(handler.GetCurrentStateName(), "CSilentState");
}

TEST_F(J1939DeviceHandlerTest, ManualRestartAnswersTheCurrentRequestAndRestarts) {
  FindDevice();
  auto request = std::make_shared<const CFirmwareUpgradeRequest>("a.s19", MakeInfo(), false);
  handler.SetCurrentRequest(request);
  PublishManualRestart();
  EXPECT_TRUE(trace.Contains("Pitch: CManualRestart ProcessMessage"));
  EXPECT_EQ(bench.m_handlers.m_responses.Get(), (std::vector<CResponseLog::Entry>{{request->GetId(), 1}}));
  EXPECT_FALSE(handler.GetCurrentRequest());
  EXPECT_EQ(handler.GetCurrentStateName(), "CInitialState");
  PublishManualRestart();  // without a request: only the restart
  EXPECT_EQ(bench.m_handlers.m_responses.Get().size(), 1u);
}

TEST_F(J1939DeviceHandlerTest, ARequestUpdateOfKind0Or1EndsTheUpgrade) {
  auto request = std::make_shared<const CFirmwareUpgradeRequest>("a.s19", MakeInfo(), false);
  auto other = std::make_shared<const CFirmwareUpgradeRequest>("b.s19", MakeInfo(), false);
  handler.SetCurrentRequest(request);
  handler.TransitionTo<CSilentState>();
  PublishRequestUpdate(0, other);    // another request
  PublishRequestUpdate(2, request);  // another kind
  Serve();
  EXPECT_EQ(handler.GetCurrentRequest(), request);
  EXPECT_EQ(handler.GetCurrentStateName(), "CSilentState");
  PublishRequestUpdate(1, request);
  Serve();
  EXPECT_FALSE(handler.GetCurrentRequest());
  EXPECT_EQ(handler.GetCurrentStateName(), "CInitialState");
  EXPECT_TRUE(bench.m_handlers.m_responses.Get().empty());
}

TEST_F(J1939DeviceHandlerTest, TheFaultHandlerSeesEveryMessageFirst) {
  CTestHandler withFaults(bench.m_controlBox, MakeInfo(), 1, new CJ1939ErrorHandler("Pitch", 20064, 0x80));
  FindDevice();
  withFaults.TransitionTo<CRecordingState>();
  CRecordingState::m_nSeen = 0;
  bench.Receive(0x18FFCD80, {0x85, 0x80, 0x80});  // PGN 0xFFCD from 0x80: code 5, kind 0x80, device 0x80
  EXPECT_EQ(CRecordingState::m_nSeen, 0);
  EXPECT_TRUE(trace.Contains("Pitch: reported fault code: 5; Pitch error detected"));
  bench.Receive(0x18FFCD80, {0x85, 0x20, 0x80});  // kind 0x20: no fault report
  EXPECT_EQ(CRecordingState::m_nSeen, 1);
  bench.Receive(0x18FF0080, {0x01});  // one byte: the recording state succeeds, which the base does not handle
  EXPECT_TRUE(trace.Contains("Pitch: Event 2 not handled in (anonymous namespace)::CRecordingState"));
}

TEST_F(J1939DeviceHandlerTest, SetExpectationStoresAndPublishesIt) {
  bench.m_handlers.m_infos.Clear();
  handler.SetExpectation(1);
  ASSERT_GE(bench.m_handlers.m_infos.Count(), 1u);
  EXPECT_EQ(bench.m_handlers.m_infos.Last()->m_nExpectation, 1);
  EXPECT_EQ(handler.GetConnectionInfo().m_nExpectation, 1);
}

TEST_F(J1939DeviceHandlerTest, AnExpectingDataStateWithoutATimeOutNeverExpires) {
  FindDevice();
  handler.TransitionTo<CConfiguredExpectingDataState>(0u);
  for (int i = 0; i < 40; ++i) {  // the device keeps talking, so its stack does not lose it
    bench.Receive(0x18FF0080, {0x00});
    bench.Run(500);
  }
  EXPECT_EQ(handler.GetCurrentStateName(), "CConfiguredExpectingDataState");
}

// Entering a configuring state shows "Configuring" only for a device whose state is not set yet.
TEST_F(J1939DeviceHandlerTest, ConfiguringIsShownOnlyFromNotFound) {
  handler.TransitionTo<CConfiguredState>();
  bench.m_handlers.m_infos.Clear();
  handler.TransitionTo<CConfiguringState>();
  EXPECT_TRUE(bench.m_handlers.m_infos.Messages().empty());
  EXPECT_EQ(handler.GetConnectionInfo().m_nConnectionState, 3);
  handler.TransitionTo<CInitialState>();
  EXPECT_TRUE(bench.m_handlers.m_infos.Messages().empty());  // the initial state does not publish
  EXPECT_EQ(handler.GetConnectionInfo().m_nConnectionState, 0);
  handler.TransitionTo<CConfiguringState>();
  EXPECT_EQ(bench.m_handlers.m_infos.States(), std::vector<int32_t>{1});
}

TEST_F(J1939DeviceHandlerTest, TheInitialStateForgetsTheReportedVersions) {
  handler.GetMutableConnectionInfo().SetSoftwareVersion({{0xFFFE, 2, 30}, {0xFFFE, 1, 0}});
  handler.TransitionTo<CInitialState>();
  EXPECT_EQ(handler.GetConnectionInfo().m_softwareVersions.m_application, CSoftwareVersion::UnknownTwoPart());
  EXPECT_EQ(handler.GetConnectionInfo().m_softwareVersions.m_loader, CSoftwareVersion::UnknownTwoPart());
}

}  // namespace
