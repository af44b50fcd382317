#pragma once
// The keys that drive the simulated paver from the keyboard, on the run screen of a "-3dtraining"
// start: letters the run screen has no use for, each a training key of the position generator,
// and P to pause and resume the paver.

#include <cstddef>

#include "host/win/WinTypes.h"

namespace kavren::simulation {

struct SSimulatedPaverKey {
  UINT m_nVirtualKey;
  int m_nTrainingKey;  // CPositionGenerator::ETrainingKey; -1 pauses and resumes
  const char* m_pszWhat;
};
extern const SSimulatedPaverKey kSimulatedPaverKeys[];
extern const size_t kSimulatedPaverKeyCount;

// Hands a key pressed on the run screen to the simulated paver of the running modules; false
// (the key goes on to the run screen) for any other key or without a simulated paver.
bool TakeSimulatedPaverKey(UINT virtualKey);

}  // namespace kavren::simulation
