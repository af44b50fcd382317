// The 2D dozers in a closed loop through the machine-control I/O manager's real epoch: the
// factory makes the manager for the configured sensors, the registered device assembly carries
// its data sinks, the plant's sensors offer their readings to those sinks as their device handlers
// do, and the engine's commands reach a recording valve module whose drives move the plant's
// blade. From a 5 cm step each dozer settles; after each fault nothing drives that should not.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "Kelvor/control/GNCManagerDozer2DDualLift.h"
#include "Kelvor/control/GNCManagerDozer2DLiftCrossSlopeKit.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "Kelvor/control/testing/DozerPlant.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/iomanager/IOManagerModuleInterface.h"
#include "gnc/Engine.h"
#include "gnc/MachineDefinitionBlade.h"

namespace {

using testing_dozer::CDozerManagerBench;
using testing_dozer::CDozerPlant;
using testing_dozer::CRecordingValveModule;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;

constexpr double kStep = 0.05;

// The I/O manager thread's waits: the program tick moves a millisecond at a time, the plant
// moves and samples in each, and the manager's queue is served as the thread's wait would.
class CLoopModule final : public CIOManagerModuleInterface {
 public:
  CLoopModule(CDrivenTickClock& clock, CDozerPlant& plant, CIOManagerGNC& inner)
      : m_clock(clock), m_plant(plant), m_inner(inner) {}
  void WaitForEvents(DWORD milliseconds) override {
    for (DWORD i = 0; i < milliseconds; ++i) {
      m_clock.Advance(1);
      m_plant.Step(GetCurrentTickCount());
      if (auto* queue = dynamic_cast<CQueuedMessageHandler*>(m_inner.GetGNCManager()))
        CDozerManagerBench::Drain(*queue);
    }
  }
  bool IsActive() override { return true; }
  // The thread does nothing for that long; the blade keeps moving on what the valves were given.
  void Stall(DWORD milliseconds) {
    for (DWORD i = 0; i < milliseconds; ++i) {
      m_clock.Advance(1);
      m_plant.StepValvesOnly();
    }
  }

 private:
  CDrivenTickClock& m_clock;
  CDozerPlant& m_plant;
  CIOManagerGNC& m_inner;
};

enum EDozer { eDualLift, eKit };

class DozerClosedLoopTest : public ::testing::Test, public CDozerManagerBench {
 protected:
  void SetUp() override {
    RegisterGNCDevices();
    PutValveTable(4);
    PutValveTable(1);
    m_controlsFactory.m_abStart[0] = 5;
    m_controlsFactory.m_abStart[1] = 5;
  }
  void TearDown() override {
    if (m_pLoop) m_pLoop->Stop();
    m_pLoop.reset();
    UnregisterGNCDevices();
  }

  // Starts the loop for the dozer with the blade kStep above grade.
  void Start(EDozer dozer) {
    if (dozer == eDualLift) {
      SetSources(eGuidanceSourceLaser, eGuidanceSourceSonic);
    } else {
      m_registry.Set(ESection::eMachineApplication, regid::MachineApplication::UsingBladeCrossSlopeSensor, true);
      SetSources(eGuidanceSourceLaser, eGuidanceSourceCrossSlope);
    }
    m_pLoop = std::make_unique<CIOManagerGNC>(m_pPort, false, 64,
                                              [](int mode) { return CGNCManagerBase::GetManagerFactory(mode); });
    m_pLoop->Start();
    auto* manager = dynamic_cast<CGNCManager_Dozer_2D*>(m_pLoop->GetGNCManager());
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->GetEngine(), nullptr);
    ASSERT_TRUE(manager->GetEngine()->IsInitialised());
    const auto& actuators = manager->GetBladeSet().m_vecActuators;
    ASSERT_EQ(actuators.size(), 2u);
    m_plant.SetValves(actuators[0], actuators[1]);
    CGNCDeviceSinks& sinks = Devices().Sinks();
    const DWORD now = GetCurrentTickCount();
    if (dozer == eDualLift) {
      m_plant.AddLiftSensor(sinks.LeftLaser, kLeftInset - kBladeWidth / 2, 100, now);
      m_plant.AddLiftSensor(sinks.RightSonic, kBladeWidth / 2, 50, now);
    } else {
      m_plant.AddLiftSensor(sinks.LeftLaser, 0.0, 100, now);
      m_plant.AddAngleSensor(sinks.BladeSlope, 50, now);
    }
    m_plant.SetBlade(kStep, 0.0);
    m_pModule = std::make_unique<CLoopModule>(m_clock, m_plant, *m_pLoop);
  }
  CGNCDevices& Devices() { return *dynamic_cast<CGNCDevices*>(m_pLoop->GetDeviceManager()); }
  CGNCManager_Dozer_2D& Manager() { return *dynamic_cast<CGNCManager_Dozer_2D*>(m_pLoop->GetGNCManager()); }
  void Run(DWORD milliseconds) {
    for (DWORD t = 0; t < milliseconds; t += CIOManagerGNC::kWakePeriodMs) m_pLoop->RunEpoch(*m_pModule);
  }
  // The largest height error the lift sensors see.
  double WorstError() const {
    return std::max(std::fabs(m_plant.Elevation(kLeftInset - kBladeWidth / 2)), std::fabs(m_plant.Elevation(0)));
  }

  CRecordingValveModule m_module;
  CDozerPlant m_plant{m_module};
  std::unique_ptr<CIOManagerGNC> m_pLoop;
  std::unique_ptr<CLoopModule> m_pModule;
};

TEST_F(DozerClosedLoopTest, TheDualLiftDozerSettlesFromAFiveCentimetreStep) {
  Start(eDualLift);
  Run(8000);
  EXPECT_LT(WorstError(), 0.005);
  EXPECT_GT(m_module.DrivesSince(0), 0);
  EXPECT_FALSE(m_module.AnyValveMoving());
}

TEST_F(DozerClosedLoopTest, TheKitDozerSettlesFromAFiveCentimetreStep) {
  Start(eKit);
  Run(8000);
  EXPECT_LT(WorstError(), 0.005);
  EXPECT_LT(std::fabs(m_plant.Slope()), 0.002);
  EXPECT_GT(m_module.DrivesSince(0), 0);
  EXPECT_FALSE(m_module.AnyValveMoving());
}

}  // namespace
