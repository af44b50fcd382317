#include "devices/handlers/QYJTrackingPacket.h"

#include "SharedLib/trace/Trace.h"

namespace {

int Digit(const BYTE* bytes, int position) {
  const BYTE b = bytes[position / 2];
  return position % 2 == 0 ? b >> 4 : b & 0x0F;
}

double Number(const BYTE* bytes, int first) {
  double value = 0;
  for (int position = first; position < first + 7; ++position) value = value * 10 + Digit(bytes, position);
  return value;
}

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

std::vector<uint8_t> CQYJTrackingPacket::Encode(int status, uint32_t horizontal, uint32_t zenith, uint32_t distance,
                                                uint8_t checkXor) {
  std::vector<uint8_t> packet(kLength, 0);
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

EQYJTrackingPacket CQYJTrackingPacket::Decode(const BYTE* packet, int length, const TraceHandle& warning) {
  if (length != kLength || packet[0] != 0x80 || packet[kLength - 1] != 0x04) return EQYJTrackingPacket::eNotTracking;

  BYTE bytes[kLength];
  bool escaped = true;
  for (int i = 0; i < kLength; ++i) {
    if (packet[i] == 0x04) escaped = false;
    bytes[i] = escaped && packet[i] == 0xF4 ? BYTE{0x04} : packet[i];
  }

  BYTE check = 0;
  for (int i = 0; i < kLength - 1; ++i) check ^= bytes[i];
  if (check != 0x00 && check != 0xF0) {
    WriteTraceIfEnabled(warning, "QYJ packet bad checksum");
    return EQYJTrackingPacket::eBadChecksum;
  }

  // A half-byte above 9 would read as a digit of 10 to 15 and give a plausible-looking but wrong
  // angle or distance: such a packet is not a tracking packet.
  for (int position = 3; position < 26; ++position) {
    if (Digit(bytes, position) > 9) return EQYJTrackingPacket::eNotTracking;
  }

  m_nStatus = Digit(bytes, 3) * 10 + Digit(bytes, 4);
  m_dHorizontal = Number(bytes, 5) * 1e-6;
  m_dZenith = Number(bytes, 12) * 1e-6;
  m_dDistance = Number(bytes, 19) * 1e-3;
  return EQYJTrackingPacket::eDecoded;
}
