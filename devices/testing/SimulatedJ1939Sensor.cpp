#include "devices/testing/SimulatedJ1939Sensor.h"

namespace testing_can {

uint64_t MakeJ1939Name(int manufacturer, int industryGroup, int vehicleSystem, int vehicleSystemInstance, int function,
                       int functionInstance, int ecuInstance, uint32_t identity) {
  const uint32_t lo = (identity & 0x1FFFFF) | static_cast<uint32_t>(manufacturer & 0x7FF) << 21;
  const uint32_t hi = static_cast<uint32_t>(ecuInstance & 7) | static_cast<uint32_t>(functionInstance & 0x1F) << 3 |
                      static_cast<uint32_t>(function & 0xFF) << 8 | static_cast<uint32_t>(vehicleSystem & 0x7F) << 17 |
                      static_cast<uint32_t>(vehicleSystemInstance & 0xF) << 24 |
                      static_cast<uint32_t>(industryGroup & 7) << 28;
  return static_cast<uint64_t>(hi) << 32 | lo;
}

CSimulatedJ1939Sensor::CSimulatedJ1939Sensor(CCANFrameRouter& router, uint8_t address, uint64_t name)
    : m_router(router), m_address(address), m_name(name) {
  m_router.AddClient(this);
}

CSimulatedJ1939Sensor::~CSimulatedJ1939Sensor() { m_router.RemoveClient(this); }

void CSimulatedJ1939Sensor::Send(uint32_t id, const uint8_t* data, uint8_t length) {
  CCANFrame f;
  f.id = id;
  f.length = length;
  for (uint8_t i = 0; i < length; ++i) f.data[i] = data[i];
  unsigned sent = 0;
  m_router.Send(&f, 1, &sent);
}

void CSimulatedJ1939Sensor::Claim() {
  uint8_t name[8];
  for (int i = 0; i < 8; ++i) name[i] = static_cast<uint8_t>(m_name >> (8 * i));  // NAME, least significant first
  Send(0x18EEFF00u | m_address, name, 8);  // priority 6, PGN 0xEE00 to global, from our address
}

void CSimulatedJ1939Sensor::OnFrameReceived(const CCANFrame& frame) {
  if (silent || !frame.extended) return;
  const uint32_t pf = (frame.id >> 16) & 0xFF, ps = (frame.id >> 8) & 0xFF;
  if (pf == 0xEA && (ps == m_address || ps == 0xFF) && frame.length >= 3) {
    const uint32_t requested = frame.data[0] | frame.data[1] << 8 | frame.data[2] << 16;
    if (requested == 0xEE00) Claim();
    if (requested == 0xFEDA && !softwareId.empty()) {
      uint8_t data[8] = {1};  // field count, then the text (at most 7 bytes here)
      uint8_t n = 1;
      for (char c : softwareId)
        if (n < 8) data[n++] = static_cast<uint8_t>(c);
      Send(0x18FEDA00u | m_address, data, n);
    }
  }
  if (pf == 0xFF && ps == 0xCA && frame.length >= 1 && frame.data[0] == 0x22 && answersVersion) {
    const uint8_t reply[8] = {0x21,  // software-version reply
                              ecu,
                              static_cast<uint8_t>(application >> 8), static_cast<uint8_t>(application),
                              static_cast<uint8_t>(loader >> 8), static_cast<uint8_t>(loader),
                              0, 0};
    ++versionReplies;
    Send(0x18FFCA00u | m_address, reply, 8);
  }
}

}  // namespace testing_can
