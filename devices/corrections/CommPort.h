#pragma once
// CPort: the byte-stream port through which workers talk to a serial device. CCommPort is its
// serial implementation, a named port ("COM<n>:") over CQM_CommPort, which the owner also uses
// directly for time-outs, line state and queue sizes.
//
// Every operation on a closed port returns false. Nothing logs except the read's line-error
// check. One thread at a time uses a port: the thread of the worker that owns it.

#include <string>

#include "SharedLib/comm/CommPort.h"
#include "host/win/WinTypes.h"

class CPort {
 public:
  virtual ~CPort() = default;

  virtual bool Open() = 0;
  virtual bool Close() = 0;
  virtual bool IsOpen() const = 0;
  // True on success; a read ends by the port's time-outs, so *read may be 0.
  virtual bool Read(void* buffer, DWORD count, DWORD* read) = 0;
  // True only when every byte was written.
  virtual bool Write(const void* data, DWORD count, DWORD* written) = 0;
  virtual bool ClearBreak() { return true; }
  virtual bool SetBreak() { return true; }
  virtual bool Purge(DWORD /*flags*/) { return true; }
  virtual bool Flush() { return true; }
  virtual bool WaitEvent(DWORD* /*mask*/) { return true; }
  bool IsAvailable() const { return IsOpen(); }
};

class CCommPort : public CPort, public CQM_CommPort {
 public:
  // The port is closed after construction.
  explicit CCommPort(std::string portName) : m_strName(std::move(portName)) {}
  ~CCommPort() override;

  const std::string& GetName() const { return m_strName; }

  // Opens the port by its name, exclusively, with the line-error event mask; false when already
  // open or when the device cannot be opened.
  bool Open() override;
  bool Close() override;
  bool IsOpen() const override { return CQM_CommPort::IsOpen(); }
  // Clears and logs the line errors first ("COM<n>: Error(s) on read: ..."), then reads.
  bool Read(void* buffer, DWORD count, DWORD* read) override;
  bool Write(const void* data, DWORD count, DWORD* written) override;
  bool ClearBreak() override { return CQM_CommPort::ClearBreak(); }
  bool SetBreak() override { return CQM_CommPort::SetBreak(); }
  bool Purge(DWORD flags) override { return CQM_CommPort::Purge(flags); }
  bool Flush() override { return CQM_CommPort::Flush(); }
  bool WaitEvent(DWORD* mask) override { return CQM_CommPort::WaitEvent(mask); }

 private:
  using CQM_CommPort::Open;
  const std::string m_strName;
};
