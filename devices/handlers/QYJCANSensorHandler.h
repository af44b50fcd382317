#pragma once
// The tracking total station's handler. The machine reaches the instrument through a radio
// module, one of the Crelvane J1939 sensors on the harness: radio commands go to the module as
// proprietary-A messages, instrument commands and data travel as text inside PGN 0xFFD2
// messages. The handler identifies and configures the radio, opens the link, starts the
// instrument, searches for the target and turns the instrument's tracking packets into target
// positions: a CQYJSensorData for its data consumer and a CQYJInfo status record at most every
// 500 ms. It also serves the operator's requests (search, quick search, start, stop, aim at the
// last position, battery level, radio settings changed, Ivra module get and set, radio firmware
// upgrade, position averaging). The radio's device entry (CQYJDummyRadioSensorHandler) follows
// its states.
//
// One state variable (EQYJ155State) covers every phase; ChangeState is the only way it changes.
// Until the instrument has reported a known station X and Y there is no position: tracking
// packets give no-data records, never positions around the site origin.
//
// Everything runs on the I/O manager thread; no locks. Lengths in metres, angles in radians,
// times in ms; 1e308 is no value.

#include <functional>
#include <memory>
#include <string>

#include "devices/handlers/CrelvaneCANSensorDeviceHandler.h"
#include "devices/handlers/QYJCommandQueue.h"
#include "devices/handlers/QYJDataStream.h"
#include "devices/handlers/QYJInfo.h"
#include "devices/handlers/QYJParameterResponse.h"
#include "devices/handlers/QYJSearchWindow.h"
#include "devices/handlers/QYJTrackingPacket.h"
#include "devices/sensors/QYJSensorData.h"

class CQYJDummyRadioSensorHandler;
enum EDeviceConfigurationChangeEvent : int;
enum ESimpleUIEvent : int;

enum EQYJ155State : int {
  eQYJ155StateHandlingRequest = 0,
  eQYJ155StateUnknown = 1,
  eQYJ155StateNoMachineRadio = 2,
  eQYJ155StateRadioNotSupported = 3,
  eQYJ155StateSendRemoteHangup = 4,
  eQYJ155StateSendRemoteHangupResponseLocal = 5,
  eQYJ155StateSendRemoteHangupResponseRemote = 6,
  eQYJ155StateSendRemoteBreak = 7,
  eQYJ155StateSendRemoteBreakResponseRemote = 8,
  eQYJ155StateSendRemoteBreakResponseLocal = 9,
  eQYJ155StateGetNetworkNumber = 10,
  eQYJ155StateGetNetworkNumberResponse = 11,
  eQYJ155StateGetQYJMode = 12,
  eQYJ155StateGetQYJModeResponse = 13,
  eQYJ155StateGetRadioType = 14,
  eQYJ155StateGetRadioTypeResponse = 15,
  eQYJ155StateGetBaseRadioMode = 16,
  eQYJ155StateGetBaseRadioModeResponse = 17,
  eQYJ155StateSetBaseRadioMode = 18,
  eQYJ155StateSetBaseRadioModeResponse = 19,
  eQYJ155StateSetNetworkNumber = 20,
  eQYJ155StateSetNetworkNumberResponse = 21,
  eQYJ155StateSetRadioType = 22,
  eQYJ155StateSetRadioTypeResponse = 23,
  eQYJ155StateSetStationId = 24,
  eQYJ155StateSetStationIdResponse = 25,
  eQYJ155StateGetStationId = 26,
  eQYJ155StateGetStationIdResponse = 27,
  eQYJ155StateSetQYJMode = 28,
  eQYJ155StateSetQYJModeResponse = 29,
  eQYJ155StateResetRadio = 30,
  eQYJ155StateSendRemoteConnect = 31,
  eQYJ155StateSendRemoteConnectResponseLocal = 32,
  eQYJ155StateSendRemoteConnectResponseRemote = 33,
  eQYJ155StateWaitAfterRemoteConnectResponseRemote = 34,
  eQYJ155StateGetChannel = 35,
  eQYJ155StateGetChannelResponse = 36,
  eQYJ155StateSetChannel = 37,
  eQYJ155StateSetChannelResponse = 38,
  eQYJ155StateGetChannelFrequency = 39,
  eQYJ155StateGetChannelFrequencyResponse = 40,
  eQYJ155StateNoQYJRadio = 41,
  eQYJ155StateSetRadioOn = 42,
  eQYJ155StateSetRadioOnResponse = 43,
  eQYJ155StateSetRadioOff = 44,
  eQYJ155StateSetRadioOffResponse = 45,
  eQYJ155StateWaitingForRadioSync = 46,
  eQYJ155StateReadyToStartQYJ = 47,
  eQYJ155StateStartQYJSetup = 48,
  eQYJ155StateInvalidQYJFirmwareVersion = 49,
  eQYJ155StateWaitingForQYJ = 50,
  eQYJ155StateWaitingForTrackData = 51,
  eQYJ155StateQYJBatteryLow = 52,
  eQYJ155StateTargetNotFound = 53,
  eQYJ155StateTargetNotTracking = 54,
  eQYJ155StateAutoSearch = 55,
  eQYJ155StateTrackingOK = 56,
  eQYJ155StateBench = 57,
};

// The request kinds the handler serves.
namespace QYJRequest {
constexpr LONG kRadioFirmwareUpgrade = 11;
constexpr LONG kSearch = 12;
constexpr LONG kQuickSearch = 13;
constexpr LONG kStart = 14;
constexpr LONG kStop = 15;
constexpr LONG kLastTrackingPosition = 16;
constexpr LONG kBatteryLevel = 17;
constexpr LONG kRadioSettingsChanged = 18;
constexpr LONG kGetIvraModule = 23;
constexpr LONG kSetIvraModule = 24;
constexpr LONG kPositionAveraging = 43;
}  // namespace QYJRequest

// The horizontal distance and the height difference of a measurement (zenith angle in radians,
// slope distance in metres with the scale and the prism constant applied), with the earth's
// curvature and refraction and the instrument's angle corrections.
void QYJSlopeToLevel(double zenith, double distance, double& horizontal, double& height);

class CQYJCANSensorHandler : public CCrelvaneCANSensorDeviceHandler {
 public:
  using DataConsumer = std::function<void(const CQYJSensorData&)>;
  using CBenchHeightMessage = CSimpleMessage<double, unsigned int>;
  using CConfigurationChangeMessage = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;
  using CUIEventMessage = CSimpleMessage<ESimpleUIEvent, unsigned int>;

  static constexpr DWORD kPGN = 0xFFD2;
  // The radio module's NAME: the maker's code and the radio's function.
  static constexpr J1939_NAME kRadioNAME = Crelvane::MakeNAMETemplate(0xB0008800);
  static constexpr DWORD kNoDataTimeoutMs = 1000;
  static constexpr DWORD kInfoIntervalMs = 500;
  static constexpr DWORD kNoDataRecordMs = 250;
  static constexpr double kNoValue = 1e308;
  // Sensor record kinds.
  static constexpr int kLive = 0;
  static constexpr int kAveraged = 2;
  static constexpr int kNoDataWhileTracking = 4;
  // Last command states.
  static constexpr int kCommandCompleted = 4;
  static constexpr int kCommandFailed = 5;
  static constexpr int kCommandIdle = 6;
  // Radio command codes.
  enum ERadioCode : BYTE {
    eResetRadio = 0x09,
    eChannelNumber = 0x0D,
    eSetChannel = 0x0E,
    eChannelFrequency = 0x0F,
    eRadioOff = 0x24,
    eRadioOn = 0x25,
    eGetBaseRadioMode = 0x26,
    eSetBaseRadioMode = 0x27,
    eSetNetworkNumber = 0x34,
    eGetNetworkNumber = 0x35,
    eGetQYJMode = 0x44,
    eSetQYJMode = 0x45,
    eRemoteBreak = 0x46,
    eRemoteConnect = 0x47,
    eRemoteHangup = 0x48,
    eSetStationId = 0x49,
    eGetStationId = 0x50,
    eSyncPoll = 0x51,
    eGetRadioType = 0x54,
    eSetRadioType = 0x55,
  };

  // stack: the CAN stack the radio's remote-device stack is made on; radio: the radio's device
  // entry (not owned, may be null); benchHeight: the initial bench height (m).
  CQYJCANSensorHandler(CJ1939_ControlBoxHandlerStack& stack, DataConsumer consumer,
                       const CDeviceHandlerConnectionInfo& info, CQYJDummyRadioSensorHandler* radio,
                       double benchHeight);
  ~CQYJCANSensorHandler() override;

  using CCrelvaneCANSensorDeviceHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CBenchHeightMessage> message) override;
  void ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> message) override;
  void ProcessMessage(std::shared_ptr<const CUIEventMessage> message) override;

  // The base's operations.
  void Stop() override;
  void CheckConnection(DWORD tick) override;
  int OnHandleRequest(const std::shared_ptr<const CRequest>& request) override;
  bool IsSubclassRequestComplete(DWORD tick) override;
  int ProcessSubclassRequestUpdate(const std::shared_ptr<const CRequest>& request, LONG updateKind) override;
  bool IsRequestTimeoutEnabled(DWORD tick) override;
  void OnNoDataTimeout(DWORD tick) override;
  void OnManualRestart(DWORD tick) override;
  void OnDeviceAddressClaimed(DWORD tick, BYTE address, const J1939_NAME& name) override;
  bool WantsSoftwareIdentification() override { return false; }
  bool NeedsFriendHandshake() override { return true; }
  bool ProcessFriendResponse(DWORD tick, const CJ1939Message& message, bool checkId) override;
  bool ProcessDeviceInfo(DWORD tick, const CJ1939Message& message) override;
  bool ProcessOtherMessage(DWORD tick, const CJ1939Message& message) override;
  bool DecodeSensorData(DWORD tick, const CJ1939Message& message) override;
  void RequestAddress(DWORD tick) override;
  void SetState(int32_t state) override;
  void OnConfigurationResult(bool success) override;

  // The state machine and the radio (QYJCANSensorHandlerRadio.cpp).
  void ChangeState(DWORD tick, int state, int callSite);
  void DoRadioSetup(DWORD tick);
  bool ProcessRadioResponse(DWORD tick, const CJ1939Message& message);
  static std::string GetStateName(int state);

  // The instrument (QYJCANSensorHandlerCommands.cpp).
  void DoCommands(DWORD tick, const BYTE* answer, int length);
  void StartQYJ(DWORD tick);
  int ProcessParameterResponse(DWORD tick, const std::string& text);
  void ProcessStatusLines(DWORD tick, const std::string& text);

  // The data stream.
  void ProcessPacket(const BYTE* packet, int length, DWORD tick);
  // False when the packet is not a valid tracking packet.
  bool ProcessTrackingPacket(const BYTE* packet, int length, DWORD tick);

  int GetQYJState() const { return m_info.m_nState; }
  const CQYJInfo& GetInfo() const { return m_info; }
  const CRadioInfo& GetRadioInfo() const { return m_radioInfo; }
  const CQYJSensorData& GetSensorData() const { return m_sensorData; }
  const CQYJCommandQueue& GetCommands() const { return m_commands; }
  int GetLastCommandState() const { return m_nLastCommandState; }
  BYTE GetRadioEcuType() const { return m_bRadioEcuType; }
  const CQYJSearchWindow& GetFullWindow() const { return m_fullWindow; }
  const CQYJSearchWindow& GetModifiedWindow() const { return m_modifiedWindow; }
  DWORD GetNoDataTimeout() const { return m_dwNoDataTimeout; }
  bool IsAutoSearchDisabled() const { return m_bAutoSearchDisabled; }

 protected:
  // Whether automatic control (control kind 3) is available on the machine; the program's
  // machine configuration answers through a subclass. Without an answer it is not.
  virtual bool ReadAutomaticControlAvailable() { return false; }

 private:
  // The radio's answer rows (QYJCANSensorHandlerRadio.cpp).
  friend struct CQYJRadioAnswerRows;
  // The radio driver's steps (QYJCANSensorHandlerRadio.cpp).
  friend struct CQYJRadioSetupSteps;
  // The connection status text while the radio is missing ("Check Radio").
  static std::string CheckRadioText();
  // Radio commands: sends, then changes state; a send the stack refuses goes to state 2.
  bool SendRadioCommand(BYTE code, std::initializer_list<BYTE> parameters);
  void SendAndChange(DWORD tick, BYTE code, std::initializer_list<BYTE> parameters, int state, int callSite);
  void PublishConnectionStateFor(int state);
  void PublishRadioInfo(DWORD tick);
  void Retry(DWORD tick, int exhaustedState, bool sendHangup);
  void CheckInstrumentTimeout(DWORD tick, DWORD limitMs, bool first);
  void SyncPoll(DWORD tick);
  void FailSetup(DWORD tick, int callSite);
  void ResetStationRecord();
  void EmptyQueue() { m_commands.Clear(); }
  void ShutLinkDown(DWORD tick, int callSite);
  void EndRequest(LONG status);

  // Commands.
  void QueueStop() { m_commands.PushBack(CQYJCommand::Stop()); }
  void QueueSync() { m_commands.PushBack(CQYJCommand::Sync(m_nTargetFoundTimeout)); }
  void QueueAimAtLastPosition();
  int PrepareWindow(bool full, bool front);
  void StartSearch(bool fullWindow);
  void OnCommandCompleted(DWORD tick, const CQYJCommand& command);
  void OnCommandFailed(DWORD tick, const CQYJCommand& command);
  void ApplyWords(DWORD tick);
  void ReactToInstrumentStatus(DWORD tick, int code);
  void ReactToRadioStatus(DWORD tick, int code);
  void StoreFullWindow();
  void StoreStationIfChanged();
  void LogWindows();

  // Readings.
  void ComputeTargetPosition();
  bool IsStationKnown() const;
  bool IsDataValid() const;
  void UpdateDataValid();
  // measured: the record stands for a measurement (it counts as data for the no-data time-out).
  void ProduceSensorRecord(DWORD tick, int kind, bool measured);
  void ProduceNoDataRecord(DWORD tick, bool measured);
  void ProduceAveragedRecord(DWORD tick);
  int ComputeStatusCode() const;
  bool IsConnectedForData() const { return m_bIdentified && m_bConfigured && !m_connectionInfo.m_bConflicting; }
  bool HasRequest() const { return m_pCurrentRequest != nullptr; }
  LONG RequestKind() const { return m_pCurrentRequest ? m_pCurrentRequest->GetType() : 0; }
  bool IsRadio900MHz() const { return m_radioInfo.m_nBand == CRadioInfo::e900MHz; }
  CQYJCommandQueue::CLastMeasurement LastMeasurement(DWORD tick) const;
  CQYJCommandQueue::CSearchSettings SearchSettings() const;
  int CompleteStartRequest(DWORD tick);
  int CompleteSearchRequest();
  void MissedPacketDiagnostic(DWORD tick, int status);

  DataConsumer m_consumer;
  CQYJDummyRadioSensorHandler* m_pRadio;
  CQYJInfo m_info;
  CRadioInfo m_radioInfo;
  CQYJCommandQueue m_commands;
  CQYJDataStream m_stream;
  CQYJParameterResponse m_words;
  CQYJSensorData m_sensorData;
  CQYJPositionAverager m_averager;
  CQYJTrackingPacket m_last;  // the last valid measurement
  double m_dLastX = kNoValue, m_dLastY = kNoValue, m_dLastZ = kNoValue;
  bool m_bLastInWindow = false;

  bool m_bAutoSearchDisabled = false;
  bool m_bAutomaticControl = false;
  bool m_bFirstStart = false;
  DWORD m_dwLastInfoTick = 0;
  DWORD m_dwLastRecordTick = 0;
  CQYJSearchWindow m_fullWindow;
  CQYJSearchWindow m_modifiedWindow;
  DWORD m_dwModifiedWindowTimeout = 0;
  DWORD m_dwLockedOnTimeout = 0;
  int m_nLastInstrumentStatus = 0;
  DWORD m_dwLastPacketTick = 0;
  DWORD m_dwLastTrackingTick = 0;  // 0: none since the instrument started
  int m_nLastCommandState = kCommandIdle;
  CQYJInstrumentVersion m_version;
  DWORD m_dwLastBatteryRead = 0;
  DWORD m_dwLastTrackingStart = 0;
  BYTE m_bRequestedModule = 0;
  int m_nSavedState = 0;
  bool m_bRadioConfigurationChanged = false;
  bool m_bSyncPollOutstanding = false;
  DWORD m_dwSyncPollTick = 0;
  DWORD m_dwCommandStart = 0;
  DWORD m_dwCommandTimeout = 0;
  DWORD m_dwNoDataTimeout = kNoDataTimeoutMs;
  int m_nStartupRetries = 0;
  BYTE m_bRadioEcuType = 255;
  int m_nMissedPackets = 0;
  int m_nPreviousStatus = 0;
  DWORD m_dwMeasurementTime = 0;
  DWORD m_dwAveragingEnd = 0;
  bool m_bVersionReported = false;

  // Settings, read at construction.
  double m_dPrismConstant = 0.002;
  double m_dWindowWidth = 40;
  double m_dWindowHeight = 10;
  int m_nAutoFindTimeout = 600500;
  DWORD m_dwTrackingOkTimeout = 1500;
  int m_nTargetFoundTimeout = 15000;
  DWORD m_dwSyncInterval = 600300;
  DWORD m_dwBatteryInterval = 600500;
  DWORD m_dwStartRequestTimeout = 600300;
  DWORD m_dwRadioSyncTimeout = 60000;
};
