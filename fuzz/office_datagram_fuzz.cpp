// Datagrams as the office link's transport receives them, on the link service and on the
// management service: each input is one datagram (cut to the 516-byte receive buffer), handled
// as a receive pass handles what a socket read, from a sender on loopback. The link service's
// receive callback copies every delivered payload; the management service answers what it can
// (its replies go back to a loopback port nobody reads). The first byte of the input picks the
// service (even: link, odd: management).

#include <cstring>
#include <vector>

#include "Kelvor/office/transport/Mac.h"
#include "Kelvor/office/transport/MacDetail.h"
#include "fuzz/FuzzSupport.h"

namespace {

uint8_t g_copy[kMacMaxPayload];

int CopyPayload(const MacReceivedPacket* packet) {
  const MacPacketDescriptor& d = packet->m_descriptor;
  if (d.m_payloadLength > kMacMaxPayload) __builtin_trap();
  if (d.m_payloadLength > 0) std::memcpy(g_copy, d.m_pPayload, d.m_payloadLength);
  return 0;
}

struct STransport {
  MacInitConfig m_config;
  MacService* m_pLink = nullptr;
  STransport() {
    m_config.m_bNoReceiveThread = true;
    m_config.m_management = MacServiceParams{64, 5, 0, 0, 0, 1, 0, nullptr, 0};
    MacInitialise(&m_config);
    MacServiceParams link{64, 5, 0, 0, 0, 2, 0, &CopyPayload, 0};
    MacRegisterService(&link, &m_pLink);
  }
};

STransport& Transport() {
  static STransport transport;
  return transport;
}

std::vector<uint8_t> Datagram(uint8_t service, uint8_t type, uint8_t sequence, uint8_t mark, uint16_t code,
                              std::vector<uint8_t> payload) {
  std::vector<uint8_t> d = {service, static_cast<uint8_t>(0x10 | type), static_cast<uint8_t>((sequence << 2) | mark),
                            static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
  for (uint8_t b : payload) d.push_back(b);
  return d;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("ping", Datagram(0, 1, 0, 0, 1022, {1, 0}));
  seeds.Add("message", Datagram(0, 2, 5, 2, 1005, {'a', 0, 11}));
  seeds.Add("response", Datagram(0, 14, 0, 0, 1001, {}));
  seeds.Add("info", Datagram(0, 0, 1, 0, 1014, {0, 0, 1, 'x'}));
  seeds.Add("status", Datagram(1, 1, 1, 0, 0x8400, {}));
  seeds.Add("echo", Datagram(1, 1, 2, 0, 0x8402, {1, 2, 3}));
  seeds.Add("service-list", Datagram(1, 1, 3, 0, 0x8401, {2, 0, 0, 0, 1, 0, 0, 0, 2}));
  seeds.Add("log-status", Datagram(1, 1, 4, 0, 0x8404, {0, 0, 0, 1, 2, 0xFF, 0x0F}));
  seeds.Add("log-start",
            Datagram(1, 1, 5, 0, 0x8405, {0, 0, 0, 1, 0x3F, 0, 1, 'a', 0, 0, 2, '%', 0,   'b', 0,   0, 0, 1, 0,
                                          0, 0, 0, 0, 1,    3, 3, 127, 0, 0, 1, 255, 255, 255, 255, 0, 0, 0}));
  seeds.Add("log-stop", Datagram(1, 1, 6, 0, 0x8406, {0, 0, 0, 1}));
  seeds.Add("short", std::vector<uint8_t>{0, 0x11});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  STransport& t = Transport();
  MacService* service = (data[0] & 1) != 0 ? t.m_config.m_pManagement : t.m_pLink;
  const int length = static_cast<int>(std::min<size_t>(size - 1, kMacMaxDatagram));
  mac_detail::InjectDatagram(service, data + 1, length, 0x7F000001, 9);
  MacStopPacketLog();
  return 0;
}
