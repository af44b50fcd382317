#pragma once
// The handler of one UW755 electric mast: a motorised telescopic mast on one side of the blade
// that carries a laser receiver up and down. It turns the mast's position broadcasts (PGN 0xFE73)
// into a mast reading for its owner's data callback (value: extension above the bottom; second
// value: absolute position; flags: bit 0 lower limit, bit 1 upper limit, bit 2 moving) and carries
// out the mast requests of the benching, mast and calibration dialogs (codes in LiftRequests.h).
// Lengths in metres; 1e308 is no value.
//
// Whatever makes the mast move (raise, lower, a set-point, following the laser) ends with a stop
// to the mast on every path that does not end at the goal: a request that times out, fails, is
// cancelled or displaced, a manual restart, the loss of the device or of its data while it moves,
// a firmware upgrade starting, and the handler's Stop and deletion. A lower that stalls is sent
// again at most three times before the request fails.
//
// Reading statuses: 0 valid, 1 out of range or target not reached, 2 averaged, 4 no data, 10 away
// from the bench position, 11 needs a bench, 12 benching, 13 linked guidance without a linked
// calibration.
//
// The owner forwards the laser receiver readings of the same side (OnLaserData) and the other
// mast's readings (SetOtherMastData); everything runs on the I/O manager thread.

#include <functional>
#include <memory>

#include "devices/handlers/CrelvaneCANSensorDeviceHandler.h"
#include "devices/handlers/LiftRequests.h"
#include "devices/sensors/LiftSensorData.h"
#include "devices/sensors/TypicalSensorData.h"

struct CRegEntryID;

class CUW755CrelvaneCANSensorHandler : public CCrelvaneCANSensorDeviceHandler {
 public:
  using DataCallback = std::function<void(const CSensorData&)>;
  using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;

  static constexpr uint32_t kMastPgn = 0xFE73;
  static constexpr J1939_NAME kMastNAME = Crelvane::MakeNAMETemplate(0xB0008300);
  static constexpr double kNoValue = 1e308;
  static constexpr uint32_t kPositionOffset = 2097152000;  // raw position of 0 m; 100,000 counts a metre
  static constexpr DWORD kRequestTimeoutMs = 2000;
  static constexpr DWORD kCalibrationTimeoutMs = 60000;
  static constexpr DWORD kStillMs = 1000;
  static constexpr int kMaxStallResends = 3;
  enum EMoveCode : BYTE { eMoveStop = 1, eMoveRaise = 15, eMoveLower = 17, eMoveFollowLaser = 19 };
  enum EStatus : int {
    eValid = 0,
    eOutOfRange = 1,
    eAveraged = 2,
    eNoData = 4,
    eNotAtBench = 10,
    eNeedsBench = 11,
    eBenching = 12,
    eNoLinkedCalibration = 13,
  };

  ~CUW755CrelvaneCANSensorHandler() override;

  using CCrelvaneCANSensorDeviceHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CConfigurationChangeMessage> change) override;

  void Stop() override;
  int OnHandleRequest(const std::shared_ptr<const CRequest>& request) override;
  int ProcessSubclassRequestUpdate(const std::shared_ptr<const CRequest>& request, LONG updateKind) override;
  bool IsRequestTimeoutEnabled(DWORD tick) override;
  void OnNoDataTimeout(DWORD tick) override;
  void OnDeviceAddressClaimed(DWORD tick, BYTE address, const J1939_NAME& name) override;
  bool WantsSoftwareIdentification() override { return false; }
  bool IsSubclassRequestComplete(DWORD tick) override;
  CDeviceError DescribeFault(const CJ1939Message& message) override;
  bool DecodeSensorData(DWORD tick, const CJ1939Message& message) override;
  // A movement request that ends without reaching its goal (or is displaced) stops the mast.
  void ProcessMessage(std::shared_ptr<const CRequest> request) override;
  void ClearCurrentRequest() override;
  void OnManualRestart(DWORD tick) override;

  virtual void InvalidateReading(DWORD tick);
  // Sets the connection record's data-valid flag and tells the side's laser receiver.
  virtual void SetBenched(bool benched);
  // Forgets the bench, also the side's saved bench height.
  virtual void ClearBench();
  virtual double GetLaserLiftVerticalOffset() const;
  virtual int GetSide() const = 0;
  virtual double GetLinkedOffset() const;

  void OnLaserData(const CLiftSensorData& reading);
  void SetOtherMastData(const CSensorData& reading);

  const CTypicalSensorData& GetReading() const { return m_reading; }
  bool IsBenched() const { return m_dBenchSetPoint != kNoValue; }
  double GetBenchSetPoint() const { return m_dBenchSetPoint; }
  double GetBottomOffset() const { return m_dBottomOffset; }
  double GetTarget() const { return m_dTarget; }
  BYTE GetLaserReceiverAddress() const { return m_bLaserReceiverAddress; }

  static uint32_t EncodePosition(double absolute);
  static double DecodePosition(uint32_t raw);

 protected:
  CUW755CrelvaneCANSensorHandler(CJ1939_ControlBoxHandlerStack& port, unsigned functionInstanceBits,
                                 DWORD noDataTimeoutMs, DataCallback callback, const CDeviceHandlerConnectionInfo& info,
                                 int systemDevice, int otherSystemDevice);

  // The acceptance of the requests that are not a side's bench.
  int HandleCommonRequest(const std::shared_ptr<const CRequest>& request);
  // Its rows (UW755CrelvaneCANSensorHandler.cpp).
  friend struct CUW755RequestRows;
  bool IsOwnBenchRequest(LONG type) const {
    return type == (GetSide() == 0 ? LiftRequest::kBenchLeft : LiftRequest::kBenchRight);
  }
  bool IsOtherBenchRequest(LONG type) const {
    return type == (GetSide() == 0 ? LiftRequest::kBenchRight : LiftRequest::kBenchLeft);
  }
  const CRegEntryID& BenchHeightKey() const;
  void SendMoveCommand(BYTE code);
  void SendSetPoint(double extension);
  void SendStop() { SendMoveCommand(eMoveStop); }
  // A stop when the mast was told to move and not stopped since, or reports moving.
  void StopIfMoving();
  void SendLRAddress();
  double GetLaserReceiverOffset() const;
  bool BenchHere(double extension);
  void ApplyVerticalOffset(double offset);
  void PublishAverage(DWORD tick);
  void Answer(const std::shared_ptr<const CRequest>& request, LONG status, bool benched = false);
  void Answer(LONG status, bool benched = false) { Answer(m_pCurrentRequest, status, benched); }
  bool SendToMast(const uint8_t* data, uint32_t length);
  static bool IsMovementRequest(LONG type);
  bool MovedRecently(DWORD tick) const { return tick - m_dwLastMovementTick < kStillMs; }
  bool HasData() const { return m_reading.GetStatus() != eNoData; }
  void EndFindStrike() {
    m_pFindStrike.reset();
    m_nSearchState = 0;
  }
  void CheckFindStrike();
  void EvaluateStatus(DWORD tick, int previous);
  bool ServiceLower(DWORD tick, LONG requestId, bool calibration);
  // Accepts (1), answers (2) or leaves to others (0) a linked elevation adjustment.
  int TakeLinkedAdjustment(const std::shared_ptr<const CLinkedEMAdjustmentRequest>& request, DWORD tick);
  // Waits for the mast at its set-point target and answers: on it, or stalled short of it.
  bool ServiceSetPoint(DWORD tick, int requestId, const char* change);
  bool ServiceOwnBench(DWORD tick);
  bool ServiceOtherBench(DWORD tick);

  DataCallback m_dataCallback;
  const int m_nSystemDevice;
  CTypicalSensorData m_reading;
  CTypicalSensorData m_otherMastReading;
  double m_dLastOtherMastPosition = 0;
  bool m_bFollowStarted = false;  // the other side's linked bench sent its first set-point
  double m_dBenchSetPoint = kNoValue;
  double m_dAppliedVerticalOffset = 0;
  double m_dBottomOffset = 0;
  double m_dLinkedCalibrationOffset = kNoValue;
  double m_dLinkedElevationAdjustment = 0;
  double m_dMaxExtension = kNoValue;
  double m_dTarget = kNoValue;
  double m_dLastPosition = kNoValue;
  DWORD m_dwLastMovementTick = 0;
  bool m_bMovingUp = false;
  bool m_bMovingDown = false;
  bool m_bCancelled = false;
  bool m_bOffsetRefused = false;
  bool m_bLastBenchWasLinked = false;
  BYTE m_bLaserReceiverAddress = J1939::kNullAddress;
  BYTE m_bMastAddress = J1939::kNullAddress;  // the last address the mast claimed, for a stop after its loss
  CLiftSensorData m_laserReading;
  double m_dLastValidStrike = kNoValue;
  double m_dBenchStrike = kNoValue;
  int m_nCalibrationCount = 0;
  std::shared_ptr<const CFindStrikeRequest> m_pFindStrike;
  int m_nSearchState = 0;  // 0 none, 1 found or stopped, 15 raising, 17 lowering
  int m_nReversals = 0;
  std::shared_ptr<const CBenchRequest> m_pBenchTransfer;
  std::shared_ptr<const CLinkedEMAdjustmentRequest> m_pLinkedAdjustment;
  CAveragingDoubleBuffer m_average;
  bool m_bMoveCommanded = false;  // a move or set-point went out and no stop since
  int m_nStallResends = 0;        // lowers sent again since the mast last moved
  unsigned m_uMoveCommands = 0;   // moves and set-points sent, to see whether a request moved the mast
  DWORD m_dwAnsweredDoneId = 0;   // the last request answered 0: it ended at its goal
};

class CUW755LeftCrelvaneCANSensorHandler : public CUW755CrelvaneCANSensorHandler {
 public:
  CUW755LeftCrelvaneCANSensorHandler(CJ1939_ControlBoxHandlerStack& port, unsigned functionInstanceBits,
                                     DWORD noDataTimeoutMs, DataCallback callback, bool assumedPresent);
  int GetSide() const override { return 0; }
};

class CUW755RightCrelvaneCANSensorHandler : public CUW755CrelvaneCANSensorHandler {
 public:
  CUW755RightCrelvaneCANSensorHandler(CJ1939_ControlBoxHandlerStack& port, unsigned functionInstanceBits,
                                      DWORD noDataTimeoutMs, DataCallback callback, bool assumedPresent);
  int GetSide() const override { return 1; }
  double GetLinkedOffset() const override;
};
