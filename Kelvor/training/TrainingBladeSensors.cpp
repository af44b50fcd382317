/*
 * Plays the blade's slope and rotation readings at their handlers from the shared pose. Set-up
 * looks the handlers up in the manager's list and appends a feeder that borrows them as raw
 * pointers, so they must outlive its last periodic turn. Each due turn then reads the pose once
 * and delivers to whichever handlers exist.
 */
#include "Kelvor/training/TrainingBladeSensors.h"

#include "Kelvor/training/TrainingExcavatorArm.h"

#include <algorithm>

#include "SharedLib/trace/Trace.h"
#include "devices/handlers/KV755DeviceHandler.h"
#include "devices/handlers/WQ755DeviceHandler.h"
#include "devices/iomanager/InnerManagerParts.h"

namespace training {

CTrainingBladeSensors::CTrainingBladeSensors(std::shared_ptr<const CTrainingBladePose> pose, CKV755DeviceHandler* slope,
                                             CWQ755DeviceHandler* rotation)
    : CDeviceHandlerBase(CDeviceHandlerConnectionInfo(
          CDeviceHandlerConnectionInfo::kNoDevice, CSoftwareVersionPair::NoRequirement(),
          CDeviceHandlerConnectionInfo::kNoPreferredAddress, "Training blade sensors", 0, false, 0)),
      m_pPose(std::move(pose)),
      m_pSlope(slope),
      m_pRotation(rotation) {}

void CTrainingBladeSensors::DoPeriodicProcessing(DWORD tick) {
  // The first turn is always due. The unsigned difference survives tick wrap: from 0xFFFFFFF0 to
  // 0x54 it is 100, so that turn runs.
  if (m_bStarted && tick - m_dwLast < kPeriodMs) return;
  m_bStarted = true;
  // The period restarts even when the machine isn't placed, so the first reading can come up to
  // one period after placement.
  m_dwLast = tick;
  double crossSlope = 0;
  // A machine that stands nowhere has no blade to measure.
  if (!m_pPose || !m_pPose->Get(crossSlope)) return;
  if (m_pSlope) {
    CTypicalSensorData reading(kBladeSlopeDevice, crossSlope, kBladeSlopeDevice, 0);
    reading.SetTimeStamp(tick);
    m_pSlope->Deliver(reading);
  }
  if (m_pRotation) {
    CTypicalSensorData reading(kRotationDevice, 0.0, kRotationDevice, 0);
    reading.SetTimeStamp(tick);
    m_pRotation->Deliver(reading);
  }
}

bool AddTrainingBladeSensors(CInnerManager& manager, std::shared_ptr<const CTrainingBladePose> pose) {
  const bool arm = AddTrainingArmSensors(manager, pose, TrainingExcavatorArmPose(kTrainingTipDepthBelowBoomPivot));
  CDeviceHandlerList& handlers = manager.GetDeviceHandlers();
  // Removing the earlier feeder keeps a repeated set-up from doubling the readings.
  handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                                [](const auto& handler) {
                                  return dynamic_cast<const CTrainingBladeSensors*>(handler.get()) != nullptr;
                                }),
                 handlers.end());
  CKV755DeviceHandler* slope = nullptr;
  CWQ755DeviceHandler* rotation = nullptr;
  for (const auto& handler : handlers) {
    auto* angle = dynamic_cast<CKV755DeviceHandler*>(handler.get());
    // The device number tells the slope sensor from other handlers of the same type; if several
    // match, the last wins.
    if (angle && angle->GetConnectionInfo().m_nSystemDevice == CTrainingBladeSensors::kBladeSlopeDevice) slope = angle;
    if (auto* turn = dynamic_cast<CWQ755DeviceHandler*>(handler.get())) rotation = turn;
  }
  // Without blade handlers the result is the arm's alone, so an excavator set still reports true.
  if (!slope && !rotation) return arm;
  handlers.push_back(std::make_unique<CTrainingBladeSensors>(std::move(pose), slope, rotation));
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "Training mode: the blade's angle sensors are played at their handlers");
  return true;
}

}  // namespace training
