#include "SharedLib/stats/AveragingBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"

namespace {

const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};
const TraceHandle kError{GetDefaultTraceCategory(), eTraceError};

double Variance(double sum, double sumOfSquares, DWORD count) {
  const double n = static_cast<double>(count);
  return std::max(0.0, (sumOfSquares - sum * sum / n) / n);
}

}  // namespace

void CAveragingDoubleBuffer::Reset() {
  m_dwCount = 0;
  m_dMinimum = m_dMaximum = m_dSum = m_dSumOfSquares = kNoValue;
}

void CAveragingDoubleBuffer::AddMeasurement(double value) {
  if (m_dwCount == 0) {
    m_dMinimum = m_dMaximum = m_dSum = value;
    m_dSumOfSquares = value * value;
  } else {
    if (value < m_dMinimum) {
      m_dMinimum = value;
    } else if (value > m_dMaximum) {
      m_dMaximum = value;
    }
    m_dSum += value;
    m_dSumOfSquares += value * value;
  }
  if (++m_dwCount == 0) WriteTraceIfEnabled(kError, "Averaging double buffer has too many measurements.");
}

double CAveragingDoubleBuffer::GetMean() const { return m_dwCount == 0 ? m_dSum : m_dSum / m_dwCount; }

double CAveragingDoubleBuffer::GetVariance() const {
  return m_dwCount == 0 ? m_dSumOfSquares : Variance(m_dSum, m_dSumOfSquares, m_dwCount);
}

void CAveragingDoubleBuffer::Log(const char* name) const {
  WriteTraceIfEnabled(kInfo, "%s,%d,%.8lg,%.8lg", name, static_cast<int>(m_dwCount), GetMean(), GetVariance());
}

void CAveraging3DCoordBuffer::Reset() {
  m_dwCount = 0;
  for (int axis = 0; axis < 3; ++axis)
    m_adMinimum[axis] = m_adMaximum[axis] = m_adSum[axis] = m_adSumOfSquares[axis] = kNoValue;
  m_origin = C3DCoord{};
}

void CAveraging3DCoordBuffer::AddMeasurement(const C3DCoord& point) {
  if (m_dwCount == 0) {
    m_origin = point;
    for (int axis = 0; axis < 3; ++axis) m_adMinimum[axis] = m_adMaximum[axis] = m_adSum[axis] = m_adSumOfSquares[axis] = 0;
  } else {
    const double offset[3] = {point.x - m_origin.x, point.y - m_origin.y, point.z - m_origin.z};
    for (int axis = 0; axis < 3; ++axis) {
      m_adMinimum[axis] = std::min(m_adMinimum[axis], offset[axis]);
      m_adMaximum[axis] = std::max(m_adMaximum[axis], offset[axis]);
      m_adSum[axis] += offset[axis];
      m_adSumOfSquares[axis] += offset[axis] * offset[axis];
    }
  }
  if (++m_dwCount == 0) WriteTraceIfEnabled(kError, "Averaging 3DCoord buffer has too many measurements.");
}

C3DCoord CAveraging3DCoordBuffer::GetMean() const {
  if (m_dwCount == 0) return C3DCoord{m_adSum[0], m_adSum[1], m_adSum[2]};
  return C3DCoord{m_adSum[0] / m_dwCount + m_origin.x, m_adSum[1] / m_dwCount + m_origin.y,
                  m_adSum[2] / m_dwCount + m_origin.z};
}

C3DCoord CAveraging3DCoordBuffer::GetVariance() const {
  if (m_dwCount == 0) return C3DCoord{m_adSumOfSquares[0], m_adSumOfSquares[1], m_adSumOfSquares[2]};
  return C3DCoord{Variance(m_adSum[0], m_adSumOfSquares[0], m_dwCount),
                  Variance(m_adSum[1], m_adSumOfSquares[1], m_dwCount),
                  Variance(m_adSum[2], m_adSumOfSquares[2], m_dwCount)};
}

void CAveraging3DCoordBuffer::Log(const char* name) const {
  const C3DCoord mean = GetMean(), variance = GetVariance();
  WriteTraceIfEnabled(kInfo, "%s,%d,%.8lg,%.8lg,%.8lg,%.8lg,%.8lg,%.8lg", name, static_cast<int>(m_dwCount), mean.x,
                      variance.x, mean.y, variance.y, mean.z, variance.z);
}

void CBinnedAveragingBuffer::Reset() {
  m_vecMinimum.clear();
  m_vecMaximum.clear();
  m_vecKey.clear();
  m_vecSum.clear();
  m_vecSumOfSquares.clear();
  m_vecCount.clear();
  m_dwTotalCount = 0;
}

void CBinnedAveragingBuffer::AddMeasurement(double value) {
  size_t nearest = 0;
  double distance = kNoValue;
  // The distance from each bin's mean, not its first value: strikes of one beam that spread by
  // less than the limit around their mean stay one bin however they started.
  for (size_t i = 0; i < m_vecKey.size(); ++i) {
    const double d = std::fabs(value - GetBinMean(i));
    if (d < distance) {
      distance = d;
      nearest = i;
    }
  }
  if (!m_vecKey.empty() && (m_dBinLimit == kNoValue || distance < m_dBinLimit)) {
    if (value < m_vecMinimum[nearest]) {
      m_vecMinimum[nearest] = value;
    } else if (value > m_vecMaximum[nearest]) {
      m_vecMaximum[nearest] = value;
    }
    m_vecSum[nearest] += value;
    m_vecSumOfSquares[nearest] += value * value;
    ++m_vecCount[nearest];
  } else {
    m_vecMinimum.push_back(value);
    m_vecMaximum.push_back(value);
    m_vecKey.push_back(value);
    m_vecSum.push_back(value);
    m_vecSumOfSquares.push_back(value * value);
    m_vecCount.push_back(1);
  }
  if (++m_dwTotalCount == 0) WriteTraceIfEnabled(kError, "Averaging double buffer has too many measurements.");
}

double CBinnedAveragingBuffer::GetBinMean(size_t index) const {
  return index < m_vecKey.size() ? m_vecSum[index] / m_vecCount[index] : kNoValue;
}

double CBinnedAveragingBuffer::GetBinVariance(size_t index) const {
  return index < m_vecKey.size() ? Variance(m_vecSum[index], m_vecSumOfSquares[index], m_vecCount[index]) : kNoValue;
}

void CBinnedAveragingBuffer::FindNearestBinByMean(double value, size_t* index, double* distance) const {
  if (index) *index = 0;
  double best = kNoValue;
  for (size_t i = 0; i < m_vecKey.size(); ++i) {
    const double d = std::fabs(value - GetBinMean(i));
    if (i == 0 || d < best) {
      best = d;
      if (index) *index = i;
    }
  }
  if (!m_vecKey.empty() && distance) *distance = best;
}

void CBinnedAveragingBuffer::Log(const char* name) const {
  std::string bins;
  char part[96];
  for (size_t i = 0; i < m_vecKey.size(); ++i) {
    std::snprintf(part, sizeof part, ",%d,%.8lg,%.8lg", static_cast<int>(m_vecCount[i]), GetBinMean(i),
                  GetBinVariance(i));
    bins += part;
  }
  if (bins.size() > 255) bins.resize(255);
  WriteTraceIfEnabled(kInfo, "%s,%d,%d%s", name, static_cast<int>(m_dwTotalCount), static_cast<int>(m_vecKey.size()),
                      bins.c_str());
}
