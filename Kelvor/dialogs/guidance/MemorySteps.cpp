/*
 * Moves the current depth, slope or dual slope memory by a number of increments and stores the
 * list again. The three Step...Memory functions read the list, its current index and the
 * increment, then hand them to StepCurrent with one function that steps a value and one that
 * stores the list. StepCurrent works on its own copy, so a refused step leaves the settings
 * untouched. StepDepthValue and StepSlopeAngle do the arithmetic and check the limits without
 * touching any settings.
 */
#include "Kelvor/dialogs/guidance/MemorySteps.h"

#include <cmath>
#include <utility>
#include <vector>

#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "settings/AppSettings.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/access/SettingsExport.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"

namespace guidance {

namespace {

// The increment of the Common\Navigation entry; 0 when it is missing or not a usable number.
double ReadIncrement(const CRegEntryID& entry) {
  const CKelvorRegKey* navigation = GetNavigationRegKey();
  const double value = navigation ? navigation->GetDouble(entry) : 0;
  // 1e308 stands for a value that was never set, so it becomes 0 here, as do infinities and NaN.
  // StepCurrent then reports eNoMemory.
  return std::isfinite(value) && std::abs(value) < 1e308 ? value : 0;
}

// False for every index of an empty list, so StepCurrent may subscript without a further test.
bool WithinIndex(int index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

int ReadGradeUnits() { return ReadDisplayUnitsKey("Display.Units.Grade", 0); }

}  // namespace

// The depth comes in by value and `out` is written last, so both may be the same variable, as in
// StepDepthMemory. The limit itself is allowed: 32999.99 + 0.01 passes, 33000 + 0.01 does not.
bool StepDepthValue(double depth, int steps, double increment, double* out) {
  const double next = depth + steps * increment;
  if (!std::isfinite(next) || std::abs(next) > kDepthMemoryLimit) return false;
  *out = next;
  return true;
}

bool StepSlopeAngle(double angle, int steps, double increment, int gradeUnits, double* out) {
  // In degrees, 10 degrees with an increment of tan(0.1 degree) gives 10.1 degrees. On the ratio,
  // 45 degrees with 0.01 gives atan(1.01), a grade of 101 %.
  const double next = gradeUnits == kGradeUnitsDegrees ? angle + steps * std::atan(increment)
                                                       : std::atan(std::tan(angle) + steps * increment);
  // Past a right angle the tangent turns over: such an angle is outside the limits too.
  if (!std::isfinite(next) || std::abs(next) >= M_PI / 2 || std::abs(std::tan(next)) > kSlopeMemoryRatioLimit)
    return false;
  *out = next;
  return true;
}

namespace {

// Steps the current memory of the list with `step` (false: beyond the limits) and stores the list
// with `store` in one change set, then backs the registry up.
template <typename T, typename Step, typename Store>
EMemoryStep StepCurrent(std::vector<T> memories, int index, double increment, Step step, Store store) {
  // Tested before the step, so an increment of 0 neither writes the list nor starts a backup.
  if (!WithinIndex(index, memories.size()) || increment == 0) return EMemoryStep::eNoMemory;
  if (!step(memories[static_cast<size_t>(index)], increment)) return EMemoryStep::eOutOfLimits;
  {
    // The inner block ends the change set before the backup starts, so the stepped list is stored
    // first.
    store::CChangeSet changes;
    store(memories, &changes);
  }
  BackupKelvorRegistry();
  return EMemoryStep::eStored;
}

}  // namespace

double ReadDepthMemoryIncrement() {
  // An increment too small for the decimals shown rounds to 0, and the step then reports
  // eNoMemory.
  return RoundToDisplayPrecision(ReadIncrement(regid::Navigation::DepthMemoryAdjustmentIncrement));
}

EMemoryStep StepDepthMemory(int steps) {
  const CVerticalGuidanceSettings guidance;
  std::vector<double> memories;
  guidance.GetDepthMemories(&memories);
  return StepCurrent(
      memories, guidance.GetCurrentDepthMemoryIndex(), ReadDepthMemoryIncrement(),
      [steps](double& depth, double increment) { return StepDepthValue(depth, steps, increment, &depth); },
      [&guidance](const std::vector<double>& list, store::CChangeSet* changes) {
        guidance.SetDepthMemories(list, changes);
      });
}

EMemoryStep StepSlopeMemory(int steps) {
  const CVerticalGuidanceSettings guidance;
  std::vector<double> memories;
  guidance.GetSlopeMemories(&memories);
  // Read once per step and captured by value, so the whole step uses one unit.
  const int units = ReadGradeUnits();
  return StepCurrent(
      memories, guidance.GetCurrentSlopeMemoryIndex(), ReadIncrement(regid::Navigation::SlopeMemoryAdjustmentIncrement),
      [steps, units](double& angle, double increment) {
        return StepSlopeAngle(angle, steps, increment, units, &angle);
      },
      [&guidance](const std::vector<double>& list, store::CChangeSet* changes) {
        guidance.SetSlopeMemories(list, changes);
      });
}

EMemoryStep StepDualSlopeMemory(int steps) {
  const CVerticalGuidanceSettings guidance;
  std::vector<std::pair<double, double>> memories;
  guidance.GetDualSlopeMemories(&memories);
  // The slope increment serves this memory too; there is no separate one for dual slopes.
  const int units = ReadGradeUnits();
  // The grade of the pair; its cross slope is not stepped.
  return StepCurrent(
      memories, guidance.GetCurrentDualSlopeMemoryIndex(),
      ReadIncrement(regid::Navigation::SlopeMemoryAdjustmentIncrement),
      [steps, units](std::pair<double, double>& pair, double increment) {
        return StepSlopeAngle(pair.first, steps, increment, units, &pair.first);
      },
      [&guidance](const std::vector<std::pair<double, double>>& list, store::CChangeSet* changes) {
        guidance.SetDualSlopeMemories(list, changes);
      });
}

}  // namespace guidance
