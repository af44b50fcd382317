#include "Kelvor/app/ControlsStateServices.h"

#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/app/SharedQueries.h"
#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "ShellLib/MessageBoxDetails.h"
#include "devices/iomanager/IOManager.h"
#include "gnc/controls/ControlsStateManager.h"
#include "gnc/valvecal/GenericValveCal.h"
#include "settings/registry/Registry.h"
#include "settings/schema/ControlsSection.h"

namespace {

// Hands the device response monitor's sets and the run screen's control modes to the controls
// state of the running inner manager. The calls come from the UI thread; the controls state
// applies them on the I/O manager thread at its next beat.
class CIOManagerControlsRelay : public CControlsRelay {
 public:
  void ReportDeviceStatus(const std::set<LONG>& notResponding) override {
    Post([notResponding](CControlsStateInterface& c) { c.DeviceStatusMonitor(notResponding); });
  }
  void SelectControlMode(LONG mode, LONG parameter, const std::set<LONG>& notResponding) override {
    Post([mode, parameter, notResponding](CControlsStateInterface& c) {
      c.SetOperatingMode(static_cast<int>(mode), static_cast<BYTE>(parameter & 0xFF), notResponding);
    });
  }
  void ResumeNormalControl() override {
    Post([](CControlsStateInterface& c) { c.ReturnToSetupMode(); });
  }

 private:
  static void Post(std::function<void(CControlsStateInterface&)> operation) {
    CIOManager* manager = CIOManager::GetInstance();
    if (!manager) return;
    if (CIOManagerBase* inner = manager->GetIOManagerBase())
      if (CControlsStateInterface* controls = inner->GetControlsStateManager()) controls->Post(std::move(operation));
    manager->ReleaseIOManagerBase();
  }
};

BYTE ConfiguredValves() {
  if (!IsBladeControlMachine()) return 0;
  const CRegistry* registry = GetRegistry();
  const CKelvorRegKey* controls = registry ? registry->GetControlsRegKey() : nullptr;
  return controls ? static_cast<BYTE>(controls->GetByte(regid::Controls::ControlledValves) & 7) : BYTE{0};
}

CControlsStateServices ProgramControlsStateServices() {
  CControlsStateServices services;
  services.configuredValves = [] { return ConfiguredValves(); };
  services.configAllowsAutos = [] { return IsControlAllowedByConfiguration(); };
  services.machineType = [] { return ReadMachineType(); };
  services.has3DCapability = [] { return Is3DSystem(); };
  services.guidanceSource = [](int side) {
    const int source = GetVerticalGuidanceMethod(side == 0 ? eGuidanceLeft : eGuidanceRight);
    return source < 0 ? 0 : source;
  };
  services.guidanceMethod = [] { return GetVerticalGuidanceMethod(eGuidanceCurrent); };
  services.beep = [](int pattern) { PlayProgramBeep(pattern); };
  services.messageBox = [](const std::string& caption, const std::string& text, const std::string& whatToDo) {
    PublishMessageBoxDetails(caption, text, whatToDo, 0, false, false);
  };
  services.debugFramesEnabled = [] { return IsCANDebugMessagesEnabled(); };
  return services;
}

}  // namespace

void RegisterControlsStateAndValveCalibration() {
  RegisterControlsStateManager([] { return ProgramControlsStateServices(); });
  SetControlsRelay(std::make_shared<CIOManagerControlsRelay>());
  // The calibrations drive through the valve modules, report to the dialog that asked and obey
  // the controls state of the inner manager that runs them.
  RegisterAutomaticValveCalibration({}, [] {
    CValveCalSettings settings;
    if (const CRegistry* registry = GetRegistry()) settings = ReadValveCalSettings(*registry);
    settings.m_wValvesToInvert = GetValvesToInvertMask();
    return settings;
  });
}
