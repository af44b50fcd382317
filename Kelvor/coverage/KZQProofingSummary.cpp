/*
 * Counts the compaction values of a run into bands by threshold and gives each band's share of the
 * total. Both constructors call Reset, which leaves one band from 0, and then add their
 * thresholds. AddValue counts into the bands that exist at that moment, so the thresholds have to
 * come first. The text functions choose between two resource numbers by the machine's sensor, once
 * RegisterKZQTerminology has run.
 */
#include "Kelvor/coverage/KZQProofingSummary.h"

#include <algorithm>

#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "settings/schema/CommonSections.h"

CKZQProofingSummary::CKZQProofingSummary() {
  namespace C = regid::Coverage;
  Reset();
  const uint32_t target = ReadUShort(ESection::eCoverage, C::CoverageTargetKZQ);
  for (const CRegEntryID* scale : {&C::KZQScale1, &C::KZQScale2, &C::KZQScale3, &C::KZQScale4}) {
    const uint32_t percent = ReadUShort(ESection::eCoverage, *scale);
    // A target of 500 with a scale of 130 gives a threshold of 650.
    AddThreshold(static_cast<WORD>(target * percent / 100));
  }
}

CKZQProofingSummary::CKZQProofingSummary(const std::vector<int32_t>& thresholds) {
  Reset();
  for (int32_t threshold : thresholds) AddThreshold(threshold);
}

void CKZQProofingSummary::Reset() {
  m_bands.assign(1, SBand{});
  m_nTotal = 0;
}

void CKZQProofingSummary::AddThreshold(int32_t threshold) {
  m_bands.push_back({threshold, 0});
  // A count moves with its band, but values counted earlier are not shared out again over the new
  // band.
  std::stable_sort(m_bands.begin(), m_bands.end(),
                   [](const SBand& a, const SBand& b) { return a.m_nThreshold > b.m_nThreshold; });
}

void CKZQProofingSummary::AddValue(WORD value) {
  // The first band from the top whose threshold is not above the value; the thresholds fall.
  auto it = std::partition_point(m_bands.begin(), m_bands.end(), [value](const SBand& band) {
    // With bands 650, 400, 300, 100 and 0, a value of 400 lands in band 1 and 399 in band 2.
    return static_cast<uint32_t>(band.m_nThreshold) > value;
  });
  if (it == m_bands.end()) it = std::prev(m_bands.end());
  ++it->m_nCount;
  ++m_nTotal;
}

double CKZQProofingSummary::GetPercentage(size_t band) const {
  // The test for an empty run also keeps the division below from dividing by zero.
  if (m_nTotal == 0 || band >= m_bands.size()) return 0;
  return static_cast<double>(m_bands[band].m_nCount) / m_nTotal * 100.0;
}

void CKZQProofingSummary::WriteDebugTrace() const {
  for (const SBand& band : m_bands)
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "KZQProofDebug - Threshold = %d Count = %d",
                       static_cast<int>(band.m_nThreshold), static_cast<int>(band.m_nCount));
}

const std::vector<std::pair<UINT, UINT>>& GetKZQTerminologyPairs() {
  static const std::vector<std::pair<UINT, UINT>> kPairs = {
      {3242, 5549}, {3243, 5550}, {3247, 5551}, {5258, 5552}, {5259, 5553}, {4123, 5554},
      {3385, 5555}, {3344, 5556}, {3345, 5557}, {3371, 5558}, {3249, 5559}, {3251, 5560},
      {3252, 5561}, {3254, 5562}, {3306, 5563}, {3308, 5564}, {5565, 5566}, {5567, 5568}};
  return kPairs;
}

namespace {
bool g_registered = false;
}

void RegisterKZQTerminology() { g_registered = true; }

std::string LoadTerminologyString(UINT id) {
  if (g_registered) {
    // Only the first number of a pair is matched. The sensor is asked at each call, so a changed
    // setting shows in the next text loaded.
    for (const auto& [kzq, cmv] : GetKZQTerminologyPairs())
      if (kzq == id) return LoadResourceString(IsCompactionVariant1() ? kzq : cmv);
  }
  return LoadResourceString(id);
}
