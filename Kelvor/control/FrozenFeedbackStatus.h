#pragma once
// CFrozenFeedbackStatus: what a blade control manager shows for a feedback sensor that the engine
// found frozen (its reading repeated bit for bit while its valve drove, so the engine holds the
// axis): the "No Data" of a silent sensor in that sensor's status slot, with the flashing message
// that status brings, until the reading moves again. The sensor adaptors say which slot each hub
// id reports into. While a slot is frozen an OK status reported for it reads No Data; when it
// thaws, the status last reported for it comes back.

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "gnc/Notifications.h"

class CFrozenFeedbackStatus {
 public:
  static constexpr int kSlots = 26;  // status slots 0 to 25
  static constexpr int kStatusOK = 1;
  static constexpr int kStatusNoData = 3;

  // A (slot, status) the status record is to take.
  using CChange = std::pair<int, int>;

  void NoteSlot(int sensor, int slot);
  // The status the record takes for one reported for the slot.
  int Filter(int slot, int status);
  // The change a notification makes; none for a sensor in no noted slot or a slot already so.
  std::optional<CChange> OnNotification(const GNC::CFeedbackFrozen& notification);
  // Forgets every freeze (its engine is gone) and gives the statuses the slots take again.
  std::vector<CChange> Clear();
  bool IsFrozen(int slot) const { return slot >= 0 && slot < kSlots && m_abFrozen[static_cast<size_t>(slot)]; }

 private:
  std::map<int, int> m_slotOfSensor;
  std::array<bool, kSlots> m_abFrozen{};
  std::array<int, kSlots> m_anReported{};  // the status last reported for each slot; 0 none yet
};
