#include "Kelvor/machine/SwitchWiring.h"

#include "Kelvor/machine/MachineQueries.h"
#include "devices/framework/IOSwitchesDeviceHandler.h"

// The machine configuration holds no cab-switch wiring: every machine has the plain wiring, whose
// offset switch steps the vertical offset. The raise/lower switch drives its valve the way the
// machine's valve inversion says, as every other manual drive does.
CIOSwitchesWiring GetMachineSwitchWiring() {
  CIOSwitchesWiring wiring;
  wiring.m_wInvertedValveNumbers = GetInvertedValveNumberMask();
  return wiring;
}

bool IsHorizontalOffsetIncrementMachine() { return GetMachineSwitchWiring().m_bHorizontalOffsetSwitch; }
