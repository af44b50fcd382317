#include "Kelvor/machine/SwitchWiring.h"

#include "devices/framework/IOSwitchesDeviceHandler.h"

// The machine configuration holds no cab-switch wiring: every machine has the plain wiring, whose
// offset switch steps the vertical offset.
CIOSwitchesWiring GetMachineSwitchWiring() { return CIOSwitchesWiring{}; }

bool IsHorizontalOffsetIncrementMachine() { return GetMachineSwitchWiring().m_bHorizontalOffsetSwitch; }
