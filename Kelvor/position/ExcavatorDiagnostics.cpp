// The excavator calculator's sensor diagnostics bundle: the latest record of every sensor this
// set-up uses and the joint angles of the last cycle.

#include "Kelvor/position/ExcavatorMachinePositionCalculator.h"
#include "Kelvor/position/LaserAugmentationCalculator.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "devices/iomanager/CANSensorDiagnostics.h"

// Builds a fresh bundle on each call by copying the stores through Set, so records arriving later
// do not change a bundle already handed out. Running out of pool memory gives a null pointer,
// which the caller has to test.
std::shared_ptr<CCANSensorDiagnostics> CExcavatorMachinePositionCalculator::GetCANSensorDiagnostics() {
  std::shared_ptr<CExcavatorCANSensorDiagnostics> bundle;
  try {
    bundle = MakePooled<CExcavatorCANSensorDiagnostics>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const CExcavatorMachineFacts& f = m_config.m_facts;
  const CExcavatorDimensions& d = m_config.m_dimensions;
  // Set puts each store in whatever its status; a store still at component 95 adds nothing.
  CExcavatorCANSensorDiagnostics& b = *bundle;
  switch (d.m_nBodySensorType) {
    case 0: b.Set(m_dualAxis); break;
    case 1: b.Set(m_aStores[eBodyPitchStore]); break;
    case 2:
      b.Set(m_aStores[eBodyPitchStore]);
      b.Set(m_aStores[eBodyRollStore]);
      break;
    case 3: b.Set(m_gyro); break;
    default: break;
  }
  b.Set(m_aStores[eTiltStore]);
  b.Set(m_aStores[eTiltSolutionStore]);
  // The module record stands in for the boom, stick and linkage records, so with type 2 those
  // three stores stay out.
  if (d.m_nArmSensorType == 2) {
    b.Set(m_armModule);
  } else {
    b.Set(m_aStores[eBoomStore]);
    b.Set(m_aStores[eStickStore]);
    b.Set(m_aStores[eLinkageStore]);
    if (f.m_bHasVABoom) b.Set(m_aStores[eVABoomStore]);
  }
  if (f.m_bRotationGuidanceOn) {
    b.Set(m_aStores[eCabRotationStore]);
    b.m_dCabRotationAngle = m_angles.cabRotation;
    // Body type 3 has put the gyro in above already; the test keeps it from going in twice.
    if (m_bGyroSwitch && d.m_nBodySensorType != 3) b.Set(m_gyro);
  }
  b.m_dBoomAngle = m_joints.boom;
  b.m_dStickAngle = m_joints.stick;
  // Both terms need a value: kNoValue is an ordinary number to the subtraction and would come out
  // as a false angle. A joint angle of 1.5 with a bucket angle of 0.4 gives 1.1.
  b.m_dBucketAngle =
      m_joints.bucket != kNoValue && m_dBucketAngle != kNoValue ? m_joints.bucket - m_dBucketAngle : kNoValue;
  b.m_dTiltAngle = m_angles.tilt;
  if (f.m_bHasVABoom) b.m_dVABoomAngle = m_joints.vaBoom;
  if (f.m_bBackhoeWithExtendableStick) {
    b.Set(m_aStores[eEStickStore]);
    b.m_dStickLength = m_eStick.m_dEffectiveLength;
  }
  if (f.m_bLaserAugmentation && m_pLaser) b.Set(m_pLaser->GetOutput());
  return bundle;
}
