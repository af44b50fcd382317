#pragma once
// The run screen's flashing message as a bus message: an identifier from the flashing-message
// table (0 withdraws the message), a show flag and a free text that some identifiers carry.
// Immutable once published.

#include <cstdint>
#include <string>

class CQM_FlashingMessageData {
 public:
  CQM_FlashingMessageData(uint32_t identifier, uint8_t showFlag, std::string text)
      : m_nIdentifier(identifier), m_bShowFlag(showFlag), m_text(std::move(text)) {}

  uint32_t GetIdentifier() const { return m_nIdentifier; }
  uint8_t GetShowFlag() const { return m_bShowFlag; }
  const std::string& GetText() const { return m_text; }

 private:
  uint32_t m_nIdentifier;
  uint8_t m_bShowFlag;
  std::string m_text;
};
