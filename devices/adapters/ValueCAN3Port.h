#pragma once
// The CAN ports of the two-network adapter driven through the icsneo40 library: both networks sit
// behind one device handle, so both ports share one adapter object that loads the library, opens
// the device with the first channel and closes it with the last, and runs one receive thread that
// sorts received messages into a bounded receive queue per channel (channel 0 = network 1,
// channel 1 = network 2).

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "SharedLib/threads/ThreadedModule.h"
#include "devices/can/CANPortBase.h"
#include "devices/can/RxQueue.h"
#include "host/candrivers/icsneo40/Icsneo40.h"
#include "host/kernel/Sync.h"

namespace HW {

struct CIcsneoEntryPoints;

// What the receive thread learned of each network's controller from its error messages.
struct CValueCAN3LineState {
  std::atomic<uint32_t> busOff{0};
  std::atomic<uint8_t> txErrors{0};
  std::atomic<uint8_t> rxErrors{0};
};

class CValueCAN3RxThread : public CThreadedModule {
 public:
  CValueCAN3RxThread(const CIcsneoEntryPoints& entries, Icsneo40Handle device,
                     std::array<std::shared_ptr<CRxQueue>, 2> queues, std::array<CValueCAN3LineState, 2>& lines);
  ~CValueCAN3RxThread() override;

  std::string GetThreadName() const override { return "ValueCANRxThread"; }
  DWORD GetThreadNumber() const override { return 58; }
  void ThreadBody() override;

  std::shared_ptr<CRxQueue> GetQueue(int channel) const { return m_queues[static_cast<size_t>(channel)]; }

 private:
  const CIcsneoEntryPoints& m_entries;
  Icsneo40Handle m_hDevice;
  std::array<std::shared_ptr<CRxQueue>, 2> m_queues;
  std::array<CValueCAN3LineState, 2>& m_lines;
  std::vector<Icsneo40Message> m_messages;
};

class CValueCAN3Adapter {
 public:
  // The one adapter of the process while any port holds it.
  static std::shared_ptr<CValueCAN3Adapter> Get();
  ~CValueCAN3Adapter();

  bool OpenChannel(int channel, int bitRate);
  bool SetChannelBitRate(int channel, int bitRate);
  void CloseChannel(int channel);
  bool IsChannelOpen(int channel) const;
  std::shared_ptr<CRxQueue> GetChannelQueue(int channel) const;
  bool IsDeviceOpen() const;
  bool HasLibrary() const { return m_pEntries != nullptr; }
  bool Transmit(int channel, const Icsneo40Message& message);
  bool GetLineState(int channel, CCANPortStatus& status) const;

 private:
  CValueCAN3Adapter();
  bool SetChannelBitRateLocked(int channel, int bitRate);

  mutable CCriticalSection m_lock;
  HMODULE m_hLibrary = nullptr;
  std::unique_ptr<CIcsneoEntryPoints> m_pEntries;
  Icsneo40Handle m_hDevice = 0;
  bool m_abOpen[2] = {false, false};
  std::array<CValueCAN3LineState, 2> m_lines;
  std::unique_ptr<CValueCAN3RxThread> m_pRxThread;
};

class CValueCAN3Port : public CCAN_PortBase {
 public:
  explicit CValueCAN3Port(int channel);
  ~CValueCAN3Port() override;

  bool Open() override;
  bool Close() override;
  bool Receive(CCANFrame* frames, unsigned maxCount, unsigned* count) override;
  bool Transmit(const CCANFrame* frames, unsigned count, unsigned* sent) override;
  // Bus-off and the error counters as the device last reported them.
  bool GetStatus(CCANPortStatus& status) override;
  HANDLE GetReceiveEvent() override { return m_pQueue ? m_pQueue->GetEvent() : nullptr; }
  // Stored for the next Open and applied at once when the device is open (only then true).
  bool SetBitRate(int bitsPerSecond) override;

  int GetBitRate() const { return m_nBitRate; }
  const std::shared_ptr<CValueCAN3Adapter>& GetAdapter() const { return m_pAdapter; }

 private:
  int m_nChannel;
  int m_nBitRate = 250000;
  std::shared_ptr<CValueCAN3Adapter> m_pAdapter;
  std::shared_ptr<CRxQueue> m_pQueue;
};

}  // namespace HW
