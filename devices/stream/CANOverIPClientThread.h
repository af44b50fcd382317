#pragma once
// CAN over a TCP connection to a CAN gateway: one client socket, reopened by the stream thread
// after any failure. A connection is kept only when the peer is one of the configured addresses.

#include <string>
#include <vector>

#include "devices/stream/CANOverStreamThread.h"
#include "host/comm/Socket.h"

class CCANOverIP_ClientThread : public HW::CCANOverStreamThread {
 public:
  CCANOverIP_ClientThread(int tcpPort, const std::string& host, const std::vector<std::string>& allowedPeers = {},
                          const HW::CScrambleTable& table = HW::CScrambleTable::BuiltIn());
  ~CCANOverIP_ClientThread() override;

  std::string GetThreadName() const override { return "CANoverIPThread"; }
  DWORD GetThreadNumber() const override { return 30; }

 protected:
  bool OpenTransport() override;
  bool CloseTransport() override;
  HANDLE GetTransportEvent() override { return m_hSocketEvent; }
  int ReadTransport(uint8_t* buffer, size_t space) override;
  size_t WriteTransport(const uint8_t* bytes, size_t count) override;

 private:
  bool IsAllowedPeer(in_addr_t peer) const;

  SOCKET m_socket = INVALID_SOCKET;
  in_addr_t m_serverAddress = INADDR_NONE;  // network byte order
  int m_nPort;
  std::vector<in_addr_t> m_allowedPeers;
  HANDLE m_hSocketEvent;
};
