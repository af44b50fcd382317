#pragma once
// The proofing summary: the compaction values of a proofing run counted by band, the bands given
// by the target compaction value and the four colour-scale percentages. Also the texts that name
// the compaction value: "KZQ" on a machine with the OB587 compaction sensor, "CMV" otherwise.

#include <cstdint>
#include <string>
#include <vector>

#include "host/win/WinTypes.h"

class CKZQProofingSummary {
 public:
  struct SBand {
    int32_t m_nThreshold = 0;  // compaction value in tenths
    uint32_t m_nCount = 0;
  };

  // Bands from CoverageTargetKZQ and KZQScale1 to KZQScale4.
  CKZQProofingSummary();
  // A summary with the given thresholds only (and the lowest band 0).
  explicit CKZQProofingSummary(const std::vector<int32_t>& thresholds);

  void Reset();
  void AddThreshold(int32_t threshold);
  void AddValue(WORD value);
  double GetPercentage(size_t band) const;
  void WriteDebugTrace() const;

  int64_t m_nTime = 0;  // seconds since 1970 UTC
  uint32_t m_nTotal = 0;
  std::vector<SBand> m_bands;  // highest threshold first
};

// Registers the compaction value's texts with the text loader (once, at start-up).
void RegisterKZQTerminology();
// The text of a number of the terminology table by the machine's sensor at this moment; other
// numbers load as resource strings.
std::string LoadTerminologyString(UINT id);
// The text pairs: {OB587 text number, the other text number}.
const std::vector<std::pair<UINT, UINT>>& GetKZQTerminologyPairs();
