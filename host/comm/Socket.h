#pragma once
// Windows sockets over POSIX sockets.
//
// A SOCKET is a handle in the kernel handle table, so it can sit in WaitForMultipleObjects
// (signalled while readable: data, a pending connection, or the peer's close). Addresses,
// options and flags are the system's own (sockaddr_in, SOL_SOCKET, MSG_PEEK ...); errors are
// the Winsock codes, read with WSAGetLastError (the same slot as GetLastError). Nothing raises
// SIGPIPE.
//
// Calls whose names the POSIX interface also uses live in namespace ws with their Windows
// signatures (ws::recv, ws::connect ...); the others are global under their Windows names.
//
// Blocking calls can be ended from another thread: closesocket wakes every call blocked on the
// socket (they fail with WSAEINTR), waits until they have left and only then gives up the
// descriptor, so no call ever acts on a descriptor number that was reused meanwhile.
// SO_RCVTIMEO and SO_SNDTIMEO take a DWORD in milliseconds (0 = none); a call that runs out of
// time fails with WSAETIMEDOUT.
//
// Windows select sets hold sockets, not descriptor bits, so this header replaces the FD_SET
// family of macros with the Windows ones over ws::fd_set. Include it only where sockets are used
// the Windows way.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>

#include "host/kernel/Handle.h"

using SOCKET = uintptr_t;
constexpr SOCKET INVALID_SOCKET = ~SOCKET{0};
constexpr int SOCKET_ERROR = -1;

using SOCKADDR = sockaddr;
using PSOCKADDR = sockaddr*;
using LPSOCKADDR = sockaddr*;
using SOCKADDR_IN = sockaddr_in;
using PSOCKADDR_IN = sockaddr_in*;
using LPSOCKADDR_IN = sockaddr_in*;
using IN_ADDR = in_addr;
using HOSTENT = hostent;
using LPHOSTENT = hostent*;

constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

// ---- Error codes -------------------------------------------------------------------------------

constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETOOMANYREFS = 10059;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAEPROCLIM = 10067;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

// ---- Start-up ------------------------------------------------------------------------------------

constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

// Versions 1.0 to 2.2 (low byte major, high byte minor); below 1.0 gives WSAVERNOTSUPPORTED.
// Returns the error code (0 on success) without touching the last error, as on Windows.
int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
// Each successful WSAStartup needs one WSACleanup; one too many fails with WSANOTINITIALISED.
// ws::socket and ws::gethostbyname refuse to work while no start-up is in force.
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int iError);

int closesocket(SOCKET s);
// FIONBIO (argp: 0 blocking, non-zero non-blocking) and FIONREAD (bytes ready to read).
int ioctlsocket(SOCKET s, long cmd, u_long* argp);

// ---- Event association ------------------------------------------------------------------------

using WSAEVENT = HANDLE;
#define WSA_INVALID_EVENT (static_cast<WSAEVENT>(nullptr))

constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_OOB = 0x04;
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;
constexpr int FD_READ_BIT = 0;
constexpr int FD_WRITE_BIT = 1;
constexpr int FD_OOB_BIT = 2;
constexpr int FD_ACCEPT_BIT = 3;
constexpr int FD_CONNECT_BIT = 4;
constexpr int FD_CLOSE_BIT = 5;
constexpr int FD_MAX_EVENTS = 10;

struct WSANETWORKEVENTS {
  long lNetworkEvents;
  int iErrorCode[FD_MAX_EVENTS];
};
using LPWSANETWORKEVENTS = WSANETWORKEVENTS*;

// A manual-reset event, not signalled.
WSAEVENT WSACreateEvent();
BOOL WSACloseEvent(WSAEVENT hEvent);
BOOL WSASetEvent(WSAEVENT hEvent);
BOOL WSAResetEvent(WSAEVENT hEvent);

// Binds the socket to an event (from CreateEvent or WSACreateEvent) and makes the socket
// non-blocking, as on Windows. The event then counts as signalled for as long as the socket
// shows a condition of the mask: FD_READ data to read, FD_ACCEPT a pending connection, FD_CLOSE
// the peer's close, FD_WRITE and FD_CONNECT room to send (so they hold while a connected socket
// can send, unlike the one-shot Windows notices). A mask of 0 or closesocket ends the binding.
// One event follows one socket at a time.
int WSAEventSelect(SOCKET s, WSAEVENT hEventObject, long lNetworkEvents);
// Which conditions of the socket's mask hold now; resets hEventObject when given.
int WSAEnumNetworkEvents(SOCKET s, WSAEVENT hEventObject, LPWSANETWORKEVENTS lpNetworkEvents);

// ---- Calls with POSIX names ---------------------------------------------------------------------

namespace ws {

constexpr u_int kFdSetSize = 64;

// A Windows select set: a count and the sockets themselves.
struct fd_set {
  u_int fd_count;
  SOCKET fd_array[kFdSetSize];
};

void FdSetAdd(SOCKET s, fd_set* set);
void FdSetRemove(SOCKET s, fd_set* set);
int FdSetContains(SOCKET s, const fd_set* set);

// A non-blocking socket. The last error is WSAENOTINITIALISED before WSAStartup.
SOCKET socket(int af, int type, int protocol);
int bind(SOCKET s, const sockaddr* name, int namelen);
int listen(SOCKET s, int backlog);
// The accepted socket takes over the listener's blocking mode and time-outs.
SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen);
// A blocking connect that gets no answer fails with WSAETIMEDOUT after 21 s, as on Windows. A
// non-blocking socket gives WSAEWOULDBLOCK and later shows as writable (or, if the attempt
// failed, in the exception set of select with SO_ERROR telling why).
int connect(SOCKET s, const sockaddr* name, int namelen);
// 0 when the peer has closed. A datagram larger than buf fills buf and fails with WSAEMSGSIZE.
int recv(SOCKET s, char* buf, int len, int flags);
// A blocking socket sends everything or fails.
int send(SOCKET s, const char* buf, int len, int flags);
int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen);
int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen);
int shutdown(SOCKET s, int how);
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
int getsockname(SOCKET s, sockaddr* name, int* namelen);
int getpeername(SOCKET s, sockaddr* name, int* namelen);
// nfds is ignored, as on Windows. All sets empty gives WSAEINVAL. Closing a socket of the sets
// from another thread ends the call with WSAEINTR.
int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout);
// IPv4 only. The result belongs to the calling thread and stays valid until its next call.
hostent* gethostbyname(const char* name);
// INADDR_NONE for text that is not an address (and for "255.255.255.255").
in_addr_t inet_addr(const char* cp);
// The text belongs to the calling thread and stays valid until its next call.
char* inet_ntoa(in_addr in);

}  // namespace ws

#undef FD_SETSIZE
#undef FD_SET
#undef FD_CLR
#undef FD_ISSET
#undef FD_ZERO
#define FD_SETSIZE (::ws::kFdSetSize)
#define FD_SET(s, set) (::ws::FdSetAdd((s), (set)))
#define FD_CLR(s, set) (::ws::FdSetRemove((s), (set)))
#define FD_ISSET(s, set) (::ws::FdSetContains((s), (set)))
#define FD_ZERO(set) ((set)->fd_count = 0)

namespace host {
// The Winsock code for a POSIX errno value (WSAEINVAL when none fits).
int WsaErrorFromErrno(int err);
}  // namespace host
