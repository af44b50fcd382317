// The I/O manager thread on the virtual CAN bus, with an inner manager of the test's own: the
// port it makes from the command line, activations and their hand-shake, frames read while idle,
// ports that are missing or fail to open, the inner-manager lock, and what happens when the
// thread does not answer.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "SharedLib/testing/BusTestTypes.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/testing/TestModule.h"
#include "SharedLib/testing/TraceCapture.h"
#include "SharedLib/threads/TrackedNotification.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/iomanager/IOManager.h"
#include "devices/j1939/ControlBoxStack.h"
#include "devices/testing/MemoryCANPort.h"
#include "devices/testing/VirtualCANPort.h"
#include "host/testing/InChildProcess.h"

namespace {

// What the test's inner managers did, shared by every activation of one test.
struct CInnerRecord {
  std::atomic<int> m_nBuilt{0};
  std::atomic<int> m_nStarted{0};
  std::atomic<int> m_nStopped{0};
  std::atomic<int> m_nEpochs{0};
  std::atomic<int> m_nChanges{0};
  std::mutex m_lock;
  std::vector<uint32_t> m_vecFrameIds;  // frames the router handed to the test's CAN client
  std::vector<CInnerManagerArguments> m_vecArguments;
  std::thread::id m_frameThread;
  CTestEvent* m_pConstructGate = nullptr;  // the constructor waits for it when set
  CTestEvent* m_pStopGate = nullptr;       // Stop waits for it when set
  bool m_bWithControlBoxStack = false;     // the inner managers have a control-box stack
  CTestEvent m_constructing;
  CTestEvent m_stopping;
};

class CTestInnerManager : public CIOManagerBase, public CCANPortRxClient {
 public:
  CTestInnerManager(const CInnerManagerArguments& arguments, CInnerRecord& record)
      : CIOManagerBase(arguments.m_pPort, arguments.m_nRecordingCapacity), m_record(record) {
    m_record.m_constructing.Set();
    if (m_record.m_pConstructGate) m_record.m_pConstructGate->Wait(INFINITE);
    if (m_record.m_bWithControlBoxStack)
      m_pStack = std::make_shared<CJ1939_ControlBoxHandlerStack>(GetRouter(), 2, 0xF7, "", CSoftwareVersionRecord{});
    m_bReady = true;
  }
  ~CTestInnerManager() override { m_bReady = false; }
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> GetControlBoxStack() override { return m_pStack; }
  std::string GetName() const override { return "TestIOManager"; }
  void RunEpoch(CIOManagerModuleInterface& module) override {
    ++m_record.m_nEpochs;
    module.WaitForEvents(100);
  }
  void Start() override {
    ++m_record.m_nStarted;
    GetRouter()->AddClient(this);
  }
  void Stop() override {
    m_record.m_stopping.Set();
    if (m_record.m_pStopGate) m_record.m_pStopGate->Wait(INFINITE);
    m_bReady = false;
    GetRouter()->RemoveClient(this);
    ++m_record.m_nStopped;
  }
  void OnFrameReceived(const CCANFrame& frame) override {
    std::lock_guard<std::mutex> guard(m_record.m_lock);
    m_record.m_vecFrameIds.push_back(frame.id);
    m_record.m_frameThread = std::this_thread::get_id();
  }
  void OnPortStatus(const CCANPortStatus&) override {}
  void ProcessConfigurationChange(int change) override {
    CIOManagerBase::ProcessConfigurationChange(change);
    ++m_record.m_nChanges;
  }
  std::atomic<bool> m_bReady{false};

 private:
  CInnerRecord& m_record;
  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_pStack;
};

class CTestServices : public CIOManagerServices {
 public:
  explicit CTestServices(CInnerRecord& record) : m_record(record) {}
  int ReadMachineType() override { return m_nMachineType; }
  bool IsTindrellEnabled() override { return false; }
  bool IsSimulation() override { return false; }
  bool IsSimulatorInput() override { return false; }
  int GetGPSCommPort() override { return -1; }
  std::unique_ptr<CIOManagerBase> CreateInnerManager(const CInnerManagerArguments& arguments) override {
    {
      std::lock_guard<std::mutex> guard(m_record.m_lock);
      m_record.m_vecArguments.push_back(arguments);
    }
    ++m_record.m_nBuilt;
    return std::make_unique<CTestInnerManager>(arguments, m_record);
  }
  // Design file messages are read by the program's design side; here the test answers.
  bool IsDesignAnnounced(const std::shared_ptr<const CDesignFileDetails>&) override {
    ++m_nDesignMessages;
    return m_bAnnouncesDesign;
  }
  std::atomic<int> m_nMachineType{23};
  std::atomic<bool> m_bAnnouncesDesign{false};
  std::atomic<int> m_nDesignMessages{0};

 private:
  CInnerRecord& m_record;
};

// The UI events published while it exists, by number.
class CUIEventRecorder {
 public:
  std::vector<int> Events() const {
    std::vector<int> events;
    for (const CUIEventMessage& message : m_messages.Messages()) events.push_back(static_cast<int>(message.m_Event));
    return events;
  }

 private:
  CPublishedMessages<CUIEventMessage> m_messages;
};

// A port whose adapter cannot be reached.
class CUnreachablePort : public testing_can::CMemoryCANPort {
 public:
  bool Open() override { return false; }
};

CCANFrame Frame(uint32_t id) {
  CCANFrame frame;
  frame.id = id;
  frame.length = 1;
  return frame;
}

class IOManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> s_bus{0};
    m_strBus = "iomanager" + std::to_string(++s_bus);
    m_pPort = std::make_shared<testing_can::CVirtualCANPort>(m_strBus, "display");
    m_peer = std::make_unique<testing_can::CVirtualCANPort>(m_strBus, "sensor");
    ASSERT_TRUE(m_peer->Open());
  }
  void TearDown() override {
    if (m_pManager) {
      if (m_bStarted) m_pManager->Stop();
      m_pManager->FreeCANPort();
      m_pManager.reset();
    }
    m_peer.reset();
  }

  // Makes the I/O manager over the test's port (or what the factory answers), initialises it
  // and starts its thread.
  void Make(CIOManager::CPortFactory factory = {}) {
    if (!factory) factory = [this](const HW::CCANPortDescription&) { return m_pPort; };
    m_pServices = std::make_shared<CTestServices>(m_record);
    m_pManager = std::make_unique<CIOManager>(m_pServices, factory);
    m_bInitialised = m_pManager->Initialise(CIOManagerCommandLine{});
    m_bStarted = true;
    ASSERT_TRUE(m_pManager->Start());
    ASSERT_TRUE(IsSignalled(m_pManager->GetReadyEvent(), 10000));
  }

  void Send(uint32_t id) {
    const CCANFrame frame = Frame(id);
    unsigned sent = 0;
    ASSERT_TRUE(m_peer->Transmit(&frame, 1, &sent));
  }
  std::vector<uint32_t> FrameIds() {
    std::lock_guard<std::mutex> guard(m_record.m_lock);
    return m_record.m_vecFrameIds;
  }

  CDrivenTickClock m_clock;
  std::string m_strBus;
  std::shared_ptr<testing_can::CVirtualCANPort> m_pPort;
  std::unique_ptr<testing_can::CVirtualCANPort> m_peer;
  CInnerRecord m_record;
  std::shared_ptr<CTestServices> m_pServices;
  std::unique_ptr<CIOManager> m_pManager;
  bool m_bInitialised = false;
  bool m_bStarted = false;
  CTestEvent m_start;
};

TEST(IOManagerPortDescription, FollowsTheCommandLine) {
  struct Case {
    const char* name;
    int adapter;
    bool virtualChannel;
    const char* server;
    bool simulation, simulatorInput;
    int kind, comPort;
  };
  const Case cases[] = {
      {"default Vector", 0, false, "", false, false, 0, -1},
      {"Vector virtual channel", 0, true, "", false, false, 0, -1},
      {"lawicel", 3, false, "", false, false, 3, -1},
      {"ixxat", 4, false, "", false, false, 4, -1},
      {"valuecan3", 5, false, "", false, false, 5, -1},
      {"unknown adapter", 7, false, "", false, false, 0, -1},
      {"server= beats the adapter", 4, false, "gateway", false, false, 2, -1},
      {"server= beats the simulation", 0, false, "gateway", true, true, 2, -1},
      {"jxo or memtest=: serial stream", 0, false, "", true, false, 1, -1},
      {"simulator input: the GNSS port", 5, false, "", true, true, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CIOManagerCommandLine commandLine;
    commandLine.m_nCANAdapter = c.adapter;
    commandLine.m_bVirtualCAN = c.virtualChannel;
    commandLine.m_strServer = c.server;
    commandLine.m_nServerPort = 2345;
    const HW::CCANPortDescription d = CIOManager::BuildPortDescription(commandLine, c.simulation, c.simulatorInput, 4);
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.channel, 0);
    EXPECT_EQ(d.useVirtualChannel, c.virtualChannel);
    EXPECT_EQ(d.comPort, c.comPort);
    if (c.kind == 2) {
      EXPECT_EQ(d.host, "gateway");
      EXPECT_EQ(d.ipPort, 2345);
    }
  }
}

TEST_F(IOManagerTest, AnActivationBuildsStartsAndRunsTheInnerManagerAndADeactivationTearsItDown) {
  Make();
  ASSERT_TRUE(m_bInitialised);
  EXPECT_EQ(CIOManager::GetInstance(), m_pManager.get());
  // Stop, the I/O manager's queue, the CAN receive event and the bus listener made with the port.
  EXPECT_EQ(m_pManager->GetProxyWaitSet().GetCount(), 4u);
  ASSERT_NE(m_pManager->GetBusListener(), nullptr);

  // Idle: frames are read from the port and dropped.
  Send(0x100);
  ASSERT_TRUE(Eventually([&] { return !IsSignalled(m_pPort->GetReceiveEvent()); }));
  EXPECT_EQ(m_pManager->GetIOManagerBase(), nullptr);
  m_pManager->ReleaseIOManagerBase();

  ASSERT_TRUE(m_pManager->Activate(m_start.m_handle));
  EXPECT_FALSE(IsSignalled(m_pManager->GetIdleEvent()));
  EXPECT_TRUE(IsSignalled(m_pManager->GetActiveEvent()));
  ASSERT_TRUE(Eventually([&] { return m_record.m_nBuilt == 1; }));
  EXPECT_EQ(m_record.m_nStarted, 0) << "waits for the shell's start event";
  EXPECT_EQ(m_pManager->GetPriorityLevel(), CIOManager::kRunningPriority);

  m_start.Set();
  ASSERT_TRUE(Eventually([&] { return m_record.m_nEpochs >= 1; }));
  EXPECT_EQ(m_record.m_nStarted, 1);
  const int epochs = m_record.m_nEpochs;
  // The thread may take the time for its next wait after the clock moved, so time keeps passing
  // until the next epoch runs.
  ASSERT_TRUE(Eventually([&] {
    m_clock.Advance(10);
    return m_record.m_nEpochs > epochs;
  }));

  // Frames reach the inner manager's router on the I/O manager thread.
  Send(0x200);
  Send(0x201);
  ASSERT_TRUE(Eventually([&] { return FrameIds().size() == 2; }));
  EXPECT_EQ(FrameIds(), (std::vector<uint32_t>{0x200, 0x201}));
  EXPECT_NE(m_record.m_frameThread, std::this_thread::get_id());
  CIOManagerBase* inner = m_pManager->GetIOManagerBase();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->GetName(), "TestIOManager");
  // The wait set: stop, the I/O manager's queue, the CAN receive event, then the subscribers.
  EXPECT_EQ(m_pManager->GetProxyWaitSet().IndexOf(inner), 4);
  EXPECT_EQ(inner->GetFrameBuffer()->GetCount(), 2u);
  m_pManager->ReleaseIOManagerBase();

  ASSERT_TRUE(m_pManager->Deactivate());
  EXPECT_TRUE(IsSignalled(m_pManager->GetIdleEvent()));
  EXPECT_FALSE(IsSignalled(m_pManager->GetActiveEvent()));
  EXPECT_EQ(m_record.m_nStopped, 1);
  EXPECT_EQ(m_pManager->GetPriorityLevel(), CIOManager::kIdlePriority);
  EXPECT_EQ(m_pManager->GetIOManagerBase(), nullptr);
  m_pManager->ReleaseIOManagerBase();
  Send(0x300);
  ASSERT_TRUE(Eventually([&] { return !IsSignalled(m_pPort->GetReceiveEvent()); }));
  EXPECT_EQ(FrameIds().size(), 2u);
}

TEST_F(IOManagerTest, TheMachineTypeChangedFlagAndTheKindOfInnerManagerFollowTheMachineType) {
  Make();
  m_start.Set();
  struct Step {
    int machineType;
    bool changed, machineControl;
  };
  // 23 is the type of the first activation's previous one; the flag starts set all the same.
  for (const Step& step : {Step{23, true, false}, Step{23, false, false}, Step{24, true, false}, Step{38, true, true},
                           Step{38, false, true}}) {
    m_pServices->m_nMachineType = step.machineType;
    ASSERT_TRUE(m_pManager->Activate(m_start.m_handle));
    ASSERT_TRUE(m_pManager->Deactivate());
  }
  ASSERT_EQ(m_record.m_vecArguments.size(), 5u);
  const bool changed[] = {true, false, true, true, false};
  const bool control[] = {false, false, false, true, true};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(m_record.m_vecArguments[i].m_bMachineTypeChanged, changed[i]) << i;
    EXPECT_EQ(m_record.m_vecArguments[i].m_bMachineControl, control[i]) << i;
    EXPECT_EQ(m_record.m_vecArguments[i].m_pPort, m_pPort);
    EXPECT_EQ(m_record.m_vecArguments[i].m_nRecordingCapacity, 20480u);
  }
  EXPECT_EQ(m_record.m_nStarted, 5);
  EXPECT_EQ(m_record.m_nStopped, 5);
}

TEST_F(IOManagerTest, ADeactivationBeforeTheStartEventStartsAndTearsDownWithoutAnEpoch) {
  Make();
  ASSERT_TRUE(m_pManager->Activate(m_start.m_handle));  // the start event never comes
  ASSERT_TRUE(Eventually([&] { return m_record.m_nBuilt == 1; }));
  ASSERT_TRUE(m_pManager->Deactivate());
  EXPECT_EQ(m_record.m_nStarted, 1);
  EXPECT_EQ(m_record.m_nEpochs, 0);
  EXPECT_EQ(m_record.m_nStopped, 1);
}

TEST_F(IOManagerTest, ConfigurationChangesReachTheInnerManagerWhileOneRuns) {
  Make();
  PublishAsync(MakeSimple<CConfigurationChange>(0));  // idle: nobody to hand it to
  ASSERT_TRUE(Eventually([&] { return m_pManager->GetQueueLength() == 0; }));
  m_start.Set();
  ASSERT_TRUE(m_pManager->Activate(m_start.m_handle));
  ASSERT_TRUE(Eventually([&] { return m_record.m_nEpochs >= 1; }));
  PublishAsync(MakePooled<CConfigurationChange>(CConfigurationChange{static_cast<EConfigurationChange>(6), 0}));
  ASSERT_TRUE(Eventually([&] { return m_record.m_nChanges == 1; }));
  EXPECT_EQ(m_pManager->GetPriorityLevel(), CIOManager::kRunningPriority);
  ASSERT_TRUE(m_pManager->Deactivate());
  PublishAsync(MakeSimple<CConfigurationChange>(0));
  ASSERT_TRUE(Eventually([&] { return m_pManager->GetQueueLength() == 0; }));
  ASSERT_TRUE(m_pManager->Activate(m_start.m_handle));
  ASSERT_TRUE(m_pManager->Deactivate());
  EXPECT_EQ(m_record.m_nChanges, 1);
}

// The load's configuration change 6 raises the priority only while an inner manager runs.
TEST_F(IOManagerTest, AConfigurationChange6WhileIdleLeavesTheIdlePriority) {
  Make();
  m_start.Set();
  ASSERT_TRUE(m_pManager->Activate(m_start.m_handle));
  ASSERT_TRUE(m_pManager->Deactivate());
  ASSERT_EQ(m_pManager->GetPriorityLevel(), CIOManager::kIdlePriority);
  PublishAsync(MakePooled<CConfigurationChange>(CConfigurationChange{static_cast<EConfigurationChange>(6), 0}));
  ASSERT_TRUE(Eventually([&] { return m_pManager->GetQueueLength() == 0; }));
  EXPECT_EQ(m_pManager->GetPriorityLevel(), CIOManager::kIdlePriority);
  EXPECT_EQ(m_pManager->GetThreadName(), "IOManager");
}

// While a design is announced the running thread asks for priority 250; a message that announces
// none (a deselection) leaves the priority, and the load's configuration change 6 asks for 101 again.
TEST_F(IOManagerTest, ADesignAnnouncementLowersThePriorityUntilTheDesignIsLoaded) {
  Make();
  m_start.Set();
  ASSERT_TRUE(m_pManager->Activate(m_start.m_handle));
  ASSERT_TRUE(Eventually([&] { return m_record.m_nEpochs >= 1; }));
  ASSERT_EQ(m_pManager->GetPriorityLevel(), 101);
  const auto announce = [&](bool design) {
    m_pServices->m_bAnnouncesDesign = design;
    const int heard = m_pServices->m_nDesignMessages;
    (new CMessage<CDesignFileDetails>(nullptr))->Publish();
    ASSERT_TRUE(Eventually([&] { return m_pServices->m_nDesignMessages == heard + 1; }));
  };
  announce(false);
  EXPECT_EQ(m_pManager->GetPriorityLevel(), 101) << "a deselection";
  announce(true);
  EXPECT_EQ(m_pManager->GetPriorityLevel(), 250);
  PublishAsync(MakePooled<CConfigurationChange>(CConfigurationChange{static_cast<EConfigurationChange>(6), 0}));
  ASSERT_TRUE(Eventually([&] { return m_record.m_nChanges == 1; }));
  EXPECT_EQ(m_pManager->GetPriorityLevel(), 101);
  ASSERT_TRUE(m_pManager->Deactivate());
}

// A tracked notification is answered whether an inner manager runs or not: idle (before the first
// activation, between two, at the stop) the I/O manager holds nothing that the notification asks
// about, and a notification it left unanswered would run into its time-out and report the I/O
// manager as silent.
TEST_F(IOManagerTest, ATrackedNotificationIsAnsweredWithOrWithoutAnInnerManager) {
  Make();
  m_start.Set();
  CPublishedMessages<CTrackedNotificationReplyMessage> replies;
  const auto answered = [&](LONG value) {
    auto notification = std::make_shared<CTrackedNotificationMessageData>(3, value);
    const size_t before = replies.Count();
    PublishTrackedNotification(notification, 10000);
    const auto reply = replies.WaitFor(before + 1);
    EXPECT_EQ(notification->GetPendingCount(), 0u);
    return reply && reply->m_lValue == value && reply->m_lStatus == CTrackedNotificationReplyMessage::kAllReplied;
  };
  EXPECT_TRUE(answered(1)) << "idle before the first activation";
  ASSERT_TRUE(m_pManager->Activate(m_start.m_handle));
  ASSERT_TRUE(Eventually([&] { return m_record.m_nEpochs >= 1; }));
  EXPECT_TRUE(answered(2)) << "while an inner manager runs";
  ASSERT_TRUE(m_pManager->Deactivate());
  EXPECT_TRUE(answered(3)) << "idle after a deactivation";
}

TEST_F(IOManagerTest, AnActivationWithoutAPortRunsNoEpochAndTheThreadLivesOn) {
  struct Case {
    const char* name;
    bool made;  // the factory made a port object (which then fails to open)
  };
  for (const Case c : {Case{"no port object", false}, Case{"open fails", true}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    m_record.m_nBuilt = m_record.m_nStarted = m_record.m_nStopped = m_record.m_nEpochs = 0;
    CTraceCapture trace(ETraceCaptureDebug::DebugLinesOn);
    CUIEventRecorder events;
    const bool made = c.made;
    Make([made](const HW::CCANPortDescription&) -> std::shared_ptr<HW::CCAN_PortBase> {
      return made ? std::make_shared<CUnreachablePort>() : nullptr;
    });
    EXPECT_FALSE(m_bInitialised);
    EXPECT_EQ(trace.Count("Error opening CAN port...exiting IOManager thread"), made ? 1u : 0u);
    EXPECT_EQ(events.Events(), made ? std::vector<int>{115} : std::vector<int>{});

    m_start.Set();
    ASSERT_TRUE(m_pManager->Activate(m_start.m_handle));
    ASSERT_TRUE(Eventually([&] { return IsSignalled(m_pManager->GetIdleEvent()); }));
    EXPECT_EQ(m_record.m_nBuilt, 1);
    EXPECT_EQ(m_record.m_nStarted, 1);
    EXPECT_EQ(m_record.m_nEpochs, 0);
    EXPECT_EQ(m_record.m_nStopped, 1);
    EXPECT_TRUE(trace.Contains("Error opening CAN port...exiting IOManager thread"));
    EXPECT_EQ(events.Events().back(), 115);
    ASSERT_TRUE(m_pManager->Deactivate());
    // The thread still answers.
    ASSERT_TRUE(m_pManager->Activate(m_start.m_handle));
    ASSERT_TRUE(m_pManager->Deactivate());
    EXPECT_EQ(m_record.m_nStopped, 2);
  }
}

TEST_F(IOManagerTest, TheBusListenerLivesWithThePortAndListensOnEachInnerManagersControlBoxStack) {
  m_record.m_bWithControlBoxStack = true;
  Make();
  CCanBusListener* listener = m_pManager->GetBusListener();
  ASSERT_NE(listener, nullptr);
  EXPECT_FALSE(listener->IsStartupPeriodRunning());
  ASSERT_TRUE(m_pManager->Activate(m_start.m_handle));
  ASSERT_TRUE(Eventually([&] { return m_record.m_nBuilt == 1; }));
  m_pManager->GetIOManagerBase();  // connected under the inner-manager lock as the manager is built
  EXPECT_TRUE(listener->IsStartupPeriodRunning());
  m_pManager->ReleaseIOManagerBase();
  ASSERT_TRUE(m_pManager->Deactivate());
  EXPECT_FALSE(listener->IsStartupPeriodRunning());  // let go of the stack before its manager went
  m_pManager->ReleaseCANPort();
  EXPECT_EQ(m_pManager->GetBusListener(), nullptr);
  ASSERT_TRUE(m_pManager->Activate(m_start.m_handle));
  EXPECT_NE(m_pManager->GetBusListener(), nullptr);  // made again with the reopened port
  ASSERT_TRUE(m_pManager->Deactivate());
}

TEST_F(IOManagerTest, ReleasingThePortBetweenActivationsClosesItAndTheNextActivationReopensIt) {
  CTraceCapture trace(ETraceCaptureDebug::DebugLinesOn);
  Make();
  m_start.Set();
  ASSERT_TRUE(m_pManager->Activate(m_start.m_handle));
  m_pManager->ReleaseCANPort();
  EXPECT_TRUE(trace.Contains("Shouldn't be releasing CAN port whilst IOManager is active"));
  EXPECT_TRUE(m_pManager->IsPortOpen());
  ASSERT_TRUE(m_pManager->Deactivate());

  m_pManager->ReleaseCANPort();
  EXPECT_FALSE(m_pManager->IsPortOpen());
  EXPECT_EQ(m_pPort->GetReceiveEvent(), nullptr);
  Send(0x400);  // nobody listens on the bus for the display now

  ASSERT_TRUE(m_pManager->Activate(m_start.m_handle));
  EXPECT_TRUE(m_pManager->IsPortOpen());
  EXPECT_EQ(m_pManager->GetPort(), m_pPort);
  ASSERT_TRUE(Eventually([&] { return m_record.m_nEpochs >= 1; }));
  Send(0x401);
  ASSERT_TRUE(Eventually([&] { return FrameIds().size() == 1; }));
  EXPECT_EQ(FrameIds(), std::vector<uint32_t>{0x401});
  ASSERT_TRUE(m_pManager->Deactivate());
}

TEST_F(IOManagerTest, ReadersNeverSeeAnInnerManagerThatIsBeingBuiltOrTornDown) {
  Make();
  CTestEvent constructGate, stopGate;
  m_record.m_pConstructGate = &constructGate;
  m_record.m_pStopGate = &stopGate;
  m_start.Set();

  ASSERT_TRUE(m_pManager->Activate(m_start.m_handle));  // returns while the thread builds
  ASSERT_TRUE(m_record.m_constructing.Wait());
  std::atomic<int> seen{-1};  // -1 not yet, 0 empty, 1 ready, 2 not ready
  std::thread reader([&] {
    auto* inner = static_cast<CTestInnerManager*>(m_pManager->GetIOManagerBase());
    seen = !inner ? 0 : inner->m_bReady ? 1 : 2;
    m_pManager->ReleaseIOManagerBase();
  });
  EXPECT_FALSE(Eventually([&] { return seen != -1; }, 50)) << "the reader waits for the lock";
  constructGate.Set();
  reader.join();
  EXPECT_EQ(seen, 1);

  std::thread deactivator([&] { m_pManager->Deactivate(); });
  ASSERT_TRUE(m_record.m_stopping.Wait());
  seen = -1;
  std::thread lateReader([&] {
    auto* inner = static_cast<CTestInnerManager*>(m_pManager->GetIOManagerBase());
    seen = !inner ? 0 : inner->m_bReady ? 1 : 2;
    m_pManager->ReleaseIOManagerBase();
  });
  EXPECT_FALSE(Eventually([&] { return seen != -1; }, 50));
  stopGate.Set();
  lateReader.join();
  deactivator.join();
  EXPECT_EQ(seen, 0);
}

TEST_F(IOManagerTest, ADeactivationThatTheThreadDoesNotAnswerEndsAfterTenSecondsAndParksTheThread) {
  // In a child process: the parked thread keeps what it holds (the inner manager and its lock)
  // for as long as the process lives.
  host::testing::ExpectPassesInChildProcess([&] {
    CTraceCapture trace(ETraceCaptureDebug::DebugLinesOn);
    CUIEventRecorder events;
    Make();
    CTestEvent stopGate;  // never set: the inner manager's Stop hangs
    m_record.m_pStopGate = &stopGate;
    m_start.Set();
    ASSERT_TRUE(m_pManager->Activate(m_start.m_handle));

    std::atomic<int> result{-1};
    std::thread deactivator([&] { result = m_pManager->Deactivate() ? 1 : 0; });
    ASSERT_TRUE(m_record.m_stopping.Wait());
    m_clock.Advance(9999);
    EXPECT_FALSE(Eventually([&] { return result != -1; }, 50));
    m_clock.Advance(1);
    deactivator.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(trace.Contains("CIOManager::Deactivate(): the I/O manager thread did not answer within 10000 ms"));
    EXPECT_EQ(events.Events(), std::vector<int>{116});
    // The thread is parked at its wait: set free, it does not finish the tear-down.
    stopGate.Set();
    EXPECT_FALSE(Eventually([&] { return m_record.m_nStopped > 0; }, 100));
    EXPECT_EQ(m_record.m_nStopped, 0);

    // Destroyed with its thread parked: said again, and the object goes without waiting for it.
    m_bStarted = false;
    m_pManager->FreeCANPort();
    m_pManager.reset();
    EXPECT_TRUE(trace.Contains("CIOManager: the I/O manager thread did not end - parked"));
    EXPECT_EQ(events.Events(), (std::vector<int>{116, 116}));
  });
}

}  // namespace
