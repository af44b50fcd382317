#pragma once
// Joining a virtual CAN bus from another process, over a local socket.
//
// CVirtualCANLinkServer listens on a socket path (AF_UNIX, SOCK_SEQPACKET) for one bus. Every
// process that connects becomes a node on that bus named "link:<pid>": the frames it sends go
// onto the bus, the frames and error frames of the other nodes come to it. Only processes of
// the same user are let in (the kernel's peer credentials, SO_PEERCRED); the socket file is
// readable and writable by its owner only. CVirtualCANLinkClient is the other end for a
// process of ours: it joins a local bus to a server's bus, so that frames cross both ways.
//
// The protocol: one record per datagram, always 16 bytes; multi-byte fields little-endian.
//   byte 0      record type: 1 greeting, 2 frame, 3 error frame
//   greeting:   bytes 1-3 "QCB", byte 4 the protocol version (1), bytes 5-15 zero
//   frame:      byte 1 flags (bit 0 extended identifier, bit 1 remote request), byte 2 the data
//               length (0..8), byte 3 zero, bytes 4-7 the identifier, bytes 8-15 the data (zero
//               beyond the length)
//   error frame: bytes 1-15 zero
// Each side sends its greeting first and drops a peer whose first record is not a greeting of
// the same version. A record of another size or an unknown type is dropped; a frame that the
// bus refuses (too long, identifier too wide) is dropped.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/can/VirtualCANBus.h"

namespace host {

constexpr size_t kCANLinkRecordSize = 16;
constexpr uint8_t kCANLinkVersion = 1;
constexpr uint8_t kCANLinkGreeting = 1;
constexpr uint8_t kCANLinkFrame = 2;
constexpr uint8_t kCANLinkErrorFrame = 3;

class CCANLinkPeer;

class CVirtualCANLinkServer {
 public:
  // Listens at `path` (which must not exist) for processes joining `bus`; null, with the last
  // error set, when the socket cannot be made.
  static std::unique_ptr<CVirtualCANLinkServer> Listen(std::shared_ptr<CVirtualCANBus> bus, const std::string& path);
  // Stops, leaves every peer's node off the bus and removes the socket file.
  ~CVirtualCANLinkServer();

  size_t CountPeers() const { return m_peerCount; }
  // Peers turned away because another user ran them.
  size_t CountRefused() const { return m_refused; }

  CVirtualCANLinkServer(std::shared_ptr<CVirtualCANBus> bus, std::string path, int listenFd, int wakeFd);

 private:
  void Run();
  void Accept();

  const std::shared_ptr<CVirtualCANBus> m_bus;
  const std::string m_path;
  const int m_listenFd;
  const int m_wakeFd;  // eventfd: readable when the thread must stop
  std::vector<std::unique_ptr<CCANLinkPeer>> m_peers;  // the thread's alone
  std::atomic<size_t> m_peerCount{0};
  std::atomic<size_t> m_refused{0};
  std::thread m_thread;
};

class CVirtualCANLinkClient {
 public:
  // Connects to a server at `path` and joins `bus` to the server's bus; null, with the last
  // error set, when the server cannot be reached, is run by another user or does not greet.
  static std::unique_ptr<CVirtualCANLinkClient> Connect(std::shared_ptr<CVirtualCANBus> bus, const std::string& path);
  ~CVirtualCANLinkClient();

  // False once the server has gone.
  bool IsConnected() const { return m_bConnected; }

  CVirtualCANLinkClient(std::unique_ptr<CCANLinkPeer> peer, int wakeFd);

 private:
  void Run();

  std::unique_ptr<CCANLinkPeer> m_peer;
  const int m_wakeFd;
  std::atomic<bool> m_bConnected{true};
  std::thread m_thread;
};

}  // namespace host
