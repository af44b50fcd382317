#pragma once
// Sample filters with one interface: clear, reset to a value, add a sample, read the output.
// CStatisticalFilter keeps the newest N samples and outputs the sample at a fixed fraction of the
// sorted window (a percentile); CMedianFilter is the fraction 0.5. For flags (false before true)
// the median is true when at least half the window is true. Windows are short (at most 100) and
// keep their storage: adding a sample or reading the output never allocates.

#include <algorithm>
#include <vector>

#include <boost/circular_buffer.hpp>

template <class T>
class CFilterBase {
 public:
  virtual ~CFilterBase() = default;
  virtual void Clear() = 0;
  virtual void Reset(T value) = 0;
  virtual void Add(T sample) = 0;
  virtual T Output() const = 0;
};

template <class T>
class CStatisticalFilter : public CFilterBase<T> {
 public:
  CStatisticalFilter(unsigned length, float fraction)
      : m_window(static_cast<size_t>(length) + 1), m_nLength(length), m_fFraction(fraction) {
    m_sorted.reserve(static_cast<size_t>(length) + 1);
  }

  void Clear() override { m_window.clear(); }
  void Reset(T value) override {
    Clear();
    for (unsigned i = 0; i < m_nLength; ++i) Add(value);
  }
  void Add(T sample) override {
    m_window.push_front(sample);
    while (m_window.size() > m_nLength) m_window.pop_back();
  }
  // An empty window (no sample yet, or a length of 0, which keeps none) outputs T{}: false for flags.
  T Output() const override {
    if (m_window.empty()) return T{};
    std::vector<T>& sorted = m_sorted;
    sorted.assign(m_window.begin(), m_window.end());
    std::sort(sorted.begin(), sorted.end());
    const size_t index = static_cast<size_t>(static_cast<long double>(m_fFraction) * sorted.size());
    return sorted[std::min(index, sorted.size() - 1)];
  }

  size_t GetSize() const { return m_window.size(); }
  unsigned GetLength() const { return m_nLength; }
  void SetLength(unsigned length) {
    m_nLength = length;
    while (m_window.size() > m_nLength) m_window.pop_back();
    m_window.set_capacity(static_cast<size_t>(length) + 1);
    m_sorted.reserve(static_cast<size_t>(length) + 1);
  }

 private:
  boost::circular_buffer<T> m_window;  // newest first; room for one more than the length
  unsigned m_nLength;
  float m_fFraction;
  mutable std::vector<T> m_sorted;  // Output's sorted copy, kept so that reading allocates nothing
};

template <class T>
class CMedianFilter : public CStatisticalFilter<T> {
 public:
  explicit CMedianFilter(unsigned length) : CStatisticalFilter<T>(length, 0.5f) {}
};
