#include "Kelvor/app/ControlsStateServices.h"

#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "gnc/valvecal/GenericValveCal.h"
#include "settings/registry/Registry.h"

void RegisterControlsStateAndValveCalibration() {
  // The calibrations drive through the valve modules, report to the dialog that asked and obey
  // the controls state of the inner manager that runs them.
  RegisterAutomaticValveCalibration({}, [] {
    CValveCalSettings settings;
    if (const CRegistry* registry = GetRegistry()) settings = ReadValveCalSettings(*registry);
    settings.m_wValvesToInvert = GetValvesToInvertMask();
    return settings;
  });
}
