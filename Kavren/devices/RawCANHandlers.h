#pragma once
// The two paving devices that speak plain CAN with 11-bit identifiers on CAN port 1: the KV855
// angle sensor (its angle becomes a sensor reading) and one DLS II controller of the levelling
// system (its messages are forwarded, its status frames become status records, and it takes the
// deviation, set-up and status commands of its owner). Both sit on a raw CAN stack of the port's
// frame router and run on the I/O manager thread: frames reach them while the I/O manager
// delivers the port's frames, time passes on its heartbeat.
//
// Each keeps a one-shot no-data timer that only an accepted frame restarts; when it runs out the
// handler tells its owner once that the device is gone and drops to disconnected.

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

#include "SharedLib/stats/RepeatedReading.h"
#include "devices/can/CANStack.h"
#include "devices/framework/DeviceCommand.h"
#include "devices/framework/DeviceHandlerBase.h"
#include "devices/framework/PolledTimer.h"
#include "devices/sensors/TypicalSensorData.h"

namespace rawcan {

constexpr double kNoValue = 1e308;
// The 16-bit code of an absent or unusable value in the DLS II frames.
constexpr uint16_t kDLSNoValue = 64000;

// x * 10 000 toward zero; absent, beyond +-3.2 or not finite: kDLSNoValue.
uint16_t EncodeTenThousandths(double value);
// x * 100 toward zero; absent, beyond what a signed 16-bit value holds or not finite:
// kDLSNoValue (a wrapped value would reverse the slope the controller is given).
uint16_t EncodeHundredths(double value);

}  // namespace rawcan

class CKV855DeviceHandler : public CDeviceHandlerBase {
 public:
  using SensorSink = std::function<void(const CTypicalSensorData&)>;

  static constexpr uint32_t kAngleId = 0x96;
  static constexpr uint32_t kReplyId = 0x7ED;
  static constexpr uint32_t kRequestId = 0x7EC;
  static constexpr DWORD kFirstNoDataMs = 7500;
  static constexpr DWORD kNoDataMs = 1000;

  enum EProtocolState : int { eWaiting = 0, eRunning = 2, eIdentificationAsked = 5, eIdentified = 6 };

  CKV855DeviceHandler(std::shared_ptr<CCANFrameRouter> router, const CDeviceHandlerConnectionInfo& info,
                      SensorSink sink, bool flag);
  ~CKV855DeviceHandler() override;

  using CDeviceHandlerBase::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CManualRestart> restart) override;
  void DoPeriodicProcessing(DWORD tick) override;

  void OnFrame(const CCANFrame& frame);
  // An angle frame (leading byte 2) delivers its reading; an identification reply stores the
  // software version. False for anything else, and for an angle frame that repeats the last one's
  // time and data: the same frame again is not a new reading and keeps no timer going. A frozen
  // sensor's fresh frames (new times, the same angle) are delivered; the paver's sensor set tells
  // them by the angle that does not change while the paver travels.
  bool DecodeFrame(const CCANFrame& frame);
  void Reset();
  void OnManualRestart();

  int GetProtocolState() const { return m_nState; }
  bool GetFlag() const { return m_bFlag; }

 private:
  void Deliver(const CTypicalSensorData& record) const;

  const uint8_t m_abIdentification[3] = {1, 8, 0};
  int m_nState = eWaiting;
  CPolledTimer m_noData;
  // The last angle frame's time and data bytes (those past its length 0), to tell a repeat.
  struct SAngleFrame {
    uint32_t time = 0;
    uint8_t length = 0;
    std::array<uint8_t, 8> data{};
    bool operator==(const SAngleFrame&) const = default;
  };
  CRepeatedReading<SAngleFrame> m_lastAngle;
  SensorSink m_sink;
  bool m_bFlag;
  std::shared_ptr<CCAN_Stack> m_pStack;
};

// The status of one DLS II controller: which side, and its mode (0 unknown, 1, 2, 3).
class CDLSIIControlStatusData : public CSensorData {
 public:
  CDLSIIControlStatusData() = default;
  CDLSIIControlStatusData(int kind, DWORD tick, bool left, int32_t mode)
      : CSensorData(kind, eSensorDataNoData, tick), m_bLeft(left), m_nMode(mode) {}
  std::shared_ptr<CSensorData> Clone() const override { return ClonePooled(*this); }

  bool m_bLeft = false;
  int32_t m_nMode = 0;
};

class CDLSIIDeviceHandler : public CDeviceHandlerBase {
 public:
  using FrameSink = std::function<void(const CCANFrame&)>;
  using StatusSink = std::function<void(const CDLSIIControlStatusData&)>;

  static constexpr uint32_t kMessageId = 0x7EC;
  static constexpr uint32_t kForwardCodeId = 0x7ED;
  static constexpr uint32_t kLeftStatusId = 40;
  static constexpr uint32_t kUnit0CommandId = 0x2D0;
  static constexpr uint32_t kUnit1CommandId = 0x2D1;
  static constexpr DWORD kFirstNoDataMs = 7500;
  static constexpr DWORD kNoDataMs = 2000;

  enum EProtocolState : int { eWaiting = 0, eRunning = 2, eReset = 3 };

  CDLSIIDeviceHandler(std::shared_ptr<CCANFrameRouter> router, const CDeviceHandlerConnectionInfo& info,
                      FrameSink frameSink, bool flag, uint32_t statusId, StatusSink statusSink, bool secondFlag);
  ~CDLSIIDeviceHandler() override;

  using CDeviceHandlerBase::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CManualRestart> restart) override;
  void DoPeriodicProcessing(DWORD tick) override;

  void OnFrame(const CCANFrame& frame);
  void Reset();
  void OnManualRestart();

  // The owner's commands; each is one standard-identifier frame, stamped with the tick.
  void SendDeviation(double first, double second, double third);
  void SendSetupValue(uint16_t value);
  void SendStatus(uint8_t code, uint16_t value);
  void ForwardCode(uint8_t code, uint8_t extra);

  int GetProtocolState() const { return m_nState; }
  uint8_t GetUnitCode() const { return m_bUnitForCommands; }
  bool GetFlag() const { return m_bFlag; }
  bool GetSecondFlag() const { return m_bSecondFlag; }

 private:
  void Send(uint32_t id, std::initializer_list<uint8_t> bytes);

  int m_nState = eWaiting;
  CPolledTimer m_noData;
  FrameSink m_frameSink;
  bool m_bFlag;
  std::shared_ptr<CCAN_Stack> m_pStack;
  uint32_t m_uStatusId;
  uint8_t m_bUnitForCommands;
  uint8_t m_bUnitForFrames;
  StatusSink m_statusSink;
  bool m_bSecondFlag;
};
