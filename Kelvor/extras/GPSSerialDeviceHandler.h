#pragma once
// CGPSSerialDeviceHandler: one GNSS receiver on a byte stream (a serial line, or a GPS server's
// TCP connection) that speaks data-collector packets and streams XJVQ reports. The handler
// identifies the receiver (ident request, then a break sequence on a serial line), sets the line
// to what the receiver reports, configures the receiver's outputs with APPFILE packets (three
// retries), answers its status messages, serves the UI's requests and turns every complete report
// into the receiver's position (system device 1; the second antenna as system device 2).
//
// Threads: everything runs on the I/O manager thread except the receive thread
// (CGPSSerialWorker, "GPSSerialWorker"), which only reads the port into the packetizer (which has
// its own lock) and signals "IOManager_DeviceDataReceived" when a chunk may end a packet or
// answer. The handler puts that event in the I/O manager thread's wait set, so it drains the
// packetizer as soon as the event is set, and again on every heartbeat.
//
// Teardown: the receive thread is told to stop; when it does not end within 1000 ms the port is
// unblocked (every further call fails at once) and the thread is waited for before the port and
// the packetizer go, so nothing it uses is freed while it runs.
//
// Positions: every complete report gives the receiver's antenna positions to the hooks and, once
// the machine's position calculator has connected to it (it takes the CAN receivers' role then),
// to the calculator. A receiver silent for 1000 ms after its last report gives one position with
// every coordinate absent, so that nothing goes on using its last reading. A handler reading a
// simulated port (a recording or the training simulator) needs no identification: that port
// answers no ident request, and its reports count as a configured receiver's.
//
// Bytes from a GPS server are checked as a receiver's are: frames by their checksum and length,
// records by their length and values. A receiver's ident text can only set the line to one of the
// baud rates the RcvrPortBaudRate codes list.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/extras/GPSBytePort.h"
#include "Kelvor/extras/XJVQDecoder.h"
#include "SharedLib/buffer/Packetizer.h"
#include "SharedLib/file/FileCE.h"
#include "SharedLib/threads/CallbackEvent.h"
#include "SharedLib/threads/WorkerThread.h"
#include "ShellLib/PositionGenerator.h"
#include "devices/framework/DeviceHandlerDEPRECATED.h"
#include "devices/iomanager/SerialHandlerFactory.h"
#include "devices/iomanager/SerialPositionSource.h"
#include "devices/proxy/ProxyThread.h"
#include "devices/sensors/GPSPositionData.h"

namespace extras {

// Settings the handler reads (their defaults are the store's).
struct SGPSSerialSettings {
  int m_nBaudRateCode = 5;              // RcvrPortBaudRate
  double m_dBenchHeightAdjustment = 0;  // BenchHeightAdjustment, metres; 1e308 none
  DWORD m_dwAccuracyMaxAgeMs = 1500;    // GPSAccuracyErrorStatsMaxMillisecAge
  DWORD m_dwDiagnosticsPeriodMs = 0;    // GPSDiagnosticsLoggingFrequencyInSeconds × 1000
  int m_nMachineType = 0;
  bool m_bTwoReceivers = false;  // the configuration's dual-receiver flag
  std::string m_strDataFolder;   // where recordings go
};

// The receiver status summary: satellites in use and PDOP × 10 (for one receiver the same value
// twice; for two the master's and the attitude record's), 0 where not given, and the four
// accuracy values of the last type-32 record, 4095 where not available.
struct SGPSReceiverStatusSummary {
  BYTE m_abSatellites[2] = {0, 0};
  uint16_t m_awPDOPx10[2] = {0, 0};
  uint16_t m_awSensorValues[4] = {4095, 4095, 4095, 4095};
};

// The settings of the program's store: RcvrPortBaudRate, GPSAccuracyErrorStatsMaxMillisecAge and
// GPSDiagnosticsLoggingFrequencyInSeconds (the defaults where the store has no registry). The
// bench height adjustment and the recording switch come through the hooks.
SGPSSerialSettings ReadGPSSerialSettings(int machineType, const std::string& dataFolder);

// What the handler tells the program.
struct SGPSSerialHooks {
  std::function<void(const CGPSPositionData&)> position;
  // Application events: 9 recording off, 62 slave upgrade started, 63..66 its progress.
  std::function<void(int event, unsigned parameter)> applicationEvent;
  // Whether the first report after start is announced to the receiver (packet 0xA6 with 3, 0):
  // the program answers true while its second-receiver state is 0 and the first receiver entry of
  // its device list has mode 0 or 2. Unset: not announced.
  std::function<bool()> announceFirstReport;
  // The receiver kind: 0 a "PRODUCT,KJSERIES" receiver, 2 a "PRODUCT,KJ205", 255 another.
  std::function<void(int kind)> receiverKind;
  // Four simulated CAN frames of a training report (extended identifier, four data bytes).
  std::function<void(DWORD identifier, const BYTE data[4])> trainingFrame;
  // The averaged antenna position of request 33, with its name ("GPSSerialRx ave").
  std::function<void(const std::string& name, const CGPSPositionData&)> averagedPosition;
  // Writes GPSRecordingOn (the handler writes false whenever recording cannot run).
  std::function<void(bool on)> writeRecordingOn;
  std::function<bool()> storageCardPresent;
  // Re-reads BenchHeightAdjustment (device-command event 18).
  std::function<double()> readBenchHeight;
  // At most every 2000 ms.
  std::function<void(const SGPSReceiverStatusSummary&)> statusSummary;
  // The data-link state (the last position quality and attitude mode), at most every 450 ms while
  // the receiver sends a data-link record; set only while someone listens.
  std::function<void(int quality, int attitudeMode)> dataLink;
};

class CGPSSerialDeviceHandler;

// The receive thread: reads up to 1024 bytes at a time into the handler's packetizer.
class CGPSSerialWorker : public CWorkerThread {
 public:
  CGPSSerialWorker(CGPSBytePort& port, CPacketizer& packetizer);
  ~CGPSSerialWorker() override;
  std::string GetThreadName() const override { return "GPSSerialWorker"; }
  DWORD GetThreadNumber() const override { return 61; }
  DWORD ThreadFunction() override;
  // One pass of the loop without the wait: the bytes read.
  size_t ReadOnce();
  HANDLE GetDataEvent() const { return m_hDataEvent; }

 private:
  CGPSBytePort& m_port;
  CPacketizer& m_packetizer;
  HANDLE m_hDataEvent = nullptr;
  bool m_bReportedDisconnect = false;
};

class CGPSSerialDeviceHandler : public CDeviceHandlerDEPRECATED, public CSerialPositionSource {
 public:
  enum EState : int {
    eStart = 0,
    eWaitIdent = 1,
    eBreakHeld = 2,
    eWaitBreakResponse = 3,
    eSettle = 4,
    eRestartDelay = 5,
    eConnected = 6,
    eResetSent = 7,
  };
  enum ERequestKind : LONG {
    eRequestStaticKinematic = 1,
    eRequestPositionLine = 28,
    eRequestDiagnosticsLine = 29,
    eRequestReconnect = 30,
    eRequestSoftReset = 31,
    eRequestHardReset = 32,
    eRequestAveragedPosition = 33,
  };
  static constexpr BYTE kIdentRequest = 0x6F;
  static constexpr BYTE kIdentResponse = 0x6E;
  static constexpr BYTE kAppFile = 0x64;
  static constexpr BYTE kStaticKinematic = 0x7D;
  static constexpr BYTE kReset = 0x58;
  static constexpr BYTE kStatusBits = 0xA5;
  static constexpr BYTE kStatusResponse = 0xA6;
  static constexpr BYTE kSlaveUpgradeStatus = 0x7C;
  static constexpr BYTE kSlaveUpgradeStarted = 0x81;
  static constexpr DWORD kNoDataReconnectMs = 10000;
  // Silence after a report for this long gives the empty position.
  static constexpr DWORD kNoDataPositionMs = 1000;
  static constexpr DWORD kIdentWaitMs = 2000;
  static constexpr DWORD kBreakMs = 500;
  static constexpr DWORD kBreakMsOnReconnect = 6500;
  static constexpr DWORD kBreakResponseMs = 5000;
  static constexpr DWORD kSettleMs = 2000;
  static constexpr DWORD kRestartDelayMs = 30000;
  static constexpr DWORD kConfigurationWaitMs = 10000;
  static constexpr int kConfigurationRetries = 3;
  static constexpr DWORD kOutputIncrementMs = 200;
  static constexpr DWORD kWorkerDieMs = 1000;
  static constexpr UINT kRecorderBufferBytes = 4096;
  // A position-line request waits this long for a report with a PDOP record.
  static constexpr DWORD kPositionLinePDOPWaitMs = 1300;
  static constexpr DWORD kStatusSummaryPeriodMs = 2000;
  static constexpr DWORD kDataLinkPeriodMs = 450;
  static constexpr DWORD kSummaryMaxAgeMs = 1500;

  // Takes the port; startWorker false leaves the receive thread unstarted (PumpPort reads).
  CGPSSerialDeviceHandler(std::unique_ptr<CGPSBytePort> port, const SGPSSerialSettings& settings, SGPSSerialHooks hooks,
                          bool startWorker = true);
  ~CGPSSerialDeviceHandler() override;

  // The framework's steps.
  void CheckConnection(DWORD tick) override;
  int OnHandleRequest(const std::shared_ptr<const CRequest>& request) override;
  bool IsRequestComplete(DWORD tick) override;
  bool OnInitiateDeviceConfiguration(DWORD tick, bool useQueued) override;
  void CheckConfiguration(DWORD tick) override;
  void OnManualRestart(DWORD tick) override;
  void DoPeriodicProcessing(DWORD tick) override;
  void OnNoDataTimeout(DWORD tick) override;

  EKind GetPositionSourceKind() const override { return EKind::eGNSSReceiver; }
  void ConnectGNSSSink(CGNSSSink sink) override { m_gnssSink = std::move(sink); }

  // Device-command events: 8 starts recording (parameter: the record number), 9 stops it, 18
  // re-reads the bench height, 30 to 32 queue packets.
  void OnDeviceCommand(int code, DWORD tick, unsigned parameter = 0);
  // The framework's notification: code 2 switches recording off.
  void OnFrameworkNotification(int code) override;
  // An application event: 62 (a slave receiver's upgrade started elsewhere) starts watching the
  // upgrade's status; every event also goes to the port.
  void OnApplicationEvent(int code, unsigned parameter = 0);
  bool IsMonitoringUpgrade() const { return m_bMonitoringUpgrade; }
  // A request 33 that the framework answers before it completed still gives out its average.
  void OnRequestAnsweredByFramework() override;
  bool IsRecording() const { return m_bRecording; }
  // Drains the packetizer: every packet and answer the receive thread cut.
  void ProcessReceivedData(DWORD tick);
  // Reads the port once on the caller's thread (a handler without its receive thread): the bytes
  // read.
  size_t PumpPort() { return m_pWorker && !m_bWorkerStarted ? m_pWorker->ReadOnce() : 0; }
  // Adds received bytes as the receive thread would (benchmarks and tests without a port).
  void FeedForTesting(const BYTE* bytes, size_t n) { m_packetizer.AddBytes(bytes, n); }
  // A position with every coordinate of both antennas absent, stamped with the output time
  // counter.
  void PublishEmptyPosition(DWORD tick);

  EState GetState() const { return m_eState; }
  bool IsConnected() const { return m_bConnected; }
  int GetReceiverTypeCode() const { return m_nReceiverType; }
  BYTE GetVersionMajor() const { return m_bVersionMajor; }
  BYTE GetVersionMinor() const { return m_bVersionMinor; }
  DWORD GetOutputTime() const { return m_dwOutputTime; }
  const CXJVQDecoder& GetDecoder() const { return m_decoder; }

  // Parses an ident text; false (logged) when it cannot be used.
  bool ParseIdent(const std::string& text);
  // Sets the line to a "PORT,<n>,<skipped>,<baud>,8,1,<parity>,F" field.
  bool ParseAndSetPortSettings(const std::string& field);

 private:
  void Enter(EState state, DWORD tick);
  void Restart(DWORD tick);
  bool Send(BYTE type, const BYTE* data, BYTE length);
  void SendFixedAppFile(const BYTE* data, BYTE length);
  void RevertPortSettings();
  bool TakeIdent(std::string* text);
  void HandlePacket(const CDataCollectorPacket& packet, DWORD tick);
  void HandleAnswer(bool ack, bool nak);
  void ProcessReport(DWORD tick);
  void CompleteRequest(LONG status, const std::string& text);
  std::vector<CDataCollectorPacket> BuilderPackets() const;
  void StartRecording(unsigned number);
  void SwitchRecordingOff();
  void Record(const CDataCollectorPacket& packet);
  void FillDiagnostics(const CGPSPositionData& position, DWORD tick);
  void PublishAverage();
  void PublishSummaries(int quality, int attitudeMode, DWORD tick);
  void Deliver(const CGPSPositionData& position);

  std::unique_ptr<CGPSBytePort> m_pPort;
  CPacketizer m_packetizer;
  std::unique_ptr<CGPSSerialWorker> m_pWorker;
  bool m_bWorkerStarted = false;
  // The receive thread's data event in the I/O manager thread's wait set, while that thread runs.
  std::unique_ptr<CCallbackEvent> m_pDataEntry;
  CProxyThreadBase* m_pWaitingThread = nullptr;
  SGPSSerialSettings m_settings;
  SGPSSerialHooks m_hooks;
  CGNSSSink m_gnssSink;

  EState m_eState = eStart;
  DWORD m_dwStateTick;
  bool m_bConnected = false;
  bool m_bReconnecting = false;
  bool m_bAppFileResponsePending = false;
  bool m_bConfigurationAcknowledged = false;
  bool m_bResetAckPending = false;
  bool m_bResetRefused = false;
  bool m_bFirstReportSeen = false;
  bool m_bMonitoringUpgrade = false;
  DWORD m_dwLastPacketTick;
  DWORD m_dwConfigurationTick = 0;
  int m_nRetries = 0;
  std::string m_strIdent;
  bool m_bIdentHeld = false;
  std::string m_strResponse;
  bool m_bResponseHeld = false;
  int m_nReceiverType = 0;
  BYTE m_bVersionMajor = 0;
  BYTE m_bVersionMinor = 0;
  std::vector<CDataCollectorPacket> m_queued;
  CXJVQDecoder m_decoder;
  DWORD m_dwOutputTime = 0;
  int m_nLinkLevel = kLinkLevelNotAvailable;
  DWORD m_dwAccuracyTick = 0;
  bool m_bAccuracyHeld = false;
  SXJVQAccuracy m_accuracy;
  bool m_bRecording = false;
  std::unique_ptr<CBufferedWriter> m_pRecorder;
  DWORD m_dwDiagnosticsLogTick = 0;
  // Request 33: the sum of the positions since it began.
  C3DCoord m_averageSum{0, 0, 0};
  unsigned m_nAverageCount = 0;
  CGPSPositionData m_lastAveraged;
  bool m_bPDOPHeld = false;
  DWORD m_dwPDOPTick = 0;
  bool m_bSummaryPublished = false;
  DWORD m_dwSummaryTick = 0;
  bool m_bDataLinkPublished = false;
  DWORD m_dwDataLinkTick = 0;
  int m_nLastQuality = 1;
  int m_nLastAttitudeMode = 1;
};

// The I/O manager's factory of the receiver reached through a GPS server: one handler per start,
// its positions and events through the hooks.
CSerialHandlerFactory MakeGPSServerHandlerFactory(std::string host, unsigned short port, SGPSSerialSettings settings,
                                                  SGPSSerialHooks hooks);
// The factory of the receiver played back from a recording: at every start, the file that
// `recording` names (empty for none) is loaded and one handler reads it through a playback port.
// A file that cannot be read builds no handler (logged).
CSerialHandlerFactory MakeGPSPlaybackHandlerFactory(std::function<std::string()> recording, SGPSSerialSettings settings,
                                                    SGPSSerialHooks hooks);
// The factory of training mode's receiver: a handler reading the simulated receiver port of a
// position generator made from those settings.
CSerialHandlerFactory MakeTrainingGPSHandlerFactory(training::CTrainingSteps steps,
                                                    training::CTrainingGeometrySettings geometry,
                                                    SGPSSerialSettings settings, SGPSSerialHooks hooks);

}  // namespace extras
