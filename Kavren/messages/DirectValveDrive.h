#pragma once
// CDirectValveDrive: the controller-output calibration's command to drive one kerb-and-gutter
// controller's valve at a fixed drive, bypassing the guidance. A message with controller -1
// ends every direct drive. The dialog renews its message while the drive is wanted; the
// control-system interface ends a drive that has not been renewed for 500 ms, so a dialog that
// stops renewing (closed, hung) never leaves a valve driven. The drive value may be changed by
// the dialog after publication, so it is read under the message's own lock.

#include <cstdint>
#include <mutex>

class CDirectValveDrive {
 public:
  static constexpr int32_t kAllControllers = -1;

  explicit CDirectValveDrive(int32_t controller = kAllControllers, int32_t drive = 0)
      : m_nController(controller), m_nDrive(drive) {}

  int32_t GetController() const { return m_nController; }
  bool IsClearAll() const { return m_nController < 0; }
  int32_t GetDrive() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nDrive;
  }
  void SetDrive(int32_t drive) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_nDrive = drive;
  }

 private:
  int32_t m_nController;
  mutable std::mutex m_lock;
  int32_t m_nDrive;
};
