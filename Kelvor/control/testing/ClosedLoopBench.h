#pragma once
// A 2D blade manager in a closed loop through the machine-control I/O manager's real epoch, as
// the dozer and grader closed-loop tests run it: the factory makes the manager for the configured
// sensors, the registered device assembly carries its data sinks, the plant's sensors offer their
// readings to those sinks, and the engine's commands reach the recording valve module whose
// drives move the plant. The test thread plays the I/O manager thread.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/GNCManagerBase.h"
#include "Kelvor/control/testing/BladePlant.h"
#include "Kelvor/control/testing/DozerManagerBench.h"
#include "Kelvor/control/testing/PlantLoopModule.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/iomanager/IOManagerGNC.h"
#include "gnc/Engine.h"

namespace testing_dozer {

// TModule is the I/O manager thread's waits: the plant stepped in place of the devices
// (CPlantLoopModule), or devices on a bus.
template <class TManager, class TPlant, class TModule = CPlantLoopModule<TPlant>>
class CClosedLoopBench : public CDozerManagerBench {
 public:
  using CLoopModule = TModule;

  explicit CClosedLoopBench(int machineType = 23) : CDozerManagerBench(machineType) {}

  // Starts the loop: the manager the factory makes for the configured sensors, both axes engaged
  // by the operator, and the plant given the calibration curves of the manager's first two
  // valves. The caller then makes the loop module.
  void StartLoop(const CIOManagerGNC::CFactoryFunction& factory = ProgramFactory()) {
    m_pLoop = std::make_unique<CIOManagerGNC>(m_pPort, false, 64, factory);
    m_pLoop->Start();
    auto* manager = dynamic_cast<TManager*>(m_pLoop->GetGNCManager());
    ASSERT_NE(manager, nullptr);
    // The manager starts with the controls inactive; the operator engages both axes (a real
    // controls state is engaged by the test, as the operator does).
    if (auto* recording = dynamic_cast<CRecordingControls*>(m_pLoop->GetControls())) recording->Allow(5, 5);
    UIEvent(26);
    ASSERT_NE(manager->GetEngine(), nullptr);
    ASSERT_TRUE(manager->GetEngine()->IsInitialised());
    const auto& actuators = manager->GetBladeSet().m_vecActuators;
    ASSERT_GE(actuators.size(), 2u);
    m_plant->SetValves(actuators[0], actuators[1]);
  }
  // Starts the loop on the plant stepped in place of the devices; addSensors(sinks, now) adds the
  // plant's sensors.
  template <class AddSensors>
  void StartPlantLoop(AddSensors addSensors) {
    StartLoop();
    if (::testing::Test::HasFatalFailure()) return;
    addSensors(Devices().Sinks(), GetCurrentTickCount());
    m_pModule = std::make_unique<TModule>(m_clock, *m_plant, *m_pLoop);
  }
  // The program's manager factory.
  static CIOManagerGNC::CFactoryFunction ProgramFactory() {
    return [](int mode) { return CGNCManagerBase::GetManagerFactory(mode); };
  }
  // Stops the loop; the next start begins with an empty valve record.
  void StopLoop() {
    if (m_pLoop) m_pLoop->Stop();
    m_pLoop.reset();
    m_pModule.reset();
    m_module.m_vecRecord.clear();
  }

  void UIEvent(int event) {
    using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
    Manager().ProcessMessage(std::make_shared<const CUIEvent>(CUIEvent{static_cast<ESimpleUIEvent>(event), 0}));
  }
  CGNCDevices& Devices() { return *dynamic_cast<CGNCDevices*>(m_pLoop->GetDeviceManager()); }
  TManager& Manager() { return *dynamic_cast<TManager*>(m_pLoop->GetGNCManager()); }
  // Epochs of the I/O manager thread for that long.
  void Run(DWORD milliseconds) {
    for (DWORD t = 0; t < milliseconds; t += CIOManagerGNC::kWakePeriodMs) m_pLoop->RunEpoch(*m_pModule);
  }

  CRecordingValveModule m_module;
  std::optional<TPlant> m_plant;
  std::unique_ptr<CIOManagerGNC> m_pLoop;
  std::unique_ptr<TModule> m_pModule;
};

}  // namespace testing_dozer
