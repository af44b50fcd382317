#pragma once
// Serial ports.

#include "host/kernel/KernelObject.h"

namespace host {
// Opens serial port COM<portNumber> for CreateFile; returns INVALID_HANDLE_VALUE with the last
// error set when the port does not exist or cannot be opened.
HANDLE CreateSerialPortHandle(int portNumber, DWORD desiredAccess);
}  // namespace host
