/*
 * Holds the slots as shared pointers to const clones, so a record built from another shares its
 * readings, while a later write swaps the pointer in its own record only.
 */
#include "devices/iomanager/CANSensorDiagnostics.h"

CCANSensorDiagnostics::CCANSensorDiagnostics(const CCANSensorDiagnostics* previous) {
  if (previous) m_aSlots = previous->m_aSlots;
}

void CCANSensorDiagnostics::Add(const CSensorData& reading) {
  if (!HasSlot(reading.GetKind())) return;
  const auto& slot = m_aSlots[static_cast<size_t>(reading.GetKind())];
  // This holds for an incoming averaged result too: the first one stays until it is dropped or
  // Set.
  if (slot && slot->GetStatus() == eSensorDataAveraged) return;
  Set(reading);
}

void CCANSensorDiagnostics::Set(const CSensorData& reading) {
  if (!HasSlot(reading.GetKind())) return;
  m_aSlots[static_cast<size_t>(reading.GetKind())] = reading.Clone();
}

void CCANSensorDiagnostics::DropAveragedReadings() {
  for (auto& slot : m_aSlots)
    if (slot && slot->GetStatus() == eSensorDataAveraged) slot.reset();
}

std::shared_ptr<const CSensorData> CCANSensorDiagnostics::Get(int kind) const {
  return HasSlot(kind) ? m_aSlots[static_cast<size_t>(kind)] : nullptr;
}
