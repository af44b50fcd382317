#pragma once
// Making the CAN port that the machine's settings describe. The port is made, not opened.

#include <memory>
#include <string>

#include "devices/can/CANPortBase.h"

namespace HW {

enum class ECANPortKind : int32_t {
  eVector = 0,  // also every value not listed
  eOverComPort = 1,
  eOverIP = 2,
  eOverUSB = 3,
  eIXXAT = 4,
  eValueCAN3 = 5,
};

// What the settings say of the port; each kind reads only the fields it needs.
struct CCANPortDescription {
  int32_t kind = 0;
  int channel = 0;              // adapter channel (Vector, IXXAT, ValueCAN3)
  bool useVirtualChannel = false;  // Vector: the driver's virtual channel instead of hardware
  int comPort = -1;             // CAN over a serial port
  DWORD baudRate = 115200;
  std::string host;             // CAN over IP
  int ipPort = 0;
  int portNumber = 0;           // the port's number in the program's log lines
};

std::shared_ptr<CCAN_PortBase> CreateCANPort(const CCANPortDescription& description);

}  // namespace HW
