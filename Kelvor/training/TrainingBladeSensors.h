#pragma once
// The blade's angle sensors of a training machine. The cross-slope sensor (KV755) and the
// rotation sensor (WQ755) speak no protocol of their own in this build, so nothing on the training
// bus can play them; the training machine hands their handlers its readings directly instead, at
// the handlers' own output, as the sensors would report them: the blade's cross slope is the
// simulated machine's roll plus the turn of its second point about the first (the training keys
// R/F, Q/E and Z/X), and the blade stands square to the machine (rotation 0).
//
// The CAN generator worker writes the pose (any thread); a feeder in the inner manager's handler
// list reads it and delivers a reading to each handler every 100 ms, on the I/O manager thread.

#include <memory>
#include <mutex>

#include "Kelvor/training/TrainingBladePose.h"
#include "devices/framework/DeviceHandlerBase.h"

class CInnerManager;
class CKV755DeviceHandler;
class CWQ755DeviceHandler;

namespace training {

class CTrainingBladeSensors final : public CDeviceHandlerBase {
 public:
  static constexpr DWORD kPeriodMs = 100;
  static constexpr int kBladeSlopeDevice = 30;
  static constexpr int kRotationDevice = 47;

  CTrainingBladeSensors(std::shared_ptr<const CTrainingBladePose> pose, CKV755DeviceHandler* slope,
                        CWQ755DeviceHandler* rotation);
  void DoPeriodicProcessing(DWORD tick) override;

 private:
  std::shared_ptr<const CTrainingBladePose> m_pPose;
  CKV755DeviceHandler* m_pSlope;
  CWQ755DeviceHandler* m_pRotation;
  DWORD m_dwLast = 0;
  bool m_bStarted = false;
};

// Puts a feeder for the blade slope and rotation handlers of the manager's list (when it has
// either) at the end of the list, replacing an earlier one, and one for an excavator's arm and
// body sensors (TrainingExcavatorArm.h); true when one was added.
bool AddTrainingBladeSensors(CInnerManager& manager, std::shared_ptr<const CTrainingBladePose> pose);

}  // namespace training
