#pragma once
// Test support: a byte port whose read blocks until the port is unblocked, for a receive thread
// that cannot end on its own. Whether a read is blocked is kept beside the class, so that a test
// can still ask once the handler has deleted the port.

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Kelvor/extras/GPSBytePort.h"

namespace extras::port_testing {

class CStuckBytePort : public CGPSBytePort {
 public:
  bool IsOpen() const override { return true; }
  EGPSPortKind GetKind() const override { return EGPSPortKind::eSimulated; }
  size_t Read(BYTE*, size_t) override {
    std::unique_lock<std::mutex> lock(m_lock);
    s_bReading = true;
    m_unblocked.wait(lock, [this] { return m_bUnblocked; });
    s_bReading = false;
    return 0;
  }
  bool Write(const BYTE*, size_t, size_t* written) override {
    *written = 0;
    return false;
  }
  bool GetLine(SGPSLineSettings*) const override { return false; }
  bool SetLine(const SGPSLineSettings&) override { return false; }
  void Unblock() override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_bUnblocked = true;
    m_unblocked.notify_all();
  }

  // A read of some stuck port is blocked now.
  static bool IsReading() { return s_bReading; }

 private:
  inline static std::atomic<bool> s_bReading{false};
  std::mutex m_lock;
  std::condition_variable m_unblocked;
  bool m_bUnblocked = false;  // under m_lock
};

}  // namespace extras::port_testing
