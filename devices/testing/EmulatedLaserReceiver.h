#pragma once
// A VJ7x5 laser receiver of the Crelvane family on a test's bus: its device info gives its model
// (6 or 28) as the device id; every 100 ms it broadcasts its strike word (a strike in metres, or
// an error word) and its absolute height word, until it falls silent. It keeps every command it
// was sent, byte for byte.

#include <vector>

#include "devices/testing/EmulatedCrelvaneDevice.h"

namespace testing_can {

class CEmulatedLaserReceiver : public CEmulatedCrelvaneDevice {
 public:
  static constexpr uint32_t kStrikePgn = 0xFE75;
  static constexpr uint16_t kNotAvailable = 64000;

  CEmulatedLaserReceiver(uint8_t address, uint64_t name, uint8_t model)
      : CEmulatedCrelvaneDevice(address, name, model) {
    m_abApplication[1] = 90;
  }

  static uint16_t Word(double metres);
  void SetStrike(double strike, double absolute) {
    m_wStrike = Word(strike);
    m_wAbsolute = Word(absolute);
  }
  void Periodic(DWORD now) override;

  uint16_t m_wStrike = 32000;
  uint16_t m_wAbsolute = kNotAvailable;
  bool m_bBroadcasting = true;
  std::vector<std::vector<uint8_t>> m_vecCommands;

 protected:
  void OnCommand(const CCANFrame& frame) override { m_vecCommands.emplace_back(frame.data, frame.data + frame.length); }

 private:
  DWORD m_dwLastBroadcast = 0;
};

}  // namespace testing_can
