#pragma once
// What the I/O manager side asks of the controls state manager, the authority on whether each
// valve may be under automatic control. The manager itself belongs to the blade control engine (a
// library above this one), which registers its factory at start-up; until it does, each inner
// manager gets a stand-in that never allows automatic control.
//
// Everything is called on the I/O manager thread, except GetControlsMask (any thread: it reads a
// snapshot) and Post (any thread: the operation runs on the I/O manager thread at the manager's
// next heartbeat).

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "host/win/WinTypes.h"

class CMachinePositionStatus;

class CControlsStateInterface {
 public:
  virtual ~CControlsStateInterface() = default;

  enum EDesignState : int { eNoDesign = 0, eOffDesign = 1, eOnDesign = 2, eDesignLoading = 3 };
  virtual void SetDesignState(int state, DWORD tick) = 0;
  virtual void SetDataLoading(bool loading) = 0;
  virtual void OnGuidanceSettingsChanged() = 0;
  virtual void Reset() = 0;

  // The automatic-controls events 1 to 4 (sustained and large control error on and off).
  virtual void SetControlsMode(int value) { static_cast<void>(value); }
  virtual void OnSimpleUIEvent(int event, unsigned parameter) {
    static_cast<void>(event), static_cast<void>(parameter);
  }
  // Automatic control becomes inactive (requested valves are no longer driven).
  virtual void RequestDowngradeToInactive(DWORD tick, const std::string& reason) {
    static_cast<void>(tick), static_cast<void>(reason);
  }

  // Masks by selector: 0 configured, 1 configured and working, 2 manual, 3 active, 4 inactive,
  // 5 toggled; 0 for any other selector.
  virtual BYTE GetControlsMask(int selector) const { return selector == 2 ? 7 : 0; }
  // The operating mode (0 normal ... 5 bench set-up), its valve mask and the machine interlock.
  virtual int GetOperatingMode() const { return 0; }
  virtual BYTE GetModeValveMask() const { return 0; }
  virtual int GetInterlockState() const { return 5; }
  virtual int GetDesignState() const { return 0; }

  virtual void SetOperatingMode(int mode, BYTE valveMask, const std::set<LONG>& problems) {
    static_cast<void>(mode), static_cast<void>(valveMask), static_cast<void>(problems);
  }
  virtual void ReturnToSetupMode() {}
  virtual void DeviceStatusMonitor(const std::set<LONG>& problems) { static_cast<void>(problems); }
  virtual void SetAutoRequest(BYTE mask, bool on, DWORD time) {
    static_cast<void>(mask), static_cast<void>(on), static_cast<void>(time);
  }
  virtual void SetLargeControlError(bool on) { static_cast<void>(on); }
  virtual void SetSideshiftGuidanceCode(int code) { static_cast<void>(code); }
  // 8 to 13 a valve needs calibration, 14 all are calibrated.
  virtual void SetValveCalibrationState(int code) { static_cast<void>(code); }
  virtual void SetLastActivityTime(DWORD time) { static_cast<void>(time); }
  virtual void OnGpsSettingsChanged() {}
  virtual void SetMachinePositionStatus(const std::shared_ptr<const CMachinePositionStatus>& status, DWORD time) {
    static_cast<void>(status), static_cast<void>(time);
  }
  virtual void CheckAutoStillAllowed(DWORD now) { static_cast<void>(now); }
  // Any thread: runs the operation on the I/O manager thread; the stand-in drops it.
  virtual void Post(std::function<void(CControlsStateInterface&)> operation) { static_cast<void>(operation); }
};

// The controls state of each new inner manager; null restores the stand-in. Returns the previous.
using CControlsStateFactory = std::function<std::unique_ptr<CControlsStateInterface>()>;
CControlsStateFactory SetControlsStateFactory(CControlsStateFactory factory);
std::unique_ptr<CControlsStateInterface> CreateControlsState();
