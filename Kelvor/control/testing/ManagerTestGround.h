#pragma once
// What a blade control manager made directly on the test thread stands on: a driven program
// clock, the I/O manager, a dozer machine in the registry, the vertical guidance fakes, a control
// box and an open memory CAN port for the inner manager. A fixture derives from it and then
// declares its controls state factory and its CIOManagerGNC, so they are made after all of this.

#include <memory>

#include "Kelvor/machine/testing/MachineTestRegistry.h"
#include "NavigationEngineLib/testing/FakeVerticalGuidanceMachine.h"
#include "SharedLib/time/DrivenTickClock.h"
#include "devices/iomanager/IOManager.h"
#include "devices/testing/J1939DeviceHandlerTestBench.h"
#include "devices/testing/MemoryCANPort.h"

struct CManagerTestGround {
  CDrivenTickClock m_clock{50000};
  CIOManager m_ioManager;
  CMachineTestRegistry m_registry{23};
  CRegisteredVerticalGuidanceFakes m_fakes;
  testing_can::CJ1939DeviceHandlerTestBench m_bench;
  std::shared_ptr<testing_can::CMemoryCANPort> m_pPort = std::make_shared<testing_can::CMemoryCANPort>();
};
