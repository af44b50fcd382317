#include "devices/corrections/ClientSocket.h"

#include <cstring>

#include "SharedLib/trace/Trace.h"

namespace {

void Log(LONG level, const char* format, int value = 0) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), level}, format, value);
}

}  // namespace

CClientSocket::CClientSocket(unsigned short port) {
  m_serverAddress.sin_family = AF_INET;
  m_serverAddress.sin_port = htons(port);
  m_serverAddress.sin_addr.s_addr = INADDR_NONE;
}

CClientSocket::~CClientSocket() {
  if (m_socket != INVALID_SOCKET) closesocket(m_socket);
}

bool CClientSocket::Create(const char* name) {
  if (name && *name) {
    m_serverAddress.sin_addr.s_addr = ws::inet_addr(name);
    if (m_serverAddress.sin_addr.s_addr == INADDR_NONE) {
      const hostent* host = ws::gethostbyname(name);
      if (host && host->h_addrtype == AF_INET && host->h_addr_list && host->h_addr_list[0]) {
        std::memcpy(&m_serverAddress.sin_addr, host->h_addr_list[0], sizeof(m_serverAddress.sin_addr));
      } else {
        WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError}, "Failed to get Server %s address",
                            name);
      }
    }
  } else {
    m_serverAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  if (m_serverAddress.sin_addr.s_addr == INADDR_NONE) return false;

  m_socket = ws::socket(AF_INET, SOCK_STREAM, 0);
  if (m_socket == INVALID_SOCKET) {
    Log(eTraceError, "Failed to create socket - error code %d", WSAGetLastError());
    m_serverAddress.sin_addr.s_addr = INADDR_NONE;
    return false;
  }
  return true;
}

bool CClientSocket::Connect() {
  if (m_bConnected) return true;
  if (m_socket == INVALID_SOCKET || m_serverAddress.sin_addr.s_addr == INADDR_NONE) return false;
  if (ws::connect(m_socket, reinterpret_cast<const sockaddr*>(&m_serverAddress), sizeof(m_serverAddress)) ==
      SOCKET_ERROR) {
    Log(eTraceError, "Failed to connect socket - error code %d", WSAGetLastError());
    return false;
  }
  m_bConnected = true;
  return true;
}

void CClientSocket::SetReceiveTimeout(DWORD ms) {
  m_receiveTimeout.tv_sec = static_cast<time_t>(ms / 1000);
  m_receiveTimeout.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
}

bool CClientSocket::Send(const void* data, int length, int* sent) {
  *sent = 0;
  if (m_socket == INVALID_SOCKET || !m_bConnected) return false;
  const int result = ws::send(m_socket, static_cast<const char*>(data), length, 0);
  if (result < 0) return false;
  *sent = result;
  return true;
}

bool CClientSocket::Receive(void* buffer, int size, int* received) {
  *received = 0;
  if (m_socket == INVALID_SOCKET || !m_bConnected) return false;
  FD_ZERO(&m_readSet);
  FD_SET(m_socket, &m_readSet);
  const int ready = ws::select(0, &m_readSet, nullptr, nullptr, &m_receiveTimeout);
  if (ready == SOCKET_ERROR) {
    HandleSocketError();
    Log(eTraceError, "Unhandled error returned from select()");
    return false;
  }
  if (ready == 0) return false;
  if (ready != 1) {
    Close();
    return false;
  }
  const int count = ws::recv(m_socket, static_cast<char*>(buffer), size, 0);
  if (count == SOCKET_ERROR) {
    HandleSocketError();
    Log(eTraceError, "Unhandled error returned from recv()");
    return false;
  }
  if (count == 0) {  // the server closed the connection
    Reopen();
    return false;
  }
  *received = count;
  return true;
}

bool CClientSocket::Close() {
  m_bConnected = false;
  if (m_socket == INVALID_SOCKET) {
    Log(eTraceWarning, "Attempting to Close() socket - already closed!");
    return false;
  }
  closesocket(m_socket);
  m_socket = INVALID_SOCKET;
  m_serverAddress.sin_addr.s_addr = INADDR_NONE;
  return true;
}

void CClientSocket::Reopen() {
  m_bConnected = false;
  if (m_socket == INVALID_SOCKET) return;
  closesocket(m_socket);
  m_socket = ws::socket(AF_INET, SOCK_STREAM, 0);
  if (m_socket == INVALID_SOCKET) {
    Log(eTraceError, "Failed to disconnect (close/reopen) socket - error code %d closing", WSAGetLastError());
  }
}

bool CClientSocket::HandleSocketError() {
  if (m_socket == INVALID_SOCKET) return false;
  m_bConnected = false;
  const int error = WSAGetLastError();
  if (error == WSAECONNABORTED) {
    Log(eTraceInfo, "WSAECONNABORTED error - server has probably closed socket");
    Reopen();
  } else if (error == WSAECONNRESET) {
    Log(eTraceInfo, "WSAECONNRESET error - server has probably died");
    Reopen();
  } else {
    Log(eTraceError, "Unhandled error reading from socket - closing. Error: %d", error);
    Close();
  }
  return false;
}
