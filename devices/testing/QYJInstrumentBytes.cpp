/*
 * Builds an instrument's byte stream and wraps it for the bus. The stream is cut without regard to
 * packet ends, and each piece gets its own length header, so a packet may span several messages.
 */
#include "devices/testing/QYJInstrumentBytes.h"

#include <algorithm>

#include "devices/handlers/QYJTrackingPacket.h"

namespace qyj_testing {

std::vector<uint8_t> TrackingPacket(int status, uint32_t horizontal, uint32_t zenith, uint32_t distance,
                                    uint8_t checkXor) {
  return CQYJTrackingPacket::Encode(status, horizontal, zenith, distance, checkXor);
}

std::vector<uint8_t> TextPacket(const std::string& text) {
  std::vector<uint8_t> packet(text.begin(), text.end());
  packet.push_back(0x04);
  return packet;
}

std::vector<uint8_t> DataMessage(const std::vector<uint8_t>& bytes) {
  // 300 bytes give the length bytes 0x01 0x2C; the two bytes can hold lengths up to 65535.
  std::vector<uint8_t> message = {0xD5, 0x28, static_cast<uint8_t>(bytes.size() >> 8),
                                  static_cast<uint8_t>(bytes.size() & 0xFF)};
  message.insert(message.end(), bytes.begin(), bytes.end());
  return message;
}

std::vector<std::vector<uint8_t>> CutIntoMessages(const std::vector<uint8_t>& stream, size_t maxPiece,
                                                  std::mt19937& random) {
  std::vector<std::vector<uint8_t>> messages;
  // A maxPiece of 0 counts as 1, which keeps the range valid and lets each piece advance the loop.
  std::uniform_int_distribution<size_t> piece(1, std::max<size_t>(1, maxPiece));
  for (size_t at = 0; at < stream.size();) {
    // The last piece is cut to what is left: for 10 bytes, draws of 4, 4 and 4 give pieces of 4, 4
    // and 2.
    const size_t n = std::min(piece(random), stream.size() - at);
    messages.push_back(
        DataMessage({stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + n)}));
    at += n;
  }
  return messages;
}

}  // namespace qyj_testing
