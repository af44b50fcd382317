#pragma once
// The I/O manager's calculator construction: which position calculator a machine type gets and
// the making of the blade machines' calculators with their device set and of the excavators'. Registered with the I/O
// manager at start-up (RegisterPositionCalculatorFactory).

#include <functional>
#include <memory>
#include <string>

#include "Kelvor/position/MachinePositionCalculator.h"
#include "Kelvor/position/StandardDeviceSet.h"

class CControlsStateInterface;

// The class the I/O manager builds: graders and milling machines the grader calculator;
// excavators and backhoe loaders an excavator calculator (by the measure-up transfer flag and, on
// an excavator, the mast sensor); every other value, named or not, the dozer calculator.
std::string GetPositionCalculatorClass(int machineType, bool measureUpTransfer, int mastSensorType);

// The calculator of the configured machine, its device set appended to the list; null for the
// machine kinds whose calculators are not in this build (logged).
// guidanceOnly: the blade machines of the guidance-only I/O manager get their navigation
// calculator.
// beep: the program's beeper, which the calculators sound (none without it).
std::unique_ptr<CMachinePositionCalculator> CreateMachinePositionCalculator(
    int machineType, CControlsStateInterface* controls, CDeviceHandlerList& list,
    std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack, bool guidanceOnly = false,
    std::function<void(int pattern)> beep = {});

// Makes the I/O manager build calculators with CreateMachinePositionCalculator, with the beeper.
void RegisterPositionCalculatorFactory(std::function<void(int pattern)> beep = {});
void UnregisterPositionCalculatorFactory();
