/*
 * Writes a sink's setup warning as a single information-level trace line, with the sink's name in
 * brackets.
 */
#include "Kelvor/control/GNCDevicesDataSink.h"

#include "SharedLib/trace/Trace.h"

void WarnDataSinkSetup(const std::string& name, const char* what) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "System warning -- device handlers not correctly setup. (%s) %s", name.c_str(), what);
}
