#pragma once
// CMovingAverage: the mean of the most recent values in a fixed ring of doubles. A ring of
// capacity N holds at most N - 1 values, since the write index never catches up with the oldest
// index: adding to a full ring overwrites the oldest value. An empty ring, and a ring too small
// to hold any value (capacity below 2), has no average: 1e308.

#include <cstddef>
#include <vector>

class CMovingAverage {
 public:
  explicit CMovingAverage(size_t capacity);

  void Add(double value);
  double Average() const;
  // The number of values the ring holds now.
  size_t GetCount() const;

 private:
  std::vector<double> m_vecValues;
  size_t m_nWrite = 0;
  size_t m_nOldest = 0;
};
