#pragma once
// Test support: the memory increments and the grade units the memory steps and dialogs read.
// Header-only.

#include <gtest/gtest.h>

#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace guidance::testing {

inline void SetMemoryIncrements(double depth, double slope) {
  GetNavigationRegKey()->SetDouble(regid::Navigation::DepthMemoryAdjustmentIncrement, depth, eLogNever);
  GetNavigationRegKey()->SetDouble(regid::Navigation::SlopeMemoryAdjustmentIncrement, slope, eLogNever);
}

// A change of the grade units puts the slope increment to its default: set the units first.
inline void SetGradeUnits(int units) {
  store::CKeyID<int> key;
  ASSERT_TRUE(key.Find(store::GetAppSettings(), "Display.Units.Grade"));
  store::CChangeSet changes;
  key.SetValue(units, &changes);
}

}  // namespace guidance::testing
