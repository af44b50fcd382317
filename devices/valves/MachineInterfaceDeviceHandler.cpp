#include "devices/valves/MachineInterfaceDeviceHandler.h"

#include "devices/j1939/J1939Message.h"

CMachineInterfaceDeviceHandler::CMachineInterfaceDeviceHandler(CJ1939_ControlBoxHandlerStack& stack,
                                                               const std::string& name, int systemDevice,
                                                               int requirement, bool demonstration,
                                                               bool forceInterlockToAuto, CChannelList channels,
                                                               CGearCallback gear, CDetectedTypeCallback detectedType)
    : CValveModuleDeviceHandler(CDeviceHandlerConnectionInfo(systemDevice, CSoftwareVersionPair{},
                                                             CDeviceHandlerConnectionInfo::kNoPreferredAddress, name,
                                                             requirement, demonstration, 1),
                                std::move(channels)),
      m_pStack(&stack),
      m_bForceInterlockToAuto(forceInterlockToAuto),
      m_gear(std::move(gear)),
      m_detectedType(std::move(detectedType)) {}

bool CMachineInterfaceDeviceHandler::SendIndication(int w, int x, int y, int z) {
  if (!m_bActive) return false;
  CJ1939Message message;
  m_pStack->InitMessageHeader(message, kIndicationPgn, J1939::kGlobalAddress);
  message.AppendByte(static_cast<uint8_t>((w & 3) | (x & 3) << 2 | (y & 3) << 4));
  message.AppendByte(static_cast<uint8_t>(z));
  return m_pStack->SendMessage(message);
}
