#include "devices/ports/CreateCANPort.h"

#include "devices/adapters/IXXATCANPort.h"
#include "devices/adapters/ValueCAN3Port.h"
#include "devices/adapters/VectorCANPort.h"
#include "devices/stream/CANOverStreamPort.h"

namespace HW {

std::shared_ptr<CCAN_PortBase> CreateCANPort(const CCANPortDescription& description) {
  switch (static_cast<ECANPortKind>(description.kind)) {
    case ECANPortKind::eOverComPort:
      return std::make_shared<CCANOverStreamPort>(
          description.portNumber, CStreamPortConfig::Serial(description.comPort, description.baudRate));
    case ECANPortKind::eOverIP:
      return std::make_shared<CCANOverStreamPort>(description.portNumber,
                                                  CStreamPortConfig::Tcp(description.host, description.ipPort));
    case ECANPortKind::eOverUSB:
      return std::make_shared<CCANOverStreamPort>(description.portNumber, CStreamPortConfig::Canusb());
    case ECANPortKind::eIXXAT:
      return std::make_shared<CIXXATCANPort>(description.channel);
    case ECANPortKind::eValueCAN3:
      return std::make_shared<CValueCAN3Port>(description.channel);
    default:
      return std::make_shared<CVectorCANPort>(description.channel, description.useVirtualChannel);
  }
}

}  // namespace HW
