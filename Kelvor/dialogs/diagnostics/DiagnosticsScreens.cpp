#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "SharedLib/trace/Trace.h"

namespace diagnostics {
namespace {
void NotBuilt(const char* name) { WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "%s: not built yet", name); }
}  // namespace
void RunTotalStationDiagnostics(bool, CWnd*) { NotBuilt("COperatorQYJDiagnosticsDialog"); }
void RunExcavatorSensorDiagnostics(CWnd*) { NotBuilt("CExcavatorCANSensorDiagnosticsDialog"); }
void RunExcavatorPositionsDiagnostics(CWnd*) { NotBuilt("CExcavatorPositionsDiagnosticsDialog"); }
void RunArmLengthsDiagnostics(CWnd*) { NotBuilt("CArmDimensionsDiagnosticsDialog"); }
void RunMachineVectorDiagnostics(CWnd*) { NotBuilt("CMachineVectorDiagnosticsDialog"); }
}  // namespace diagnostics
