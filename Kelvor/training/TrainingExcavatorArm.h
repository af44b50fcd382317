#pragma once
// The simulated excavator's arm. The training machine writes a plausible arm (boom, stick and
// bucket linkage lengths) and a rigid bucket, made the current one, over the settings; its arm
// sensors (the KV655 boom, stick and bucket sensors) and the body's KV83 pitch sensor speak no
// protocol of their own in this build, so the training machine hands their handlers its readings
// directly, as the sensors would report them: the arm stands in one digging pose with the bucket's
// tip on the ground below the simulated machine, and every sensor reads its member's inclination
// to the horizontal, the body's pitch included.
//
// The CAN generator worker writes the pose (CTrainingBladePose, any thread); a feeder in the inner
// manager's handler list reads it and delivers a reading to each handler every 100 ms, on the I/O
// manager thread.

#include <memory>

#include "Kelvor/training/TrainingBladePose.h"
#include "devices/framework/DeviceHandlerBase.h"

class CInnerManager;
class CKV83LindoveDeviceHandler;
class CProlecLCDeviceHandler;
class CProlecSingleAxisDeviceHandler;

namespace training {

// The simulated arm: metres, and the sensors' readings (radians) for a level body.
struct STrainingExcavatorArm {
  // Half the boom foot's width, and the counterweight's distance behind the centre of rotation.
  static constexpr double kHalfBoomPivotWidth = 0.25, kCounterweightDistance = 2.9;
  static constexpr double kBoomLength = 5.464;   // A-B
  static constexpr double kStickLength = 2.022;  // B-G
  static constexpr double kLinkDG = 0.448, kLinkDF = 0.451, kLinkFH = 0.499;
  static constexpr double kBucketGJ = 1.327, kBucketGH = 0.409, kBucketGI = 0.141, kBucketWidth = 1.794;
  static constexpr const char* kBucketName = "SIMULATOR BUCKET";
  // The sensors' readings for a level body: the stick sensor's zero points along the stick away
  // from its tip, so it reads its member's inclination plus a half turn.
  double m_dBoom = 0, m_dStick = 0, m_dLinkage = 0;
};

// How far the ground stands below the boom pivot of the simulated excavator on the sample site.
constexpr double kTrainingTipDepthBelowBoomPivot = 3.99;

// The readings of the digging pose that puts the bucket's tip the given depth below the boom
// pivot on a level body (the whole arm turned about the boom pivot from its reference pose).
STrainingExcavatorArm TrainingExcavatorArmPose(double tipDepthBelowBoomPivot);

// Writes the arm's lengths, its linkage and the bucket (made current) into the settings store.
void WriteTrainingExcavatorArm();

class CTrainingArmSensors final : public CDeviceHandlerBase {
 public:
  static constexpr DWORD kPeriodMs = 100;
  static constexpr int kBoomDevice = 36, kStickDevice = 39, kBucketDevice = 41, kBodyPitchDevice = 26;

  CTrainingArmSensors(std::shared_ptr<const CTrainingBladePose> pose, const STrainingExcavatorArm& arm,
                      CProlecSingleAxisDeviceHandler* boom, CProlecLCDeviceHandler* stick,
                      CProlecSingleAxisDeviceHandler* bucket, CKV83LindoveDeviceHandler* bodyPitch);
  void DoPeriodicProcessing(DWORD tick) override;

 private:
  std::shared_ptr<const CTrainingBladePose> m_pPose;
  STrainingExcavatorArm m_arm;
  CProlecSingleAxisDeviceHandler* m_pBoom;
  CProlecLCDeviceHandler* m_pStick;
  CProlecSingleAxisDeviceHandler* m_pBucket;
  CKV83LindoveDeviceHandler* m_pBodyPitch;
  DWORD m_dwLast = 0;
  bool m_bStarted = false;
};

// Puts a feeder for the arm and body pitch handlers of the manager's list (when it has the boom's)
// at the end of the list, replacing an earlier one; true when one was added.
bool AddTrainingArmSensors(CInnerManager& manager, std::shared_ptr<const CTrainingBladePose> pose,
                           const STrainingExcavatorArm& arm);

}  // namespace training
