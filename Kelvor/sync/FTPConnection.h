#pragma once
// The office FTP session's connection: its control and data sockets, a manual cancel event and a
// manual continue event, the calls other threads make to cancel, pause and resume it, and the
// exchange of command lines and replies on the control socket.
//
// Other threads interrupt the sync thread by closing the sockets under it: every blocked connect,
// send or receive then fails at once, and the sync thread looks at the events to tell a pause
// (wait, reconnect, retry) from a cancel (give up). The events are the only state both sides
// read; a socket's handle is swapped out atomically, so exactly one side closes it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "host/comm/Socket.h"

namespace FTP {

// The result shared by the client, the folder synchroniser and the sync run.
enum EError : int {
  eSuccess = 0,
  eSkipped = 2,           // an operation failed and was skipped
  eCancelled = 3,         // cancelled, or the wait for continue failed
  eConnectFailed = 4,     // host name not resolved or control connection not opened
  eLoginFailed = 5,       // the login was refused
  eRemoteBaseFailed = 6,  // the remote base folder could not be entered or created
  // The office tree is deeper or larger than a scan may go.
  eRemoteTreeTooLarge = 7,
};

// Bytes of one reply line, its line feed included, and the most lines one reply may have.
constexpr int kLineBufferSize = 256;
constexpr int kMaxReplyLines = 1000;

class Socket {
 public:
  Socket() = default;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { Close(); }

  // Called after every successful connect, send and receive (the sync thread's watchdog).
  std::function<void()> m_fnActivity;
  // Called by WaitToContinue when the control socket is closed; reopens the session.
  std::function<EError()> m_fnReconnect;

  // Shuts both directions down and closes the handle; any thread, any number of times.
  void Close();
  bool IsOpen() const { return m_hSocket.load() != INVALID_SOCKET; }
  SOCKET Handle() const { return m_hSocket.load(); }
  void Adopt(SOCKET socket) { m_hSocket.store(socket); }
  void NotifyActivity() const {
    if (m_fnActivity) m_fnActivity();
  }
  void ClearBuffer() { m_nFill = 0; }

  // Reads one line into out (at most 255 bytes and a terminating zero); 0 or -1.
  int ReadLine(char* out);

 private:
  std::atomic<SOCKET> m_hSocket{INVALID_SOCKET};
  char m_acBuffer[kLineBufferSize] = {};
  int m_nFill = 0;
};

class Event {
 public:
  Event();
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  Socket m_Control;
  Socket m_Data;

  // Any thread.
  void Reset();
  bool IsCancelled() const;
  bool IsContinueSet() const;
  void Cancel();
  void Pause();
  void Continue();
  void CloseSockets();

  // The sync thread.
  void CloseControl() { m_Control.Close(); }
  // Blocks until continue or cancel is set (cancel wins); reconnects a closed control socket.
  EError WaitToContinue();

  HANDLE CancelHandle() const { return m_hCancel; }
  HANDLE ContinueHandle() const { return m_hContinue; }

 private:
  HANDLE m_hCancel;
  HANDLE m_hContinue;
};

// Connects target to the IPv4 address (host order) and port; -1 without touching the network
// while the continue event is clear.
int OpenChannel(uint16_t port, Socket& target, Event& event, uint32_t address);

// Sends command (unless empty) and reads its reply; logText is what the log shows in its place.
// A multi-line reply ("nnn-" ... "nnn ") is read whole. Returns the reply code or -1; *replyText
// gets the text of the reply's last line, up to its carriage return.
// One reply line: the code at its start, read up to the first space (or "-", which *more tells:
// a multi-line reply continues); -1 when the line has no digits or neither separator after them.
// *text: the rest up to the first carriage return or line feed.
int ParseReplyLine(const char* line, std::string* text, bool* more);

int SendCommand(Socket& control, const std::string& logText, const std::string& command,
                std::string* replyText = nullptr);
int ReadReply(Socket& control, std::string* replyText = nullptr);

}  // namespace FTP

// printf-style formatting into a new narrow string (" FORMAT ERROR " when the format fails).
std::string FormatStdString(const char* format, ...);
