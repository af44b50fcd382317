/*
 * Integrates valve commands into a modelled blade position and keeps the recent positions in a
 * ring, so the newest can be compared with the one a latency ago. Configure sizes the ring and
 * filters and must come before Update. Each Update first repairs a gap or overlap in time, then
 * pushes one period's worth of ticks, each passing the primer and the acceleration filter before
 * it is integrated. Ring, primer and acceleration window share one history and are cleared
 * together.
 */
#include "gnc/valvepid/SmithPredictor.h"

#include <algorithm>
#include <cmath>

#include "settings/registry/ValveCalibrationData.h"

namespace {

// A period the model can step through: at least one 10 ms tick, at most 10 s.
double UsablePeriod(double period) {
  // Catches NaN and infinity before the comparison, since NaN would pass it. The lower bound also
  // keeps the divisions by the period in Configure away from zero.
  if (!std::isfinite(period) || period < 10) return 10;
  return std::min(period, 10000.0);
}

}  // namespace

CSmithPredictor::CSmithPredictor(const CValveCalibrationData& record, double periodMs)
    : m_record(record), m_dPeriod(UsablePeriod(periodMs)) {}

void CSmithPredictor::Configure(WORD latencyMs, double cutoffHz, unsigned accelerationLength, int primerCount,
                                double raiseGain, double lowerGain) {
  m_dRaiseGain = std::isfinite(raiseGain) ? raiseGain : 0;
  m_dLowerGain = std::isfinite(lowerGain) ? lowerGain : 0;
  const auto period = static_cast<unsigned>(m_dPeriod);
  // Rounds to whole ticks and then stretches the tick to fit the period: 25 ms gives 3 ticks of
  // 8.33 ms.
  m_uTicks = std::max(1u, (period + 5) / 10);
  m_dTick = m_dPeriod / m_uTicks;
  m_uLatencyTicks = (latencyMs + 5u) / 10u;
  const unsigned periods = (latencyMs + period - 1) / period;
  const unsigned long long capacity = 2ull * periods * m_uTicks + 1;
  m_positions.Resize(static_cast<size_t>(std::min<unsigned long long>(capacity, kMaxPositions)));
  m_latencyFilter.reset();
  if (std::isfinite(cutoffHz) && cutoffHz > 0) {
    LowPassFilter filter;
    InitialiseLowPassFilter(&filter, cutoffHz, 1000.0 / m_dPeriod);
    m_latencyFilter = filter;
  }
  m_uAccelerationLength = accelerationLength;
  m_pAcceleration.reset();
  if (accelerationLength != 0) {
    m_pAcceleration = std::make_unique<CMovingWindowAverage>(accelerationLength);
    // A window full of zeros makes the mean ramp up from rest; an empty one would jump to the
    // first sample.
    RefillAcceleration();
  }
  m_nPrimerCount = std::clamp(primerCount, 0, kMaxPrimerCount);
  m_primer.Resize(static_cast<size_t>(m_nPrimerCount));
  m_fModelPosition = 0;
}

void CSmithPredictor::RefillAcceleration() {
  if (!m_pAcceleration) return;
  for (unsigned i = 0; i < m_uAccelerationLength; ++i) m_pAcceleration->AddSample(0);
}

void CSmithPredictor::Reset() {
  m_primer.Clear();
  m_positions.Clear();
  RefillAcceleration();
  m_fModelPosition = 0;
  if (m_latencyFilter) ResetLowPassFilter(&*m_latencyFilter, 0);
}

void CSmithPredictor::Update(float u, double time) {
  if (m_positions.GetCapacity() == 0) return;
  if (!std::isfinite(u) || !std::isfinite(time)) {
    Reset();
    return;
  }
  const double gain = u >= 0 ? m_dRaiseGain : m_dLowerGain;
  const auto w = static_cast<float>(m_record.ClampDemand(u) * gain);
  // Entries are stamped with the end of their tick, so at a steady pace the newest time equals the
  // new one. Jitter of up to one and a half ticks is let through.
  if (m_positions.GetCount() > m_uTicks && std::fabs(time - m_positions.Newest().m_dTime) > 1.5 * m_dTick)
    Resynchronise(time);
  for (unsigned i = 0; i < m_uTicks; ++i) {
    time += m_dTick;
    Push(w, time);
    if (std::fabs(m_fModelPosition) > 1e9f) {
      Reset();
      return;
    }
  }
}

void CSmithPredictor::Push(float velocity, double time) {
  if ((m_positions.GetCount() == 0)) {
    m_fModelPosition = 0;
  } else {
    if (m_nPrimerCount != 0) {
      if (velocity == 0) {
        m_primer.Clear();
      } else {
        // Taken before the push, so exactly m_nPrimerCount moving ticks are suppressed: with 3,
        // the fourth one moves the model.
        const bool primed = m_primer.GetCount() >= static_cast<size_t>(m_nPrimerCount);
        m_primer.Push(velocity);
        if (!primed) velocity = 0;
      }
    }
    if (m_pAcceleration) {
      const double mean = m_pAcceleration->GetMean();
      if (velocity == 0 || (mean != 0 && (mean > 0) != (velocity > 0))) {
        RefillAcceleration();
      } else {
        m_pAcceleration->AddSample(velocity);
      }
      velocity = static_cast<float>(m_pAcceleration->GetMean());
    }
    m_fModelPosition += static_cast<float>(m_dTick * velocity * 0.001);
  }
  m_positions.Push({m_fModelPosition, time, velocity});
}

void CSmithPredictor::Resynchronise(double time) {
  const double difference = time - m_positions.Newest().m_dTime;
  if (std::fabs(difference) > m_uLatencyTicks * m_dTick) {
    m_primer.Clear();
    m_positions.Clear();
    RefillAcceleration();
    m_fModelPosition = 0;
    return;
  }
  // Truncates to whole ticks: 32 ms late at 10 ms a tick repeats the last velocity three times.
  const auto steps = static_cast<long>(difference / m_dTick);
  if (steps < 0) {
    // The clock went back, so the newest entries are taken away and the position returns to the
    // one before them.
    for (long i = 0; i < -steps && !(m_positions.GetCount() == 0); ++i) m_positions.DropNewest();
    m_fModelPosition = (m_positions.GetCount() == 0) ? 0.0f : m_positions.Newest().m_fPosition;
    return;
  }
  const CSmithPredictorPosition newest = m_positions.Newest();
  const size_t count = m_positions.GetCount();
  // The time n entries before the newest: repeating beyond 250 ms after it models a stopped valve.
  const double reference = count > m_uTicks ? m_positions.At(count - 1 - m_uTicks).m_dTime : newest.m_dTime;
  for (long i = 1; i <= steps; ++i) {
    const double stepTime = newest.m_dTime + i * m_dTick;
    const float velocity = stepTime - reference > 250 ? 0.0f : newest.m_fVelocity;
    m_fModelPosition += static_cast<float>(m_dTick * velocity * 0.001);
    m_positions.Push({m_fModelPosition, stepTime, velocity});
  }
}

float CSmithPredictor::GetDelayedPosition() {
  const size_t count = m_positions.GetCount();
  if (count <= m_uLatencyTicks) return 0;
  const float delayed = m_positions.At(count - 1 - m_uLatencyTicks).m_fPosition;
  if (!m_latencyFilter) return delayed;
  // The filter carries state and is set up for one sample per period, so this should be called
  // once per update.
  return static_cast<float>(ApplyLowPassFilter(&*m_latencyFilter, delayed));
}

float CSmithPredictor::GetLatestPosition() const {
  // Uses the same condition as the delayed position. While the ring fills both are 0, and their
  // difference adds no correction.
  const size_t count = m_positions.GetCount();
  if (count <= m_uLatencyTicks) return 0;
  return m_positions.Newest().m_fPosition;
}
