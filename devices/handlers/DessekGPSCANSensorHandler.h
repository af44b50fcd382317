#pragma once
// The handler of one GNSS receiver on the machine's CAN bus (the master, or the slave of a
// two-receiver machine; the concrete classes say which). On top of the Crelvane sensor base it
// configures the receiver: the application file, the apply command, the tracking loop and the
// antenna phase-centre offset, in the configuration states below, with up to four restarts of
// the receiver before a failed configuration is reported.
//
// Configuration states:
//   0 idle
//   1 slave waiting 100 ms before its application file    wait over -> 3 (0 when refused)
//   2 master waiting 250 ms (two receivers)                as 1
//   3 application file being transferred                   done -> 6; helper idle/failed/timed out -> 0, failure
//   5 waiting for the antenna phase-centre offset          known -> 0, success; third 10 s time-out -> default
//   6 apply packet being transferred                       done -> 5 (alternative NAME) or 8
//   7 status-clear packet being transferred
//   8 waiting for the tracking-loop acknowledgement        acknowledged -> 5; 10 s -> 0, failure
//
// Everything runs on the I/O manager thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SharedLib/trace/TraceText.h"
#include "devices/framework/PolledTimer.h"
#include "devices/handlers/ApplicationFileBuilder.h"
#include "devices/handlers/CrelvaneCANSensorDeviceHandler.h"
#include "devices/handlers/DCOnCANHelper.h"
#include "devices/handlers/GNSSAccuracyMode.h"
#include "devices/handlers/GNSSMeasureUpRequest.h"
#include "devices/handlers/GNSSReceiverMessages.h"
#include "devices/handlers/GNSSReceiverType.h"
#include "devices/sensors/GPSDataLinkDiagnosticsData.h"
#include "devices/sensors/GPSPositionData.h"
#include "devices/sensors/GPSPositionDiagnosticsData.h"
#include "devices/sensors/SensorData.h"

class CDessekGPSCANSensorHandler : public CCrelvaneCANSensorDeviceHandler {
 public:
  using DataCallback = std::function<void(const CSensorData&)>;

  static constexpr uint32_t kReceiverPgn = 0xFFD2;
  static constexpr BYTE kPartHeader = 0xD2;
  static constexpr BYTE kTrackingLoopCommand = 0x71;
  static constexpr BYTE kOffsetRequest = 0x81;
  static constexpr BYTE kTrackingLoopAckPart = 15;
  static constexpr BYTE kOffsetAnswerPart = 17;
  static constexpr DWORD kMasterWaitMs = 250;
  static constexpr DWORD kSlaveWaitMs = 100;
  static constexpr DWORD kAcknowledgementTimeoutMs = 10000;  // tracking loop, and each offset request
  static constexpr int kOffsetRequestTries = 3;
  static constexpr int kMaxConfigurationRetries = 4;
  static constexpr int kStuckWaitChecks = 20;
  // Industry group 3, function 160, arbitrary-address capable.
  static constexpr J1939_NAME kAlternativeNAME = Crelvane::MakeNAMETemplate(0xB000A000);
  static constexpr BYTE kApplyType = 0xA6;
  static constexpr BYTE kReconnectType = 0x6F;
  static constexpr BYTE kResetType = 0x58;

  // Request types the handler serves (38 to 42 as a CReceiverMountRequest for its mount).
  enum ERequestType : LONG {
    eMeasureUpRequest = 1,
    ePositionLineRequest = 38,
    eDiagnosticsLineRequest = 39,
    eReconnectRequest = 40,
    eSoftResetRequest = 41,
    eHardResetRequest = 42,
    eAverageRequest = 43,
    eErrorLogRequest = 58,
  };
  static constexpr DWORD kTextRequestTimeoutMs = 5000;
  static constexpr DWORD kReconnectTimeoutMs = 15000;
  static constexpr DWORD kResetTimeoutMs = 20000;
  // The response status of a request whose transfer the receiver refused or failed.
  static constexpr LONG kResponseTransferFailed = 44;
  // The response status of a request answered with a text.
  static constexpr LONG kResponseText = 43;

  enum EConfigurationState : int32_t {
    eConfigIdle = 0,
    eConfigSlaveWait = 1,
    eConfigMasterWait = 2,
    eConfigApplicationFile = 3,
    eConfigOffset = 5,
    eConfigApply = 6,
    eConfigStatusClear = 7,
    eConfigTrackingLoop = 8,
  };
  static constexpr DWORD kDiagnosticsSilenceMs = 2500;  // diagnostics and data link
  static constexpr BYTE kAmbiguityMismatch = 141;       // initialisation code of the position information
  static constexpr BYTE kGGAPart = 0x28;                // byte 1 of the forwarded "$GPGGA" sentence
  static constexpr BYTE kXJVQPart = 0x08;               // byte 1 of an XJVQ output record
  static constexpr BYTE kAnswerTextType = 0x6E;         // a command answer carrying text
  static constexpr BYTE kStatusClearType = 0xA6;
  static constexpr DWORD kPollAnswerTimeoutMs = 2000;
  static constexpr int kPollAnswerTimedOutEvent = 129;  // the UI event of an unanswered poll
  static constexpr BYTE kErrorLogType = 0x91;           // the error-log size and entry requests
  static constexpr BYTE kErrorLogAnswerType = 0x92;     // a command answer of the error log
  static constexpr int kErrorLogEntriesRead = 10;       // the newest entries only
  // The size exchange and ten entry exchanges, each a transfer of up to 6 s per state.
  static constexpr DWORD kErrorLogTimeoutMs = 120000;
  // The tilt message: the newest machine position younger than this is used.
  static constexpr DWORD kTiltPositionMaxAgeMs = 1000;
  static constexpr BYTE kTiltPart = 0x91;
  static constexpr int kTiltFixedPositionType = 6;  // RTK fixed
  static constexpr WORD kTiltNoValue = 0xFFFF;

  // The raw frame that restarts the receiver's initialisation: a constant of the receiver's
  // command set that only the installation can supply ("Machine.GNSSReceiver." settings).
  struct CRestartFrame {
    uint32_t m_dwIdentifier;  // extended identifier
    BYTE m_bData;
  };
  // The configured frame; none while either setting is unset (-1) or out of range.
  static std::optional<CRestartFrame> ReadAmbiguityRestartFrame();

  enum EMount : int32_t { eMountUnknown = 0, eMountLeft = 1, eMountRight = 2, eMountCentre = 3, eMountCab = 4 };

  using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;
  // The device command that has every receiver restarted and sent its application file again.
  static constexpr int kGenerateApplicationFilesCommand = 2;

  ~CDessekGPSCANSensorHandler() override;

  using CCrelvaneCANSensorDeviceHandler::ProcessMessage;
  // Changes 35, 37 and 81 rebuild the application file, 40 the accuracy mode, 74 re-reads the
  // tilt-output switch; a rebuilt file restarts the configuration.
  void ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> change) override;
  void ProcessMessage(std::shared_ptr<const CDeviceCommandMessage> command) override;
  // Another receiver's record: marks this one firmware not matched while two compatible
  // receivers report different application versions.
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> other) override;

  void Stop() override;
  bool OnInitiateDeviceConfiguration(DWORD tick, bool restart) override;
  void CheckConfiguration(DWORD tick) override;
  void OnConfigurationResult(bool success) override;
  bool ProcessOtherMessage(DWORD tick, const CJ1939Message& message) override;
  bool DecodeSensorData(DWORD tick, const CJ1939Message& message) override;
  bool ShouldRestartOnPCReady(DWORD tick) override;
  int OnHandleRequest(const std::shared_ptr<const CRequest>& request) override;
  bool IsSubclassRequestComplete(DWORD tick) override;
  // A cancel (kind 0) ends the current request; an averaged position is published first.
  int ProcessSubclassRequestUpdate(const std::shared_ptr<const CRequest>& request, LONG updateKind) override;
  bool IsRequestTimeoutEnabled(DWORD tick) override;
  void OnNoDataTimeout(DWORD tick) override;
  void CheckConnection(DWORD tick) override;
  bool IsOurDevice(const J1939_NAME& name) override;
  // The id a receiver's device info carries is its type code: every code is taken, and an
  // unknown one is logged by ChangePreferredId.
  bool AcceptsNewId(BYTE) override { return true; }
  void ChangePreferredId(BYTE id) override;

  virtual bool IsMaster() const = 0;
  virtual void SetConfigurationState(int32_t state, DWORD tick);
  // The handler's name and its function instance, the prefix of its log lines.
  virtual std::string GetLogName() const;
  // Gives the antenna phase-centre offset (metres, vertical) for this receiver's unit.
  virtual void SetAntennaPhaseCentreOffset(double offset);

  bool SendApplicationFile(DWORD tick, bool restart);
  bool SendTrackingLoopCommand();
  bool SendOffsetRequest();
  // Makes the application file pending when the accuracy settings changed what it holds.
  void CheckAccuracyMode();
  CDCOnCANHelper::EStepResult StepTransfer(DWORD tick);
  // The receiver's command answers and its XJVQ output records; true when taken.
  bool HandleHalvoCommData(DWORD tick, const CJ1939Message& message);
  // Asks the receiver to clear those status flags: only while no configuration runs and the
  // receiver has an address; true when the transfer was started.
  bool SendStatusClear(WORD flags);
  // Sends this receiver's mast tilt from the newest machine position (the left mast for the
  // master, the right for the slave); nothing off the mast mounts 1 to 3, without a recent
  // position or for a vector without value. Both values are 0xFFFF unless that receiver has an
  // RTK fixed position. True when sent.
  bool SendTiltMessage();
  bool IsTiltOutputOn() const { return m_bTiltOutput; }
  bool IsStatusClearPending() const { return m_bStatusClearPending; }
  // The receiver's output period the position calculator asks for: 1000 ms in static
  // measure-up, else 100 ms.
  DWORD GetPositionPeriodMs() const { return m_nStaticMeasureUp ? 1000 : 100; }
  int32_t GetStaticMeasureUp() const { return m_nStaticMeasureUp; }
  unsigned GetCurrentFunctionInstanceBits() const { return m_uCurrentFunctionInstanceBits; }
  // Without one, an ambiguity mismatch is only logged.

  int32_t GetConfigurationState() const { return m_nConfigurationState; }
  BYTE GetReceiverTypeCode() const { return m_connectionInfo.m_bPreferredAddress; }
  CGNSSReceiverType GetReceiverType() const;
  bool IsAlternativeNAMESeen() const { return m_bAlternativeNAMESeen; }
  bool IsOffsetKnown() const { return m_bOffsetKnown; }
  double GetAntennaOffset() const { return m_dAntennaOffset; }
  int GetConfigurationAttempts() const { return m_nConfigurationAttempts; }
  // A further reader of the handler's records, called after the ones before it: a position
  // calculator that finds this receiver's handler already built takes its records from it. Before
  // the handler runs, on the thread that builds it.
  void ConnectDataSink(DataCallback sink);
  const std::vector<CDataCollectorPacket>& GetPendingPackets() const { return m_vecPendingPackets; }
  const CDCOnCANHelper& GetTransferHelper() const { return *m_pTransfer; }
  // The name with its mount suffix.
  std::string GetMountedName(UINT familyNameId) const;
  int32_t GetMount() const { return m_nMount; }
  const CGPSPositionData& GetPositionData() const { return m_positionData; }
  const CGPSPositionDiagnosticsData& GetPositionDiagnostics() const { return m_positionDiagnostics; }
  const CGPSDataLinkDiagnosticsData& GetDataLinkDiagnostics() const { return m_dataLink; }

 protected:
  CDessekGPSCANSensorHandler(CJ1939_ControlBoxHandlerStack& port, unsigned functionInstanceBits, DWORD noDataTimeoutMs,
                             DataCallback callback, bool acceptAlternativeName,
                             const CDeviceHandlerConnectionInfo& info);

  // Takes the mount position: the name gets its suffix, the records their source.
  void ApplyMount(int32_t mount);
  // The connection record of a master (system device 1) or slave (2) receiver.
  static CDeviceHandlerConnectionInfo MakeReceiverInfo(bool master);
  // Makes the packet the only pending one and starts its transfer; false when refused.
  bool StartRequestTransfer(const CDataCollectorPacket& packet, DWORD tick);
  // The records of no data of this receiver, as published when it goes quiet or is reset.
  CGPSPositionData FreshPosition(DWORD tick) const;
  CGPSPositionDiagnosticsData FreshDiagnostics(DWORD tick) const;
  CGPSDataLinkDiagnosticsData FreshDataLink(DWORD tick) const;
  void Publish(const CSensorData& record) const;
  void OnPositionPart(DWORD tick, int part, const BYTE* data);
  void OnPositionInformation(DWORD tick, const BYTE* data);
  void OnSecondDiagnostics(DWORD tick, const BYTE* data);
  void PublishDiagnostics(DWORD tick);
  bool HandleGGA(const CJ1939Message& message);
  void OnDataLink(DWORD tick, const BYTE* data);
  void OnReceiverStatus(int part, const BYTE* data);
  void OnSatelliteRecord(int record, const CJ1939Message& message);
  void CheckStatusClear(DWORD tick);
  int StartErrorLog(const std::shared_ptr<const CRequest>& request);
  // Measure-up mode: each receiver's own steps.
  virtual void OnMeasureUpMode(const CGNSSMeasureUpRequest& request) = 0;
  void RestoreInitialFunctionInstanceBits();
  void PublishAverage(DWORD tick);
  void OnErrorLogAnswer(const CJ1939Message& message);
  bool IsErrorLogComplete(const std::shared_ptr<const CRequest>& request, DWORD tick);
  bool SendPart(const std::vector<BYTE>& data);

  DataCallback m_callback;
  const unsigned m_uInitialFunctionInstanceBits;
  unsigned m_uCurrentFunctionInstanceBits;
  int32_t m_nConfigurationState = eConfigIdle;
  CGPSPositionData m_positionData;
  CGPSPositionDiagnosticsData m_positionDiagnostics;
  CGPSDataLinkDiagnosticsData m_dataLink;
  gnss_receiver::CEpochAssembler m_epoch;
  bool m_bPositionInformationReceived = false;
  DWORD m_dwDiagnosticsLoggingPeriodMs = 0;
  DWORD m_dwLastDiagnosticsLog = 0;
  bool m_bDiagnosticsLogged = false;
  // No-data bookkeeping of the diagnostics and data-link records.
  DWORD m_dwDiagnosticsPublished;
  bool m_bDiagnosticsSilent = false;
  DWORD m_dwDataLinkPublished;
  bool m_bDataLinkSilent = false;
  gnss_receiver::CReceiverStatusAssembler m_status;
  bool m_bStatusClearPending = false;
  WORD m_wStatusClearFlags = 0;
  // Polling of the receiver's position and satellites (the master's), and their answer time-outs.
  CPolledTimer m_positionPoll;
  CPolledTimer m_positionAnswer;
  CPolledTimer m_satellitePoll;
  CPolledTimer m_satelliteAnswer;
  CAveraging3DCoordBuffer m_average;
  WORD m_wErrorLogEntries = 0;
  WORD m_wNextErrorLogEntry = 0;
  // Open while an error-log extraction runs.
  std::unique_ptr<TraceText> m_pErrorLogText;
  DWORD m_dwConfigurationEntry = 0;
  bool m_bTiltOutput = false;
  bool m_bLowDynamics = false;
  bool m_bTrackingLoopAcknowledged = false;
  bool m_bOffsetKnown = false;
  double m_dAntennaOffset = 0;
  CApplicationFileBuilder m_builder;
  CGNSSAccuracyMode m_lastAccuracy;
  std::vector<CDataCollectorPacket> m_vecPendingPackets;
  std::shared_ptr<CDCOnCANHelper> m_pTransfer;
  int32_t m_nStaticMeasureUp = 0;
  int32_t m_nMount = eMountUnknown;
  double m_dErrorStatsScaleFactor = 1.0;
  CPolledTimer m_applicationFileWait;
  bool m_bRestartRequest = false;
  int m_nConfigurationAttempts = 0;
  // Time-outs of the offset request in the current configuration.
  int m_nOffsetRequests = 0;
  // The text a request gathers from the receiver.
  std::string m_strText;
  bool m_bAcceptAlternativeName;
  bool m_bAlternativeNAMESeen = false;
};
