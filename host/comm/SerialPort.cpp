#include "host/comm/SerialPort.h"

namespace host {
HANDLE CreateSerialPortHandle(int, DWORD) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  return INVALID_HANDLE_VALUE;
}
}  // namespace host
