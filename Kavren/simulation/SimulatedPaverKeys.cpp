/*
 * Looks a pressed key up in one table and passes the row's training key, or a pause toggle, to the
 * running simulated paver.
 */
#include "Kavren/simulation/SimulatedPaverKeys.h"

#include <iterator>

#include "Kavren/simulation/SimulatedStart.h"
#include "ShellLib/PositionGenerator.h"
#include "host/user/WinUser.h"

namespace kavren::simulation {

using G = training::CPositionGenerator;

const SSimulatedPaverKey kSimulatedPaverKeys[] = {
    {'W', G::eFaster, "faster"},
    {'S', G::eSlower, "slower, then backwards"},
    {'A', G::eTurnLeft, "turn left"},
    {'D', G::eTurnRight, "turn right"},
    {'Q', G::eRollLeft, "roll left (the screed's cross slope)"},
    {'E', G::eRollRight, "roll right"},
    {'R', G::ePitchUp, "pitch up"},
    {'F', G::ePitchDown, "pitch down"},
    {'T', G::eLiftUp, "rise faster"},
    {'G', G::eLiftDown, "sink faster"},
    {VK_SPACE, G::eStop, "stop"},
    {'P', -1, "pause and resume (the devices fall silent)"},
};
// The header declares the table without its size, so other files need this count to walk it.
const size_t kSimulatedPaverKeyCount = std::size(kSimulatedPaverKeys);

bool TakeSimulatedPaverKey(UINT virtualKey) {
  for (const SSimulatedPaverKey& row : kSimulatedPaverKeys) {
    if (row.m_nVirtualKey != virtualKey) continue;
    const std::shared_ptr<CSimulatedPaver> paver = GetSimulatedPaver();
    if (!paver) return false;
    // D sends eTurnRight, which acts at the paver's next step; P, with -1, has no training key and
    // toggles the pause.
    if (row.m_nTrainingKey < 0)
      paver->TogglePaused();
    else
      paver->OnTrainingKey(row.m_nTrainingKey);
    return true;
  }
  return false;
}

}  // namespace kavren::simulation
