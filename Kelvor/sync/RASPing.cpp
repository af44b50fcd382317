#include "Kelvor/sync/RASPing.h"

#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace RAS {
namespace {

const TraceHandle kLog{GetDefaultTraceCategory(), eTraceDebug};

}  // namespace

std::string PingStatusText(uint32_t status) {
  switch (status) {
    case 0: return "Success";
    case 11001: return "Buffer too small";
    case 11002: return "Destination network unreachable";
    case 11003: return "Destination host unreachable";
    case 11005: return "Destination port unreachable";
    case 11006: return "No resources";
    case 11007: return "Bad option";
    case 11008: return "Hardware error";
    case 11009: return "Packet too large";
    case 11010: return "Request timed out";
    case 11011: return "Bad request";
    case 11012: return "Bad route";
    default: return std::to_string(status);
  }
}

void CRASPingHandler::OnWaitHandleSignalled(int index) {
  m_link.ClearExtraWaitHandles();
  if (index != 0 || !m_result) return;
  const CPingResult result = *m_result;
  m_result.reset();
  if (result.m_dwReplies > 0) {
    m_link.SetState(kConnectedState, kNextCheckMs);
    m_dwLastActivity = GetCurrentTickCount();
    m_nFailures = 0;
    return;
  }
  ++m_nFailures;
  WriteTraceIfEnabled(kLog, "RAS: No Ping Response (%s)", PingStatusText(result.m_dwIPStatus).c_str());
  if (m_bKeepLink) {
    m_link.SetState(kConnectedState, kNextCheckMs);
  } else if (m_nFailures < kFailuresBeforeRedial) {
    m_link.SetState(kConnectedState, 0);
  } else {
    WriteTraceIfEnabled(kLog, "RAS: No Ping Response three times in a row. Reconnnecting...");
    m_link.SetState(kRedialState, kRedialWaitMs);
    m_nFailures = 0;
  }
}

}  // namespace RAS
