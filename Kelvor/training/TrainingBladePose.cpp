/*
 * Guards one pose with one mutex: Set replaces all three values under a single lock, so each
 * getter's value and placed flag belong together. The getters fill their output even when they
 * return false.
 */
#include "Kelvor/training/TrainingBladePose.h"

namespace training {

void CTrainingBladePose::Set(double crossSlope, bool placed, double pitch) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_dCrossSlope = crossSlope;
  m_dPitch = pitch;
  m_bPlaced = placed;
}

bool CTrainingBladePose::GetPitch(double& pitch) const {
  std::lock_guard<std::mutex> guard(m_lock);
  pitch = m_dPitch;
  return m_bPlaced;
}

bool CTrainingBladePose::Get(double& crossSlope) const {
  std::lock_guard<std::mutex> guard(m_lock);
  crossSlope = m_dCrossSlope;
  return m_bPlaced;
}

}  // namespace training
