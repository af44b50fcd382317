#include "devices/corrections/ClientSocket.h"

#include <gtest/gtest.h>

#include <string>

#include "SharedLib/testing/TraceCapture.h"

namespace {

// A loopback listener of the test's own, and the server end of the one connection it accepts.
class ClientSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    m_listener = ws::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(m_listener, INVALID_SOCKET);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(ws::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(ws::listen(m_listener, 4), 0);
    int length = sizeof address;
    ASSERT_EQ(ws::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    m_uPort = ntohs(address.sin_port);
  }
  void TearDown() override {
    DropServerEnd();
    closesocket(m_listener);
    WSACleanup();
  }

  SOCKET Accept() {
    m_server = ws::accept(m_listener, nullptr, nullptr);
    EXPECT_NE(m_server, INVALID_SOCKET);
    return m_server;
  }
  void DropServerEnd() {
    if (m_server != INVALID_SOCKET) closesocket(m_server);
    m_server = INVALID_SOCKET;
  }
  // Closes the server end with a reset instead of an orderly close.
  void ResetServerEnd() {
    linger abort{1, 0};
    ASSERT_EQ(ws::setsockopt(m_server, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort), 0);
    DropServerEnd();
  }
  // A connected client with a 1 s receive time-out.
  void Connect(CClientSocket& client) {
    ASSERT_TRUE(client.Create(""));
    ASSERT_TRUE(client.Connect());
    Accept();
    client.SetReceiveTimeout(1000);
  }

  SOCKET m_listener = INVALID_SOCKET;
  SOCKET m_server = INVALID_SOCKET;
  unsigned short m_uPort = 0;
};

TEST_F(ClientSocketTest, EmptyOrNoNameIsTheLocalMachineAndDottedAddressesNeedNoLookup) {
  for (const char* name : {static_cast<const char*>(nullptr), "", "127.0.0.1"}) {
    CClientSocket client(m_uPort);
    EXPECT_FALSE(client.Connect()) << "no socket yet";
    ASSERT_TRUE(client.Create(name));
    EXPECT_EQ(client.GetServerAddress().sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(client.GetServerAddress().sin_port, htons(m_uPort));
    EXPECT_TRUE(client.Connect());
    EXPECT_TRUE(client.Connect()) << "true at once while connected";
    Accept();
    DropServerEnd();
  }

  CTraceCapture capture;
  CClientSocket dotted(9);
  EXPECT_TRUE(dotted.Create("10.1.2.3"));
  EXPECT_EQ(dotted.GetServerAddress().sin_addr.s_addr, htonl(0x0A010203));
  CClientSocket named(9);
  EXPECT_TRUE(named.Create("localhost")) << "a name is looked up";
  EXPECT_EQ(named.GetServerAddress().sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  EXPECT_TRUE(capture.Lines().empty());

  CClientSocket unknown(9);
  EXPECT_FALSE(unknown.Create("no-such-host.invalid"));
  EXPECT_EQ(capture.Count("ERROR - Failed to get Server no-such-host.invalid address"), 1u);
  EXPECT_FALSE(unknown.HasSocket());
  EXPECT_FALSE(unknown.Connect());
}

// A port with no listener refuses the connection: the client stays unconnected and says why, on
// the first try and on the next (which a refused socket must not report as made).
TEST_F(ClientSocketTest, ARefusedConnectIsLoggedAndLeavesTheClientUnconnected) {
  const unsigned short port = m_uPort;
  closesocket(m_listener);
  m_listener = INVALID_SOCKET;
  CTraceCapture capture;
  CClientSocket client(port);
  ASSERT_TRUE(client.Create(""));
  EXPECT_FALSE(client.Connect());
  EXPECT_EQ(capture.Count("ERROR - Failed to connect socket - error code " + std::to_string(WSAECONNREFUSED)), 1u);
  EXPECT_FALSE(client.Connect());
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ(capture.Count("ERROR - Failed to connect socket - error code "), 2u);
}

TEST_F(ClientSocketTest, ReceiveTimeoutInSecondsAndMicroseconds) {
  CClientSocket client(m_uPort);
  EXPECT_EQ(client.GetReceiveTimeout().tv_sec, 0);
  EXPECT_EQ(client.GetReceiveTimeout().tv_usec, 0);
  client.SetReceiveTimeout(1500);
  EXPECT_EQ(client.GetReceiveTimeout().tv_sec, 1);
  EXPECT_EQ(client.GetReceiveTimeout().tv_usec, 500000);
}

TEST_F(ClientSocketTest, SendsAndReceivesOverTheConnection) {
  CClientSocket client(m_uPort);
  int count = -1;
  char buffer[64] = {};
  EXPECT_FALSE(client.Send("x", 1, &count)) << "not connected";
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(client.Receive(buffer, sizeof buffer, &count));
  Connect(client);

  ASSERT_TRUE(client.Send("GET / HTTP/1.0\r\n", 16, &count));
  EXPECT_EQ(count, 16);
  char request[32] = {};
  EXPECT_EQ(ws::recv(m_server, request, sizeof request, 0), 16);
  EXPECT_EQ(std::string(request, 16), "GET / HTTP/1.0\r\n");

  ASSERT_EQ(ws::send(m_server, "ICY 200 OK", 10, 0), 10);
  ASSERT_TRUE(client.Receive(buffer, sizeof buffer, &count));
  EXPECT_EQ(std::string(buffer, count), "ICY 200 OK");
}

TEST_F(ClientSocketTest, PeerCloseAndResetReopenWithTheAddressKept) {
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "orderly close");
    CTraceCapture capture;
    CClientSocket client(m_uPort);
    Connect(client);
    if (reset) {
      ResetServerEnd();
    } else {
      DropServerEnd();
    }
    char buffer[16];
    int received = -1;
    EXPECT_FALSE(client.Receive(buffer, sizeof buffer, &received));
    EXPECT_EQ(received, 0);
    EXPECT_TRUE(client.HasSocket()) << "a fresh socket";
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(client.GetServerAddress().sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(capture.Count("WSAECONNRESET error - server has probably died"), reset ? 1u : 0u);

    EXPECT_TRUE(client.Connect()) << "the caller connects again without Create";
    Accept();
    DropServerEnd();
  }
}

TEST_F(ClientSocketTest, SendToAPeerThatHasGoneFailsWithoutEndingTheProgram) {
  CClientSocket client(m_uPort);
  Connect(client);
  ResetServerEnd();
  // The first sends may still be taken by the kernel before the reset is seen; once one fails,
  // every later one fails too (the later ones with a broken pipe, which must not raise SIGPIPE:
  // that would end this test program here).
  int failures = 0;
  for (int i = 0; i < 10; ++i) {
    int sent = -1;
    if (!client.Send("$GPGGA", 6, &sent)) {
      ++failures;
      EXPECT_EQ(sent, 0);
    } else {
      EXPECT_EQ(failures, 0) << "a send after a failed one succeeded";
    }
  }
  EXPECT_GE(failures, 2);
}

TEST_F(ClientSocketTest, CloseForgetsTheAddressAndASecondCloseWarns) {
  CTraceCapture capture;
  CClientSocket client(m_uPort);
  Connect(client);
  EXPECT_TRUE(client.Close());
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ(client.GetServerAddress().sin_addr.s_addr, INADDR_NONE);
  EXPECT_FALSE(client.Connect()) << "after Close the address must be resolved again";
  EXPECT_FALSE(client.Close());
  EXPECT_EQ(capture.Count("WARNING - Attempting to Close() socket - already closed!"), 1u);
  client.Reopen();  // nothing to reopen
  EXPECT_FALSE(client.HasSocket());
}

}  // namespace
