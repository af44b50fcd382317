/*
 * Reports an assumed-present radio as connected from the periodic call, without exchanging any
 * message with it.
 */
#include "devices/handlers/GPSRadioDeviceHandler.h"

#include "devices/can/CANFrameRouter.h"

CGPSRadioDeviceHandler::CGPSRadioDeviceHandler(const CDeviceHandlerConnectionInfo& info,
                                               CJ1939_ControlBoxHandlerStack& stack, const RadioSettings& settings,
                                               bool officeLinkOverRadio)
    : CDeviceHandlerBase(info), m_pStack(&stack), m_settings(settings), m_bOfficeLink(officeLinkOverRadio) {
  // Without a router the flag stays as info gave it; training mode can only switch it on.
  const std::shared_ptr<CCANFrameRouter> router = stack.GetRouter();
  if (router && router->IsTrainingMode()) m_connectionInfo.m_bAssumedPresent = true;
}

void CGPSRadioDeviceHandler::DoPeriodicProcessing(DWORD) {
  // The connected check makes later calls return early, so the state is not published again on
  // every tick.
  if (!m_connectionInfo.m_bAssumedPresent || m_connectionInfo.m_nExpectation == 1 ||
      m_connectionInfo.m_nConnectionState == CDeviceHandlerConnectionInfo::eConnected)
    return;
  m_connectionInfo.SetConnectionState(CDeviceHandlerConnectionInfo::eConnected);
  PublishDeviceHandlerConnectionInfo();
}
