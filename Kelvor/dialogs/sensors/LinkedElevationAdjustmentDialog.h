#pragma once
// "Linked Elevation Adjustment": on linked electric masts the operator raises (or, negative,
// lowers) the right side of the blade relative to the left by a small amount. OK adds the amount
// to the stored linked elevation adjustment, announces the change and asks the mast handler to
// move by the amount; no answer is awaited. The soft keys negate, step by 1 mm (0.01 ft in feet)
// or zero the amount within +-0.03 m. An untouched 0, Esc, or a machine without the setting
// changes and sends nothing. UI thread only.

#include <memory>

#include "devices/handlers/LiftRequests.h"
#include "settings/RegKey.h"
#include "settings/dialog/RegistryDoubleEntry.h"
#include "settings/registry/Registry.h"

namespace sensors {

using CLinkedAdjustmentEntry = UI::CDoubleAdjustmentEntryThatAllowsSetting<CRegistry, CRegEntryID>;

// The soft-key actions on the entry's amount.
enum ELinkedAdjustment { eLinkedNegate = 0, eLinkedAdd = 1, eLinkedSubtract = 2, eLinkedZero = 3 };

struct SLinkedElevationLayout {
  static constexpr unsigned kDialogId = 5414;
  static constexpr int kEdit = 3537;
  static constexpr int kUnits = 3536;
  static constexpr int kPicture = 3538;
  static constexpr unsigned kPictureBitmap = 5324;  // the blade from behind, its right side raised
  static constexpr unsigned kRangeText = 5426;
  static constexpr double kLimit = 0.03;  // metres either side
};

// The step of the add and subtract keys in metres for the distance units.
double LinkedElevationStep(int distanceUnits);
// Applies the action to the entry's amount, rounded to 5 decimals; a result outside the limits
// is not shown.
void AdjustLinkedElevation(CLinkedAdjustmentEntry& entry, ELinkedAdjustment kind, double step);

// Builds and runs the dialog on the program's registry.
void RunLinkedElevationAdjustmentDialog();

}  // namespace sensors
