#pragma once
// What an inner manager's epoch is given of the I/O manager thread.

#include "host/win/WinTypes.h"

class CIOManagerModuleInterface {
 public:
  // Serves every event of the I/O manager's wait set that is signalled within the time (ms on
  // the program tick); returns early on a stop, a deactivation or an activation.
  virtual void WaitForEvents(DWORD milliseconds) = 0;
  // No stop and no deactivation requested, and a CAN port object exists.
  virtual bool IsActive() = 0;
  // Makes the current or next WaitForEvents return at once (any event of this thread may ask).
  virtual void InterruptWait() {}

 protected:
  ~CIOManagerModuleInterface() = default;
};
