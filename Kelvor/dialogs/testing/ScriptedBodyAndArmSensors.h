#pragma once
// Test support of the excavator's sensor calibration screens: the KV83 pitch sensor's two-position
// calibration (kind 6) and the arm angle sensor's device id (kind 4) as their handlers answer
// them, in least form. Each request taken has its own time-out cancelled and is kept; the test
// says when and with what each is answered. Updates are kept in order. The sensors' records are
// published as the diagnostics carry them, stamped with the program tick. Header-only.

#include <memory>
#include <utility>
#include <vector>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/time/VirtualTick.h"
#include "devices/framework/CalibrationRequests.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/PitchRollSensorData.h"
#include "devices/sensors/TypicalSensorData.h"

namespace excavator::testing {

class CScriptedCalibrationHandlers : public CMessageTrigger {
 public:
  CScriptedCalibrationHandlers() {
    SubscribeToMessage<CRequest>(this);
    SubscribeToMessage<CRequestUpdate>(this);
  }
  ~CScriptedCalibrationHandlers() override {
    UnsubscribeFromMessage<CRequest>(this);
    UnsubscribeFromMessage<CRequestUpdate>(this);
  }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override {
    const LONG kind = request->GetType();
    if (kind != CCANCalibrateKV83Request::kKind && kind != CCANKV655SetDeviceIDRequest::kKind) return;
    request->GetTimeoutMessage()->Cancel();
    m_requests.push_back(request);
  }
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> update) override {
    m_updates.push_back({update->m_lUpdateKind, update->m_pRequest ? update->m_pRequest->GetId() : 0});
  }

  // The newest request taken of a kind, null when none.
  std::shared_ptr<const CRequest> Last(LONG kind) const {
    for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it)
      if ((*it)->GetType() == kind) return *it;
    return nullptr;
  }
  size_t Count(LONG kind) const {
    size_t n = 0;
    for (const auto& request : m_requests) n += request->GetType() == kind;
    return n;
  }
  // Answers the newest request of a kind.
  void Answer(LONG kind, LONG status) const {
    if (std::shared_ptr<const CRequest> request = Last(kind)) RespondToRequest(request, status);
  }

  std::vector<std::shared_ptr<const CRequest>> m_requests;
  std::vector<std::pair<LONG, DWORD>> m_updates;  // kind, request id
};

// Plain readings of single-axis sensors (status 0) in one diagnostics record.
inline void PublishAngles(const std::vector<std::pair<int, double>>& readings) {
  auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
  for (const auto& [device, radians] : readings) {
    CTypicalSensorData reading(device, radians, 0, 0);
    reading.SetStatus(eSensorDataValid);
    reading.SetTimeStamp(GetCurrentTickCount());
    diagnostics->Set(reading);
  }
  (new CMessage<CCANSensorDiagnostics>(std::shared_ptr<const CCANSensorDiagnostics>(diagnostics)))->Publish();
}
inline void PublishAngle(int device, double radians) { PublishAngles({{device, radians}}); }

// Averaged windows of single-axis sensors, completed now (status 2), in one record.
inline void PublishAverages(const std::vector<std::pair<int, CAveragingDoubleBuffer>>& windows) {
  auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
  for (const auto& [device, window] : windows) {
    CTypicalSensorData reading(device, window.m_dwCount ? window.GetMean() : 1e308, 0, 0);
    reading.SetStatus(eSensorDataAveraged);
    reading.SetTimeStamp(GetCurrentTickCount());
    reading.m_average = window;
    diagnostics->Set(reading);
  }
  (new CMessage<CCANSensorDiagnostics>(std::shared_ptr<const CCANSensorDiagnostics>(diagnostics)))->Publish();
}

// A pitch and roll record (device 44 or 92): live values, or completed windows when given.
inline void PublishPitchRoll(int device, double pitch, double roll, const CAveragingDoubleBuffer* pitchWindow = nullptr,
                             const CAveragingDoubleBuffer* rollWindow = nullptr) {
  auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
  CPitchRollSensorData record;
  record.SetKind(device);
  record.SetStatus(pitchWindow ? eSensorDataAveraged : eSensorDataValid);
  record.SetTimeStamp(GetCurrentTickCount());
  record.m_dPitch = pitch;
  record.m_dRoll = roll;
  if (pitchWindow) record.m_pitchAverage = *pitchWindow;
  if (rollWindow) record.m_rollAverage = *rollWindow;
  diagnostics->Set(record);
  (new CMessage<CCANSensorDiagnostics>(std::shared_ptr<const CCANSensorDiagnostics>(diagnostics)))->Publish();
}

}  // namespace excavator::testing
