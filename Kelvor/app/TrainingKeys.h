#pragma once
// The keys that drive the simulated machine of training mode, one row a key, in the order of the
// position generator's key codes. They are PC keyboard keys that the control box does not have,
// so the run screen's own keys keep their meaning.

#include "host/win/WinTypes.h"

namespace training {

struct STrainingKeyRow {
  UINT m_nVirtualKey;
  int m_nTrainingKey;  // CPositionGenerator::ETrainingKey
  const char* m_pszMeaning;
};

extern const STrainingKeyRow kTrainingKeys[];
extern const size_t kTrainingKeyCount;

// The training key code of a virtual key, or -1.
int TrainingKeyForVirtualKey(UINT key);

}  // namespace training
