/*
 * Carries receiver bytes over a serial line or a TCP client behind one port interface, and maps
 * baud rate codes to rates. On the serial line a mutex keeps reads, writes and line changes apart.
 * Unblock sets an atomic flag without that mutex, and Read and Write of both ports check the flag
 * before they touch the device.
 */
#include "Kelvor/extras/GPSBytePort.h"

#include <cstring>

#include "host/comm/SerialPort.h"

namespace extras {

DWORD BaudRateForCode(int code) {
  switch (code) {
    case 1: return CBR_2400;
    case 2: return CBR_4800;
    case 3: return CBR_9600;
    case 4: return CBR_19200;
    case 6: return CBR_57600;
    case 7: return CBR_115200;
    default: return CBR_38400;
  }
}

bool IsListedBaudRate(DWORD rate) {
  // Code 5 has no case of its own and falls to the default, which is how 38400 comes to be listed.
  for (int code = 1; code <= 7; ++code) {
    if (BaudRateForCode(code) == rate) return true;
  }
  return false;
}

CGPSSerialLinePort::CGPSSerialLinePort(unsigned portNumber, const SGPSLineSettings& initial) : m_line(initial) {
  if (!m_port.Open(portNumber, 0)) return;
  // Reads return at once with what has arrived.
  COMMTIMEOUTS timeouts{};
  // MAXDWORD here, with both read totals left at 0 by the initializer, is what makes a read return
  // at once. A write, by contrast, may wait up to 1000 ms.
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.WriteTotalTimeoutConstant = 1000;
  m_port.SetTimeouts(timeouts);
  SetLine(initial);
}

CGPSSerialLinePort::~CGPSSerialLinePort() { m_port.Close(); }

size_t CGPSSerialLinePort::Read(BYTE* buffer, size_t capacity) {
  if (m_bUnblocked) return 0;
  std::lock_guard<std::mutex> guard(m_lock);
  DWORD read = 0;
  if (m_port.Read(buffer, static_cast<DWORD>(capacity), &read, false) != CQM_CommPort::kDone) return 0;
  return read;
}

bool CGPSSerialLinePort::Write(const BYTE* data, size_t count, size_t* written) {
  *written = 0;
  if (m_bUnblocked) return false;
  std::lock_guard<std::mutex> guard(m_lock);
  DWORD n = 0;
  const bool ok = m_port.Write(data, static_cast<DWORD>(count), &n) == CQM_CommPort::kDone;
  *written = n;
  return ok && n == count;
}

void CGPSSerialLinePort::PurgeReceive() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_port.Purge(PURGE_RXCLEAR);
}

bool CGPSSerialLinePort::SetBreak() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_port.SetBreak();
}

bool CGPSSerialLinePort::ClearBreak() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_port.ClearBreak();
}

bool CGPSSerialLinePort::GetLine(SGPSLineSettings* settings) const {
  std::lock_guard<std::mutex> guard(m_lock);
  *settings = m_line;
  return m_port.IsOpen();
}

bool CGPSSerialLinePort::SetLine(const SGPSLineSettings& settings) {
  std::lock_guard<std::mutex> guard(m_lock);
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!m_port.GetState(&dcb)) return false;
  dcb.BaudRate = settings.m_dwBaudRate;
  dcb.fBinary = 1;
  dcb.fParity = settings.m_bParity != NOPARITY ? 1 : 0;
  dcb.Parity = settings.m_bParity;
  // Binary data: no software flow control and nothing stripped.
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.fNull = 0;
  dcb.fErrorChar = 0;
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  dcb.ByteSize = 8;
  dcb.StopBits = ONESTOPBIT;
  if (!m_port.SetState(dcb)) return false;
  // Updated only once the port has taken the new state, so a refused change leaves GetLine
  // reporting the earlier settings.
  m_line = settings;
  return true;
}

void CGPSSerialLinePort::Unblock() {
  // The mutex is not taken, since a read or write in progress may be holding it. The flag goes
  // first so that later reads and writes return at once; the purge then aborts the transfers still
  // pending.
  m_bUnblocked = true;
  m_port.Purge(PURGE_RXABORT | PURGE_TXABORT);
}

CGPSServerPort::CGPSServerPort(std::string host, unsigned short port)
    : m_strHost(std::move(host)), m_nPort(port), m_socket(port) {
  m_socket.Create(m_strHost.c_str());
  m_socket.SetReceiveTimeout(0);
}

size_t CGPSServerPort::Read(BYTE* buffer, size_t capacity) {
  if (!IsConnected()) return 0;
  int received = 0;
  if (!m_socket.Receive(buffer, static_cast<int>(capacity), &received) || received < 0) return 0;
  return static_cast<size_t>(received);
}

bool CGPSServerPort::Write(const BYTE* data, size_t count, size_t* written) {
  *written = 0;
  if (!IsConnected()) return false;
  int sent = 0;
  const bool ok = m_socket.Send(data, static_cast<int>(count), &sent);
  *written = sent > 0 ? static_cast<size_t>(sent) : 0;
  return ok && *written == count;
}

bool CGPSServerPort::Reconnect() {
  if (m_bUnblocked) return false;
  // An existing socket is kept and only connected again. After Unblock the method has already
  // returned, so no new connection is started while the receive thread is ending.
  if (!m_socket.HasSocket()) m_socket.Create(m_strHost.c_str());
  return m_socket.Connect();
}

bool CGPSServerPort::GetLine(SGPSLineSettings* settings) const {
  *settings = SGPSLineSettings{};
  // A TCP connection has no line settings, so the caller gets the defaults as defined values and
  // false as the answer.
  return false;
}

void CGPSServerPort::Unblock() { m_bUnblocked = true; }

}  // namespace extras
