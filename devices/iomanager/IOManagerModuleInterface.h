#pragma once
// What an inner manager is given of the I/O manager thread: its epoch's waits, and where the
// grade and laser-catcher events it receives go (the application's beeper), and what its design
// plane messages say (read by the design side of the program, which defines them).

#include <memory>

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/BeeperPayloads.h"
#include "SharedLib/bus/payloads/DesignPayloads.h"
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
  // Passes the events on to the application's beeper (on the I/O manager thread); dropped unless
  // the module has one.
  virtual void OnBeeperGradeEvent(const CSimpleMessage<EBeeperGradeEvent, unsigned int>& /*event*/) {}
  virtual void OnBeeperLaserCatcherEvent(const CSimpleMessage<EBeeperLaserCatcherEvent, unsigned int>& /*event*/) {}
  // The design state (0..3) and tick of a design plane; false when the module cannot read it.
  virtual bool ReadDesignPlaneState(const std::shared_ptr<const CDesignPlaneParameters>& /*plane*/, int* /*state*/,
                                    DWORD* /*tick*/) {
    return false;
  }

 protected:
  ~CIOManagerModuleInterface() = default;
};
