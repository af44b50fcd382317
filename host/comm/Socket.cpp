#include "host/comm/Socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/kernel/Event.h"
#include "host/kernel/detail/EventObject.h"

namespace host {

int WsaErrorFromErrno(int err) {
  switch (err) {
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN:
    case EINPROGRESS: return WSAEWOULDBLOCK;  // a non-blocking connect under way, as Windows says it
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETOOMANYREFS: return WSAETOOMANYREFS;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ELOOP: return WSAELOOP;
    case ENAMETOOLONG: return WSAENAMETOOLONG;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
  }
}

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::atomic<int> g_startups{0};

// How long a blocking connect waits for an answer before WSAETIMEDOUT: what Windows takes with
// its default retries (3 + 6 + 12 s), where Linux alone would keep trying for about two minutes.
constexpr DWORD kConnectTimeoutMs = 21000;

int Fail(int wsaError) {
  SetLastError(static_cast<DWORD>(wsaError));
  return SOCKET_ERROR;
}

// The socket error for errno, set as the last error, and SOCKET_ERROR. (Not the host's
// FailFromErrno, which sets a system error and returns FALSE: 0, the sockets' success.)
int FailFromSocketErrno() { return Fail(WsaErrorFromErrno(errno)); }

// The read end of a pipe that is never written: a descriptor that never becomes ready. A closed
// socket's descriptor number is pointed at it until the socket object goes, so a wait that
// still holds the number never sees a reused one.
int DeadDescriptor() {
  static int fd = [] {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    return fds[0];  // fds[1] stays open for the life of the process
  }();
  return fd;
}

short PollEventsFor(long networkEvents) {
  short events = 0;
  if (networkEvents & (FD_READ | FD_ACCEPT)) events |= POLLIN;
  if (networkEvents & FD_OOB) events |= POLLPRI;
  if (networkEvents & FD_CLOSE) events |= POLLRDHUP;
  if (networkEvents & (FD_WRITE | FD_CONNECT)) events |= POLLOUT;
  return events;
}

std::optional<Clock::time_point> DeadlineAfter(DWORD ms) {
  if (ms == 0) return std::nullopt;
  return Clock::now() + milliseconds(ms);
}

int PollTimeout(const std::optional<Clock::time_point>& deadline, bool* expired) {
  *expired = false;
  if (!deadline) return -1;
  auto left = std::chrono::ceil<milliseconds>(*deadline - Clock::now()).count();
  if (left <= 0) {
    *expired = true;
    return 0;
  }
  return static_cast<int>(std::min<long long>(left, INT_MAX));
}

}  // namespace

class CSocket final : public CKernelObject {
 public:
  CSocket(int fd, int abortFd) : m_fd(fd), m_abortFd(abortFd) {
    int type = 0;
    socklen_t len = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0) m_type = type;
  }
  ~CSocket() override {
    UnbindEvent();
    close(m_fd);
    close(m_abortFd);
  }

  int GetWaitFds(pollfd* fds) const override { return SingleWaitFd(fds, m_fd); }
  bool TryAcquire() override {
    if (m_bClosed) return false;
    pollfd p{m_fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }
  const char* GetKindName() const override { return "socket"; }

  // Every call that uses the descriptor holds one of these; none is granted once closing began.
  class CCall {
   public:
    explicit CCall(CSocket& socket) : m_socket(socket), m_bEntered(socket.Enter()) {}
    ~CCall() {
      if (m_bEntered) m_socket.Leave();
    }
    CCall(const CCall&) = delete;
    CCall& operator=(const CCall&) = delete;
    explicit operator bool() const { return m_bEntered; }

   private:
    CSocket& m_socket;
    bool m_bEntered;
  };

  enum class EWait { Ready, TimedOut, Aborted, Failed };

  // Waits for the descriptor (errno set on Failed).
  EWait Wait(short events, const std::optional<Clock::time_point>& deadline) {
    for (;;) {
      bool expired;
      int timeout = PollTimeout(deadline, &expired);
      pollfd fds[2] = {{m_fd, events, 0}, {m_abortFd, POLLIN, 0}};
      int n = poll(fds, 2, timeout);
      if (n < 0) {
        if (errno == EINTR) continue;
        return EWait::Failed;
      }
      if (fds[1].revents) return EWait::Aborted;
      if (fds[0].revents) return EWait::Ready;
      if (expired) return EWait::TimedOut;
    }
  }

  // Wakes the blocked calls, waits until they have left, then gives up the connection.
  void Close() {
    {
      std::unique_lock<std::mutex> lock(m_lock);
      if (m_bClosing) {
        m_idle.wait(lock, [this] { return m_bClosed.load(); });
        return;
      }
      m_bClosing = true;
    }
    uint64_t one = 1;
    ssize_t n;
    do n = write(m_abortFd, &one, sizeof one);
    while (n < 0 && errno == EINTR);
    {
      std::unique_lock<std::mutex> lock(m_lock);
      m_idle.wait(lock, [this] { return m_calls == 0; });
    }
    UnbindEvent();
    int dead = DeadDescriptor();
    int r = -1;
    if (dead >= 0) {
      do r = dup2(dead, m_fd);
      while (r < 0 && (errno == EINTR || errno == EBUSY));
    }
    if (r < 0) ::shutdown(m_fd, SHUT_RDWR);  // the descriptor itself goes with the object
    std::lock_guard<std::mutex> guard(m_lock);
    m_bClosed = true;
    m_idle.notify_all();
  }

  // The socket follows the event until unbound (mask 0), rebound or closed.
  void BindEvent(const std::shared_ptr<CEvent>& event, long mask);
  void UnbindEvent();
  bool IsEventBound() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_eventMask != 0;
  }
  long GetEventMask() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_eventMask;
  }

  int GetFd() const { return m_fd; }
  int GetAbortFd() const { return m_abortFd; }
  bool IsDatagram() const { return m_type == SOCK_DGRAM; }

  std::atomic<bool> m_bNonBlocking{false};
  std::atomic<bool> m_bConnecting{false};  // a non-blocking connect is under way
  std::atomic<bool> m_bListening{false};
  std::atomic<bool> m_bSendShut{false};
  std::atomic<DWORD> m_receiveTimeout{0};  // ms, 0 = none
  std::atomic<DWORD> m_sendTimeout{0};

 private:
  bool Enter() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bClosing) return false;
    ++m_calls;
    return true;
  }
  void Leave() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (--m_calls == 0 && m_bClosing) m_idle.notify_all();
  }

  const int m_fd;       // non-blocking; blocking calls are emulated with poll
  const int m_abortFd;  // eventfd, readable once closing began
  int m_type = SOCK_STREAM;
  std::mutex m_lock;
  std::condition_variable m_idle;
  int m_calls = 0;
  bool m_bClosing = false;
  std::atomic<bool> m_bClosed{false};
  std::weak_ptr<CEvent> m_event;
  const CEvent* m_eventKey = nullptr;
  long m_eventMask = 0;
};

namespace {

// Which socket each event follows, so that a socket unbinds an event only while the event is
// still its own.
struct EventOwners {
  std::mutex lock;
  std::map<const CEvent*, const CSocket*> owners;
};

EventOwners& Owners() {
  static EventOwners* owners = new EventOwners;  // never destroyed: sockets may close after main
  return *owners;
}

}  // namespace

void CSocket::BindEvent(const std::shared_ptr<CEvent>& event, long mask) {
  UnbindEvent();
  if (!event || mask == 0) return;
  EventOwners& table = Owners();
  std::lock_guard<std::mutex> ownersGuard(table.lock);
  std::lock_guard<std::mutex> guard(m_lock);
  event->LinkDescriptor(m_fd, PollEventsFor(mask));
  table.owners[event.get()] = this;
  m_event = event;
  m_eventKey = event.get();
  m_eventMask = mask;
  m_bNonBlocking = true;
}

void CSocket::UnbindEvent() {
  EventOwners& table = Owners();
  std::lock_guard<std::mutex> ownersGuard(table.lock);
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_eventKey) return;
  auto it = table.owners.find(m_eventKey);
  if (it != table.owners.end() && it->second == this) {
    table.owners.erase(it);
    if (auto event = m_event.lock()) event->LinkDescriptor(-1, 0);
  }
  m_event.reset();
  m_eventKey = nullptr;
  m_eventMask = 0;
}

namespace {

HANDLE ToHandle(SOCKET s) { return reinterpret_cast<HANDLE>(s); }

// The socket behind s, or null with WSAENOTSOCK.
std::shared_ptr<CSocket> Lookup(SOCKET s) {
  auto socket = std::dynamic_pointer_cast<CSocket>(LookupHandle(ToHandle(s)));
  if (!socket) Fail(WSAENOTSOCK);
  return socket;
}

SOCKET Register(int fd) {
  int abortFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (abortFd < 0) {
    int err = errno;
    close(fd);
    Fail(WsaErrorFromErrno(err));
    return INVALID_SOCKET;
  }
  auto socket = std::make_shared<CSocket>(fd, abortFd);
  HANDLE handle = RegisterHandle(std::move(socket));
  if (!handle) {
    Fail(WSAEMFILE);  // the object closes both descriptors
    return INVALID_SOCKET;
  }
  return reinterpret_cast<SOCKET>(handle);
}

// Receives once without waiting, reporting whether a datagram was cut to fit.
ssize_t ReceiveOnce(int fd, char* buf, int len, int flags, sockaddr* from, socklen_t* fromlen, bool* truncated) {
  iovec iov{buf, static_cast<size_t>(len)};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  if (from && fromlen) {
    msg.msg_name = from;
    msg.msg_namelen = *fromlen;
  }
  ssize_t n = ::recvmsg(fd, &msg, flags | MSG_DONTWAIT);
  if (n >= 0 && from && fromlen) *fromlen = msg.msg_namelen;
  *truncated = n >= 0 && (msg.msg_flags & MSG_TRUNC);
  return n;
}

int Receive(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
  auto socket = Lookup(s);
  if (!socket) return SOCKET_ERROR;
  CSocket::CCall call(*socket);
  if (!call) return Fail(WSAENOTSOCK);
  if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
  if (from && (!fromlen || *fromlen < static_cast<int>(sizeof(sockaddr)))) return Fail(WSAEFAULT);

  const bool waitAll = (flags & MSG_WAITALL) && !socket->IsDatagram() && !(flags & MSG_PEEK);
  const int sysFlags = flags & ~MSG_WAITALL;
  auto deadline = DeadlineAfter(socket->m_receiveTimeout);
  int got = 0;
  for (;;) {
    socklen_t addrLen = fromlen ? static_cast<socklen_t>(*fromlen) : 0;
    bool truncated = false;
    ssize_t n = ReceiveOnce(socket->GetFd(), buf + got, len - got, sysFlags, from, fromlen ? &addrLen : nullptr,
                            &truncated);
    if (n >= 0) {
      if (fromlen) *fromlen = static_cast<int>(addrLen);
      if (truncated) return Fail(WSAEMSGSIZE);
      got += static_cast<int>(n);
      if (n == 0 || !waitAll || got == len) return got;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return got > 0 ? got : FailFromSocketErrno();
    if (socket->m_bNonBlocking) return got > 0 ? got : Fail(WSAEWOULDBLOCK);
    switch (socket->Wait(POLLIN, deadline)) {
      case CSocket::EWait::Ready: break;
      case CSocket::EWait::TimedOut: return got > 0 ? got : Fail(WSAETIMEDOUT);
      case CSocket::EWait::Aborted: return Fail(WSAEINTR);
      case CSocket::EWait::Failed: return FailFromSocketErrno();
    }
  }
}

int Send(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
  auto socket = Lookup(s);
  if (!socket) return SOCKET_ERROR;
  CSocket::CCall call(*socket);
  if (!call) return Fail(WSAENOTSOCK);
  if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
  if (to && tolen < static_cast<int>(sizeof(sockaddr_in))) return Fail(WSAEFAULT);

  auto deadline = DeadlineAfter(socket->m_sendTimeout);
  int sent = 0;
  for (;;) {
    ssize_t n = to ? ::sendto(socket->GetFd(), buf + sent, len - sent, flags | MSG_NOSIGNAL | MSG_DONTWAIT, to,
                              static_cast<socklen_t>(tolen))
                   : ::send(socket->GetFd(), buf + sent, len - sent, flags | MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
      socket->m_bConnecting = false;
      sent += static_cast<int>(n);
      if (sent == len || socket->IsDatagram() || socket->m_bNonBlocking) return sent;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EPIPE) return Fail(socket->m_bSendShut ? WSAESHUTDOWN : WSAECONNRESET);
    if (errno != EAGAIN) return FailFromSocketErrno();
    if (socket->m_bNonBlocking) return sent > 0 ? sent : Fail(WSAEWOULDBLOCK);
    switch (socket->Wait(POLLOUT, deadline)) {
      case CSocket::EWait::Ready: break;
      case CSocket::EWait::TimedOut: return Fail(WSAETIMEDOUT);
      case CSocket::EWait::Aborted: return Fail(WSAEINTR);
      case CSocket::EWait::Failed: return FailFromSocketErrno();
    }
  }
}

int SocketError(int fd) {
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return WsaErrorFromErrno(errno);
  return err ? WsaErrorFromErrno(err) : 0;
}

}  // namespace
}  // namespace host

using host::CSocket;

int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
  if (!lpWSAData) return WSAEFAULT;
  const BYTE major = static_cast<BYTE>(wVersionRequested & 0xFF);
  const BYTE minor = static_cast<BYTE>(wVersionRequested >> 8);
  constexpr WORD kHighest = 0x0202;
  *lpWSAData = WSADATA{};
  lpWSAData->wHighVersion = kHighest;
  std::strncpy(lpWSAData->szDescription, "WinSock 2.0", WSADESCRIPTION_LEN);
  std::strncpy(lpWSAData->szSystemStatus, "Running", WSASYS_STATUS_LEN);
  if (major < 1) {
    lpWSAData->wVersion = kHighest;
    return WSAVERNOTSUPPORTED;
  }
  lpWSAData->wVersion = (major > 2 || (major == 2 && minor >= 2)) ? kHighest : wVersionRequested;
  ++host::g_startups;
  return 0;
}

int WSACleanup() {
  int count = host::g_startups.load();
  do {
    if (count == 0) return host::Fail(WSANOTINITIALISED);
  } while (!host::g_startups.compare_exchange_weak(count, count - 1));
  return 0;
}

int WSAGetLastError() { return static_cast<int>(GetLastError()); }
void WSASetLastError(int iError) { SetLastError(static_cast<DWORD>(iError)); }

int closesocket(SOCKET s) {
  auto socket = host::Lookup(s);
  if (!socket) return SOCKET_ERROR;
  if (!CloseHandle(host::ToHandle(s))) return host::Fail(WSAENOTSOCK);  // another thread closed it first
  socket->Close();
  return 0;
}

int ioctlsocket(SOCKET s, long cmd, u_long* argp) {
  auto socket = host::Lookup(s);
  if (!socket) return SOCKET_ERROR;
  CSocket::CCall call(*socket);
  if (!call) return host::Fail(WSAENOTSOCK);
  if (!argp) return host::Fail(WSAEFAULT);
  switch (cmd) {
    case FIONBIO:
      // Windows keeps a socket bound to an event non-blocking.
      if (*argp == 0 && socket->IsEventBound()) return host::Fail(WSAEINVAL);
      socket->m_bNonBlocking = *argp != 0;
      return 0;
    case FIONREAD: {
      int ready = 0;
      if (::ioctl(socket->GetFd(), FIONREAD, &ready) != 0) return host::FailFromSocketErrno();
      *argp = static_cast<u_long>(ready);
      return 0;
    }
    default: return host::Fail(WSAEINVAL);
  }
}

WSAEVENT WSACreateEvent() { return CreateEvent(nullptr, TRUE, FALSE, nullptr); }
BOOL WSACloseEvent(WSAEVENT hEvent) { return CloseHandle(hEvent); }
BOOL WSASetEvent(WSAEVENT hEvent) { return SetEvent(hEvent); }
BOOL WSAResetEvent(WSAEVENT hEvent) { return ResetEvent(hEvent); }

int WSAEventSelect(SOCKET s, WSAEVENT hEventObject, long lNetworkEvents) {
  auto socket = host::Lookup(s);
  if (!socket) return SOCKET_ERROR;
  CSocket::CCall call(*socket);
  if (!call) return host::Fail(WSAENOTSOCK);
  if (lNetworkEvents == 0) {
    socket->UnbindEvent();
    return 0;
  }
  auto event = std::dynamic_pointer_cast<host::CEvent>(host::LookupHandle(hEventObject));
  if (!event) return host::Fail(WSAEINVAL);
  socket->BindEvent(event, lNetworkEvents);
  return 0;
}

int WSAEnumNetworkEvents(SOCKET s, WSAEVENT hEventObject, LPWSANETWORKEVENTS lpNetworkEvents) {
  auto socket = host::Lookup(s);
  if (!socket) return SOCKET_ERROR;
  CSocket::CCall call(*socket);
  if (!call) return host::Fail(WSAENOTSOCK);
  if (!lpNetworkEvents) return host::Fail(WSAEFAULT);
  if (hEventObject) {
    auto event = std::dynamic_pointer_cast<host::CEvent>(host::LookupHandle(hEventObject));
    if (!event) return host::Fail(WSAEINVAL);
    event->Reset();
  }
  *lpNetworkEvents = WSANETWORKEVENTS{};
  const long mask = socket->GetEventMask();
  const int fd = socket->GetFd();
  pollfd p{fd, POLLIN | POLLOUT | POLLPRI | POLLRDHUP, 0};
  if (poll(&p, 1, 0) < 0) return host::FailFromSocketErrno();
  const short r = p.revents;
  long found = 0;
  int* codes = lpNetworkEvents->iErrorCode;
  if (socket->m_bListening) {
    if (r & POLLIN) found |= FD_ACCEPT;
  } else if (socket->m_bConnecting) {
    if (r & (POLLOUT | POLLERR | POLLHUP)) {
      found |= FD_CONNECT;
      codes[FD_CONNECT_BIT] = host::SocketError(fd);
      socket->m_bConnecting = false;
    }
  } else {
    int ready = 0;
    if ((r & POLLIN) && ::ioctl(fd, FIONREAD, &ready) == 0 && (ready > 0 || socket->IsDatagram())) found |= FD_READ;
    if (!socket->IsDatagram() && (r & (POLLRDHUP | POLLHUP))) {
      found |= FD_CLOSE;
      if (r & POLLERR) codes[FD_CLOSE_BIT] = host::SocketError(fd);
    }
    if (r & POLLOUT) found |= FD_WRITE;
    if (r & POLLPRI) found |= FD_OOB;
  }
  lpNetworkEvents->lNetworkEvents = found & mask;
  return 0;
}

namespace ws {

void FdSetAdd(SOCKET s, fd_set* set) {
  for (u_int i = 0; i < set->fd_count; ++i)
    if (set->fd_array[i] == s) return;
  if (set->fd_count < kFdSetSize) set->fd_array[set->fd_count++] = s;
}

void FdSetRemove(SOCKET s, fd_set* set) {
  for (u_int i = 0; i < set->fd_count; ++i) {
    if (set->fd_array[i] == s) {
      set->fd_array[i] = set->fd_array[--set->fd_count];
      return;
    }
  }
}

int FdSetContains(SOCKET s, const fd_set* set) {
  for (u_int i = 0; i < set->fd_count; ++i)
    if (set->fd_array[i] == s) return 1;
  return 0;
}

SOCKET socket(int af, int type, int protocol) {
  if (host::g_startups == 0) {
    host::Fail(WSANOTINITIALISED);
    return INVALID_SOCKET;
  }
  int fd = ::socket(af, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (fd < 0) {
    host::FailFromSocketErrno();
    return INVALID_SOCKET;
  }
  return host::Register(fd);
}

int bind(SOCKET s, const sockaddr* name, int namelen) {
  auto socket = host::Lookup(s);
  if (!socket) return SOCKET_ERROR;
  CSocket::CCall call(*socket);
  if (!call) return host::Fail(WSAENOTSOCK);
  if (!name || namelen < static_cast<int>(sizeof(sockaddr))) return host::Fail(WSAEFAULT);
  if (::bind(socket->GetFd(), name, static_cast<socklen_t>(namelen)) != 0) return host::FailFromSocketErrno();
  return 0;
}

int listen(SOCKET s, int backlog) {
  auto socket = host::Lookup(s);
  if (!socket) return SOCKET_ERROR;
  CSocket::CCall call(*socket);
  if (!call) return host::Fail(WSAENOTSOCK);
  if (::listen(socket->GetFd(), backlog) != 0) return host::FailFromSocketErrno();
  socket->m_bListening = true;
  return 0;
}

SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen) {
  auto socket = host::Lookup(s);
  if (!socket) return INVALID_SOCKET;
  CSocket::CCall call(*socket);
  if (!call) {
    host::Fail(WSAENOTSOCK);
    return INVALID_SOCKET;
  }
  if (addr && (!addrlen || *addrlen < static_cast<int>(sizeof(sockaddr)))) {
    host::Fail(WSAEFAULT);
    return INVALID_SOCKET;
  }
  for (;;) {
    socklen_t len = addrlen ? static_cast<socklen_t>(*addrlen) : 0;
    int fd = ::accept4(socket->GetFd(), addr, addr ? &len : nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      if (addr) *addrlen = static_cast<int>(len);
      SOCKET accepted = host::Register(fd);
      if (accepted != INVALID_SOCKET) {
        auto child = host::Lookup(accepted);
        child->m_bNonBlocking = socket->m_bNonBlocking.load();
        child->m_receiveTimeout = socket->m_receiveTimeout.load();
        child->m_sendTimeout = socket->m_sendTimeout.load();
      }
      return accepted;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) {
      host::FailFromSocketErrno();
      return INVALID_SOCKET;
    }
    if (socket->m_bNonBlocking) {
      host::Fail(WSAEWOULDBLOCK);
      return INVALID_SOCKET;
    }
    switch (socket->Wait(POLLIN, std::nullopt)) {
      case CSocket::EWait::Ready:
      case CSocket::EWait::TimedOut: break;
      case CSocket::EWait::Aborted: host::Fail(WSAEINTR); return INVALID_SOCKET;
      case CSocket::EWait::Failed: host::FailFromSocketErrno(); return INVALID_SOCKET;
    }
  }
}

int connect(SOCKET s, const sockaddr* name, int namelen) {
  auto socket = host::Lookup(s);
  if (!socket) return SOCKET_ERROR;
  CSocket::CCall call(*socket);
  if (!call) return host::Fail(WSAENOTSOCK);
  if (!name || namelen < static_cast<int>(sizeof(sockaddr))) return host::Fail(WSAEFAULT);
  // The descriptor is non-blocking, so this never sleeps (and never sees EINTR).
  if (::connect(socket->GetFd(), name, static_cast<socklen_t>(namelen)) == 0) {
    socket->m_bConnecting = false;
    return 0;
  }
  if (errno != EINPROGRESS) {
    if (errno == EISCONN) socket->m_bConnecting = false;
    return host::FailFromSocketErrno();
  }
  if (socket->m_bNonBlocking) {
    socket->m_bConnecting = true;
    return host::Fail(WSAEWOULDBLOCK);
  }
  auto deadline = host::DeadlineAfter(host::kConnectTimeoutMs);
  for (;;) {
    switch (socket->Wait(POLLOUT, deadline)) {
      case CSocket::EWait::Ready: {
        int err = host::SocketError(socket->GetFd());
        return err ? host::Fail(err) : 0;
      }
      case CSocket::EWait::TimedOut: return host::Fail(WSAETIMEDOUT);
      case CSocket::EWait::Aborted: return host::Fail(WSAEINTR);
      case CSocket::EWait::Failed: return host::FailFromSocketErrno();
    }
  }
}

int recv(SOCKET s, char* buf, int len, int flags) { return host::Receive(s, buf, len, flags, nullptr, nullptr); }

int send(SOCKET s, const char* buf, int len, int flags) { return host::Send(s, buf, len, flags, nullptr, 0); }

int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
  return host::Receive(s, buf, len, flags, from, fromlen);
}

int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
  return host::Send(s, buf, len, flags, to, tolen);
}

int shutdown(SOCKET s, int how) {
  auto socket = host::Lookup(s);
  if (!socket) return SOCKET_ERROR;
  CSocket::CCall call(*socket);
  if (!call) return host::Fail(WSAENOTSOCK);
  if (how < SD_RECEIVE || how > SD_BOTH) return host::Fail(WSAEINVAL);
  if (::shutdown(socket->GetFd(), how) != 0) return host::FailFromSocketErrno();
  if (how != SD_RECEIVE) socket->m_bSendShut = true;
  return 0;
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
  auto socket = host::Lookup(s);
  if (!socket) return SOCKET_ERROR;
  CSocket::CCall call(*socket);
  if (!call) return host::Fail(WSAENOTSOCK);
  if (optlen < 0 || (!optval && optlen > 0)) return host::Fail(WSAEFAULT);
  if (level == SOL_SOCKET && (optname == SO_RCVTIMEO || optname == SO_SNDTIMEO)) {
    if (optlen < static_cast<int>(sizeof(DWORD))) return host::Fail(WSAEFAULT);
    DWORD ms;
    std::memcpy(&ms, optval, sizeof ms);
    (optname == SO_RCVTIMEO ? socket->m_receiveTimeout : socket->m_sendTimeout) = ms;
    return 0;
  }
  if (::setsockopt(socket->GetFd(), level, optname, optval, static_cast<socklen_t>(optlen)) != 0)
    return host::FailFromSocketErrno();
  return 0;
}

int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
  auto socket = host::Lookup(s);
  if (!socket) return SOCKET_ERROR;
  CSocket::CCall call(*socket);
  if (!call) return host::Fail(WSAENOTSOCK);
  if (!optval || !optlen || *optlen < 0) return host::Fail(WSAEFAULT);
  if (level == SOL_SOCKET && (optname == SO_RCVTIMEO || optname == SO_SNDTIMEO || optname == SO_ERROR)) {
    if (*optlen < static_cast<int>(sizeof(DWORD))) return host::Fail(WSAEFAULT);
    DWORD value = optname == SO_RCVTIMEO   ? socket->m_receiveTimeout.load()
                  : optname == SO_SNDTIMEO ? socket->m_sendTimeout.load()
                                           : static_cast<DWORD>(host::SocketError(socket->GetFd()));
    std::memcpy(optval, &value, sizeof value);
    *optlen = sizeof value;
    return 0;
  }
  socklen_t len = static_cast<socklen_t>(*optlen);
  if (::getsockopt(socket->GetFd(), level, optname, optval, &len) != 0) return host::FailFromSocketErrno();
  *optlen = static_cast<int>(len);
  return 0;
}

namespace {

int Name(SOCKET s, sockaddr* name, int* namelen, bool peer) {
  auto socket = host::Lookup(s);
  if (!socket) return SOCKET_ERROR;
  CSocket::CCall call(*socket);
  if (!call) return host::Fail(WSAENOTSOCK);
  if (!name || !namelen || *namelen < 0) return host::Fail(WSAEFAULT);
  sockaddr_storage address{};
  socklen_t len = sizeof address;
  int r = peer ? ::getpeername(socket->GetFd(), reinterpret_cast<sockaddr*>(&address), &len)
               : ::getsockname(socket->GetFd(), reinterpret_cast<sockaddr*>(&address), &len);
  if (r != 0) return host::FailFromSocketErrno();
  if (static_cast<int>(len) > *namelen) return host::Fail(WSAEFAULT);
  std::memcpy(name, &address, len);
  *namelen = static_cast<int>(len);
  return 0;
}

}  // namespace

int getsockname(SOCKET s, sockaddr* name, int* namelen) { return Name(s, name, namelen, false); }
int getpeername(SOCKET s, sockaddr* name, int* namelen) { return Name(s, name, namelen, true); }

int select(int, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout) {
  struct Entry {
    SOCKET s;
    std::shared_ptr<CSocket> socket;
    std::unique_ptr<CSocket::CCall> call;
    bool read = false, write = false, except = false;
  };
  std::vector<Entry> entries;
  auto collect = [&](fd_set* set, bool Entry::*role) -> bool {
    if (!set) return true;
    for (u_int i = 0; i < set->fd_count && i < kFdSetSize; ++i) {
      SOCKET s = set->fd_array[i];
      auto it = std::find_if(entries.begin(), entries.end(), [s](const Entry& e) { return e.s == s; });
      if (it == entries.end()) {
        auto socket = host::Lookup(s);
        if (!socket) return false;
        auto call = std::make_unique<CSocket::CCall>(*socket);
        if (!*call) {
          host::Fail(WSAENOTSOCK);
          return false;
        }
        entries.push_back(Entry{s, std::move(socket), std::move(call)});
        it = entries.end() - 1;
      }
      (*it).*role = true;
    }
    return true;
  };
  if (!collect(readfds, &Entry::read) || !collect(writefds, &Entry::write) || !collect(exceptfds, &Entry::except))
    return SOCKET_ERROR;
  if (entries.empty()) return host::Fail(WSAEINVAL);

  std::optional<host::Clock::time_point> deadline;
  if (timeout)
    deadline = host::Clock::now() + std::chrono::seconds(timeout->tv_sec) + std::chrono::microseconds(timeout->tv_usec);

  std::vector<pollfd> fds(entries.size() * 2);
  for (;;) {
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      short events = 0;
      if (e.read) events |= POLLIN;
      if (e.write || (e.except && e.socket->m_bConnecting)) events |= POLLOUT;
      if (e.except) events |= POLLPRI;
      fds[2 * i] = pollfd{e.socket->GetFd(), events, 0};
      fds[2 * i + 1] = pollfd{e.socket->GetAbortFd(), POLLIN, 0};
    }
    bool expired;
    int n = poll(fds.data(), fds.size(), host::PollTimeout(deadline, &expired));
    if (n < 0) {
      if (errno == EINTR) continue;
      return host::FailFromSocketErrno();
    }
    int count = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      Entry& e = entries[i];
      if (fds[2 * i + 1].revents) return host::Fail(WSAEINTR);
      const short r = fds[2 * i].revents;
      const bool connecting = e.socket->m_bConnecting;
      const bool failed = (r & POLLERR) != 0;
      // Windows shows a failed non-blocking connect in the exception set only.
      bool readable = !connecting && (r & (POLLIN | POLLHUP | POLLERR));
      bool writable = (r & POLLOUT) && !(connecting && failed);
      bool exceptional = (r & POLLPRI) || (connecting && failed);
      if (connecting && (r & (POLLOUT | POLLERR | POLLHUP))) e.socket->m_bConnecting = false;
      e.read = e.read && readable;
      e.write = e.write && writable;
      e.except = e.except && exceptional;
      count += e.read + e.write + e.except;
    }
    if (count > 0 || expired) {
      auto rebuild = [&](fd_set* set, bool Entry::*role) {
        if (!set) return;
        set->fd_count = 0;
        for (const Entry& e : entries)
          if (e.*role) set->fd_array[set->fd_count++] = e.s;
      };
      rebuild(readfds, &Entry::read);
      rebuild(writefds, &Entry::write);
      rebuild(exceptfds, &Entry::except);
      return count;
    }
  }
}

hostent* gethostbyname(const char* name) {
  struct Result {
    hostent entry;
    std::string name;
    std::vector<in_addr> addresses;
    std::vector<char*> addressList;
    char* aliases[1];
  };
  thread_local Result result;
  if (host::g_startups == 0) {
    host::Fail(WSANOTINITIALISED);
    return nullptr;
  }
  if (!name) {
    host::Fail(WSAEFAULT);
    return nullptr;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  int r = ::getaddrinfo(name, nullptr, &hints, &found);
  if (r != 0) {
    switch (r) {
      case EAI_NONAME: host::Fail(WSAHOST_NOT_FOUND); break;
      case EAI_AGAIN: host::Fail(WSATRY_AGAIN); break;
      case EAI_NODATA:
      case EAI_ADDRFAMILY: host::Fail(WSANO_DATA); break;
      case EAI_MEMORY: host::Fail(WSAENOBUFS); break;
      default: host::Fail(WSANO_RECOVERY); break;
    }
    return nullptr;
  }
  result.name = (found->ai_canonname && *found->ai_canonname) ? found->ai_canonname : name;
  result.addresses.clear();
  for (addrinfo* a = found; a; a = a->ai_next) {
    in_addr address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
    bool seen = std::any_of(result.addresses.begin(), result.addresses.end(),
                            [&](const in_addr& b) { return b.s_addr == address.s_addr; });
    if (!seen) result.addresses.push_back(address);
  }
  ::freeaddrinfo(found);
  result.addressList.clear();
  for (in_addr& address : result.addresses) result.addressList.push_back(reinterpret_cast<char*>(&address));
  result.addressList.push_back(nullptr);
  result.aliases[0] = nullptr;
  result.entry.h_name = result.name.data();
  result.entry.h_aliases = result.aliases;
  result.entry.h_addrtype = AF_INET;
  result.entry.h_length = sizeof(in_addr);
  result.entry.h_addr_list = result.addressList.data();
  return &result.entry;
}

in_addr_t inet_addr(const char* cp) {
  if (!cp) return INADDR_NONE;
  return ::inet_addr(cp);
}

char* inet_ntoa(in_addr in) {
  thread_local char text[INET_ADDRSTRLEN];
  if (!::inet_ntop(AF_INET, &in, text, sizeof text)) text[0] = '\0';
  return text;
}

}  // namespace ws
