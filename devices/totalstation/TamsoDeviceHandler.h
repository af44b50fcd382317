#pragma once
// The part of the robotic total-station handler that its agents talk to: it waits for an agent,
// starts the first that is ready (the J1939 agent before the radio-link agent), follows the
// agent's start and stop, and hands every received function-call record to the handler of its
// current mode by the record's header. The modes' own work is attached by SetModeHandler; a
// record for a mode with no handler is logged and dropped.
//
// Runs on the I/O manager thread with its agents.

#include <functional>
#include <string>

#include "devices/totalstation/QXJAgent.h"
#include "devices/totalstation/QXJData.h"

class CTamsoDeviceHandler {
 public:
  enum EMode : int {
    eWaitingForAgent = 0,
    eStartingAgent = 1,              // an agent was told to start and has not opened yet
    eWaitingForInstrumentStart = 2,  // the agent's connection is open
    eModeCount = 3,
  };
  using ModeHandler = std::function<void(const SQXJHeader& header, const CQXJData& record)>;

  explicit CTamsoDeviceHandler(std::string name = "Tamso");

  // The agents it may start; either may be null. Neither is owned.
  void SetAgents(CQXJAgent* j1939Agent, CQXJAgent* radioAgent);
  void SetModeHandler(EMode mode, ModeHandler handler);

  // While waiting for an agent: the first agent ready to start becomes the active agent and is
  // started. Nothing in the other modes.
  void PollAgents();
  void OnAgentStarted();
  void OnAgentStopped();
  void HandleQXJData(CQXJData record);

  EMode GetMode() const { return m_eMode; }
  CQXJAgent* GetActiveAgent() const { return m_pActiveAgent; }
  const std::string& GetName() const { return m_strName; }

 private:
  std::string m_strName;
  CQXJAgent* m_pJ1939Agent = nullptr;
  CQXJAgent* m_pRadioAgent = nullptr;
  CQXJAgent* m_pActiveAgent = nullptr;
  EMode m_eMode = eWaitingForAgent;
  ModeHandler m_modeHandlers[eModeCount];
};
