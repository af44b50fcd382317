#pragma once
// The Smith predictor of a valve feedback controller: a model of the blade movement the valve has
// already been commanded to make but the sensor cannot show yet (its latency). Each command is
// integrated in steps of about 10 ms through the valve's calibration (the speed the valve can
// deliver), after a hydraulic priming delay and an acceleration filter; the controller adds the
// difference between the delayed and the latest model position to the measured error.
//
// The rings and filters are sized by Configure and never grow afterwards.

#include <memory>
#include <optional>

#include "SharedLib/numeric/LowPassFilter.h"
#include "SharedLib/stats/MovingWindowAverage.h"
#include "devices/can/RingBuffer.h"
#include "host/win/WinTypes.h"

struct CValveCalibrationData;

struct CSmithPredictorPosition {
  float m_fPosition = 0;
  double m_dTime = 0;  // program clock, ms
  float m_fVelocity = 0;
};

class CSmithPredictor {
 public:
  // Limits on what settings can ask for, so a bad value cannot make the rings unbounded.
  static constexpr unsigned kMaxPositions = 4097;
  static constexpr int kMaxPrimerCount = 255;

  CSmithPredictor(const CValveCalibrationData& record, double periodMs);

  // Discards the rings and filters and builds them for a latency (ms) and the latency filter's
  // cut-off (Hz, 0 none), an acceleration filter length (0 none), a primer count and the gains.
  void Configure(WORD latencyMs, double cutoffHz, unsigned accelerationLength, int primerCount, double raiseGain,
                 double lowerGain);
  // One command u (the controller's output) at program clock time ms.
  void Update(float u, double time);
  // The position latency ticks before the newest, through the latency filter (0 until the ring
  // holds more than the latency).
  float GetDelayedPosition();
  float GetLatestPosition() const;
  void Reset();

  unsigned GetTicksPerPeriod() const { return m_uTicks; }
  unsigned GetLatencyTicks() const { return m_uLatencyTicks; }
  double GetTickLength() const { return m_dTick; }
  size_t GetCapacity() const { return m_positions.GetCapacity(); }
  size_t GetCount() const { return m_positions.GetCount(); }
  float GetModelPosition() const { return m_fModelPosition; }

 private:
  void Push(float velocity, double time);
  void Resynchronise(double time);
  void RefillAcceleration();

  float m_fModelPosition = 0;
  const CValveCalibrationData& m_record;
  double m_dPeriod;
  std::optional<LowPassFilter> m_latencyFilter;
  CRingBuffer<CSmithPredictorPosition> m_positions;
  std::unique_ptr<CMovingWindowAverage> m_pAcceleration;
  unsigned m_uAccelerationLength = 0;
  unsigned m_uTicks = 1;
  unsigned m_uLatencyTicks = 0;
  double m_dTick = 10;
  double m_dRaiseGain = 0.5;
  double m_dLowerGain = 0.5;
  CRingBuffer<float> m_primer;
  int m_nPrimerCount = 0;
};
