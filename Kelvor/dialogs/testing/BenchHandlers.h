#pragma once
// Test support of the bench screens: the I/O manager's answers (connection records, the valves
// the controls drive) and the sensor handlers and controls as the bench sees them, keeping every
// request, cancel update and simple UI event in order and answering when told.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "devices/framework/1DBenchResponse.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/Request.h"
#include "host/user/UserHost.h"

namespace bench::testing {

// The I/O manager's answers: connection records and the valves the controls drive.
class CBenchDevices : public CMachineDeviceServices {
 public:
  std::shared_ptr<const CDeviceHandlerConnectionInfo> FindConnectionRecord(int kind) override {
    auto record = std::make_shared<CDeviceHandlerConnectionInfo>();
    record->m_nSystemDevice = kind;
    const bool connected = m_connected && !m_absent.count(kind);
    record->m_nConnectionState =
        connected ? CDeviceHandlerConnectionInfo::eConnected : CDeviceHandlerConnectionInfo::eConfiguring;
    if (const auto found = m_expectations.find(kind); found != m_expectations.end())
      record->m_nExpectation = found->second;
    return record;
  }
  void CollectConnectionRecords(std::vector<CDeviceHandlerConnectionInfo>*) override {}
  unsigned int GetControlsState(int kind) override { return kind == 0 ? m_uValves : 0; }
  bool IsControlsEngaged() override { return false; }
  void SetControlsInhibitFlags(unsigned int, bool, int) override {}
  void ReportDeviceStatusToControls(int) override {}
  void SelectControlMode(int, unsigned int, const std::vector<BYTE>&) override {}
  void ResumeNormalControl() override {}
  bool m_connected = true;
  std::set<int> m_absent;             // kinds not connected even while m_connected is set
  std::map<int, int> m_expectations;  // the machine's feature state by kind; 0 for the others
  unsigned m_uValves = 5;             // lift and tilt
};

// The sensor handlers and the controls: every request taken (its own time-out goes), every
// cancel update and simple UI event kept in order.
class CBenchHandlers : public CMessageTrigger {
 public:
  CBenchHandlers() {
    SubscribeToMessage<CRequest>(this);
    SubscribeToMessage<CRequestUpdate>(this);
    SubscribeToMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
  }
  ~CBenchHandlers() override {
    UnsubscribeFromMessage<CRequest>(this);
    UnsubscribeFromMessage<CRequestUpdate>(this);
    UnsubscribeFromMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
  }
  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override {
    request->GetTimeoutMessage()->Cancel();
    m_requests.push_back(request);
  }
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> update) override {
    m_updates.push_back({update->m_lUpdateKind, update->m_pRequest ? update->m_pRequest->GetId() : 0});
  }
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) override {
    m_events.push_back(std::to_string(static_cast<int>(event->GetEvent())) + ":" + std::to_string(event->GetParam()));
  }
  const CRequest& Last() const { return *m_requests.back(); }
  void Answer(LONG status) const {
    PublishResponseFor(m_requests.back()->GetId(), status);
    host::PumpMessages();
  }
  void AnswerStrikes(std::vector<C1DBenchResponse::Cluster> strikes) const {
    PublishResponse(new C1DBenchResponse(m_requests.back()->GetId(), std::move(strikes)));
    host::PumpMessages();
  }
  std::vector<std::shared_ptr<const CRequest>> m_requests;
  std::vector<std::pair<LONG, DWORD>> m_updates;  // kind, request id
  std::vector<std::string> m_events;
};

}  // namespace bench::testing
