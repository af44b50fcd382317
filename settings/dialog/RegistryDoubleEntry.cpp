/*
 * Does the registry work behind the distance entry templates: finding the entry, reading,
 * rounding, checking and writing its value. Values are in metres, a null entry is tolerated
 * throughout, and 1e308 stands for no value, no limit or no scale.
 */
#include "settings/dialog/RegistryDoubleEntry.h"

#include <cmath>

#include "settings/RegEntry.h"
#include "settings/dialog/RegEntryTree.h"

namespace UI::registry_entry {

namespace {
constexpr double kNone = 1e308;
}  // namespace

CRegEntry<double>* FindDouble(const CKelvorRegKey* root, const char* name) {
  if (!root || !name) return nullptr;
  // The search stops at the first entry of that name; if it is not a double the result is null,
  // even if a double of the same name lies deeper.
  return dynamic_cast<CRegEntry<double>*>(FindRegEntryInTree(root, name));
}

double ReadOrZero(CRegEntry<double>* entry) { return entry ? entry->GetValue() : 0.0; }

double RoundToShownDecimals(double metres, const CDialogDistanceValueScalerFormatter& formatter) {
  if (metres == 1e308) return metres;
  const double scale = formatter.m_dScale == 1e308 ? 1.0 : formatter.m_dScale;
  const int decimals = formatter.m_nMaxDecimals < 0 ? 6 : formatter.m_nMaxDecimals;
  const double factor = std::pow(10.0, decimals);
  // Rounds in the display unit and converts back: 1 m at 3.2808333 ft and two decimals becomes
  // 3.28 ft, stored as about 0.99975 m.
  return std::round(metres * scale * factor) / factor / scale;
}

void Write(CRegEntry<double>* entry, double value) {
  if (entry) entry->SetValue(value, eLogIfChanged);
}

bool ValidateAgainstEntry(CQM_Edit* edit, UINT validationTextId, CRegEntry<double>* entry,
                          const CDialogDistanceValueScalerFormatter& formatter) {
  if (!entry) return true;
  const double lower = entry->HasLimits() ? entry->GetMin() : kNone;
  const double upper = entry->HasLimits() ? entry->GetMax() : kNone;
  return ValidateAgainstLimits(edit, validationTextId, lower, upper, formatter);
}

bool ValidateAgainstLimits(CQM_Edit* edit, UINT validationTextId, double lower, double upper,
                           const CDialogDistanceValueScalerFormatter& formatter) {
  // The hard limits stand as the warning limits too: nothing inside them is asked about.
  return ValidateEditAgainstLimits(edit, validationTextId, &lower, &upper, &lower, &upper, formatter, false, false);
}

}  // namespace UI::registry_entry
