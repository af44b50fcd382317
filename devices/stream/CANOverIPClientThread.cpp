#include "devices/stream/CANOverIPClientThread.h"

#include <cstring>

#include "SharedLib/trace/HalTrace.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Event.h"

namespace {
constexpr DWORD kSendWaitMs = 1000;  // a send that finds the socket full waits this long for room
}  // namespace

CCANOverIP_ClientThread::CCANOverIP_ClientThread(int tcpPort, const std::string& host,
                                                 const std::vector<std::string>& allowedPeers,
                                                 const HW::CScrambleTable& table)
    : CCANOverStreamThread(table), m_nPort(tcpPort), m_hSocketEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {
  const std::string text = host.substr(0, 50);
  m_serverAddress = ws::inet_addr(text.c_str());
  if (m_serverAddress == INADDR_NONE) {
    hostent* entry = ws::gethostbyname(text.c_str());
    if (entry && entry->h_addr_list && entry->h_addr_list[0] && entry->h_length == 4)
      std::memcpy(&m_serverAddress, entry->h_addr_list[0], 4);
    else
      WriteCategoryTrace(GetHalTraceCategory(), 3, "Failed to get Server %s address", text.c_str());
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(&m_serverAddress);
  WriteCategoryTrace(GetHalTraceCategory(), 1, "CANoverIP: Server is %d.%d.%d.%d:%d", bytes[0], bytes[1], bytes[2],
                     bytes[3], m_nPort);
  for (const std::string& peer : allowedPeers) {
    const in_addr_t address = ws::inet_addr(peer.c_str());
    if (address != INADDR_NONE) m_allowedPeers.push_back(address);
  }
}

CCANOverIP_ClientThread::~CCANOverIP_ClientThread() {
  EndThreadBeforeDestruction();
  CloseTransport();
  CloseHandle(m_hSocketEvent);
}

bool CCANOverIP_ClientThread::IsAllowedPeer(in_addr_t peer) const {
  if (m_allowedPeers.empty()) return peer == m_serverAddress;
  for (in_addr_t allowed : m_allowedPeers)
    if (allowed == peer) return true;
  return false;
}

bool CCANOverIP_ClientThread::OpenTransport() {
  m_socket = ws::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(m_nPort));
  address.sin_addr.s_addr = m_serverAddress;
  if (m_socket == INVALID_SOCKET || m_serverAddress == INADDR_NONE ||
      ws::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    WriteCategoryTrace(GetHalTraceCategory(), 1, "CANoverIP: Failed to connect to server, connection refused");
    if (m_socket != INVALID_SOCKET) closesocket(m_socket);
    m_socket = INVALID_SOCKET;
    return false;
  }
  sockaddr_in peer{};
  int length = sizeof peer;
  if (ws::getpeername(m_socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
      !IsAllowedPeer(peer.sin_addr.s_addr)) {
    WriteCategoryTrace(GetHalTraceCategory(), 3, "CANoverIP: Peer %s is not an allowed gateway",
                       ws::inet_ntoa(peer.sin_addr));
    closesocket(m_socket);
    m_socket = INVALID_SOCKET;
    return false;
  }
  WriteCategoryTrace(GetHalTraceCategory(), 1, "CANoverIP: Connected to server");
  WSAEventSelect(m_socket, m_hSocketEvent, FD_READ | FD_CLOSE);
  return true;
}

bool CCANOverIP_ClientThread::CloseTransport() {
  if (m_socket == INVALID_SOCKET) return true;
  ws::shutdown(m_socket, SD_BOTH);
  char drain[100];
  while (ws::recv(m_socket, drain, sizeof drain, 0) > 0) {
  }
  closesocket(m_socket);
  m_socket = INVALID_SOCKET;
  return true;
}

int CCANOverIP_ClientThread::ReadTransport(uint8_t* buffer, size_t space) {
  const int read = ws::recv(m_socket, reinterpret_cast<char*>(buffer), static_cast<int>(space), 0);
  if (read < 0) return WSAGetLastError() == WSAEWOULDBLOCK ? -1 : 0;
  return read;
}

size_t CCANOverIP_ClientThread::WriteTransport(const uint8_t* bytes, size_t count) {
  size_t written = 0;
  while (written < count) {
    const int sent = ws::send(m_socket, reinterpret_cast<const char*>(bytes + written), static_cast<int>(count - written), 0);
    if (sent > 0) {
      written += static_cast<size_t>(sent);
      continue;
    }
    if (sent < 0 && WSAGetLastError() != WSAEWOULDBLOCK) break;
    ws::fd_set writable;
    FD_ZERO(&writable);
    FD_SET(m_socket, &writable);
    const timeval wait{kSendWaitMs / 1000, 0};
    if (ws::select(0, nullptr, &writable, nullptr, &wait) <= 0) break;
  }
  return written;
}
