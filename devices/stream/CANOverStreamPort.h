#pragma once
// A CAN port reached through a byte stream instead of a PC adapter: a TCP connection to a CAN
// gateway, a serial line, or a CANUSB adapter through its driver library. The port owns one
// stream thread that keeps the link connected; while the link is down the port reports bus-off and
// refuses frames, so the stacks stop sending.

#include <memory>
#include <string>
#include <vector>

#include "devices/can/CANPortBase.h"
#include "devices/stream/CANOverStreamThread.h"

namespace HW {

enum class EStreamTransport { Tcp = 0, Canusb = 1, Serial = 2 };

struct CStreamPortConfig {
  EStreamTransport kind = EStreamTransport::Tcp;
  std::string host;  // TCP: dotted IPv4 address or a host name
  int tcpPort = 0;
  // TCP: the peer addresses (dotted IPv4) a connection is accepted from; empty = only the
  // server's own address.
  std::vector<std::string> allowedPeers;
  int comPort = -1;  // serial: COM port number; negative = none
  DWORD baudRate = 115200;
  // Both ends of a link must agree; a setting may replace the shipped table.
  CScrambleTable scrambleTable = CScrambleTable::BuiltIn();

  static CStreamPortConfig Tcp(std::string host, int port) {
    CStreamPortConfig config;
    config.kind = EStreamTransport::Tcp;
    config.host = std::move(host);
    config.tcpPort = port;
    return config;
  }
  static CStreamPortConfig Serial(int comPort, DWORD baudRate) {
    CStreamPortConfig config;
    config.kind = EStreamTransport::Serial;
    config.comPort = comPort;
    config.baudRate = baudRate;
    return config;
  }
  static CStreamPortConfig Canusb() {
    CStreamPortConfig config;
    config.kind = EStreamTransport::Canusb;
    return config;
  }
};

class CCANOverStreamPort : public CCAN_PortBase {
 public:
  CCANOverStreamPort(int portNumber, CStreamPortConfig config);
  ~CCANOverStreamPort() override;

  // Starts the stream thread and waits up to 1000 ms for the link; true whether or not it came up.
  bool Open() override;
  bool Close() override;
  bool Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) override;
  bool Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) override;
  bool GetStatus(CCANPortStatus& status) override;
  void FlushReceiveQueue() override;
  HANDLE GetReceiveEvent() override;

  // For tests: the running thread, null while closed.
  std::shared_ptr<CCANOverStreamThread> GetThread() const { return m_pThread; }

 private:
  void StopThread();

  CStreamPortConfig m_config;
  bool m_bSocketsStarted = false;
  std::shared_ptr<CCANOverStreamThread> m_pThread;
};

}  // namespace HW
