#pragma once
// One QJ655 laser receiver on a mast (system device 48), a device of the Lindove family on the
// raw CAN bus. It finds the receiver through the shared Lindove versions request, turns its strike
// frames into lift readings for the sink (the strike relative to the receiver's bench and the
// strike position along the receiver), keeps the bench strike height in the receiver, collects
// strikes into clusters for a bench search and for averaging, and hands a firmware upgrade to the
// Lindove upgrade request handler. 7.5 s without versions, or 1 s without a frame of the
// receiver, is a lost device.
//
// Positions are metres along the receiver; the bench strike height is in units of 0.1 mm (the
// receiver's own unit). 1e308 is none.

#include <functional>
#include <memory>

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/stats/AveragingBuffers.h"
#include "devices/can/CANStack.h"
#include "devices/firmware/LindoveSWVersionRequester.h"
#include "devices/firmware/RefCountedSingleton.h"
#include "devices/firmware/RequestHandler.h"
#include "devices/framework/DeviceCommand.h"
#include "devices/framework/DeviceHandlerBase.h"
#include "devices/framework/PolledTimer.h"
#include "devices/framework/Request.h"
#include "devices/sensors/LiftSensorData.h"

namespace QJ655 {

constexpr uint32_t kStrikeId = 0x155555A5;
constexpr uint32_t kStatusId = 0x15555B55;
constexpr uint32_t kSetBenchId = 0x15555558;
constexpr uint8_t kSetBenchCommand = 0x20;
constexpr uint8_t kStrikeKind = 2;
constexpr int kSystemDevice = 48;

// What a strike frame says: the strike value E and the position D along the receiver.
struct CStrike {
  uint16_t m_wValue = 0;
  uint16_t m_wPosition = 0;
};
// A strike frame (length 7, kind 2); false for anything else.
bool DecodeStrike(const CCANFrame& frame, CStrike* strike);
// The beam-loss frame (length 3: 0xFA, 0x03).
bool IsBeamLoss(const CCANFrame& frame);

}  // namespace QJ655

class CQJ655LindoveDeviceHandler : public CDeviceHandlerBase {
 public:
  using SensorSink = std::function<void(const CSensorData&)>;
  using CDeviceCommandMessage = CSimpleMessage<EDeviceCommandEvent, unsigned int>;

  static constexpr LONG kBenchSearchLeftRequest = 34;
  static constexpr LONG kBenchSearchRightRequest = 35;
  static constexpr LONG kAverageRequest = 43;
  static constexpr LONG kSetBenchStrikeHeightRequest = 61;
  static constexpr LONG kApplyOffsetRequest = 62;
  static constexpr LONG kFirmwareUpgradeRequest = 11;
  static constexpr LONG kBenchOutOfRangeStatus = 33;
  static constexpr DWORD kVersionsTimeoutMs = 7500;
  static constexpr DWORD kDataTimeoutMs = 1000;
  static constexpr DWORD kBenchSearchMs = 5000;
  static constexpr DWORD kUpgradeStartTimeoutMs = 5000;

  enum EDeviceState : int32_t {
    eNotFound = 0,
    eVersionsNotAcceptable = 1,
    eConnected = 2,
    eWaitingForVersions = 3,
    eSilenced = 4,  // also while an upgrade runs
  };

  enum EReadingStatus : int {
    eReadingStrike = 0,
    eReadingNoStrike = 1,
    eReadingAverage = 2,
    eReadingNoData = 4,
    eReadingBenchOutOfRange = 9,
    eReadingNoBench = 11,
    eReadingCondition = 18,
  };
  static constexpr uint16_t kConditionCode = 64250;  // the receiver's condition for status 18

  // receiverHeight and minimumPlaneDistance in metres; benchStrikeHeight in 0.1 mm or 1e308.
  CQJ655LindoveDeviceHandler(std::shared_ptr<CCANFrameRouter> port, SensorSink sink,
                             const CDeviceHandlerConnectionInfo& info, double receiverHeight, bool augmentation,
                             double minimumPlaneDistance, bool firstOffset, double benchStrikeHeight);
  ~CQJ655LindoveDeviceHandler() override;

  using CDeviceHandlerBase::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CRequestUpdate> update) override;
  void ProcessMessage(std::shared_ptr<const CRequest> request) override;
  void ProcessMessage(std::shared_ptr<const CDeviceCommandMessage> command) override;
  void ProcessMessage(std::shared_ptr<const CManualRestart> restart) override;
  void StartManualRestart() override;
  void DoPeriodicProcessing(DWORD tick) override;

  virtual void PublishNoDataReading();

  void OnFrameReceived(const CCANFrame& frame);

  int32_t GetDeviceState() const { return m_nDeviceState; }
  double GetBenchStrikeHeight() const { return m_dBenchStrikeHeight; }
  int32_t GetMaximumBenchCode() const { return m_nMaximumBenchCode; }
  bool IsBenchOutOfRange() const { return m_bBenchOutOfRange; }
  bool HasUpgradeHandler() const { return m_pUpgradeHandler != nullptr; }
  const std::shared_ptr<const CRequest>& GetCurrentRequest() const { return m_pCurrentRequest; }

  // The side's laser lift vertical offset (metres) and its flag, set by the device assembly after
  // construction; the flag cleared means the offset has not been applied to the receiver yet.
  double m_dLaserLiftVerticalOffset = 0.0;
  bool m_bLaserLiftVerticalOffsetApplied = false;

 private:
  enum class ESetBench { eSent, eNotSent, eOutOfRange };

  bool HandleVersionsAnswer(const CCANFrame& frame);
  bool HandleStrikeFrame(DWORD tick, const CCANFrame& frame);
  void HandleStatusFrame(DWORD tick);
  ESetBench SetBenchStrikeHeight(int32_t code);
  void ResendBenchStrikeHeight();
  void StartVersionPolling();
  void CheckDataTimeout(DWORD tick);
  void StartCollection(DWORD duration);
  void FinishRequest(LONG status);
  void PublishAverage(DWORD tick);
  std::vector<std::pair<double, bool>> CollectClusters() const;
  void TakeRequest(const std::shared_ptr<const CRequest>& request);
  void ReleaseRequest();
  void SetDataValid(bool valid);
  void PublishBenchInfo(double millimetres) const;
  void PublishRawStrike(double position) const;
  void Emit(const CLiftSensorData& reading);

  SensorSink m_sink;
  int32_t m_nDeviceState = eWaitingForVersions;
  CPolledTimer m_dataTimer;
  std::shared_ptr<CRefCountedSingleton<CLindoveSWVersionRequester>> m_pVersionRequester;
  std::shared_ptr<CCAN_Stack> m_pFrameStack;
  CBinnedAveragingBuffer m_strikeBins;
  CPolledTimer m_collectionTimer;
  std::shared_ptr<const CRequest> m_pCurrentRequest;
  std::unique_ptr<CCANRequestHandlerBase> m_pUpgradeHandler;
  CLiftSensorData m_latestReading;
  DWORD m_dwLastValidStrike = 0;
  DWORD m_dwLastStrikeFrame = 0;
  double m_dBenchStrikeHeight;
  double m_dOffset = 0.0;
  int32_t m_nBenchArgument = 0;
  const double m_dReceiverHeight;
  bool m_bBenchOutOfRange = false;
  const bool m_bAugmentation;
  const double m_dMinimumPlaneDistance;
  const int32_t m_nMaximumBenchCode;
  const bool m_bFirstOffset;
};
