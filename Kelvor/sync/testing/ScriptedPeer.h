#pragma once
// A loopback TCP peer for the FTP connection's tests: it listens on a free port and runs the
// test's script on each connection it accepts, on its own thread, with small helpers to send
// text and read one line.

#include <functional>
#include <string>
#include <thread>

#include "host/comm/Socket.h"

namespace FTP::testing {

class CScriptedPeer {
 public:
  using Script = std::function<void(CScriptedPeer& peer, SOCKET connection, int index)>;

  // Runs script on each of the first `connections` connections, one after the other.
  explicit CScriptedPeer(Script script, int connections = 1) : m_fnScript(std::move(script)) {
    WSADATA data;
    WSAStartup(0x0202, &data);
    m_hListener = ws::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    u_long blocking = 0;
    ioctlsocket(m_hListener, FIONBIO, &blocking);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ws::bind(m_hListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ws::listen(m_hListener, 4);
    int length = sizeof address;
    ws::getsockname(m_hListener, reinterpret_cast<sockaddr*>(&address), &length);
    m_nPort = ntohs(address.sin_port);
    m_Thread = std::thread([this, connections] {
      for (int i = 0; i < connections; ++i) {
        const SOCKET connection = ws::accept(m_hListener, nullptr, nullptr);
        if (connection == INVALID_SOCKET) return;
        m_fnScript(*this, connection, i);
        closesocket(connection);
      }
    });
  }

  ~CScriptedPeer() {
    closesocket(m_hListener);
    m_Thread.join();
    WSACleanup();
  }

  uint16_t Port() const { return m_nPort; }
  static uint32_t Address() { return INADDR_LOOPBACK; }

  static void Send(SOCKET connection, const std::string& text) {
    ws::send(connection, text.data(), static_cast<int>(text.size()), 0);
  }
  // One line without its line end; empty when the client closed.
  static std::string ReadLine(SOCKET connection) {
    std::string line;
    char c;
    while (ws::recv(connection, &c, 1, 0) == 1) {
      if (c == '\n') break;
      if (c != '\r') line += c;
    }
    return line;
  }

 private:
  Script m_fnScript;
  SOCKET m_hListener;
  uint16_t m_nPort = 0;
  std::thread m_Thread;
};

}  // namespace FTP::testing
