#include "devices/testing/ScriptedQYJInstrument.h"

#include "devices/j1939/J1939Message.h"

bool CScriptedQYJInstrument::SendMessage(const CJ1939Message& message) {
  if (m_bRefusing) return false;
  const uint8_t* data = message.GetData();
  const uint32_t length = message.GetLength();
  const bool framed = message.GetPGN() == 0xFFD2 && length >= 5 && data[0] == 0xD5 && data[1] == 0x28 &&
                      ((uint32_t{data[2]} << 8) | data[3]) == length - 4 && data[length - 1] == 0x04;
  if (!framed) {
    m_vecReceived.push_back("<bad frame>");
    return true;
  }
  const std::string text(reinterpret_cast<const char*>(data + 4), length - 5);
  m_vecReceived.push_back(text);
  const auto script = m_script.find(text);
  if (script != m_script.end()) {
    for (const std::string& answer : script->second) m_pending.push_back(answer + '\x04');
  }
  return true;
}

std::string CScriptedQYJInstrument::TakeAnswer() {
  if (m_pending.empty()) return {};
  std::string answer = m_pending.front();
  m_pending.pop_front();
  return answer;
}
