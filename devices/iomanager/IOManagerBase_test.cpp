// The inner managers' base: the design state it gives the controls state manager, the device
// records it collects, and the system messages it turns into actions on the router. The test
// thread plays the I/O manager thread (the I/O manager's thread is never started).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/testing/BusTestTypes.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "devices/can/DebugCANFrame.h"
#include "devices/iomanager/IOManager.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/testing/MemoryCANPort.h"
#include "devices/testing/TestFrames.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/testing/SettingsTestSupport.h"

namespace {

using CBufferingMessage = CSimpleMessage<std::shared_ptr<CCANFrameBuffer>, ECANBufferingEvent>;

// Records what the base tells the controls state manager, one text a call.
class CControlsRecorder : public CControlsStateInterface {
 public:
  void SetDesignState(int state, DWORD tick) override {
    m_calls.push_back("state " + std::to_string(state) + " at " + std::to_string(tick));
  }
  void SetDataLoading(bool loading) override { m_calls.push_back(loading ? "loading" : "loaded"); }
  void OnGuidanceSettingsChanged() override { m_calls.push_back("guidance"); }
  void Reset() override { m_calls.push_back("reset"); }
  std::vector<std::string> m_calls;
};

CDeviceHandlerConnectionInfo Record(int32_t systemDevice, const char* name) {
  CDeviceHandlerConnectionInfo info;
  info.m_nSystemDevice = systemDevice;
  info.m_strSystemDeviceName = name;
  return info;
}

class CTestManager : public CIOManagerBase {
 public:
  explicit CTestManager(std::shared_ptr<HW::CCAN_PortBase> port) : CIOManagerBase(std::move(port), 16) {}
  std::string GetName() const override { return "Test"; }
  void RunEpoch(CIOManagerModuleInterface&) override {}
  void Start() override {}
  void Stop() override {}
  CControlsStateInterface* GetControlsStateManager() override { return &m_controls; }
  const CDeviceHandlerConnectionInfo* GetControlBoxInfo() const override { return &m_controlBox; }
  size_t GetDeviceHandlerCount() const override { return m_handlers.size(); }
  const CDeviceHandlerConnectionInfo* GetDeviceHandlerInfo(size_t index) const override { return &m_handlers[index]; }
  BYTE ReadDesignModel() const override { return m_bModel; }

  CControlsRecorder m_controls;
  CDeviceHandlerConnectionInfo m_controlBox = Record(0, "ControlBox");
  std::vector<CDeviceHandlerConnectionInfo> m_handlers;
  BYTE m_bModel = 0;
};

// Keeps the beeper events the base passes on.
class CBeeperServices : public CIOManagerServices {
 public:
  void OnBeeperGradeEvent(const CSimpleMessage<EBeeperGradeEvent, unsigned int>& event) override {
    m_events.push_back("grade " + std::to_string(static_cast<int>(event.m_Event)));
  }
  void OnBeeperLaserCatcherEvent(const CSimpleMessage<EBeeperLaserCatcherEvent, unsigned int>& event) override {
    m_events.push_back("laser catcher " + std::to_string(static_cast<int>(event.m_Event)));
  }
  // The program reads the design plane; here the test says what it carries.
  bool ReadDesignPlaneState(const std::shared_ptr<const CDesignPlaneParameters>&, int* state, DWORD* tick) override {
    *state = m_nPlaneState;
    *tick = m_dwPlaneTick;
    return m_bPlaneReadable;
  }
  std::vector<std::string> m_events;
  bool m_bPlaneReadable = false;
  int m_nPlaneState = 0;
  DWORD m_dwPlaneTick = 0;
};

class IOManagerBaseTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_pPort->Open()); }
  // Serves everything queued to the manager, as the I/O manager thread would.
  void Serve() { m_ioManager.WaitAndProcessMessages(0); }

  std::shared_ptr<CBeeperServices> m_pServices = std::make_shared<CBeeperServices>();
  CIOManager m_ioManager{m_pServices};
  std::shared_ptr<testing_can::CMemoryCANPort> m_pPort = std::make_shared<testing_can::CMemoryCANPort>();
  std::unique_ptr<CTestManager> m_pManager = std::make_unique<CTestManager>(m_pPort);
};

TEST_F(IOManagerBaseTest, TheDesignPlaneStateBecomesTheControlsDesignState) {
  struct Step {
    int planeState;
    std::vector<std::string> calls;  // what the controls state manager is told
  };
  struct Case {
    const char* name;
    BYTE model;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"no design model: only a fudged design counts",
       0,
       {{0, {}}, {1, {}}, {2, {"state 2 at 7"}}, {3, {"state 0 at 7"}}}},
      {"design model",
       1,
       {{0, {}},  // 1, as configuration change 6 left it
        {1, {"state 2 at 7"}},
        {1, {}},  // a repeat
        {3, {"loading", "state 3 at 7"}},
        {3, {}},
        {2, {"loaded", "state 2 at 7"}},
        {4, {}},  // outside 0..3
        {-1, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_pManager = std::make_unique<CTestManager>(m_pPort);
    m_pManager->m_bModel = c.model;
    m_pManager->ProcessConfigurationChange(6);
    EXPECT_EQ(m_pManager->GetDesignState(), c.model ? 1 : 0);
    m_pManager->m_controls.m_calls.clear();
    for (const Step& step : c.steps) {
      m_pManager->OnDesignPlaneState(step.planeState, 7);
      EXPECT_EQ(m_pManager->m_controls.m_calls, step.calls) << "plane state " << step.planeState;
      m_pManager->m_controls.m_calls.clear();
    }
  }
}

// A design plane published on the bus gives its state to the controls state manager through the
// table above; one whose state cannot be read changes nothing.
TEST_F(IOManagerBaseTest, PublishedDesignPlanesReachTheControlsDesignState) {
  m_pManager->m_bModel = 1;
  m_pManager->ProcessConfigurationChange(6);
  m_pManager->m_controls.m_calls.clear();
  const auto publish = [&](bool readable, int state, DWORD tick) {
    m_pServices->m_bPlaneReadable = readable;
    m_pServices->m_nPlaneState = state;
    m_pServices->m_dwPlaneTick = tick;
    (new CMessage<CDesignPlaneParameters>(nullptr))->Publish();
    Serve();
  };
  publish(false, 1, 5);
  EXPECT_TRUE(m_pManager->m_controls.m_calls.empty());
  publish(true, 1, 9);  // on a 3D design
  EXPECT_EQ(m_pManager->m_controls.m_calls, std::vector<std::string>{"state 2 at 9"});
  publish(true, 3, 11);  // design data loading
  EXPECT_EQ(m_pManager->m_controls.m_calls, (std::vector<std::string>{"state 2 at 9", "loading", "state 3 at 11"}));
}

TEST_F(IOManagerBaseTest, ConfigurationChangesReachTheControlsStateManager) {
  m_pManager->OnDesignPlaneState(2, 5);
  m_pManager->m_controls.m_calls.clear();
  m_pManager->ProcessConfigurationChange(18);
  m_pManager->ProcessConfigurationChange(40);
  m_pManager->ProcessConfigurationChange(41);
  EXPECT_EQ(m_pManager->m_controls.m_calls, (std::vector<std::string>{"guidance", "reset"}));
  m_pManager->ProcessConfigurationChange(6);
  EXPECT_EQ(m_pManager->GetDesignState(), 0);
  ASSERT_EQ(m_pManager->m_controls.m_calls.size(), 4u);
  EXPECT_EQ(m_pManager->m_controls.m_calls[2].rfind("state 0 at ", 0), 0u);
  EXPECT_EQ(m_pManager->m_controls.m_calls[3], "loaded");
}

TEST_F(IOManagerBaseTest, DeviceRecordsComeFromTheControlBoxAndTheHandlersInListOrder) {
  m_pManager->m_handlers = {Record(49, "first mast"), Record(51, "laser"), Record(49, "second mast")};
  ASSERT_NE(m_pManager->GetDeviceInfo(49), nullptr);
  EXPECT_EQ(m_pManager->GetDeviceInfo(49)->m_strSystemDeviceName, "second mast") << "the last match wins";
  EXPECT_EQ(m_pManager->GetDeviceInfo(52), nullptr);

  std::vector<CDeviceHandlerConnectionInfo> records{Record(1, "stale")};
  EXPECT_EQ(m_pManager->GetAllDeviceInfo(&records), 3u);
  std::vector<std::string> names;
  for (const auto& record : records) names.push_back(record.m_strSystemDeviceName);
  EXPECT_EQ(names, (std::vector<std::string>{"ControlBox", "first mast", "laser", "second mast"}));
}

TEST_F(IOManagerBaseTest, SystemMessagesActOnTheRouterAndTheRecording) {
  CPublishedMessages<CBufferingMessage> answers;
  // Played back: handed to the router as received, and recorded.
  PublishAsync(MakePooled<CCANFrame>(testing_can::MakeFrame(0x18FF0001, {1, 2})));
  // Diagnostic traffic: sent on the port, and recorded as transmitted.
  PublishAsync(MakePooled<CDebugCANFrame_Internal>(testing_can::MakeFrame(0x18FF0002, {3})));
  Serve();
  ASSERT_EQ(m_pPort->Sent().size(), 1u);
  EXPECT_EQ(m_pPort->Sent()[0].id, 0x18FF0002u);
  ASSERT_EQ(m_pManager->GetFrameBuffer()->GetCount(), 2u);
  EXPECT_FALSE(m_pManager->GetFrameBuffer()->At(0).transmitted);
  EXPECT_TRUE(m_pManager->GetFrameBuffer()->At(1).transmitted);

  // A request for the recording is answered with event 0; the answer itself is not answered.
  PublishAsync(MakePooled<CBufferingMessage>(CBufferingMessage{nullptr, static_cast<ECANBufferingEvent>(1)}));
  Serve();
  ASSERT_EQ(answers.Messages().size(), 2u);
  EXPECT_EQ(answers.Messages()[1].m_Event, m_pManager->GetFrameBuffer());
  EXPECT_EQ(static_cast<int>(answers.Messages()[1].m_Param), 0);
  Serve();
  EXPECT_EQ(answers.Messages().size(), 2u);

  // The end of a system snapshot empties the recording; that of another notification does not.
  PublishAsync(MakePooled<CTrackedNotificationReplyMessage>(CTrackedNotificationReplyMessage{3, 0, 0}));
  Serve();
  EXPECT_EQ(m_pManager->GetFrameBuffer()->GetCount(), 2u);
  PublishAsync(MakePooled<CTrackedNotificationReplyMessage>(CTrackedNotificationReplyMessage{4, 0, 0}));
  Serve();
  EXPECT_EQ(m_pManager->GetFrameBuffer()->GetCount(), 0u);
}

TEST_F(IOManagerBaseTest, BeeperEventsGoToTheApplicationsBeeper) {
  using CGradeEvent = CSimpleMessage<EBeeperGradeEvent, unsigned int>;
  using CLaserCatcherEvent = CSimpleMessage<EBeeperLaserCatcherEvent, unsigned int>;
  PublishAsync(MakePooled<CGradeEvent>(CGradeEvent{static_cast<EBeeperGradeEvent>(1), 0}));
  PublishAsync(MakePooled<CLaserCatcherEvent>(CLaserCatcherEvent{static_cast<EBeeperLaserCatcherEvent>(2), 0}));
  Serve();
  EXPECT_EQ(m_pServices->m_events, (std::vector<std::string>{"grade 1", "laser catcher 2"}));

  // A manager that goes drops the beeper events queued for it and hears no more of them.
  PublishAsync(MakePooled<CLaserCatcherEvent>(CLaserCatcherEvent{static_cast<EBeeperLaserCatcherEvent>(3), 0}));
  m_pManager.reset();
  PublishAsync(MakePooled<CLaserCatcherEvent>(CLaserCatcherEvent{static_cast<EBeeperLaserCatcherEvent>(4), 0}));
  Serve();
  EXPECT_EQ(m_pServices->m_events, (std::vector<std::string>{"grade 1", "laser catcher 2"}));
}

// UI event 106 sizes the CAN recording from the settings: the large size when its parameter is 1.
TEST_F(IOManagerBaseTest, TheRecordingIsSizedFromTheSettings) {
  CTemporaryHive hive;
  CRegistry registry;
  registry.BuildSections(24, false);
  registry.ValidateEntries(false);
  SetApplicationRegistry(&registry);
  registry.GetCommonApplicationRegKey()->SetLong(regid::CommonApplication::CANRecordingBufferSize, 100, eLogNever);
  registry.GetCommonApplicationRegKey()->SetLong(regid::CommonApplication::CANRecordingBufferSizeLarge, 500, eLogNever);
  const auto event = [&](int value, unsigned parameter) {
    PublishAsync(MakePooled<CUIEventMessage>(CUIEventMessage{static_cast<ESimpleUIEvent>(value), parameter}));
    Serve();
    return m_pManager->GetFrameBuffer()->GetCapacity();
  };
  EXPECT_EQ(event(105, 1), 16u);
  EXPECT_EQ(event(106, 1), 500u);
  EXPECT_EQ(event(106, 0), 100u);
  EXPECT_EQ(event(106, 2), 100u);
  SetApplicationRegistry(nullptr);
}

TEST_F(IOManagerBaseTest, WithoutAPortTheBufferEventsAreIgnored) {
  CPublishedMessages<CBufferingMessage> answers;
  m_pManager = std::make_unique<CTestManager>(nullptr);
  PublishAsync(MakePooled<CBufferingMessage>(CBufferingMessage{nullptr, static_cast<ECANBufferingEvent>(1)}));
  PublishAsync(MakePooled<CUIEventMessage>(CUIEventMessage{static_cast<ESimpleUIEvent>(106), 1}));
  Serve();
  EXPECT_EQ(answers.Messages().size(), 1u) << "only the request itself";
  EXPECT_EQ(m_pManager->GetFrameBuffer()->GetCapacity(), 16u);
}

}  // namespace

TEST_F(IOManagerBaseTest, MuteAndUnmuteReachEveryLiveJ1939Stack) {
  using CDeviceCommand = CSimpleMessage<EDeviceCommandEvent, unsigned int>;
  const auto command = [this](unsigned value) {
    m_pManager->ProcessMessage(
        std::make_shared<const CDeviceCommand>(CDeviceCommand{static_cast<EDeviceCommandEvent>(value), 0}));
  };
  CJ1939_ControlBoxHandlerStack first(m_pManager->GetRouter(), 1, 0xF6, "", {});
  auto second =
      std::make_unique<CJ1939_ControlBoxHandlerStack>(m_pManager->GetRouter(), 2, 0xF7, "", CSoftwareVersionRecord{});
  command(0);
  EXPECT_TRUE(first.IsMuted());
  EXPECT_TRUE(second->IsMuted());
  second.reset();  // a stack that went is not called
  command(2);      // not a device command of the stacks
  EXPECT_TRUE(first.IsMuted());
  command(1);
  EXPECT_FALSE(first.IsMuted());
}
