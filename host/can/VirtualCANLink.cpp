#include "host/can/VirtualCANLink.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/comm/OwnerOnlySocket.h"
#include "host/kernel/HostLog.h"
#include "host/kernel/detail/EventObject.h"

namespace host {

namespace {

constexpr uint32_t kPeerQueue = 4096;        // receive queue of a peer's node
constexpr int kGreetingTimeoutMs = 5000;     // how long a client waits for the server's greeting
constexpr uint8_t kFlagExtended = 0x01;
constexpr uint8_t kFlagRemote = 0x02;

using Record = uint8_t[kCANLinkRecordSize];

void MakeGreeting(Record record) {
  memset(record, 0, kCANLinkRecordSize);
  record[0] = kCANLinkGreeting;
  record[1] = 'Q';
  record[2] = 'C';
  record[3] = 'B';
  record[4] = kCANLinkVersion;
}

bool IsGreeting(const Record record) {
  return record[0] == kCANLinkGreeting && record[1] == 'Q' && record[2] == 'C' && record[3] == 'B' &&
         record[4] == kCANLinkVersion;
}

void EncodeFrame(const VirtualCANFrame& frame, Record record) {
  memset(record, 0, kCANLinkRecordSize);
  record[0] = kCANLinkFrame;
  record[1] = static_cast<uint8_t>((frame.extended ? kFlagExtended : 0) | (frame.remote ? kFlagRemote : 0));
  record[2] = frame.length;
  for (int i = 0; i < 4; ++i) record[4 + i] = static_cast<uint8_t>(frame.id >> (8 * i));
  memcpy(record + 8, frame.data, 8);
}

VirtualCANFrame DecodeFrame(const Record record) {
  VirtualCANFrame frame;
  frame.extended = (record[1] & kFlagExtended) ? 1 : 0;
  frame.remote = (record[1] & kFlagRemote) ? 1 : 0;
  frame.length = record[2];
  for (int i = 0; i < 4; ++i) frame.id |= static_cast<uint32_t>(record[4 + i]) << (8 * i);
  memcpy(frame.data, record + 8, 8);
  return frame;
}

// The user of the process at the other end of a connected socket, or false.
bool PeerUser(int fd, uid_t* uid, pid_t* pid) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  *uid = credentials.uid;
  if (pid) *pid = credentials.pid;
  return true;
}


void Wake(int fd) {
  uint64_t one = 1;
  ssize_t ignored = write(fd, &one, sizeof one);
  (void)ignored;
}

}  // namespace

// One connected peer: its socket and its node on the local bus, forwarding both ways.
class CCANLinkPeer {
 public:
  CCANLinkPeer(int fd, std::shared_ptr<CVirtualCANNode> node) : m_fd(fd), m_node(std::move(node)) {
    MakeGreeting(m_pending);
    m_bPending = true;
    SendPending();
  }

  ~CCANLinkPeer() {
    m_node->Detach();
    close(m_fd);
  }

  int Fd() const { return m_fd; }
  bool IsGreeted() const { return m_bGreeted; }

  // The descriptors to wait on: the socket (also for writing while a record waits to go) and,
  // while none waits, the node's signal.
  int FillPoll(pollfd* fds) const {
    fds[0] = pollfd{m_fd, static_cast<short>(POLLIN | (m_bPending ? POLLOUT : 0)), 0};
    if (m_bPending) return 1;
    return 1 + m_node->GetSignal().GetWaitFds(fds + 1);
  }

  // Moves what can be moved; false when the peer is gone or broke the protocol.
  bool Service() { return ReadRecords() && WriteEntries(); }

 private:
  bool ReadRecords() {
    for (;;) {
      uint8_t buffer[2 * kCANLinkRecordSize];
      ssize_t n = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0) return false;
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
      }
      if (static_cast<size_t>(n) != kCANLinkRecordSize) {
        Log(ELogLevel::Debug, "CAN link: dropped a record of %zd bytes", n);
        continue;
      }
      if (!m_bGreeted) {
        if (!IsGreeting(buffer)) {
          Log(ELogLevel::Warning, "CAN link: a peer did not greet with protocol version %u", kCANLinkVersion);
          return false;
        }
        m_bGreeted = true;
        continue;
      }
      switch (buffer[0]) {
        case kCANLinkFrame: m_node->Send(DecodeFrame(buffer)); break;
        case kCANLinkErrorFrame: m_node->GetBus()->InjectErrorFrame(m_node.get()); break;
        case kCANLinkGreeting: break;
        default: Log(ELogLevel::Debug, "CAN link: dropped a record of type %u", buffer[0]);
      }
    }
  }

  bool WriteEntries() {
    if (m_bPending && !SendPending()) return false;
    VirtualCANEntry entry;
    while (!m_bPending && m_node->Receive(&entry)) {
      if (entry.kind == ECANEntryKind::Frame) {
        EncodeFrame(entry.frame, m_pending);
      } else if (entry.kind == ECANEntryKind::ErrorFrame) {
        memset(m_pending, 0, kCANLinkRecordSize);
        m_pending[0] = kCANLinkErrorFrame;
      } else {
        continue;  // the link node's own state is nobody else's business
      }
      m_bPending = true;
      if (!SendPending()) return false;
    }
    return true;
  }

  // False when the socket failed; a full socket keeps the record for later.
  bool SendPending() {
    for (;;) {
      ssize_t n = send(m_fd, m_pending, kCANLinkRecordSize, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n == static_cast<ssize_t>(kCANLinkRecordSize)) {
        m_bPending = false;
        return true;
      }
      if (n < 0 && errno == EINTR) continue;
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }

  const int m_fd;
  const std::shared_ptr<CVirtualCANNode> m_node;
  bool m_bGreeted = false;
  Record m_pending;
  bool m_bPending = false;
};

// ---- Server -------------------------------------------------------------------------------------

std::unique_ptr<CVirtualCANLinkServer> CVirtualCANLinkServer::Listen(std::shared_ptr<CVirtualCANBus> bus,
                                                                     const std::string& path) {
  if (!bus) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int fd = -1, wake = -1;
  if (!ListenOnOwnerOnlySocket(path, false, &fd, &wake)) return nullptr;
  return std::make_unique<CVirtualCANLinkServer>(std::move(bus), path, fd, wake);
}

CVirtualCANLinkServer::CVirtualCANLinkServer(std::shared_ptr<CVirtualCANBus> bus, std::string path, int listenFd,
                                             int wakeFd)
    : m_bus(std::move(bus)), m_path(std::move(path)), m_listenFd(listenFd), m_wakeFd(wakeFd) {
  m_thread = std::thread([this] { Run(); });
}

CVirtualCANLinkServer::~CVirtualCANLinkServer() {
  Wake(m_wakeFd);
  m_thread.join();
  m_peers.clear();
  close(m_listenFd);
  unlink(m_path.c_str());
  close(m_wakeFd);
}

void CVirtualCANLinkServer::Run() {
  std::vector<pollfd> fds;
  for (;;) {
    fds.assign(2, pollfd{});
    fds[0] = pollfd{m_wakeFd, POLLIN, 0};
    fds[1] = pollfd{m_listenFd, POLLIN, 0};
    for (auto& peer : m_peers) {
      pollfd more[1 + CKernelObject::kMaxWaitFds];
      int n = peer->FillPoll(more);
      fds.insert(fds.end(), more, more + n);
    }
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
      Log(ELogLevel::Error, "CAN link: poll failed: %s", strerror(errno));
      return;
    }
    if (fds[0].revents) return;
    // Every peer gets a turn: reading and writing never block, so this is cheap.
    for (size_t i = m_peers.size(); i-- > 0;)
      if (!m_peers[i]->Service()) m_peers.erase(m_peers.begin() + static_cast<ptrdiff_t>(i));
    if (fds[1].revents & POLLIN) Accept();
    m_peerCount = m_peers.size();
  }
}

void CVirtualCANLinkServer::Accept() {
  int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  uid_t uid = 0;
  pid_t pid = 0;
  if (!PeerUser(fd, &uid, &pid) || uid != geteuid()) {
    ++m_refused;
    Log(ELogLevel::Warning, "CAN link: refused a peer of user %u on %s", static_cast<unsigned>(uid), m_path.c_str());
    close(fd);
    return;
  }
  m_peers.push_back(std::make_unique<CCANLinkPeer>(
      fd, m_bus->Attach("link:" + std::to_string(pid), VirtualCANNodeOptions{kPeerQueue, 0, false, true})));
}

// ---- Client -------------------------------------------------------------------------------------

std::unique_ptr<CVirtualCANLinkClient> CVirtualCANLinkClient::Connect(std::shared_ptr<CVirtualCANBus> bus,
                                                                      const std::string& path) {
  sockaddr_un address;
  if (!bus || !FillLocalSocketAddress(path, &address)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    FailFromErrno();
    return nullptr;
  }
  uid_t uid = 0;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    FailFromErrno();
    close(fd);
    return nullptr;
  }
  if (!PeerUser(fd, &uid, nullptr) || uid != geteuid()) {
    Log(ELogLevel::Warning, "CAN link: the server on %s runs as user %u", path.c_str(), static_cast<unsigned>(uid));
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    FailFromErrno();
    close(fd);
    return nullptr;
  }
  auto peer = std::make_unique<CCANLinkPeer>(
      fd, bus->Attach("link:" + path, VirtualCANNodeOptions{kPeerQueue, 0, false, true}));
  pollfd readable{fd, POLLIN, 0};
  while (!peer->IsGreeted()) {
    if (poll(&readable, 1, kGreetingTimeoutMs) <= 0 || !peer->Service()) {
      Log(ELogLevel::Warning, "CAN link: no greeting from the server on %s", path.c_str());
      close(wake);
      SetLastError(ERROR_TIMEOUT);
      return nullptr;
    }
  }
  return std::make_unique<CVirtualCANLinkClient>(std::move(peer), wake);
}

CVirtualCANLinkClient::CVirtualCANLinkClient(std::unique_ptr<CCANLinkPeer> peer, int wakeFd)
    : m_peer(std::move(peer)), m_wakeFd(wakeFd) {
  m_thread = std::thread([this] { Run(); });
}

CVirtualCANLinkClient::~CVirtualCANLinkClient() {
  Wake(m_wakeFd);
  m_thread.join();
  m_peer.reset();
  close(m_wakeFd);
}

void CVirtualCANLinkClient::Run() {
  for (;;) {
    pollfd fds[2 + CKernelObject::kMaxWaitFds];
    fds[0] = pollfd{m_wakeFd, POLLIN, 0};
    int n = 1 + m_peer->FillPoll(fds + 1);
    if (poll(fds, static_cast<nfds_t>(n), -1) < 0 && errno != EINTR) break;
    if (fds[0].revents) return;
    if (!m_peer->Service()) break;
  }
  m_bConnected = false;
}

}  // namespace host
