#pragma once
// A raw UDP peer on loopback for the transport's tests and benchmarks: sends datagrams built byte
// by byte and reads what the transport sent, so the wire is checked independently of the
// library's own encoder.

#include <cstdint>
#include <optional>
#include <vector>

#include "host/comm/Socket.h"

namespace office_testing {

constexpr uint32_t kLoopback = 0x7F000001;

struct SDatagram {
  std::vector<uint8_t> m_bytes;
  uint16_t m_fromPort = 0;
  uint8_t Type() const { return m_bytes[0] & 0x0F; }
  uint8_t Sequence() const { return m_bytes[1] >> 2; }
  uint8_t Mark() const { return m_bytes[1] & 3; }
  uint16_t Code() const { return static_cast<uint16_t>((m_bytes[2] << 8) | m_bytes[3]); }
  std::vector<uint8_t> Payload() const { return {m_bytes.begin() + 4, m_bytes.end()}; }
};

class CMacTestPeer {
 public:
  CMacTestPeer();
  ~CMacTestPeer();
  CMacTestPeer(const CMacTestPeer&) = delete;
  CMacTestPeer& operator=(const CMacTestPeer&) = delete;

  uint16_t Port() const { return m_port; }
  // Sends header (type, sequence, mark, code) and payload to the port on loopback.
  void Send(uint16_t toPort, uint8_t type, uint8_t sequence, uint8_t mark, uint16_t code,
            const std::vector<uint8_t>& payload = {});
  void SendRaw(uint16_t toPort, const std::vector<uint8_t>& bytes);
  // The next datagram that reached the peer within waitMs of real time (a socket wait, no timer).
  std::optional<SDatagram> Receive(uint32_t waitMs = 1000);

 private:
  SOCKET m_socket = INVALID_SOCKET;
  uint16_t m_port = 0;
};

// Big-endian helpers for building payloads.
void PutU16(std::vector<uint8_t>& to, uint32_t value);
void PutU32(std::vector<uint8_t>& to, uint32_t value);

}  // namespace office_testing
