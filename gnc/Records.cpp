/*
 * Keeps validity apart from the stored numbers in the estimate records, so clearing resets marks
 * only and old values stay readable but must not be taken as current.
 */
#include "gnc/Records.h"

namespace GNC {

// Gives the longest period among the valid channels: 0.1 and 0.25 give 0.25, and no valid channel
// gives 0.
double CEstimates2D::GetMeasurementPeriod() const {
  double period = 0.0;
  for (size_t i = 0; i < m_vecChannels.size() && i < 16; ++i)
    if (m_validMask.test(i) && m_vecChannels[i].m_dMeasurementPeriod > period)
      period = m_vecChannels[i].m_dMeasurementPeriod;
  return period;
}

void CEstimates2D::SetChannel(int channel, double value, double time, double period, double auxiliary,
                              double steadySince, int steadySensor) {
  if (channel < 0 || channel >= m_nChannels || channel >= 16) return;
  CChannelEstimate2D& estimate = m_vecChannels[static_cast<size_t>(channel)];
  estimate = {value, auxiliary, time, period, steadySince, steadySensor};
  // The numbers are stored even when value or time is not finite; the bit is then cleared, which
  // also ends an earlier valid estimate.
  m_validMask.set(static_cast<size_t>(channel), std::isfinite(value) && std::isfinite(time));
}

void CEstimates3D::Clear() {
  m_bValid = false;
  for (CImplementPose& pose : m_vecImplements) pose.m_bRefreshed = false;
}

// The reference points into the vector, so adding another implement can invalidate it.
CImplementPose& CEstimates3D::AddImplement(int implement) {
  if (CImplementPose* existing = FindImplement(implement)) return *existing;
  CImplementPose pose;
  pose.m_nImplement = implement;
  m_vecImplements.push_back(pose);
  return m_vecImplements.back();
}

CImplementPose* CEstimates3D::FindImplement(int implement) {
  for (CImplementPose& pose : m_vecImplements)
    if (pose.m_nImplement == implement) return &pose;
  return nullptr;
}

const CImplementPose* CEstimates3D::FindImplement(int implement) const {
  for (const CImplementPose& pose : m_vecImplements)
    if (pose.m_nImplement == implement) return &pose;
  return nullptr;
}

CActuatorCommands::CActuatorCommands(const std::vector<int>& actuatorIds) {
  m_vecCommands.reserve(actuatorIds.size());
  // Each command starts neutral and invalid.
  for (int id : actuatorIds) m_vecCommands.push_back({id, 0.0, false});
}

}  // namespace GNC
