#pragma once
// A ZB755 sonic tracer of the Crelvane family on a test's J1939 bus: besides what every device of
// the family answers, it broadcasts its distance every 100 ms relative to the bench it holds,
// benches where it stands on the bench-here command, takes a bench it is sent (set bench) and
// reports its bench to the display after either, and keeps the deadband it is sent. Faults are
// set by the test: the error word, the measurement fault bits, silence to the set bench.

#include <vector>

#include "devices/testing/EmulatedCrelvaneDevice.h"

namespace testing_can {

class CEmulatedZB755 : public CEmulatedCrelvaneDevice {
 public:
  // Function instance 0 is the left sensor, 1 the right one.
  CEmulatedZB755(uint8_t address, int functionInstance);

  void Periodic(DWORD now) override;

  double m_dDistance = 0.40;  // metres to the surface
  double m_dBench = 0.0;      // the bench it holds, metres
  bool m_bErrorWord = false;
  uint8_t m_uFaultBits = 0;
  bool m_bAnswersSetBench = true;
  bool m_bMeasures = true;

  // What it saw.
  int m_nBenchHere = 0;
  std::vector<uint16_t> m_setBenchWords;
  uint8_t m_uDeadband = 0;

 protected:
  void OnCommand(const CCANFrame& frame) override;

 private:
  void ReportBench();
  DWORD m_dwLastMeasurement = 0;
};

}  // namespace testing_can
