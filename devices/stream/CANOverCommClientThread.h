#pragma once
// CAN over a serial line: the port is read by a small reader thread in batches of at most one
// record's size, handed to the stream thread through a data-ready / consumed event pair.

#include <memory>

#include "devices/stream/CANOverStreamThread.h"
#include "host/kernel/Sync.h"

namespace HW {

class CCommReaderThread : public CThreadedModule {
 public:
  CCommReaderThread(HANDLE port, HANDLE dataReady, HANDLE consumed);
  ~CCommReaderThread() override;

  std::string GetThreadName() const override { return "CommReaderThread"; }
  DWORD GetThreadNumber() const override { return 27; }
  void ThreadBody() override;

  // Moves the pending bytes out and returns their number; -1 when nothing is pending; 0 when the
  // port failed (a device that went away) or `space` cannot take them all.
  int TakePending(uint8_t* buffer, size_t space);

 private:
  HANDLE m_hPort;
  HANDLE m_hDataReady;
  HANDLE m_hConsumed;
  CCriticalSection m_lock;
  uint8_t m_abBuffer[kStreamRecordSize] = {};
  size_t m_nPending = 0;
  bool m_bFailed = false;  // a read failed outright (not a time-out): the link is gone
};

class CCANOverComm_ClientThread : public CCANOverStreamThread {
 public:
  CCANOverComm_ClientThread(int comPort, DWORD baudRate, const CScrambleTable& table = CScrambleTable::BuiltIn());
  ~CCANOverComm_ClientThread() override;

  std::string GetThreadName() const override { return "CANOverCommThread"; }
  DWORD GetThreadNumber() const override { return 28; }

 protected:
  bool OpenTransport() override;
  bool CloseTransport() override;
  HANDLE GetTransportEvent() override { return m_hDataReady; }
  int ReadTransport(uint8_t* buffer, size_t space) override;
  size_t WriteTransport(const uint8_t* bytes, size_t count) override;

 private:
  void StopReader();

  int m_nComPort;
  DWORD m_dwBaudRate;
  HANDLE m_hPort = INVALID_HANDLE_VALUE;
  HANDLE m_hDataReady;  // auto-reset
  HANDLE m_hConsumed;   // auto-reset
  std::unique_ptr<CCommReaderThread> m_pReader;
};

}  // namespace HW
