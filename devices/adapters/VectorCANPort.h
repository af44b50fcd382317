#pragma once
// The CAN port of the adapters driven through the "ncd" driver library (vcand32), loaded by name
// when the first such port is built and unloaded when the last one goes. One port holds one
// channel at 250 kbit/s unless set otherwise, accepts every identifier, and is read on demand
// when the driver's notification event is set.

#include "devices/can/CANPortBase.h"
#include "host/candrivers/vcand32/Vcand32.h"

namespace HW {

class CVectorCANPort : public CCAN_PortBase {
 public:
  CVectorCANPort(int channelIndex, bool useVirtualChannel);
  ~CVectorCANPort() override;

  bool Open() override;
  bool Close() override;
  // An error frame, chip-state event or other non-data event ends the batch; the frames read
  // before it are delivered (true) and only an event that comes first makes the call false.
  bool Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) override;
  bool Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) override;
  bool GetStatus(CCANPortStatus& status) override;
  void FlushReceiveQueue() override;
  HANDLE GetReceiveEvent() override { return m_hNotification; }
  bool SetBitRate(int bitsPerSecond) override;

  bool IsOpen() const { return m_port != VCAND32_INVALID_PORT_HANDLE; }
  int GetBitRate() const { return m_nBitRate; }
  // Whether the process-wide driver is loaded and open.
  static bool IsDriverOpen();

 private:
  int m_nChannelIndex;
  bool m_bUseVirtualChannel;
  Vcand32Port m_port = VCAND32_INVALID_PORT_HANDLE;
  Vcand32Access m_mask = 0;
  HANDLE m_hNotification = nullptr;
  int m_nBitRate = 250000;
};

}  // namespace HW
