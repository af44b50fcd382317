/*
 * Sends an ICMP echo request over an unprivileged datagram socket and reports the outcome as an IP
 * status code; separately, finds the far end of the default route. Send opens a fresh socket per
 * request and waits on it together with an eventfd that Abort signals; a matching reply, an error,
 * an abort or the passed deadline ends the wait. Failures become status codes through errno or the
 * socket's error queue. The route half parses the kernel's table as text and turns to the
 * interface list when the route has no gateway.
 */
#include "host/comm/IcmpEcho.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/errqueue.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace host {
namespace {

constexpr size_t kPayloadSize = 32;
constexpr unsigned kRouteUp = 0x0001;  // RTF_UP

uint32_t StatusOfErrno(int error) {
  switch (error) {
    case ENETUNREACH:
    case ENETDOWN: return IP_DEST_NET_UNREACHABLE;
    case EHOSTUNREACH:
    case EHOSTDOWN: return IP_DEST_HOST_UNREACHABLE;
    case ENOBUFS:
    case ENOMEM:
    case EMFILE:
    case ENFILE:
    case EAGAIN: return IP_NO_RESOURCES;
    case EMSGSIZE: return IP_PACKET_TOO_BIG;
    default: return IP_GENERAL_FAILURE;
  }
}

uint32_t StatusOfIcmpError(const sock_extended_err& error) {
  // An error that no ICMP message raised has no ICMP type to go by, so its errno decides.
  if (error.ee_origin != SO_EE_ORIGIN_ICMP) return StatusOfErrno(static_cast<int>(error.ee_errno));
  if (error.ee_type == ICMP_TIME_EXCEEDED) return IP_TTL_EXPIRED_TRANSIT;
  if (error.ee_type != ICMP_DEST_UNREACH) return IP_GENERAL_FAILURE;
  switch (error.ee_code) {
    case ICMP_NET_UNREACH: return IP_DEST_NET_UNREACHABLE;
    case ICMP_HOST_UNREACH: return IP_DEST_HOST_UNREACHABLE;
    case ICMP_PROT_UNREACH: return IP_DEST_PROT_UNREACHABLE;
    case ICMP_PORT_UNREACH: return IP_DEST_PORT_UNREACHABLE;
    case ICMP_FRAG_NEEDED: return IP_PACKET_TOO_BIG;
    case ICMP_SR_FAILED: return IP_BAD_ROUTE;
    default: return IP_DEST_HOST_UNREACHABLE;
  }
}

// The status carried by the socket's error queue; 0 when it held nothing.
uint32_t ReadQueuedError(int fd) {
  char data[512];
  char control[512];
  iovec part{data, sizeof data};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  if (recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return 0;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_RECVERR) continue;
    sock_extended_err error;
    std::memcpy(&error, CMSG_DATA(header), sizeof error);
    return StatusOfIcmpError(error);
  }
  // A message without an IP_RECVERR record still means that an error was queued, so the result
  // must differ from the 0 of an empty queue.
  return IP_GENERAL_FAILURE;
}

class CSocketFd {
 public:
  explicit CSocketFd(int fd) : m_fd(fd) {}
  ~CSocketFd() {
    if (m_fd >= 0) close(m_fd);
  }
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

bool ParseHex(const std::string& text, uint32_t* value) {
  // Eight hex digits fill at most 32 bits, so the cast below loses nothing where unsigned long is
  // wider.
  if (text.empty() || text.size() > 8) return false;
  char* end = nullptr;
  const unsigned long parsed = std::strtoul(text.c_str(), &end, 16);
  if (*end != '\0') return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

// The number's bytes are taken as they lie in memory: on a little-endian machine 0x010200C0 is
// stored as C0 00 02 01 and gives 192.0.2.1.
std::string DottedAddress(uint32_t networkOrder) {
  in_addr address{};
  address.s_addr = networkOrder;
  char text[INET_ADDRSTRLEN] = {};
  return inet_ntop(AF_INET, &address, text, sizeof text) ? text : "";
}

}  // namespace

CIcmpEcho::CIcmpEcho() : m_nAbortFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CIcmpEcho::~CIcmpEcho() {
  if (m_nAbortFd >= 0) close(m_nAbortFd);
}

// Nothing reads the counter back, so one write leaves the descriptor readable for good, and later
// calls to Send end too.
void CIcmpEcho::Abort() {
  const uint64_t one = 1;
  if (m_nAbortFd >= 0 && write(m_nAbortFd, &one, sizeof one) < 0) {
    // Already at its limit: it is signalled either way.
  }
}

SIcmpEchoResult CIcmpEcho::Send(const std::string& address, DWORD timeoutMs) {
  SIcmpEchoResult result;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  if (inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1) {
    result.m_dwStatus = IP_BAD_DESTINATION;
    return result;
  }
  // Looked at before a socket is opened, so that after an abort nothing is sent. A zero time-out
  // makes this a check, not a wait.
  pollfd abortOnly{m_nAbortFd, POLLIN, 0};
  if (poll(&abortOnly, 1, 0) > 0) {
    result.m_dwStatus = IP_REQ_TIMED_OUT;
    return result;
  }
  // The kernel refuses this socket to groups outside ping_group_range (EACCES).
  CSocketFd socketFd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP));
  const int fd = socketFd.Get();
  if (fd < 0) {
    result.m_bNotPermitted = errno == EACCES || errno == EPERM;
    result.m_dwStatus = StatusOfErrno(errno);
    return result;
  }
  const int on = 1;
  setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);  // ICMP errors come to the error queue

  // The kernel sets the identifier (the socket's own) and the checksum, and hands this socket only
  // the replies that carry its identifier.
  const uint16_t sequence = ++m_wSequence;
  unsigned char packet[sizeof(icmphdr) + kPayloadSize] = {};
  icmphdr header{};
  header.type = ICMP_ECHO;
  header.un.echo.sequence = htons(sequence);
  std::memcpy(packet, &header, sizeof header);
  // The letters run from a to w and start again: byte 22 is w, byte 23 is a and the last, byte 31,
  // is i.
  for (size_t i = 0; i < kPayloadSize; ++i) packet[sizeof header + i] = static_cast<unsigned char>('a' + i % 23);
  if (sendto(fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0) {
    result.m_dwStatus = StatusOfErrno(errno);
    return result;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Worked out anew on each pass, so interrupted polls and unrelated replies do not lengthen the
    // wait. With nothing left, poll still looks once without blocking and finds a reply that is
    // already queued.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd waits[2] = {{fd, POLLIN, 0}, {m_nAbortFd, POLLIN, 0}};
    const int ready = poll(waits, 2, left > 0 ? static_cast<int>(left) : 0);
    if (ready < 0 && errno == EINTR) continue;
    // An abort wins over a reply or an error that is ready in the same pass.
    if (ready <= 0 || (waits[1].revents & POLLIN)) {
      result.m_dwStatus = ready < 0 ? StatusOfErrno(errno) : IP_REQ_TIMED_OUT;
      return result;
    }
    // poll reports POLLERR without being asked for it; the cause is then read from the error
    // queue.
    if (waits[0].revents & POLLERR) {
      const uint32_t status = ReadQueuedError(fd);
      result.m_dwStatus = status ? status : IP_GENERAL_FAILURE;
      return result;
    }
    if (waits[0].revents & POLLIN) {
      unsigned char reply[sizeof packet + 64];
      const ssize_t size = recv(fd, reply, sizeof reply, MSG_DONTWAIT);
      icmphdr replyHeader{};
      if (size >= static_cast<ssize_t>(sizeof replyHeader)) {
        std::memcpy(&replyHeader, reply, sizeof replyHeader);
        // This socket type delivers the message without its IP header, so the ICMP header comes
        // first. Anything but the reply to this sequence number is dropped and the wait goes on.
        if (replyHeader.type == ICMP_ECHOREPLY && ntohs(replyHeader.un.echo.sequence) == sequence) {
          result.m_dwReplies = 1;
          result.m_dwStatus = IP_SUCCESS;
          return result;
        }
      }
    }
  }
}

void ParseDefaultRoute(const std::string& routeTable, std::string* gateway, std::string* interfaceName) {
  gateway->clear();
  interfaceName->clear();
  std::istringstream lines(routeTable);
  std::string line;
  std::getline(lines, line);  // the column names
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, destination, via, flags, refCount, use, metric, mask;
    if (!(fields >> name >> destination >> via >> flags >> refCount >> use >> metric >> mask)) continue;
    uint32_t destinationValue, viaValue, flagsValue, maskValue;
    if (!ParseHex(destination, &destinationValue) || !ParseHex(via, &viaValue) || !ParseHex(flags, &flagsValue) ||
        !ParseHex(mask, &maskValue))
      continue;
    if (destinationValue != 0 || maskValue != 0 || !(flagsValue & kRouteUp)) continue;
    *interfaceName = name;
    // The kernel prints the address as the number it holds in network order.
    if (viaValue != 0) *gateway = DottedAddress(viaValue);
    // The first match in table order wins; the metric is read only to reach the mask column.
    return;
  }
}

std::string DefaultRoutePeerAddress() {
  std::ifstream file("/proc/net/route");
  std::stringstream text;
  text << file.rdbuf();
  std::string gateway, interfaceName;
  ParseDefaultRoute(text.str(), &gateway, &interfaceName);
  // Without an interface name there is no default route, and the gateway returned here is empty as
  // well.
  if (!gateway.empty() || interfaceName.empty()) return gateway;
  ifaddrs* addresses = nullptr;
  if (getifaddrs(&addresses) != 0) return "";
  std::string peer;
  for (const ifaddrs* entry = addresses; entry; entry = entry->ifa_next) {
    // The flag matters because ifa_dstaddr shares its place with the broadcast address on other
    // kinds of interface.
    if (interfaceName != entry->ifa_name || !(entry->ifa_flags & IFF_POINTOPOINT)) continue;
    if (!entry->ifa_dstaddr || entry->ifa_dstaddr->sa_family != AF_INET) continue;
    sockaddr_in far;
    std::memcpy(&far, entry->ifa_dstaddr, sizeof far);
    peer = DottedAddress(far.sin_addr.s_addr);
    break;
  }
  freeifaddrs(addresses);
  return peer;
}

}  // namespace host
