#include "fuzz/BoxScript.h"

#include <algorithm>

namespace fuzz {

bool RunBoxStep(CByteCursor& input, CRecordingSource& box, int64_t& now) {
  const uint8_t* head = input.Peek(2);
  if (!head) return false;
  const uint8_t time = head[0], length = head[1];
  const uint8_t* step = input.Take(2 + length);
  if (!step) return false;
  if (time > 0) {
    now += time * kBoxStepUnit;
    box.ticks.Dispatch(now);
  }
  box.Message(now, 0xEF00, std::vector<uint8_t>(step + 2, step + 2 + length));
  return true;
}

void CBoxScriptWriter::Add(int64_t now, const std::vector<uint8_t>& message) {
  // A far side may answer with the time of the request it answers: that is no time at all.
  int64_t counts = now > m_llLast ? (now - m_llLast) / kBoxStepUnit : 0;
  m_llLast += counts * kBoxStepUnit;
  // Long waits go in empty messages, which the box never sends and every state ignores.
  for (; counts > 255; counts -= 255) m_script.insert(m_script.end(), {255, 0});
  m_script.push_back(static_cast<uint8_t>(counts));
  const size_t length = std::min<size_t>(message.size(), 255);
  m_script.push_back(static_cast<uint8_t>(length));
  m_script.insert(m_script.end(), message.begin(), message.begin() + static_cast<std::ptrdiff_t>(length));
}

std::vector<uint8_t> BoxStationMessage(uint8_t c, const uint8_t* chunk, uint32_t length) {
  const uint8_t header[] = {0xE4, 0x01,  // from the box: radio data
                            0,    0,    0,
                            0,    0,    0,  // further header bytes
                            0xE9, c,    static_cast<uint8_t>(length)};
  // Made at its full size: an insert behind the header makes GCC 12 at -O3 warn of a copy past
  // the header's end that cannot happen.
  std::vector<uint8_t> message(sizeof header + length);
  std::copy(header, header + sizeof header, message.begin());
  std::copy(chunk, chunk + length, message.begin() + sizeof header);
  return message;
}

}  // namespace fuzz
