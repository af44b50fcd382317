#pragma once
// Every absolute strike height a laser receiver handler sees, for the laser dialogs: published as
// CMessage<CRawLaserStrike>, received on the dialogs' own threads.

class CRawLaserStrike {
 public:
  CRawLaserStrike(double absoluteStrikeHeight, int systemDevice)
      : m_dAbsoluteStrikeHeight(absoluteStrikeHeight), m_nSystemDevice(systemDevice) {}
  double m_dAbsoluteStrikeHeight;  // metres; 1e308 when absent
  int m_nSystemDevice;             // 51 left, 52 right
};
