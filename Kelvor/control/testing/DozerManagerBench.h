#pragma once
// What the dozer managers' tests share: a fresh registry for a track-type dozer with a blade of
// 4 m and both masts (0.3 m and 0.5 m in from the tips), the I/O manager a manager runs in, a
// device assembly with no devices (its sinks only), controls whose masks the test sets and that
// record the controls modes, and the driven program tick. The test thread plays the I/O manager
// thread: a manager's queued messages run when the test drains them.

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/control/GNCDevices.h"
#include "Kelvor/control/testing/FixedSwitchInputs.h"
#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/QueuedMessageHandler.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "devices/iomanager/IOManager.h"
#include "devices/iomanager/IOManagerGNC.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/MemoryCANPort.h"
#include "settings/registry/RegistryHooks.h"
#include "settings/registry/ValveCalibrationData.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineSections.h"

namespace testing_dozer {

// Controls whose masks, operating mode and interlock the test sets; they record the controls
// modes, the large-deviation input and the sideshift codes.
class CRecordingControls : public CControlsStateInterface {
 public:
  void SetDesignState(int state, DWORD) override { m_vecDesignStates.push_back(state); }
  void SetDataLoading(bool) override {}
  void OnGuidanceSettingsChanged() override {}
  void Reset() override {}
  BYTE GetControlsMask(int selector) const override { return selector >= 0 && selector < 6 ? m_abMasks[selector] : 0; }
  void SetValveCalibrationState(int code) override { m_vecModes.push_back(code); }
  void SetLargeControlError(bool on) override { m_vecLargeError.push_back(on); }
  void SetSideshiftGuidanceCode(int code) override { m_vecSideshiftCodes.push_back(code); }
  int GetOperatingMode() const override { return m_nOperatingMode; }
  BYTE GetModeValveMask() const override { return m_bModeValveMask; }
  int GetInterlockState() const override { return m_nInterlock; }
  // As the controls state does: requested valves stay requested but are no longer driven.
  void RequestDowngradeToInactive(DWORD, const std::string&) override { m_abMasks[3] = 0; }
  // Selectors 0 configured and 3 active.
  void Allow(BYTE configured, BYTE active) {
    m_abMasks[0] = configured;
    m_abMasks[3] = active;
  }

  BYTE m_abMasks[6] = {};
  std::vector<int> m_vecModes;
  std::vector<int> m_vecDesignStates;
  std::vector<bool> m_vecLargeError;
  std::vector<int> m_vecSideshiftCodes;
  // The operating mode with its valves and the machine interlock (5: automatics not allowed).
  int m_nOperatingMode = 0;
  BYTE m_bModeValveMask = 0;
  int m_nInterlock = 5;
};

// Installs the recording controls for the I/O managers made (or started) after it, with the
// masks of selectors 0 and 3 set to m_abStart.
struct CRecordingControlsFactory {
  CRecordingControlsFactory() {
    m_previous = SetControlsStateFactory([this] {
      auto controls = std::make_unique<CRecordingControls>();
      controls->Allow(m_abStart[0], m_abStart[1]);
      return controls;
    });
  }
  ~CRecordingControlsFactory() { SetControlsStateFactory(m_previous); }
  CRecordingControlsFactory(const CRecordingControlsFactory&) = delete;
  CRecordingControlsFactory& operator=(const CRecordingControlsFactory&) = delete;
  CControlsStateFactory m_previous;
  BYTE m_abStart[2] = {0, 0};
};

// n entries per direction, speeds and commands rising; speedScale slows (below 1) every speed.
inline CValveCalibrationData ValveTable(int count, double speedScale = 1.0) {
  const auto speed = [speedScale](int value) { return static_cast<WORD>(value * speedScale); };
  CValveCalibrationData table;
  table.Clear();
  table.SetCount(count);
  for (int i = 0; i < count; ++i) {
    table.SetSpeed(i, CValveCalibrationData::kRaise, speed(100 + 50 * i));
    table.SetCommand(i, CValveCalibrationData::kRaise, static_cast<BYTE>(100 + 30 * i));
    table.SetSpeed(i, CValveCalibrationData::kLower, speed(80 + 40 * i));
    table.SetCommand(i, CValveCalibrationData::kLower, static_cast<BYTE>(100 + 30 * i));
  }
  table.UpdateMaxima();
  return table;
}

// Registry facts of a lift-and-tilt dozer (masks 4 and 1 have valve tables), or with false of a
// machine with two lift valves, registered for the object's life.
struct CLiftTiltFacts : CRegistryMachineFacts {
  explicit CLiftTiltFacts(bool liftAndTilt = true) : m_bLiftAndTilt(liftAndTilt) { SetRegistryMachineFacts(this); }
  ~CLiftTiltFacts() override { SetRegistryMachineFacts(nullptr); }
  CLiftTiltFacts(const CLiftTiltFacts&) = delete;
  CLiftTiltFacts& operator=(const CLiftTiltFacts&) = delete;
  bool HasLiftAndTiltValves(const CRegistry&) const override { return m_bLiftAndTilt; }
  bool HasTwoLiftValves(const CRegistry&) const override { return !m_bLiftAndTilt; }
  bool m_bLiftAndTilt;
};

class CDozerManagerBench {
 public:
  static constexpr double kBladeWidth = 4.0;
  static constexpr double kLeftInset = 0.3;
  static constexpr double kRightInset = 0.5;

  explicit CDozerManagerBench(int machineType = 23) : m_registry(machineType) {
    m_pPort->Open();
    m_registry.Registry().BuildSections(static_cast<BYTE>(machineType), true);
    m_registry.SetByte(ESection::eControls, regid::Controls::ValveModule, 1);
    DeclareVerticalGuidanceSettingsKeys();
    CVerticalGuidanceSettings::ResetDisplaySettingsToDefaults(true);
    m_fakes.Machine().m_nMachineType = machineType;
    m_fakes.Machine().m_bDozerOrFixedMastScraper = true;
    m_fakes.Machine().m_dBladeWidth = kBladeWidth;
    namespace d = regid::Dimensions;
    WriteDouble(ESection::eDimensions, d::BladeWidth, kBladeWidth, eLogNever);
    m_registry.SetByte(ESection::eMachineApplication, regid::MachineApplication::MastSensorType, 5);
    m_registry.SetByte(ESection::eDimensions, d::CurrentLeftMastType, 2);
    m_registry.SetByte(ESection::eDimensions, d::CurrentRightMastType, 2);
    WriteDouble(ESection::eDimensions, d::LeftAntennaInFromBladeTip_n[0], kLeftInset, eLogNever);
    WriteDouble(ESection::eDimensions, d::RightAntennaInFromBladeTip_n[0], kRightInset, eLogNever);
    CGNCDeviceFacts facts;
    facts.m_pSwitchInputs = std::make_shared<CFixedSwitchInputs>(false);
    m_pDevices = std::make_unique<CGNCDevices>(m_bench.m_controlBox, m_inner, m_handlers, CDeviceSet{}, facts);
  }
  ~CDozerManagerBench() {
    m_handlers.clear();
    m_pDevices.reset();
  }
  CDozerManagerBench(const CDozerManagerBench&) = delete;
  CDozerManagerBench& operator=(const CDozerManagerBench&) = delete;

  // The program log (the registry's capture holds it).
  CTraceCapture& Log() { return m_registry.Log(); }
  CRecordingControls& Controls() { return *dynamic_cast<CRecordingControls*>(m_inner.GetControls()); }
  void SetSources(int left, int right) {
    CVerticalGuidanceSettings settings;
    settings.SetLeftSensorType(left, nullptr);
    settings.SetRightSensorType(right, nullptr);
  }
  void PutValveTable(int mask, int entries = 3, double speedScale = 1.0) {
    m_registry.Registry().SetValveCalibration(mask, ValveTable(entries, speedScale), 1284543000);
  }
  // Lift (mask 4) and tilt (mask 1) calibrated, and the I/O managers made after this start with
  // both configured and in automatic: what the closed loops run on.
  void CalibrateAndEngageBothValves() {
    PutValveTable(4);
    PutValveTable(1);
    m_controlsFactory.m_abStart[0] = 5;
    m_controlsFactory.m_abStart[1] = 5;
  }
  template <class Manager>
  std::unique_ptr<Manager> Make() {
    return std::make_unique<Manager>(m_inner, m_bench.m_controlBox, m_pDevices.get());
  }
  // Runs what the manager's queue holds (its own published messages among them).
  static void Drain(CQueuedMessageHandler& handler) {
    while (handler.GetQueueLength() != 0) handler.ProcessNextMessage();
  }

  CDrivenTickClock m_clock{50000};
  CLiftTiltFacts m_facts;
  CIOManager m_ioManager;
  CMachineTestRegistry m_registry;
  CRegisteredVerticalGuidanceFakes m_fakes;
  testing_can::CJ1939DeviceHandlerTestBench m_bench;
  std::shared_ptr<testing_can::CMemoryCANPort> m_pPort = std::make_shared<testing_can::CMemoryCANPort>();
  CRecordingControlsFactory m_controlsFactory;
  CIOManagerGNC m_inner{m_pPort, false, 64, nullptr};
  CGNCDeviceHandlerList m_handlers;
  std::unique_ptr<CGNCDevices> m_pDevices;
};

}  // namespace testing_dozer
