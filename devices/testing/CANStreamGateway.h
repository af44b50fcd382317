#pragma once
// A CAN gateway for tests of CAN over a stream: it bridges one byte-stream peer (a client of a
// loopback TCP listener, or the master side of a pseudo-terminal mapped to a COM port) to a node
// on a host virtual CAN bus, speaking the 17-byte records in both directions. Tests can inject raw
// bytes into the stream and drop the connection.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/stream/CANStreamCodec.h"
#include "host/can/VirtualCANBus.h"
#include "host/comm/Socket.h"

namespace testing_can {

class CCANStreamGateway {
 public:
  // Listens on 127.0.0.1 at a free port.
  static std::unique_ptr<CCANStreamGateway> ListenTcp(const std::string& busName,
                                                      const HW::CScrambleTable& table = HW::CScrambleTable::BuiltIn());
  // Opens a pseudo-terminal and maps COM<comPort> to its slave side.
  static std::unique_ptr<CCANStreamGateway> OpenPty(const std::string& busName, int comPort,
                                                    const HW::CScrambleTable& table = HW::CScrambleTable::BuiltIn());
  ~CCANStreamGateway();

  int GetTcpPort() const { return m_nTcpPort; }
  // Connections accepted so far (TCP).
  int GetConnections() const { return m_nConnections.load(); }
  bool IsConnected() const { return m_bConnected.load(); }
  // Bytes written to the stream peer as they are, before anything else still to come.
  void Inject(const std::vector<uint8_t>& bytes);
  // Closes the current TCP connection (the listener keeps accepting), or the pseudo-terminal (a
  // serial device unplugged; a new one is mapped to the same COM port at once).
  void DropConnection();
  // Frames the gateway decoded from the stream (and put on the bus).
  int GetFramesFromStream() const { return m_nFromStream.load(); }
  std::shared_ptr<host::CVirtualCANNode> GetNode() const { return m_pNode; }

 private:
  CCANStreamGateway(const std::string& busName, const HW::CScrambleTable& table);
  void Run();
  void Pump();
  bool WritePeer(const uint8_t* bytes, size_t count);
  void OnStreamFrame(const CCANFrame& frame);

  HW::CScrambleTable m_table;
  HW::CStreamFrameDecoder m_decoder;
  std::shared_ptr<host::CVirtualCANNode> m_pNode;
  bool m_bSocketsStarted = false;
  SOCKET m_listener = INVALID_SOCKET;
  SOCKET m_client = INVALID_SOCKET;
  int m_nTcpPort = 0;
  int m_nMaster = -1;
  int m_nComPort = 0;
  std::mutex m_lock;
  std::vector<uint8_t> m_vecInject;
  bool m_bDrop = false;
  std::atomic<int> m_nConnections{0};
  std::atomic<bool> m_bConnected{false};
  std::atomic<int> m_nFromStream{0};
  std::atomic<bool> m_bStop{false};
  uint32_t m_dwRandom = 12345;
  std::thread m_thread;
};

}  // namespace testing_can
