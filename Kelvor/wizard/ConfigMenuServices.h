#pragma once
// What the set-up menu asks of the program above it (the application object answers; it
// registers itself when it starts). The defaults answer as a program without the asked part
// would: nothing open, nothing changed, and a line in the log where an operator's action is lost.

#include <memory>
#include <string>
#include <vector>

#include "host/win/WinTypes.h"

struct SConfigMenuFacts;

class CConfigMenuServices {
 public:
  virtual ~CConfigMenuServices() = default;

  // The program-side facts of the pages: modes, the developer menu, the plan view window, the
  // guidance method and its sensors, the bench sensor, the developer flags.
  virtual void FillProgramFacts(SConfigMenuFacts* facts);
  virtual std::string GetSoftwareVersion();
  virtual std::string GetOperatingSystemVersion();
  // The program's build date, as the developer page shows it after the version ("Aug 12 2010").
  virtual std::string GetBuildDate();
  virtual bool IsShutdownInProgress();
  virtual bool IsManagerMode();
  virtual bool IsDeveloperMenuEnabled();
  virtual bool IsDemonstrationMode();

  // Re-creating the modules around a change: the modules stop (with the message, 0 none), the
  // machine configuration is read again, the modules start again.
  virtual void BeginReconfiguration(UINT textId);
  virtual void ReloadMachineConfiguration();
  virtual void RecreateThreadedModules();
  // Ends the program so that it starts again (a restored language).
  virtual void RestartProgram();
  // Puts every automatic control to manual before the control modules are re-created.
  virtual void PutControlsToManual();
  // The I/O manager lets go of its CAN port while a menu program runs.
  virtual void ReleaseCANPort();
  // The dial-up manager module is running (it answers the menu's stop request).
  virtual bool HasDialUpManager();

  // Runs the named dialog of another subsystem modally with the argument; its result, or -1
  // when the dialog is not in this build (logged; nothing happens).
  virtual INT_PTR RunDialog(const std::string& name, int argument);
  virtual bool IsDiagnosticsDialogOpen();

  // Direct actions of the commands.
  virtual void EnableManagerMode();
  virtual void SetSBASTestMode(bool on);
  virtual void SetTiltMessages(bool on);
  virtual void ResetControlsSectionToDefaults();
  virtual void StartShutdown();
  virtual bool IsValveCalibrated();
  // The main window's ZB655 state byte goes back to 0.
  virtual void ResetZB655State();
  // The latest machine position status reports sensor status 10 for sensor 0.
  virtual bool AreMachineMeasurementsMissing();
  // The operator options dialog over the flags (true: OK).
  virtual bool RunOptionsDialog(std::vector<BYTE>* flags);
  // The main window's display area in its second mode (a pop-up over the client area less the
  // soft keys) or its normal mode, refitted; and which mode it is in.
  virtual void FitChildControlToClient(bool secondMode);
  virtual bool IsChildControlInSecondMode();
};

// The program's services; the defaults while none is registered. UI thread.
void SetConfigMenuServices(std::shared_ptr<CConfigMenuServices> services);
CConfigMenuServices& GetConfigMenuServices();
