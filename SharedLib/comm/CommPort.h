#pragma once
// The serial port that every serial user shares: opens a port by number or name, passes the
// port settings, time-outs, event mask, purge and break calls through (false on a closed port,
// without a system call), and reads and writes with a three-valued result. A read can first
// collect and trace the port's line errors.
//
// Baud rate, framing, handshake and time-outs are each user's choice, through SetState and
// SetTimeouts after opening. No lock: the owner decides which of its threads call it.

#include <atomic>
#include <string>

#include "host/comm/SerialPort.h"
#include "host/win/WinTypes.h"

class CQM_CommPort {
 public:
  // Results of Read and Write.
  static constexpr int kDone = 0;
  static constexpr int kShortWrite = 1;
  static constexpr int kError = 2;

  CQM_CommPort() = default;
  virtual ~CQM_CommPort();
  CQM_CommPort(const CQM_CommPort&) = delete;
  CQM_CommPort& operator=(const CQM_CommPort&) = delete;

  // Opens "COM<number>:".
  virtual bool Open(unsigned portNumber, DWORD fileFlags);
  // False when a port is already open, the open fails or the port refuses the line-error event
  // mask (it is closed again then). The port number is the one after "COM" in the name.
  virtual bool Open(const std::string& portName, DWORD fileFlags);
  // Another thread may close the port to end a read or an event wait that blocks the owner.
  virtual bool Close();

  bool IsOpen() const { return m_hPort.load() != INVALID_HANDLE_VALUE; }
  unsigned GetPortNumber() const { return m_uPortNumber.load(); }
  HANDLE GetHandle() const { return m_hPort.load(); }

  // kError when closed or the write fails, kShortWrite when fewer than `count` went out.
  int Write(const void* buffer, DWORD count, DWORD* written);
  // Up to `count` bytes as the time-outs allow; kError when closed or the read fails. With
  // checkErrors the line errors are cleared and traced first.
  int Read(void* buffer, DWORD count, DWORD* read, bool checkErrors);
  // Clears and returns the line errors and the port status; with trace, one error trace names
  // the flags that were set. False when closed or the query fails.
  bool CheckErrors(DWORD* errors, COMSTAT* status, bool trace);

  bool WaitEvent(DWORD* mask);
  bool Purge(DWORD flags);
  bool Flush();
  bool SetEventMask(DWORD mask);
  bool SetState(const DCB& settings);
  bool GetState(DCB* settings);
  bool SetTimeouts(const COMMTIMEOUTS& timeouts);
  bool GetTimeouts(COMMTIMEOUTS* timeouts);
  bool SetBufferSizes(DWORD input, DWORD output);
  bool SetBreak();
  bool ClearBreak();

 private:
  std::atomic<unsigned> m_uPortNumber{0};
  std::atomic<HANDLE> m_hPort{INVALID_HANDLE_VALUE};
};

// The number after "COM" in a port name ("COM12:", "\\.\COM3"); 0 when there is none.
unsigned ParseCommPortNumber(const std::string& portName);

// An optional serial output (a lightbar, a position report) whose port is not on this machine
// (the open failed with ERROR_FILE_NOT_FOUND) has a missing optional device, not a fault: its
// user says so once in the run, with FirstReportOfMissingPort true only on its first call for
// that user, and not again at every re-creation of the modules. A port that is there but busy or
// refusing stays an error.
inline bool IsMissingPort(DWORD openError) { return openError == ERROR_FILE_NOT_FOUND; }
bool FirstReportOfMissingPort(const std::string& user);
