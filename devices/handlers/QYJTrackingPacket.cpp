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

}  // namespace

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
