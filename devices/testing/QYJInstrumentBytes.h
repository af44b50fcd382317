#pragma once
// What the tracking total station sends, built byte by byte for tests, fuzz seeds and benchmarks:
// tracking packets (with their check byte and the 0xF4 escape) and the data messages of PGN
// 0xFFD2 that carry the stream, cut at any places.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qyj_testing {

// A tracking packet of the status (0 to 99), the angles (1e-6 rad) and the distance (1e-3 m),
// each below 10^7. checkXor is what the exclusive-or of bytes 0 to 13 comes to (0x00 or 0xF0
// for a good packet). Check bytes that come out as 0x04 are sent escaped as 0xF4.
std::vector<uint8_t> TrackingPacket(int status, uint32_t horizontal, uint32_t zenith, uint32_t distance,
                                    uint8_t checkXor = 0x00);

// The instrument's text answer followed by its 0x04 end byte.
std::vector<uint8_t> TextPacket(const std::string& text);

// One data message: 0xD5, 0x28, the length (big-endian) and the bytes.
std::vector<uint8_t> DataMessage(const std::vector<uint8_t>& bytes);

// The stream cut into data messages of 1 to maxPiece bytes at places the generator picks.
std::vector<std::vector<uint8_t>> CutIntoMessages(const std::vector<uint8_t>& stream, size_t maxPiece,
                                                  std::mt19937& random);

}  // namespace qyj_testing
