#pragma once
// The simulated machine's pose as the training machine's sensor feeders read it: the blade's cross
// slope and the body's pitch, and whether the machine stands anywhere yet. The CAN generator
// worker writes it from any thread; the feeders read it on the I/O manager thread.

#include <mutex>

namespace training {

class CTrainingBladePose {
 public:
  void Set(double crossSlope, bool placed, double pitch = 0);
  // False while the machine stands nowhere yet.
  bool Get(double& crossSlope) const;
  // The body's pitch (radians, nose up positive); false while the machine stands nowhere yet.
  bool GetPitch(double& pitch) const;

 private:
  mutable std::mutex m_lock;
  double m_dCrossSlope = 0;
  double m_dPitch = 0;
  bool m_bPlaced = false;
};

}  // namespace training
