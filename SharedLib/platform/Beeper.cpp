#include "SharedLib/platform/Beeper.h"

#include <atomic>
#include <cstring>

#include "SharedLib/bus/MessageBus.h"
#include "host/kernel/Thread.h"
#include "host/sound/Buzzer.h"
#include "host/user/WinUser.h"

namespace {

constexpr BYTE kKeyClickCommand = 2;

std::atomic<HHOOK> g_hKeyClickHook{nullptr};

// The command is the pattern's byte count, the value its repeat flag and the flag the stop flag.
// The message goes to the control box's link; the desktop's own buzzer gets the same command.
void Publish(BYTE command, const BYTE (&pattern)[8], BYTE value, BYTE flag) {
  (new CMessage<CBeeperMessage>(new CBeeperMessage(command, pattern, value, flag)))->Publish();
  if (flag) {
    host::StopBuzzer();
  } else {
    host::SoundBuzzer(pattern, command, value != 0);
  }
}

LRESULT KeyClickHook(int code, WPARAM wParam, LPARAM lParam) {
  const auto* message = reinterpret_cast<const MSG*>(lParam);
  if (code >= 0 && message && (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN)) {
    const BYTE click[8] = {255, 0, 0, 0, 0, 0, 0, 0};
    Publish(kKeyClickCommand, click, 0, 0);
  }
  return CallNextHookEx(g_hKeyClickHook.load(), code, wParam, lParam);
}

// Removes the hook when the program ends.
struct CKeyClickHookRemover {
  ~CKeyClickHookRemover() {
    if (HHOOK hook = g_hKeyClickHook.exchange(nullptr)) UnhookWindowsHookEx(hook);
  }
};

}  // namespace

CBeeperMessage::CBeeperMessage(BYTE command, const BYTE (&pattern)[8], BYTE value, BYTE flag)
    : m_bCommand(command), m_bValue(value), m_bFlag(flag) {
  std::memcpy(m_abPattern, pattern, sizeof m_abPattern);
}

void EnableKeyClick(bool enable) {
  static CKeyClickHookRemover remover;
  if (enable) {
    if (g_hKeyClickHook.load()) return;
    g_hKeyClickHook.store(SetWindowsHookEx(WH_GETMESSAGE, &KeyClickHook, nullptr, GetCurrentThreadId()));
  } else if (HHOOK hook = g_hKeyClickHook.exchange(nullptr)) {
    UnhookWindowsHookEx(hook);
  }
}

void PublishBeep(const BYTE (&pattern)[8], BYTE command, BYTE value) { Publish(command, pattern, value, 0); }

void PublishBeepStop() {
  const BYTE silence[8] = {};
  Publish(0, silence, 0, 1);
}
