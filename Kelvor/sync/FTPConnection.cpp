/*
 * Carries the FTP control conversation over blocking sockets and lets another thread interrupt it.
 * Commands go out through SendCommand, which reads replies line by line from the socket's own
 * buffer and returns the numeric code, or -1 on failure. Event holds the control and data sockets
 * with two signals, cancel and continue. Pausing or cancelling clears continue first and then
 * closes both sockets, so a blocked call fails and its caller can use WaitToContinue to learn
 * whether to stop or go on, reconnecting if needed.
 */
#include "Kelvor/sync/FTPConnection.h"

#include <cstdarg>
#include <cstring>

#include "Kelvor/sync/FTPTrace.h"
#include "SharedLib/text/StringFormat.h"
#include "host/kernel/Event.h"
#include "host/kernel/Wait.h"

namespace FTP {

// The local static registers the category once, on the first call, even if several threads trace
// at the same time.
TraceCategory* SyncTraceCategory() {
  static TraceCategory* category = RegisterTraceCategory("WQX", 1);
  return category;
}

// The exchange hands the handle to a single caller, so two threads closing at once cannot close it
// twice. The shutdown ends a receive that is blocked in another thread.
void Socket::Close() {
  const SOCKET socket = m_hSocket.exchange(INVALID_SOCKET);
  if (socket == INVALID_SOCKET) return;
  ws::shutdown(socket, SD_BOTH);
  closesocket(socket);
}

// The buffer at out must hold kLineBufferSize bytes. Bytes after the line feed stay buffered for
// the next call, since one receive may bring several lines. A line that fills the buffer exactly
// loses its line feed to the terminator.
int Socket::ReadLine(char* out) {
  for (;;) {
    if (void* feed = std::memchr(m_acBuffer, '\n', m_nFill)) {
      const int length = static_cast<int>(static_cast<char*>(feed) - m_acBuffer) + 1;
      const int copied = length < kLineBufferSize ? length : kLineBufferSize - 1;
      std::memcpy(out, m_acBuffer, copied);
      out[copied] = '\0';
      std::memmove(m_acBuffer, m_acBuffer + length, m_nFill - length);
      m_nFill -= length;
      return 0;
    }
    // With a full buffer, recv would be asked for zero bytes and its 0 would look like a close by
    // the peer.
    if (m_nFill >= kLineBufferSize) {
      m_nFill = 0;
      return -1;
    }
    const SOCKET socket = m_hSocket.load();
    const int received =
        socket == INVALID_SOCKET ? -1 : ws::recv(socket, m_acBuffer + m_nFill, kLineBufferSize - m_nFill, 0);
    if (received <= 0) Close();
    if (received < 0) {
      m_nFill = 0;
      return -1;
    }
    NotifyActivity();
    if (received == 0) {
      // The peer closed: the next receive fails on the closed socket.
      continue;
    }
    m_nFill += received;
  }
}

Event::Event() {
  WSADATA data;
  WSAStartup(0x0202, &data);
  // Both events are manual-reset, so polling them with a zero timeout does not consume the signal.
  // Continue starts set, which lets OpenChannel work at once.
  m_hCancel = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_hContinue = CreateEvent(nullptr, TRUE, TRUE, nullptr);
}

Event::~Event() {
  CloseSockets();
  m_Control.m_fnActivity = nullptr;
  m_Control.m_fnReconnect = nullptr;
  m_Data.m_fnActivity = nullptr;
  m_Data.m_fnReconnect = nullptr;
  CloseHandle(m_hCancel);
  CloseHandle(m_hContinue);
  WSACleanup();
}

void Event::Reset() {
  ResetEvent(m_hCancel);
  SetEvent(m_hContinue);
  CloseSockets();
  m_Control.ClearBuffer();
  m_Data.ClearBuffer();
}

bool Event::IsCancelled() const { return WaitForSingleObject(m_hCancel, 0) == WAIT_OBJECT_0; }

bool Event::IsContinueSet() const { return WaitForSingleObject(m_hContinue, 0) == WAIT_OBJECT_0; }

// Continue must be reset before the sockets close: OpenChannel adopts its socket and then checks
// the event, so either it sees the reset or this close finds the socket.
void Event::Cancel() {
  WQX_TRACE(eTraceDebug, "Cancel");
  ResetEvent(m_hContinue);
  SetEvent(m_hCancel);
  CloseSockets();
}

// Leaves the cancel event alone, so WaitToContinue blocks until Continue or Cancel is called.
void Event::Pause() {
  ResetEvent(m_hContinue);
  CloseSockets();
}

void Event::Continue() { SetEvent(m_hContinue); }

void Event::CloseSockets() {
  m_Control.Close();
  m_Data.Close();
}

EError Event::WaitToContinue() {
  WQX_TRACE(eTraceDebug, "WaitToContinue");
  const HANDLE handles[2] = {m_hCancel, m_hContinue};
  // The lowest signalled index wins, so a cancel set together with continue wins.
  if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    WQX_TRACE(eTraceDebug, "WaitToContinue succeeded");
    if (!m_Control.IsOpen()) {
      if (!m_Control.m_fnReconnect) return eConnectFailed;
      return m_Control.m_fnReconnect();
    }
    return eSuccess;
  }
  WQX_TRACE(eTraceDebug, "WaitToContinue failed");
  return eCancelled;
}

// Port and address are in host order: 0x7F000001 is 127.0.0.1.
int OpenChannel(uint16_t port, Socket& target, Event& event, uint32_t address) {
  WQX_TRACE(eTraceDebug, "OpenChannel: Address 0x%08X, Port %d", address, static_cast<int>(port));
  if (!event.IsContinueSet()) return -1;
  target.Close();
  target.ClearBuffer();
  const SOCKET socket = ws::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) {
    WQX_TRACE(eTraceWarning, "Failed to connect: Address 0x%08X, Port %d", address, static_cast<int>(port));
    return -1;
  }
  u_long blocking = 0;
  ioctlsocket(socket, FIONBIO, &blocking);
  // Adopted before connecting, so that CloseSockets on another thread can reach a connect still in
  // progress.
  target.Adopt(socket);
  // A pause or cancel that came while the socket was being made has not seen it: look again.
  if (!event.IsContinueSet()) {
    target.Close();
    return -1;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(address);
  if (ws::connect(socket, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    WQX_TRACE(eTraceWarning, "Failed to connect: Address 0x%08X, Port %d", address, static_cast<int>(port));
    target.Close();
    return -1;
  }
  target.NotifyActivity();
  return 0;
}

// "227 Entering" gives 227 with more false, "150-Opening" gives 150 with more true. On -1 neither
// output is touched.
int ParseReplyLine(const char* line, std::string* text, bool* more) {
  const char* end = line;
  while (*end >= '0' && *end <= '9') ++end;
  if (end == line || (*end != ' ' && *end != '-')) return -1;
  *more = *end == '-';
  int code = 0;
  // The bound stops after six digits, so a long run of digits cannot overflow the int.
  for (const char* p = line; p < end && code < 100000; ++p) code = code * 10 + (*p - '0');
  const char* start = end + 1;
  const char* stop = start;
  while (*stop && *stop != '\r' && *stop != '\n') ++stop;
  text->assign(start, stop);
  return code;
}

// Only logText is traced, so a caller can mask a password there. An empty command sends nothing
// and just reads a reply.
int SendCommand(Socket& control, const std::string& logText, const std::string& command, std::string* replyText) {
  if (!command.empty()) {
    WQX_TRACE(eTraceDebug, "WQX Command: String '%s'", logText.c_str());
    const std::string line = command + "\r\n";
    const SOCKET socket = control.Handle();
    if (socket == INVALID_SOCKET || ws::send(socket, line.data(), static_cast<int>(line.size()), 0) < 0) {
      control.Close();
      return -1;
    }
    control.NotifyActivity();
  }
  char line[kLineBufferSize];
  if (control.ReadLine(line) != 0) return -1;
  std::string text;
  bool more = false;
  const int code = ParseReplyLine(line, &text, &more);
  if (code < 0) return -1;
  // A multi-line reply ends with a line of the same code followed by a space.
  const std::string last = std::string(line, line + std::strspn(line, "0123456789")) + " ";
  for (int lines = 1; more; ++lines) {
    if (lines >= kMaxReplyLines || control.ReadLine(line) != 0) return -1;
    // After "226-", a line starting "226-" or "250 " is skipped and "226 Done" ends the reply; its
    // text replaces that of the first line.
    if (std::strncmp(line, last.c_str(), last.size()) == 0) {
      ParseReplyLine(line, &text, &more);
      more = false;
    }
  }
  if (replyText) *replyText = text;
  WQX_TRACE(eTraceDebug, "WQX Response: Code %d, String '%s'", code, text.c_str());
  return code;
}

// For a further reply to a command already sent, such as the one that follows a transfer.
int ReadReply(Socket& control, std::string* replyText) {
  return SendCommand(control, std::string(), std::string(), replyText);
}

}  // namespace FTP

std::string FormatStdString(const char* format, ...) {
  std::string text;
  va_list args;
  va_start(args, format);
  FormatIntoString(&text, 0, format, args);
  va_end(args);
  return text;
}
