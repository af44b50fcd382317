#pragma once
// The link to the remote keypad test tool: the tool drives the program as an operator would (soft
// keys, arrows, auto/manual, zoom, menu, exit) and hears a word for every key the operator presses
// and for the zoom events.
//
// The tool is named on the command line by its process id ("glindor=%x"). Both ends talk over
// owner-only local sockets in the program's root folder: the program listens on
// ProgramSocketPath for the tool's command words and lets in only the named process of this
// user; it sends its own words to the tool's server at ToolSocketPath. Each datagram is one word
// of at most 255 characters, compared exactly; anything else is dropped and logged. A command is
// carried out on the UI thread (FilterMessage), and its reply goes back once it is done (the keys
// it pressed have come through the message loop) or after a second.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "SharedLib/bus/MessageTrigger.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/UIEventPayloads.h"
#include "host/user/WinUser.h"

namespace host {
class CLocalRequestServer;
}

struct SRemoteKeypadHooks {
  // "EXIT": the program's shutdown without reboot.
  std::function<void()> m_requestShutdown;
  // The auto/manual words: the controls-state request of the keypad's Alt letters.
  std::function<void(unsigned int sideMask, bool automatic)> m_setControlsInhibit;
  // Where the keys of a command go: the window with the keyboard focus.
  std::function<void(UINT message, WPARAM key, LPARAM flags)> m_postKey;
};

class CGlindorInterface final : public CMessageTrigger {
 public:
  static constexpr size_t kMaxWordLength = 255;
  static constexpr DWORD kAnswerTimeoutMs = 1000;

  explicit CGlindorInterface(unsigned int toolId);
  ~CGlindorInterface() override;
  CGlindorInterface(const CGlindorInterface&) = delete;
  CGlindorInterface& operator=(const CGlindorInterface&) = delete;

  unsigned int GetThreadId() const { return m_toolId; }
  static std::string ProgramSocketPath(const std::string& folder, unsigned int toolId);
  static std::string ToolSocketPath(const std::string& folder, unsigned int toolId);

  // Listens for the tool's commands, posting each to the calling (UI) thread; false, logged, when
  // the socket cannot be made.
  bool Start(const std::string& folder, SRemoteKeypadHooks hooks);

  // One word to the tool; waits up to a second for its answer.
  void SendToGlindor(const std::string& word);
  // First look at every message of the UI thread; true swallows it.
  bool FilterMessage(const MSG& message);
  // The Alt key released with the set-up menu about to open.
  void OnMenuKey();

  using CMessageInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;

  UINT GetCommandMessage() const { return m_uMessage; }
  int GetPendingKeys() const { return m_nPendingKeys; }

 private:
  std::string OnRequest(const std::string& word);
  void CarryOut(const std::string& word);
  void ReportKey(const MSG& message);

  const unsigned int m_toolId;
  const UINT m_uMessage;
  HANDLE m_hDone;
  DWORD m_dwUIThread = 0;
  std::string m_toolPath;
  SRemoteKeypadHooks m_hooks;
  int m_nPendingKeys = 0;  // UI thread only
  std::mutex m_lock;
  std::deque<std::string> m_commands;
  std::unique_ptr<host::CLocalRequestServer> m_pServer;
};
