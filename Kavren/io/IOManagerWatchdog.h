#pragma once
// CIOManagerWatchdog: a small threaded module, owned by the paving I/O manager, that watches the
// I/O manager's loop. The loop sets the kick flag at the top of every pass. Two watches run side
// by side:
//   - the outputs: when two check windows of one epoch time-out each go by without a kick, the
//     loop is late, and what it drove may be driving still. The watchdog sends the
//     control-system interface's rest frames (zero drives, and the machine stop where one is
//     fitted) straight to the ports from its own thread, once a stall, and keeps the automatics
//     off until the operator engages them again. A loop that comes back (one slow pass of a
//     loaded panel PC) goes on positioning, driving nothing until then.
//   - the hang: the loop is hung when a whole report window (kReportWindowMs, ten seconds; the
//     first one from the start, while the loop builds its machine objects and opens its ports)
//     goes by without a kick, that is ten to twenty seconds after its last pass. The watchdog
//     then fires: it logs it and publishes configuration change 67, on which the main window
//     tells the operator and shuts the program down. The stalled thread is never killed: its
//     locks stay usable and nothing it held is left half changed.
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
  // The hang report's window, ms: a loop with no pass in a whole window is hung.
  static constexpr DWORD kReportWindowMs = 10000;
  static constexpr DWORD kFirstKickGraceMs = kReportWindowMs;
  // Epoch windows without a kick after which the outputs are brought to rest.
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
  void BringOutputsToRest();
  void Fire();

  CWatchedIOManager& m_owner;
  std::atomic<bool> m_bKick{false};
  std::atomic<bool> m_bFired{false};
};

}  // namespace kavren
