// The epoch of the dozer and grader managers, played as the machine-control I/O manager plays it:
// the manager's control step, then the engine's timing check. The engine steers when a sample set
// completes; an epoch with no new sample must not step the controllers again on the last estimate
// (their integrators would wind at the epoch rate on a reading that is not new), nor drive from it,
// and a sensor that falls silent still leaves the valves at neutral.

#include <gtest/gtest.h>

#include <memory>

#include "Kelvor/control/GNCManagerDozer2DDualLift.h"
#include "Kelvor/control/GNCManagerGrader2D.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "Kelvor/control/testing/GraderPlant.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/sensors/LiftSensorData.h"
#include "gnc/ActuatorCommandNotification.h"
#include "gnc/Engine.h"

namespace {

using testing_dozer::CDozerManagerBench;

constexpr DWORD kEpochMs = 100;
constexpr double kOffGrade = 0.05;  // metres above grade on both receivers

// The command lists the engine publishes: how many, and how many drive a valve (an entry not
// marked valid leaves its valve as it was).
struct CCommandRecord {
  int m_nLists = 0;
  int m_nDriving = 0;
  GNC::CActuatorCommandList m_last;
  GNC::CActuatorCommandSubscription m_subscription{GNC::CEngine::kActuatorCommandKey,
                                                   [this](const GNC::CActuatorCommandList& list) {
                                                     ++m_nLists;
                                                     for (const GNC::CActuatorCommand& command : list)
                                                       if (command.m_bValid && command.m_dCommand != 0.0) {
                                                         ++m_nDriving;
                                                         break;
                                                       }
                                                     m_last = list;
                                                   }};
  bool LastIsNeutral() const {
    for (const GNC::CActuatorCommand& command : m_last)
      if (command.m_bValid && command.m_dCommand != 0.0) return false;
    return true;
  }
};

// One epoch as the I/O manager runs it; answers the command lists it published.
int Epoch(CGNCManagerBase& manager, const CCommandRecord& commands) {
  const int before = commands.m_nLists;
  manager.ClearCycleFlag();
  manager.DoControlStep(GetCurrentTickCount());
  manager.CheckCycleTiming();
  return commands.m_nLists - before;
}

// Both receivers read kOffGrade at the same tick, through the manager's sinks.
void Strike(CDozerManagerBench& bench) {
  const DWORD now = GetCurrentTickCount();
  bench.m_pDevices->Sinks().LeftLaser.OnData(CLiftSensorData(1, kOffGrade, 1e308, 0, now));
  bench.m_pDevices->Sinks().RightLaser.OnData(CLiftSensorData(2, kOffGrade, 1e308, 0, now));
}

template <class Manager>
void EpochsStepNothingBetweenSamples(int machineType) {
  CDozerManagerBench bench(machineType);
  if (machineType == 24) testing_grader::MeasureGrader(bench.m_registry);
  bench.SetSources(eGuidanceSourceLaser, eGuidanceSourceLaser);
  bench.PutValveTable(4);
  bench.PutValveTable(1);
  bench.Controls().Allow(5, 5);
  auto manager = bench.Make<Manager>();
  manager->Start();
  ASSERT_TRUE(manager->GetEngine() && manager->GetEngine()->IsInitialised());
  CCommandRecord commands;

  // A receiver pair every epoch: the engine steers on the samples, the epochs add nothing.
  int epochLists = 0;
  for (int i = 0; i < 10; ++i) {
    bench.m_clock.Advance(kEpochMs);
    Strike(bench);
    epochLists += Epoch(*manager, commands);
  }
  ASSERT_GT(commands.m_nDriving, 0) << "the fixture must drive the blade";
  EXPECT_EQ(epochLists, 0);

  // The receivers fall silent: no epoch drives, and the engine's watchdog leaves the valves at
  // neutral with its one neutral list.
  commands.m_nDriving = 0;
  epochLists = 0;
  for (int i = 0; i < 10; ++i) {
    bench.m_clock.Advance(kEpochMs);
    epochLists += Epoch(*manager, commands);
  }
  EXPECT_EQ(commands.m_nDriving, 0);
  EXPECT_EQ(epochLists, 1);
  EXPECT_TRUE(commands.LastIsNeutral());
}

TEST(ControlStep, EpochsWithoutANewSampleStepNoControllerAndDriveNothing) {
  {
    SCOPED_TRACE("dual-lift dozer");
    EpochsStepNothingBetweenSamples<CGNCManager_Dozer_2D_DualLift>(23);
  }
  {
    SCOPED_TRACE("dual-lift grader");
    EpochsStepNothingBetweenSamples<CGNCManager_Grader_2D_DualLift>(24);
  }
}

}  // namespace
