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

namespace guidance {

namespace {

// The increment of the Common\Navigation entry; 0 when it is missing or not a usable number.
double ReadIncrement(const CRegEntryID& entry) {
  const CKelvorRegKey* navigation = GetNavigationRegKey();
  const double value = navigation ? navigation->GetDouble(entry) : 0;
  return std::isfinite(value) && std::abs(value) < 1e308 ? value : 0;
}

bool WithinIndex(int index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

int ReadGradeUnits() { return ReadDisplayUnitsKey("Display.Units.Grade", 0); }

}  // namespace

bool StepDepthValue(double depth, int steps, double increment, double* out) {
  const double next = depth + steps * increment;
  if (!std::isfinite(next) || std::abs(next) > kDepthMemoryLimit) return false;
  *out = next;
  return true;
}

bool StepSlopeAngle(double angle, int steps, double increment, int gradeUnits, double* out) {
  const double next = gradeUnits == kGradeUnitsDegrees ? angle + steps * std::atan(increment)
                                                       : std::atan(std::tan(angle) + steps * increment);
  // Past a right angle the tangent turns over: such an angle is outside the limits too.
  if (!std::isfinite(next) || std::abs(next) >= M_PI / 2 || std::abs(std::tan(next)) > kSlopeMemoryRatioLimit)
    return false;
  *out = next;
  return true;
}

EMemoryStep StepDepthMemory(int steps) {
  const CVerticalGuidanceSettings guidance;
  std::vector<double> memories;
  guidance.GetDepthMemories(&memories);
  const int index = guidance.GetCurrentDepthMemoryIndex();
  const double increment = ReadIncrement(regid::Navigation::DepthMemoryAdjustmentIncrement);
  if (!WithinIndex(index, memories.size()) || increment == 0) return EMemoryStep::eNoMemory;
  double& memory = memories[static_cast<size_t>(index)];
  if (!StepDepthValue(memory, steps, increment, &memory)) return EMemoryStep::eOutOfLimits;
  {
    store::CChangeSet changes;
    guidance.SetDepthMemories(memories, &changes);
  }
  BackupKelvorRegistry();
  return EMemoryStep::eStored;
}

EMemoryStep StepSlopeMemory(int steps) {
  const CVerticalGuidanceSettings guidance;
  std::vector<double> memories;
  guidance.GetSlopeMemories(&memories);
  const int index = guidance.GetCurrentSlopeMemoryIndex();
  const double increment = ReadIncrement(regid::Navigation::SlopeMemoryAdjustmentIncrement);
  if (!WithinIndex(index, memories.size()) || increment == 0) return EMemoryStep::eNoMemory;
  double& memory = memories[static_cast<size_t>(index)];
  if (!StepSlopeAngle(memory, steps, increment, ReadGradeUnits(), &memory)) return EMemoryStep::eOutOfLimits;
  {
    store::CChangeSet changes;
    guidance.SetSlopeMemories(memories, &changes);
  }
  BackupKelvorRegistry();
  return EMemoryStep::eStored;
}

EMemoryStep StepDualSlopeMemory(int steps) {
  const CVerticalGuidanceSettings guidance;
  std::vector<std::pair<double, double>> memories;
  guidance.GetDualSlopeMemories(&memories);
  const int index = guidance.GetCurrentDualSlopeMemoryIndex();
  const double increment = ReadIncrement(regid::Navigation::SlopeMemoryAdjustmentIncrement);
  if (!WithinIndex(index, memories.size()) || increment == 0) return EMemoryStep::eNoMemory;
  double& grade = memories[static_cast<size_t>(index)].first;
  if (!StepSlopeAngle(grade, steps, increment, ReadGradeUnits(), &grade)) return EMemoryStep::eOutOfLimits;
  {
    store::CChangeSet changes;
    guidance.SetDualSlopeMemories(memories, &changes);
  }
  BackupKelvorRegistry();
  return EMemoryStep::eStored;
}

}  // namespace guidance
