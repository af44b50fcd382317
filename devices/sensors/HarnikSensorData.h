#pragma once
// The CANopen compaction sensor's reading: four measurement words, a further word, the
// measurement-range utilisation and a flags byte built as the compaction meter's is (bit 5 always
// set, bits 0 to 3 from the device), with bit 4 set when bits 0 to 3 all are.

#include "devices/sensors/SensorData.h"

class CHarnikSensorData : public CSensorData {
 public:
  static constexpr int kDefaultKind = 56;

  CHarnikSensorData(int status, DWORD tick, const WORD (&words)[6], BYTE deviceFlags)
      : CSensorData(kDefaultKind, status, tick), m_wWord(words[4]), m_wRangeUtilisation(words[5]) {
    for (int i = 0; i < 4; ++i) m_awMeasurement[i] = words[i];
    const BYTE low = deviceFlags & 0x0F;
    m_bFlags = static_cast<BYTE>(0x20 | low | (low == 0x0F ? 0x10 : 0));
  }
  std::shared_ptr<CSensorData> Clone() const override { return ClonePooled(*this); }

  WORD m_awMeasurement[4] = {0, 0, 0, 0};
  WORD m_wWord = 0;
  WORD m_wRangeUtilisation = 0;
  BYTE m_bFlags = 0;
};
