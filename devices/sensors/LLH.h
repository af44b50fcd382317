#pragma once
// A GNSS receiver's own position as it reports it: latitude and longitude in degrees and the
// height in metres, in the order received.

class CLLH {
 public:
  double m_dLatitude = 0;
  double m_dLongitude = 0;
  double m_dHeight = 0;
};
