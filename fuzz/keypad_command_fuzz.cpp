// The remote keypad link's command words as the tool sends them: each input is one datagram to the
// program's socket, answered once the UI thread has carried it out. A word that is not printable
// text of at most 255 characters must be dropped (an empty one is not even answered), and only a word that is exactly
// one of the link's commands may press a key, shut the program down or change the controls.

#include <atomic>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "Kelvor/sync/RemoteKeypadLink.h"
#include "fuzz/FuzzSupport.h"
#include "host/comm/LocalRequestServer.h"
#include "host/kernel/Process.h"
#include "host/kernel/Thread.h"

namespace {

struct SLink {
  std::string m_folder = fuzz::ScratchFolder("keypad_command");
  CGlindorInterface m_link{static_cast<unsigned int>(GetCurrentProcessId())};
  std::atomic<int> m_actions{0};
  SLink() {
    SRemoteKeypadHooks hooks;
    hooks.m_requestShutdown = [this] { ++m_actions; };
    hooks.m_setControlsInhibit = [this](unsigned, bool) { ++m_actions; };
    const DWORD thread = GetCurrentThreadId();
    hooks.m_postKey = [this, thread](UINT message, WPARAM key, LPARAM flags) {
      ++m_actions;
      PostThreadMessage(thread, message, key, flags);
    };
    if (!m_link.Start(m_folder, hooks)) std::abort();
  }
};

bool IsCommand(const std::string& word) {
  static const std::set<std::string> kCommands = {"EXIT",
                                                  "ESC",
                                                  "OK",
                                                  "TAB",
                                                  "UP",
                                                  "DOWN",
                                                  "LEFT",
                                                  "RIGHT",
                                                  "AUTO",
                                                  "MANUAL",
                                                  "AUTO left",
                                                  "AUTO right",
                                                  "MANUAL left",
                                                  "MANUAL right",
                                                  "AUTO sideshift",
                                                  "MANUAL sideshift",
                                                  "SOFTKEY 1",
                                                  "SOFTKEY 2",
                                                  "SOFTKEY 3",
                                                  "SOFTKEY 4",
                                                  "SOFTKEY 5",
                                                  "SOFTKEY 6"};
  return kCommands.count(word) > 0;
}

bool IsWellFormed(const std::string& word) {
  if (word.empty() || word.size() > CGlindorInterface::kMaxWordLength) return false;
  for (unsigned char c : word)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  int index = 0;
  for (const char* word : {"SOFTKEY 2", "AUTO left", "ZOOM_IN", "MENU", "SOFTKEY 7", "ESC\n", "OKAY"})
    seeds.Add("word-" + std::to_string(++index), word);
  seeds.Add("long", std::string(300, 'A'));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SLink* link = new SLink;  // one link for the run; the socket stays open
  const std::string word(reinterpret_cast<const char*>(data), size);
  // "EXIT" would end a real program; the hook only counts it.
  link->m_actions = 0;
  std::atomic<bool> done{false};
  std::string reply;
  std::thread sender([&] {
    host::SendLocalRequest(CGlindorInterface::ProgramSocketPath(link->m_folder, GetCurrentProcessId()), word, &reply,
                           5000);
    done = true;
  });
  while (!done) {
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) link->m_link.FilterMessage(message);
    std::this_thread::yield();
  }
  sender.join();
  MSG message;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) link->m_link.FilterMessage(message);
  // An empty datagram is no request and gets no answer; any other malformed word is dropped.
  if (!IsWellFormed(word) && reply != "DROPPED" && !(word.empty() && reply.empty())) std::abort();
  if (link->m_actions > 0 && !IsCommand(word)) std::abort();
  return 0;
}
