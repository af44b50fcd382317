#include "devices/proxy/ProxyThreadedSubscriber.h"

#include "SharedLib/trace/Trace.h"

void ReportProxySubscriberWithoutThread() {
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceError},
                      "Proxied subscriber made without its thread - its messages are never handled");
}
