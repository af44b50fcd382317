#include "Kelvor/position/PositionStatusServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/testing/GuidanceMethodForTest.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "settings/schema/MachineCodes.h"

namespace {

namespace App = regid::MachineApplication;

// A dozer with two GNSS receivers on a 3D system (system type 0), the program's services
// registered for the test's length.
class ProgramPositionStatusServicesTest : public ::testing::Test {
 protected:
  ProgramPositionStatusServicesTest() : m_registry(eDozer) {
    DeclareVerticalGuidanceSettingsKeys();
    m_method.emplace(CVerticalGuidanceSettings().GetVerticalGuidanceMethod());  // put back afterwards
    m_fakes.Machine().m_b3DSystem = true;                                       // the settings view reads the 3D method
    m_registry.SetByte(ESection::eMachineApplication, App::SystemType, 0);
    m_registry.SetByte(ESection::eMachineApplication, App::MastSensorType, 1);
    SetPositionStatusServices(m_pServices);
  }
  ~ProgramPositionStatusServicesTest() override { SetPositionStatusServices(nullptr); }

  static void SetMethodAndModel(int method, int model) {
    CVerticalGuidanceSettings().SetVerticalGuidanceMethod(method, nullptr);
    WriteByte(ESection::eNavigation, regid::Navigation::Model, static_cast<BYTE>(model), eLogNever);
  }

  CMachineTestRegistry m_registry;
  CRegisteredVerticalGuidanceFakes m_fakes;
  std::optional<CGuidanceMethodForTest> m_method;
  std::shared_ptr<CProgramPositionStatusServices> m_pServices = std::make_shared<CProgramPositionStatusServices>();
};

// The receivers count when the method is a 3D method or a design model is loaded, and then a
// receiver without data leaves the position no accuracy; the answers follow the settings as
// they change after the services were made.
TEST_F(ProgramPositionStatusServicesTest, ThePositioningSensorIsInUseWithA3DMethodOrADesignModel) {
  struct Case {
    const char* what;
    int method, model;
    bool inUse;
  } cases[] = {
      {"3D method, no design", 0, 0, true},      {"3D method, a plane loaded", 0, 3, true},
      {"the last 3D method", 6, 0, true},        {"cross slope, no design", 7, 0, false},
      {"cross slope, a TIN loaded", 7, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetMethodAndModel(c.method, c.model);
    EXPECT_EQ(GetPositionStatusFacts().m_nGuidanceMethod, c.method);
    EXPECT_EQ(GetPositionStatusFacts().m_bModelSetting, c.model != 0);
    CMachinePositionStatus status;
    EXPECT_EQ(status.IsSensorInUse(ePosSensorPositioning), c.inUse);
    // Machine orientation follows the positioning sensor on a machine with two receivers.
    EXPECT_EQ(status.IsSensorInUse(ePosSensorMachineOrientation), c.inUse);
    status.SetSensorStatus(ePosSensorPositioning, 3);  // "No Data"
    EXPECT_EQ(status.GetHorizontalAccuracy(), c.inUse ? 1 : 4);
    EXPECT_EQ(status.GetVerticalAccuracy(), c.inUse ? 1 : 6);
    EXPECT_EQ(status.AllowsGuidance(), !c.inUse);
  }
}

// A 2D system has no 3D positioning: a loaded design leaves the receivers out.
TEST_F(ProgramPositionStatusServicesTest, A2DSystemNeverUsesThePositioningSensor) {
  m_registry.SetByte(ESection::eMachineApplication, App::SystemType, 11);
  m_fakes.Machine().m_b3DSystem = false;
  m_pServices->Refresh();
  SetMethodAndModel(9, 3);
  CMachinePositionStatus status;
  EXPECT_FALSE(status.IsSensorInUse(ePosSensorPositioning));
  status.SetSensorStatus(ePosSensorPositioning, 3);
  EXPECT_EQ(status.GetHorizontalAccuracy(), 4);
}

// Each thread reads its own answer: another thread's question does not change the facts a
// thread holds, and both see the current settings.
TEST_F(ProgramPositionStatusServicesTest, ThreadsAskWithoutSharingTheirAnswers) {
  SetMethodAndModel(0, 0);
  const CPositionStatusFacts& mine = GetPositionStatusFacts();
  SetMethodAndModel(7, 0);
  int other = -1;
  std::thread([&other] { other = GetPositionStatusFacts().m_nGuidanceMethod; }).join();
  EXPECT_EQ(other, 7);
  EXPECT_EQ(mine.m_nGuidanceMethod, 0) << "held until this thread asks again";
  EXPECT_EQ(GetPositionStatusFacts().m_nGuidanceMethod, 7);
}

}  // namespace
