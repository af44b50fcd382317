#pragma once
// CKelvorIOManager: the inner manager of a guidance-only system. It owns the control-box handler,
// the controls state manager, the link handler and the sensor handlers, and paces the device side
// with 100 ms epochs: each publishes CIOManagerHeartbeat synchronously (every proxied subscriber
// does its periodic work inside that call), then beats the J1939 stacks and polls the port status.
//
// A late epoch runs at once and is never queued; epochs missed by whole periods are logged, then
// counted and logged again at most every 10 s while they go on. The first epoch after Start is due
// at once.
//
// Teardown (Stop) downgrades the controls, stops every handler and then deletes what Start and
// the constructor made in the reverse order of construction, so nothing is deleted while a part
// made later may still hold it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/controlbox/ControlBoxDeviceHandler.h"
#include "devices/framework/DeviceHandlerBase.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "devices/iomanager/IOManagerBase.h"
#include "devices/iomanager/InnerManagerParts.h"

class CKelvorIOManager;

// Builds the position calculator of a machine type on the I/O manager thread, appending its
// device handlers to the inner manager's list (the calculators live in the program's libraries,
// which register the factory); null when there is none for that machine. Both inner managers use
// it.
using CPositionCalculatorFactory =
    std::function<std::unique_ptr<CProxyThreadedSubscriber<CIOManagerProxy>>(int machineType, CInnerManager& manager)>;
// Returns the previous factory.
CPositionCalculatorFactory SetPositionCalculatorFactory(CPositionCalculatorFactory factory);
CPositionCalculatorFactory GetPositionCalculatorFactory();

class CKelvorIOManager : public CInnerManager {
 public:
  static constexpr DWORD kEpochPeriodMs = 100;
  static constexpr DWORD kMissedEpochReportMs = 10000;

  CKelvorIOManager(std::shared_ptr<HW::CCAN_PortBase> port, bool allowLateGPSRight, size_t recordingCapacity,
                   int machineType = 23);
  ~CKelvorIOManager() override;

  using CInnerManager::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;

  std::string GetName() const override { return "IOManager"; }
  void RunEpoch(CIOManagerModuleInterface& module) override;
  void Start() override;
  void Stop() override;

  // Appends a handler that the manager owns from now on (the position calculators' way in).
  void AddDeviceHandler(std::unique_ptr<CDeviceHandlerBase> handler);
  // The name of the position calculator that Start chose, empty for none.
  const std::string& GetPositionCalculatorName() const { return m_strPositionCalculator; }
  CProxyThreadedSubscriber<CIOManagerProxy>* GetPositionCalculator() const { return m_pCalculator.get(); }
  // The command line's "allow_late_gps_right": the calculator tolerates late second-receiver epochs.
  bool AllowsLateGPSRight() const { return m_bAllowLateGPSRight; }

 private:
  std::string m_strPositionCalculator;
  int m_nMachineType;
  DWORD m_dwNextEpoch = 0;
  DWORD m_dwEpochPeriod = kEpochPeriodMs;
  bool m_bMissingEpochs = false;
  bool m_bAllowLateGPSRight;
  DWORD m_dwMissingSince = 0;
  DWORD m_dwMissedCount = 0;
  DWORD m_dwReportInterval = 0;
  DWORD m_dwEpochStart = 0;
  DWORD m_dwEpochs = 0;  // epochs run, for the log
  // Destroyed before the handlers (which the base holds), so it can stop the valves first.
  std::unique_ptr<CProxyThreadedSubscriber<CIOManagerProxy>> m_pCalculator;
};
