#pragma once
// ICMP echo requests (pings) over the kernel's unprivileged ICMP sockets, with the IP status
// codes of the Windows echo call, and the peer address of the network link.
//
// Unprivileged ICMP sockets are open only to the groups in /proc/sys/net/ipv4/ping_group_range;
// where the kernel refuses the socket the request fails with IP_GENERAL_FAILURE, it does not
// raise anything.

#include <cstdint>
#include <memory>
#include <string>

#include "host/win/WinTypes.h"

// IP status codes of an echo request.
constexpr uint32_t IP_SUCCESS = 0;
constexpr uint32_t IP_BUF_TOO_SMALL = 11001;
constexpr uint32_t IP_DEST_NET_UNREACHABLE = 11002;
constexpr uint32_t IP_DEST_HOST_UNREACHABLE = 11003;
constexpr uint32_t IP_DEST_PROT_UNREACHABLE = 11004;
constexpr uint32_t IP_DEST_PORT_UNREACHABLE = 11005;
constexpr uint32_t IP_NO_RESOURCES = 11006;
constexpr uint32_t IP_BAD_OPTION = 11007;
constexpr uint32_t IP_HW_ERROR = 11008;
constexpr uint32_t IP_PACKET_TOO_BIG = 11009;
constexpr uint32_t IP_REQ_TIMED_OUT = 11010;
constexpr uint32_t IP_BAD_REQ = 11011;
constexpr uint32_t IP_BAD_ROUTE = 11012;
constexpr uint32_t IP_TTL_EXPIRED_TRANSIT = 11013;
constexpr uint32_t IP_BAD_DESTINATION = 11018;
constexpr uint32_t IP_GENERAL_FAILURE = 11050;

namespace host {

struct SIcmpEchoResult {
  uint32_t m_dwReplies = 0;  // 1 when the echo reply arrived, else 0
  uint32_t m_dwStatus = IP_GENERAL_FAILURE;
  // The kernel refused the echo socket (ping_group_range): nothing was sent, so nothing is known
  // of the peer.
  bool m_bNotPermitted = false;
};

// One echo request at a time. Send blocks its caller until the reply, an ICMP error or the
// time-out (real time); Abort, from any thread, ends a Send in progress and every later one with
// IP_REQ_TIMED_OUT, so that an owner can join the thread that sends.
class CIcmpEcho {
 public:
  CIcmpEcho();
  ~CIcmpEcho();
  CIcmpEcho(const CIcmpEcho&) = delete;
  CIcmpEcho& operator=(const CIcmpEcho&) = delete;

  // `address`: dotted IPv4 (IP_BAD_DESTINATION otherwise). The request carries a 32-byte payload.
  SIcmpEchoResult Send(const std::string& address, DWORD timeoutMs);
  void Abort();

 private:
  int m_nAbortFd;
  uint16_t m_wSequence = 0;
};

// Parses the text of /proc/net/route: the gateway of the first default route that is up, in
// dotted form, and its interface. An empty gateway (with the interface set) is a route without a
// gateway, as a point-to-point link has; both empty when there is no default route.
void ParseDefaultRoute(const std::string& routeTable, std::string* gateway, std::string* interfaceName);

// The address at the far end of the default route: its gateway, else the point-to-point peer of
// its interface. Empty when neither is known.
std::string DefaultRoutePeerAddress();

}  // namespace host
