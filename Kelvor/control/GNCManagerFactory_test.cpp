// The choice of blade control manager as one table, the factories' type identifiers, and the
// I/O manager re-creating its manager only when the factory's type changes.

#include "Kelvor/control/GNCManagerFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/iomanager/IOManager.h"
#include "devices/iomanager/IOManagerGNC.h"
#include "devices/testing/MemoryCANPort.h"

namespace {

using K = EGNCManagerKind;

// Builds a 2D case: the method, positioning and mast flags keep their false defaults.
CGNCManagerSelectionInputs Inputs(int type, int left = 0, int right = 0) {
  CGNCManagerSelectionInputs in;
  in.m_nMachineType = type;
  in.m_nLeftSensor = left;
  in.m_nRightSensor = right;
  return in;
}
// Sensor value 2 is neither laser nor sonic, so a 3D row can't get its result through the lift
// sensor rules.
CGNCManagerSelectionInputs ThreeD(int type, bool totalStation = false, bool laserSystem = false) {
  CGNCManagerSelectionInputs in = Inputs(type, 2, 2);
  in.m_b3DMethod = true;
  in.m_bTotalStation = totalStation;
  in.m_bLaserSystem = laserSystem;
  return in;
}
// Electric masts: configured (set) and fitted now, per side.
CGNCManagerSelectionInputs Masts(CGNCManagerSelectionInputs in, bool leftSet, bool rightSet, bool leftNow,
                                 bool rightNow) {
  // The record is taken by value, so a table row can wrap the result of Inputs directly.
  in.m_bLeftMastSetEM = leftSet;
  in.m_bRightMastSetEM = rightSet;
  in.m_bLeftMastNowEM = leftNow;
  in.m_bRightMastNowEM = rightNow;
  return in;
}

// These repeat the numbers used by the rules, whose own constants are local to their source file.
// kCrossSlope stands for any sensor that is not a lift sensor.
constexpr int kLaser = 3;
constexpr int kSonic = 4;
constexpr int kCrossSlope = 1;

// Each row feeds a hand-made record to the rules, so no settings, devices or I/O manager are
// involved. Many neighbouring rows differ in just one input, which shows what tips the choice.
TEST(GNCManagerSelection, EachMachineAndSensorSetGetsItsManager) {
  struct Case {
    int mode;
    CGNCManagerSelectionInputs in;
    K expected;
    const char* why;
  };
  // Machine types are written as plain numbers, so giving a type constant another value can show
  // up here as failing rows.
  const Case cases[] = {
      // The dozer family: 3D first, by its positioning.
      {1, ThreeD(23, true), K::eDozer3DTotalStation, "dozer, total station"},
      {1, ThreeD(23, true, true), K::eDozer3DTotalStation, "the total station wins over the laser system"},
      {1, ThreeD(29, false, true), K::eDozer3DLaser, "rubber-tyre dozer, laser system"},
      {1, ThreeD(26), K::eDozer3D, "scraper, 3D"},
      {4, ThreeD(34), K::eDozer3D, "generic is a dozer (also in the speed test mode)"},
      // 2D dozers by their lift sensors and masts.
      {1, Inputs(23, kLaser, kSonic), K::eDozer2DDualLift, "two lift sensors"},
      {1, Inputs(27, kSonic, kSonic), K::eDozer2DDualLift, "towed scraper, two sonics"},
      {1, Inputs(23, kLaser, kCrossSlope), K::eDozer2DKit, "one lift sensor and cross slope"},
      {1, Inputs(28, 0, 0), K::eDozer2DKit, "carry-all scraper without sensors"},
      {1, Masts(Inputs(23, kLaser, kLaser), true, true, true, false), K::eDozer2DDualLaserEM,
       "both masts configured electric, only the left fitted: the configured types decide"},
      {1, Masts(Inputs(23, kLaser, kLaser), true, false, true, false), K::eDozer2DSingleLaserEMDualLift,
       "only the left mast configured and fitted"},
      {1, Masts(Inputs(23, kSonic, kLaser), false, false, false, true), K::eDozer2DSingleLaserEMDualLift,
       "the right mast fitted with its laser"},
      {1, Masts(Inputs(23, kSonic, kLaser), false, false, true, false), K::eDozer2DDualLift,
       "the fitted mast's side has no laser"},
      {1, Masts(Inputs(23, kLaser, kCrossSlope), false, false, true, false), K::eDozer2DSingleLaserEMKit,
       "kit with the laser on a fitted electric mast"},
      {1, Masts(Inputs(23, kCrossSlope, kLaser), true, true, false, false), K::eDozer2DKit,
       "configured but not fitted masts do not make the kit an electric-mast one"},
      // Graders.
      {1, ThreeD(24, true), K::eGrader3DTotalStation, "grader, total station"},
      {1, ThreeD(36, false, true), K::eGrader3DLaser, "miller-planer is a grader"},
      {1, ThreeD(24), K::eGrader3D, "grader, 3D"},
      {1, Masts(Inputs(24, kLaser, kLaser), false, false, true, false), K::eGrader2DDualLaserEM,
       "a grader with one fitted electric mast gets the dual-laser electric-mast manager"},
      {1, Masts(Inputs(24, kLaser, kLaser), true, true, false, false), K::eGrader2DDualLaserEM,
       "both configured electric"},
      {1, Inputs(24, kSonic, kLaser), K::eGrader2DDualLift, "grader, two lift sensors"},
      {1, Masts(Inputs(24, kCrossSlope, kLaser), false, true, false, false), K::eGrader2DKitEM,
       "single side: the configured masts alone decide"},
      {1, Inputs(24, kCrossSlope, kLaser), K::eGrader2DKit, "single side"},
      // The rest.
      {1, Inputs(32), K::eCompactor3D, "soil compactor"},
      {1, Inputs(39), K::eCompactor3D, "asphalt compactor"},
      {1, Inputs(38), K::eDozerKWOBL, "KWOBL"},
      {1, Inputs(25), K::eNone, "excavator"},
      {1, Inputs(30), K::eNone, "wheel loader"},
      {1, Inputs(37), K::eNone, "backhoe loader"},
      {1, Inputs(99), K::eNone, "unknown type"},
      // Valve calibration: the dozer family calibrates as dozers, the others with a manager as
      // graders, and machines without a manager get none.
      {2, Inputs(23), K::eValvecalDozer, "dozer"},
      {2, ThreeD(26), K::eValvecalDozer, "scraper"},
      {2, Inputs(27), K::eValvecalDozer, "towed scraper"},
      {2, Inputs(28), K::eValvecalDozer, "carry-all scraper"},
      {2, Inputs(29), K::eValvecalDozer, "rubber-tyre dozer"},
      {2, Inputs(34), K::eValvecalDozer, "generic"},
      {2, Inputs(24), K::eValvecalGrader, "grader"},
      {2, Inputs(36), K::eValvecalGrader, "miller-planer"},
      {2, Inputs(38), K::eValvecalGrader, "KWOBL"},
      {2, Inputs(25), K::eNone, "excavator: no valve calibration manager"},
      {2, Inputs(31), K::eNone, "wheel tractor"},
  };
  // Comparing names makes a failure print two class names instead of two enum values. Both sides
  // go through the same table, so this checks the choice and not the spelling of the names.
  for (const Case& c : cases)
    EXPECT_EQ(GetGNCManagerName(SelectGNCManagerKind(c.mode, c.in)), std::string(GetGNCManagerName(c.expected)))
        << c.why;
}

// A manager the test's factory makes for the normal mode.
class CNormalManager : public CGNCManagerBase {
 public:
  using CGNCManagerBase::CGNCManagerBase;
  void Start() override {}
  DWORD GetCyclePeriodMs() const override { return 100; }
  void BindSensorData() override {}
};

// It adds no behaviour: being a different type is all that is needed, since the identifier belongs
// to the factory's template argument.
class COtherManager : public CNormalManager {
 public:
  using CNormalManager::CNormalManager;
};

// The identifier is a static of each template instantiation, so two factory objects of one type
// share it. Only equality is checked, because the actual numbers depend on which type the process
// asked for first. EmptyType needs its own identifier too, or a change to having no manager would
// go unnoticed.
TEST(GNCManagerFactory, TypeIdentifiersAreOnePerTypeAndEmptyTypeMakesNothing) {
  const CManagerFactory<CNormalManager> a1, a2;
  const CManagerFactory<COtherManager> b;
  const CManagerFactory<EmptyType> none;
  EXPECT_EQ(a1.GetTypeId(), a2.GetTypeId());
  EXPECT_NE(a1.GetTypeId(), b.GetTypeId());
  EXPECT_NE(a1.GetTypeId(), none.GetTypeId());
  EXPECT_NE(b.GetTypeId(), none.GetTypeId());
  // The I/O manager sees the factory through its interface, where the identity is an int holding
  // the same number.
  EXPECT_EQ(a1.GetIdentity(), static_cast<int>(a1.GetTypeId()));
}

class GNCManagerFactoryTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can rely on an open
  // port.
  void SetUp() override { ASSERT_TRUE(m_pPort->Open()); }
  // Calls ProcessMessage directly, without a bus, and the tests look at the manager as soon as the
  // call returns.
  void UIEvent(CIOManagerGNC& manager, int event) {
    using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
    manager.ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), 0}));
  }

  // Members are built in the order written and destroyed in reverse, so the clock exists before
  // the I/O manager and the registry and outlives both.
  CDrivenTickClock m_clock{50000};
  CIOManager m_ioManager;
  CMachineTestRegistry m_registry{23};
  std::shared_ptr<testing_can::CMemoryCANPort> m_pPort = std::make_shared<testing_can::CMemoryCANPort>();
};

TEST_F(GNCManagerFactoryTest, AModeSwitchRecreatesTheManagerAndTheSameModeKeepsIt) {
  // Normal mode makes the manager above; valve calibration, whose manager is not part of this
  // test, none.
  CIOManagerGNC inner(m_pPort, false, 64, [](int mode) -> std::unique_ptr<CGNCManagerFactoryInterface> {
    // The factory itself is not null here; its Create returns null, which is the way a machine
    // without a manager appears.
    if (mode == 2) return std::make_unique<CManagerFactory<EmptyType>>();
    return std::make_unique<CManagerFactory<CNormalManager>>();
  });
  inner.Start();
  CGNCManagerInterface* first = inner.GetGNCManager();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(m_registry.Log().Contains("New GNC manager 'class (anonymous namespace)::CNormalManager'"));
  UIEvent(inner, 65);  // the same mode again
  // The callback makes a new factory object at each call, so the manager can be kept only because
  // the type identifiers match.
  EXPECT_EQ(inner.GetGNCManager(), first);
  UIEvent(inner, 69);  // valve calibration
  EXPECT_EQ(inner.GetGNCManager(), nullptr);
  EXPECT_TRUE(m_registry.Log().Contains("No GNC manager!"));
  UIEvent(inner, 65);
  // The address is not compared with the first one, since a new object may land where the old one
  // was freed. The count of log entries below proves the second creation.
  EXPECT_NE(inner.GetGNCManager(), nullptr);
  // One entry comes from Start and one from the return to normal mode; the repeated event 65 must
  // not add a third.
  EXPECT_EQ(m_registry.Log().Count("New GNC manager 'class (anonymous namespace)::CNormalManager'"), 2u);
  inner.Stop();
}

// Runs the real path from the settings to the factory. It compares factory identifiers only and
// builds no manager, so it needs no devices.
TEST_F(GNCManagerFactoryTest, AMachineWithoutAManagerGetsNoneAndAManagedOneItsOwn) {
  m_registry.SetMachineType(25);  // an excavator has no manager: none, and nothing to say
  const std::unique_ptr<CGNCManagerBase::CManagerFactoryBase> first = CGNCManagerBase::GetManagerFactory(1);
  // The factory for no manager is an object like the others; null would mean that memory ran out.
  ASSERT_NE(first, nullptr);
  // Repeated rebuilds keep the running state: the identifier stays.
  EXPECT_EQ(CGNCManagerBase::GetManagerFactory(1)->GetTypeId(), first->GetTypeId());

  // A dozer (guided in 2D or 3D, whichever the settings hold) gets its own manager; no kind is
  // left without one.
  m_registry.SetMachineType(23);
  // Value 3 is the total station, which counts only under a 3D method. Under a 2D method the dozer
  // still gets a manager, so the checks below hold either way.
  m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 3);
  // Without this guard a dozer of kind eNone would show up only as two equal identifiers further
  // down, with the cause hidden.
  ASSERT_NE(SelectGNCManagerKind(1, ReadGNCManagerSelectionInputs()), EGNCManagerKind::eNone);
  const std::unique_ptr<CGNCManagerBase::CManagerFactoryBase> dozer = CGNCManagerBase::GetManagerFactory(1);
  ASSERT_NE(dozer, nullptr);
  EXPECT_NE(dozer->GetTypeId(), first->GetTypeId());
  EXPECT_FALSE(m_registry.Log().Contains("is not built"));
}

}  // namespace
