/*
 * Translates PC keyboard keys into the position generator's key codes by a linear search of one
 * constant table.
 */
#include "Kelvor/app/TrainingKeys.h"

#include <iterator>

#include "ShellLib/PositionGenerator.h"
#include "host/user/WinUser.h"

namespace training {

using G = CPositionGenerator;

// Letters must be capitals, since Windows virtual-key codes for letters equal uppercase ASCII: 'w'
// is 0x77, which is VK_F8.
const STrainingKeyRow kTrainingKeys[] = {
    {'W', G::eFaster, "faster"},
    {'S', G::eSlower, "slower, then backwards"},
    {'A', G::eTurnLeft, "turn left"},
    {'D', G::eTurnRight, "turn right"},
    {'R', G::ePitchUp, "pitch up"},
    {'F', G::ePitchDown, "pitch down"},
    {'Q', G::eRollLeft, "roll left"},
    {'E', G::eRollRight, "roll right"},
    {VK_SPACE, G::eStop, "stop"},
    {'C', G::eClearJumpPoints, "forget the jump points"},
    {'T', G::eLiftUp, "rise faster"},
    {'G', G::eLiftDown, "sink faster"},
    {'Z', G::eRotateSecondPointUp, "turn the second receiver about the first"},
    {'X', G::eRotateSecondPointDown, "turn it back"},
};
const size_t kTrainingKeyCount = std::size(kTrainingKeys);

int TrainingKeyForVirtualKey(UINT key) {
  for (const STrainingKeyRow& row : kTrainingKeys)
    if (row.m_nVirtualKey == key) return row.m_nTrainingKey;
  // Callers must compare with -1, not zero, because 'W' in the first row yields code 0.
  return -1;
}

}  // namespace training
