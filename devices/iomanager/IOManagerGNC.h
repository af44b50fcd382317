#pragma once
// CIOManagerGNC: the inner manager of a machine-control system. Besides the control-box handler
// and the controls state manager it owns the active blade control manager, made by a factory for
// the control mode, and runs a control cycle at that manager's period: the control step, the
// synchronous heartbeat, the J1939 beat, the port-status poll and, at most every 190 ms while the
// screens subscribe, the CAN sensor diagnostics record.
//
// A manager that may be driving valves is never replaced or torn down under active controls: the
// controls are downgraded to inactive before the old manager goes, and at Stop. Stop stops every
// handler and then deletes the parts in the reverse order of their construction.
//
// Start rebuilds the devices: every handler of the list and the device assembly go (in that
// order: the handlers' data outputs point into the assembly), then the registered assembly
// (CGNCDeviceManager) fills the list again from the configured device list and the program's
// device set-up adds its handlers. No position calculator is built: the blade control manager is
// the one publisher of machine positions and the one driver of the valves.
//
// The assembly's data sinks report readings that no blade control manager consumes into the
// position-status builder kept here, unless a wired sink has claimed the reading's status slot;
// the running manager publishes that builder's status, and at each of its status periods the
// last published status goes to the controls state manager with the period's tick. Every status
// published on the bus reaches the controls state too, except a queued copy of one of the
// builder's own that a newer one has replaced, which would otherwise undo the newer.

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "SharedLib/position/MachinePositionStatus.h"
#include "devices/controlbox/ControlBoxDeviceHandler.h"
#include "devices/framework/RateLimiter.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "devices/iomanager/GNCDeviceManager.h"
#include "devices/iomanager/GNCManager.h"
#include "devices/iomanager/IOManagerBase.h"
#include "devices/iomanager/InnerManagerParts.h"
#include "devices/iomanager/PositionStatusPublisher.h"

class CIOManagerServices;

class CIOManagerGNC : public CInnerManager {
 public:
  static constexpr DWORD kWakePeriodMs = 100;
  static constexpr DWORD kDiagnosticsPeriodMs = 200;
  static constexpr DWORD kDiagnosticsToleranceMs = 10;

  using CFactoryFunction = std::function<std::unique_ptr<CGNCManagerFactoryInterface>(int mode)>;

  // factory: the factory for a control mode; without one no manager is ever made.
  CIOManagerGNC(std::shared_ptr<HW::CCAN_PortBase> port, bool machineTypeChanged, size_t recordingCapacity,
                CFactoryFunction factory);
  ~CIOManagerGNC() override;

  using CInnerManager::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;
  // A published position status goes to the controls state with the tick it is handled at,
  // unless it is one of the builder's own that a newer one has replaced.
  void ProcessMessage(std::shared_ptr<const CMachinePositionStatus> payload) override;
  // The blade control manager keeps each design plane and passes its state on to this manager
  // (OnDesignPlaneState) as it takes it, so the plane is not taken a second time here: two
  // queues taking the same planes could hand the controls an older state after a newer one.
  void ProcessMessage(std::shared_ptr<const CDesignPlaneParameters>) override {}

  std::string GetName() const override { return "IOManagerTindrell"; }
  void RunEpoch(CIOManagerModuleInterface& module) override;
  void Start() override;
  void Stop() override;
  using CIOManagerBase::ProcessConfigurationChange;
  void ProcessConfigurationChange(int change, unsigned parameter) override;

  // From the blade control managers: a reading for the diagnostics screens.
  void AddCANSensorDiagnosticsSample(const CSensorData& reading);
  // True while some module subscribes to the CAN sensor diagnostics (refreshed every cycle) and
  // a record exists to take the readings.
  bool IsGatheringCANSensorDiagnostics() const { return m_bDiagnosticsEnabled && m_pDiagnostics; }
  CGNCManagerInterface* GetGNCManager() { return m_pGNCManager.get(); }
  // Null when no assembly is registered.
  CGNCDeviceManager* GetDeviceManager() { return m_pDevices.get(); }

  // The status slots (0 to 25, 26 none) of the wired data sinks.
  std::set<int32_t>& GetWiredSlots() { return m_wiredSlots; }
  // Stores a sensor status (slot 0 to 25) and marks the record changed when it differs.
  void SetSensorStatus(int slot, int status);
  const CMachinePositionStatus& GetPositionStatus() const { return m_statusPublisher.GetCurrent(); }
  // The builder of the published position status; it outlives every manager.
  CPositionStatusPublisher& GetPositionStatusPublisher() { return m_statusPublisher; }
  // Whether the record changed since the last call.
  bool TakePositionStatusChanged() { return std::exchange(m_bPositionStatusChanged, false); }
  int GetGNCMode() const { return m_nGNCMode; }
  DWORD GetPeriod() const { return m_dwPeriod; }

 private:
  std::string GetDiagnosticText() const override;
  void SelectGNCManager(int mode);
  void RunCycle();
  void RebuildDevices();
  void DeleteDevices();

  // Declared first so it goes last: the handlers' data outputs and the manager's wiring point into
  // it.
  std::unique_ptr<CGNCDeviceManager> m_pDevices;
  std::unique_ptr<CGNCManagerFactoryInterface> m_pFactory;
  std::unique_ptr<CGNCManagerInterface> m_pGNCManager;
  CFactoryFunction m_factoryFunction;
  CRateLimiter m_diagnosticsLimiter;
  std::shared_ptr<CCANSensorDiagnostics> m_pDiagnostics;
  bool m_bDiagnosticsEnabled = false;
  CIOManagerModuleInterface* m_pModule = nullptr;  // while RunEpoch waits, to cut the wait short
  bool m_bRebuildRequested = false;
  int m_nGNCMode = 1;
  bool m_bFirstBuildAfterMachineTypeChange;
  DWORD m_dwCycleStart = 0;
  DWORD m_dwWakeCount = 0;
  DWORD m_dwCycleNumber = 0;
  DWORD m_dwLastPeriod = 0;
  DWORD m_dwPeriod = kWakePeriodMs;
  DWORD m_dwCycles = 0;  // cycles run, for the log
  std::set<int32_t> m_wiredSlots;
  CPositionStatusPublisher m_statusPublisher;
  bool m_bPositionStatusChanged = false;
};
