/*
 * Holds one process-wide symbol factory, which registration replaces and each creation request
 * calls.
 */
#include "Kelvor/runscreen/MachineSymbolArtist.h"

#include "SharedLib/trace/Trace.h"

namespace {

// A function-local static is constructed on first use, so the factory object exists whichever
// caller comes first.
MachineSymbolFactory& Factory() {
  static MachineSymbolFactory factory;
  return factory;
}

}  // namespace

void SetMachineSymbolFactory(MachineSymbolFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<CMachineSymbolArtist> CreateMachineSymbolArtist(CCanvasUnion* canvas, TraceCategory* trace) {
  if (!Factory()) {
    WriteCategoryTrace(trace, eTraceWarning, "Machine symbol: no factory registered - none drawn");
    return nullptr;
  }
  return Factory()(canvas, trace);
}
