#pragma once
// CDirectValveDrive: the controller-output calibration's command to drive one controller's
// valve (kerb-and-gutter) or one controller kind's output (paver) at a value the dialog moves,
// bypassing the guidance. The dialog keeps changing the value of the message it sent, so the
// value is read and written under the message's own lock. A message with controller -1 (the
// empty message) ends every direct drive. The dialog renews its message while the drive is
// wanted; the control-system interfaces end a drive that has not been renewed for 500 ms, so a
// dialog that stops renewing (closed, hung) never leaves a valve driven.

#include <cstdint>
#include <mutex>

class CDirectValveDrive {
 public:
  static constexpr int32_t kLeaveAll = -1;

  explicit CDirectValveDrive(int32_t controller = kLeaveAll, double drive = 0.0)
      : m_nController(controller), m_dDrive(drive) {}
  CDirectValveDrive(const CDirectValveDrive& other) : m_nController(other.m_nController), m_dDrive(other.GetDrive()) {}
  CDirectValveDrive& operator=(const CDirectValveDrive&) = delete;

  // The controller index (kerb-and-gutter) or controller kind (paver); -1 for every one.
  int32_t GetController() const { return m_nController; }
  bool IsEmpty() const { return m_nController < 0; }

  double GetDrive() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_dDrive;
  }
  void SetDrive(double drive) const {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_dDrive = drive;
  }

 private:
  int32_t m_nController;
  mutable std::mutex m_mutex;
  mutable double m_dDrive;
};
