#pragma once
// A GNSS receiver's own position as it reports it (its position record 2, passed on unchanged):
// geodetic latitude and longitude in radians and the ellipsoidal height in metres, in the order
// received. The sky plot's planning views take it so; all three 1e308 is no position.

class CLLH {
 public:
  double m_dLatitude = 0;
  double m_dLongitude = 0;
  double m_dHeight = 0;
};
