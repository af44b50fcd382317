#pragma once
// The corrections between a total station's polar measurement and local offsets from the
// instrument: an orientation added to every horizontal angle, a scale factor applied to the
// horizontal part of a distance, and a distance correction in parts per million. Radians and
// metres; 1e308 is no value, and a measurement holding one converts to no value.

struct CPolarMeasurement {
  double m_dHorizontal = 1e308;
  double m_dZenith = 1e308;
  double m_dDistance = 1e308;
};

struct CLocalOffset {
  double m_dEast = 1e308;
  double m_dNorth = 1e308;
  double m_dHeight = 1e308;
};

class CInstrumentCorrections {
 public:
  // Takes the station set-up's distance correction (no value: 0) and scale (no value: 1); the
  // orientation stays.
  void SetFrom(double ppm, double scale);

  CLocalOffset PolarToLocal(const CPolarMeasurement& polar) const;
  // Undoes the orientation (the horizontal angle is not reduced), not the scale or the ppm.
  CPolarMeasurement LocalToPolar(const CLocalOffset& local) const;

  double m_dScale = 1.0;
  double m_dOrientation = 0.0;
  double m_dPpm = 0.0;
};
