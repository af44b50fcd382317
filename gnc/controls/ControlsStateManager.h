#pragma once
// CControlsStateManager: decides, valve by valve, whether the blade is under automatic control.
// It keeps which valves are configured, which the operator has switched to automatic and whether
// that automatic control is active or held inactive, and it refuses or withdraws automatic control,
// with a logged reason, whenever the control devices, the operating mode, the machine interlock,
// the design state, the position accuracy or the GPS accuracy mode forbid it, or while a firmware
// upgrade has muted the devices (it owns the upgrade's hold on automatic control). The blade control
// managers and valve drivers read its masks to know which valves they may drive.
//
// Valve bits: 1 right, 2 side shift, 4 left. Masks: C configured, C&W configured and working,
// R requested, A active (driven), I inactive (requested, not driven), M manual, T toggled.
//
// One lives in each inner manager, on the I/O manager thread: messages arrive as a proxied
// subscriber, the I/O manager calls the rest. Only GetControlsMask (a snapshot) and Post (a queue
// the heartbeat drains) may be called from other threads.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/AutoControlsPayloads.h"
#include "SharedLib/bus/payloads/DeviceHandlerPayloads.h"
#include "SharedLib/bus/payloads/DeviceRequestPayloads.h"
#include "SharedLib/bus/payloads/MachinePositionPayloads.h"
#include "SharedLib/bus/payloads/SensorPayloads.h"
#include "SharedLib/bus/payloads/TimeoutPayloads.h"
#include "SharedLib/bus/payloads/ValvePayloads.h"
#include "devices/framework/InterlockState.h"
#include "devices/iomanager/ControlsStateInterface.h"
#include "devices/proxy/IOManagerProxy.h"
#include "devices/proxy/ProxyThreadedSubscriber.h"
#include "gnc/ControlsStatusMessageSelector.h"
#include "gnc/NavigationCalculator.h"

class CRegisterTimeoutMessage;

// What the manager asks of the program; every hook has a safe default (registry-backed settings,
// no guidance sources, nothing shown, nothing sounded, debug frames off).
struct CControlsStateServices {
  // ControlledValves, or 0 when the machine type allows no automatic control.
  std::function<BYTE()> configuredValves;
  std::function<bool()> configAllowsAutos;
  std::function<int()> machineType;
  std::function<bool()> has3DCapability;
  // Guidance source of a side (0 left, 1 right): 0 none, 1 cross slope, 2 3D, 3 laser, 4 sonic.
  std::function<int(int side)> guidanceSource;
  std::function<int()> guidanceMethod;
  // GPSAccuracyCurrentMode and whether a mode (0 fine, 1 medium, 2 coarse) allows automatics.
  std::function<int()> gpsAccuracyMode;
  std::function<bool(int mode)> gpsAccuracyAllowsAuto;
  std::function<void(int pattern)> beep;
  std::function<void(const std::string& caption, const std::string& text, const std::string& whatToDo)> messageBox;
  std::function<void(int event, unsigned parameter)> publishUIEvent;
  std::function<void(int state)> publishInterlockState;
  // Registers a one-shot program-tick timer; the manager cancels it through the registration.
  std::function<void(std::shared_ptr<const CRegisterTimeoutMessage>)> registerTimeout;
  std::function<DWORD()> now;
  std::function<bool()> debugFramesEnabled;
  // The process-wide valves-calibrated flag.
  std::function<void(bool)> setValvesCalibrated;
};
CControlsStateServices CompleteControlsStateServices(CControlsStateServices services);

enum EControlsAvailability : int { eControlsNotConfigured = 0, eControlsNotAvailable = 1, eControlsAvailable = 2 };

class CControlsStateManager final : public CProxyThreadedSubscriber<CIOManagerProxy>,
                                    public CControlsStateInterface,
                                    public CPositionStatusReceiver {
 public:
  static constexpr DWORD kActivityLimitMs = 60000;
  static constexpr DWORD kOffDesignLimitMs = 60000;
  static constexpr DWORD kLostAccuracyLimitMs = 60000;
  // A position status older than this counts as lost.
  static constexpr DWORD kStatusMaxAgeMs = 1000;
  static constexpr DWORD kDeviceErrorShowMs = 10000;
  static constexpr int kSideshiftNone = 64000;

  explicit CControlsStateManager(CControlsStateServices services = {});
  ~CControlsStateManager() override;
  CControlsStateManager(const CControlsStateManager&) = delete;
  CControlsStateManager& operator=(const CControlsStateManager&) = delete;

  static const char* GetInterlockStateName(int state);

  // ---- Messages ----
  using CProxyThreadedSubscriber<CIOManagerProxy>::ProcessMessage;
  void ProcessMessage(
      std::shared_ptr<const CTypeTaggedMessage<CSetInterlockStateTagClass, EInterlockState>> payload) override;
  void ProcessMessage(
      std::shared_ptr<const CTypeTaggedMessage<CDowngradeAutoToInactiveAutoTagClass, std::pair<DWORD, CString>>>
          payload) override;
  void ProcessMessage(
      std::shared_ptr<const CTypeTaggedMessage<CToggleValveCalAutoManualSwitchStateTagClass, std::pair<BYTE, DWORD>>>
          payload) override;
  void ProcessMessage(
      std::shared_ptr<const CTypeTaggedMessage<CToggleAutoManualSwitchStateTagClass, std::pair<BYTE, DWORD>>> payload)
      override;
  void ProcessMessage(std::shared_ptr<const CSwitchToInActiveAutoState> payload) override;
  void ProcessMessage(std::shared_ptr<const CAutoManualSwitchState> payload) override;
  void ProcessMessage(std::shared_ptr<const CDeviceError> payload) override;
  void ProcessMessage(std::shared_ptr<const CIOManagerHeartbeat> payload) override;
  void ProcessMessage(std::shared_ptr<const CKWOBLFeatureStatus> payload) override;

  // ---- CControlsStateInterface ----
  void SetDesignState(int state, DWORD time) override;
  void SetDataLoading(bool loading) override;
  void OnGuidanceSettingsChanged() override;
  // Configuration change 40: every request is dropped and the valves go manual.
  void Reset() override;
  void SetControlsMode(int value) override;
  void OnSimpleUIEvent(int event, unsigned parameter) override;
  void RequestDowngradeToInactive(DWORD time, const std::string& reason) override { DowngradeToInactive(time, reason); }
  BYTE GetControlsMask(int selector) const override;
  int GetOperatingMode() const override { return m_nMode; }
  BYTE GetModeValveMask() const override { return m_bModeMask; }
  int GetInterlockState() const override { return m_nInterlock; }
  int GetDesignState() const override { return m_nDesignState; }
  void SetOperatingMode(int mode, BYTE valveMask, const std::set<LONG>& problems) override;
  void ReturnToSetupMode() override;
  void DeviceStatusMonitor(const std::set<LONG>& problems) override;
  void SetAutoRequest(BYTE mask, bool on, DWORD time) override;
  void SetLargeControlError(bool on) override;
  void SetSideshiftGuidanceCode(int code) override;
  void SetValveCalibrationState(int code) override;
  void SetLastActivityTime(DWORD time) override { m_dwLastActivity = time; }
  DWORD GetLastActivityTime() const { return m_dwLastActivity; }
  // Re-reads the GPS accuracy permission and withdraws at once when it no longer allows.
  void OnGpsSettingsChanged() override { OnGuidanceSettingsChanged(); }
  void SetMachinePositionStatus(const std::shared_ptr<const CMachinePositionStatus>& status, DWORD time) override;
  void CheckAutoStillAllowed(DWORD now) override;
  // ---- CPositionStatusReceiver ----
  void UpdatePositionStatus(const std::shared_ptr<const CMachinePositionStatus>& status, DWORD now) override {
    SetMachinePositionStatus(status, now);
  }
  void Post(std::function<void(CControlsStateInterface&)> operation) override;

  // The interlock state from any source; values outside 0..5 count as 5.
  void SetInterlockState(int state);
  bool CanChangeToAuto();
  void DowngradeToInactive(DWORD time, const std::string& reason);
  // Feature queries of the latest KWOBL feature status.
  bool IsFeatureActive() const;
  bool IsFeatureActiveWithFlag() const;

  bool IsInactive() const { return m_bInactive; }
  BYTE GetRequestedMask() const { return m_bRequested; }
  BYTE GetSwitchMask() const { return m_bSwitch; }
  EControlsAvailability GetAvailability() const { return m_availability; }
  bool IsGpsAccuracyAllowingAuto() const { return m_bGpsAllowsAuto; }
  CControlsStatusMessageSelector& GetSelector() { return m_selector; }
  // Drains the posted operations (the heartbeat does it).
  void RunPosted();

 private:
  class CDeviceErrorTimer;

  DWORD Now() const { return m_services.now(); }
  void RecomputeControlsMasks();
  void RefreshControlsState(DWORD time);
  void StatusRefresh();
  bool StatusRefreshCondition() const;
  void SendSideshiftInput();
  void UpdateGpsAccuracyPermission();
  void UpdateInterlockDisplay();
  void OnDeviceError(const std::string& text);
  void LeaveTestModes(DWORD time, const char* reason);
  bool Uses3DSource() const;
  // The accuracy checks: a status that is missing (with a 3D source), stale or unhealthy.
  bool IsPositionUnhealthy(DWORD now) const;
  bool IsRequestedSideWorseThanHigh() const;
  void Refused(const char* reason) const;
  // Why the interlock forbids automatics (null when it does not).
  const char* InterlockRefusal() const;
  void PublishSnapshot();

  CControlsStateServices m_services;
  BYTE m_bConfigured = 0;  // C
  BYTE m_bWorking = 0;     // C&W
  BYTE m_bSwitch = 0;
  BYTE m_bRequested = 0;  // R
  bool m_bInactive = false;
  BYTE m_bActive = 0, m_bInactiveMask = 0, m_bManual = 0, m_bToggled = 0;
  BYTE m_bPreviousRequested = 0;
  bool m_bPreviousInactive = false;
  EControlsAvailability m_availability = eControlsNotConfigured;
  int m_nMode = 0;
  BYTE m_bModeMask = 0;
  int m_nInterlock = eInterlockAutoAllowed;
  DWORD m_dwLastActivity = 0;
  bool m_bGpsAllowsAuto = true;
  int m_nDesignState = 0;
  int m_nReportedDesignState = 0;  // the last state reported, kept while mode 2 forces on design
  DWORD m_dwDesignStateTime = 0;
  bool m_bLargeControlError = false;
  int m_nSideshiftCode = kSideshiftNone;
  int m_nValveCalibration = 0;
  std::shared_ptr<const CMachinePositionStatus> m_pStatus;
  DWORD m_dwStatusTime = 0;      // when the held status was first given
  DWORD m_dwStatusSeenTime = 0;  // when it was last given
  std::set<LONG> m_problems;
  std::shared_ptr<const CKWOBLFeatureStatus> m_pFeature;
  std::shared_ptr<const CRegisterTimeoutMessage> m_pDeviceErrorTimer;
  bool m_bDeviceErrorShowing = false;
  CControlsStatusMessageSelector m_selector;
  // For other threads: the six masks packed one byte each (selector order), and whether any valve
  // is active (the firmware upgrade asks).
  std::atomic<uint64_t> m_masks{0};
  std::shared_ptr<std::atomic<bool>> m_pEngaged = std::make_shared<std::atomic<bool>>(false);
  // Set while a firmware upgrade holds automatic control off (this manager is the hold's owner);
  // the registered owner holds the other reference.
  std::shared_ptr<std::atomic<bool>> m_pUpgradeHold = std::make_shared<std::atomic<bool>>(false);
  std::mutex m_postLock;
  std::vector<std::function<void(CControlsStateInterface&)>> m_posted;
};

// The process-wide record that every controlled valve is calibrated (the last valve calibration
// state given to a controls state manager was 14).
bool AreValvesCalibrated();

// Makes every new inner manager's controls state a CControlsStateManager with these services.
void RegisterControlsStateManager(std::function<CControlsStateServices()> services = {});
