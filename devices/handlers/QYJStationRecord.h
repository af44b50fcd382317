#pragma once
// The instrument's station: its height above the station mark and the station's X, Y and Z
// (metres; 1e308 unknown). The handler keeps the last one in the settings; when the instrument
// reports another, the bench that was taken from the old station no longer holds.

struct CQYJStationRecord {
  double m_dInstrumentHeight = 1e308;
  double m_dX = 1e308;
  double m_dY = 1e308;
  double m_dZ = 1e308;

  // Every field closer than 1e-9 to the other's; two unknown fields are the same.
  bool IsSameAs(const CQYJStationRecord& other) const;
};
