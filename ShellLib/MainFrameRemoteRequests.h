#pragma once
// What other processes of the operator's user may ask of the main window, over the host's local
// request socket (peers of other users are refused). One text request per datagram:
//
//   "shutdown"            the orderly shutdown (as the operator's soft shutdown)      -> "OK"
//   "remote-access <0|1>" the remote-access state (window message 33055 with the flag) -> "OK"
//   "text <size>"         the text answer of window message 33049 (the last assertion or
//                         the screen description), at most size - 1 characters        -> "OK <text>"
//
// Anything else gets "ERROR <reason>". The text is copied into a buffer of this process and
// returned as data: the requester's memory is never written.

#include <functional>
#include <memory>
#include <string>

#include "host/comm/LocalRequestServer.h"
#include "host/user/WinUser.h"

// The main window's messages that the requests send: the text answer (wParam: buffer size,
// lParam: the buffer) and the remote-access state (wParam: flag).
constexpr UINT WM_GET_TEXT_ANSWER = 33049;
constexpr UINT WM_REMOTE_ACCESS_STATE = 33055;

class CMainFrameRemoteRequests {
 public:
  // Real milliseconds the request thread waits for the UI thread's text answer.
  static constexpr UINT kTextAnswerTimeoutMs = 5000;

  // Serves the requests for the main window at `path`; `requestShutdown` starts the orderly
  // shutdown (the application's StartShutdown with false). The text answer is waited for up to
  // textAnswerTimeoutMs. Null when the socket cannot be made (logged).
  static std::unique_ptr<CMainFrameRemoteRequests> Start(HWND frame, std::function<void()> requestShutdown,
                                                         const std::string& path = GetDefaultPath(),
                                                         UINT textAnswerTimeoutMs = kTextAnswerTimeoutMs);
  // "QuenrixStelko.socket" in the system root.
  static std::string GetDefaultPath();

  // One request and its reply (the request thread's handler).
  std::string Handle(const std::string& request) const;

  const std::string& GetPath() const { return m_pServer->GetPath(); }

  CMainFrameRemoteRequests(HWND frame, std::function<void()> requestShutdown,
                           UINT textAnswerTimeoutMs = kTextAnswerTimeoutMs);

 private:
  const HWND m_hFrame;
  const UINT m_uTextAnswerTimeoutMs;
  const std::function<void()> m_requestShutdown;
  std::unique_ptr<host::CLocalRequestServer> m_pServer;
};
