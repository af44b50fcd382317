#pragma once
// What the bucket wizard's measuring pages read from the sensors: the newest machine position
// when it is an excavator position, and the waits for a position or a bucket tilt reading newer
// than the one at hand. A wait looks ten times, 100 ms apart on the program tick, so it blocks
// its caller for about one second at most.

#include <functional>
#include <memory>

#include "host/win/WinTypes.h"

class CExcavatorMachinePosition;
class CMessageInterface;

// The sensor kind of the bucket tilt sensor's reading in the sensor diagnostics.
constexpr int kBucketTiltSensorKind = 42;

// How a wait passes the time between two looks; tests advance a driven clock instead.
using CBucketWaitSleep = std::function<void(DWORD milliseconds)>;
// Waits the given time on the program tick (a driven tick moves it on).
void SleepOnProgramTick(DWORD milliseconds);

// The newest machine position younger than maxAgeMs (0: any age) when it is an excavator
// position; null otherwise.
std::shared_ptr<const CExcavatorMachinePosition> GetLatestExcavatorMachinePosition(DWORD maxAgeMs);

// An excavator position (at most 1 s old) that arrived after the call, or null after ten looks.
std::shared_ptr<const CExcavatorMachinePosition> WaitForNewExcavatorPosition(
    const CBucketWaitSleep& sleep = SleepOnProgramTick);

// The bucket tilt reading (radians) of a sensor diagnostics record (at most 1 s old) that
// arrived after the call, when the reading is there and valid (status 0); 1e308 otherwise.
double WaitForNewBucketTiltReading(const CBucketWaitSleep& sleep = SleepOnProgramTick);

// The pins page's subscription to the machine position status: one handler held at a time.
// Subscribing another handler releases the one held; releasing unsubscribes it (its queued status
// messages purged) and forgets it. The holder releases when it goes.
class CMachinePositionStatusSubscription {
 public:
  CMachinePositionStatusSubscription() = default;
  ~CMachinePositionStatusSubscription() { Release(); }
  CMachinePositionStatusSubscription(const CMachinePositionStatusSubscription&) = delete;
  CMachinePositionStatusSubscription& operator=(const CMachinePositionStatusSubscription&) = delete;

  void Subscribe(CMessageInterface* handler);
  void Release();
  CMessageInterface* GetHandler() const { return m_pHandler; }

 private:
  CMessageInterface* m_pHandler = nullptr;
};
