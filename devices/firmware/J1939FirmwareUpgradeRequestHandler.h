#pragma once
// The boot-monitor firmware upgrade of a J1939 device. Its boot monitor answers with raw frames,
// which its remote-device stack would not hand on, so the handler hooks into the stack for its
// lifetime to see every frame of the port (the frames still reach the stack as before), and it
// announces SBOOT and download done also as proprietary-B broadcasts (PGN 0xFFCA). It puts back
// the observer it found when it goes, so handlers on one stack must go in the reverse order of
// their creation. I/O manager thread only.

#include <memory>

#include "devices/firmware/LindoveFirmwareUpgradeRequestHandler.h"
#include "devices/j1939/RemoteDeviceStack.h"

class CJ1939FirmwareUpgradeRequestHandler
    : public CLindoveFirmwareUpgradeRequestHandler<CJ1939_RemoteDeviceHandlerStack> {
 public:
  static constexpr uint32_t kProprietaryPgn = 0xFFCA;

  CJ1939FirmwareUpgradeRequestHandler(std::shared_ptr<const CFirmwareUpgradeRequest> request,
                                      std::shared_ptr<CJ1939_RemoteDeviceHandlerStack> stack, DWORD startTimeoutMs);
  // Puts the stack's previous observer back. A download done still owed goes out raw only.
  ~CJ1939FirmwareUpgradeRequestHandler() override;

  bool SendSBOOT(DWORD now) override;
  void SendDownloadDone() override;
  virtual void OnRawCANFrame(const CCANFrame& frame);

 private:
  CJ1939_RemoteDeviceHandlerStack::FrameMonitor m_previousObserver;
};
