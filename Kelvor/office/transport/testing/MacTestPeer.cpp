/*
 * Binds a UDP socket to loopback and exchanges datagrams with a four-byte header. The constructor
 * starts Winsock and learns the port that tests must address; the destructor closes the socket
 * before the matching cleanup. Send builds the header and goes through SendRaw, which also takes
 * malformed bytes as they are.
 */
#include "Kelvor/office/transport/testing/MacTestPeer.h"

namespace office_testing {

CMacTestPeer::CMacTestPeer() {
  WSADATA data;
  WSAStartup(0x0202, &data);
  m_socket = ws::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(kLoopback);
  // Port zero makes the system pick a free one, so getsockname must follow to learn it for m_port.
  ws::bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local));
  int length = sizeof(local);
  ws::getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length);
  m_port = ntohs(local.sin_port);
}

CMacTestPeer::~CMacTestPeer() {
  closesocket(m_socket);
  WSACleanup();
}

void CMacTestPeer::Send(uint16_t toPort, uint8_t type, uint8_t sequence, uint8_t mark, uint16_t code,
                        const std::vector<uint8_t>& payload) {
  // Type 3, sequence 5, mark 1 and code 0x0102 give 13 15 01 02. Mark must stay below 4, or it
  // spills into the sequence bits.
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(0x10 | type), static_cast<uint8_t>((sequence << 2) | mark),
                                static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code & 0xFF)};
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  SendRaw(toPort, bytes);
}

void CMacTestPeer::SendRaw(uint16_t toPort, const std::vector<uint8_t>& bytes) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(kLoopback);
  to.sin_port = htons(toPort);
  ws::sendto(m_socket, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
             reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

std::optional<SDatagram> CMacTestPeer::Receive(uint32_t waitMs) {
  ws::fd_set set;
  FD_ZERO(&set);
  FD_SET(m_socket, &set);
  // The microsecond part must stay under one million, so 1500 ms becomes 1 s and 500000 us.
  timeval timeout{static_cast<time_t>(waitMs / 1000), static_cast<suseconds_t>((waitMs % 1000) * 1000)};
  if (ws::select(0, &set, nullptr, nullptr, &timeout) <= 0) return std::nullopt;
  uint8_t buffer[2048];
  sockaddr_in from{};
  int length = sizeof(from);
  const int got = ws::recvfrom(m_socket, reinterpret_cast<char*>(buffer), sizeof(buffer), 0,
                               reinterpret_cast<sockaddr*>(&from), &length);
  // Zero is a valid empty datagram; only a negative count is a failure.
  if (got < 0) return std::nullopt;
  SDatagram d;
  d.m_bytes.assign(buffer, buffer + got);
  d.m_fromPort = ntohs(from.sin_port);
  return d;
}

void PutU16(std::vector<uint8_t>& to, uint32_t value) {
  to.push_back(static_cast<uint8_t>(value >> 8));
  to.push_back(static_cast<uint8_t>(value));
}

// High half first: 0x01020304 is appended as 01 02 03 04.
void PutU32(std::vector<uint8_t>& to, uint32_t value) {
  PutU16(to, value >> 16);
  PutU16(to, value & 0xFFFF);
}

}  // namespace office_testing
