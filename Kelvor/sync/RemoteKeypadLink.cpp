/*
 * Passes command words from the tool to the UI thread and reports the operator's keys back as
 * words. OnRequest, on the server's thread, queues a command under m_lock, posts m_uMessage and
 * waits on m_hDone; FilterMessage takes it from the queue and CarryOut performs it. A key command
 * raises m_nPendingKeys and is done when the count is back at zero; other commands set the event
 * at once. While the count is above zero, key messages are taken as the command's and not
 * reported. Start must be called on the UI thread, because commands are posted to its caller.
 */
#include "Kelvor/sync/RemoteKeypadLink.h"

#include <cstdio>
#include <utility>

#include "Kelvor/machine/MachineMessages.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/trace/Trace.h"
#include "host/comm/LocalRequestServer.h"
#include "host/kernel/Event.h"
#include "host/kernel/Thread.h"
#include "host/kernel/Wait.h"

namespace {

#define KEYPAD_LOG(level, ...) WriteCategoryTrace(GetDefaultTraceCategory(), (level), __VA_ARGS__)

// The most commands waiting for the UI thread; more are dropped.
constexpr size_t kMaxQueuedCommands = 16;

struct SControlsWord {
  const char* word;
  unsigned int mask;
  bool automatic;
};
// The mask has one bit per part: 4 for left, 2 for sideshift, 1 for right. Plain AUTO and MANUAL
// use 5, which is left and right without the sideshift.
constexpr SControlsWord kControlsWords[] = {
    {"AUTO", 5, true},         {"MANUAL", 5, false},       {"AUTO left", 4, true},      {"AUTO right", 1, true},
    {"MANUAL left", 4, false}, {"MANUAL right", 1, false}, {"AUTO sideshift", 2, true}, {"MANUAL sideshift", 2, false},
};

struct SEventWord {
  const char* word;
  int event;
  unsigned int parameter;
};
// Events 5 to 8 are also the ones ProcessMessage reports, so a ZOOM_IN command brings the word
// ZOOM_IN back to the tool.
constexpr SEventWord kEventWords[] = {
    {"MENU", 10, 0},    {"INCREMENT", 24, 5},   {"DECREMENT", 25, 5}, {"ZOOM_IN", 5, 0},
    {"ZOOM_OUT", 6, 0}, {"ZOOM_MACHINE", 7, 0}, {"ZOOM_ALL", 8, 0},
};

struct SKeyWord {
  const char* word;
  WPARAM key;
};
// Read in both directions: CarryOut turns a word into a key, ReportKey a key into its word.
constexpr SKeyWord kKeyWords[] = {
    {"ESC", VK_ESCAPE}, {"OK", VK_RETURN}, {"TAB", VK_TAB},     {"UP", VK_UP},
    {"DOWN", VK_DOWN},  {"LEFT", VK_LEFT}, {"RIGHT", VK_RIGHT},
};

// The words the operator's Alt letters report.
struct SLetterWord {
  WPARAM letter;
  const char* word;
};
// Used for reporting alone: Alt+Q sends "AUTO left", while the same word arriving as a command
// goes through kControlsWords and presses no key.
constexpr SLetterWord kLetterWords[] = {
    {'A', "AUTO"},           {'D', "DECREMENT"}, {'I', "INCREMENT"},        {'J', "MANUAL left"}, {'K', "MANUAL right"},
    {'L', "AUTO sideshift"}, {'M', "MANUAL"},    {'P', "MANUAL sideshift"}, {'Q', "AUTO left"},   {'W', "AUTO right"},
};

// "SOFTKEY n" with n from 1 to 6 written plainly; 0 for anything else.
WPARAM SoftKeyOf(const std::string& word) {
  // Nine characters are the eight of "SOFTKEY " and one digit, so "SOFTKEY 03" fails on its
  // length. "SOFTKEY 3" gives VK_F1 + 2, which is VK_F3.
  if (word.size() != 9 || word.compare(0, 8, "SOFTKEY ") != 0) return 0;
  const char digit = word[8];
  return digit >= '1' && digit <= '6' ? VK_F1 + static_cast<WPARAM>(digit - '1') : 0;
}

bool IsKeyMessage(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// A word of printable characters of the length the link carries.
bool IsWellFormed(const std::string& word) {
  if (word.empty() || word.size() > CGlindorInterface::kMaxWordLength) return false;
  for (unsigned char c : word)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

}  // namespace

// m_hDone is an auto-reset event that starts unset: one SetEvent releases one wait in OnRequest
// and is used up by it.
CGlindorInterface::CGlindorInterface(unsigned int toolId)
    : m_toolId(toolId),
      m_uMessage(RegisterWindowMessage("GlindorCommandMessage")),
      m_hDone(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {
  KEYPAD_LOG(eTraceInfo, "Glindor interface constructed, glindor thread id is %x", toolId);
  SubscribeToMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
}

CGlindorInterface::~CGlindorInterface() {
  UnsubscribeFromMessage<CSimpleMessage<ESimpleUIEvent, unsigned int>>(this);
  // The server's thread may be waiting for the done event: it ends before the event goes.
  SetEvent(m_hDone);
  m_pServer.reset();
  CloseHandle(m_hDone);
}

// The id is written in hexadecimal: 0x1a2b gives "/keypad-1a2b.program" under the folder.
std::string CGlindorInterface::ProgramSocketPath(const std::string& folder, unsigned int toolId) {
  char name[64];
  std::snprintf(name, sizeof name, "/keypad-%x.program", toolId);
  return folder + name;
}

std::string CGlindorInterface::ToolSocketPath(const std::string& folder, unsigned int toolId) {
  char name[64];
  std::snprintf(name, sizeof name, "/keypad-%x.tool", toolId);
  return folder + name;
}

bool CGlindorInterface::Start(const std::string& folder, SRemoteKeypadHooks hooks) {
  // The hooks, thread id and tool path are set before Listen, because a command can reach
  // OnRequest as soon as the server exists.
  m_hooks = std::move(hooks);
  m_dwUIThread = GetCurrentThreadId();
  // The thread's message queue must exist before the first command is posted to it.
  MSG ignored;
  PeekMessage(&ignored, nullptr, 0, 0, PM_NOREMOVE);
  m_toolPath = ToolSocketPath(folder, m_toolId);
  // Only the named tool's process may drive the program.
  m_pServer = host::CLocalRequestServer::Listen(
      ProgramSocketPath(folder, m_toolId), [this](const std::string& word) { return OnRequest(word); },
      host::CLocalRequestServer::kThisUser, static_cast<pid_t>(m_toolId));
  if (!m_pServer) KEYPAD_LOG(eTraceError, "Glindor interface: cannot listen for commands");
  return m_pServer != nullptr;
}

// On the server's thread: one command word, carried out on the UI thread.
std::string CGlindorInterface::OnRequest(const std::string& word) {
  if (!IsWellFormed(word)) {
    KEYPAD_LOG(eTraceWarning, "Glindor interface: a malformed command of %u bytes dropped",
               static_cast<unsigned>(word.size()));
    return "DROPPED";
  }
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_commands.size() >= kMaxQueuedCommands) {
      KEYPAD_LOG(eTraceWarning, "Glindor interface: command \"%s\" dropped, too many waiting", word.c_str());
      return "DROPPED";
    }
    m_commands.push_back(word);
  }
  // A command that ended after its time-out leaves the event set, and the reset keeps that signal
  // from answering this one. It must come before the post, since the UI thread may finish the
  // command right after it.
  ResetEvent(m_hDone);
  PostThreadMessage(m_dwUIThread, m_uMessage, 0, 0);
  // TIMEOUT does not withdraw the command: the word stays queued and is carried out when the UI
  // thread reaches it.
  return WaitForSingleObject(m_hDone, kAnswerTimeoutMs) == WAIT_OBJECT_0 ? "DONE" : "TIMEOUT";
}

void CGlindorInterface::SendToGlindor(const std::string& word) {
  const std::string sent = word.substr(0, kMaxWordLength);
  KEYPAD_LOG(eTraceInfo, "Sending message to glindor...\"%s\"", sent.c_str());
  std::string answer;
  // An answer that does not come counts the word as sent.
  if (!m_toolPath.empty() && host::SendLocalRequest(m_toolPath, sent, &answer, kAnswerTimeoutMs))
    KEYPAD_LOG(eTraceInfo, "Fine");
}

bool CGlindorInterface::FilterMessage(const MSG& message) {
  if (message.message == m_uMessage && message.hwnd == nullptr) {
    std::string word;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (m_commands.empty()) return false;
      // The word is moved out under the lock, but CarryOut runs without it, so a slow command does
      // not block OnRequest from queueing.
      word = std::move(m_commands.front());
      m_commands.pop_front();
    }
    CarryOut(word);
    return false;
  }
  // Tool id 0 ("glindor=0") names no tool: clicks and keys are the program's own.
  if (m_toolId == 0) return false;
  if (message.message == WM_LBUTTONDOWN || message.message == WM_LBUTTONUP) return true;
  if (!IsKeyMessage(message.message)) return false;
  if (m_nPendingKeys > 0) {
    // A key of a command coming through: not the operator's, not reported.
    if (--m_nPendingKeys == 0) SetEvent(m_hDone);
    return false;
  }
  ReportKey(message);
  return false;
}

void CGlindorInterface::CarryOut(const std::string& word) {
  if (word == "EXIT") {
    // Set before the shutdown is requested, so the tool's answer does not depend on how long the
    // hook takes.
    SetEvent(m_hDone);
    if (m_hooks.m_requestShutdown) m_hooks.m_requestShutdown();
    return;
  }
  // A word found in no table leaves key at 0, does nothing and is still answered at once.
  WPARAM key = SoftKeyOf(word);
  for (const SKeyWord& row : kKeyWords)
    if (word == row.word) key = row.key;
  for (const SEventWord& row : kEventWords)
    if (word == row.word) PublishSimpleUIEvent(row.event, row.parameter);
  for (const SControlsWord& row : kControlsWords)
    if (word == row.word && m_hooks.m_setControlsInhibit) m_hooks.m_setControlsInhibit(row.mask, row.automatic);
  if (key != 0 && m_hooks.m_postKey) {
    // Two messages, press and release, are awaited. The count goes up before they are posted, so
    // FilterMessage already expects them when they arrive.
    m_nPendingKeys += 2;
    m_hooks.m_postKey(WM_KEYDOWN, key, static_cast<LPARAM>(0x80000001u));
    m_hooks.m_postKey(WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
  } else {
    SetEvent(m_hDone);
  }
}

void CGlindorInterface::ReportKey(const MSG& message) {
  const WPARAM key = message.wParam;
  if (message.message == WM_KEYDOWN) {
    // VK_F1 to VK_F6 become "SOFTKEY 1" to "SOFTKEY 6". Releases match neither branch, so one key
    // press gives one word.
    if (key >= VK_F1 && key <= VK_F1 + 5) {
      char word[16];
      std::snprintf(word, sizeof word, "SOFTKEY %d", static_cast<int>(key - VK_F1 + 1));
      SendToGlindor(word);
      return;
    }
    for (const SKeyWord& row : kKeyWords)
      if (key == row.key) return SendToGlindor(row.word);
  } else if (message.message == WM_SYSKEYDOWN) {
    for (const SLetterWord& row : kLetterWords)
      if (key == row.letter) return SendToGlindor(row.word);
  }
}

void CGlindorInterface::OnMenuKey() {
  // During a command the call stands for one press and release, so it takes two off the count
  // instead of reporting MENU: 4 becomes 2, while 2 or 1 becomes 0 and ends the command.
  if (m_nPendingKeys > 0) {
    m_nPendingKeys = m_nPendingKeys > 2 ? m_nPendingKeys - 2 : 0;
    if (m_nPendingKeys == 0) SetEvent(m_hDone);
    return;
  }
  SendToGlindor("MENU");
}

void CGlindorInterface::ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) {
  static const char* const kZoomWords[] = {"ZOOM_IN", "ZOOM_OUT", "ZOOM_MACHINE", "ZOOM_ALL"};
  const int event = static_cast<int>(payload->m_Event);
  // Event 7 picks index 2, "ZOOM_MACHINE"; events outside 5 to 8 are not reported.
  if (event >= 5 && event <= 8) SendToGlindor(kZoomWords[event - 5]);
}
