/*
 * Turns a paver's trailing-edge error into small, limited moves of a vertical offset. Update
 * drives each cycle: it feeds the filters, then the two windows, and asks Step for a correction
 * once both windows are full. Update and Step share the last adjustment position, from which
 * travelled distance counts. The windows keep running sums, so Mean and Variance need not walk the
 * samples.
 */
#include "Kavren/messages/VirtualElevationController.h"

#include <cmath>
#include <numbers>

namespace {

bool IsPresentValue(double v) { return v != CVecSampleWindow::kAbsent && std::isfinite(v); }

}  // namespace

// ---- the sample window ----

void CVecSampleWindow::Add(double sample) {
  // The ring index is taken modulo the capacity, so a window without capacity has to leave here.
  if (m_nCapacity == 0) return;
  const bool present = IsPresentValue(sample);
  if (m_nSize == m_nCapacity) {
    // The oldest sits just past the newest in the ring: it is overwritten below.
    const unsigned oldestIndex = (m_nNewest + m_nSize - 1) % m_nCapacity;
    const double oldest = m_samples[oldestIndex];
    if (IsPresentValue(oldest)) {
      m_dSum -= oldest;
      m_dSumOfSquares -= oldest * oldest;
    } else {
      --m_nAbsent;
    }
    --m_nSize;
  }
  // The newest index steps down, so the following indices are older: with capacity 3 samples land
  // at 2, 1, 0, then 2 again, over the oldest.
  m_nNewest = (m_nNewest + m_nCapacity - 1) % m_nCapacity;
  m_samples[m_nNewest] = present ? sample : kAbsent;
  ++m_nSize;
  if (present) {
    m_dSum += sample;
    m_dSumOfSquares += sample * sample;
  } else {
    ++m_nAbsent;
  }
  // The sums are rebuilt from the samples once the window has turned over, so that rounding left
  // by samples that came and went does not pile up over a day's paving.
  if (m_nNewest == 0 && m_nSize == m_nCapacity) {
    m_dSum = m_dSumOfSquares = 0;
    for (double s : m_samples) {
      if (!IsPresentValue(s)) continue;
      m_dSum += s;
      m_dSumOfSquares += s * s;
    }
  }
}

void CVecSampleWindow::Clear() {
  m_nSize = m_nNewest = m_nAbsent = 0;
  m_dSum = m_dSumOfSquares = 0;
}

double CVecSampleWindow::At(unsigned index) const { return m_samples[(m_nNewest + index) % m_nCapacity]; }

double CVecSampleWindow::Mean() const {
  if (m_nAbsent > 0 || m_nSize == 0) return kAbsent;
  return m_dSum / m_nSize;
}

double CVecSampleWindow::Variance() const {
  if (m_nAbsent > 0 || m_nSize == 0) return kAbsent;
  // Samples 2, 3 and 4 give 29/3 - 9 = 2/3: the divisor is the full count, not the count minus
  // one.
  const double mean = m_dSum / m_nSize;
  // Never below 0, which rounding of nearly equal samples could give.
  const double variance = m_dSumOfSquares / m_nSize - mean * mean;
  return variance > 0 ? variance : 0.0;
}

// ---- the controller ----

CVirtualElevationController::CVirtualElevationController(unsigned windowCapacity)
    : m_trailingEdge(windowCapacity), m_underMast(windowCapacity) {}

void CVirtualElevationController::ClearAdjustmentPosition() { m_dLastAdjustmentX = m_dLastAdjustmentY = kAbsent; }

double CVirtualElevationController::AdjustOffset(double offset, double step, double upper, double lower) {
  if (std::fabs(step) < 1e-9) return offset;
  const double v = offset + step;
  if (v > upper) return upper;
  if (v < lower) return lower;
  return v;
}

double CVirtualElevationController::Update(double x, double y, double underMastError, double trailingEdgeError,
                                           const SSettings& settings, double& offset) {
  if (m_dLastAdjustmentX == kAbsent || m_dLastAdjustmentY == kAbsent) {
    m_dLastAdjustmentX = x;
    m_dLastAdjustmentY = y;
  }
  const double e = trailingEdgeError;
  if (IsPresentValue(e)) {
    const double w = std::exp(-2 * std::numbers::pi * settings.cutoffFrequency * kCyclePeriod);
    // Tested before the Add below, so an empty window marks the first cycle; the filters then
    // start at the error itself.
    if (m_trailingEdge.Size() == 0 || !IsPresentValue(m_dFilter1) || !IsPresentValue(m_dFilter2))
      m_dFilter1 = m_dFilter2 = e;
    // At the default cutoff w is about 0.9937: after 0.01, an error of 0.02 moves the first filter
    // to about 0.010063 and the second to about 0.0100004.
    m_dFilter1 = w * m_dFilter1 + (1 - w) * e;
    m_dFilter2 = (1 - w) * m_dFilter1 + w * m_dFilter2;
  }
  m_underMast.Add(underMastError);
  m_trailingEdge.Add(e);

  double step = 0;
  if (!m_underMast.IsFull() || !m_trailingEdge.IsFull()) {
    // While the windows fill, the start point follows the paver, so distance counts from the last
    // cycle before both were full.
    m_dLastAdjustmentX = x;
    m_dLastAdjustmentY = y;
  } else {
    step = Step(e, x, y, settings);
  }
  // The step is returned uncut: from 0.199, a step of 0.01 stops at the limit 0.2, yet 0.01 is
  // returned.
  offset = AdjustOffset(offset, step, settings.offsetLimitUpper, settings.offsetLimitLower);
  return step;
}

double CVirtualElevationController::Step(double e, double x, double y, const SSettings& settings) {
  // An absent error or filter never passes: no step, the last adjustment position kept.
  if (!IsPresentValue(e) || !IsPresentValue(m_dFilter2)) return 0;
  if (settings.deadband > std::fabs(e)) return 0;
  const double magnitude = std::fabs(m_dFilter2);
  if (!(magnitude > settings.deadband)) return 0;
  const double minimum = settings.minDistanceTravelled > 0 ? std::trunc(settings.minDistanceTravelled) : 0;
  if (std::hypot(x - m_dLastAdjustmentX, y - m_dLastAdjustmentY) < minimum) return 0;
  // An absent window statistic is 1e308 and exceeds any maximum.
  if (m_underMast.Variance() > settings.maxVarianceUnderMast) return 0;
  if (m_trailingEdge.Variance() > settings.maxVarianceTrailingEdge) return 0;

  const double sign = m_dFilter2 > 0 ? 1.0 : (m_dFilter2 < 0 ? -1.0 : 0.0);
  double step = 0;
  if (magnitude >= settings.outerErrorThreshold)
    step = sign * settings.outerErrorAdjustment;
  else if (magnitude >= 0.01)
    step = sign * 0.003;
  else if (magnitude >= 0.005)
    step = sign * 0.002;
  else if (magnitude >= 0.001)
    step = sign * 0.001;
  // Recorded even when the magnitude is under 0.001 and the step is 0, so the distance starts
  // anew.
  m_dLastAdjustmentX = x;
  m_dLastAdjustmentY = y;
  return step;
}
