#pragma once
// The CAN port of the adapters driven through the "vci"/"can" library (vcinpl), loaded by name
// at construction. It opens the first device, one channel of it at 250 kbit/s with every
// identifier accepted, and keeps a small receive thread that waits on the driver and hands the
// wake-up to the I/O manager through the port's receive event.

#include <memory>

#include "SharedLib/threads/ThreadedModule.h"
#include "devices/can/CANPortBase.h"
#include "host/candrivers/vcinpl/Vcinpl.h"

namespace HW {

struct CVcinplEntryPoints;

// Waits on the driver until messages wait, sets the receive event and waits until the reader
// has consumed them. It ends when told to stop once the channel is closed under it (the
// driver's wait then returns at once); it is never killed.
class CIXXATRxThread : public CThreadedModule {
 public:
  CIXXATRxThread(PFN_canChannelWaitRxEvent wait, HANDLE channel, HANDLE receiveEvent, HANDLE consumedEvent);
  ~CIXXATRxThread() override;

  std::string GetThreadName() const override { return "IXXATRxThread"; }
  DWORD GetThreadNumber() const override { return 25; }
  void ThreadBody() override;

 private:
  PFN_canChannelWaitRxEvent m_pfnWait;
  HANDLE m_hChannel;
  HANDLE m_hReceiveEvent;
  HANDLE m_hConsumedEvent;
};

class CIXXATCANPort : public CCAN_PortBase {
 public:
  // How long a send may wait for the driver, so that the I/O manager thread never hangs on it.
  static constexpr uint32_t kSendTimeoutMs = 100;

  explicit CIXXATCANPort(int channelIndex);
  ~CIXXATCANPort() override;

  bool Open() override;
  bool Close() override;
  bool Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) override;
  bool Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) override;
  // Bus-off and the error counters from the controller.
  bool GetStatus(CCANPortStatus& status) override;
  HANDLE GetReceiveEvent() override { return m_hChannel ? m_hReceiveEvent : nullptr; }

  bool HasLibrary() const { return m_pEntries != nullptr; }
  // For tests: the receive thread while open.
  CIXXATRxThread* GetRxThread() const { return m_pRxThread.get(); }

 private:
  int m_nChannelIndex;
  HMODULE m_hLibrary = nullptr;
  std::unique_ptr<CVcinplEntryPoints> m_pEntries;
  HANDLE m_hConsumedEvent;  // auto-reset
  HANDLE m_hReceiveEvent;   // auto-reset
  HANDLE m_hDevice = nullptr;
  HANDLE m_hChannel = nullptr;
  HANDLE m_hControl = nullptr;
  std::unique_ptr<CIXXATRxThread> m_pRxThread;
};

}  // namespace HW
