#pragma once
// The last training-mode jump position of each of four kinds, merged coordinate by coordinate
// into the one position the control-box link sends: each of x, y and z comes from the highest
// slot that has a value for it (1e308 is no value), and is 0 when none has. Used on the
// control-box handler's thread only.

#include <array>

#include "SharedLib/numeric/Coord.h"
#include "SharedLib/position/TrainingModeJumpPosition.h"

class CTrainingModePositionQueue {
 public:
  static constexpr int kSlots = 4;

  CTrainingModePositionQueue();

  // Replaces the whole slot the position names, no-value components included. False, and
  // nothing kept, for an index outside 0..3.
  bool Store(const CTrainingModeJumpPosition& jump);
  // Empties slots 2 and 3; slots 0 and 1 stay.
  void ClearSlots();
  C3DCoord GetCombinedPosition() const;

 private:
  std::array<C3DCoord, kSlots> m_aSlots;
};
