#pragma once
// The input of the radio fuzz targets: a script of the messages the J1939 radio box sends the
// program (PGN 0xEF00). One step is a time byte (the program time moves on by that many 10 ms and
// one tick is dispatched when it moved), a length byte and that many bytes of the message. An
// incomplete last step is ignored. Seeds are recorded from the messages a scripted far side
// sends while the program's own states run against it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "devices/testing/RecordingSource.h"
#include "fuzz/ByteCursor.h"

namespace fuzz {

constexpr int64_t kBoxStepUnit = 10000;  // µs of one time count

// Runs the next step of the script against `box`; false at its end.
bool RunBoxStep(CByteCursor& input, CRecordingSource& box, int64_t& now);

// Records the steps of a seed: each message with the time since the one before.
class CBoxScriptWriter {
 public:
  void Add(int64_t now, const std::vector<uint8_t>& message);
  const std::vector<uint8_t>& Script() const { return m_script; }

 private:
  int64_t m_llLast = 0;
  std::vector<uint8_t> m_script;
};

// The box's message carrying bytes from station `c` (or its connected and disconnected
// indications, c | 0x80 and c | 0xC0).
std::vector<uint8_t> BoxStationMessage(uint8_t c, const uint8_t* chunk, uint32_t length);

}  // namespace fuzz
