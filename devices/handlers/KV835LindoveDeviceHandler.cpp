/*
 * Sets up the angle sensor handler and ties its life to the message bus: it listens for
 * CManualRestart from construction to destruction, and each such message reaches
 * StartManualRestart through ProcessMessage.
 */
#include "devices/handlers/KV835LindoveDeviceHandler.h"

#include "SharedLib/bus/MessageBus.h"

CKV835LindoveDeviceHandler::CKV835LindoveDeviceHandler(std::shared_ptr<CJ1939_ControlBoxHandlerStack> stack,
                                                       DataCallback callback, const CDeviceHandlerConnectionInfo& info,
                                                       int canIdentifier, int measurementsToAverage,
                                                       double cornerFrequency, bool flag)
    : CDeviceHandlerBase(info),
      m_pStack(std::move(stack)),
      m_callback(std::move(callback)),
      m_nCanIdentifier(canIdentifier),
      m_nMeasurementsToAverage(measurementsToAverage),
      m_dCornerFrequency(cornerFrequency),
      m_bFlag(flag) {
  m_connectionInfo.MarkProtocolNotBuilt();
  SubscribeToMessage<CManualRestart>(this);
}

// Pairs with the subscription in the constructor, which registered a plain pointer to this object;
// the bus must not keep it once the handler is gone.
CKV835LindoveDeviceHandler::~CKV835LindoveDeviceHandler() { UnsubscribeFromMessage<CManualRestart>(this); }
