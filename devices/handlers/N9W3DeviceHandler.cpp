/*
 * Shapes parameter writes for the controller, queues them and keeps each registered parameter's
 * latest value for queries. Written and received values both go through Keep, so whichever came
 * last is what Read returns. The mutex guards the kept values alone, not the type list or the
 * write queue.
 */
#include "devices/handlers/N9W3DeviceHandler.h"

#include <algorithm>

void CN9W3DeviceHandler::WriteParameter(uint16_t id, const std::vector<uint8_t>& value) {
  const auto found = m_types.find(id);
  if (found == m_types.end()) return;
  CParameterWrite write;
  write.m_wId = id;
  write.m_nType = found->second;
  if (write.m_nType >= 7) {
    write.m_value = value;
  } else {
    // An inline value: zeroed, the first four bytes of the list over it.
    write.m_value.assign(4, 0);
    std::copy_n(value.begin(), std::min<size_t>(value.size(), 4), write.m_value.begin());
  }
  // Keeps the padded or cut bytes as queued, and must come before the push, which moves them away.
  m_pValues->Keep(id, write.m_value);
  m_writes.push_back(std::move(write));
}

void CN9W3DeviceHandler::CKeptValues::Register(uint16_t id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_values.try_emplace(id, false, 0u);
}

void CN9W3DeviceHandler::CKeptValues::Keep(uint16_t id, const std::vector<uint8_t>& value) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto found = m_values.find(id);
  if (found == m_values.end()) return;
  // A longer block also clears any earlier value, so a query fails instead of returning a stale
  // number.
  if (value.size() > 4) {
    found->second = {false, 0u};
    return;
  }
  uint32_t word = 0;
  for (size_t i = 0; i < value.size(); ++i) word |= static_cast<uint32_t>(value[i]) << (8 * i);
  found->second = {true, word};
}

bool CN9W3DeviceHandler::CKeptValues::Read(int parameter, uint32_t* value) const {
  if (parameter < 0 || parameter > 0xFFFF) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto found = m_values.find(static_cast<uint16_t>(parameter));
  if (found == m_values.end() || !found->second.first) return false;
  *value = found->second.second;
  return true;
}
