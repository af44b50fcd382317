#pragma once
// The plain-CAN client of the router for device handlers that speak non-J1939 protocols: every
// received frame goes to the owner's callback; sending goes through the router unless the port
// last reported bus-off.

#include <functional>
#include <memory>

#include "devices/can/CANFrameRouter.h"

class CCAN_Stack : public CCANPortRxClient {
 public:
  using RxCallback = std::function<void(const CCANFrame&)>;

  CCAN_Stack(std::shared_ptr<CCANFrameRouter> router, RxCallback callback);
  virtual ~CCAN_Stack();
  CCAN_Stack(const CCAN_Stack&) = delete;
  CCAN_Stack& operator=(const CCAN_Stack&) = delete;

  void OnFrameReceived(const CCANFrame& frame) override;
  void OnPortStatus(const CCANPortStatus& status) override;

  bool SendFrames(const CCANFrame* frames, unsigned count, unsigned* sent);
  // True only when the one frame went out.
  bool SendFrame(const CCANFrame& frame);
  bool IsEnabled() const { return m_bEnabled; }

 private:
  std::shared_ptr<CCANFrameRouter> m_pRouter;
  RxCallback m_callback;
  bool m_bEnabled = true;
};
