#pragma once
// The byte-stream ports a serial GNSS receiver is reached through: a serial line (COM<n>), or a
// TCP connection to a GPS server (the command line's "server=host:port"). Reads never
// block. The receive thread reads while the I/O manager thread writes and sets the line; Unblock
// (any thread) makes the port refuse every further call, so a receive thread that is told to end
// never waits on the port again.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "SharedLib/comm/CommPort.h"
#include "devices/corrections/ClientSocket.h"
#include "host/win/WinTypes.h"

namespace extras {

enum class EGPSPortKind : int { eSerialLine = 0, eNetwork = 1, eSimulated = 2 };

struct SGPSLineSettings {
  DWORD m_dwBaudRate = 38400;
  BYTE m_bParity = 0;  // NOPARITY, ODDPARITY, EVENPARITY
};

class CGPSBytePort {
 public:
  virtual ~CGPSBytePort() = default;
  virtual bool IsOpen() const = 0;
  virtual bool IsConnected() const { return IsOpen(); }
  virtual EGPSPortKind GetKind() const = 0;
  // Up to `capacity` bytes that have arrived; 0 when none.
  virtual size_t Read(BYTE* buffer, size_t capacity) = 0;
  virtual bool Write(const BYTE* data, size_t count, size_t* written) = 0;
  virtual bool Reconnect() { return IsConnected(); }
  virtual void PurgeReceive() {}
  virtual bool SetBreak() { return true; }
  virtual bool ClearBreak() { return true; }
  virtual bool GetLine(SGPSLineSettings* settings) const = 0;
  virtual bool SetLine(const SGPSLineSettings& settings) = 0;
  virtual std::string GetRemoteName() const { return {}; }
  virtual unsigned GetRemotePort() const { return 0; }
  virtual void Unblock() = 0;
  // An application event the handler passes on (a simulated port may act on it).
  virtual void OnEvent(int /*code*/, unsigned /*parameter*/) {}
};

// COM<n> at 8 data bits, 1 stop bit, opened at construction.
class CGPSSerialLinePort : public CGPSBytePort {
 public:
  CGPSSerialLinePort(unsigned portNumber, const SGPSLineSettings& initial);
  ~CGPSSerialLinePort() override;
  bool IsOpen() const override { return !m_bUnblocked && m_port.IsOpen(); }
  EGPSPortKind GetKind() const override { return EGPSPortKind::eSerialLine; }
  size_t Read(BYTE* buffer, size_t capacity) override;
  bool Write(const BYTE* data, size_t count, size_t* written) override;
  void PurgeReceive() override;
  bool SetBreak() override;
  bool ClearBreak() override;
  bool GetLine(SGPSLineSettings* settings) const override;
  bool SetLine(const SGPSLineSettings& settings) override;
  void Unblock() override;

 private:
  mutable std::mutex m_lock;  // line changes against reads and writes
  mutable CQM_CommPort m_port;
  SGPSLineSettings m_line;
  std::atomic<bool> m_bUnblocked{false};
};

// A TCP client to a GPS server; the receive thread (re)connects it.
class CGPSServerPort : public CGPSBytePort {
 public:
  CGPSServerPort(std::string host, unsigned short port);
  bool IsOpen() const override { return !m_bUnblocked && m_socket.HasSocket(); }
  bool IsConnected() const override { return IsOpen() && m_socket.IsConnected(); }
  EGPSPortKind GetKind() const override { return EGPSPortKind::eNetwork; }
  size_t Read(BYTE* buffer, size_t capacity) override;
  bool Write(const BYTE* data, size_t count, size_t* written) override;
  bool Reconnect() override;
  bool GetLine(SGPSLineSettings* settings) const override;
  bool SetLine(const SGPSLineSettings&) override { return false; }
  std::string GetRemoteName() const override { return m_strHost; }
  unsigned GetRemotePort() const override { return m_nPort; }
  void Unblock() override;

 private:
  const std::string m_strHost;
  const unsigned short m_nPort;
  CClientSocket m_socket;
  std::atomic<bool> m_bUnblocked{false};
};

// A port the program plays itself (a recording, a simulator): it has no line to set, what the
// handler sends goes nowhere, and once unblocked every call fails. Read stays the player's.
class CSimulatedBytePort : public CGPSBytePort {
 public:
  bool IsOpen() const override { return !m_bUnblocked; }
  EGPSPortKind GetKind() const override { return EGPSPortKind::eSimulated; }
  bool Write(const BYTE*, size_t count, size_t* written) override {
    *written = count;
    return !m_bUnblocked;
  }
  bool GetLine(SGPSLineSettings*) const override { return false; }
  bool SetLine(const SGPSLineSettings&) override { return false; }
  void Unblock() override { m_bUnblocked = true; }

 protected:
  bool IsUnblocked() const { return m_bUnblocked; }

 private:
  std::atomic<bool> m_bUnblocked{false};
};

// The baud rate of the RcvrPortBaudRate code: 1 2400, 2 4800, 3 9600, 4 19200, 6 57600,
// 7 115200, anything else 38400.
DWORD BaudRateForCode(int code);
// Whether a receiver may ask for the rate: only the rates of the codes above.
bool IsListedBaudRate(DWORD rate);

}  // namespace extras
