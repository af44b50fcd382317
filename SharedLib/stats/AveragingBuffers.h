#pragma once
// Running statistics of a stream of measurements, without keeping the measurements: of doubles,
// of 3D points (relative to the first point, for precision), and of doubles grouped into bins
// around the values that opened them. Statistics that do not exist yet are 1e308. Log writes
// the contents as one comma-separated line at the information level.

#include <string>
#include <vector>

#include "SharedLib/numeric/Coord.h"
#include "host/win/WinTypes.h"

class CAveragingDoubleBuffer {
 public:
  CAveragingDoubleBuffer() { Reset(); }
  void Reset();
  void AddMeasurement(double value);
  double GetMean() const;
  // Population variance, never below 0.
  double GetVariance() const;
  void Log(const char* name) const;

  DWORD m_dwCount;
  double m_dMinimum, m_dMaximum, m_dSum, m_dSumOfSquares;
};

class CAveraging3DCoordBuffer {
 public:
  CAveraging3DCoordBuffer() { Reset(); }
  void Reset();
  void AddMeasurement(const C3DCoord& point);
  C3DCoord GetMean() const;
  C3DCoord GetVariance() const;
  void Log(const char* name) const;

  DWORD m_dwCount;
  double m_adMinimum[3], m_adMaximum[3], m_adSum[3], m_adSumOfSquares[3];
  C3DCoord m_origin;
};

class CBinnedAveragingBuffer {
 public:
  CBinnedAveragingBuffer() { Reset(); }
  void Reset();
  // Joins the bin whose mean is nearest (the first on ties) when closer than the bin limit, else
  // opens a bin keyed by the value (the key only records the value that opened it).
  void AddMeasurement(double value);
  size_t GetBinCount() const { return m_vecKey.size(); }
  double GetBinMean(size_t index) const;
  double GetBinVariance(size_t index) const;
  // Index 0 and the distance untouched when there is no bin.
  void FindNearestBinByMean(double value, size_t* index, double* distance) const;
  void Log(const char* name) const;

  DWORD m_dwTotalCount;
  double m_dBinLimit = 1e308;
  std::vector<double> m_vecMinimum, m_vecMaximum, m_vecKey, m_vecSum, m_vecSumOfSquares;
  std::vector<DWORD> m_vecCount;
};
