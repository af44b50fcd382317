/*
 * Narrows a shared position to the compactor type; the result shares ownership with the argument.
 */
#include "SharedLib/position/CompactorPosition.h"

#include "SharedLib/position/MachinePosition.h"

std::shared_ptr<const CCompactorMachinePosition> GetCompactorPosition(
    const std::shared_ptr<const CMachinePosition>& position) {
  return std::dynamic_pointer_cast<const CCompactorMachinePosition>(position);
}
