#pragma once
// The part of the robotic total-station handler that its agents talk to: it waits for an agent,
// starts the first that is ready (the J1939 agent before the radio-link agent), follows the
// agent's start and stop, and hands every received function-call record to the handler of its
// current mode by the record's header. The modes' own work is attached by SetModeHandler; a
// record for a mode with no handler is logged and dropped. The target positions a mode decodes
// go out through the reading callback, to the position calculator or the blade control engine.
//
// It takes the first step of the requests it shares with its radio handler (radio settings, 18,
// and manual restart, 19): the request is taken and the second step handed to the radio handler
// (request update 2). The radio handler hands a manual restart's third step back (update 3), with
// which the instrument connection is closed, so that the agents are polled afresh.
//
// It answers the scratchpad transfer (request 22, target 0): while the instrument connection is
// open, the instrument session's fetch (attached by SetScratchpadFetch) brings the instrument's
// scratchpad, which goes out as a CTamsoScratchpadMessage before the response (0), so that a
// waiter that takes the response finds it; a failed fetch answers 1 and publishes nothing.
// Without an open connection or a fetch the request is answered 4 at once. One transfer at a
// time: a second request meanwhile is refused (1); request update 0 cancels the transfer (2).
//
// Runs on the I/O manager thread with its agents.

#include <functional>
#include <memory>
#include <string>

#include "SharedLib/numeric/Coord.h"
#include "devices/framework/DeviceHandlerBase.h"
#include "devices/framework/Request.h"
#include "devices/sensors/QYJSensorData.h"
#include "devices/totalstation/QXJAgent.h"
#include "devices/totalstation/QXJData.h"
#include "devices/totalstation/ScratchPad.h"
#include "settings/KeyID.h"

class CTamsoDeviceHandler : public CDeviceHandlerBase {
 public:
  static constexpr int32_t kSystemDevice = 8;
  enum EMode : int {
    eWaitingForAgent = 0,
    eStartingAgent = 1,              // an agent was told to start and has not opened yet
    eWaitingForInstrumentStart = 2,  // the agent's connection is open
    eModeCount = 3,
  };
  using ModeHandler = std::function<void(const SQXJHeader& header, const CQXJData& record)>;
  using DataCallback = std::function<void(const CQYJSensorData&)>;

  // The record a device set gives it: kind 8, version 1.92 build 6, no address, "QWKx65".
  static CDeviceHandlerConnectionInfo MakeConnectionInfo(int32_t requirement);

  // A handler of device kind 8 under that name.
  explicit CTamsoDeviceHandler(std::string name = "Tamso");
  explicit CTamsoDeviceHandler(const CDeviceHandlerConnectionInfo& info);
  ~CTamsoDeviceHandler() override;

  using CDeviceHandlerBase::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override;
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> update) override;

  // The agents it may start; either may be null. Neither is owned.
  void SetAgents(CQXJAgent* j1939Agent, CQXJAgent* radioAgent);
  void SetModeHandler(EMode mode, ModeHandler handler);
  // Where the target's readings go; an empty callback drops them.
  void SetDataCallback(DataCallback callback) { m_dataCallback = std::move(callback); }
  // A mode hands each reading it decoded to the callback.
  void DeliverReading(const CQYJSensorData& reading) const {
    if (m_dataCallback) m_dataCallback(reading);
  }

  // While waiting for an agent: the first agent ready to start becomes the active agent and is
  // started. Nothing in the other modes.
  void PollAgents();
  void OnAgentStarted();
  void OnAgentStopped();
  void HandleQXJData(CQXJData record);

  // The instrument session's side of a scratchpad transfer: asked to fetch, it calls `done` once,
  // on the I/O manager thread, with the scratchpad the instrument sent, or null when the
  // transfer failed. A `done` called after the handler has gone, or after the transfer was
  // cancelled or answered by its time-out, is dropped.
  using ScratchpadDone = std::function<void(std::shared_ptr<const CScratchPad>)>;
  using ScratchpadFetch = std::function<void(ScratchpadDone done)>;
  void SetScratchpadFetch(ScratchpadFetch fetch) { m_scratchpadFetch = std::move(fetch); }
  bool IsScratchpadTransferPending() const { return m_pScratchpadRequest != nullptr; }

  // The mast's direction, with which the prism's position is corrected to the mast.
  void SetMastUnitVector(const C3DCoord& mast) { m_mastUnitVector = mast; }
  const C3DCoord& GetMastUnitVector() const { return m_mastUnitVector; }
  // From the radio handler: whether its module has channel control.
  void OnRadioChannelControl(bool control) { m_bRadioChannelControl = control; }
  bool HasRadioChannelControl() const { return m_bRadioChannelControl; }
  // From the radio handler's site network: whether two or more stations are registered.
  void OnRadioNetworkAvailable(bool available) { m_bRadioNetworkAvailable = available; }
  bool IsRadioNetworkAvailable() const { return m_bRadioNetworkAvailable; }
  // The machine target's identity setting (the target handler's), which the instrument tracks;
  // not owned, null when there is no target handler.
  void SetTargetIdKey(const store::CKeyIDint<unsigned char>* key) { m_pTargetIdKey = key; }
  const store::CKeyIDint<unsigned char>* GetTargetIdKey() const { return m_pTargetIdKey; }

  // The instrument session's side of a target search: the instrument searches for the target of
  // that ID within the radius (metres), about the expected position when one is given, and then
  // tracks it; true when the instrument took the search.
  using TargetSearchCommand = std::function<bool(unsigned char targetId, double radius, const C3DCoord* expected)>;
  void SetTargetSearchCommand(TargetSearchCommand command) { m_targetSearchCommand = std::move(command); }
  // Asks the instrument to search for and track the target whose ID the setting holds. True only
  // when the instrument connection is open and the instrument session took the search; the
  // setting is then the tracked target's (GetTargetIdKey). Refused (false, the tracked target
  // unchanged) otherwise, so a machine never believes the instrument follows a target it does not.
  bool SearchForTarget(const store::CKeyIDint<unsigned char>& targetIdKey, double radius, const C3DCoord* expected);

  // The two search settings a machine's sensor set writes (the kerb-and-gutter set: 3.0 and 1.0):
  // the search radius and the search limit, in metres, for the instrument session's target
  // searches, which this build does not carry; 1e308 until written.
  void SetSearchSettings(double radius, double limit) {
    m_dSearchRadius = radius;
    m_dSearchLimit = limit;
  }
  double GetSearchRadius() const { return m_dSearchRadius; }
  double GetSearchLimit() const { return m_dSearchLimit; }

  EMode GetMode() const { return m_eMode; }
  CQXJAgent* GetActiveAgent() const { return m_pActiveAgent; }
  CQXJAgent* GetJ1939Agent() const { return m_pJ1939Agent; }
  CQXJAgent* GetRadioAgent() const { return m_pRadioAgent; }
  const std::shared_ptr<const CRequest>& GetSharedRequest() const { return m_pSharedRequest; }

 private:
  void TakeScratchpadRequest(const std::shared_ptr<const CRequest>& request);
  void OnScratchpadFetched(unsigned transfer, std::shared_ptr<const CScratchPad> scratchPad);

  C3DCoord m_mastUnitVector{0, 0, 1};
  double m_dSearchRadius = 1e308;
  double m_dSearchLimit = 1e308;
  ScratchpadFetch m_scratchpadFetch;
  TargetSearchCommand m_targetSearchCommand;
  std::shared_ptr<const CRequest> m_pScratchpadRequest;  // the transfer in progress
  unsigned m_nScratchpadTransfer = 0;                    // counts transfers, so a stale answer is known
  std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
  bool m_bRadioChannelControl = false;
  bool m_bRadioNetworkAvailable = false;
  const store::CKeyIDint<unsigned char>* m_pTargetIdKey = nullptr;
  std::shared_ptr<const CRequest> m_pSharedRequest;  // a request whose later step is still due
  CQXJAgent* m_pJ1939Agent = nullptr;
  CQXJAgent* m_pRadioAgent = nullptr;
  CQXJAgent* m_pActiveAgent = nullptr;
  EMode m_eMode = eWaitingForAgent;
  ModeHandler m_modeHandlers[eModeCount];
  DataCallback m_dataCallback;
};
