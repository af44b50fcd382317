#pragma once
// Test support of the angle sensor calibration screens: the sensor handlers in least form. Every
// calibration request (kinds 43 to 47) is taken (its own time-out goes) and kept in order with
// every cancel update; zero, restore, calibrate and validate requests are answered at once with
// the result set for their kind and sensor (0 unless told); the averaging the data request asks
// for is published when the test says, as the sensor diagnostics carry it. Header-only.

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/calibration/SensorCalibration.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/TypicalSensorData.h"
#include "host/kernel/Tick.h"

namespace calibration::testing {

// An averaged window of `count` readings about `mean` with population variance `variance`.
inline CAveragingDoubleBuffer MakeWindow(double mean, DWORD count = 16, double variance = 0) {
  CAveragingDoubleBuffer buffer;
  buffer.m_dwCount = count;
  buffer.m_dSum = mean * count;
  buffer.m_dSumOfSquares = (variance + mean * mean) * count;
  buffer.m_dMinimum = buffer.m_dMaximum = mean;
  return buffer;
}

class CScriptedAngleSensors : public CMessageTrigger {
 public:
  CScriptedAngleSensors() {
    SubscribeToMessage<CRequest>(this);
    SubscribeToMessage<CRequestUpdate>(this);
  }
  ~CScriptedAngleSensors() override {
    UnsubscribeFromMessage<CRequest>(this);
    UnsubscribeFromMessage<CRequestUpdate>(this);
  }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override {
    const LONG kind = request->GetType();
    if (kind < kSensorDataRequest || kind > kValidateRequest) return;
    request->GetTimeoutMessage()->Cancel();
    m_requests.push_back(request);
    if (kind == kSensorDataRequest || !m_bAnswer) return;
    const auto found = m_results.find({kind, static_cast<int>(request->GetArgument())});
    RespondToRequest(request, found == m_results.end() ? 0 : found->second);
  }
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> update) override {
    m_updates.push_back({update->m_lUpdateKind, update->m_pRequest ? update->m_pRequest->GetId() : 0});
  }

  // The (kind, device) of every request taken of these kinds, in order.
  std::vector<std::pair<LONG, int>> Taken(std::vector<LONG> kinds) const {
    std::vector<std::pair<LONG, int>> taken;
    for (const auto& request : m_requests)
      for (LONG kind : kinds)
        if (request->GetType() == kind) taken.emplace_back(kind, static_cast<int>(request->GetArgument()));
    return taken;
  }
  // The value of the calibrate (or validate) request for a device, the last one sent.
  double SentValue(LONG kind, int device) const {
    for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it)
      if ((*it)->GetType() == kind && (*it)->GetArgument() == device)
        return dynamic_cast<const CCalibrateSensorRequest&>(**it).m_dValue;
    return 1e308;
  }
  // The averaged windows of these sensors, completed now, with each sensor's latest reading.
  static void PublishAverages(const std::map<int, CAveragingDoubleBuffer>& windows) {
    auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
    for (const auto& [device, window] : windows) {
      CTypicalSensorData reading(device, window.GetMean(), 0, 0);
      reading.SetStatus(eSensorDataAveraged);
      reading.SetTimeStamp(GetTickCount());
      reading.m_average = window;
      diagnostics->Set(reading);
    }
    (new CMessage<CCANSensorDiagnostics>(std::shared_ptr<const CCANSensorDiagnostics>(diagnostics)))->Publish();
  }
  // A plain reading of one sensor (1e308: no data).
  static void PublishReading(int device, double value) {
    auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
    CTypicalSensorData reading(device, value, 0, 0);
    reading.SetTimeStamp(GetTickCount());
    diagnostics->Set(reading);
    (new CMessage<CCANSensorDiagnostics>(std::shared_ptr<const CCANSensorDiagnostics>(diagnostics)))->Publish();
  }

  std::map<std::pair<LONG, int>, LONG> m_results;  // (kind, device) -> result
  bool m_bAnswer = true;
  std::vector<std::shared_ptr<const CRequest>> m_requests;
  std::vector<std::pair<LONG, DWORD>> m_updates;  // kind, request id
};

}  // namespace calibration::testing
