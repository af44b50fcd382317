#pragma once
// The openers of the sensor and mast tools by the names the set-up menu and the run-screen keys
// ask for: "CGPSDialog" (the GPS accuracy modes), "CMeasureModeDialog", "CDipReductionDialogImpl",
// "CBladeOnGroundAdjustDialog", "CElevationOffsetDlg",
// "CLinkedElectricMastAdjustmentDialog" and "Lift elevation offset dialog" (the linked elevation
// adjustment). UI thread only.

#include <functional>
#include <string>

#include "host/win/WinTypes.h"

namespace sensors {

// Runs the tool of that name modally and answers true with its result; false for other names.
// positionLost: the main window's position-lost display state, for measure mode.
bool RunSensorToolDialog(const std::string& name, INT_PTR* result,
                         const std::function<void(bool)>& positionLost = nullptr);

}  // namespace sensors
