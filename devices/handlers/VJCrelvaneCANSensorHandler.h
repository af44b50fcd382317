#pragma once
// The handler of one VJ7x5 laser receiver (model 6, the VJ755, or model 28, the VJ735) on the left
// (system device 51) or right (52) side of the blade, on a pole or on an electric mast. It decodes
// the receiver's strike broadcasts (PGN 0xFE75) into a lift reading for its owner's data callback
// (value: strike relative to the bench; second value: absolute strike height), keeps a bench in the
// receiver and in the settings, shifts it when the laser lift vertical offset changes, tracks
// strike errors over time windows, and publishes every absolute strike as CRawLaserStrike.
//
// Reading statuses: 0 valid, 1 error window C, 2 averaged, 4 no data, 7 error window A, 8 error
// window B, 9 valid strike while the bench is out of range, 11 not benched.
//
// Start-up of the bench: the first strike message (model 6 benches the receiver at 0) makes a
// restore pending; the saved bench (0 on a mast) is sent until the receiver takes it. A data loss
// returns to the start and forgets the saved bench. When the device info arrives the handler asks
// the electric mast of the same function instance (request 31) to follow this receiver.

#include <functional>
#include <string>

#include "devices/can/RingBuffer.h"
#include "devices/handlers/CrelvaneCANSensorDeviceHandler.h"
#include "devices/handlers/LiftRequests.h"
#include "devices/sensors/LiftSensorData.h"
#include "settings/KeyID.h"

class CVJCrelvaneCANSensorHandler : public CCrelvaneCANSensorDeviceHandler {
 public:
  using DataCallback = std::function<void(const CSensorData&)>;
  using CUIEventMessage = CSimpleMessage<ESimpleUIEvent, unsigned int>;

  static constexpr uint32_t kStrikePgn = 0xFE75;
  static constexpr uint32_t kStatusPgn = 0xFE76;
  static constexpr J1939_NAME kReceiverNAME = Crelvane::MakeNAMETemplate(0xB0008100);
  static constexpr DWORD kNoDataTimeoutMs = 1000;
  static constexpr DWORD kAddressRequestTimeoutMs = 10000;  // of request 31 to the mast
  static constexpr double kNoValue = 1e308;
  static constexpr double kBenchLimit = 0.085;
  static constexpr BYTE kModelVJ755 = 6;
  static constexpr BYTE kModelVJ735 = 28;
  enum EStatus : int {
    eValid = 0,
    eWindowC = 1,
    eAveraged = 2,
    eNoData = 4,
    eWindowA = 7,
    eWindowB = 8,
    eBenchOutOfRange = 9,
    eNotBenched = 11,
  };

  // `keyPrefix`: "Machine.VJ7x5.Left." or "Machine.VJ7x5.Right.". The no-data time-out the owner
  // gives is replaced by 1000 ms.
  CVJCrelvaneCANSensorHandler(CJ1939_ControlBoxHandlerStack& port, unsigned functionInstanceBits, DWORD noDataTimeoutMs,
                              DataCallback callback, const std::string& keyPrefix, int systemDevice,
                              bool assumedPresent);
  ~CVJCrelvaneCANSensorHandler() override;

  using CCrelvaneCANSensorDeviceHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CUIEventMessage> event) override;

  int OnHandleRequest(const std::shared_ptr<const CRequest>& request) override;
  int ProcessSubclassRequestUpdate(const std::shared_ptr<const CRequest>& request, LONG updateKind) override;
  bool IsRequestTimeoutEnabled(DWORD tick) override;
  void OnNoDataTimeout(DWORD tick) override;
  bool ProcessOtherMessage(DWORD tick, const CJ1939Message& message) override;
  void OnBeforeVersions() override;
  bool IsSubclassRequestComplete(DWORD tick) override;
  CDeviceError DescribeFault(const CJ1939Message& message) override;
  bool AcceptsNewId(BYTE id) override;
  void ChangePreferredId(BYTE id) override;
  bool DecodeSensorData(DWORD tick, const CJ1939Message& message) override;

  bool SendBenchCommand(double bench);
  bool SendBenchHereCommand();
  bool ShiftBenchForOffset();

  const CLiftSensorData& GetReading() const { return m_reading; }
  BYTE GetModel() const { return m_connectionInfo.m_bPreferredAddress; }
  double GetLastValidBench() const { return m_dLastValidBench; }
  double GetBenchPosition() const { return m_dBenchPosition; }
  // Strike words refused since construction because they lie outside the receiver's window.
  int GetOutOfRangeCount() const { return m_nOutOfRangeReadings; }

 private:
  struct Window {
    bool m_bOpen = false;
    DWORD m_dwStart = 0;
    DWORD m_dwEnd = 0;
    bool IsActive(DWORD tick) const { return m_bOpen && static_cast<LONG>(m_dwEnd - tick) > 0; }
    void Open(DWORD tick, DWORD length);
  };

  int GetSide() const { return m_nSystemDevice == 51 ? 0 : 1; }
  bool IsOwnBenchRequest(LONG type) const {
    return type == (GetSide() == 0 ? LiftRequest::kBenchLeft : LiftRequest::kBenchRight);
  }
  double GetVerticalOffset() const;
  bool IsOnElectricMast() const;
  // Bad strikes as a share of all strikes of the last ErrorCountInterval, in percent.
  int BadShare(DWORD tick);
  void NoteStrike(CRingBuffer<DWORD>& history, DWORD tick);
  bool UpdateErrorStatus(DWORD tick);
  void PublishReading();
  void PublishRawStrike();
  void PublishAverage(DWORD tick);
  bool SendToReceiver(const uint8_t* data, uint32_t length);
  void SaveBench(double bench);

  DataCallback m_dataCallback;
  const int m_nSystemDevice;
  store::CKeyID<double> m_savedBenchKey;
  store::CKeyID<int> m_goodThresholdKey;
  store::CKeyID<int> m_badThresholdKey;
  DWORD m_dwErrorCountInterval = 3000;
  Window m_windowA, m_windowB, m_windowC;
  // The ticks of the strikes of the last ErrorCountInterval, oldest first. Sized at construction
  // for one strike a millisecond, more than a receiver can send, so that counting strikes never
  // allocates; should a history ever fill, its oldest strike makes room and the loss is logged.
  CRingBuffer<DWORD> m_badStrikes, m_goodStrikes;
  bool m_bHistoryFullLogged = false;
  int m_nOutOfRangeReadings = 0;
  bool m_bOutOfRangeLogged = false;  // since the last strike inside the window
  CLiftSensorData m_reading;
  double m_dLastValidBench = kNoValue;
  double m_dBenchPosition = kNoValue;
  double m_dLastAppliedVerticalOffset = 0;
  bool m_bBenchOutOfRange = false;
  bool m_bFirstDataSeen = false;
  bool m_bRestorePending = false;
  bool m_bOnElectricMast = false;
  int m_nOwnUIEvent;
  CAveragingDoubleBuffer m_average;
};
