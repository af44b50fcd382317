#pragma once
// The satellites one GNSS receiver tracks, as its handler publishes them for the sky plot: one
// entry per satellite (the fields keep the receiver report's names), and the array of one report.

#include <cstdint>
#include <vector>

struct CSatelliteData {
  enum ESystem : int { eGPS = 0, eGLONASS = 2 };

  int m_prn = 0;             // GPS 1 to 32; a GLONASS slot plus 52 (53 to 76); other systems as reported
  int m_eSatType = 0;        // 0 GPS, 2 GLONASS, others as reported
  bool m_bFlag = false;      // bit 6 of the entry's first flags byte
  int16_t m_dElevation = 0;  // degrees above the horizon
  uint16_t m_dAzimuth = 0;   // degrees
  double m_SNRL1 = 0;        // dB-Hz
  double m_SNRL2 = 0;
  char m_SNRL2Append = ' ';  // 'c' or 'e' after a GPS satellite's L2 value
};

class CSatelliteDataArray {
 public:
  std::vector<CSatelliteData> m_vecSatellites;
};
