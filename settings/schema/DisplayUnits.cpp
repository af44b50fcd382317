#include "settings/schema/DisplayUnits.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/units/Utilities.h"
#include "settings/KeyID.h"
#include "settings/schema/LanguageUnits.h"

using namespace store;

namespace {

using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;

// The configuration change that says the display units changed.
constexpr auto kUnitsChanged = static_cast<EConfigurationChange>(15);

// Registrant tag of the settings layer's post-commit callback (kept by pointer by the store).
constexpr char kRegistryCallbackTag[] = ".\\Registry";

constexpr char kDistanceKey[] = "Display.Units.Distance";
constexpr char kSpeedKey[] = "Display.Units.Speed";
constexpr char kGradeKey[] = "Display.Units.Grade";
constexpr char kCrossfallKey[] = "Display.Units.Crossfall";

constexpr char kSlopeIncrementEntry[] = "SlopeMemoryAdjustmentIncrement";

const char* const kCrossSlopeAdjustmentKeys[] = {
    "Display.VGSettings.General.TargetCrossSlopeAdjustmentDozer",
    "Display.VGSettings.General.TargetCrossSlopeAdjustmentGrader",
};

// A target cross-slope adjustment this close to one display step counts as sitting on it.
constexpr double kOnStepTolerance = 1e-9;

struct UnitsKeyRow {
  const char* m_pszName;
  bool m_bDouble;
  double m_default;
  double m_min;
  double m_max;
  double m_minWarning;
  double m_maxWarning;
};

// The units after distance and speed, whose ranges do not depend on the language.
const UnitsKeyRow kFixedUnitsKeys[] = {
    {kGradeKey, false, 0, 0, 3, 0, 3},
    {kCrossfallKey, false, 1, 0, 3, 0, 3},
    {"Display.Units.Station", false, 1, 0, 3, 0, 3},
    {"Display.Units.UTCOffset", true, 0, -13, 13, -13, 13},
    {"Display.Units.Temperature", false, 0, 0, 1, 0, 1},
};

// The units key list and the three keys whose changes move other settings. Commits read it on
// their own threads while a rebuild of the sections may replace it, so it is published whole
// and swapped atomically: a reader keeps the snapshot it loaded.
struct UnitsKeys {
  std::vector<CKeyIDBase> m_all;
  CKeyID<int> m_distance;
  CKeyID<int> m_grade;
  CKeyID<int> m_crossfall;
};

std::atomic<std::shared_ptr<const UnitsKeys>> g_unitsKeys;

// The Common\Navigation key. A commit (on any thread) holds the lock shared while it converts
// the increments; replacing or forgetting the key takes it exclusively, so the key's owner may
// delete it as soon as ForgetUnitsNavigationKey returns.
std::shared_mutex g_navigationLock;
CKelvorRegKey* g_pNavigationKey = nullptr;

// The double entry of that value name among the key's own entries; the caller holds its lock.
CRegEntry<double>* FindDoubleEntry(CKelvorRegKey* key, const char* name) {
  std::vector<CRegEntryBase*> entries;
  key->AppendEntries(&entries);
  for (CRegEntryBase* entry : entries)
    if (entry->GetName() && std::strcmp(entry->GetName(), name) == 0) return dynamic_cast<CRegEntry<double>*>(entry);
  return nullptr;
}

void ResetSlopeIncrement(CKelvorRegKey* navigation, int gradeUnits) {
  std::lock_guard<std::recursive_mutex> lock(navigation->Lock());
  if (CRegEntry<double>* entry = FindDoubleEntry(navigation, kSlopeIncrementEntry))
    entry->SetValue(GetSlopeResolution(gradeUnits), eLogAlways);
}

void MoveCrossSlopeAdjustments(CAppSettings& store, int oldUnits, int newUnits) {
  const double oldStep = std::atan(GetSlopeResolution(oldUnits));
  const double newStep = std::atan(GetSlopeResolution(newUnits));
  if (oldStep == newStep) return;
  for (const char* name : kCrossSlopeAdjustmentKeys) {
    CKeyID<double> adjustment;
    if (!adjustment.Find(store, name)) continue;
    if (std::fabs(adjustment.GetValue(LATEST_REVISION) - oldStep) < kOnStepTolerance) adjustment.SetValue(newStep, nullptr);
  }
}

}  // namespace

int GetDistanceUnits() {
  CKeyID<int> key;
  if (!key.Find(GetAppSettings(), kDistanceKey)) return 1;
  return key.GetValue(LATEST_REVISION);
}

double RoundToDisplayPrecision(double metres, int distanceUnits) {
  if (metres == kNoValue || distanceUnits == eMetres || distanceUnits == eCentimetres) return metres;
  CDistanceUnitsDescriptor descriptor;
  MakeDistanceUnitsDescriptor(distanceUnits, false, &descriptor);
  if (descriptor.m_nKind != distanceUnits) return metres;
  return RoundToDecimalPlaces(metres * descriptor.m_dFactor, descriptor.m_nDecimals) / descriptor.m_dFactor;
}

double RoundToDisplayPrecision(double metres) { return RoundToDisplayPrecision(metres, GetDistanceUnits()); }

double GetDistanceResolution(int distanceUnits) {
  switch (distanceUnits) {
    case eUsSurveyFeet:
      return ConvertDistanceToMetres(0.05, eUsSurveyFeet);
    case eMetres:
      return 0.01;
    case eInternationalFeet:
      return 0.01524;
    default:
      return kNoValue;
  }
}

double GetSlopeResolution(int slopeUnits) {
  switch (slopeUnits) {
    case 0:
      return 0.01;
    case 1:
    case 2:
      return 0.001;
    case 3:
      return std::tan(0.1 * kPi / 180);
    case 6:
      return std::tan(kPi / 180);
    default:
      return kNoValue;
  }
}

double GetDefaultScaleLength(int distanceUnits, bool shortScale) {
  if (distanceUnits == eUsSurveyFeet || distanceUnits == eInternationalFeet)
    return ConvertDistanceToMetres(shortScale ? 0.2 : 1.0, distanceUnits);
  return shortScale ? 0.05 : 0.3;
}

double GetDefaultScaleStep(int distanceUnits) {
  if (distanceUnits == eUsSurveyFeet || distanceUnits == eInternationalFeet)
    return ConvertDistanceToMetres(0.4, distanceUnits);
  return 0.1;
}

void DeclareUnitsStoreKeys(CAppSettings& store) {
  CKeyID<int> distance, speed;
  if (IsLanguageMetricOnly()) {
    distance.Initialise(store, kDistanceKey, MakeKeyAttributes(eMetres, eMetres, eMetres, eMetres, eMetres));
    speed.Initialise(store, kSpeedKey, MakeKeyAttributes(1, 1, 4, 1, 4));
  } else {
    distance.Initialise(store, kDistanceKey, MakeKeyAttributes(GetLanguageDefaultDistanceUnits(), 0, 2, 0, 2));
    speed.Initialise(store, kSpeedKey, MakeKeyAttributes(GetLanguageDefaultSpeedUnits(), 0, 4, 0, 4));
  }
  for (const UnitsKeyRow& row : kFixedUnitsKeys) {
    const CKeyAttributes attributes =
        MakeKeyAttributes(row.m_default, row.m_min, row.m_max, row.m_minWarning, row.m_maxWarning);
    if (row.m_bDouble)
      CKeyID<double>().Initialise(store, row.m_pszName, attributes);
    else
      CKeyID<int>().Initialise(store, row.m_pszName, attributes);
  }

  auto keys = std::make_shared<UnitsKeys>();
  keys->m_all = store.FindKeys("Display.Units.*");
  keys->m_distance = distance;
  keys->m_grade.Find(store, kGradeKey);
  keys->m_crossfall.Find(store, kCrossfallKey);
  g_unitsKeys.store(std::move(keys));
}

void SetUnitsNavigationKey(CKelvorRegKey* navigation) {
  std::unique_lock<std::shared_mutex> guard(g_navigationLock);
  g_pNavigationKey = navigation;
}

void ForgetUnitsNavigationKey(CKelvorRegKey* navigation) {
  std::unique_lock<std::shared_mutex> guard(g_navigationLock);
  if (g_pNavigationKey == navigation) g_pNavigationKey = nullptr;
}

namespace {

// The units keys belong to the store they were last declared on; a commit of any other store
// leaves them alone (and never reads keys of a store that may be gone).
void OnUnitsCommittedIn(const CAppSettings& committed, LONG revision) {
  const std::shared_ptr<const UnitsKeys> keys = g_unitsKeys.load();
  if (!keys || keys->m_distance.GetStore() != &committed) return;
  const bool distanceChanged = keys->m_distance.ChangedInRevision(revision);
  {
    std::shared_lock<std::shared_mutex> guard(g_navigationLock);
    if (CKelvorRegKey* navigation = g_pNavigationKey) {
      if (keys->m_grade.ChangedInRevision(revision)) ResetSlopeIncrement(navigation, keys->m_grade.GetValue(revision));
    }
  }

  // Compared with the revision before this one: the current revision may already be this one
  // (or a later one), which would make the old and new unit look the same.
  if (keys->m_crossfall.ChangedInRevision(revision))
    MoveCrossSlopeAdjustments(*keys->m_crossfall.GetStore(), keys->m_crossfall.GetValue(revision - 1),
                              keys->m_crossfall.GetValue(revision));

  bool anyChanged = false;
  for (const CKeyIDBase& key : keys->m_all) anyChanged = anyChanged || key.ChangedInRevision(revision);
  if (!anyChanged) return;
  auto message = MakePooled<CConfigurationChangeMessage>(
      CConfigurationChangeMessage{kUnitsChanged, distanceChanged ? 1u : 0u});
  (new CMessage<CConfigurationChangeMessage>(std::shared_ptr<const CConfigurationChangeMessage>(std::move(message))))
      ->Publish();
}

}  // namespace

void OnUnitsCommitted(LONG revision) { OnUnitsCommittedIn(GetAppSettings(), revision); }

void RegisterUnitsCommitCallback(CAppSettings& store) {
  CAppSettings* committed = &store;
  store.AddPostCommitCallback([committed](LONG revision) { OnUnitsCommittedIn(*committed, revision); },
                              kRegistryCallbackTag);
}
