/*
 * Keeps the link pointer and both numbers as given; a repeated call replaces them.
 */
#include "devices/totalstation/TamsoBabbleAgent.h"

#include "SharedLib/trace/Trace.h"

void CTamsoBabbleAgent::Connect(int a, int b, void* link) {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "Connect: Started %d", a);
  m_nA = a;
  m_nB = b;
  m_pLink = link;
}
