#pragma once
// Serial ports: COM<n> handles over termios with the Windows communication calls.
//
// A port handle is a kernel object: it can sit in a wait (signalled while received bytes are
// waiting) and ReadFile/WriteFile act on it under the port's COMMTIMEOUTS, which are emulated
// with poll deadlines on the monotonic clock. A port is opened exclusively: a second open of the
// same device fails with ERROR_ACCESS_DENIED, in this process and (for unprivileged processes)
// in any other.
//
// Which device a port number names: the environment variable QUENRIX_COM<n>, read at each open,
// wins; then a mapping made with host::SetSerialPortDevice; otherwise /dev/ttyS<n-1>.

#include <string>

#include "host/kernel/Handle.h"

// ---- Port settings ------------------------------------------------------------------------------

constexpr DWORD CBR_110 = 110;
constexpr DWORD CBR_300 = 300;
constexpr DWORD CBR_600 = 600;
constexpr DWORD CBR_1200 = 1200;
constexpr DWORD CBR_2400 = 2400;
constexpr DWORD CBR_4800 = 4800;
constexpr DWORD CBR_9600 = 9600;
constexpr DWORD CBR_14400 = 14400;  // no termios speed: refused by SetCommState
constexpr DWORD CBR_19200 = 19200;
constexpr DWORD CBR_38400 = 38400;
constexpr DWORD CBR_56000 = 56000;  // no termios speed: refused by SetCommState
constexpr DWORD CBR_57600 = 57600;
constexpr DWORD CBR_115200 = 115200;
constexpr DWORD CBR_128000 = 128000;  // no termios speed: refused by SetCommState
constexpr DWORD CBR_256000 = 256000;  // no termios speed: refused by SetCommState

constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE MARKPARITY = 3;
constexpr BYTE SPACEPARITY = 4;

constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE ONE5STOPBITS = 1;  // only with 5 data bits
constexpr BYTE TWOSTOPBITS = 2;   // not with 5 data bits

constexpr DWORD DTR_CONTROL_DISABLE = 0;
constexpr DWORD DTR_CONTROL_ENABLE = 1;
constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;  // no DSR/DTR handshake in termios: refused
constexpr DWORD RTS_CONTROL_DISABLE = 0;
constexpr DWORD RTS_CONTROL_ENABLE = 1;
constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_TOGGLE = 3;  // refused

// The device-control block, with the bit-fields in the Windows order. SetCommState refuses (with
// ERROR_INVALID_PARAMETER, changing nothing) what termios cannot do: DSR flow control or
// sensitivity, DTR handshake, RTS toggle, error-character replacement, null stripping, abort on
// error, equal XON and XOFF characters, and baud rates without a termios speed. fBinary is
// always reported TRUE, as on Windows.
struct DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary : 1;
  DWORD fParity : 1;  // check received parity (INPCK)
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved;
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;  // 5 to 8
  BYTE Parity;
  BYTE StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
};
using LPDCB = DCB*;

// All in milliseconds. See ReadFile below for how they combine.
struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;

struct COMSTAT {
  DWORD fCtsHold : 1;
  DWORD fDsrHold : 1;
  DWORD fRlsdHold : 1;
  DWORD fXoffHold : 1;
  DWORD fXoffSent : 1;
  DWORD fEof : 1;
  DWORD fTxim : 1;
  DWORD fReserved : 25;
  DWORD cbInQue;   // bytes received and not yet read
  DWORD cbOutQue;  // bytes written and not yet sent
};
using LPCOMSTAT = COMSTAT*;

// Line errors reported by ClearCommError (counted by the driver; devices without counters, such
// as pseudo-terminals, report none).
constexpr DWORD CE_RXOVER = 0x0001;
constexpr DWORD CE_OVERRUN = 0x0002;
constexpr DWORD CE_RXPARITY = 0x0004;
constexpr DWORD CE_FRAME = 0x0008;
constexpr DWORD CE_BREAK = 0x0010;
constexpr DWORD CE_TXFULL = 0x0100;
constexpr DWORD CE_IOE = 0x0400;
constexpr DWORD CE_MODE = 0x8000;

constexpr DWORD PURGE_TXABORT = 0x0001;  // ends pending writes (they fail with ERROR_OPERATION_ABORTED)
constexpr DWORD PURGE_RXABORT = 0x0002;  // ends pending reads (likewise)
constexpr DWORD PURGE_TXCLEAR = 0x0004;  // discards what was written and not yet sent
constexpr DWORD PURGE_RXCLEAR = 0x0008;  // discards what was received and not yet read

// Events for SetCommMask/WaitCommEvent. EV_RXCHAR holds while received bytes wait to be read;
// modem-line, break and error events are noticed by sampling the driver every few milliseconds.
constexpr DWORD EV_RXCHAR = 0x0001;
constexpr DWORD EV_RXFLAG = 0x0002;  // accepted, never reported (a tty cannot be searched unread)
constexpr DWORD EV_TXEMPTY = 0x0004;
constexpr DWORD EV_CTS = 0x0008;
constexpr DWORD EV_DSR = 0x0010;
constexpr DWORD EV_RLSD = 0x0020;
constexpr DWORD EV_BREAK = 0x0040;
constexpr DWORD EV_ERR = 0x0080;
constexpr DWORD EV_RING = 0x0100;

constexpr DWORD SETXOFF = 1;
constexpr DWORD SETXON = 2;
constexpr DWORD SETRTS = 3;
constexpr DWORD CLRRTS = 4;
constexpr DWORD SETDTR = 5;
constexpr DWORD CLRDTR = 6;
constexpr DWORD RESETDEV = 7;
constexpr DWORD SETBREAK = 8;
constexpr DWORD CLRBREAK = 9;

constexpr DWORD MS_CTS_ON = 0x0010;
constexpr DWORD MS_DSR_ON = 0x0020;
constexpr DWORD MS_RING_ON = 0x0040;
constexpr DWORD MS_RLSD_ON = 0x0080;

// ---- Calls ---------------------------------------------------------------------------------------
// All fail with ERROR_INVALID_HANDLE on a handle that is not an open serial port.

BOOL GetCommState(HANDLE hFile, LPDCB lpDCB);
BOOL SetCommState(HANDLE hFile, const DCB* lpDCB);
BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
BOOL SetCommTimeouts(HANDLE hFile, const COMMTIMEOUTS* lpCommTimeouts);
// Accepted and remembered; the kernel's queues have fixed sizes.
BOOL SetupComm(HANDLE hFile, DWORD dwInQueue, DWORD dwOutQueue);
BOOL PurgeComm(HANDLE hFile, DWORD dwFlags);
// Returns and clears the line errors since the last call, and the queue sizes.
BOOL ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat);
// Modem lines fail with ERROR_NOT_SUPPORTED on devices that have none (pseudo-terminals).
BOOL EscapeCommFunction(HANDLE hFile, DWORD dwFunc);
BOOL SetCommBreak(HANDLE hFile);
BOOL ClearCommBreak(HANDLE hFile);
// A device without modem lines reports none set.
BOOL GetCommModemStatus(HANDLE hFile, LPDWORD lpModemStat);
// Changing the mask releases a pending WaitCommEvent with an event word of 0.
BOOL SetCommMask(HANDLE hFile, DWORD dwEvtMask);
BOOL GetCommMask(HANDLE hFile, LPDWORD lpEvtMask);
// Blocks until an event of the mask occurs (lpOverlapped must be null). Closing the handle
// releases it with ERROR_OPERATION_ABORTED.
BOOL WaitCommEvent(HANDLE hFile, LPDWORD lpEvtMask, void* lpOverlapped);
BOOL TransmitCommChar(HANDLE hFile, char cChar);

// ReadFile on a port (the time-outs in force when the read starts apply):
// - all zero: waits until the full count has arrived;
// - interval MAXDWORD, both totals 0: returns at once with what is there, possibly nothing;
// - interval and multiplier MAXDWORD, 0 < constant < MAXDWORD: returns at once if anything is
//   there, else waits up to the constant for the first byte and returns what came;
// - otherwise the read ends when the count is reached, when multiplier x count + constant ms
//   have passed since it started (if that is not 0), or when more than the interval (if not 0)
//   passes between two bytes once the first byte has come.
// A time-out is success with fewer bytes. PurgeComm(PURGE_RXABORT) or closing the handle ends
// a pending read with FALSE and ERROR_OPERATION_ABORTED (the bytes it had read are reported).
// WriteFile waits at most write multiplier x count + write constant ms (0 = no limit) for room
// in the output queue and reports what was written.

namespace host {

// Opens serial port COM<portNumber> for CreateFile; returns INVALID_HANDLE_VALUE with the last
// error set when the port does not exist or cannot be opened (ERROR_FILE_NOT_FOUND for a port
// number below 1, a missing device or one that is not a terminal; ERROR_ACCESS_DENIED when the
// port is already open). desiredAccess takes GENERIC_READ and GENERIC_WRITE; a port opened
// without one of them refuses that direction with ERROR_ACCESS_DENIED.
HANDLE CreateSerialPortHandle(int portNumber, DWORD desiredAccess);

// Maps a port number to a device path (tests map one to a pseudo-terminal); an empty path
// restores the default.
void SetSerialPortDevice(int portNumber, const std::string& devicePath);

// The device COM<portNumber> opens now (environment, mapping or default); empty below 1.
std::string GetSerialPortDevice(int portNumber);

// For tests on pseudo-terminals, which count no line errors: makes the port report the CE_
// flags as if the driver had seen them (ClearCommError returns them, EV_ERR and EV_BREAK fire).
bool InjectSerialLineErrors(HANDLE port, DWORD errors);

}  // namespace host
