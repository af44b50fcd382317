/*
 * Keeps the raw status of each slot beside its frozen flag, so that a freeze can cover an OK with
 * No Data and a thaw can bring the raw status back.
 */
#include "Kelvor/control/FrozenFeedbackStatus.h"

namespace {

bool IsSlot(int slot) { return slot >= 0 && slot < CFrozenFeedbackStatus::kSlots; }

}  // namespace

void CFrozenFeedbackStatus::NoteSlot(int sensor, int slot) {
  // Filtering here lets OnNotification index the arrays with a stored slot unchecked.
  if (sensor != 0 && IsSlot(slot)) m_slotOfSensor[sensor] = slot;
}

int CFrozenFeedbackStatus::Filter(int slot, int status) {
  if (!IsSlot(slot)) return status;
  // Stored before the substitution; otherwise a thaw would restore No Data.
  m_anReported[static_cast<size_t>(slot)] = status;
  return IsFrozen(slot) && status == kStatusOK ? kStatusNoData : status;
}

std::optional<CFrozenFeedbackStatus::CChange> CFrozenFeedbackStatus::OnNotification(
    const GNC::CFeedbackFrozen& notification) {
  const auto found = m_slotOfSensor.find(notification.m_nSensor);
  if (found == m_slotOfSensor.end()) return std::nullopt;
  const int slot = found->second;
  const auto index = static_cast<size_t>(slot);
  if (m_abFrozen[index] == notification.m_bFrozen) return std::nullopt;
  m_abFrozen[index] = notification.m_bFrozen;
  const int reported = m_anReported[index];
  // A fault already reported stays visible; OK, or no report yet, becomes No Data.
  if (notification.m_bFrozen) return CChange{slot, reported == kStatusOK || reported == 0 ? kStatusNoData : reported};
  if (reported == 0) return std::nullopt;
  return CChange{slot, reported};
}

std::vector<CFrozenFeedbackStatus::CChange> CFrozenFeedbackStatus::Clear() {
  std::vector<CChange> changes;
  for (int slot = 0; slot < kSlots; ++slot) {
    const auto index = static_cast<size_t>(slot);
    if (!m_abFrozen[index]) continue;
    m_abFrozen[index] = false;
    // A slot with no report yet has no status to restore.
    if (m_anReported[index] != 0) changes.emplace_back(slot, m_anReported[index]);
  }
  return changes;
}
