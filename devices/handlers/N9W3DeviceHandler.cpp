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
  m_writes.push_back(std::move(write));
}
