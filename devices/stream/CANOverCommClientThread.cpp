#include "devices/stream/CANOverCommClientThread.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "SharedLib/trace/HalTrace.h"
#include "SharedLib/trace/Trace.h"
#include "host/comm/SerialPort.h"
#include "host/file/File.h"
#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"

namespace HW {

CCommReaderThread::CCommReaderThread(HANDLE port, HANDLE dataReady, HANDLE consumed)
    : CThreadedModule(nullptr), m_hPort(port), m_hDataReady(dataReady), m_hConsumed(consumed) {}

CCommReaderThread::~CCommReaderThread() { EndThreadBeforeDestruction(); }

void CCommReaderThread::ThreadBody() {
  while (!IsStopRequested()) {
    size_t pending;
    {
      std::lock_guard<CCriticalSection> guard(m_lock);
      pending = m_nPending;
    }
    if (pending == 0) {
      uint8_t buffer[kStreamRecordSize];
      DWORD read = 0;
      // The port's time-outs end this read after about 22 ms.
      if (!ReadFile(m_hPort, buffer, sizeof buffer, &read, nullptr)) {
        // The device went away: tell the stream thread, which reopens the link.
        {
          std::lock_guard<CCriticalSection> guard(m_lock);
          m_bFailed = true;
        }
        SetEvent(m_hDataReady);
        WaitForSingleObject(GetStopEvent(), INFINITE);
        break;
      }
      if (read == 0) continue;
      std::lock_guard<CCriticalSection> guard(m_lock);
      std::memcpy(m_abBuffer, buffer, read);
      m_nPending = read;
    }
    SetEvent(m_hDataReady);
    const HANDLE waits[2] = {GetStopEvent(), m_hConsumed};
    WaitForMultipleObjects(2, waits, FALSE, 100);
  }
}

int CCommReaderThread::TakePending(uint8_t* buffer, size_t space) {
  std::lock_guard<CCriticalSection> guard(m_lock);
  if (m_bFailed) return 0;
  const size_t count = m_nPending;
  if (count == 0) return -1;
  if (space < count) return 0;
  std::memcpy(buffer, m_abBuffer, count);
  m_nPending = 0;
  SetEvent(m_hConsumed);
  return static_cast<int>(count);
}

CCANOverComm_ClientThread::CCANOverComm_ClientThread(int comPort, DWORD baudRate, const CScrambleTable& table)
    : CCANOverStreamThread(table),
      m_nComPort(comPort),
      m_dwBaudRate(baudRate),
      m_hDataReady(CreateEvent(nullptr, FALSE, FALSE, nullptr)),
      m_hConsumed(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {}

CCANOverComm_ClientThread::~CCANOverComm_ClientThread() {
  EndThreadBeforeDestruction();
  CloseTransport();
  CloseHandle(m_hDataReady);
  CloseHandle(m_hConsumed);
}

void CCANOverComm_ClientThread::StopReader() {
  if (!m_pReader) return;
  m_pReader->Die(500);
  m_pReader.reset();
}

bool CCANOverComm_ClientThread::OpenTransport() {
  CloseTransport();
  if (m_nComPort < 0) return false;
  char name[32];
  std::snprintf(name, sizeof name, "COM%d", m_nComPort);
  m_hPort = CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (m_hPort == INVALID_HANDLE_VALUE) return false;
  WriteCategoryTrace(GetHalTraceCategory(), 1, "CAN over Comm opened on port COM%d", m_nComPort);

  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = 0;
  timeouts.ReadTotalTimeoutMultiplier = 1;
  timeouts.ReadTotalTimeoutConstant = 5;
  timeouts.WriteTotalTimeoutMultiplier = 10;
  timeouts.WriteTotalTimeoutConstant = 0;
  SetCommTimeouts(m_hPort, &timeouts);

  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  GetCommState(m_hPort, &dcb);
  dcb.BaudRate = m_dwBaudRate;
  dcb.fBinary = 1;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.fParity = 1;
  dcb.StopBits = ONESTOPBIT;
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fDsrSensitivity = 0;
  dcb.fTXContinueOnXoff = 1;
  dcb.fErrorChar = 0;
  dcb.fNull = 0;
  dcb.fAbortOnError = 0;
  SetCommState(m_hPort, &dcb);
  PurgeComm(m_hPort, PURGE_RXCLEAR);
  PurgeComm(m_hPort, PURGE_TXCLEAR);

  m_pReader = std::make_unique<CCommReaderThread>(m_hPort, m_hDataReady, m_hConsumed);
  m_pReader->Start();
  return true;
}

bool CCANOverComm_ClientThread::CloseTransport() {
  if (m_hPort == INVALID_HANDLE_VALUE) return true;
  StopReader();
  CloseHandle(m_hPort);
  m_hPort = INVALID_HANDLE_VALUE;
  ResetEvent(m_hDataReady);
  return true;
}

int CCANOverComm_ClientThread::ReadTransport(uint8_t* buffer, size_t space) {
  if (!m_pReader) return 0;
  return m_pReader->TakePending(buffer, space);
}

size_t CCANOverComm_ClientThread::WriteTransport(const uint8_t* bytes, size_t count) {
  DWORD written = 0;
  if (!WriteFile(m_hPort, bytes, static_cast<DWORD>(count), &written, nullptr)) return 0;
  return written;
}

}  // namespace HW
