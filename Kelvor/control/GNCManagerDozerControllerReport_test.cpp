// The controls indication a dozer manager sends a K7W3 machine controller at each control cycle,
// seen as frames on the virtual CAN bus: nothing before the controller has identified itself or
// without a controller, then the fields of each controls state byte for byte.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/control/GNCManagerDozer2DDualLift.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/valves/K7W3SoftwareID.h"
#include "devices/valves/MachineInterfaceDeviceHandler.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"

namespace {

using CLatestID = SubscribeMessage::GetLatest<CK7W3SoftwareID>;

class CTestDualLift : public CGNCManager_Dozer_2D_DualLift {
 public:
  using CGNCManager_Dozer_2D_DualLift::CGNCManager_Dozer_2D_DualLift;
  void SetInterlock(bool active) { m_bDeviationInterlock = active; }
  void SetMode(int mode) { m_nControlMode = mode; }
};

class DozerControllerReportTest : public ::testing::Test, public testing_dozer::CDozerManagerBench {
 protected:
  DozerControllerReportTest() {
    CLatestID::GetRecord() = {};
    SetSources(eGuidanceSourceLaser, eGuidanceSourceSonic);
    PutValveTable(4);
    PutValveTable(1);
    Controls().Allow(5, 5);
    UseController(true);
  }
  ~DozerControllerReportTest() override { CLatestID::GetRecord() = {}; }

  // The assembly with a K7W3 controller, or with no devices; a started manager on it.
  void UseController(bool controller) {
    m_pManager.reset();
    m_handlers.clear();
    CGNCDeviceFacts facts;
    facts.m_pSwitchInputs = std::make_shared<CFixedSwitchInputs>(false);
    m_pDevices = std::make_unique<CGNCDevices>(m_bench.m_controlBox, m_inner, m_handlers,
                                               controller ? CDeviceSet{{54, 20, 1, 23}} : CDeviceSet{}, facts);
    m_bench.Run(300);  // the display's address claim completes
    m_pManager = Make<CTestDualLift>();
    m_pManager->Start();
  }
  static void KeepIdentification(const std::string& text) {
    CLatestID::GetRecord().m_pMessage = std::make_shared<const CK7W3SoftwareID>(text);
  }
  // One control cycle 100 ms on; the indication frames it sent.
  std::vector<CCANFrame> Cycle() {
    m_clock.Advance(100);
    m_bench.TakeSent();
    m_pManager->RunControlCycle(GetCurrentTickCount());
    return m_bench.TakeSentWithPgn(CMachineInterfaceDeviceHandler::kIndicationPgn);
  }

  std::unique_ptr<CTestDualLift> m_pManager;
};

TEST_F(DozerControllerReportTest, NothingIsSentWithoutTheControllersIdentificationOrWithoutAController) {
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(Cycle().empty());  // a status is published meanwhile
  ASSERT_NE(m_inner.GetPositionStatusPublisher().GetLastPublished(), nullptr);
  KeepIdentification("GP_UI=0*");
  EXPECT_EQ(Cycle().size(), 1u);
  EXPECT_EQ(Cycle().size(), 1u);  // each cycle
  UseController(false);
  EXPECT_TRUE(Cycle().empty());
}

TEST_F(DozerControllerReportTest, TheFieldsOfEachControlsStateByteForByte) {
  store::CKeyID<int> method;
  ASSERT_TRUE(method.Find(store::GetAppSettings(), "Machine.GradeControlMethod"));
  method.SetValue(2, nullptr);
  struct Row {
    const char* what;
    int mode;
    bool interlock;
    BYTE engaged;     // controls mask of selector 4
    int positioning;  // sensor status 1 of the published status
    int vertical;     // its vertical accuracy class
    const char* identification;
    // byte 0 = machine kind | method << 2 | indicator << 4; byte 1 = setup flag
    uint8_t byte0, byte1;
  } const rows[] = {
      {"normal, a good vertical fix", 0, false, 0, 1, 4, "GP_UI=0*", 1 | 2 << 2 | 0 << 4, 0},
      {"normal, vertical class 3", 0, false, 0, 1, 3, "GP_UI=0*", 1 | 2 << 2 | 1 << 4, 0},
      {"normal, positioning status 2", 0, false, 0, 2, 5, "GP_UI=0*", 1 | 2 << 2 | 1 << 4, 0},
      {"a GP_UI controller", 0, false, 0, 1, 4, "VER=2*GP_UI=1*", 1 | 3 << 2 | 0 << 4, 0},
      {"automatics engaged", 0, true, 4, 2, 0, "GP_UI=0*", 1 | 2 << 2 | 1 << 4, 0},
      {"the deviation interlock", 0, true, 0, 1, 4, "GP_UI=0*", 1 | 2 << 2 | 2 << 4, 0},
      {"setup", 1, false, 0, 1, 4, "GP_UI=0*", 1 | 2 << 2 | 1 << 4, 0},
      {"valve speed test", 2, false, 0, 1, 4, "GP_UI=1*", 1 | 0 << 2 | 0 << 4, 1},
      {"valve calibration", 3, false, 0, 1, 4, "GP_UI=0*", 1 | 0 << 2 | 0 << 4, 1},
      {"benching with autos", 4, false, 0, 1, 4, "GP_UI=0*", 1 | 0 << 2 | 0 << 4, 1},
      {"benching without autos", 5, false, 0, 1, 4, "GP_UI=0*", 1 | 2 << 2 | 1 << 4, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    KeepIdentification(row.identification);
    m_pManager->SetMode(row.mode);
    m_pManager->SetInterlock(row.interlock);
    Controls().m_abMasks[4] = row.engaged;
    m_pManager->SetSensorStatus(1, row.positioning);
    m_pManager->SetVerticalAccuracy(row.vertical);
    m_inner.GetPositionStatusPublisher().ForcePublication();
    m_clock.Advance(CPositionStatusPublisher::kPeriodMs);  // the status is published in this cycle
    const std::vector<CCANFrame> frames = Cycle();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 0x18FFE5F6u);  // priority 6, PGN 65509 to everyone, from the display
    ASSERT_EQ(frames[0].length, 2);
    EXPECT_EQ(frames[0].data[0], row.byte0);
    EXPECT_EQ(frames[0].data[1], row.byte1);
  }
}

}  // namespace
