#include "devices/controlbox/TrainingModePositionQueue.h"

CTrainingModePositionQueue::CTrainingModePositionQueue() { m_aSlots.fill(GetInvalidCoord()); }

bool CTrainingModePositionQueue::Store(const CTrainingModeJumpPosition& jump) {
  if (jump.m_nIndex < 0 || jump.m_nIndex >= kSlots) return false;
  m_aSlots[static_cast<size_t>(jump.m_nIndex)] = jump.m_position;
  return true;
}

void CTrainingModePositionQueue::ClearSlots() {
  m_aSlots[2] = GetInvalidCoord();
  m_aSlots[3] = GetInvalidCoord();
}

C3DCoord CTrainingModePositionQueue::GetCombinedPosition() const {
  C3DCoord combined;
  for (const C3DCoord& slot : m_aSlots) {
    if (slot.x != kNoValue) combined.x = slot.x;
    if (slot.y != kNoValue) combined.y = slot.y;
    if (slot.z != kNoValue) combined.z = slot.z;
  }
  return combined;
}
