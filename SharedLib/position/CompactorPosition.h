#pragma once
// The compactor's view of a published machine position.

#include <memory>

class CCompactorMachinePosition;
class CMachinePosition;

// The same position when it is a compactor's, else empty.
std::shared_ptr<const CCompactorMachinePosition> GetCompactorPosition(
    const std::shared_ptr<const CMachinePosition>& position);
