#pragma once
// CQYJSerialDeviceHandler: a robotic tracking total station reached through a pair of radio
// modems on a serial line (9600 baud, 8N1). The handler escapes the machine radio into command
// mode ("+++"), sets it up with AT commands and connects it to the instrument's radio, starts the
// instrument tracking with "PV," commands, turns every 15-byte measurement packet into the
// target's position, keeps the tracking state for the UI, narrows and widens the instrument's
// search window and serves the total-station requests (kinds 15 to 20 and 33).
//
// Commands are worked one at a time from the front of a queue: each waits for its reply (or two),
// is sent again while attempts remain, and a failure ends in state 36 (instrument radio) or 2
// (machine radio) and a manual restart. A silent link escapes the radio again once the phase
// deadline has passed.
//
// Threads: everything runs on the I/O manager thread except the receive thread
// (CQYJSerialWorker, "QYJSerialWorker"), which reads the port, cuts the stream into packets,
// passes them in 16-byte chunks through a 60-entry queue and signals
// "IOManager_DeviceDataReceived". The handler joins the chunks on every heartbeat.
//
// Positions: once the machine's position calculator has connected to the handler (it takes the
// CAN total station's role then), every target reading goes to the calculator, its status code
// translated from the tracking state into the calculators' positioning code (13 tracking, 12 at
// the bench); otherwise to the position hook or the bus.
//
// Teardown: the receive thread is told to stop; when it does not end within 1000 ms the port is
// unblocked and the thread is waited for before the port and the queue go.

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Kelvor/extras/GPSBytePort.h"
#include "Kelvor/extras/SimulatedSerialOutput.h"
#include "Kelvor/extras/StreamRecording.h"
#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/position/TrainingModeJumpPosition.h"
#include "SharedLib/threads/WorkerThread.h"
#include "ShellLib/TrainingModeQueue.h"
#include "devices/framework/DeviceHandlerDEPRECATED.h"
#include "devices/handlers/QYJInfo.h"
#include "devices/handlers/QYJPacketizer.h"
#include "devices/handlers/QYJParameterResponse.h"
#include "devices/handlers/QYJSearchWindow.h"
#include "devices/iomanager/SerialHandlerFactory.h"
#include "devices/iomanager/SerialPositionSource.h"
#include "devices/sensors/QYJSensorData.h"

namespace extras {

// Tracking states the handler uses (codes of the shared tracking-state enumeration).
enum EQYJSerialState : int {
  eQYJStateNone = 0,
  eQYJStateUnknown = 1,
  eQYJStateNoMachineRadio = 2,
  eQYJStateNoQYJRadio = 36,
  eQYJStateReadyToStartQYJ = 42,
  eQYJStateQYJBatteryLow = 47,
  eQYJStateTargetNotFound = 48,
  eQYJStateTargetNotTracking = 49,
  eQYJStateAutoSearch = 50,
  eQYJStateTrackingOK = 51,
  eQYJStateBench = 52,
};

// Radio states.
enum EQYJRadioState : int { eQYJRadioNotConfigured = 0, eQYJRadioConfigured = 4, eQYJRadioFailed = 5 };

// The settings the handler reads (the store's defaults).
struct SQYJSerialSettings {
  int m_nSimulationMode = 0;  // 0 none, 1 training, 2 simulated, 3 demonstration
  int m_nNetworkNumber = 0;
  bool m_bAutoSearch = true;
  double m_dWindowWidth = 40;   // SearchWindowWidth, metres at the target
  double m_dWindowHeight = 40;  // SearchWindowHeight
  CQYJSearchWindow m_full;      // FullSearchWindow*, radians
  CQYJSearchWindow m_last;      // LastSearchWindow*
  DWORD m_dwModifiedWindowTimeoutMs = 120000;
  DWORD m_dwBacksightTimeoutMs = 1800000;
  double m_dBenchHeightAdjustment = 1e308;  // metres; 1e308 none
  // The station's targets stand in for the CAN station's in the machine position calculator.
  // Read as true only for a stream the program plays itself (the simulated and demonstration
  // modes): on a live machine the configuration does not tell a serial station from the CAN
  // one, so the CAN station keeps the role and the serial station's targets go to its hook.
  bool m_bTakesPositioningRole = false;
  // The storage card's data folder (a host path) that stream recordings go to; it counts as
  // inserted while it exists.
  std::string m_strDataFolder;
};

// What the handler tells the program; an empty hook publishes on the bus (positions, info) or
// does nothing (windows).
struct SQYJSerialHooks {
  std::function<void(const CQYJSensorData&)> position;
  std::function<void(const CQYJInfo&, int radioState)> info;
  // The instrument reported a new full window (written to FullSearchWindow*).
  std::function<void(const CQYJSearchWindow&)> fullWindow;
  // At destruction: the last window sent (written to LastSearchWindow*).
  std::function<void(const CQYJSearchWindow&)> lastWindow;
  // GPSRecordingOn; and its switching off (written false, application event 9).
  std::function<bool()> recordingOn;
  std::function<void()> recordingOff;
};

// One piece of a packet as the receive thread passes it on.
struct SQYJChunk {
  BYTE m_abBytes[16] = {};
  BYTE m_bLength = 0;
  BYTE m_bChunksToCome = 0;
  DWORD m_dwTick = 0;
};

class CQYJSerialWorker : public CWorkerThread {
 public:
  static constexpr size_t kReadChunk = 256;

  CQYJSerialWorker(CGPSBytePort& port, training::CTrainingModeQueue<SQYJChunk>& chunks);
  ~CQYJSerialWorker() override;
  std::string GetThreadName() const override { return "QYJSerialWorker"; }
  DWORD GetThreadNumber() const override { return 62; }
  DWORD ThreadFunction() override;
  // One pass without the wait: the bytes read.
  size_t ReadOnce();

 private:
  CGPSBytePort& m_port;
  training::CTrainingModeQueue<SQYJChunk>& m_chunks;
  CQYJPacketizer m_packetizer;
  HANDLE m_hDataEvent = nullptr;
};

// One command to the radio or the instrument, with the replies it waits for.
struct SQYJSerialCommand {
  enum EStatus : int { eWaitDelay = 0, eSending = 1, eWaitReply1 = 2, eWaitReply2 = 3, eDone = 4, eFailed = 5 };

  std::string m_strText;  // without the end byte 0x04
  int m_nAttempts = 2;
  std::string m_strReply1;
  DWORD m_dwTimeout1 = 3000;
  std::string m_strReply2;
  DWORD m_dwTimeout2 = 0;
  DWORD m_dwDelay = 0;
  bool m_bEscape = false;
  bool m_bStop = false;

  int m_nStatus = eWaitDelay;
  int m_nSent = 0;
  bool m_bHead = false;
  DWORD m_dwSince = 0;
  DWORD m_dwDeadline = 0;
};

// The calculators' positioning code of a tracking state (compensator 3: a fault).
int QYJSerialPositioningCode(int trackingState, int compensator, bool noData);

class CQYJSerialDeviceHandler : public CDeviceHandlerDEPRECATED, public CSerialPositionSource {
 public:
  enum ERequestKind : LONG {
    eRequestSearchFull = 15,
    eRequestSearchAround = 16,
    eRequestStart = 17,
    eRequestHangUp = 18,
    eRequestAimAtLast = 19,
    eRequestResearch = 20,
    eRequestAverage = 33,
  };
  static constexpr DWORD kWorkerDieMs = 1000;
  static constexpr DWORD kOutputIncrementMs = 167;
  static constexpr double kMeasurementRate = 6;

  // Takes the port (null: no port, as in the simulation modes without their simulated port);
  // startWorker false leaves the receive thread unstarted (PumpPort reads).
  CQYJSerialDeviceHandler(std::unique_ptr<CGPSBytePort> port, const SQYJSerialSettings& settings, SQYJSerialHooks hooks,
                          bool startWorker = true);
  ~CQYJSerialDeviceHandler() override;

  void CheckConnection(DWORD tick) override;
  int OnHandleRequest(const std::shared_ptr<const CRequest>& request) override;
  bool IsRequestComplete(DWORD tick) override;
  bool IsRequestTimeoutEnabled(DWORD tick) override;
  void OnManualRestart(DWORD tick) override;
  void DoPeriodicProcessing(DWORD tick) override;
  void OnNoDataTimeout(DWORD tick) override;

  EKind GetPositionSourceKind() const override { return EKind::eTotalStation; }
  bool TakesPositioningRole() const override { return m_settings.m_bTakesPositioningRole; }
  void ConnectTotalStationSink(CTotalStationSink sink) override { m_stationSink = std::move(sink); }

  // Device-command events: 8 and 9 follow GPSRecordingOn (value: the record number), 14 auto
  // search on or off (given), 18 the bench height (given).
  void OnDeviceCommand(int code, double value);
  // The framework's notification: code 2 (the storage card is about to go) switches recording
  // off.
  void OnFrameworkNotification(int code) override;
  // An application event: 80 asks for a manual restart; every event also goes to the port.
  void OnApplicationEvent(int code, unsigned parameter = 0);
  // The backsight state of the published information; state 4 is cleared (to 0) once it has
  // stood for BacksightTimeoutInSeconds. For tests: no instrument reply sets it, so the program
  // keeps state 0.
  void SetBacksightState(int state, DWORD tick);
  bool IsRecording() const { return m_pRecord != nullptr; }
  // Joins the chunks the receive thread passed on and handles every packet.
  void ProcessReceivedData(DWORD tick);
  // Reads the port once on the caller's thread (no receive thread): the bytes read.
  size_t PumpPort() { return m_pWorker && !m_bWorkerStarted ? m_pWorker->ReadOnce() : 0; }
  // Handles one packet as received (tests and benchmarks without a port).
  void HandlePacket(const BYTE* bytes, int length, DWORD tick);

  int GetState() const { return m_nState; }
  int GetPhase() const { return m_nPhase; }
  int GetRadioState() const { return m_nRadioState; }
  int GetCompensatorState() const { return m_nCompensator; }
  const CQYJInfo& GetInfo() const { return m_info; }
  const CQYJSearchWindow& GetCurrentWindow() const { return m_current; }
  const CQYJSearchWindow& GetLastWindowSent() const { return m_lastSent; }
  DWORD GetOutputTime() const { return m_dwOutputTime; }
  // The texts of the queued commands, the one in progress first.
  std::vector<std::string> QueuedCommands() const;

  // Sets the tracking state as every path does (the rules of the start-up and the search).
  void SetTrackingState(int state, DWORD tick);
  // Makes the search window of the type (0 automatic, 1 around the last position, 2 full) and
  // queues it when it differs from the one sent before.
  void SendSearchWindow(int type, DWORD tick);
  // Sets the last measurement (radians, metres) as a packet would (tests).
  void SetLastMeasurementForTesting(double horizontal, double zenith, double distance);

 private:
  void SwitchRecordingOff();
  void Record(const BYTE* bytes, size_t length, DWORD tick);
  void Queue(SQYJSerialCommand command) { m_queue.push_back(std::move(command)); }
  void QueueStartUp(DWORD tick);
  void QueueStop();
  void QueueAim();
  void QueueStartTracking();
  void QueueStatusQuery();
  void QueueHangUp(DWORD atStartUp);
  void QueueEscape(DWORD tick);
  void ProcessCommands(DWORD tick, const std::string* reply);
  bool MatchesReply1(const SQYJSerialCommand& command, const std::string& reply) const;
  bool MatchesReply2(const SQYJSerialCommand& command, const std::string& reply) const;
  void CompleteHead(DWORD tick, const std::string& reply);
  void FailHead(DWORD tick);
  bool Write(const std::string& text);
  void HandleMeasurement(const BYTE* bytes, int length, DWORD tick);
  void HandleText(const std::string& text, DWORD tick);
  void HandleInstrumentStatus(int code, DWORD tick);
  void CompensatorFault(DWORD tick);
  void NotTracking(DWORD tick, const char* format, int status);
  void Publish(const CQYJSensorData& data);
  void PublishEmpty(DWORD tick);
  void PublishInfo(DWORD tick);
  bool IsHead(const char* text) const { return !m_queue.empty() && m_queue.front().m_strText == text; }
  LONG RequestKind() const { return m_pCurrentRequest ? m_pCurrentRequest->GetType() : 0; }
  bool IsSimulated() const { return m_settings.m_nSimulationMode >= 1 && m_settings.m_nSimulationMode <= 3; }

  std::unique_ptr<CGPSBytePort> m_pPort;
  training::CTrainingModeQueue<SQYJChunk> m_chunks;
  std::unique_ptr<CQYJSerialWorker> m_pWorker;
  bool m_bWorkerStarted = false;
  SQYJSerialSettings m_settings;
  SQYJSerialHooks m_hooks;
  CTotalStationSink m_stationSink;
  std::string m_strJoined;

  std::deque<SQYJSerialCommand> m_queue;
  CQYJInfo m_info;
  CQYJParameterResponse m_params;
  int m_nState = eQYJStateNone;
  int m_nRadioState = eQYJRadioNotConfigured;
  int m_nCompensator = 1;
  int m_nInstrumentStatus = 0;
  int m_nPhase = 0;
  DWORD m_dwPhaseDeadline;
  bool m_bStartPending = false;
  bool m_bStartUpRun = false;
  bool m_bStartUpConnected = false;  // the start-up ran and no window has completed since
  bool m_bReplyFlag = false;
  bool m_bCompensatorReply = false;
  bool m_bLockSeen = false;
  DWORD m_dwBacksightTick = 0;  // when the backsight state was last set
  DWORD m_dwLockTick = 0;
  bool m_bValidSeen = false;
  DWORD m_dwLastValidTick;
  DWORD m_dwLastPositionTick;
  DWORD m_dwLastTrackCommandTick;
  DWORD m_dwLastStatusQueryTick;
  bool m_bStatusQueried = false;
  DWORD m_dwLastInfoTick;
  DWORD m_dwOutputTime = 0;
  int m_nMissed = 0;
  double m_dHorizontal = 1e308;
  double m_dZenith = 1e308;
  double m_dDistance = 1e308;
  CQYJSearchWindow m_current;
  CQYJSearchWindow m_lastSent;
  CQYJSearchWindow m_reported;
  bool m_bReportedPending = false;
  std::string m_strIdentReply;  // the last reply that carried label 2
  std::unique_ptr<FILE, int (*)(FILE*)> m_pRecord{nullptr, &std::fclose};
  // Averaging (request 33).
  double m_adSum[3] = {0, 0, 0};
  int m_nAveraged = 0;
  DWORD m_dwAverageEnd = 0;
};

// The simulated total station of the simulation modes as the handler's port: it hands the
// station's bytes to the receive thread and takes what the handler sends without an answer (the
// handler counts every command as done in these modes). The generator is stepped on the receive
// thread; jumps and the operator's keys reach it under the port's lock.
class CSimulatedTotalStationPort : public CSimulatedBytePort {
 public:
  explicit CSimulatedTotalStationPort(std::unique_ptr<training::CPositionGenerator> generator);
  size_t Read(BYTE* buffer, size_t capacity) override;

  // The instrument is set up at the jump point and tells its station with the next read.
  void OnJumpPosition(int index, const C3DCoord& point);
  void OnTrainingKey(int key);

 private:
  std::mutex m_lock;
  training::CPositionGenerator* m_pGenerator;  // the station's own
  CSimulatedTotalStation m_station;
};

// The training start's simulated station: the port above, put where the training bus's machine is
// put. It takes the jumps from the bus (a design loaded, the sample site placed) for as long as it
// lives, and the operator's training keys through PassTrainingKey while it is the newest one made.
// The handler drops it on the I/O manager thread while keys come from the UI thread.
class CTrainingTotalStationPort final : public CSimulatedTotalStationPort, public CMessageTrigger {
 public:
  explicit CTrainingTotalStationPort(std::unique_ptr<training::CPositionGenerator> generator);
  ~CTrainingTotalStationPort() override;

  // To the newest training station's generator; nothing while there is none.
  static void PassTrainingKey(int key);

  using CMessageTrigger::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CTrainingModeJumpPosition> jump) override;
};

// The simulated port of the demonstration mode: a total-station recording played back, one
// record per read as it falls due on the program tick, from the beginning again a pause after
// the file has ended. Writes go nowhere.
class CQYJPlaybackPort : public CSimulatedBytePort {
 public:
  static constexpr DWORD kRestartPauseMs = 200;
  explicit CQYJPlaybackPort(CQYJPlayer player);
  size_t Read(BYTE* buffer, size_t capacity) override;

 private:
  std::mutex m_lock;
  CQYJPlayer m_player;
  DWORD m_dwStart;
  bool m_bEnded = false;
  DWORD m_dwEnd = 0;
};

// Makes the simulated station's port for a machine type; null when the mode has none.
using CSimulatedStationPortMaker = std::function<std::unique_ptr<CGPSBytePort>(int machineType)>;

// The I/O manager's factory of the serial total station: one handler per start while the machine
// is a tracking total-station system (total-station flag, QYJType 1): on COM1 without a
// simulation mode, on the simulated station's port in the simulation modes 1 to 3 (none there
// without a port maker).
CSerialHandlerFactory MakeQYJSerialHandlerFactory(std::function<bool()> wanted,
                                                  std::function<SQYJSerialSettings()> settings, SQYJSerialHooks hooks,
                                                  CSimulatedStationPortMaker simulatedPort = nullptr);
// Whether the machine configuration asks for the serial total station.
bool IsQYJSerialTotalStationConfigured();
// The handler's settings from the settings store.
SQYJSerialSettings ReadQYJSerialSettings();
// Hooks that write the full and the last window to their settings and follow GPSRecordingOn
// (positions and the instrument's information go on the bus).
SQYJSerialHooks QYJSerialSettingsHooks();

}  // namespace extras
