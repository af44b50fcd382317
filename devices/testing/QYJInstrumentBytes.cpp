#include "devices/testing/QYJInstrumentBytes.h"

#include <algorithm>

namespace qyj_testing {

namespace {

// Writes the value's 7 decimal digits into the half-bytes from the position on.
void PutDigits(std::vector<uint8_t>& packet, int position, uint32_t value) {
  for (int k = 6; k >= 0; --k, value /= 10) {
    const int at = position + k;
    const uint8_t digit = static_cast<uint8_t>(value % 10);
    uint8_t& byte = packet[static_cast<size_t>(at / 2)];
    byte =
        at % 2 == 0 ? static_cast<uint8_t>((byte & 0x0F) | (digit << 4)) : static_cast<uint8_t>((byte & 0xF0) | digit);
  }
}

}  // namespace

std::vector<uint8_t> TrackingPacket(int status, uint32_t horizontal, uint32_t zenith, uint32_t distance,
                                    uint8_t checkXor) {
  std::vector<uint8_t> packet(15, 0);
  packet[0] = 0x80;
  packet[1] = static_cast<uint8_t>((status / 10) % 10);  // byte 1, low half: tens
  packet[2] = static_cast<uint8_t>((status % 10) << 4);  // byte 2, high half: units
  PutDigits(packet, 5, horizontal);                      // digits 5 to 11
  PutDigits(packet, 12, zenith);                         // digits 12 to 18
  PutDigits(packet, 19, distance);                       // digits 19 to 25
  uint8_t check = checkXor;
  for (size_t i = 0; i < 13; ++i) check ^= packet[i];
  packet[13] = check;
  packet[14] = 0x04;
  for (size_t i = 0; i < 14; ++i) {
    if (packet[i] == 0x04) packet[i] = 0xF4;
  }
  return packet;
}

std::vector<uint8_t> TextPacket(const std::string& text) {
  std::vector<uint8_t> packet(text.begin(), text.end());
  packet.push_back(0x04);
  return packet;
}

std::vector<uint8_t> DataMessage(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> message = {0xD5, 0x28, static_cast<uint8_t>(bytes.size() >> 8),
                                  static_cast<uint8_t>(bytes.size() & 0xFF)};
  message.insert(message.end(), bytes.begin(), bytes.end());
  return message;
}

std::vector<std::vector<uint8_t>> CutIntoMessages(const std::vector<uint8_t>& stream, size_t maxPiece,
                                                  std::mt19937& random) {
  std::vector<std::vector<uint8_t>> messages;
  std::uniform_int_distribution<size_t> piece(1, std::max<size_t>(1, maxPiece));
  for (size_t at = 0; at < stream.size();) {
    const size_t n = std::min(piece(random), stream.size() - at);
    messages.push_back(
        DataMessage({stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + n)}));
    at += n;
  }
  return messages;
}

}  // namespace qyj_testing
