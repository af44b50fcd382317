/*
 * Answers requests from local processes over a Unix socket, one reply datagram for each request
 * datagram, and holds the client side of the same exchange. Listen obtains the listening and wake
 * descriptors and hands them to a server object, whose single thread accepts peers, checks who
 * they are, runs the handler and sends its answer. Connections stay open for further requests
 * until the peer leaves or an exchange fails. The destructor stops the thread through the wake
 * descriptor. SendLocalRequest opens a connection per request and checks the server's user in
 * turn.
 */
#include "host/comm/LocalRequestServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/comm/OwnerOnlySocket.h"
#include "host/kernel/HostLog.h"
#include "host/win/WinError.h"

namespace host {

namespace {

// The kernel supplies these credentials, so they do not depend on anything the peer writes. pid
// may be null.
bool PeerUser(int fd, uid_t* uid, pid_t* pid) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  *uid = credentials.uid;
  if (pid) *pid = credentials.pid;
  return true;
}

// One datagram, or false when the peer is gone, broke the size limit or nothing came in time.
bool ReceiveDatagram(int fd, std::string* data, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  // One byte over the limit: a longer datagram is cut to the buffer size, so a full buffer shows
  // that the limit was broken.
  std::vector<char> buffer(kLocalRequestMaxBytes + 1);
  ssize_t n;
  do {
    n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n <= 0 || static_cast<size_t>(n) > kLocalRequestMaxBytes) return false;
  data->assign(buffer.data(), static_cast<size_t>(n));
  return true;
}

// MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would end the
// process.
bool SendDatagram(int fd, const std::string& data) {
  if (data.size() > kLocalRequestMaxBytes) return false;
  ssize_t n;
  do {
    n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(data.size());
}

}  // namespace

std::unique_ptr<CLocalRequestServer> CLocalRequestServer::Listen(const std::string& path, Handler handler) {
  return Listen(path, std::move(handler), geteuid());
}

std::unique_ptr<CLocalRequestServer> CLocalRequestServer::Listen(const std::string& path, Handler handler,
                                                                 uid_t allowedUser) {
  // Process 0 stands for any process of the allowed user.
  return Listen(path, std::move(handler), allowedUser, 0);
}

std::unique_ptr<CLocalRequestServer> CLocalRequestServer::Listen(const std::string& path, Handler handler,
                                                                 uid_t allowedUser, pid_t allowedProcess) {
  if (allowedUser == kThisUser) allowedUser = geteuid();
  if (!handler) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int fd = -1, wake = -1;
  if (!ListenOnOwnerOnlySocket(path, true, &fd, &wake)) return nullptr;
  return std::make_unique<CLocalRequestServer>(path, std::move(handler), allowedUser, allowedProcess, fd, wake);
}

CLocalRequestServer::CLocalRequestServer(std::string path, Handler handler, uid_t allowedUser, pid_t allowedProcess,
                                         int listenFd, int wakeFd)
    : m_path(std::move(path)),
      m_handler(std::move(handler)),
      m_allowedUser(allowedUser),
      m_allowedProcess(allowedProcess),
      m_listenFd(listenFd),
      m_wakeFd(wakeFd) {
  // Started in the body, after the initializers, because Run uses the descriptors, the handler and
  // the allowed ids at once.
  m_thread = std::thread([this] { Run(); });
}

// The join comes before the closes, so Run never polls a closed descriptor. It also waits for a
// handler that is still running.
CLocalRequestServer::~CLocalRequestServer() {
  uint64_t one = 1;
  ssize_t ignored = write(m_wakeFd, &one, sizeof one);
  (void)ignored;
  m_thread.join();
  close(m_listenFd);
  unlink(m_path.c_str());
  close(m_wakeFd);
}

void CLocalRequestServer::Run() {
  std::vector<int> peers;
  std::vector<pollfd> fds;
  for (;;) {
    // Entry 0 is the wake descriptor, entry 1 the listener, and peers[i] sits at entry 2 + i. The
    // fresh zero revents make an interrupted poll pass as one with no events.
    fds.assign({pollfd{m_wakeFd, POLLIN, 0}, pollfd{m_listenFd, POLLIN, 0}});
    for (int peer : peers) fds.push_back(pollfd{peer, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
      Log(ELogLevel::Error, "Local requests: poll failed: %s", strerror(errno));
      break;
    }
    if (fds[0].revents) break;
    // Backwards, since erasing shifts only the peers already handled: after peer 1 of 3 is erased,
    // peer 0 still matches entry 2. New peers are added after this loop because they have no entry
    // yet.
    for (size_t i = peers.size(); i-- > 0;) {
      const short events = fds[2 + i].revents;
      if (!events) continue;
      std::string request;
      bool keep = (events & POLLIN) && ReceiveDatagram(peers[i], &request, 0);
      // The handler runs on this thread, so requests are served one at a time. Accepted sockets do
      // not block, so a peer that leaves its replies unread is dropped once its buffer is full.
      if (keep) keep = SendDatagram(peers[i], m_handler(request));
      if (!keep) {
        close(peers[i]);
        peers.erase(peers.begin() + static_cast<ptrdiff_t>(i));
      }
    }
    if (fds[1].revents & POLLIN) {
      int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) continue;
      uid_t uid = 0;
      pid_t pid = 0;
      if (!PeerUser(fd, &uid, &pid) || uid != m_allowedUser || (m_allowedProcess != 0 && pid != m_allowedProcess)) {
        ++m_refused;
        Log(ELogLevel::Warning, "Local requests: refused process %d of user %u on %s", static_cast<int>(pid),
            static_cast<unsigned>(uid), m_path.c_str());
        close(fd);
        continue;
      }
      peers.push_back(fd);
    }
  }
  for (int peer : peers) close(peer);
}

bool SendLocalRequest(const std::string& path, const std::string& request, std::string* reply, DWORD timeoutMs) {
  sockaddr_un address;
  if (!FillLocalSocketAddress(path, &address)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // SOCK_SEQPACKET keeps message boundaries, so one receive yields one whole message.
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return FailFromErrno();
  uid_t uid = 0;
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (!ok) FailFromErrno();
  // The answer must come from a server of our own user too.
  if (ok && (!PeerUser(fd, &uid, nullptr) || uid != geteuid())) {
    SetLastError(ERROR_ACCESS_DENIED);
    ok = false;
  }
  // The time-out covers the wait for the reply; 0xFFFFFFFF becomes -1, which poll takes as no
  // limit.
  if (ok) ok = SendDatagram(fd, request) && ReceiveDatagram(fd, reply, static_cast<int>(timeoutMs));
  close(fd);
  return ok;
}

}  // namespace host
