#include "devices/controlbox/FerncrestDeviceHandler.h"

CKelvorFerncrestDeviceHandler::CKelvorFerncrestDeviceHandler(CJ1939_ControlBoxHandlerStack& stack)
    : CDeviceHandlerBase(CDeviceHandlerConnectionInfo(
          CDeviceHandlerConnectionInfo::kDefaultSystemDevice, CSoftwareVersionPair::UnknownTwoPart(),
          CDeviceHandlerConnectionInfo::kNoPreferredAddress, "Ferncrest", 0, false, 0)),
      m_stack(stack) {}
