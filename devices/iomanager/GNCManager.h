#pragma once
// What the machine-control inner manager uses of the blade control managers, which belong to a
// library above this one: the active manager, the factory that makes it for a control mode, and
// the device manager that makes the control system's device handlers. The higher library hands
// its factories in through CIOManagerServices::CreateGNCManagerFactory.

#include <memory>
#include <string>

#include "host/win/WinTypes.h"

class CIOManagerGNC;
class CJ1939_ControlBoxHandlerStack;
class CGNCDeviceManager;

// The per-cycle diagnostics a blade control manager may keep.
class CGNCDiagnostics {
 public:
  virtual ~CGNCDiagnostics() = default;
  virtual void TakeCycleSample() = 0;
  virtual std::string GetDiagnosticText() const = 0;
};

class CGNCManagerInterface {
 public:
  virtual ~CGNCManagerInterface() = default;
  // The class name the log names it by.
  virtual std::string GetClassName() const = 0;
  virtual void Start() = 0;
  virtual void OnMachineTypeChanged() = 0;
  virtual DWORD GetCyclePeriodMs() const = 0;
  // The parameter of the mode event 70.
  virtual void SetModeParameter(unsigned parameter) = 0;
  virtual void ClearCycleFlag() = 0;
  virtual void DoControlStep(DWORD tick) = 0;
  // The blade control engine's per-epoch timing check, right after the control step; false when
  // the manager has no initialised engine.
  virtual bool CheckCycleTiming() { return false; }
  // Null when the manager keeps no diagnostics.
  virtual CGNCDiagnostics* GetDiagnostics() { return nullptr; }
};

class CGNCManagerFactoryInterface {
 public:
  virtual ~CGNCManagerFactoryInterface() = default;
  // Two factories of the same identity make the same manager.
  virtual int GetIdentity() const = 0;
  // Null when the machine and sensor set have no manager for the mode.
  virtual std::unique_ptr<CGNCManagerInterface> Create(CIOManagerGNC& inner, CJ1939_ControlBoxHandlerStack& stack,
                                                       CGNCDeviceManager* deviceManager) = 0;
};

// The factory of a build without blade control managers: it makes none.
class CNoGNCManagerFactory : public CGNCManagerFactoryInterface {
 public:
  int GetIdentity() const override { return 0; }
  std::unique_ptr<CGNCManagerInterface> Create(CIOManagerGNC&, CJ1939_ControlBoxHandlerStack&,
                                               CGNCDeviceManager*) override {
    return nullptr;
  }
};
