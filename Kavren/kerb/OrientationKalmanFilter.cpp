/*
 * Runs a filter step in two layers. UpdateWithAngle settles which turn and which direction a
 * measured angle belongs to, then hands it to the derived Update, which predicts over dt, corrects
 * with the usable measurements and publishes the result. The layers share m_dAngle, which may lie
 * outside one turn; it is copied into the state when a step starts and back when it ends.
 * CheckState guards the result of each reset and step, and after it fails updates do nothing until
 * Reset is called.
 */
#include "Kavren/kerb/OrientationKalmanFilter.h"

#include <cmath>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/trace/Trace.h"

namespace {

TraceHandle Level(LONG level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

constexpr double kDirectionFilterCutoff = 0.2;  // Hz
// The direction filter is set up for this rate whatever dt an update is given.
constexpr double kDirectionFilterRate = 10.0;   // Hz, one measurement a tenth of a second
constexpr double kRadiansToDegrees = 180.0 / kPi;
// An absent bias starts with a standard deviation of 10 degrees.
constexpr double kUnknownBiasVariance = 100.0 * (kPi / 180.0) * (kPi / 180.0);

// The absent value 1e308 is itself finite, so isfinite alone would let it through.
bool IsUsable(double value) { return std::isfinite(value) && value != kNoValue; }
bool IsPositiveVariance(double variance) { return IsUsable(variance) && variance > 0.0; }

// The estimate moved by whole turns so that measured - estimate lies in [-pi, pi].
double ToTurnOf(double estimate, double measured) {
  // Estimate 0.1 and measured 6.2 differ by 0.97 of a turn, which rounds to 1: the estimate
  // becomes 6.383, and the difference is -0.183 instead of 6.1.
  return estimate + kTwoPi * std::nearbyint((measured - estimate) / kTwoPi);
}

template <int R, int C>
bool IsUsable(const COrientationMatrix<R, C>& m) {
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c)
      if (!IsUsable(m(r, c))) return false;
  return true;
}

}  // namespace

COrientationKalmanFilterBase::COrientationKalmanFilterBase() {
  RestartDirectionFilter();
  WriteTraceIfEnabled(Level(eTraceInfo), "Orientation Kalman filter constructed");
}

double COrientationKalmanFilterBase::UpdateWithAngle(double measuredAngle, double angleVariance, double measuredRate,
                                                     double dt) {
  if (!m_bValid) return kNoValue;
  if (IsUsable(measuredAngle)) {
    // Beyond 900 degrees either way the values are traced, but the step still goes on with them.
    if (std::fabs(measuredAngle) > 5 * kPi || std::fabs(m_dAngle) > 5 * kPi) {
      WriteTraceIfEnabled(Level(eTraceError),
                          "Invalid data recieved in the COrientationKalmanFilterBase. YawMeasured = %.15lg, Yaw = "
                          "%.15lg",
                          measuredAngle * kRadiansToDegrees, m_dAngle * kRadiansToDegrees);
    }
    // The estimate is moved and the measurement stays as given. The correction uses their plain
    // difference, so a whole turn between them would pull the estimate round.
    m_dAngle = ToTurnOf(m_dAngle, measuredAngle);
    const double m = WrapAngle(measuredAngle, m_dAngle - kPi);
    if (std::fabs(m - m_dAngle) > kTwoPi / 3) {
      // Pointing backwards: the measurement is of the machine's rear.
      measuredAngle += kPi;
      // The half turn just added can put the two a turn apart again. In degrees, estimate 10 and
      // measured 170 differ by 160, more than 120; the measurement becomes 350, the estimate 370,
      // and the step corrects by -20.
      m_dAngle = ToTurnOf(m_dAngle, measuredAngle);
      // Only the sign of the filtered value is read, by IsReversed. A step without a usable angle
      // leaves it unchanged.
      ApplyLowPassFilter(&m_directionFilter, -1.0);
    } else {
      ApplyLowPassFilter(&m_directionFilter, 1.0);
    }
  }
  // Also runs without a usable angle, so that prediction and gyro carry the estimate on.
  Update(measuredAngle, angleVariance, measuredRate, dt);
  return GetAngle();
}

double COrientationKalmanFilterBase::GetAngle() const { return m_bValid ? NormaliseAngle(m_dAngle) : kNoValue; }

void COrientationKalmanFilterBase::RestartDirectionFilter() {
  InitialiseLowPassFilter(&m_directionFilter, kDirectionFilterCutoff, kDirectionFilterRate);
}

void COrientationKalmanFilterBase::Publish(const COrientationFilterData& data) {
  // The last data and the message share this one constant record; the member takes its reference
  // before the move empties the local pointer.
  std::shared_ptr<const COrientationFilterData> record = MakePooled<const COrientationFilterData>(data);
  m_pLastData = record;
  (new CMessage<COrientationFilterData>(std::move(record)))->Publish();
}

C3x3OrientationKalmanFilter::C3x3OrientationKalmanFilter(double qAngle, double qRate, double qBias, double rRate)
    : m_dRateVariance(rRate) {
  m_Q(0, 0) = qAngle;
  m_Q(1, 1) = qRate;
  m_Q(2, 2) = qBias;
  // The first measurement is the angle, the second the gyro, which reads rate plus bias.
  m_H(0, 0) = 1.0;
  m_H(1, 1) = 1.0;
  m_H(1, 2) = 1.0;
}

void C3x3OrientationKalmanFilter::Reset(double angle, double angleVariance, double bias, double biasVariance) {
  m_dAngle = angle;
  RestartDirectionFilter();
  COrientationFilterData record;
  // The record carries the bias as passed in, so an absent one is published as absent although the
  // state starts from 0.
  record.m_dBias = bias;
  record.m_dAngle = angle;

  m_x = CVector3::Zero();
  m_x(0, 0) = angle;
  m_x(2, 0) = bias;
  m_P = CMatrix3x3::Zero();
  m_P(0, 0) = angleVariance;
  // The absent value must not enter the state, or CheckState would reject the reset.
  if (bias == kNoValue) {
    m_x(2, 0) = 0.0;
    m_P(2, 2) = kUnknownBiasVariance;
  } else {
    m_P(2, 2) = biasVariance;
  }
  // Set before CheckState, which clears it again if the given angle or variance is unusable.
  m_bValid = true;
  if (CheckState()) Publish(record);
}

void C3x3OrientationKalmanFilter::Update(double measuredAngle, double angleVariance, double measuredRate, double dt) {
  if (!m_bValid) return;
  // The one element of the transition that changes: angle grows by rate times dt, so 0.1 rad/s
  // over 0.1 s adds 0.01 rad.
  m_Phi(0, 1) = dt;
  // Takes over any whole turns that UpdateWithAngle has added to the estimate.
  m_x(0, 0) = m_dAngle;
  m_x = m_Phi * m_x;
  m_P = m_Phi * m_P * Transpose(m_Phi) + m_Q;
  // Kept from before the correction, to stand in the record when no angle was used.
  const double predicted = m_x(0, 0);

  const bool angleUsed = IsUsable(measuredAngle) && IsPositiveVariance(angleVariance);
  // A gyro variance of 0 says the reading is exact; the gain still comes from the innovation
  // covariance, whose inverse is checked.
  const bool rateUsed = IsUsable(measuredRate) && IsUsable(m_dRateVariance) && m_dRateVariance >= 0.0;
  if (angleUsed && rateUsed) {
    CMatrix2x2 R = CMatrix2x2::Zero();
    R(0, 0) = angleVariance;
    R(1, 1) = m_dRateVariance;
    const CMatrix3x2 PHt = m_P * Transpose(m_H);
    const CMatrix2x2 S = m_H * PHt + R;
    CMatrix2x2 inverse;
    // If the innovation covariance cannot be inverted, the step keeps the prediction alone.
    if (InvertMatrix2x2(S, &inverse)) {
      const CMatrix3x2 K = PHt * inverse;
      CVector2 z;
      z(0, 0) = measuredAngle;
      z(1, 0) = measuredRate;
      m_x = m_x + K * (z - m_H * m_x);
      m_P = m_P - K * m_H * m_P;
    }
  } else if (angleUsed) {
    // Row 0 of m_H is the angle and row 1 the gyro, so the row must match the measurement passed.
    CorrectScalar(m_H, 0, measuredAngle, angleVariance);
  } else if (rateUsed) {
    CorrectScalar(m_H, 1, measuredRate, m_dRateVariance);
  }
  m_dAngle = m_x(0, 0);
  if (!CheckState()) return;
  COrientationFilterData record;
  record.m_dMeasuredAngle = angleUsed ? measuredAngle : predicted;
  record.m_dRate = m_x(1, 0);
  record.m_dP00 = m_P(0, 0);
  record.m_dP01 = m_P(0, 1);
  record.m_dP10 = m_P(1, 0);
  record.m_dP11 = m_P(1, 1);
  record.m_dBias = m_x(2, 0);
  record.m_dAngle = m_dAngle;
  Publish(record);
}

void C3x3OrientationKalmanFilter::CorrectScalar(const CMatrix2x3& H, int row, double z, double r) {
  COrientationMatrix<1, 3> h;
  for (int c = 0; c < 3; ++c) h(0, c) = H(row, c);
  const CVector3 PHt = m_P * Transpose(h);
  const double s = (h * PHt)(0, 0) + r;
  // Written as a negated comparison so that a NaN also returns here, before the division; state
  // and covariance then stay as predicted.
  if (!(std::fabs(s) >= kSmallestInvertibleDeterminant)) return;
  CVector3 K = PHt;
  for (int i = 0; i < 3; ++i) K(i, 0) /= s;
  const double innovation = z - (h * m_x)(0, 0);
  for (int i = 0; i < 3; ++i) m_x(i, 0) += K(i, 0) * innovation;
  // The gain comes from the predicted covariance, so m_P may be replaced only after K is complete.
  m_P = m_P - K * h * m_P;
}

bool C3x3OrientationKalmanFilter::CheckState() {
  if (IsUsable(m_x) && IsUsable(m_P)) return true;
  // A state that is not finite would poison every later update: start from nothing and give no
  // angle until the owner resets the filter with a known orientation.
  WriteTraceIfEnabled(Level(eTraceError),
                      "Orientation Kalman filter state is not finite: filter reset, no angle until the next reset");
  // Nothing is published on this path, so GetLastData still returns the last record from a usable
  // state.
  m_x = CVector3::Zero();
  m_P = CMatrix3x3::Zero();
  m_dAngle = 0.0;
  m_bValid = false;
  return false;
}
