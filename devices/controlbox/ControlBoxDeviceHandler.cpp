#include "devices/controlbox/ControlBoxDeviceHandler.h"

#include <cstring>

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/trace/Trace.h"

J1939_NAME CKelvorControlBoxDeviceHandler::BuildDisplayName(const std::string& serial) {
  J1939::NameFields fields;
  fields.manufacturerCode = 139;
  fields.function = 130;
  fields.industryGroup = 3;
  fields.functionInstance = 0;
  fields.arbitraryAddressCapable = true;
  J1939_NAME name = J1939::MakeName(fields);
  J1939::SetIdentityNumberFromSerial(name, serial);
  return name;
}

CDeviceHandlerConnectionInfo CKelvorControlBoxDeviceHandler::BuildConnectionInfo() {
  return CDeviceHandlerConnectionInfo(CDeviceHandlerConnectionInfo::kNoDevice, CSoftwareVersionPair::UnknownTwoPart(),
                                      kPreferredAddress, "ControlBox", 0, false, 0);
}

CKelvorControlBoxDeviceHandler::CKelvorControlBoxDeviceHandler(std::shared_ptr<CCANFrameRouter> router,
                                                               const std::string& serial,
                                                               const std::string& softwareIdentification,
                                                               const CSoftwareVersionRecord& version)
    : CDeviceHandlerBase(BuildConnectionInfo()),
      m_pStack(std::make_shared<CJ1939_ControlBoxHandlerStack>(std::move(router), BuildDisplayName(serial),
                                                               kPreferredAddress, softwareIdentification, version)) {
  SubscribeToMessage<CTrainingModeJumpPosition>(this);
}

CKelvorControlBoxDeviceHandler::~CKelvorControlBoxDeviceHandler() {
  UnsubscribeFromMessage<CTrainingModeJumpPosition>(this);
}

CJ1939Message CKelvorControlBoxDeviceHandler::BuildTrainingModePositionMessage(const C3DCoord& position) {
  CJ1939Message message;
  message.AppendByte(kTrainingModePositionMarker);
  for (const double value : {position.x, position.y, position.z}) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) message.AppendByte(static_cast<uint8_t>(bits >> (8 * i)));
  }
  return message;
}

void CKelvorControlBoxDeviceHandler::ProcessMessage(std::shared_ptr<const CTrainingModeJumpPosition> jump) {
  if (!m_pStack->GetRouter() || !m_pStack->GetRouter()->IsTrainingMode()) return;
  if (jump->m_nIndex == 3) m_trainingQueue.ClearSlots();
  if (!m_trainingQueue.Store(*jump)) return;  // no slot of that index
  m_bTrainingPositionPending = true;
  SendPendingTrainingPosition();
}

void CKelvorControlBoxDeviceHandler::DoPeriodicProcessing(DWORD tick) {
  CDeviceHandlerBase::DoPeriodicProcessing(tick);
  if (m_bTrainingPositionPending) SendPendingTrainingPosition();
}

void CKelvorControlBoxDeviceHandler::SendPendingTrainingPosition() {
  // Nothing goes out before the display holds its address (at start-up the first jumps come
  // while the claim runs), nor while the previous position's broadcast is still going out (the
  // jumps of a design change come in a burst): the newest combined position waits for either.
  if (!m_pStack->CanSend() || m_pStack->IsBroadcastSending()) return;
  m_bTrainingPositionPending = false;
  CJ1939Message message = BuildTrainingModePositionMessage(m_trainingQueue.GetCombinedPosition());
  m_pStack->InitMessageHeader(message, kPgnTrainingModePosition, J1939::kGlobalAddress);
  if (!m_pStack->SendMessage(message))
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Training mode position: the send failed");
}
