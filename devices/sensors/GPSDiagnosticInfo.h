#pragma once
// Both GNSS receivers' latest diagnostics and data-link records with their position types, for
// the operator's GNSS diagnostics screens. The machine position calculators and the 3D guidance
// manager build it from pool copies of the records; a record the pool could not copy stays null.
// Read-only once published.

#include <cstdint>
#include <memory>

#include "devices/sensors/GPSDataLinkDiagnosticsData.h"
#include "devices/sensors/GPSPositionDiagnosticsData.h"

class CGPSDiagnosticInfo {
 public:
  virtual ~CGPSDiagnosticInfo() = default;

  // A pool copy of the record, or null when there is none or the pool is exhausted.
  template <class Record>
  static std::shared_ptr<const Record> CopyOf(const Record* record) {
    return record ? std::dynamic_pointer_cast<const Record>(record->Clone()) : nullptr;
  }

  std::shared_ptr<const CGPSPositionDiagnosticsData> m_pFirstDiagnostics;
  std::shared_ptr<const CGPSPositionDiagnosticsData> m_pSecondDiagnostics;
  std::shared_ptr<const CGPSDataLinkDiagnosticsData> m_pFirstDataLink;
  std::shared_ptr<const CGPSDataLinkDiagnosticsData> m_pSecondDataLink;
  int32_t m_nFirstPositionType = 0;
  int32_t m_nSecondPositionType = 0;
};
