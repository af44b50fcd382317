// The machine-control inner manager hands the blade control manager's position status to the real
// controls state manager at every status period: a steady good status keeps automatics, a status
// that turns unhealthy is refused at once and withdrawn when lost for more than 60 s, and a status
// the manager stops refreshing grows old and withdraws automatics. The design planes the manager
// hears set the controls state's design state the same way.

#include <gtest/gtest.h>

#include <memory>

#include "Kelvor/control/GNCManagerBase.h"
#include "Kelvor/control/testing/ManagerTestGround.h"
#include "NavigationEngineLib/guidance/DesignPlaneParameters.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/testing/FixedPositionStatusFacts.h"
#include "SharedLib/testing/TraceCapture.h"
#include "devices/iomanager/IOManagerGNC.h"
#include "gnc/controls/ControlsStateManager.h"
#include "settings/schema/CommonSections.h"

namespace {

constexpr BYTE kLeft = 4;

class CCyclingManager : public CGNCManagerBase {
 public:
  using CGNCManagerBase::CGNCManagerBase;
  void Start() override {}
  DWORD GetCyclePeriodMs() const override { return 100; }
  void BindSensorData() override {}
  void SetAutoState(unsigned) override {}
  void OnControlModeChanged() override {}
  void OnVerticalGuidanceChanged() override {}
};

// Installs real controls state managers, on a 3D-guided blade, for the I/O manager made after it.
struct CRealControlsFactory {
  CRealControlsFactory() {
    m_previous = SetControlsStateFactory([] {
      CControlsStateServices s;
      s.configuredValves = [] { return BYTE{kLeft}; };
      s.configAllowsAutos = [] { return true; };
      s.machineType = [] { return 23; };
      s.has3DCapability = [] { return false; };
      s.guidanceSource = [](int) { return 2; };
      s.guidanceMethod = [] { return 3; };
      s.now = [] { return GetCurrentTickCount(); };
      return std::make_unique<CControlsStateManager>(s);
    });
  }
  ~CRealControlsFactory() { SetControlsStateFactory(m_previous); }
  CControlsStateFactory m_previous;
};

class PositionStatusHandOffTest : public ::testing::Test, protected CManagerTestGround {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_pPort->Open());
    DeclareVerticalGuidanceSettingsKeys();
    CVerticalGuidanceSettings::ResetDisplaySettingsToDefaults(true);
    m_pManager = std::make_unique<CCyclingManager>(m_inner, m_bench.m_controlBox, nullptr);
    m_pControls = dynamic_cast<CControlsStateManager*>(m_inner.GetControls());
    ASSERT_NE(m_pControls, nullptr);
    m_pControls->DeviceStatusMonitor({});
    m_pControls->SetDesignState(2, GetCurrentTickCount());
  }
  // Runs the manager's control cycle every 100 ms for the time, with the controls state's checks.
  void Cycle(DWORD ms) {
    for (DWORD t = 0; t < ms; t += 100) {
      m_clock.Advance(100);
      m_pManager->RunControlCycle(GetCurrentTickCount());
      m_pControls->CheckAutoStillAllowed(GetCurrentTickCount());
    }
  }
  // Without the manager stepping the builder: only the controls state's checks.
  void Idle(DWORD ms) {
    for (DWORD t = 0; t < ms; t += 100) {
      m_clock.Advance(100);
      m_pControls->CheckAutoStillAllowed(GetCurrentTickCount());
    }
  }
  BYTE Active() const { return m_pControls->GetControlsMask(3); }
  void RequestAuto() { m_pControls->SetAutoRequest(kLeft, true, GetCurrentTickCount()); }

  CRealControlsFactory m_controlsFactory;
  CIOManagerGNC m_inner{m_pPort, false, 64, nullptr};
  std::unique_ptr<CCyclingManager> m_pManager;
  CControlsStateManager* m_pControls = nullptr;
};

TEST_F(PositionStatusHandOffTest, ASteadyGoodStatusStaysFreshAndKeepsAutomatics) {
  RequestAuto();
  EXPECT_EQ(Active(), 0) << "no status yet on a 3D-guided blade";
  Cycle(500);  // the first publication
  RequestAuto();
  ASSERT_EQ(Active(), kLeft);
  // Nothing changes for 70 s, so nothing more is published, yet the status stays fresh.
  Cycle(70000);
  EXPECT_EQ(Active(), kLeft);
  m_pControls->SetAutoRequest(kLeft, false, GetCurrentTickCount());
  RequestAuto();
  EXPECT_EQ(Active(), kLeft) << "a fresh request is still allowed";
}

// An unhealthy registry status, and a positioning fallen to Extended Low Accuracy (48) while
// automatics drive (the engine's drives stop on their own: those positions no longer reach it):
// the controls state refuses a new request at once, keeps the engaged automatics for the 60 s it
// allows a lost position and then withdraws them; good again, automatics come back only on a
// fresh request.
TEST_F(PositionStatusHandOffTest, AnUnhealthyStatusIsRefusedAtOnceAndWithdrawnAfterSixtySecondsLost) {
  CScopedPositionStatusFacts facts;  // a 3D machine: the positioning is in use
  ASSERT_TRUE(CMachinePositionStatus().IsSensorInUse(ePosSensorPositioning));
  struct Case {
    const char* what;
    int sensor;
    int status;
  } const cases[] = {{"registry", ePosSensorRegistry, 5}, {"Extended Low Accuracy", ePosSensorPositioning, 48}};
  m_pManager->SetSensorStatus(ePosSensorPositioning, 1);
  Cycle(500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_pControls->SetAutoRequest(kLeft, false, GetCurrentTickCount());
    RequestAuto();
    ASSERT_EQ(Active(), kLeft);
    m_pManager->SetSensorStatus(c.sensor, c.status);
    Cycle(500);  // published at the next period
    ASSERT_EQ(m_inner.GetPositionStatusPublisher().GetLastPublished()->GetSensorStatus(c.sensor), c.status);
    {
      CTraceCapture trace;
      m_pControls->SetAutoRequest(kLeft, false, GetCurrentTickCount());
      RequestAuto();
      EXPECT_EQ(Active(), 0);
      EXPECT_TRUE(trace.Contains("machine position status is not high accuracy"));
    }
    // Requested again while still good; then lost: the status handed at every period keeps the
    // time it was lost, so the 60 s count is not restarted.
    m_pManager->SetSensorStatus(c.sensor, 1);
    Cycle(500);
    m_pControls->SetAutoRequest(kLeft, false, GetCurrentTickCount());
    RequestAuto();
    ASSERT_EQ(Active(), kLeft);
    m_pManager->SetSensorStatus(c.sensor, c.status);
    Cycle(500);
    Cycle(59500);
    EXPECT_EQ(Active(), kLeft);
    {
      CTraceCapture trace;
      Cycle(1000);
      EXPECT_EQ(Active(), 0);
      EXPECT_TRUE(trace.Contains("lost high accuracy positions for more than 60 seconds"));
    }
    // Good again: nothing comes back by itself, a fresh request does.
    m_pManager->SetSensorStatus(c.sensor, 1);
    Cycle(1000);
    EXPECT_EQ(Active(), 0);
    m_pControls->SetAutoRequest(kLeft, false, GetCurrentTickCount());
    RequestAuto();
    EXPECT_EQ(Active(), kLeft);
  }
}

TEST_F(PositionStatusHandOffTest, AStatusNoLongerRefreshedGrowsOldAndWithdrawsAutomatics) {
  Cycle(70000);  // a good status unchanged for more than 60 s
  RequestAuto();
  ASSERT_EQ(Active(), kLeft);
  // The manager stops stepping the builder: the last status was given at the last period.
  Idle(1000);
  EXPECT_EQ(Active(), kLeft) << "1000 ms old is still fresh";
  CTraceCapture trace;
  Idle(100);
  EXPECT_EQ(Active(), 0);
  EXPECT_TRUE(trace.Contains("Downgrade to inactive requested"));
  m_pControls->SetAutoRequest(kLeft, false, GetCurrentTickCount());
  RequestAuto();
  EXPECT_EQ(Active(), 0);
  EXPECT_TRUE(trace.Contains("machine position status is not high accuracy"));
}

// The design planes the navigation publishes reach the controls state through the manager: on a
// design (or a plane built without one) automatics engage; off a loaded design a new request is
// refused at once and the engaged automatics go after the 60 s allowed off design; without a
// design loaded, off design withdraws them at once. Back on a design, a fresh request engages.
TEST_F(PositionStatusHandOffTest, TheDesignPlaneHeardByTheManagerSetsTheDesignState) {
  const auto plane = [this](int result) {
    auto record = std::make_shared<CDesignPlaneParameters>(GetCurrentTickCount());
    record->m_nResult = result;
    m_pManager->ProcessMessage(std::shared_ptr<const CDesignPlaneParameters>(record));
  };
  struct Case {
    const char* what;
    int model;
    int onDesign;     // the plane result that allows automatics under that model
    DWORD allowedMs;  // how long off design keeps the engaged automatics
    const char* withdrawn;
  } const cases[] = {
      {"a design loaded", 1, 1, 60000, "off design for more than 60 seconds"},
      {"no design loaded", 0, 2, 0, "no design"},
  };
  Cycle(500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_registry.SetByte(ESection::eNavigation, regid::Navigation::Model, c.model);
    m_inner.ProcessConfigurationChange(6);  // the machine positions restart off the design
    m_pControls->SetAutoRequest(kLeft, false, GetCurrentTickCount());
    RequestAuto();
    ASSERT_EQ(Active(), 0);
    plane(c.onDesign);
    RequestAuto();
    ASSERT_EQ(Active(), kLeft);
    Cycle(1000);
    {
      CTraceCapture trace;
      plane(0);
      if (c.allowedMs > 0) {
        Cycle(c.allowedMs - 500);
        EXPECT_EQ(Active(), kLeft);
        Cycle(1000);
      }
      EXPECT_EQ(Active(), 0);
      EXPECT_TRUE(trace.Contains(c.withdrawn));
    }
    m_pControls->SetAutoRequest(kLeft, false, GetCurrentTickCount());
    RequestAuto();
    EXPECT_EQ(Active(), 0) << "still off design";
    plane(c.onDesign);
    m_pControls->SetAutoRequest(kLeft, false, GetCurrentTickCount());
    RequestAuto();
    EXPECT_EQ(Active(), kLeft);
  }
}

}  // namespace
