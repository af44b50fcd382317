/*
 * Test doubles that count calls and keep arguments instead of calculating. A test sets the errors
 * and the off-grade answer beforehand, hands the objects to the code under test and reads the
 * counters and records afterwards.
 */
#pragma once
// A navigation calculator and a controls state receiver that record what they are given.

#include <memory>
#include <vector>

#include "gnc/NavigationCalculator.h"

class CFakeNavigationCalculator : public CNavigationCalculator {
 public:
  // Reports success without writing to the output parameters, so they stay as the caller prepared
  // them.
  bool ComputeVerticalGuidance(const CDesignPlaneParameters&, const CMachinePosition&, const CVerticalGuidanceSettings&,
                               CVerticalGuidanceParameters&) override {
    ++m_nComputed;
    return true;
  }
  void UpdateGuidanceState(DWORD, const CVerticalGuidanceSettings&,
                           const std::shared_ptr<const CVerticalGuidanceParameters>& parameters) override {
    ++m_nUpdates;
    // Keeps only whether the latest update came with parameters, not the parameters themselves.
    m_bLastHadParameters = parameters != nullptr;
  }

  CControlErrors GetControlErrors(const CVerticalGuidanceParameters&, const CMachinePositionStatus&, int leftSource,
                                  int rightSource) override {
    ++m_nErrorRequests;
    // Each request overwrites the sources; -1 remains until the first one.
    m_nLeftSource = leftSource;
    m_nRightSource = rightSource;
    return m_errors;
  }
  bool IsOffGrade() const override { return m_bOffGrade; }
  void ReloadSettings() override { ++m_nReloads; }

  CControlErrors m_errors;
  bool m_bOffGrade = false;
  int m_nErrorRequests = 0;
  int m_nLeftSource = -1;
  int m_nRightSource = -1;
  int m_nComputed = 0;
  int m_nUpdates = 0;
  int m_nReloads = 0;
  bool m_bLastHadParameters = false;
};

class CRecordingStatusReceiver : public CPositionStatusReceiver {
 public:
  void UpdatePositionStatus(const std::shared_ptr<const CMachinePositionStatus>& status, DWORD now) override {
    // The shared pointers keep each status alive for later checks, while only the latest time is
    // kept.
    m_vecStatuses.push_back(status);
    m_dwLast = now;
  }
  std::vector<std::shared_ptr<const CMachinePositionStatus>> m_vecStatuses;
  DWORD m_dwLast = 0;
};
