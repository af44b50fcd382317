#include "devices/testing/EmulatedZB755.h"

#include <cmath>

#include "devices/j1939/J1939Message.h"
#include "devices/testing/SimulatedJ1939Sensor.h"

namespace testing_can {

namespace {

constexpr uint32_t kDistancePgn = 0xF014;
constexpr uint32_t kProprietaryA = 0xEF00;
constexpr uint8_t kDisplay = 0xF6;

uint16_t Word(double metres) { return static_cast<uint16_t>(std::lround(metres * 10000.0)); }

}  // namespace

CEmulatedZB755::CEmulatedZB755(uint8_t address, int functionInstance)
    : CEmulatedCrelvaneDevice(address, MakeJ1939Name(139, 3, 0, 0, 143, functionInstance, 0, 11) | 1ULL << 63, 34) {
  m_abApplication[0] = 1;
  m_abApplication[1] = 1;
  m_abLoader[0] = 1;
  m_abLoader[1] = 8;
}

void CEmulatedZB755::Periodic(DWORD now) {
  if (m_bSilent || !m_bMeasures || now - m_dwLastMeasurement < 100) return;
  m_dwLastMeasurement = now;
  const uint16_t word =
      m_bErrorWord ? 0xFE03 : static_cast<uint16_t>(32000 + std::lround((m_dDistance - m_dBench) * 10000.0));
  Broadcast(kDistancePgn,
            {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), 0xFF, 0xFF, 0xFF, m_uFaultBits, 0xFF, 0xFF});
}

void CEmulatedZB755::OnCommand(const CCANFrame& frame) {
  const uint8_t* d = frame.data;
  if (frame.length == 8 && d[0] == 0xDF && d[1] == 0x54) {
    ++m_nBenchHere;
    m_dBench = m_dDistance;
    ReportBench();
  } else if (frame.length == 4 && d[0] == 0xDE && d[1] == 0x20) {
    const uint16_t word = static_cast<uint16_t>(d[2] | (d[3] << 8));
    m_setBenchWords.push_back(word);
    m_dBench = word / 10000.0;
    if (m_bAnswersSetBench) ReportBench();
  } else if (frame.length == 8 && d[0] == 0xDE && d[1] == 0x24) {
    m_uDeadband = d[2];
  }
}

void CEmulatedZB755::ReportBench() {
  const uint16_t word = Word(m_dBench);
  const uint8_t data[4] = {0xDE, 0x20, static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
  Send(J1939::MakeIdentifier(6, kProprietaryA, kDisplay, m_bAddress), data, 4);
}

}  // namespace testing_can
