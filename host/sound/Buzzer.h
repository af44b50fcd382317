#pragma once
// The control box's buzzer as the desktop has it: there is nothing to sound, so every command
// the program sends to the buzzer is recorded, for tests and for a presenter that wants to show
// or play it. The record keeps the newest kBuzzerRecordSize commands.

#include <cstddef>
#include <vector>

#include "host/win/WinTypes.h"

namespace host {

struct BuzzerCommand {
  bool m_bStop = false;    // stop whatever sounds; the other fields are empty
  bool m_bRepeat = false;  // the control box repeats the pattern until it is stopped
  std::vector<BYTE> m_pattern;  // 0 to 8 bytes, one bit for 25 ms, most significant bit first
};

constexpr size_t kBuzzerRecordSize = 256;

// A pattern of up to 8 bytes (more are cut off).
void SoundBuzzer(const BYTE* pattern, size_t count, bool repeat);
void StopBuzzer();

// Takes the recorded commands out, oldest first.
std::vector<BuzzerCommand> TakeBuzzerCommands();

}  // namespace host
