#include "gnc/ActuatorInterface.h"

#include <algorithm>
#include <cmath>

#include "gnc/Engine.h"

namespace GNC {

CActInt_Generic::CActInt_Generic(CEngine* engine, int channels)
    : CActuatorInterfaceBase(engine),
      m_vecChannels(static_cast<size_t>(std::max(channels, 0))),
      m_nChannels(std::max(channels, 0)) {}

void CActInt_Generic::LoadCalibration(const std::vector<std::pair<double, double>>& pairs, int channel) {
  if (channel < 0 || channel >= m_nChannels) return;
  CChannelCurves& curves = m_vecChannels[static_cast<size_t>(channel)];
  curves.m_vecRaise.clear();
  curves.m_vecLower.clear();
  for (const auto& [command, velocity] : pairs) {
    if (command == 0.0 || velocity == 0.0 || !std::isfinite(command) || !std::isfinite(velocity)) continue;
    if (velocity > 0.0)
      curves.m_vecRaise.emplace_back(command, velocity);
    else
      curves.m_vecLower.emplace_back(command, -velocity);
  }
  auto byCommand = [](const std::pair<double, double>& a, const std::pair<double, double>& b) {
    return std::fabs(a.first) < std::fabs(b.first);
  };
  std::stable_sort(curves.m_vecRaise.begin(), curves.m_vecRaise.end(), byCommand);
  std::stable_sort(curves.m_vecLower.begin(), curves.m_vecLower.end(), byCommand);
}

double CActInt_Generic::CommandForVelocity(int channel, double velocity) const {
  if (velocity == 0.0 || !std::isfinite(velocity) || channel < 0 || channel >= m_nChannels) return 0.0;
  const CChannelCurves& curves = m_vecChannels[static_cast<size_t>(channel)];
  const CCalibrationCurve& curve = velocity > 0.0 ? curves.m_vecRaise : curves.m_vecLower;
  if (curve.empty()) return 0.0;
  const double speed = std::fabs(velocity);
  if (speed <= curve.front().second) return curve.front().first;
  // The walk stops at the first pair faster than the demand, so its speed is above the
  // remembered one and the division is safe.
  size_t remembered = 0;
  size_t i = 0;
  while (i < curve.size() && speed >= curve[i].second) remembered = i++;
  if (i == curve.size()) return curve.back().first;
  const auto [c0, b] = curve[remembered];
  const auto [c1, e] = curve[i];
  return c0 + (speed - b) * (c1 - c0) / (e - b);
}

void CActInt_Generic::ConvertChannels(const std::vector<CChannelVelocity>& velocities,
                                      CActuatorCommands& commands) const {
  for (int j = 0; j < m_nChannels; ++j) {
    const size_t at = static_cast<size_t>(j);
    if (at >= velocities.size() || at >= commands.m_vecCommands.size()) continue;
    if (!velocities[at].m_bValid) continue;
    CActuatorCommand& command = commands.m_vecCommands[at];
    command.m_dCommand = CommandForVelocity(j, velocities[at].m_dVelocity);
    command.m_bValid = true;
  }
}

void CActInt_Generic::Convert(const CActuatorVelocityBase& velocities, CActuatorCommands& commands) {
  ConvertChannels(static_cast<const CActuatorVelocities&>(velocities).m_vecChannels, commands);
}

CActInt_LiftTilt_LiftLift::CActInt_LiftTilt_LiftLift(CEngine* engine, double spacing)
    : CActInt_Generic(engine, 2),
      m_dSpacing(spacing),
      m_activationSubscription(kActuatorActivationKey, [this](const CActuatorActivationState& state) {
        m_nPreviousActivation = m_nActivation;
        m_nActivation = state.m_nState;
      }) {}

CActInt_SingleChannel_LiftLift::CActInt_SingleChannel_LiftLift(CEngine* engine, double spacing, int channel)
    : CActInt_LiftTilt_LiftLift(engine, spacing), m_nChannel(channel), m_vecRouted(2) {}

void CActInt_SingleChannel_LiftLift::Convert(const CActuatorVelocityBase& velocities, CActuatorCommands& commands) {
  const auto& in = static_cast<const CActuatorVelocities&>(velocities).m_vecChannels;
  // Only the controlled channel reaches a valve, and only through the routing below.
  for (CChannelVelocity& routed : m_vecRouted) routed = {0.0, false, 0.0};
  const size_t k = static_cast<size_t>(m_nChannel);
  const bool bValid = k < in.size() && in[k].m_bValid;
  const unsigned state = m_nActivation;
  const unsigned previous = m_nPreviousActivation;
  // The side alone in automatic, or else the side that was alone there and has just left it.
  // The side alone now comes first: when automatic moves straight from one side to the other,
  // the demand belongs to the side now in automatic, never to the valve the operator took back.
  using Valves = CActuatorActivationState;
  const bool bAloneLeft = state == Valves::eFirstValve;
  const bool bAloneRight = state == Valves::eSecondValve;
  const bool bLeft = bAloneLeft || (!bAloneRight && !(state & Valves::eFirstValve) && previous == Valves::eFirstValve);
  const bool bRight = !bLeft && (bAloneRight || (!(state & Valves::eSecondValve) && previous == Valves::eSecondValve));
  const double now = m_pEngine ? m_pEngine->Now() : 0.0;
  if (bValid && (bLeft || bRight)) {
    const int valve = bLeft ? 0 : 1;
    const double velocity = ToCylinderVelocity(in[k].m_dVelocity);
    m_vecRouted[static_cast<size_t>(valve)] = {velocity, true, now};
    // A valve last given a non-zero demand keeps its command unless told otherwise: the other
    // side's valve gets its zero now.
    if (m_nRoutedValve >= 0 && m_nRoutedValve != valve)
      m_vecRouted[static_cast<size_t>(m_nRoutedValve)] = {0.0, true, now};
    m_nRoutedValve = velocity != 0.0 ? valve : -1;
    m_bStopped = false;
  } else if (!bLeft && !bRight && !m_bStopped) {
    // Both sides or neither in automatic: no side takes the demand, and the valve that took it
    // last must not keep its drive.
    m_vecRouted[0] = {0.0, true, now};
    m_vecRouted[1] = {0.0, true, now};
    m_bStopped = true;
    m_nRoutedValve = -1;
  }
  ConvertChannels(m_vecRouted, commands);
}

}  // namespace GNC
