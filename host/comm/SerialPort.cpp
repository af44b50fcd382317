#include "host/comm/SerialPort.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "host/kernel/detail/KernelObject.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr DWORD kGenericRead = 0x80000000u;
constexpr DWORD kGenericWrite = 0x40000000u;

// A blocked call wakes at least this often to re-check its state; closing the last handle and
// the purge calls wake it at once through its abort signal.
constexpr int kCloseCheckMs = 50;
// How often WaitCommEvent samples modem lines, line-error counters and the output queue.
constexpr int kEventSampleMs = 10;

// Releases the calls that wait on it; raised once, then replaced for later calls.
class CAbortSignal {
 public:
  CAbortSignal() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~CAbortSignal() {
    if (m_fd >= 0) close(m_fd);
  }
  CAbortSignal(const CAbortSignal&) = delete;
  CAbortSignal& operator=(const CAbortSignal&) = delete;

  int GetFd() const { return m_fd; }
  bool IsRaised() const { return m_bRaised.load(); }
  void Raise() {
    m_bRaised = true;
    uint64_t one = 1;
    ssize_t n;
    do n = write(m_fd, &one, sizeof one);
    while (n < 0 && errno == EINTR);
  }

 private:
  int m_fd;
  std::atomic<bool> m_bRaised{false};
};

struct BaudEntry {
  DWORD baud;
  speed_t speed;
};
constexpr BaudEntry kBaudRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

std::optional<speed_t> SpeedFromBaud(DWORD baud) {
  for (const BaudEntry& e : kBaudRates)
    if (e.baud == baud) return e.speed;
  return std::nullopt;
}

std::optional<DWORD> BaudFromSpeed(speed_t speed) {
  for (const BaudEntry& e : kBaudRates)
    if (e.speed == speed) return e.baud;
  return std::nullopt;
}

// Ports by number and which devices are open in this process. Root ignores TIOCEXCL, so the
// exclusive open is also enforced here.
struct DeviceTable {
  std::mutex lock;
  std::map<int, std::string> paths;
  std::set<dev_t> open;
};

DeviceTable& Devices() {
  static DeviceTable* table = new DeviceTable;  // never destroyed: ports may close after main
  return *table;
}

// What termios can express of a DCB; false for what it cannot (then nothing is changed).
bool DcbToTermios(const DCB& dcb, termios* tio) {
  auto speed = SpeedFromBaud(dcb.BaudRate);
  if (!speed) return false;
  if (dcb.ByteSize < 5 || dcb.ByteSize > 8) return false;
  if (dcb.Parity > SPACEPARITY) return false;
  if (dcb.StopBits == ONE5STOPBITS && dcb.ByteSize != 5) return false;
  if (dcb.StopBits == TWOSTOPBITS && dcb.ByteSize == 5) return false;
  if (dcb.StopBits > TWOSTOPBITS) return false;
  if (dcb.fOutxDsrFlow || dcb.fDsrSensitivity || dcb.fDtrControl == DTR_CONTROL_HANDSHAKE ||
      dcb.fDtrControl > DTR_CONTROL_HANDSHAKE || dcb.fRtsControl == RTS_CONTROL_TOGGLE || dcb.fErrorChar ||
      dcb.fNull || dcb.fAbortOnError)
    return false;
  if ((dcb.fOutX || dcb.fInX) && dcb.XonChar == dcb.XoffChar) return false;

  cfsetispeed(tio, *speed);
  cfsetospeed(tio, *speed);
  tio->c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  tio->c_cflag |= kSizes[dcb.ByteSize - 5] | CREAD | CLOCAL;
  switch (dcb.Parity) {
    case ODDPARITY: tio->c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: tio->c_cflag |= PARENB; break;
    case MARKPARITY: tio->c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: tio->c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (dcb.StopBits != ONESTOPBIT) tio->c_cflag |= CSTOPB;
  // termios ties CTS output flow control and RTS input flow control together.
  if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) tio->c_cflag |= CRTSCTS;
  tio->c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
  if (dcb.fParity) tio->c_iflag |= INPCK;
  if (dcb.fOutX) tio->c_iflag |= IXON;
  if (dcb.fInX) tio->c_iflag |= IXOFF;
  tio->c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
  tio->c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
  return true;
}

DCB DcbFromTermios(const termios& tio) {
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = BaudFromSpeed(cfgetospeed(&tio)).value_or(CBR_9600);
  dcb.fBinary = 1;
  dcb.fParity = (tio.c_iflag & INPCK) ? 1 : 0;
  bool rtscts = (tio.c_cflag & CRTSCTS) != 0;
  dcb.fOutxCtsFlow = rtscts ? 1 : 0;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = rtscts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  dcb.fOutX = (tio.c_iflag & IXON) ? 1 : 0;
  dcb.fInX = (tio.c_iflag & IXOFF) ? 1 : 0;
  dcb.XonLim = 2048;
  dcb.XoffLim = 512;
  switch (tio.c_cflag & CSIZE) {
    case CS5: dcb.ByteSize = 5; break;
    case CS6: dcb.ByteSize = 6; break;
    case CS7: dcb.ByteSize = 7; break;
    default: dcb.ByteSize = 8; break;
  }
  if (!(tio.c_cflag & PARENB))
    dcb.Parity = NOPARITY;
  else if (tio.c_cflag & CMSPAR)
    dcb.Parity = (tio.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
  else
    dcb.Parity = (tio.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
  if (tio.c_cflag & CSTOPB)
    dcb.StopBits = dcb.ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
  else
    dcb.StopBits = ONESTOPBIT;
  dcb.XonChar = static_cast<char>(tio.c_cc[VSTART]);
  dcb.XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
  return dcb;
}

// Devices without modem lines or error counters (pseudo-terminals) answer these.
bool IsNotSupported(int err) { return err == ENOTTY || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

}  // namespace

class CSerialPort final : public CIoObject {
 public:
  CSerialPort(int fd, dev_t device, DWORD access, const termios& tio)
      : m_fd(fd), m_device(device), m_access(access), m_dcb(DcbFromTermios(tio)) {}
  ~CSerialPort() override {
    {
      DeviceTable& table = Devices();
      std::lock_guard<std::mutex> guard(table.lock);
      table.open.erase(m_device);
    }
    close(m_fd);
  }


  BOOL Read(void* buffer, DWORD toRead, DWORD* read) override;
  BOOL Write(const void* buffer, DWORD toWrite, DWORD* written) override;
  BOOL Flush() override {
    if (tcdrain(m_fd) != 0 && !IsNotSupported(errno)) return FailFromErrno();
    return TRUE;
  }

  int GetWaitFds(pollfd* fds) const override { return SingleWaitFd(fds, m_fd); }
  bool TryAcquire() override {
    pollfd p{m_fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }
  const char* GetKindName() const override { return "serial port"; }

  BOOL GetState(DCB* dcb);
  BOOL SetState(const DCB& dcb);
  BOOL GetTimeouts(COMMTIMEOUTS* timeouts);
  BOOL SetTimeouts(const COMMTIMEOUTS& timeouts);
  BOOL Purge(DWORD flags);
  BOOL ClearError(DWORD* errors, COMSTAT* stat);
  BOOL Escape(DWORD function);
  BOOL GetModemStatus(DWORD* status);
  BOOL SetMask(DWORD mask);
  BOOL GetMask(DWORD* mask);
  BOOL WaitEvent(DWORD* events);
  BOOL TransmitChar(char c);
  void InjectErrors(DWORD errors) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_pendingErrors |= errors;
    m_injectedErrors |= errors;
  }

 private:
  enum class EWait { Ready, TimedOut, Aborted, Failed };

  // Waits until the descriptor shows `events` (or hangs up), the deadline passes, the signal is
  // raised or the handle is closed. With the deadline already past it still reports readiness.
  EWait WaitFd(short events, const std::optional<Clock::time_point>& deadline, const CAbortSignal& abort,
               int maxSliceMs = kCloseCheckMs);
  bool CheckClosed() const { return m_bClosed; }
  void OnLastHandleClosed() override;
  // Reads what is there without waiting: the count read, 0 for nothing, -1 on failure.
  int ReadAvailable(BYTE* buffer, DWORD toRead, DWORD* read);
  BOOL WriteBytes(const BYTE* buffer, DWORD toWrite, DWORD* written, const std::optional<Clock::time_point>& deadline,
                  const CAbortSignal& abort);
  // New line errors since the last sample, as CE_ flags; the break count goes to *breaks.
  DWORD SampleLineErrors(bool* breaks);

  const int m_fd;
  const dev_t m_device;
  const DWORD m_access;
  std::atomic<bool> m_bClosed{false};
  std::atomic<bool> m_bTxPending{false};  // bytes written since EV_TXEMPTY was last reported

  std::mutex m_lock;  // guards everything below
  DCB m_dcb;
  COMMTIMEOUTS m_timeouts{};
  DWORD m_eventMask = 0;
  DWORD m_pendingErrors = 0;   // sampled by WaitCommEvent, not yet returned by ClearCommError
  DWORD m_injectedErrors = 0;  // injected, not yet reported as an event
  bool m_bHaveCounts = false;
  serial_icounter_struct m_counts{};
  std::shared_ptr<CAbortSignal> m_readAbort = std::make_shared<CAbortSignal>();
  std::shared_ptr<CAbortSignal> m_writeAbort = std::make_shared<CAbortSignal>();
  std::shared_ptr<CAbortSignal> m_eventAbort = std::make_shared<CAbortSignal>();
};

void CSerialPort::OnLastHandleClosed() {
  if (m_bClosed.exchange(true)) return;
  std::lock_guard<std::mutex> guard(m_lock);
  m_readAbort->Raise();
  m_writeAbort->Raise();
  m_eventAbort->Raise();
}

CSerialPort::EWait CSerialPort::WaitFd(short events, const std::optional<Clock::time_point>& deadline,
                                       const CAbortSignal& abort, int maxSliceMs) {
  for (;;) {
    if (abort.IsRaised() || CheckClosed()) return EWait::Aborted;
    int slice = maxSliceMs;
    bool expired = false;
    if (deadline) {
      auto left = std::chrono::ceil<milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) {
        slice = 0;
        expired = true;
      } else if (left < slice) {
        slice = static_cast<int>(left);
      }
    }
    pollfd fds[2] = {{m_fd, events, 0}, {abort.GetFd(), POLLIN, 0}};
    int n = poll(fds, 2, slice);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailFromErrno();
      return EWait::Failed;
    }
    if (fds[1].revents) return EWait::Aborted;
    if (fds[0].revents & (events | POLLHUP | POLLERR | POLLNVAL)) return EWait::Ready;
    if (expired) return EWait::TimedOut;
  }
}

int CSerialPort::ReadAvailable(BYTE* buffer, DWORD toRead, DWORD* read) {
  int total = 0;
  while (*read < toRead) {
    ssize_t n = ::read(m_fd, buffer + *read, toRead - *read);
    if (n > 0) {
      *read += static_cast<DWORD>(n);
      total += static_cast<int>(n);
      continue;
    }
    if (n == 0) {  // hung up: the device went away
      SetLastError(ERROR_DEVICE_NOT_CONNECTED);
      return -1;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) break;
    if (errno == EIO) {
      SetLastError(ERROR_DEVICE_NOT_CONNECTED);
      return -1;
    }
    FailFromErrno();
    return -1;
  }
  return total;
}

BOOL CSerialPort::Read(void* buffer, DWORD toRead, DWORD* read) {
  *read = 0;
  if (!(m_access & kGenericRead)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  COMMTIMEOUTS t;
  std::shared_ptr<CAbortSignal> abort;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    t = m_timeouts;
    abort = m_readAbort;
  }
  if (toRead == 0) return TRUE;
  auto* bytes = static_cast<BYTE*>(buffer);
  const auto start = Clock::now();

  if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0)
    return ReadAvailable(bytes, toRead, read) < 0 ? FALSE : TRUE;

  const bool firstBytes = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
                          t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < MAXDWORD;
  std::optional<Clock::time_point> totalDeadline;
  DWORD interval = 0;
  if (firstBytes) {
    totalDeadline = start + milliseconds(t.ReadTotalTimeoutConstant);
  } else {
    uint64_t total = uint64_t{t.ReadTotalTimeoutMultiplier} * toRead + t.ReadTotalTimeoutConstant;
    if (total) totalDeadline = start + milliseconds(total);
    interval = t.ReadIntervalTimeout;
  }

  Clock::time_point lastByte{};
  for (;;) {
    int n = ReadAvailable(bytes, toRead, read);
    if (n < 0) return FALSE;
    if (*read == toRead) return TRUE;
    if (n > 0) {
      if (firstBytes) return TRUE;
      lastByte = Clock::now();
    }
    std::optional<Clock::time_point> deadline = totalDeadline;
    if (interval && *read > 0) {
      auto intervalEnd = lastByte + milliseconds(interval);
      if (!deadline || intervalEnd < *deadline) deadline = intervalEnd;
    }
    switch (WaitFd(POLLIN, deadline, *abort)) {
      case EWait::Ready: break;
      case EWait::TimedOut: return TRUE;
      case EWait::Aborted: SetLastError(ERROR_OPERATION_ABORTED); return FALSE;
      case EWait::Failed: return FALSE;
    }
  }
}

BOOL CSerialPort::WriteBytes(const BYTE* buffer, DWORD toWrite, DWORD* written,
                             const std::optional<Clock::time_point>& deadline, const CAbortSignal& abort) {
  while (*written < toWrite) {
    ssize_t n = ::write(m_fd, buffer + *written, toWrite - *written);
    if (n > 0) {
      *written += static_cast<DWORD>(n);
      m_bTxPending = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      if (errno == EIO) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
      }
      return FailFromErrno();
    }
    switch (WaitFd(POLLOUT, deadline, abort)) {
      case EWait::Ready: break;
      case EWait::TimedOut: return TRUE;
      case EWait::Aborted: SetLastError(ERROR_OPERATION_ABORTED); return FALSE;
      case EWait::Failed: return FALSE;
    }
  }
  return TRUE;
}

BOOL CSerialPort::Write(const void* buffer, DWORD toWrite, DWORD* written) {
  *written = 0;
  if (!(m_access & kGenericWrite)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  COMMTIMEOUTS t;
  std::shared_ptr<CAbortSignal> abort;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    t = m_timeouts;
    abort = m_writeAbort;
  }
  std::optional<Clock::time_point> deadline;
  uint64_t total = uint64_t{t.WriteTotalTimeoutMultiplier} * toWrite + t.WriteTotalTimeoutConstant;
  if (total) deadline = Clock::now() + milliseconds(total);
  return WriteBytes(static_cast<const BYTE*>(buffer), toWrite, written, deadline, *abort);
}

BOOL CSerialPort::TransmitChar(char c) {
  if (!(m_access & kGenericWrite)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::shared_ptr<CAbortSignal> abort;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    abort = m_writeAbort;
  }
  DWORD written = 0;
  auto byte = static_cast<BYTE>(c);
  if (!WriteBytes(&byte, 1, &written, std::nullopt, *abort)) return FALSE;
  return TRUE;
}

BOOL CSerialPort::GetState(DCB* dcb) {
  std::lock_guard<std::mutex> guard(m_lock);
  *dcb = m_dcb;
  return TRUE;
}

BOOL CSerialPort::SetState(const DCB& dcb) {
  std::lock_guard<std::mutex> guard(m_lock);
  termios tio;
  if (tcgetattr(m_fd, &tio) != 0) return FailFromErrno();
  if (!DcbToTermios(dcb, &tio)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (tcsetattr(m_fd, TCSANOW, &tio) != 0) return FailFromErrno();
  // The DTR and RTS levels follow the DCB where the device has the lines.
  int dtr = TIOCM_DTR, rts = TIOCM_RTS;
  ioctl(m_fd, dcb.fDtrControl == DTR_CONTROL_ENABLE ? TIOCMBIS : TIOCMBIC, &dtr);
  if (dcb.fRtsControl != RTS_CONTROL_HANDSHAKE) ioctl(m_fd, dcb.fRtsControl == RTS_CONTROL_ENABLE ? TIOCMBIS : TIOCMBIC, &rts);
  m_dcb = dcb;
  m_dcb.DCBlength = sizeof(DCB);
  m_dcb.fBinary = 1;
  return TRUE;
}

BOOL CSerialPort::GetTimeouts(COMMTIMEOUTS* timeouts) {
  std::lock_guard<std::mutex> guard(m_lock);
  *timeouts = m_timeouts;
  return TRUE;
}

BOOL CSerialPort::SetTimeouts(const COMMTIMEOUTS& timeouts) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_timeouts = timeouts;
  return TRUE;
}

BOOL CSerialPort::Purge(DWORD flags) {
  if (flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(m_lock);
  if (flags & PURGE_RXABORT) {
    m_readAbort->Raise();
    m_readAbort = std::make_shared<CAbortSignal>();
  }
  if (flags & PURGE_TXABORT) {
    m_writeAbort->Raise();
    m_writeAbort = std::make_shared<CAbortSignal>();
  }
  int queues = -1;
  if ((flags & PURGE_RXCLEAR) && (flags & PURGE_TXCLEAR))
    queues = TCIOFLUSH;
  else if (flags & PURGE_RXCLEAR)
    queues = TCIFLUSH;
  else if (flags & PURGE_TXCLEAR)
    queues = TCOFLUSH;
  if (queues >= 0 && tcflush(m_fd, queues) != 0 && !IsNotSupported(errno)) return FailFromErrno();
  return TRUE;
}

DWORD CSerialPort::SampleLineErrors(bool* breaks) {
  // Called with m_lock held.
  *breaks = false;
  serial_icounter_struct now{};
  if (ioctl(m_fd, TIOCGICOUNT, &now) != 0) return 0;
  DWORD errors = 0;
  if (m_bHaveCounts) {
    if (now.frame != m_counts.frame) errors |= CE_FRAME;
    if (now.overrun != m_counts.overrun) errors |= CE_OVERRUN;
    if (now.parity != m_counts.parity) errors |= CE_RXPARITY;
    if (now.buf_overrun != m_counts.buf_overrun) errors |= CE_RXOVER;
    if (now.brk != m_counts.brk) {
      errors |= CE_BREAK;
      *breaks = true;
    }
  }
  m_counts = now;
  m_bHaveCounts = true;
  return errors;
}

BOOL CSerialPort::ClearError(DWORD* errors, COMSTAT* stat) {
  std::lock_guard<std::mutex> guard(m_lock);
  bool breaks;
  DWORD found = m_pendingErrors | SampleLineErrors(&breaks);
  m_pendingErrors = 0;
  if (errors) *errors = found;
  if (stat) {
    *stat = COMSTAT{};
    int queued = 0;
    if (ioctl(m_fd, TIOCINQ, &queued) == 0 && queued > 0) stat->cbInQue = static_cast<DWORD>(queued);
    queued = 0;
    if (ioctl(m_fd, TIOCOUTQ, &queued) == 0 && queued > 0) stat->cbOutQue = static_cast<DWORD>(queued);
  }
  return TRUE;
}

BOOL CSerialPort::Escape(DWORD function) {
  int line = 0;
  unsigned long request = 0;
  switch (function) {
    case SETRTS: line = TIOCM_RTS; request = TIOCMBIS; break;
    case CLRRTS: line = TIOCM_RTS; request = TIOCMBIC; break;
    case SETDTR: line = TIOCM_DTR; request = TIOCMBIS; break;
    case CLRDTR: line = TIOCM_DTR; request = TIOCMBIC; break;
    case SETBREAK: request = TIOCSBRK; break;
    case CLRBREAK: request = TIOCCBRK; break;
    case SETXOFF: return tcflow(m_fd, TCOOFF) == 0 ? TRUE : FailFromErrno();
    case SETXON: return tcflow(m_fd, TCOON) == 0 ? TRUE : FailFromErrno();
    case RESETDEV: return TRUE;  // meaningful for printers only
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
  int result = line ? ioctl(m_fd, request, &line) : ioctl(m_fd, request);
  if (result == 0) return TRUE;
  if (IsNotSupported(errno)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return FailFromErrno();
}

BOOL CSerialPort::GetModemStatus(DWORD* status) {
  int lines = 0;
  *status = 0;
  if (ioctl(m_fd, TIOCMGET, &lines) != 0) return IsNotSupported(errno) ? TRUE : FailFromErrno();
  if (lines & TIOCM_CTS) *status |= MS_CTS_ON;
  if (lines & TIOCM_DSR) *status |= MS_DSR_ON;
  if (lines & TIOCM_RI) *status |= MS_RING_ON;
  if (lines & TIOCM_CD) *status |= MS_RLSD_ON;
  return TRUE;
}

BOOL CSerialPort::SetMask(DWORD mask) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_eventMask = mask;
  m_eventAbort->Raise();
  m_eventAbort = std::make_shared<CAbortSignal>();
  return TRUE;
}

BOOL CSerialPort::GetMask(DWORD* mask) {
  std::lock_guard<std::mutex> guard(m_lock);
  *mask = m_eventMask;
  return TRUE;
}

BOOL CSerialPort::WaitEvent(DWORD* events) {
  *events = 0;
  DWORD mask;
  std::shared_ptr<CAbortSignal> abort;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    mask = m_eventMask;
    abort = m_eventAbort;
  }
  if (mask == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  constexpr DWORD kLineEvents = EV_CTS | EV_DSR | EV_RLSD | EV_RING;
  const bool sampled = (mask & ~(EV_RXCHAR | EV_RXFLAG)) != 0;
  DWORD baseline = 0;
  if (mask & kLineEvents) GetModemStatus(&baseline);

  for (;;) {
    DWORD found = 0;
    if (mask & EV_RXCHAR) {
      int queued = 0;
      if (ioctl(m_fd, TIOCINQ, &queued) == 0 && queued > 0) found |= EV_RXCHAR;
    }
    if (mask & EV_TXEMPTY) {
      int queued = 0;
      if (m_bTxPending && (ioctl(m_fd, TIOCOUTQ, &queued) != 0 || queued == 0)) {
        m_bTxPending = false;
        found |= EV_TXEMPTY;
      }
    }
    if (mask & kLineEvents) {
      DWORD lines = 0;
      GetModemStatus(&lines);
      DWORD changed = lines ^ baseline;
      if ((mask & EV_CTS) && (changed & MS_CTS_ON)) found |= EV_CTS;
      if ((mask & EV_DSR) && (changed & MS_DSR_ON)) found |= EV_DSR;
      if ((mask & EV_RLSD) && (changed & MS_RLSD_ON)) found |= EV_RLSD;
      if ((mask & EV_RING) && (changed & lines & MS_RING_ON)) found |= EV_RING;
      baseline = lines;
    }
    if (mask & (EV_ERR | EV_BREAK)) {
      std::lock_guard<std::mutex> guard(m_lock);
      bool breaks;
      DWORD errors = SampleLineErrors(&breaks) | m_injectedErrors;
      breaks = breaks || (m_injectedErrors & CE_BREAK);
      m_injectedErrors = 0;
      m_pendingErrors |= errors;
      if ((mask & EV_ERR) && (errors & (CE_FRAME | CE_OVERRUN | CE_RXPARITY))) found |= EV_ERR;
      if ((mask & EV_BREAK) && breaks) found |= EV_BREAK;
    }
    if (found) {
      *events = found;
      return TRUE;
    }
    short watch = (mask & EV_RXCHAR) ? POLLIN : 0;
    switch (WaitFd(watch, std::nullopt, *abort, sampled ? kEventSampleMs : kCloseCheckMs)) {
      case EWait::Ready: {
        // Readable, or hung up: a hang-up with nothing queued means the device went away.
        pollfd p{m_fd, POLLIN, 0};
        int queued = 0;
        if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) && ioctl(m_fd, TIOCINQ, &queued) == 0 &&
            queued == 0) {
          SetLastError(ERROR_DEVICE_NOT_CONNECTED);
          return FALSE;
        }
        break;
      }
      case EWait::TimedOut: break;
      case EWait::Aborted:
        if (m_bClosed) {
          SetLastError(ERROR_OPERATION_ABORTED);
          return FALSE;
        }
        return TRUE;  // the mask changed: released with no event
      case EWait::Failed: return FALSE;
    }
  }
}

std::string GetSerialPortDevice(int portNumber) {
  if (portNumber < 1) return {};
  std::string variable = "QUENRIX_COM" + std::to_string(portNumber);
  if (const char* value = std::getenv(variable.c_str()); value && *value) return value;
  DeviceTable& table = Devices();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.paths.find(portNumber);
  if (it != table.paths.end()) return it->second;
  return "/dev/ttyS" + std::to_string(portNumber - 1);
}

void SetSerialPortDevice(int portNumber, const std::string& devicePath) {
  DeviceTable& table = Devices();
  std::lock_guard<std::mutex> guard(table.lock);
  if (devicePath.empty())
    table.paths.erase(portNumber);
  else
    table.paths[portNumber] = devicePath;
}

bool InjectSerialLineErrors(HANDLE port, DWORD errors) {
  auto serial = LookupHandleAs<CSerialPort>(port);
  if (!serial) return false;
  serial->InjectErrors(errors);
  return true;
}

HANDLE CreateSerialPortHandle(int portNumber, DWORD desiredAccess) {
  std::string path = GetSerialPortDevice(portNumber);
  if (path.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT || err == ENXIO || err == ENODEV || err == ENOTDIR)
      SetLastError(ERROR_FILE_NOT_FOUND);
    else if (err == EBUSY || err == EACCES || err == EPERM)
      SetLastError(ERROR_ACCESS_DENIED);
    else
      SetLastError(ErrorFromErrno(err));
    return INVALID_HANDLE_VALUE;
  }
  auto fail = [fd](DWORD error) {
    close(fd);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  };
  termios tio;
  struct stat st;
  if (!isatty(fd) || tcgetattr(fd, &tio) != 0 || fstat(fd, &st) != 0) return fail(ERROR_FILE_NOT_FOUND);
  {
    DeviceTable& table = Devices();
    std::lock_guard<std::mutex> guard(table.lock);
    if (!table.open.insert(st.st_rdev).second) return fail(ERROR_ACCESS_DENIED);
  }
  auto release = [&st]() {
    DeviceTable& table = Devices();
    std::lock_guard<std::mutex> guard(table.lock);
    table.open.erase(st.st_rdev);
  };
  // Other processes (unless privileged) now get EBUSY when they open the device.
  ioctl(fd, TIOCEXCL);

  // Raw bytes both ways, keeping the line settings the port had, as opening a port on Windows
  // changes none of them. VMIN 1 makes an empty non-blocking read say EAGAIN and a read of 0
  // mean a hang-up.
  if (!SpeedFromBaud(cfgetospeed(&tio))) {
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
  }
  tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IMAXBEL);
  tio.c_oflag &= ~OPOST;
  tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag |= CREAD | CLOCAL;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    DWORD error = ErrorFromErrno(errno);
    release();
    return fail(error);
  }
  tcgetattr(fd, &tio);

  auto port = std::make_shared<CSerialPort>(fd, st.st_rdev, desiredAccess, tio);
  HANDLE handle = RegisterHandle(port);
  if (!handle) return INVALID_HANDLE_VALUE;  // the port closes the descriptor and frees the device
  return handle;
}

}  // namespace host

using host::CSerialPort;

namespace {

std::shared_ptr<CSerialPort> Port(HANDLE hFile) { return host::LookupHandleAs<CSerialPort>(hFile); }

BOOL InvalidParameter() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace

BOOL GetCommState(HANDLE hFile, LPDCB lpDCB) {
  auto port = Port(hFile);
  if (!port) return FALSE;
  if (!lpDCB) return InvalidParameter();
  return port->GetState(lpDCB);
}

BOOL SetCommState(HANDLE hFile, const DCB* lpDCB) {
  auto port = Port(hFile);
  if (!port) return FALSE;
  if (!lpDCB) return InvalidParameter();
  return port->SetState(*lpDCB);
}

BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  auto port = Port(hFile);
  if (!port) return FALSE;
  if (!lpCommTimeouts) return InvalidParameter();
  return port->GetTimeouts(lpCommTimeouts);
}

BOOL SetCommTimeouts(HANDLE hFile, const COMMTIMEOUTS* lpCommTimeouts) {
  auto port = Port(hFile);
  if (!port) return FALSE;
  if (!lpCommTimeouts) return InvalidParameter();
  return port->SetTimeouts(*lpCommTimeouts);
}

BOOL SetupComm(HANDLE hFile, DWORD, DWORD) { return Port(hFile) ? TRUE : FALSE; }

BOOL PurgeComm(HANDLE hFile, DWORD dwFlags) {
  auto port = Port(hFile);
  return port ? port->Purge(dwFlags) : FALSE;
}

BOOL ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat) {
  auto port = Port(hFile);
  return port ? port->ClearError(lpErrors, lpStat) : FALSE;
}

BOOL EscapeCommFunction(HANDLE hFile, DWORD dwFunc) {
  auto port = Port(hFile);
  return port ? port->Escape(dwFunc) : FALSE;
}

BOOL SetCommBreak(HANDLE hFile) { return EscapeCommFunction(hFile, SETBREAK); }
BOOL ClearCommBreak(HANDLE hFile) { return EscapeCommFunction(hFile, CLRBREAK); }

BOOL GetCommModemStatus(HANDLE hFile, LPDWORD lpModemStat) {
  auto port = Port(hFile);
  if (!port) return FALSE;
  if (!lpModemStat) return InvalidParameter();
  return port->GetModemStatus(lpModemStat);
}

BOOL SetCommMask(HANDLE hFile, DWORD dwEvtMask) {
  auto port = Port(hFile);
  return port ? port->SetMask(dwEvtMask) : FALSE;
}

BOOL GetCommMask(HANDLE hFile, LPDWORD lpEvtMask) {
  auto port = Port(hFile);
  if (!port) return FALSE;
  if (!lpEvtMask) return InvalidParameter();
  return port->GetMask(lpEvtMask);
}

BOOL WaitCommEvent(HANDLE hFile, LPDWORD lpEvtMask, void* lpOverlapped) {
  auto port = Port(hFile);
  if (!port) return FALSE;
  if (!lpEvtMask) return InvalidParameter();
  if (lpOverlapped) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return port->WaitEvent(lpEvtMask);
}

BOOL TransmitCommChar(HANDLE hFile, char cChar) {
  auto port = Port(hFile);
  return port ? port->TransmitChar(cChar) : FALSE;
}
