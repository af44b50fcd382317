/*
 * Holds the mast measurements in memory by kind, slot and bolt hole, and moves them between the
 * dimension settings and the wizard. Load comes first: it fetches the machine facts, point
 * offsets, mast types and mounting location that the other methods consult. Heights in memory
 * count from the chosen height point, while the settings hold them from the mast top, so Load adds
 * the point's offset and Save subtracts it. A value not measured is kNoValue throughout, and the
 * arithmetic, comparison and counting code each treat it specially. The counts of missing values
 * per hole decide which finish page follows the measurements.
 */
#include "Kelvor/dialogs/dimensions/MastMeasurements.h"

#include <cmath>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "settings/schema/DimensionsSection.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/SensorSections.h"

namespace dimensions {

namespace {

namespace d = regid::Dimensions;

constexpr double kTolerance = 1e-9;
constexpr int kElectricMast = 1;
constexpr int kManualMast = 4;

// Two missing values are equal, and a missing one differs from every number. The sentinel is
// compared exactly, before the tolerance is applied.
bool Differ(double a, double b) {
  if (a == kNoValue || b == kNoValue) return a != b;
  return std::fabs(a - b) > kTolerance;
}

// A null id or an absent entry reads as not measured, so callers can pass the result of GetEntry
// unchecked.
double ReadEntry(const CRegEntryID* id) {
  return id && HasSettingsEntry(ESection::eDimensions, *id) ? ReadDouble(ESection::eDimensions, *id) : kNoValue;
}

// Only entries that already exist are written; for a null id or an absent entry the value is
// dropped silently.
void WriteEntry(const CRegEntryID* id, double value) {
  if (id && HasSettingsEntry(ESection::eDimensions, *id)) WriteDouble(ESection::eDimensions, *id, value, eLogNever);
}

}  // namespace

// Missing stays missing: without the test, adding an offset would turn the sentinel into an
// ordinary-looking number.
double AddOrNoValue(double a, double b) { return a == kNoValue || b == kNoValue ? kNoValue : a + b; }
double SubtractOrNoValue(double a, double b) { return a == kNoValue || b == kNoValue ? kNoValue : a - b; }

const char* GetHeightPointName(int point) {
  switch (point) {
    case 0: return "Center of QYJ target";
    case 1: return "Measure-up tool";
    case 3: return "Top of GPS lower housing";
    case 4: return "Center of ZWJ target";
    default: return "Top of mast";
  }
}

MastMachineFacts ReadMastMachineFacts() {
  MastMachineFacts f;
  f.m_nMachineType = ReadMachineType();
  const std::shared_ptr<const CMachine> machine = GetMachine();
  f.m_bSeveralBoltHoles = machine && machine->m_bIsGraderWithMasts;
  const int sensor = GetMastSensorType();
  f.m_bMastCarriesReceiverOrTarget = sensor == 1 || sensor == 3;
  f.m_bLeftMastFitted = IsLeftMastFitted();
  f.m_bRightMastFitted = IsRightMastFitted();
  return f;
}

CMastMeasurements::CMastMeasurements() {
  for (auto& kind : m_values)
    for (auto& slot : kind)
      for (double& value : slot) value = kNoValue;
}

// Mounting locations 3 and 7 put the first mast in the centre, 6 the second; at any other location
// the slots mean left and right.
bool CMastMeasurements::IsCentreSlot(int slot) const {
  if (slot == 0) return m_nMountingLocation == 3 || m_nMountingLocation == 7;
  return m_nMountingLocation == 6;
}

// Holes count from 1, the entry tables from 0. Null means there is no setting for the combination:
// with location 6, slot 1 and hole 3, eKindBack gives null, but eKindLeanBack gives element 2 of
// the centre table.
const CRegEntryID* CMastMeasurements::GetEntry(int kind, int slot, int hole) const {
  if (hole < 1 || hole > kBoltHoles) return nullptr;
  const int i = hole - 1;
  if (IsCentreSlot(slot)) {
    // The centre mast stands at a single bolt-hole position.
    switch (kind) {
      case eKindHeight: return hole == 1 ? &d::CentreMastTopHeightAboveBolts_1 : nullptr;
      case eKindBack: return hole == 1 ? &d::CentreAntennaBackFromCuttingEdgeBolts_1 : nullptr;
      case eKindIn: return hole == 1 ? &d::CentreAntennaInFromBladeTip_1 : nullptr;
      case eKindLeanIn: return &d::CenterUW755LeanInFromBladeTip_n[i];
      case eKindLeanBack: return &d::CenterUW755LeanBack_n[i];
      default: return nullptr;
    }
  }
  const bool left = slot == 0;
  switch (kind) {
    case eKindHeight: return left ? &d::LeftMastTopHeightAboveBolts_n[i] : &d::RightMastTopHeightAboveBolts_n[i];
    case eKindBack:
      return left ? &d::LeftAntennaBackFromCuttingEdgeBolts_n[i] : &d::RightAntennaBackFromCuttingEdgeBolts_n[i];
    case eKindIn: return left ? &d::LeftAntennaInFromBladeTip_n[i] : &d::RightAntennaInFromBladeTip_n[i];
    case eKindLeanIn: return left ? &d::LeftUW755LeanInFromBladeTip_n[i] : &d::RightUW755LeanInFromBladeTip_n[i];
    case eKindLeanBack: return left ? &d::LeftUW755LeanBack_n[i] : &d::RightUW755LeanBack_n[i];
    default: return nullptr;
  }
}

// An unknown point counts as the mast top, with offset 0.
double CMastMeasurements::GetHeightPointOffset(int point) const {
  const auto found = m_offsets.find(point);
  return found == m_offsets.end() ? 0.0 : found->second;
}

void CMastMeasurements::Load() {
  m_facts = ReadMastMachineFacts();
  m_offsets.clear();
  m_offsets[0] = ReadDouble(ESection::eGPS, regid::GPS::MastTopToQYJOffset);
  m_offsets[1] = ReadDouble(ESection::eGPS, regid::GPS::MastTopToMeasureUpToolOffset);
  m_offsets[2] = 0.0;
  m_offsets[3] = GetGNSSAntennaMountOffset().z;
  m_offsets[4] = ReadDouble(ESection::eGPS, regid::GPS::MastTopToLurdoOffset);
  m_nFirstMastType = ReadByte(ESection::eDimensions, d::LeftMastType);
  m_nSecondMastType = ReadByte(ESection::eDimensions, d::RightMastType);
  const std::shared_ptr<const CMachine> machine = GetMachine();
  // Must be set before the loops below, because GetEntry uses it to choose between centre and side
  // entries.
  m_nMountingLocation =
      machine ? machine->m_nMastMountingLocation : ReadByte(ESection::eDimensions, d::MastMountingLocation);
  const int holes = m_facts.m_bSeveralBoltHoles ? kBoltHoles : 1;
  // Without several positions, hole 1 is the only one selected, whatever the settings say.
  for (int n = 1; n <= kBoltHoles; ++n)
    m_abSelected[n] =
        m_facts.m_bSeveralBoltHoles ? ReadBool(ESection::eDimensions, d::BoltHoleDefined_n[n - 1]) : n == 1;
  m_nHeightPoint = ReadByte(ESection::eDimensions, d::KJ205MeasureupMethod);
  const double offset = GetHeightPointOffset();
  for (int n = 1; n <= holes; ++n)
    for (int slot = 0; slot < 2; ++slot) {
      // A stored height below the mast top's 0 shows as 0; nothing is written until Save.
      double height = AddOrNoValue(ReadEntry(GetEntry(eKindHeight, slot, n)), offset);
      if (height != kNoValue && height < 0) height = 0;
      Set(eKindHeight, slot, n, height);
      // Relies on the kinds from eKindBack to eKindLeanBack being consecutive. Height is left out
      // because it alone carries the offset.
      for (int kind = eKindBack; kind <= eKindLeanBack; ++kind) Set(kind, slot, n, ReadEntry(GetEntry(kind, slot, n)));
    }
}

// With an offset of 0.25, a height of 1.75 is stored as 1.5 and loads as 1.75 again. Values of
// deselected holes are written too, so deselecting a hole does not erase its measurements.
void CMastMeasurements::Save() const {
  const int type = m_facts.m_nMachineType;
  int holes = 1;
  if (type == eGrader || type == eMillerPlaner) {
    if (m_facts.m_bSeveralBoltHoles) {
      for (int n = 1; n <= kBoltHoles; ++n)
        WriteBool(ESection::eDimensions, d::BoltHoleDefined_n[n - 1], m_abSelected[n]);
      holes = kBoltHoles;
    } else {
      // With a single position, the flags are rewritten so that only hole 1 is defined. Other
      // machine types leave these flags untouched.
      for (int n = 1; n <= kBoltHoles; ++n) WriteBool(ESection::eDimensions, d::BoltHoleDefined_n[n - 1], n == 1);
    }
  }
  WriteByte(ESection::eDimensions, d::KJ205MeasureupMethod, static_cast<BYTE>(m_nHeightPoint), eLogNever);
  const double offset = GetHeightPointOffset();
  for (int n = 1; n <= holes; ++n)
    for (int slot = 0; slot < 2; ++slot) {
      double height = Get(eKindHeight, slot, n);
      // The sentinel is tested first so that a missing height can't be clamped to 0 and pass for a
      // measurement.
      if (height != kNoValue && height < 0) height = 0;
      WriteEntry(GetEntry(eKindHeight, slot, n), SubtractOrNoValue(height, offset));
      for (int kind = eKindBack; kind <= eKindLeanBack; ++kind) WriteEntry(GetEntry(kind, slot, n), Get(kind, slot, n));
    }
}

// Compares only what matters for the current masts: deselected holes and slots with mast type 0
// are skipped, height is ignored for manual masts, and lean counts only for electric masts
// carrying a receiver or target. Editing a deselected hole therefore doesn't count as a change.
bool CMastMeasurements::Equals(const CMastMeasurements& other) const {
  if (m_nFirstMastType != other.m_nFirstMastType || m_nSecondMastType != other.m_nSecondMastType ||
      m_nHeightPoint != other.m_nHeightPoint)
    return false;
  for (int n = 1; n <= kBoltHoles; ++n) {
    if (m_abSelected[n] != other.m_abSelected[n]) return false;
    if (!m_abSelected[n]) continue;
    for (int slot = 0; slot < 2; ++slot) {
      const int type = GetMastType(slot);
      if (type == 0) continue;
      if (type != kManualMast && Differ(Get(eKindHeight, slot, n), other.Get(eKindHeight, slot, n))) return false;
      if (Differ(Get(eKindBack, slot, n), other.Get(eKindBack, slot, n))) return false;
      if (Differ(Get(eKindIn, slot, n), other.Get(eKindIn, slot, n))) return false;
      if (type == kElectricMast && m_facts.m_bMastCarriesReceiverOrTarget &&
          (Differ(Get(eKindLeanIn, slot, n), other.Get(eKindLeanIn, slot, n)) ||
           Differ(Get(eKindLeanBack, slot, n), other.Get(eKindLeanBack, slot, n))))
        return false;
    }
  }
  return true;
}

// Returns the required count, then the missing count. A fitted mast needs only eKindIn; one not
// fitted also needs height and back. With left fitted, right not, and only the right height
// missing, the result is {4, 1}. Lean values are never required.
std::pair<int, int> CMastMeasurements::CountMissing(int n) const {
  int required = 0;
  int missing = 0;
  auto need = [&](int kind, int slot) {
    ++required;
    if (Get(kind, slot, n) == kNoValue) ++missing;
  };
  for (int slot = 0; slot < 2; ++slot) {
    if (GetMastType(slot) == 0) continue;
    const bool fitted = slot == 0 ? m_facts.m_bLeftMastFitted : m_facts.m_bRightMastFitted;
    if (!fitted) {
      need(eKindHeight, slot);
      need(eKindBack, slot);
    }
    need(eKindIn, slot);
  }
  return {required, missing};
}

// Both flags can be true when the selected holes differ, and both are false when no hole is
// selected. A hole that requires nothing counts as complete.
std::pair<bool, bool> CMastMeasurements::GetHoleStates() const {
  bool complete = false;
  bool incomplete = false;
  for (int n = 1; n <= kBoltHoles; ++n) {
    if (!m_abSelected[n]) continue;
    if (CountMissing(n).second == 0)
      complete = true;
    else
      incomplete = true;
  }
  return {complete, incomplete};
}

int CMastMeasurements::NextPage(int page) const {
  if (page == 0) return m_facts.m_bSeveralBoltHoles ? 1 : 2;
  if (page == 2) {
    const auto [complete, incomplete] = GetHoleStates();
    // Tested first, so partly measured holes lead to page 4 as long as none is complete. With hole
    // 1 complete and hole 2 lacking a value, the next page is 5.
    if (!complete) return 4;
    return incomplete ? 5 : 3;
  }
  return page + 1;
}

}  // namespace dimensions
