#pragma once
// Whether the laser strike on one receiver sits steadily inside its target window: the valve
// tune records a strike only once it is stable. Stable means the latest strike lies strictly
// inside the band (centre - width/2, centre + width/2) and the last ten strikes, none of them
// absent, spread by less than 2 mm standard deviation. A receiver that has sent no strike for
// kStaleMs is not stable either, so a stale strike is never recorded.

#include "SharedLib/stats/MovingWindowAverage.h"
#include "host/win/WinTypes.h"

class CLaserStrikeStability {
 public:
  static constexpr unsigned kWindow = 10;
  static constexpr double kVarianceThreshold = 4e-6;  // m², a standard deviation of 2 mm
  static constexpr DWORD kStaleMs = 1000;
  static constexpr double kNoStrike = 1e308;

  // centre and width of the target window, in metres.
  CLaserStrikeStability(double centre, double width);

  // A strike (kNoStrike when the receiver sees none) that arrived at the program tick; true
  // when the stable state changed.
  bool AddStrike(double position, DWORD tick);
  // Drops the stable state once no strike has arrived for kStaleMs; true when it changed.
  bool CheckAge(DWORD now);
  // Stable, and the latest strike younger than kStaleMs.
  bool IsStable(DWORD now) const;
  bool IsWithinBand() const { return m_bWithinBand; }
  // The mean of the last ten strikes: what is recorded.
  double GetMean() const { return m_average.GetMean(); }
  double GetLower() const { return m_dLower; }
  double GetUpper() const { return m_dUpper; }

 private:
  double m_dLower;
  double m_dUpper;
  CMovingWindowAverage m_average{kWindow};
  bool m_bWithinBand = false;
  bool m_bStable = false;
  bool m_bHasStrike = false;
  DWORD m_dwLastTick = 0;
};
