#pragma once
// Test support: the I/O manager's connection records as a test sets them, a whole record or one
// state per device kind (a kind not set has no handler). Header-only.

#include <map>
#include <memory>
#include <vector>

#include "Kelvor/machine/MachineQueries.h"

namespace sensors::testing {

class CDeviceRecords : public CMachineDeviceServices {
 public:
  std::shared_ptr<const CDeviceHandlerConnectionInfo> FindConnectionRecord(int kind) override {
    if (auto whole = m_records.find(kind); whole != m_records.end()) return whole->second;
    auto it = m_states.find(kind);
    if (it == m_states.end()) return nullptr;
    auto record = std::make_shared<CDeviceHandlerConnectionInfo>();
    record->m_nSystemDevice = kind;
    record->m_nConnectionState = it->second;
    return record;
  }
  // The whole records, in kind order.
  void CollectConnectionRecords(std::vector<CDeviceHandlerConnectionInfo>* records) override {
    for (const auto& [kind, record] : m_records)
      if (record) records->push_back(*record);
  }
  unsigned int GetControlsState(int) override { return 0; }
  bool IsControlsEngaged() override { return false; }
  void SetControlsInhibitFlags(unsigned int, bool, int) override {}
  void ReportDeviceStatusToControls(int) override {}
  void SelectControlMode(int, unsigned int, const std::vector<BYTE>&) override {}
  void ResumeNormalControl() override {}
  std::map<int, std::shared_ptr<const CDeviceHandlerConnectionInfo>> m_records;
  std::map<int, int> m_states;
};

}  // namespace sensors::testing
