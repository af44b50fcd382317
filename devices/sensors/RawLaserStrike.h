#pragma once
// Where the laser struck a receiver, for the laser dialogs: the strike position in metres along
// the receiver (1e308 when there is no strike) and the system device of the receiver it comes
// from (48 the receiver of a QJ655 mast, 51 the left and 52 the right laser receiver). Producers
// publish it only while someone beyond the baseline listens (HasSubscribers).

class CRawLaserStrike {
 public:
  CRawLaserStrike(double position, int source) : m_dPosition(position), m_nSource(source) {}
  double m_dPosition;
  int m_nSource;
};
