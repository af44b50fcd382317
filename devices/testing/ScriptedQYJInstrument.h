#pragma once
// A tracking total station of ours at the far end of the radio link, for the command queue's
// tests: it stands in for the radio's stack, takes every command message the handler sends
// (PGN 0xFFD2: 0xD5, 0x28, the length, the text), checks its framing and answers from a script:
// each command text gives the packets the instrument sends back, in order. A refusing instrument
// plays a stack that will not take a message.

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "devices/j1939/J1939Stack.h"

class CScriptedQYJInstrument final : public CJ1939_Stack {
 public:
  CScriptedQYJInstrument() : CJ1939_Stack(nullptr) {}

  // The answers (without their 0x04 end byte, which the instrument adds) to every send of the
  // command text.
  void Script(const std::string& command, std::vector<std::string> answers) { m_script[command] = std::move(answers); }
  void SetRefusing(bool refusing) { m_bRefusing = refusing; }

  bool CanSend() const override { return !m_bRefusing; }
  void OnFrameReceived(const CCANFrame&) override {}
  void OnPortStatus(const CCANPortStatus&) override {}
  bool SendMessage(const CJ1939Message& message) override;

  // The command texts received (without the end byte), badly framed ones as "<bad frame>".
  const std::vector<std::string>& Received() const { return m_vecReceived; }
  // The oldest answer not yet taken, with its end byte; empty when none is waiting.
  std::string TakeAnswer();

 protected:
  void OnPeriodic() override {}

 private:
  std::map<std::string, std::vector<std::string>> m_script;
  std::vector<std::string> m_vecReceived;
  std::deque<std::string> m_pending;
  bool m_bRefusing = false;
};
