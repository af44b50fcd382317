/*
 * Serves the thread's messages in bounded waits until a stop is requested; starting the client
 * just sets a flag and logs.
 */
#include "devices/corrections/NTRIPClientWorker.h"

#include "SharedLib/trace/Trace.h"

void CNTRIPClientWorker::ThreadBody() {
  while (!IsStopRequested()) WaitAndProcessMessages(1000);
}

void CNTRIPClientWorker::StartClient() {
  m_bClientStarted = true;
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo},
                      "CNTRIPClientWorker: not built yet - no corrections from an NTRIP caster");
}
