/*
 * Looks up options by scanning the '*'-separated fields on each call; the GP_UI flag alone is
 * worked out once, at construction.
 */
#include "devices/valves/K7W3SoftwareID.h"

#include <utility>

CK7W3SoftwareID::CK7W3SoftwareID(std::string text) : m_strText(std::move(text)), m_bGP_UI(GetOption("GP_UI") == "1") {}

std::string CK7W3SoftwareID::GetOption(const std::string& name) const {
  size_t start = 0;
  while (start < m_strText.size()) {
    size_t end = m_strText.find('*', start);
    if (end == std::string::npos) end = m_strText.size();
    const size_t equals = m_strText.find('=', start);
    // A field without '=' finds one in a later field or none, so equals < end skips it.
    if (equals < end && m_strText.compare(start, equals - start, name) == 0)
      return m_strText.substr(equals + 1, end - equals - 1);
    start = end + 1;
  }
  return {};
}
