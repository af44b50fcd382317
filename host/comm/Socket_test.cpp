#include "host/comm/Socket.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

sockaddr_in Loopback(u_short port = 0) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

const sockaddr* Addr(const sockaddr_in& a) { return reinterpret_cast<const sockaddr*>(&a); }

class SocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 0), &data), 0);
  }
  void TearDown() override {
    for (SOCKET s : m_sockets) closesocket(s);
    WSACleanup();
  }

  SOCKET Track(SOCKET s) {
    EXPECT_NE(s, INVALID_SOCKET) << WSAGetLastError();
    m_sockets.push_back(s);
    return s;
  }
  // Drops a socket from the clean-up list when the test closes it itself.
  void Forget(SOCKET s) { std::erase(m_sockets, s); }

  SOCKET Tcp() { return Track(ws::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)); }

  // A loopback listener on a free port; its address goes to *address.
  SOCKET Listener(sockaddr_in* address, int backlog = 5) {
    SOCKET s = Tcp();
    sockaddr_in a = Loopback();
    EXPECT_EQ(ws::bind(s, Addr(a), sizeof a), 0);
    EXPECT_EQ(ws::listen(s, backlog), 0);
    int len = sizeof a;
    EXPECT_EQ(ws::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len), 0);
    *address = a;
    return s;
  }

  // Bound to a free loopback port (its address goes to *address) but not listening: the port
  // answers a connect with a reset.
  SOCKET BoundNotListening(sockaddr_in* address) {
    SOCKET s = Tcp();
    sockaddr_in a = Loopback();
    EXPECT_EQ(ws::bind(s, Addr(a), sizeof a), 0);
    int len = sizeof a;
    EXPECT_EQ(ws::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len), 0);
    *address = a;
    return s;
  }

  // A connected pair: *client connected to *server through a fresh listener.
  void Pair(SOCKET* client, SOCKET* server) {
    sockaddr_in a;
    SOCKET listener = Listener(&a);
    *client = Tcp();
    ASSERT_EQ(ws::connect(*client, Addr(a), sizeof a), 0) << WSAGetLastError();
    *server = Track(ws::accept(listener, nullptr, nullptr));
  }

  std::vector<SOCKET> m_sockets;
};

TEST_F(SocketTest, ConnectAcceptSendReceiveAndPeerClose) {
  sockaddr_in a;
  SOCKET listener = Listener(&a);
  SOCKET client = Tcp();
  ASSERT_EQ(ws::connect(client, Addr(a), sizeof a), 0) << WSAGetLastError();
  sockaddr_in peer{};
  int peerLen = sizeof peer;
  SOCKET server = Track(ws::accept(listener, reinterpret_cast<sockaddr*>(&peer), &peerLen));
  EXPECT_EQ(peerLen, int(sizeof peer));
  sockaddr_in local{};
  int localLen = sizeof local;
  ASSERT_EQ(ws::getsockname(client, reinterpret_cast<sockaddr*>(&local), &localLen), 0);
  EXPECT_EQ(peer.sin_port, local.sin_port);
  EXPECT_STREQ(ws::inet_ntoa(peer.sin_addr), "127.0.0.1");
  sockaddr_in remote{};
  int remoteLen = sizeof remote;
  ASSERT_EQ(ws::getpeername(client, reinterpret_cast<sockaddr*>(&remote), &remoteLen), 0);
  EXPECT_EQ(remote.sin_port, a.sin_port);

  EXPECT_EQ(ws::send(client, "hello", 5, 0), 5);
  char buf[16] = {};
  EXPECT_EQ(ws::recv(server, buf, 5, MSG_WAITALL), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(ws::send(server, "back", 4, 0), 4);
  EXPECT_EQ(ws::recv(client, buf, sizeof buf, 0), 4);

  // A large send on a blocking socket goes out whole while the peer reads.
  std::string big(4 << 20, 'q');
  std::thread reader([&] {
    size_t total = 0;
    std::vector<char> chunk(65536);
    while (total < big.size()) {
      int n = ws::recv(server, chunk.data(), int(chunk.size()), 0);
      if (n <= 0) break;
      total += size_t(n);
    }
    EXPECT_EQ(total, big.size());
  });
  EXPECT_EQ(ws::send(client, big.data(), int(big.size()), 0), int(big.size()));
  reader.join();

  ASSERT_EQ(closesocket(client), 0);
  Forget(client);
  EXPECT_EQ(ws::recv(server, buf, sizeof buf, 0), 0) << "the peer's close reads as 0";
}

TEST_F(SocketTest, RefusedConnectionAndNotASocket) {
  sockaddr_in a;
  BoundNotListening(&a);
  SOCKET client = Tcp();
  EXPECT_EQ(ws::connect(client, Addr(a), sizeof a), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);

  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  char c;
  EXPECT_EQ(ws::recv(reinterpret_cast<SOCKET>(event), &c, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(closesocket(reinterpret_cast<SOCKET>(event)), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  CloseHandle(event);
  EXPECT_EQ(ws::send(INVALID_SOCKET, "x", 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);

  ASSERT_EQ(closesocket(client), 0);
  Forget(client);
  EXPECT_EQ(closesocket(client), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(ws::shutdown(client, SD_BOTH), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

// A call that the system refuses returns SOCKET_ERROR with the socket error as the last error,
// never 0 (the success value).
TEST_F(SocketTest, RefusedCallsOnALiveSocketReturnTheSocketError) {
  sockaddr_in listening;
  SOCKET listener = Listener(&listening);
  sockaddr_in a;
  SOCKET bound = BoundNotListening(&a);
  SOCKET refused = Tcp();
  ASSERT_EQ(ws::connect(refused, Addr(a), sizeof a), SOCKET_ERROR);
  ASSERT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  SOCKET datagram = Track(ws::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  SOCKET unconnected = Tcp();
  u_long ready = 0;

  struct Case {
    const char* call;
    std::function<int()> run;
    int error;
  };
  const std::vector<Case> cases = {
      {"bind to a port in use", [&] { return ws::bind(Tcp(), Addr(listening), sizeof listening); }, WSAEADDRINUSE},
      {"bind of a bound socket", [&] { return ws::bind(bound, Addr(a), sizeof a); }, WSAEINVAL},
      {"listen on a datagram socket", [&] { return ws::listen(datagram, 5); }, WSAEOPNOTSUPP},
      {"connect after a refusal", [&] { return ws::connect(refused, Addr(a), sizeof a); }, 0},
      {"shutdown of an unconnected socket", [&] { return ws::shutdown(unconnected, SD_BOTH); }, WSAENOTCONN},
      {"FIONREAD on a listener", [&] { return ioctlsocket(listener, FIONREAD, &ready); }, WSAEINVAL},
      {"setsockopt of an unknown option",
       [&] {
         int one = 1;
         return ws::setsockopt(unconnected, SOL_SOCKET, 12345, reinterpret_cast<const char*>(&one), sizeof one);
       },
       WSAENOPROTOOPT},
      {"getpeername of an unconnected socket",
       [&] {
         sockaddr_in peer;
         int size = sizeof peer;
         return ws::getpeername(unconnected, reinterpret_cast<sockaddr*>(&peer), &size);
       },
       WSAENOTCONN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    WSASetLastError(0);
    EXPECT_EQ(c.run(), SOCKET_ERROR);
    if (c.error) {
      EXPECT_EQ(WSAGetLastError(), c.error);
    } else {
      EXPECT_NE(WSAGetLastError(), 0);
    }
  }
}

TEST_F(SocketTest, CloseFromAnotherThreadReleasesABlockedReceive) {
  SOCKET client, server;
  Pair(&client, &server);
  int result = 0, error = 0;
  long long elapsed = 0;
  std::atomic<bool> started{false};
  std::thread blocked([&] {
    char buf[8];
    auto start = Clock::now();
    started = true;
    result = ws::recv(client, buf, sizeof buf, 0);
    error = WSAGetLastError();
    elapsed = MsSince(start);
  });
  // On a loaded machine the thread may start late: close only once it is on its way into recv.
  while (!started) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // real time: recv has blocked by then
  ASSERT_EQ(closesocket(client), 0);
  Forget(client);
  blocked.join();
  EXPECT_EQ(result, SOCKET_ERROR);
  EXPECT_EQ(error, WSAEINTR);
  EXPECT_GE(elapsed, 90);
  char buf[8];
  EXPECT_EQ(ws::recv(server, buf, sizeof buf, 0), 0) << "the connection itself was closed";
}

TEST_F(SocketTest, CloseFromAnotherThreadReleasesABlockedConnect) {
  // A listener that never accepts, with its queue full, leaves later connects hanging.
  sockaddr_in a;
  SOCKET listener = Listener(&a, 0);
  (void)listener;
  bool hanging = false;
  for (int i = 0; i < 16 && !hanging; ++i) {
    SOCKET filler = Tcp();
    u_long on = 1;
    ASSERT_EQ(ioctlsocket(filler, FIONBIO, &on), 0);
    EXPECT_EQ(ws::connect(filler, Addr(a), sizeof a), SOCKET_ERROR);
    ws::fd_set writable;
    FD_ZERO(&writable);
    FD_SET(filler, &writable);
    timeval wait{0, 200000};
    hanging = ws::select(0, nullptr, &writable, nullptr, &wait) == 0;
  }
  ASSERT_TRUE(hanging) << "the listener's queue never filled";

  SOCKET client = Tcp();
  int result = 0, error = 0;
  std::atomic<bool> started{false};
  std::thread blocked([&] {
    started = true;
    result = ws::connect(client, Addr(a), sizeof a);
    error = WSAGetLastError();
  });
  while (!started) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // real time: connect has blocked by then
  auto start = Clock::now();
  ASSERT_EQ(closesocket(client), 0);
  Forget(client);
  blocked.join();
  EXPECT_LT(MsSince(start), 2000);
  EXPECT_EQ(result, SOCKET_ERROR);
  EXPECT_EQ(error, WSAEINTR);
}

TEST_F(SocketTest, EventSelectSignalsTheEventForDataAndClose) {
  SOCKET client, server;
  Pair(&client, &server);
  HANDLE other = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  WSAEVENT event = CreateEvent(nullptr, FALSE, FALSE, nullptr);  // the link's own kind: auto-reset
  ASSERT_EQ(WSAEventSelect(server, event, FD_READ | FD_CLOSE), 0);
  HANDLE set[] = {other, event};
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 50), WAIT_TIMEOUT);

  ASSERT_EQ(ws::send(client, "abc", 3, 0), 3);
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 2000), WAIT_OBJECT_0 + 1);
  WSANETWORKEVENTS found{};
  ASSERT_EQ(WSAEnumNetworkEvents(server, event, &found), 0);
  EXPECT_EQ(found.lNetworkEvents, FD_READ);
  char buf[8];
  EXPECT_EQ(ws::recv(server, buf, sizeof buf, 0), 3);
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 0), WAIT_TIMEOUT) << "nothing left to read";

  // Bound to an event, the socket is non-blocking, as on Windows.
  EXPECT_EQ(ws::recv(server, buf, sizeof buf, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  u_long off = 0;
  EXPECT_EQ(ioctlsocket(server, FIONBIO, &off), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);

  ASSERT_EQ(closesocket(client), 0);
  Forget(client);
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 2000), WAIT_OBJECT_0 + 1);
  ASSERT_EQ(WSAEnumNetworkEvents(server, nullptr, &found), 0);
  EXPECT_TRUE(found.lNetworkEvents & FD_CLOSE);

  // Closing the socket ends the binding: the event is an ordinary event again.
  ASSERT_EQ(closesocket(server), 0);
  Forget(server);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  CloseHandle(event);
  CloseHandle(other);
}

TEST_F(SocketTest, SocketHandlesSitInAWait) {
  sockaddr_in a;
  SOCKET listener = Listener(&a);
  HANDLE other = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE set[] = {other, reinterpret_cast<HANDLE>(listener)};
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 50), WAIT_TIMEOUT);
  SOCKET client = Tcp();
  ASSERT_EQ(ws::connect(client, Addr(a), sizeof a), 0);
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 2000), WAIT_OBJECT_0 + 1) << "a pending connection";
  SOCKET server = Track(ws::accept(listener, nullptr, nullptr));

  set[1] = reinterpret_cast<HANDLE>(server);
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 50), WAIT_TIMEOUT);
  ASSERT_EQ(ws::send(client, "x", 1, 0), 1);
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 2000), WAIT_OBJECT_0 + 1) << "data to read";
  u_long ready = 0;
  ASSERT_EQ(ioctlsocket(server, FIONREAD, &ready), 0);
  EXPECT_EQ(ready, 1u);
  CloseHandle(other);
}

TEST_F(SocketTest, ReceiveTimeoutAndNonBlockingModes) {
  SOCKET client, server;
  Pair(&client, &server);
  DWORD timeout = 100;
  ASSERT_EQ(ws::setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout), 0);
  DWORD back = 0;
  int len = sizeof back;
  ASSERT_EQ(ws::getsockopt(server, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&back), &len), 0);
  EXPECT_EQ(back, 100u);
  char buf[8];
  auto start = Clock::now();
  EXPECT_EQ(ws::recv(server, buf, sizeof buf, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
  EXPECT_GE(MsSince(start), 95);
  EXPECT_LT(MsSince(start), 2000);

  u_long on = 1;
  ASSERT_EQ(ioctlsocket(server, FIONBIO, &on), 0);
  start = Clock::now();
  EXPECT_EQ(ws::recv(server, buf, sizeof buf, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  EXPECT_LT(MsSince(start), 90);

  // A non-blocking connect completes as writable.
  sockaddr_in a;
  SOCKET listener = Listener(&a);
  SOCKET pending = Tcp();
  ASSERT_EQ(ioctlsocket(pending, FIONBIO, &on), 0);
  int r = ws::connect(pending, Addr(a), sizeof a);
  if (r == SOCKET_ERROR) {
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  }
  ws::fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(pending, &writable);
  FD_SET(pending, &failed);
  timeval wait{2, 0};
  EXPECT_EQ(ws::select(0, nullptr, &writable, &failed, &wait), 1);
  EXPECT_TRUE(FD_ISSET(pending, &writable));
  EXPECT_FALSE(FD_ISSET(pending, &failed));
  int error = -1;
  len = sizeof error;
  ASSERT_EQ(ws::getsockopt(pending, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len), 0);
  EXPECT_EQ(error, 0);
  Track(ws::accept(listener, nullptr, nullptr));
}

TEST_F(SocketTest, SelectReportsOnlyReadySocketsAndTimesOut) {
  SOCKET c1, s1, c2, s2;
  Pair(&c1, &s1);
  Pair(&c2, &s2);
  ws::fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s1, &readable);
  FD_SET(s2, &readable);
  timeval wait{0, 100000};
  auto start = Clock::now();
  EXPECT_EQ(ws::select(0, &readable, nullptr, nullptr, &wait), 0);
  EXPECT_GE(MsSince(start), 95);
  EXPECT_EQ(readable.fd_count, 0u);

  ASSERT_EQ(ws::send(c2, "y", 1, 0), 1);
  FD_ZERO(&readable);
  FD_SET(s1, &readable);
  FD_SET(s2, &readable);
  wait = {2, 0};
  EXPECT_EQ(ws::select(0, &readable, nullptr, nullptr, &wait), 1);
  EXPECT_FALSE(FD_ISSET(s1, &readable));
  EXPECT_TRUE(FD_ISSET(s2, &readable));

  FD_ZERO(&readable);
  EXPECT_EQ(ws::select(0, &readable, nullptr, nullptr, &wait), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

TEST_F(SocketTest, ShutdownThenDrainAsTheLinkCloses) {
  SOCKET client, server;
  Pair(&client, &server);
  ASSERT_EQ(ws::send(server, "tail", 4, 0), 4);
  ASSERT_EQ(ws::shutdown(client, SD_SEND), 0);
  EXPECT_EQ(ws::send(client, "x", 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAESHUTDOWN);
  char buf[100];
  int total = 0, n;
  while ((n = ws::recv(client, buf, sizeof buf, 0)) > 0) {
    total += n;
    if (total == 4) ws::shutdown(server, SD_BOTH);
  }
  EXPECT_EQ(total, 4);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(ws::shutdown(client, 7), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

TEST_F(SocketTest, DatagramsAndTruncation) {
  SOCKET a = Track(ws::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  SOCKET b = Track(ws::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  sockaddr_in address = Loopback();
  ASSERT_EQ(ws::bind(b, Addr(address), sizeof address), 0);
  int len = sizeof address;
  ASSERT_EQ(ws::getsockname(b, reinterpret_cast<sockaddr*>(&address), &len), 0);

  EXPECT_EQ(ws::sendto(a, "datagram", 8, 0, Addr(address), sizeof address), 8);
  char buf[16] = {};
  sockaddr_in from{};
  int fromLen = sizeof from;
  EXPECT_EQ(ws::recvfrom(b, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen), 8);
  EXPECT_EQ(std::string(buf, 8), "datagram");
  EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));

  EXPECT_EQ(ws::sendto(a, "0123456789", 10, 0, Addr(address), sizeof address), 10);
  EXPECT_EQ(ws::recv(b, buf, 4, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
  EXPECT_EQ(std::string(buf, 4), "0123") << "the buffer holds the first part";
}

TEST_F(SocketTest, StartupVersionsAndNames) {
  WSADATA data;
  EXPECT_EQ(WSAStartup(MAKEWORD(0, 5), &data), WSAVERNOTSUPPORTED);
  ASSERT_EQ(WSAStartup(MAKEWORD(3, 0), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
  EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), nullptr), WSAEFAULT);

  hostent* host = ws::gethostbyname("127.0.0.1");
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->h_addrtype, AF_INET);
  EXPECT_EQ(reinterpret_cast<in_addr*>(host->h_addr_list[0])->s_addr, htonl(INADDR_LOOPBACK));
  host = ws::gethostbyname("localhost");
  ASSERT_NE(host, nullptr) << WSAGetLastError();
  EXPECT_EQ(host->h_length, 4);

  EXPECT_EQ(ws::inet_addr("10.1.2.3"), htonl(0x0A010203));
  EXPECT_EQ(ws::inet_addr("not an address"), INADDR_NONE);
  in_addr in{htonl(0xC0A80001)};
  EXPECT_STREQ(ws::inet_ntoa(in), "192.168.0.1");
}

TEST(SocketStartup, CallsBeforeStartupAndOneCleanupTooMany) {
  EXPECT_EQ(ws::socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(ws::gethostbyname("127.0.0.1"), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

}  // namespace
