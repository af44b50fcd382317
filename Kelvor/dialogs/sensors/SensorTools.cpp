/*
 * Turns a tool's name into a running modal dialog. The matching branch either builds the dialog
 * for the length of the call or hands over to the tool's own run function, and the dialog's end
 * code leaves through the optional result pointer.
 */
#include "Kelvor/dialogs/sensors/SensorTools.h"

#include "Kelvor/dialogs/sensors/BladeOnGroundAdjustDialog.h"
#include "Kelvor/dialogs/sensors/DipReductionDialog.h"
#include "Kelvor/dialogs/sensors/ElevationOffsetDialog.h"
#include "Kelvor/dialogs/sensors/GPSDialog.h"
#include "Kelvor/dialogs/sensors/LinkedElevationAdjustmentDialog.h"
#include "Kelvor/dialogs/sensors/MeasureModeDialog.h"
#include "host/user/WinUser.h"

namespace sensors {

bool RunSensorToolDialog(const std::string& name, INT_PTR* result, const std::function<void(bool)>& positionLost) {
  // The linked elevation tool gives back no code, so this IDOK stands as its result.
  INT_PTR ran = IDOK;
  if (name == "CMeasureModeDialog") {
    MeasureModeDialog::CMeasureModeDialog dialog(positionLost);
    ran = dialog.DoModal();
  } else if (name == "CDipReductionDialogImpl") {
    ran = RunDipReductionDialog();
  } else if (name == "CBladeOnGroundAdjustDialog") {
    CBladeOnGroundAdjustDialog dialog(nullptr);
    ran = dialog.DoModal();
  } else if (name == "CElevationOffsetDlg") {
    CElevationOffsetDlg dialog(nullptr);
    ran = dialog.DoModal();
  } else if (name == "CGPSDialog") {
    CGPSDialog dialog(nullptr);
    ran = dialog.DoModal();
  } else if (name == "CLinkedElectricMastAdjustmentDialog" || name == "Lift elevation offset dialog") {
    RunLinkedElevationAdjustmentDialog();
  } else {
    // An unmatched name leaves *result unwritten, so look at the return value first.
    return false;
  }
  if (result) *result = ran;
  return true;
}

}  // namespace sensors
