#pragma once
// CDirectValveDrive: the controller-output test of the calibration dialogs. A message names one
// controller kind and carries the drive value the dialog moves; the dialog keeps changing the
// value of the message it sent, so the value is read and written under the message's own lock.
// An empty message (kind kLeaveAll) ends every test drive. The dialog sends it again at least
// every few hundred milliseconds while the test runs; an interface drops an entry that is not
// renewed.

#include <cstdint>
#include <mutex>

class CDirectValveDrive {
 public:
  static constexpr int32_t kLeaveAll = -1;

  explicit CDirectValveDrive(int32_t kind = kLeaveAll, double drive = 0.0) : m_nKind(kind), m_dDrive(drive) {}
  CDirectValveDrive(const CDirectValveDrive& other) : m_nKind(other.m_nKind), m_dDrive(other.GetDrive()) {}
  CDirectValveDrive& operator=(const CDirectValveDrive&) = delete;

  int32_t GetKind() const { return m_nKind; }
  bool IsEmpty() const { return m_nKind == kLeaveAll; }
  double GetDrive() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_dDrive;
  }
  void SetDrive(double drive) const {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_dDrive = drive;
  }

 private:
  int32_t m_nKind;
  mutable std::mutex m_mutex;
  mutable double m_dDrive;
};
