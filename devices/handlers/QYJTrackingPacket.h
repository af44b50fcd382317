#pragma once
// The instrument's binary tracking packet, its only non-text packet: 15 bytes, 0x80 first and
// 0x04 last, the status and three measurements as packed decimal digits, and a check byte that
// makes the exclusive-or of bytes 0 to 13 0x00 or 0xF0. A 0xF4 byte stands for an 0x04 inside
// the packet.
//
// Digits (0-based, two per byte, high half first): 3 and 4 the status, 5 to 11 the horizontal
// angle (1e-6 rad), 12 to 18 the zenith angle (1e-6 rad), 19 to 25 the slope distance (1e-3 m).

#include <cstdint>
#include <vector>

#include "SharedLib/trace/TraceCategory.h"
#include "host/win/WinTypes.h"

enum class EQYJTrackingPacket {
  eNotTracking,  // not a tracking packet: offer it to the text parsers
  eBadChecksum,  // shaped like one but its check failed (logged): offer it to the text parsers
  eDecoded,
};

class CQYJTrackingPacket {
 public:
  static constexpr int kLength = 15;

  // Bits of the status.
  static constexpr int kNotLevel = 0x08;
  static constexpr int kLockedOn = 0x04;
  static constexpr int kValidMask = 0x45;

  // Decodes the packet into this record; the packet itself is not changed. The bad-checksum line
  // goes to the warning handle.
  EQYJTrackingPacket Decode(const BYTE* packet, int length, const TraceHandle& warning);

  // The packet an instrument sends for the status (0 to 99), the angles (1e-6 rad) and the
  // distance (1e-3 m), each below 10^7. checkXor is what the exclusive-or of bytes 0 to 13 comes
  // to (0x00 or 0xF0 for a good packet). Bytes that come out as 0x04 are sent escaped as 0xF4.
  static std::vector<uint8_t> Encode(int status, uint32_t horizontal, uint32_t zenith, uint32_t distance,
                                     uint8_t checkXor = 0x00);

  bool IsValidMeasurement() const { return (m_nStatus & kValidMask) == kValidMask; }

  int m_nStatus = 0;  // 0 to 99
  double m_dHorizontal = 1e308;
  double m_dZenith = 1e308;
  double m_dDistance = 1e308;
};
