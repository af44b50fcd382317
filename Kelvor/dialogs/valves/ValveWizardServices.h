#pragma once
// What the valve calibration pages ask of the program (devices, valve module, controls, sensors,
// beeper, status windows, the limits page), installed once at start-up and replaceable by tests,
// and the two boxes every page shows before the blade moves. UI thread, except that the services
// may be installed and read from any thread.

#include <functional>

#include "host/mfc/Wnd.h"

namespace valves {

// What the pages ask of the program. Each empty hook answers false, 0 or does nothing, except
// the limits hook, whose absence runs the program's limits page.
struct CWizardServices {
  std::function<bool(int device)> m_isDeviceOk;
  std::function<bool(int device)> m_isSoftwareAcceptable;
  std::function<bool()> m_isValveModuleConnected;
  std::function<unsigned(int selector)> m_controlsState;  // 0 controlled valves, 3 valves in Auto
  std::function<bool()> m_hasCrossSlopeSensor;
  std::function<bool()> m_hasPitchSensor;
  // Switches the beeper's pattern on or off; answers whether it was on before.
  std::function<bool(int pattern, bool on)> m_switchBeepPattern;
  // Lets the status windows follow a page (null: the run screen): 0 left, 1 right, 3 all.
  std::function<void(int which, CWnd* page)> m_attachStatusWindows;
  // The run screen's valve calibration status: its side (0 left, 1 right, 3 both), -1 to clear.
  std::function<void(int side)> m_setValveCalibrationStatus;
  // The limits page: its result and, after 1, the range (radians) and pivot distance (metres).
  std::function<int(int valveCode, int sensor, CWnd* parent, double* range, double* pivot)> m_runLimits;
};
// Installs the services (start-up; tests put the previous ones back); returns those replaced.
CWizardServices SetWizardServices(CWizardServices services);
// The program's answers to the device, valve module and settings questions.
CWizardServices MakeProgramWizardServices();

// A copy of the installed services.
CWizardServices GetWizardServices();

// Shows "Valve Module Error" and answers true when the valve module is not connected.
bool ShowValveModuleErrorIfMissing();
// The box before the blade (the drum of a milling machine) starts moving: 1 OK, 2 Esc, 3 while
// the program shuts down.
int ShowValveSafetyWarning(bool milling);

}  // namespace valves
