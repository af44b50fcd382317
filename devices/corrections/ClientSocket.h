#pragma once
// A small blocking TCP client for the correction links: resolves a server, creates a stream
// socket, connects, sends, and receives with a select time-out. Receive errors are sorted into
// the server's side going away (reset, abort or orderly close: the socket is made again and the
// address kept, so the caller can Connect again) and anything else (the socket is closed and the
// address forgotten: the caller must Create again). Every failure returns false and logs.
//
// Sends never raise SIGPIPE: a send to a peer that has gone fails and returns false. Names are
// resolved with a thread-safe call and the first IPv4 address is taken.
//
// Not thread-safe: one instance is used by one thread. The program starts sockets once
// (WSAStartup) before any instance is created.

#include "host/comm/Socket.h"

class CClientSocket {
 public:
  explicit CClientSocket(unsigned short port);
  virtual ~CClientSocket();
  CClientSocket(const CClientSocket&) = delete;
  CClientSocket& operator=(const CClientSocket&) = delete;

  // A non-empty name is tried first as a dotted IPv4 address, then looked up; an empty or null
  // name is 127.0.0.1. False when the address is unknown or the socket cannot be made.
  bool Create(const char* name);
  // True at once when connected; a blocking connect otherwise.
  bool Connect();
  void SetReceiveTimeout(DWORD ms);
  // One send of the whole buffer; `sent` is what went out (a partial send is reported, not
  // repeated).
  bool Send(const void* data, int length, int* sent);
  // Waits up to the receive time-out for data; false on a time-out, an error or the peer's close.
  bool Receive(void* buffer, int size, int* received);
  bool Close();
  // A fresh, unconnected socket for the same address.
  void Reopen();

  bool IsConnected() const { return m_bConnected; }
  bool HasSocket() const { return m_socket != INVALID_SOCKET; }
  const sockaddr_in& GetServerAddress() const { return m_serverAddress; }
  const timeval& GetReceiveTimeout() const { return m_receiveTimeout; }

 private:
  bool HandleSocketError();

  SOCKET m_socket = INVALID_SOCKET;
  sockaddr_in m_serverAddress{};  // port in network order; address INADDR_NONE while unresolved
  bool m_bConnected = false;
  ws::fd_set m_readSet{};
  timeval m_receiveTimeout{};
};
