#pragma once
// CAN through a CANUSB adapter's driver library, which carries single frames itself: a reader
// thread polls the driver into the receive queue, and the transmit step hands queued frames to
// the driver one by one, each leaving the queue only once the driver took it.

#include <memory>

#include "devices/stream/CANOverStreamThread.h"
#include "host/candrivers/canusbdrv/Canusbdrv.h"

namespace HW {

struct CCanusbEntryPoints {
  PFN_canusb_Open Open = nullptr;
  PFN_canusb_Close Close = nullptr;
  PFN_canusb_Read Read = nullptr;
  PFN_canusb_Write Write = nullptr;
  PFN_canusb_Status Status = nullptr;
  PFN_canusb_VersionInfo VersionInfo = nullptr;
  PFN_canusb_Flush Flush = nullptr;
};

class CCANOverStreamThread;

class CUSBReaderThread : public CThreadedModule {
 public:
  using Push = std::function<void(const CCANFrame&)>;
  CUSBReaderThread(const CCanusbEntryPoints& entries, CanusbdrvHandle handle, Push push);
  ~CUSBReaderThread() override;

  std::string GetThreadName() const override { return "USBReaderThread"; }
  DWORD GetThreadNumber() const override { return 26; }
  void ThreadBody() override;

 private:
  CCanusbEntryPoints m_entries;
  CanusbdrvHandle m_handle;
  Push m_push;
};

class CLawicelCAN_ClientThread : public CCANOverStreamThread {
 public:
  CLawicelCAN_ClientThread();
  ~CLawicelCAN_ClientThread() override;

  std::string GetThreadName() const override { return "LawicelCANOverUSBThread"; }
  DWORD GetThreadNumber() const override { return 29; }
  bool HasLibrary() const { return m_hLibrary != nullptr; }

 protected:
  bool OpenTransport() override;
  bool CloseTransport() override;
  HANDLE GetTransportEvent() override { return nullptr; }
  int ReadTransport(uint8_t*, size_t) override { return 0; }
  size_t WriteTransport(const uint8_t*, size_t) override { return 0; }
  void TransmitStep() override;
  bool SendsFramesItself() const override { return true; }

 private:
  HMODULE m_hLibrary = nullptr;
  CCanusbEntryPoints m_entries;
  CanusbdrvHandle m_handle = 0;
  DWORD m_dwLastStatusTick = 0;
  bool m_bStatusChecked = false;
  std::unique_ptr<CUSBReaderThread> m_pReader;
};

}  // namespace HW
