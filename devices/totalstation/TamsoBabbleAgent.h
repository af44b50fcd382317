#pragma once
// CTamsoBabbleAgent: the total station's agent over the radio's babble link. The device assembly
// makes one per total station and hands it the first babble link the total-station radio reports
// (Connect); later links are not taken. Carrying function-call records over the link is not part
// of this build: the agent never reports itself ready, so the total station keeps to its J1939
// agent.
//
// The paving program knows the same agent as CQXJOnQYXAgent, named "QXJOnQYXAgent".
//
// I/O manager thread only.

#include <string>
#include <utility>

#include "devices/totalstation/QXJAgent.h"

class CTamsoDeviceHandler;

class CTamsoBabbleAgent final : public CQXJAgent {
 public:
  explicit CTamsoBabbleAgent(CTamsoDeviceHandler* totalStation, std::string name = {})
      : m_pTotalStation(totalStation), m_strName(std::move(name)) {}
  virtual ~CTamsoBabbleAgent() = default;

  // Logs "Connect: Started %d" with a and takes the link (not owned).
  void Connect(int a, int b, void* link);
  bool HasLink() const { return m_pLink != nullptr; }
  void* GetLink() const { return m_pLink; }
  int GetLinkArgument(int index) const { return index == 0 ? m_nA : m_nB; }
  CTamsoDeviceHandler* GetTotalStation() const { return m_pTotalStation; }
  const std::string& GetName() const { return m_strName; }

  void Detach() override { m_pTotalStation = nullptr; }
  void SendQXJData(uint32_t, const uint8_t*) override {}
  bool IsReadyToStart() override { return false; }
  void Start() override {}
  void Stop() override {}

 private:
  CTamsoDeviceHandler* m_pTotalStation;
  std::string m_strName;
  void* m_pLink = nullptr;
  int m_nA = 0;
  int m_nB = 0;
};

using CQXJOnQYXAgent = CTamsoBabbleAgent;
