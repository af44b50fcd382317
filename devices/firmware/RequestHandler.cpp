#include "devices/firmware/RequestHandler.h"

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DeviceHandlerPayloads.h"
#include "SharedLib/bus/payloads/DeviceRequestPayloads.h"

bool CRequestHandler::RespondIfReady(LONG status) {
  if (!CANRespond()) return false;
  RespondToRequest(m_pRequest, status);
  return true;
}

void PublishProgressResponse(const std::shared_ptr<const CRequest>& request, DWORD progress, LONG status) {
  if (!request) return;
  auto response = std::make_shared<const CCANProgressResponse>(request->GetId(), status, progress);
  (new CMessage<CResponse>(std::shared_ptr<const CResponse>(response)))->Publish();
}

void PublishDeviceCommand(int event, unsigned parameter) {
  using Command = CSimpleMessage<EDeviceCommandEvent, unsigned int>;
  auto payload = std::make_shared<const Command>(Command{static_cast<EDeviceCommandEvent>(event), parameter});
  (new CMessage<Command>(payload))->Publish();
}
