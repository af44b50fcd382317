/*
 * Keeps one process-wide set of callbacks that answer questions about the valve hardware, and
 * shows the message boxes built on them. The set starts out wired to the machine queries and can
 * be replaced as a whole; a mutex guards reading and replacing it.
 */
#include "Kelvor/dialogs/valves/ValveWizardServices.h"

#include <mutex>

#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/ui/MessageBox.h"

namespace valves {

namespace {

constexpr const char* kWhatToDoOk = "Press OK to continue.";
constexpr const char* kWhatToDoOkOrEsc = "Press OK to continue, or press Esc to cancel.";

std::mutex& ServicesLock() {
  static std::mutex lock;
  return lock;
}
CWizardServices& Installed() {
  // Built on first use, so no static initialisation order matters; callers hold ServicesLock while
  // using the reference.
  static CWizardServices services = MakeProgramWizardServices();
  return services;
}

bool ValveModuleConnected() {
  // Works on a copy, so the callback runs without the lock held. An unset callback counts as not
  // connected.
  const CWizardServices services = GetWizardServices();
  return services.m_isValveModuleConnected && services.m_isValveModuleConnected();
}

}  // namespace

CWizardServices GetWizardServices() {
  std::lock_guard<std::mutex> guard(ServicesLock());
  return Installed();
}

CWizardServices SetWizardServices(CWizardServices services) {
  std::lock_guard<std::mutex> guard(ServicesLock());
  std::swap(Installed(), services);
  // After the swap this holds the previous set, which the caller can install again later.
  return services;
}

CWizardServices MakeProgramWizardServices() {
  CWizardServices services;
  services.m_isDeviceOk = [](int device) { return IsDeviceOk(device); };
  services.m_isSoftwareAcceptable = [](int device) { return IsDeviceSoftwareAcceptable(device); };
  services.m_isValveModuleConnected = [] { return AreValveModulesConnected(); };
  services.m_controlsState = [](int selector) { return QueryControlsState(selector); };
  services.m_hasCrossSlopeSensor = [] { return HasBladeCrossSlopeSensor(); };
  services.m_hasPitchSensor = [] { return HasBladePitchSensor(); };
  return services;
}

// True means the module is missing and the operator has been told, so a caller should stop.
bool ShowValveModuleErrorIfMissing() {
  if (ValveModuleConnected()) return false;
  ShowMessageBoxStrings("Valve Module Error", "Check that the valve module is connected and configured.", kWhatToDoOk);
  return true;
}

int ShowValveSafetyWarning(bool milling) {
  return ShowMessageBoxStrings("Safety Warning",
                               milling
                                   ? "WARNING: Proceeding with valve calibration will cause the drum to start moving."
                                   : "WARNING: Proceeding with valve calibration will cause the blade to start moving.",
                               kWhatToDoOkOrEsc);
}

}  // namespace valves
