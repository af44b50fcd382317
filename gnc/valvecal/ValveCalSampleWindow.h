#pragma once
// The window of recent blade angle samples that the automatic valve calibration watches to tell
// whether the blade moved or came to rest. Samples are kept newest first, at most the window size
// (never fewer than 2). The reference sample is the first one after the window was last emptied;
// movement and settling are judged against it.

#include <deque>

#include "host/win/WinTypes.h"

class CValveCalSampleWindow {
 public:
  struct CSample {
    DWORD m_dwTime;      // ms
    double m_dPosition;  // rad
  };
  static constexpr double kNoValue = 1e308;

  CValveCalSampleWindow(unsigned size, WORD minimumSettlingMs, double movementThreshold);

  void Add(DWORD time, double position);
  void Empty() { m_samples.clear(); }
  bool IsEmpty() const { return m_samples.empty(); }
  bool IsFull() const { return m_samples.size() >= m_uSize; }
  // Newest and the one before both at least the threshold away from the reference, at least the
  // settling time after it.
  bool HasMoved() const;
  // Population standard deviation of a full window, else kNoValue.
  double GetStandardDeviation() const;
  // At least the settling time after the reference and no more spread than the settle limit.
  bool HasSettled() const;
  // Mean position; 0 for an empty window.
  double GetAverage() const;
  const CSample* GetNewest() const { return m_samples.empty() ? nullptr : &m_samples.front(); }

  void SetMovementThreshold(double threshold) { m_dThreshold = threshold; }
  double GetMovementThreshold() const { return m_dThreshold; }
  void SetSettleLimit(double limit) { m_dSettleLimit = limit; }
  double GetSettleLimit() const { return m_dSettleLimit; }
  unsigned GetSize() const { return m_uSize; }

 private:
  bool SettlingTimePassed() const;

  std::deque<CSample> m_samples;
  unsigned m_uSize;
  WORD m_wMinimumSettling;
  double m_dThreshold;
  double m_dSettleLimit = 0;
  CSample m_reference{0, 0};
};
