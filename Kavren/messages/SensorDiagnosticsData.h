#pragma once
// The sensor set's diagnostics block: ten values, each with the program tick at which it was
// taken. A value that was never set is "no value" (1e308). What each entry holds is the concrete
// sensor set's choice (the kerb-and-gutter and paver sets fill their own).

#include <array>

#include "host/win/WinTypes.h"

class CSensorDiagnosticsData {
 public:
  static constexpr int kEntryCount = 10;
  static constexpr double kNoValue = 1e308;

  struct CEntry {
    double value = kNoValue;
    DWORD timeStamp = 0;
  };

  std::array<CEntry, kEntryCount> m_aEntries{};
};
