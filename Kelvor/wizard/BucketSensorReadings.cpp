/*
 * Reads the newest machine position and bucket tilt from the kept latest messages, and can block
 * until a newer one arrives. Both waits share WaitForAnother, which polls a read function and
 * sleeps before each new look; the caller may replace the sleep. The subscription at the end is
 * independent of them and remembers the one handler it registered, so that it can unsubscribe it.
 */
#include "Kelvor/wizard/BucketSensorReadings.h"

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/time/ProgramTickWait.h"
#include "devices/iomanager/CANSensorDiagnostics.h"
#include "devices/sensors/TypicalSensorData.h"
#include "host/kernel/Event.h"

namespace {

constexpr DWORD kFreshMs = 1000;
constexpr int kLooks = 10;
constexpr DWORD kLookIntervalMs = 100;

// Looks up to ten times for a value other than the one at the call; null when none came (one
// that aged out in between is no new value).
template <class T, class Read>
std::shared_ptr<const T> WaitForAnother(const Read& read, const CBucketWaitSleep& sleep) {
  // Newness is judged by pointer, not by content. Holding the first record keeps it alive during
  // the wait, so a new one cannot turn up at its address.
  const std::shared_ptr<const T> first = read();
  std::shared_ptr<const T> current = first;
  for (int i = 0; i < kLooks && (!current || current == first); ++i) {
    sleep(kLookIntervalMs);
    current = read();
  }
  return current && current != first ? current : nullptr;
}

}  // namespace

void SleepOnProgramTick(DWORD milliseconds) {
  // An event nobody sets: the wait always runs to its time-out.
  HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (!never) return;
  WaitForObjectsOnProgramTick(1, &never, milliseconds);
  CloseHandle(never);
}

std::shared_ptr<const CExcavatorMachinePosition> GetLatestExcavatorMachinePosition(DWORD maxAgeMs) {
  return std::dynamic_pointer_cast<const CExcavatorMachinePosition>(
      KeepLatestMessage::GetLatest<CMachinePosition>::Get(maxAgeMs));
}

std::shared_ptr<const CExcavatorMachinePosition> WaitForNewExcavatorPosition(const CBucketWaitSleep& sleep) {
  return WaitForAnother<CExcavatorMachinePosition>([] { return GetLatestExcavatorMachinePosition(kFreshMs); }, sleep);
}

double WaitForNewBucketTiltReading(const CBucketWaitSleep& sleep) {
  const std::shared_ptr<const CCANSensorDiagnostics> diagnostics = WaitForAnother<CCANSensorDiagnostics>(
      [] { return KeepLatestMessage::GetLatest<CCANSensorDiagnostics>::Get(kFreshMs); }, sleep);
  if (!diagnostics) return 1e308;
  // The cast gives null for a missing entry and for one of another type, so one check covers both.
  const auto* reading = dynamic_cast<const CTypicalSensorData*>(diagnostics->Get(kBucketTiltSensorKind).get());
  if (!reading || reading->GetStatus() != eSensorDataValid) return 1e308;
  return reading->m_dValue;
}

void CMachinePositionStatusSubscription::Subscribe(CMessageInterface* handler) {
  // Going on with the held handler would unsubscribe it and purge its queued status messages.
  if (handler == m_pHandler) return;
  Release();
  if (!handler) return;
  SubscribeToMessage<CMachinePositionStatus>(handler);
  m_pHandler = handler;
}

void CMachinePositionStatusSubscription::Release() {
  if (!m_pHandler) return;
  UnsubscribeFromMessage<CMachinePositionStatus>(m_pHandler);
  m_pHandler = nullptr;
}
