#pragma once
// The display's own device handler, the first handler every inner I/O manager makes: builds the
// display's J1939 NAME (manufacturer 139, function 130 "Display", industry group 3, arbitrary
// address capable, identity number from the control box serial) and owns the control-box stack
// that claims address 246. Its record serves no device (system device 0), so it is connected
// from the start.
//
// In training mode (its port is the training-mode port) it also passes the simulated machine's
// jump positions on to the bus: each jump is merged into the training-mode position queue and the
// combined position goes out as PGN 65500 to everyone. A jump that comes before the display holds
// its address goes out at the first heartbeat after the claim, as the newest combined position.

#include <memory>
#include <string>

#include "devices/controlbox/TrainingModePositionQueue.h"
#include "devices/framework/DeviceHandlerBase.h"
#include "devices/j1939/ControlBoxStack.h"

class CKelvorControlBoxDeviceHandler : public CDeviceHandlerBase {
 public:
  static constexpr uint8_t kPreferredAddress = 246;
  static constexpr uint32_t kPgnTrainingModePosition = 65500;
  static constexpr uint8_t kTrainingModePositionMarker = 0x55;

  // serial: the control box serial text, whose digits become the NAME's identity number.
  CKelvorControlBoxDeviceHandler(std::shared_ptr<CCANFrameRouter> router, const std::string& serial,
                                 const std::string& softwareIdentification, const CSoftwareVersionRecord& version);
  ~CKelvorControlBoxDeviceHandler() override;

  static J1939_NAME BuildDisplayName(const std::string& serial);
  static CDeviceHandlerConnectionInfo BuildConnectionInfo();
  // The 25 bytes of the training-mode position: the marker, then x, y and z as little-endian
  // IEEE doubles.
  static CJ1939Message BuildTrainingModePositionMessage(const C3DCoord& position);

  using CDeviceHandlerBase::ProcessMessage;
  // Ignored outside training mode and for a slot outside 0..3; a slot-3 jump first clears slots
  // 2 and 3.
  void ProcessMessage(std::shared_ptr<const CTrainingModeJumpPosition> jump) override;
  // Sends a combined position that waited for the address claim.
  void DoPeriodicProcessing(DWORD tick) override;
  const CTrainingModePositionQueue& GetTrainingModePositionQueue() const { return m_trainingQueue; }

  void DoManualRestart() { m_pStack->DoManualRestart(); }
  CJ1939_ControlBoxHandlerStack& GetStack() { return *m_pStack; }
  const std::shared_ptr<CJ1939_ControlBoxHandlerStack>& GetSharedStack() const { return m_pStack; }

 private:
  void SendPendingTrainingPosition();

  std::shared_ptr<CJ1939_ControlBoxHandlerStack> m_pStack;
  CTrainingModePositionQueue m_trainingQueue;
  bool m_bTrainingPositionPending = false;  // a stored jump whose position has not gone out yet
};
