// The manager base on the test thread, which plays the I/O manager thread: grade beep classes,
// the large-deviation interlock and the off-grade warning, the control modes, the offset keys,
// the PID debug frames, the valve module check, the valve file path and the status publisher.

#include "Kelvor/control/GNCManagerBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/control/GNCStoreValveCal.h"
#include "Kelvor/control/testing/ManagerTestGround.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/PublishedMessages.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "SharedLib/toolkit/Beeper.h"
#include "devices/can/DebugCANFrame.h"
#include "devices/framework/ReceiverVerticalOffsetRequest.h"
#include "devices/framework/Request.h"
#include "devices/handlers/LiftRequests.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "devices/iomanager/IOManager.h"
#include "devices/iomanager/IOManagerGNC.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/MemoryCANPort.h"
#include "devices/valves/ValveModules.h"
#include "gnc/Engine.h"
#include "gnc/MachineDefinition.h"
#include "gnc/PIDController.h"
#include "gnc/SensorDataDeviation.h"
#include "gnc/SensorDataHub.h"
#include "host/mfc/String.h"

namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CAutoControlsEvent = CSimpleMessage<EAutoControlsEvent, unsigned int>;
using CGradeEvent = CSimpleMessage<EBeeperGradeEvent, unsigned int>;
constexpr double kNone = 1e308;

// Controls whose masks a test sets; it records the large-deviation input.
class CFakeControls : public CControlsStateInterface {
 public:
  void SetDesignState(int, DWORD) override {}
  void SetDataLoading(bool) override {}
  void OnGuidanceSettingsChanged() override {}
  void Reset() override {}
  BYTE GetControlsMask(int selector) const override { return selector >= 0 && selector < 6 ? m_abMasks[selector] : 0; }
  void SetLargeControlError(bool on) override { m_vecLargeError.push_back(on); }

  BYTE m_abMasks[6] = {};
  std::vector<bool> m_vecLargeError;
};

// Installs the fake controls for the I/O manager made after it.
struct CFakeControlsFactory {
  CFakeControlsFactory() {
    m_previous = SetControlsStateFactory([] { return std::make_unique<CFakeControls>(); });
  }
  ~CFakeControlsFactory() { SetControlsStateFactory(m_previous); }
  CControlsStateFactory m_previous;
};

class CTestManager : public CGNCManagerBase {
 public:
  using CGNCManagerBase::CGNCManagerBase;
  void Start() override {}
  DWORD GetCyclePeriodMs() const override { return 100; }
  void BindSensorData() override { m_vecCalls.push_back("bind"); }
  void SetAutoState(unsigned bits) override { m_vecCalls.push_back("auto " + std::to_string(bits)); }
  void OnControlModeChanged() override { m_vecCalls.push_back("mode changed"); }
  void RebuildEngine() override {
    m_vecCalls.push_back("rebuild");
    CGNCManagerBase::RebuildEngine();
  }
  void OnVerticalGuidanceChanged() override { m_vecCalls.push_back("guidance"); }
  void OnStatusPeriod(DWORD now) override { m_vecPeriods.push_back(now); }

  std::vector<std::string> m_vecCalls;
  std::vector<DWORD> m_vecPeriods;
};

// A latest-value record of the vertical guidance, as the program's store keeps it.
void KeepGuidance(std::shared_ptr<const CVerticalGuidanceParameters> guidance) {
  using Latest = KeepLatestMessage::GetLatest<CVerticalGuidanceParameters>;
  std::lock_guard<CCriticalSection> guard(Latest::GetLock());
  Latest::GetRecord().m_pMessage = std::move(guidance);
  Latest::GetRecord().m_dwTick = GetCurrentTickCount();
}

class GNCManagerBaseTest : public ::testing::Test, protected CManagerTestGround {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_pPort->Open());
    DeclareVerticalGuidanceSettingsKeys();
    CVerticalGuidanceSettings::ResetDisplaySettingsToDefaults(true);
    CGNCManagerServices services;
    services.beep = [this](int pattern) { m_vecBeeps.push_back(pattern); };
    services.debugFramesEnabled = [this] { return m_bDebugFrames; };
    m_previousServices = SetGNCManagerServices(services);
    m_pManager = std::make_unique<CTestManager>(m_inner, m_bench.m_controlBox, nullptr);
    m_pManager->m_vecCalls.clear();
  }
  void TearDown() override {
    m_pManager.reset();
    KeepGuidance(nullptr);
    SetGNCManagerServices(m_previousServices);
  }

  CFakeControls& Controls() { return *dynamic_cast<CFakeControls*>(m_inner.GetControls()); }
  void UIEvent(int event, unsigned parameter = 0) {
    m_pManager->ProcessMessage(
        std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), parameter}));
  }
  void Guidance(double left, double right) {
    auto guidance = std::make_shared<CVerticalGuidanceParameters>(nullptr, std::make_shared<CMachinePosition>(0), 0);
    guidance->m_dLeftCutFill = left;
    guidance->m_dRightCutFill = right;
    KeepGuidance(guidance);
  }
  std::vector<int> AutoEvents() const {
    std::vector<int> events;
    for (const auto& e : m_autoEvents.All()) events.push_back(static_cast<int>(e->m_Event));
    return events;
  }

  CFakeControlsFactory m_controlsFactory;
  CIOManagerGNC m_inner{m_pPort, false, 64, nullptr};
  CGNCManagerServices m_previousServices;
  std::vector<int> m_vecBeeps;
  bool m_bDebugFrames = false;
  CPublishedMessages<CAutoControlsEvent> m_autoEvents;
  std::unique_ptr<CTestManager> m_pManager;
};

TEST_F(GNCManagerBaseTest, TheWorseErrorIsTheOneFurtherFromGradeAndTheSecondWinsATie) {
  struct Case {
    double a, b, expected;
  };
  const Case cases[] = {
      {kNone, kNone, kNone}, {kNone, 0.02, 0.02},  {0.03, kNone, 0.03},
      {0.03, -0.05, -0.05},  {-0.05, 0.03, -0.05}, {0.04, -0.04, -0.04},  // tie: b
  };
  for (const Case& c : cases) EXPECT_EQ(m_pManager->SelectVerticalError(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST_F(GNCManagerBaseTest, GradeBeepClassesHoldTheirBoundsAtTheThresholdAndFourTimesIt) {
  const double t = m_pManager->GetOnGradeThreshold();
  ASSERT_GT(t, 0.0);
  struct Case {
    double error;
    int expected;
  };
  // 0 above grade, 1 on grade, 2 below grade, 3 silent; t and 4t belong to the outer classes.
  const Case cases[] = {
      {0.0, 1},    {t * 0.999, 1}, {-t * 0.999, 1}, {t, 2},     {-t, 0},    {4 * t, 2},
      {-4 * t, 0}, {4.001 * t, 3}, {-4.001 * t, 3}, {kNone, 3}, {t * 2, 2}, {-t * 2, 0},
  };
  CPublishedMessages<CGradeEvent> grades;
  for (const Case& c : cases) {
    const size_t before = grades.All().size();
    const int previous = m_pManager->GetGradeBeepClass();
    m_pManager->UpdateGradeBeep(c.error);
    EXPECT_EQ(m_pManager->GetGradeBeepClass(), c.expected) << c.error;
    // Published only when the class changes.
    EXPECT_EQ(grades.All().size(), before + (previous != c.expected ? 1 : 0)) << c.error;
    if (previous != c.expected) {
      EXPECT_EQ(static_cast<int>(grades.All().back()->m_Event), c.expected);
    }
  }
}

TEST_F(GNCManagerBaseTest, TheCycleTakesTheErrorFromFreshGuidanceOnly) {
  const double t = m_pManager->GetOnGradeThreshold();
  Guidance(kNone, 2 * t);
  m_pManager->RunControlCycle(GetCurrentTickCount());
  EXPECT_EQ(m_pManager->GetGradeBeepClass(), 2);
  EXPECT_EQ(m_pManager->GetCycleRan(), 1);
  m_clock.Advance(1000);  // a second old: stale, the error is absent
  m_pManager->RunControlCycle(GetCurrentTickCount());
  EXPECT_EQ(m_pManager->GetGradeBeepClass(), 3);
}

TEST_F(GNCManagerBaseTest, TheInterlockSetsBeyondTheMaximumAndAnAbsentErrorLeavesItSet) {
  const double limit = m_pManager->GetMaximumControlsDeviation();
  ASSERT_GT(limit, 0.0);
  Controls().m_abMasks[0] = 4;  // lift configured
  Controls().m_abMasks[3] = 4;  // and active
  m_pManager->UpdateDeviationInterlock(limit * 1.5);
  EXPECT_TRUE(m_pManager->IsDeviationInterlockActive());
  EXPECT_EQ(Controls().m_vecLargeError, (std::vector<bool>{true}));
  EXPECT_EQ(m_pManager->m_vecCalls, (std::vector<std::string>{"auto 4"}));
  EXPECT_EQ(AutoEvents(), (std::vector<int>{3}));

  // Stale or invalid guidance says nothing of the blade: the automatics stay held off, and no
  // off-grade warning comes from it however long it lasts.
  m_clock.Advance(5000);
  for (int i = 0; i < 3; ++i) m_pManager->UpdateDeviationInterlock(kNone);
  EXPECT_TRUE(m_pManager->IsDeviationInterlockActive());
  EXPECT_EQ(Controls().m_vecLargeError.size(), 1u);
  EXPECT_EQ(AutoEvents(), (std::vector<int>{3}));

  // Back within the on-grade threshold: cleared, and within again.
  m_pManager->UpdateDeviationInterlock(0.0);
  EXPECT_FALSE(m_pManager->IsDeviationInterlockActive());
  EXPECT_EQ(Controls().m_vecLargeError, (std::vector<bool>{true, false}));
  EXPECT_EQ(AutoEvents(), (std::vector<int>{3, 2, 4}));

  // Only lift (bit 2) and tilt or right lift (bit 0) count; the sideshift alone never interlocks.
  Controls().m_abMasks[0] = 2;
  m_pManager->UpdateDeviationInterlock(limit * 2);
  EXPECT_FALSE(m_pManager->IsDeviationInterlockActive());
}

TEST_F(GNCManagerBaseTest, TheOffGradeWarningComesOnceAfterMoreThanThreeSeconds) {
  const double t = m_pManager->GetOnGradeThreshold();
  Controls().m_abMasks[3] = 1;
  m_pManager->UpdateDeviationInterlock(2 * t);  // off grade from now
  EXPECT_TRUE(AutoEvents().empty());
  m_clock.Advance(3000);
  m_pManager->UpdateDeviationInterlock(2 * t);
  EXPECT_TRUE(AutoEvents().empty());  // exactly 3000 ms: not yet
  m_clock.Advance(1);
  m_pManager->UpdateDeviationInterlock(2 * t);
  m_clock.Advance(5000);
  m_pManager->UpdateDeviationInterlock(2 * t);
  EXPECT_EQ(AutoEvents(), (std::vector<int>{1}));  // once per off-grade period

  // Automatics off: the warning is withdrawn.
  Controls().m_abMasks[3] = 0;
  m_pManager->UpdateDeviationInterlock(2 * t);
  EXPECT_EQ(AutoEvents(), (std::vector<int>{1, 2, 2}));  // within again (no active axis), then the withdrawal
}

TEST_F(GNCManagerBaseTest, ModeEventsSetTheModeAndRebuildOnlyAroundTheValveSpeedTest) {
  struct Case {
    int event;
    unsigned parameter;
    int mode;
    const char* text;
    const char* then;
  };
  const Case cases[] = {
      {65, 0, 0, "Controls is in normal mode", "mode changed"},
      {66, 0, 1, "Controls is in setup mode", "mode changed"},
      {71, 0, 1, "Controls is in setup mode", "mode changed"},
      {70, 0, 3, "Controls is in valve calibration mode", "mode changed"},
      {72, 9, 4, "Controls is in benching mode (autos allowed)", "mode changed"},
      {73, 0, 5, "Controls is in benching mode (autos not allowed)", "mode changed"},
      {67, 0, 2, "Controls is in valve speed test mode", "rebuild"},
      {65, 0, 0, "Controls is in normal mode", "rebuild"},  // leaving the speed test rebuilds
      {65, 0, 0, "Controls is in normal mode", "mode changed"},
      {67, 0, 2, "Controls is in valve speed test mode", "rebuild"},
      {66, 0, 1, "Controls is in setup mode", "rebuild"},
  };
  for (const Case& c : cases) {
    m_pManager->m_vecCalls.clear();
    m_registry.Log().Clear();
    UIEvent(c.event, c.parameter);
    EXPECT_EQ(m_pManager->GetControlMode(), c.mode) << c.event;
    EXPECT_TRUE(m_registry.Log().Contains(c.text)) << c.event;
    ASSERT_FALSE(m_pManager->m_vecCalls.empty()) << c.event;
    EXPECT_EQ(m_pManager->m_vecCalls.front(), c.then) << c.event;
  }
  EXPECT_EQ(m_pManager->GetBenchingParameter(), 9);
  UIEvent(26);  // the active state bits go to SetAutoState
  EXPECT_EQ(m_pManager->m_vecCalls.back(), "auto 0");
}

TEST_F(GNCManagerBaseTest, OffsetKeysStepTheLaserOffsetsAndAskTheReceiversExceptInTheSpeedTest) {
  const CVerticalGuidanceSettings settings;
  settings.SetLeftSensorType(eGuidanceSourceLaser, nullptr);
  settings.SetRightSensorType(eGuidanceSourceLaser, nullptr);
  m_pManager->ProcessMessage(std::make_shared<const CIOManagerHeartbeat>());
  const double left = settings.GetLeftLaserLiftVerticalOffset();
  const double right = settings.GetRightLaserLiftVerticalOffset();
  const double step = CVerticalGuidanceSettings().GetVerticalOffsetIncrement();
  ASSERT_GT(step, 0.0);
  CPublishedMessages<CRequest> requests;

  UIEvent(67);  // valve speed test: the keys do nothing at all
  UIEvent(24, 5);
  UIEvent(25, 5);
  EXPECT_TRUE(m_vecBeeps.empty());
  EXPECT_TRUE(requests.All().empty());
  EXPECT_DOUBLE_EQ(CVerticalGuidanceSettings().GetLeftLaserLiftVerticalOffset(), left);

  UIEvent(65);
  UIEvent(24, 4);  // raise the left side, which the default linked method links to the right
  EXPECT_EQ(m_vecBeeps, (std::vector<int>{CBeeper::eKeySwitch}));
  EXPECT_NEAR(CVerticalGuidanceSettings().GetLeftLaserLiftVerticalOffset(), left + step, 1e-9);
  EXPECT_NEAR(CVerticalGuidanceSettings().GetRightLaserLiftVerticalOffset(), right + step, 1e-9);
  ASSERT_EQ(requests.All().size(), 1u);
  const auto* offsets = dynamic_cast<const CReceiverVerticalOffsetRequest*>(requests.All()[0].get());
  ASSERT_NE(offsets, nullptr);
  EXPECT_EQ(offsets->GetType(), 62);
  EXPECT_NEAR(offsets->m_dFirstOffset, left + step, 1e-9);
  EXPECT_NEAR(offsets->m_dSecondOffset, right + step, 1e-9);
  EXPECT_EQ(m_pManager->m_vecCalls.back(), "guidance");

  // With an electric mast carrying the laser, the masts follow the offset themselves.
  m_registry.SetByte(ESection::eDimensions, regid::Dimensions::CurrentRightMastType, 1);
  UIEvent(25, 1);
  ASSERT_EQ(requests.All().size(), 2u);
  EXPECT_EQ(requests.All()[1]->GetType(), LiftRequest::kVerticalOffsetAtOnce);
  EXPECT_EQ(dynamic_cast<const CReceiverVerticalOffsetRequest*>(requests.All()[1].get()), nullptr);
}

TEST_F(GNCManagerBaseTest, PIDDebugRecordsBecomeThreeFramesByteForByteOnlyWhileTheSettingAllows) {
  CPublishedMessages<CDebugCANFrame_Internal> frames;
  GNC::CPIDDebugInfo record;
  record.m_nChannel = 1;               // not side 0: n = 2
  record.m_dError = 1.5;               // value 1
  record.m_dDerivative = -2.0;         // value 2
  record.m_dProportionalGain = 3.0;    // value 3 (not sent)
  record.m_dDerivativeGain = 0.25;     // value 4
  record.m_dProportionalTerm = 100.0;  // value 5
  record.m_dDerivativeTerm = -0.5;     // value 6
  record.m_dOutput = 0.1;              // value 7
  GNC::CSensorDataHub<GNC::CPIDDebugInfo>::Publish(record, GNC::kPIDDebugKey);
  EXPECT_TRUE(frames.All().empty());  // off until a settings refresh reads it on

  m_bDebugFrames = true;
  m_pManager->ProcessMessage(std::make_shared<const CIOManagerHeartbeat>());
  m_pManager->ProcessMessage(std::make_shared<const CIOManagerHeartbeat>());
  EXPECT_EQ(m_registry.Log().Count("PID debug frames enabled"), 1u);  // logged when it turns on
  GNC::CSensorDataHub<GNC::CPIDDebugInfo>::Publish(record, GNC::kPIDDebugKey);
  ASSERT_EQ(frames.All().size(), 3u);
  struct Expected {
    uint32_t id;
    uint8_t bytes[8];
  };
  const Expected expected[] = {
      // k = n + 4: 100.0f (0x42C80000), -0.5f (0xBF000000), little-endian
      {0x18FFFF06, {0x00, 0x00, 0xC8, 0x42, 0x00, 0x00, 0x00, 0xBF}},
      // k = n: 1.5f (0x3FC00000), 0.1f (0x3DCCCCCD)
      {0x18FFFF02, {0x00, 0x00, 0xC0, 0x3F, 0xCD, 0xCC, 0xCC, 0x3D}},
      // k = n + 2: -2.0f (0xC0000000), 0.25f (0x3E800000)
      {0x18FFFF04, {0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x80, 0x3E}},
  };
  for (size_t i = 0; i < 3; ++i) {
    const CCANFrame& frame = frames.All()[i]->GetFrame();
    EXPECT_EQ(frame.id, expected[i].id) << i;
    EXPECT_EQ(frame.extended, 1) << i;
    EXPECT_EQ(frame.length, 8) << i;
    EXPECT_EQ(std::memcmp(frame.data, expected[i].bytes, 8), 0) << i;
  }
  record.m_nChannel = 0;  // side 0: n = 1
  GNC::CSensorDataHub<GNC::CPIDDebugInfo>::Publish(record, GNC::kPIDDebugKey);
  ASSERT_EQ(frames.All().size(), 6u);
  EXPECT_EQ(frames.All()[3]->GetFrame().id, 0x18FFFF05u);
  EXPECT_EQ(frames.All()[4]->GetFrame().id, 0x18FFFF01u);
  EXPECT_EQ(frames.All()[5]->GetFrame().id, 0x18FFFF03u);

  m_bDebugFrames = false;  // turned off: nothing more after the next refresh
  m_pManager->ProcessMessage(std::make_shared<const CIOManagerHeartbeat>());
  GNC::CSensorDataHub<GNC::CPIDDebugInfo>::Publish(record, GNC::kPIDDebugKey);
  EXPECT_EQ(frames.All().size(), 6u);
}

TEST_F(GNCManagerBaseTest, AReplacedValveModuleWritesItsSerialLogsItsTablesAndRebuilds) {
  CDeviceHandlerConnectionInfo info;
  info.m_nSystemDevice = 11;  // a main valve module
  auto handler =
      std::make_unique<CGX735DeviceHandler>(m_bench.m_controlBox, 0, info, CValveModuleDeviceHandler::CChannelList{});
  CGX735DeviceHandler* module = handler.get();
  m_inner.GetDeviceHandlers().push_back(std::move(handler));
  const auto stored = [] {
    const CRegistryBlob blob = GetSectionKey(ESection::eControls)->GetBlob(regid::Controls::ValveModuleSerialNumber);
    return std::vector<BYTE>(blob.GetData(), blob.GetData() + blob.GetSize());
  };

  struct Case {
    unsigned id;
    std::vector<BYTE> serial;
    bool rebuilt;
    const char* why;
  };
  const Case cases[] = {
      {12, {1, 2, 3, 4}, false, "no handler of that identifier"},
      {11, {}, false, "the handler knows no serial"},
      {11, {1, 2, 3, 4}, true, "a new serial"},
      {11, {1, 2, 3, 4}, false, "the same serial again"},
  };
  for (const Case& c : cases) {
    module->SetValveModuleSerialNumber(c.serial);
    m_registry.Log().Clear();
    UIEvent(97, c.id);
    EXPECT_EQ(m_registry.Log().Contains("ReconstructManager called"), c.rebuilt) << c.why;
  }
  EXPECT_EQ(stored(), (std::vector<BYTE>{1, 2, 3, 4}));
}

TEST_F(GNCManagerBaseTest, AValveFileOutsideTheRootFolderIsRefusedWithoutARebuild) {
  CPublishedMessages<CUIEvent> results;
  const std::string root = GetRootFolder();
  for (const std::string& path :
       {std::string("..\\..\\etc\\passwd"), root + "\\..\\x.vcal", root + "\\_Storage Card\\..\\..\\x.vcal"}) {
    m_registry.Log().Clear();
    m_pManager->ProcessMessage(std::make_shared<const CTypeTaggedMessage<CValveCalibrationFileToLoadTagClass, CString>>(
        CTypeTaggedMessage<CValveCalibrationFileToLoadTagClass, CString>{CString(path.c_str())}));
    EXPECT_TRUE(m_registry.Log().Contains("not in the root folder")) << path;
    EXPECT_FALSE(m_registry.Log().Contains("ReconstructManager called")) << path;
  }
  ASSERT_EQ(results.All().size(), 3u);
  for (const auto& result : results.All()) {
    EXPECT_EQ(static_cast<int>(result->m_Event), 94);
    EXPECT_EQ(result->m_Param, static_cast<unsigned>(CGNCStoreValveCal::eUnreadable));
  }

  // A file of the root folder (where the store saves them) goes to the store, which reports it
  // missing, and the manager is rebuilt.
  m_registry.Log().Clear();
  m_pManager->ProcessMessage(std::make_shared<const CTypeTaggedMessage<CValveCalibrationFileToLoadTagClass, CString>>(
      CTypeTaggedMessage<CValveCalibrationFileToLoadTagClass, CString>{CString((root + "\\a.vcal").c_str())}));
  EXPECT_FALSE(m_registry.Log().Contains("not in the root folder"));
  EXPECT_TRUE(m_registry.Log().Contains("ReconstructManager called"));
}

TEST_F(GNCManagerBaseTest, StatusSlotsOutsideTheRecordAreIgnoredAndTheBuilderPublishesOnChange) {
  CPublishedMessages<CMachinePositionStatus> published;
  CPositionStatusPublisher& builder = m_pManager->GetStatusPublisher();
  const DWORD start = GetCurrentTickCount();
  m_clock.Advance(500);
  m_pManager->RunControlCycle(GetCurrentTickCount());  // first period: the first publication
  ASSERT_EQ(published.All().size(), 1u);
  EXPECT_EQ(m_pManager->m_vecPeriods, (std::vector<DWORD>{start + 500}));

  for (int index : {26, 27, -1}) m_pManager->SetSensorStatus(index, 5);
  EXPECT_FALSE(builder.IsChanged());
  m_clock.Advance(500);
  m_pManager->RunControlCycle(GetCurrentTickCount());
  EXPECT_EQ(published.All().size(), 1u);  // nothing changed: nothing published

  m_pManager->SetSensorStatus(ePosSensorRightLaser, 1);
  m_clock.Advance(499);
  m_pManager->RunControlCycle(GetCurrentTickCount());
  EXPECT_EQ(published.All().size(), 1u);  // not due yet
  m_clock.Advance(1);
  m_pManager->RunControlCycle(GetCurrentTickCount());
  ASSERT_EQ(published.All().size(), 2u);
  EXPECT_EQ(published.All().back()->GetSensorStatus(ePosSensorRightLaser), 1);

  // The right laser lost: its beep, once the change is published.
  m_pManager->SetSensorStatus(ePosSensorRightLaser, 3);
  m_clock.Advance(500);
  m_pManager->RunControlCycle(GetCurrentTickCount());
  EXPECT_EQ(m_vecBeeps, (std::vector<int>{CBeeper::eLaserReceiver}));

  // A forced publication goes out although nothing differs.
  m_pManager->ProcessMessage(
      std::make_shared<const CConfigurationChange>(CConfigurationChange{static_cast<EConfigurationChange>(18), 1}));
  m_clock.Advance(500);
  m_pManager->RunControlCycle(GetCurrentTickCount());
  EXPECT_EQ(published.All().size(), 4u);
}

TEST_F(GNCManagerBaseTest, AnEmptyDesignPlaneIsDroppedAndNoEngineIsBuiltWithoutBladeDimensions) {
  auto plane = std::make_shared<CDesignPlaneParameters>(1);
  plane->m_nResult = 2;
  m_pManager->ProcessMessage(std::shared_ptr<const CDesignPlaneParameters>(plane));
  m_pManager->ProcessMessage(std::make_shared<const CDesignPlaneParameters>(2));  // kind 0
  EXPECT_EQ(m_pManager->GetDesignPlaneParameters(), plane);

  m_pManager->RebuildEngine();  // status 0 is not 1 and there is no definition
  EXPECT_EQ(m_pManager->GetEngine(), nullptr);
  EXPECT_FALSE(m_pManager->CheckCycleTiming());
}

TEST_F(GNCManagerBaseTest, LostSensorsBeepByKindAndTheRightLiftSensorFirst) {
  struct Case {
    int mastSensor;  // 2 one antenna, 3 total-station target, 4 masts
    int leftSource, rightSource;
    std::vector<std::pair<int, int>> before, after;  // (slot, status)
    std::vector<int> beeps;
    const char* why;
  };
  const Case cases[] = {
      {2, 0, 0, {{1, 1}}, {{1, 48}}, {CBeeper::eGPSAccuracy}, "GNSS accuracy lost"},
      {2, 0, 0, {{1, 47}}, {{1, 43}}, {CBeeper::eGPSAccuracy}, "GNSS from 47 to 43"},
      {2, 0, 0, {{1, 2}}, {{1, 48}}, {}, "GNSS already faulty"},
      {3, 0, 0, {{1, 36}}, {{1, 1}}, {CBeeper::eTargetTracking}, "target tracking changes"},
      {4, 3, 3, {{8, 1}, {9, 1}}, {{8, 3}, {9, 3}}, {CBeeper::eLaserReceiver}, "both lost: one beep"},
      {4, 4, 4, {{10, 1}}, {{10, 5}}, {CBeeper::eSonicTracer}, "left sonic lost"},
      {4, 4, 3, {{9, 1}}, {{9, 2}}, {}, "status 2 is no loss"},
  };
  for (const Case& c : cases) {
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, c.mastSensor);
    RecreateMachine();
    const CVerticalGuidanceSettings settings;
    settings.SetLeftSensorType(c.leftSource, nullptr);
    settings.SetRightSensorType(c.rightSource, nullptr);
    m_pManager->ProcessMessage(std::make_shared<const CIOManagerHeartbeat>());
    CMachinePositionStatus previous, current;
    for (const auto& [slot, status] : c.before) previous.SetSensorStatus(slot, status);
    for (const auto& [slot, status] : c.after) current.SetSensorStatus(slot, status);
    m_vecBeeps.clear();
    m_pManager->OnPositionStatusChanged(previous, current);
    EXPECT_EQ(m_vecBeeps, c.beeps) << c.why;
  }
}

TEST_F(GNCManagerBaseTest, ReinitialisingLogsTheTablesOfTheConfiguredValvesInOrder) {
  Controls().m_abMasks[0] = 7;
  UIEvent(96);
  EXPECT_EQ(m_pManager->m_vecCalls.front(), "bind");
  const std::vector<std::string> lines = m_registry.Log().Matching("no valve calibration is present");
  ASSERT_EQ(lines.size(), 3u);  // none stored in a fresh registry: each mask says so, 4, 1, 2
  EXPECT_NE(lines[0].find("on 4 "), std::string::npos);
  EXPECT_NE(lines[1].find("on 1 "), std::string::npos);
  EXPECT_NE(lines[2].find("on 2 "), std::string::npos);
}

// A definition whose pipeline builds (empty) or fails, as told.
class CTestDefinition : public GNC::CMachineDefinition {
 public:
  explicit CTestDefinition(bool builds) : m_bBuilds(builds) {}
  std::unique_ptr<GNC::CMachineDefinition> Clone() const override {
    return std::make_unique<CTestDefinition>(m_bBuilds);
  }
  bool CreateComponents(GNC::CEngine&, GNC::CPipeline&) override { return m_bBuilds; }
  bool m_bBuilds;
};

class CManagerWithDefinition : public CTestManager {
 public:
  using CTestManager::CTestManager;
  void SetDefinition(bool builds) { m_pMachineDefinition = std::make_unique<CTestDefinition>(builds); }
};

TEST_F(GNCManagerBaseTest, AnEngineIsBuiltOnlyWithCompleteBladeDimensionsAndTheFocusIsPublished) {
  m_pManager.reset();
  auto manager = std::make_unique<CManagerWithDefinition>(m_inner, m_bench.m_controlBox, nullptr);
  manager->SetDefinition(true);
  struct Case {
    int dimensions;  // sensor status 0
    int focus;       // BladeFocus
    bool engine;
    int tip;  // on the focus hub
  };
  const Case cases[] = {
      {1, 0, true, GNC::eFocusTipLeft},
      {1, 1, true, GNC::eFocusTipRight},
      {1, 2, true, GNC::eFocusTipBoth},
      {10, 0, false, GNC::eFocusTipLeft},
  };
  for (const Case& c : cases) {
    manager->SetSensorStatus(ePosSensorRegistry, c.dimensions);
    m_registry.SetByte(ESection::eNavigation, regid::Navigation::BladeFocus, c.focus);
    manager->ProcessMessage(std::make_shared<const CConfigurationChange>(
        CConfigurationChange{static_cast<EConfigurationChange>(0), 0}));  // focus change: re-read, reinitialise
    ASSERT_EQ(manager->GetEngine() != nullptr, c.engine) << c.dimensions;
    if (c.engine) {
      EXPECT_TRUE(manager->GetEngine()->IsInitialised());
    }
    const GNC::CFocusTip* tip = GNC::FocusTipNotification::Latest(GNC::kFocusTipKey);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->m_nTip, c.tip) << c.focus;
  }
  EXPECT_TRUE(m_registry.Log().Contains("GNC Components"));  // the engine's log reaches the program log
  manager->SetDefinition(false);  // a definition that cannot build leaves an engine that drives nothing
  manager->SetSensorStatus(ePosSensorRegistry, 1);
  manager->RebuildEngine();
  ASSERT_NE(manager->GetEngine(), nullptr);
  EXPECT_FALSE(manager->GetEngine()->IsInitialised());
}

TEST_F(GNCManagerBaseTest, ConfigurationChangesReachTheirOperations) {
  struct Case {
    unsigned change;
    unsigned parameter;
    std::vector<std::string> calls;
    bool reconstructs;
  };
  const Case cases[] = {
      {0, 0, {"bind", "rebuild", "auto 0", "guidance"}, false},
      {1, 0, {}, true},
      {10, 0, {}, true},
      {12, 0, {"rebuild", "auto 0", "guidance"}, false},
      {18, 0, {"bind", "rebuild", "auto 0", "guidance"}, false},
      {18, 1, {"guidance"}, false},
      {18, 2, {"guidance"}, false},
      {79, 0, {"rebuild", "auto 0", "guidance"}, false},
      {5, 0, {}, false},
  };
  for (const Case& c : cases) {
    m_pManager->m_vecCalls.clear();
    m_registry.Log().Clear();
    m_pManager->ProcessMessage(std::make_shared<const CConfigurationChange>(
        CConfigurationChange{static_cast<EConfigurationChange>(c.change), c.parameter}));
    EXPECT_EQ(m_pManager->m_vecCalls, c.calls) << c.change << "/" << c.parameter;
    EXPECT_EQ(m_registry.Log().Contains("ReconstructManager called"), c.reconstructs) << c.change;
  }
}

}  // namespace

TEST_F(GNCManagerBaseTest, TheInterlockLimitIsTheControlsSettingReadWhenTheManagerIsMade) {
  WriteDouble(ESection::eControls, regid::Controls::MaximumControlsDeviationA_12May2006, 0.35, eLogNever);
  CTestManager manager(m_inner, m_bench.m_controlBox, nullptr);
  Controls().m_abMasks[0] = 4;
  Controls().m_abMasks[3] = 4;
  manager.UpdateDeviationInterlock(-0.34);
  EXPECT_FALSE(manager.IsDeviationInterlockActive());
  manager.UpdateDeviationInterlock(-0.36);
  EXPECT_TRUE(manager.IsDeviationInterlockActive());
}

TEST_F(GNCManagerBaseTest, EngineEventsReachTheLogAtTheLevelOfTheirType) {
  m_pManager->OnEngineLog(1, "engine event one");
  m_pManager->OnEngineLog(2, "engine event two");
  m_pManager->OnEngineLog(7, "engine event seven");
  const auto line = [this](const char* text) {
    const std::vector<std::string> lines = m_registry.Log().Matching(text);
    return lines.empty() ? std::string() : lines.front();
  };
  EXPECT_NE(line("engine event one").find("ERROR -"), std::string::npos) << line("engine event one");
  EXPECT_NE(line("engine event two").find("WARNING -"), std::string::npos) << line("engine event two");
  const std::string info = line("engine event seven");
  EXPECT_FALSE(info.empty());
  EXPECT_EQ(info.find("ERROR"), std::string::npos) << info;
  EXPECT_EQ(info.find("WARNING"), std::string::npos) << info;
}
