#include "devices/totalstation/TamsoDeviceHandler.h"

#include "SharedLib/trace/Trace.h"

namespace {

const TraceHandle kDebug{GetDefaultTraceCategory(), eTraceDebug};
const TraceHandle kInfo{GetDefaultTraceCategory(), eTraceInfo};

const char* ModeName(CTamsoDeviceHandler::EMode mode) {
  switch (mode) {
    case CTamsoDeviceHandler::eWaitingForAgent: return "waiting for an agent";
    case CTamsoDeviceHandler::eStartingAgent: return "starting the agent";
    case CTamsoDeviceHandler::eWaitingForInstrumentStart: return "waiting for the instrument";
    case CTamsoDeviceHandler::eModeCount: break;
  }
  return "?";
}

}  // namespace

CTamsoDeviceHandler::CTamsoDeviceHandler(std::string name) : m_strName(std::move(name)) {}

void CTamsoDeviceHandler::SetAgents(CQXJAgent* j1939Agent, CQXJAgent* radioAgent) {
  m_pJ1939Agent = j1939Agent;
  m_pRadioAgent = radioAgent;
}

void CTamsoDeviceHandler::SetModeHandler(EMode mode, ModeHandler handler) {
  if (mode >= eWaitingForAgent && mode < eModeCount) m_modeHandlers[mode] = std::move(handler);
}

void CTamsoDeviceHandler::PollAgents() {
  if (m_eMode != eWaitingForAgent) return;
  for (CQXJAgent* agent : {m_pJ1939Agent, m_pRadioAgent}) {
    if (!agent || !agent->IsReadyToStart()) continue;
    m_pActiveAgent = agent;
    m_eMode = eStartingAgent;
    WriteTraceIfEnabled(kInfo, "%s: starting the %s agent", m_strName.c_str(),
                        agent == m_pJ1939Agent ? "J1939" : "radio");
    agent->Start();
    return;
  }
}

void CTamsoDeviceHandler::OnAgentStarted() {
  WriteTraceIfEnabled(kInfo, "%s: agent started", m_strName.c_str());
  m_eMode = eWaitingForInstrumentStart;
}

void CTamsoDeviceHandler::OnAgentStopped() {
  WriteTraceIfEnabled(kInfo, "%s: agent stopped", m_strName.c_str());
  m_pActiveAgent = nullptr;
  m_eMode = eWaitingForAgent;
}

void CTamsoDeviceHandler::HandleQXJData(CQXJData record) {
  if (!record.HasHeader()) {
    WriteTraceIfEnabled(kInfo, "%s: function-call record of %u bytes has no header, dropped", m_strName.c_str(),
                        record.GetLength());
    return;
  }
  const SQXJHeader header = record.GetHeader();
  const ModeHandler& handler = m_modeHandlers[m_eMode];
  if (!handler) {
    WriteTraceIfEnabled(kDebug, "%s: record type %d, handle %d, message %d not handled while %s", m_strName.c_str(),
                        header.m_bType, header.m_bHandle, header.m_wMessageId, ModeName(m_eMode));
    return;
  }
  handler(header, record);
}
