#pragma once
// One box of the 2D paving control system on the machine's J1939 bus (a single box, or a left and
// a right one). The handler finds and identifies the box with the shared J1939 states; once
// connected it turns the box's status messages into status records for its owner, and it sends
// the 2D deviation values its owner computes, to every box at once (the owner says which side
// the values are for).
//
// Runs on the I/O manager thread.

#include <functional>

#include "devices/j1939handler/J1939DeviceHandler.h"
#include "devices/sensors/SensorData.h"

namespace ostrem {

constexpr uint32_t kPgn = 0xFFDB;
constexpr J1939_NAME kBoxName = 0xB000820011600000ULL;
constexpr uint16_t kNoValue = 64001;

// kBoxName with the function instance that tells one box from the others on the bus.
J1939_NAME BoxName(uint8_t functionInstance);

// The largest value each encoding carries: +-3.2 (metres of deviation) in ten-thousandths,
// +-320 (percent of slope) in hundredths; 3.2 itself is the full-scale word 64 000.
constexpr double kTenThousandthsRange = 3.2;
constexpr double kHundredthsRange = 320.0;

// 32 000 + x * 10 000 toward zero within +-kTenThousandthsRange; kNoValue when absent (either
// sign of 1e308), not finite or beyond the range: a value the box cannot carry is no measurement
// of the screed, and sent as full scale it would drive the mast as far as it goes.
uint16_t EncodeTenThousandths(double value);
// The same with x * 100 within +-kHundredthsRange.
uint16_t EncodeHundredths(double value);

}  // namespace ostrem

// A box's status: its side and its two automatic switches.
class COstremControlStatusData : public CSensorData {
 public:
  COstremControlStatusData() = default;
  COstremControlStatusData(int kind, DWORD tick, bool left, bool firstAutomatic, bool secondAutomatic)
      : CSensorData(kind, eSensorDataNoData, tick),
        m_bLeft(left),
        m_bFirstAutomatic(firstAutomatic),
        m_bSecondAutomatic(secondAutomatic) {}
  std::shared_ptr<CSensorData> Clone() const override { return ClonePooled(*this); }

  bool m_bLeft = false;
  bool m_bFirstAutomatic = false;
  bool m_bSecondAutomatic = false;
};

class COstremDeviceHandler : public CJ1939DeviceHandler {
 public:
  using StatusSink = std::function<void(const COstremControlStatusData&)>;
  static constexpr DWORD kTimeoutMs = 2000;
  static constexpr UINT kFaultText = 20064;

  // `functionInstanceMask` chooses the box instances the handler takes; `errorCode` is the
  // device identifier of its fault reports.
  COstremDeviceHandler(CJ1939_ControlBoxHandlerStack& controlBox, const CDeviceHandlerConnectionInfo& info,
                       StatusSink statusSink, bool flag, DWORD errorCode = 0, unsigned functionInstanceMask = 1);

  using CJ1939DeviceHandler::ProcessMessage;
  // Dropped while the box has no address or another request runs.
  void ProcessMessage(std::shared_ptr<const CRequest> request) override;
  void OnDeviceEvent(int event) override;

  // One deviation message to every box, sent whether or not this handler's box is on the bus:
  // false when it could not be sent.
  bool SendDeviation(bool left, double first, double second, double third);

  // From the connected state.
  void OnStatusMessage(const CJ1939Message& message) const;
  bool GetFlag() const { return m_bFlag; }

 private:
  CJ1939_ControlBoxHandlerStack& m_controlBox;  // the display's node
  StatusSink m_statusSink;
  bool m_bFlag;
};

class COstremConnectedState : public CConfiguredState {
 public:
  explicit COstremConnectedState(CJ1939DeviceHandler& handler);
  int OnMessageReceived(const CJ1939Message& message) override;

 private:
  COstremDeviceHandler& m_ostrem;
};
