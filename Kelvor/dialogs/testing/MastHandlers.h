#pragma once
// Test support of the dialogs that send requests: the handlers of a range of request kinds played
// by the test (every request taken, its own time-out gone, every cancel update kept, answered when
// told), the electric masts' ones among them, and the masts' reading states as the I/O manager
// reports them. Header-only.

#include <memory>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/sensors/ElectricMastDialog.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "devices/framework/Request.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/TypicalSensorData.h"

namespace sensors::testing {

// The handlers of one range of request kinds played by the test: every such request taken (its
// own time-out gone), every cancel update kept, answered when told.
class CScriptedRequests : public CMessageTrigger {
 public:
  CScriptedRequests(LONG firstKind, LONG lastKind) : m_lFirst(firstKind), m_lLast(lastKind) {
    SubscribeToMessage<CRequest>(this);
    SubscribeToMessage<CRequestUpdate>(this);
  }
  ~CScriptedRequests() override {
    UnsubscribeFromMessage<CRequest>(this);
    UnsubscribeFromMessage<CRequestUpdate>(this);
  }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override {
    if (request->GetType() < m_lFirst || request->GetType() > m_lLast) return;
    // Taken: the handler answers from now on, so the request's own time-out goes.
    request->GetTimeoutMessage()->Cancel();
    m_requests.push_back(request);
  }
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> update) override {
    m_updates.push_back({update->m_lUpdateKind, update->m_pRequest ? update->m_pRequest->GetId() : 0});
  }
  void Answer(LONG status) const { RespondToRequest(m_requests.back(), status); }
  std::vector<std::shared_ptr<const CRequest>> m_requests;
  std::vector<std::pair<LONG, DWORD>> m_updates;  // kind, request id

 private:
  const LONG m_lFirst;
  const LONG m_lLast;
};

class CScriptedMasts : public CScriptedRequests {
 public:
  CScriptedMasts() : CScriptedRequests(CElectricMastDialog::kRaise, CElectricMastDialog::kReturnToBench) {}
};

inline void PublishMastStates(int left, int right) {
  auto diagnostics = std::make_shared<CCANSensorDiagnostics>();
  for (auto [device, state] :
       {std::pair{CElectricMastDialog::kLeftMast, left}, std::pair{CElectricMastDialog::kRightMast, right}}) {
    CTypicalSensorData reading(device, 0.3, 0, 0);
    reading.SetStatus(state);
    diagnostics->Set(reading);
  }
  (new CMessage<CCANSensorDiagnostics>(std::shared_ptr<const CCANSensorDiagnostics>(diagnostics)))->Publish();
}

}  // namespace sensors::testing
