#pragma once
// The value types the blade control components exchange with the application side through keyed
// notification lists: what they receive (activation, angle samples) and the autotune progress
// they publish.

#include <cstdint>

#include "gnc/KeyedNotification.h"

namespace GNC {

// Which valves are in automatic, published under key 0: bit 0 the lift (grader: left) valve,
// bit 1 the slope (grader: right) valve, bit 2 the sideshift or pitch valve.
struct CActuatorActivationState {
  enum EValves : unsigned { eNoValve = 0, eFirstValve = 1, eSecondValve = 2, eFirstAndSecond = 3, eThirdValve = 4 };
  unsigned m_nState = eNoValve;
};

// One angle sample, published under the sensor's identifier.
struct CSensorDataAngle {
  double m_dTime = 0.0;   // seconds
  double m_dAngle = 0.0;  // radians
  int32_t m_nStatus = 0;
};

// How an autotune run goes, published by the autotuning controller under key 0.
struct CAutotuneProgress {
  enum EState { eInProgress = 0, eEndedWithoutGains = 1, eEndedWithGains = 2 };
  int m_nState = eInProgress;
  int m_nValue = 0;  // percent while in progress, else 0
};

// A feedback sensor whose reading froze while its valve drove (the engine holds the channels made
// of it), or whose frozen reading moved again; published by the 2D control-error calculators
// under key 0, so that the application shows the sensor as it shows a silent one.
struct CFeedbackFrozen {
  int m_nSensor = 0;  // the sensor's hub id
  bool m_bFrozen = false;
};

using ActuatorActivationNotification = CKeyedNotification<CActuatorActivationState>;
using SensorDataAngleNotification = CKeyedNotification<CSensorDataAngle>;
using AutotuneProgressNotification = CKeyedNotification<CAutotuneProgress>;
using FeedbackFrozenNotification = CKeyedNotification<CFeedbackFrozen>;
constexpr int kActuatorActivationKey = 0;
constexpr int kAutotuneProgressKey = 0;
constexpr int kFeedbackFrozenKey = 0;

}  // namespace GNC
