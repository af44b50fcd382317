#include "host/comm/IcmpEcho.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace host {
namespace {

// Whether the kernel gives this process an unprivileged ICMP socket (ping_group_range).
bool UnprivilegedIcmpAllowed() {
  const int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Loopback answers at once where the kernel allows the socket; where it refuses it, the request
// reports a general failure instead, marked as not sent.
TEST(IcmpEcho, LoopbackAnswersOrTheRefusedSocketIsAFailure) {
  CIcmpEcho echo;
  if (!UnprivilegedIcmpAllowed()) {
    const SIcmpEchoResult refused = echo.Send("127.0.0.1", 5000);
    EXPECT_EQ(refused.m_dwReplies, 0u);
    EXPECT_EQ(refused.m_dwStatus, IP_GENERAL_FAILURE);
    EXPECT_TRUE(refused.m_bNotPermitted);
    GTEST_SKIP() << "unprivileged ICMP sockets are refused here (ping_group_range): no echo reply to check";
  }
  for (int i = 0; i < 2; ++i) {  // a second request is matched by its own sequence number
    const SIcmpEchoResult result = echo.Send("127.0.0.1", 5000);
    EXPECT_EQ(result.m_dwReplies, 1u);
    EXPECT_EQ(result.m_dwStatus, IP_SUCCESS);
  }
}

TEST(IcmpEcho, BadAddressesAndAbortEndWithoutSending) {
  CIcmpEcho echo;
  for (const char* address : {"", "gateway", "10.0.0", "300.1.1.1"})
    EXPECT_EQ(echo.Send(address, 5000).m_dwStatus, IP_BAD_DESTINATION) << address;
  echo.Abort();
  const SIcmpEchoResult aborted = echo.Send("127.0.0.1", 60000);
  EXPECT_EQ(aborted.m_dwReplies, 0u);
  EXPECT_EQ(aborted.m_dwStatus, IP_REQ_TIMED_OUT);
}

TEST(IcmpEcho, TheDefaultRouteOfTheRouteTable) {
  const char* header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  struct SCase {
    const char* m_pszRoutes;
    const char* m_pszGateway;
    const char* m_pszInterface;
  };
  const SCase cases[] = {
      // A network route first, then the default route through 192.0.2.1 (printed as 010200C0).
      {"eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
       "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
       "192.0.2.1", "eth0"},
      // A point-to-point link's default route has no gateway.
      {"ppp0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", "", "ppp0"},
      // A default route that is down is passed over.
      {"eth1\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
       "wwan0\t00000000\t0100400A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
       "10.64.0.1", "wwan0"},
      {"eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", "", ""},
      {"garbage line\neth0\tzz\t010200C0\t0003\t0\t0\t0\t00000000\n", "", ""},
  };
  for (const SCase& c : cases) {
    std::string gateway = "stale", interfaceName = "stale";
    ParseDefaultRoute(std::string(header) + c.m_pszRoutes, &gateway, &interfaceName);
    EXPECT_EQ(gateway, c.m_pszGateway) << c.m_pszRoutes;
    EXPECT_EQ(interfaceName, c.m_pszInterface) << c.m_pszRoutes;
  }
}

}  // namespace
}  // namespace host
