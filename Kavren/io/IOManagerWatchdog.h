#pragma once
// CIOManagerWatchdog: a small threaded module, owned by the paving I/O manager, that watches the
// I/O manager's loop. The loop sets the kick flag at the top of every pass. When two check
// windows of one epoch time-out each go by without a kick (ten seconds before the loop's first
// kick, while it builds its machine objects and opens its ports), the I/O manager has stalled:
// the watchdog sends the control-system interface's rest frames (zero drives, and the machine
// stop where one is fitted) straight to the ports from its own thread, keeps the automatics off
// until the operator engages them again, logs it and publishes configuration change 67, on which
// the main window tells the operator and shuts the program down. The stalled thread is never
// killed: its locks stay usable and nothing it held is left half changed.
//
// After it has fired the watchdog only answers tracked notifications: the system snapshot then
// gets the CAN log written from the I/O manager's frame buffer.

#include <atomic>
#include <memory>

#include "SharedLib/threads/ThreadedModule.h"

class CCANFrameBuffer;

namespace kavren {

// What the watchdog asks of the I/O manager it watches (CIOManager).
class CWatchedIOManager {
 public:
  // The tracked notification of the system snapshot, and the CAN log it gets.
  static constexpr LONG kSystemSnapshotNotification = 4;
  static constexpr const char* kSnapshotCANLog = "\\SystemSnap\\Log.can";

  // The loop's wait, ms: a check window.
  virtual DWORD GetEpochTimeout() const = 0;
  // The stall path, on the watchdog's thread: the interface's rest frames straight to the ports
  // and the automatics kept off. The number of frames sent.
  virtual size_t BringOutputsToRest() = 0;
  virtual const std::shared_ptr<CCANFrameBuffer>& GetFrameBuffer() const = 0;

 protected:
  ~CWatchedIOManager() = default;
};

class CIOManagerWatchdog : public CThreadedModule {
 public:
  static constexpr DWORD kFirstKickGraceMs = 10000;
  static constexpr int kMissedWindowsForStall = 2;
  static constexpr unsigned kIOManagerHungChange = 67;
  static constexpr LONG kPriorityLevel = 100;

  CIOManagerWatchdog(CWatchedIOManager& owner, HANDLE startEvent);
  ~CIOManagerWatchdog() override;

  std::string GetThreadName() const override { return "IOManagerWatchdog"; }
  DWORD GetThreadNumber() const override { return 45; }
  void ThreadBody() override;

  using CThreadedModule::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> payload) override;

  // The I/O manager's loop, at the top of every pass (any thread).
  void Kick() { m_bKick.store(true, std::memory_order_release); }
  bool HasFired() const { return m_bFired.load(std::memory_order_acquire); }

 private:
  void Fire();

  CWatchedIOManager& m_owner;
  std::atomic<bool> m_bKick{false};
  std::atomic<bool> m_bFired{false};
};

}  // namespace kavren
