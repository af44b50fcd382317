/*
 * Each opener builds its dialog on the stack, runs it modally and returns once it closes. The
 * caller's flag or the machine's boom type picks between variants of a screen, and the excavator
 * positions opener only writes a trace line.
 */
#include "Kelvor/dialogs/diagnostics/ArmDimensionsDiagnosticsDialog.h"
#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "Kelvor/dialogs/diagnostics/ExcavatorCANSensorDiagnosticsDialog.h"
#include "Kelvor/dialogs/diagnostics/MachineVectorDiagnosticsDialog.h"
#include "Kelvor/dialogs/diagnostics/OperatorQYJDiagnosticsDialog.h"
#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/trace/Trace.h"
#include "settings/schema/DisplayUnits.h"

namespace diagnostics {
namespace {
void NotBuilt(const char* name) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "%s: not built yet", name);
}
}  // namespace
// The distance units are read at each opening, so a change of units shows the next time the screen
// opens. The flag picks the dialog class, its caption and the second constructor argument, 1 with
// it and 0 without.
void RunTotalStationDiagnostics(bool qyj, CWnd* parent) {
  constexpr UINT kZWJCaption = 20069;
  CDistanceUnitsDescriptor distance;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &distance);
  if (qyj) {
    CKelvorOperatorQYJDiagnosticsDialog dialog(CKelvorOperatorQYJDiagnosticsDialog::kCaption, 1, distance, parent);
    dialog.DoModal();
  } else {
    COperatorQYJDiagnosticsDialog dialog(kZWJCaption, 0, distance, parent);
    dialog.DoModal();
  }
}
void RunExcavatorSensorDiagnostics(CWnd* parent) {
  CExcavatorCANSensorDiagnosticsDialog dialog(parent);
  dialog.DoModal();
}
void RunExcavatorPositionsDiagnostics(CWnd*) { NotBuilt("CExcavatorPositionsDiagnosticsDialog"); }
// The boom type is asked at each call, so the dialog fits the machine as configured now.
void RunArmLengthsDiagnostics(CWnd* parent) {
  if (IsExcavatorVABoom()) {
    CVABoomArmDimensionsDiagnosticsDialog dialog(parent);
    dialog.DoModal();
  } else {
    CArmDimensionsDiagnosticsDialog dialog(parent);
    dialog.DoModal();
  }
}
void RunMachineVectorDiagnostics(CWnd* parent) {
  CMachineVectorDiagnosticsDialog dialog(parent);
  dialog.DoModal();
}
}  // namespace diagnostics
