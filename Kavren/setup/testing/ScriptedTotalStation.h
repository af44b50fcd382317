#pragma once
// Test support: the total station's handler as far as the set-up dialogs see it on the bus. It
// answers the scratchpad request (22) with the scratchpad it holds, published first, and the
// response status it is given; it also answers the device list (66) for the I/O manager, with the
// machine radio (52) and the total station (8) in the states it is given. Every request it saw
// is kept.

#include <memory>
#include <mutex>
#include <vector>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "devices/framework/DeviceInfoResponse.h"
#include "devices/framework/Request.h"
#include "devices/totalstation/TamsoScratchpadMessage.h"

namespace kavren::setup::testing {

class CScriptedTotalStation : public CMessageTrigger {
 public:
  CScriptedTotalStation() { SubscribeToMessage<CRequest>(this); }
  ~CScriptedTotalStation() override { UnsubscribeFromMessage<CRequest>(this); }

  // What the next scratchpad requests are answered with (null: no scratchpad published).
  void Answer(std::shared_ptr<const CScratchPad> scratchPad, LONG status = eResponseDone) {
    m_pScratchPad = std::move(scratchPad);
    m_lStatus = status;
  }
  void SetDeviceStates(int radio, int totalStation) {
    m_nRadioState = radio;
    m_nTotalStationState = totalStation;
  }
  static void PublishScratchpad(std::shared_ptr<const CScratchPad> scratchPad) {
    (new CMessage<CTamsoScratchpadMessage>(std::make_shared<const CTamsoScratchpadMessage>(std::move(scratchPad))))
        ->Publish();
  }
  std::vector<LONG> Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
  }

  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_requests.push_back(request->GetType());
    }
    if (request->GetType() == 66) {
      std::vector<CDeviceHandlerConnectionInfo> records(2);
      records[0].m_nSystemDevice = 52;
      records[0].m_nConnectionState = m_nRadioState;
      records[1].m_nSystemDevice = 8;
      records[1].m_nConnectionState = m_nTotalStationState;
      (new CMessage<CResponse>(std::make_shared<const CDeviceInfoResponse>(request->GetId(), eResponseDone, records)))
          ->Publish();
      return;
    }
    if (request->GetType() != 22) return;
    if (m_pScratchPad) PublishScratchpad(m_pScratchPad);
    (new CMessage<CResponse>(std::make_shared<const CResponse>(request->GetId(), m_lStatus)))->Publish();
  }

 private:
  std::shared_ptr<const CScratchPad> m_pScratchPad;
  LONG m_lStatus = eResponseDone;
  int m_nRadioState = 3, m_nTotalStationState = 5;
  mutable std::mutex m_mutex;
  std::vector<LONG> m_requests;
};

}  // namespace kavren::setup::testing
