#pragma once
// Helpers for the dialog tests: templates built in code, keys typed, and a script that runs its
// steps inside whatever modal loop is running, one step each time the thread's queue runs dry.

#include <functional>
#include <string>
#include <vector>

#include "host/dialog/DialogManager.h"
#include "host/user/UserHost.h"

namespace host::testing {

CDialogControl Control(const char* cls, int id, int x, int y, int cx, int cy, const char* text, DWORD style);
// A key pressed and let go.
void Tap(BYTE vk);

// Runs the steps in order from a timer of a hidden window of this thread. A timer message comes
// only when nothing else waits, so every key a step typed has been handled before the next step.
class CScript {
 public:
  explicit CScript(std::vector<std::function<void()>> steps);
  ~CScript();
  bool Finished() const { return m_next >= m_steps.size(); }

 private:
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  std::vector<std::function<void()>> m_steps;
  size_t m_next = 0;
  int m_idleTicks = 0;
  HWND m_hwnd = nullptr;
};

// Compares the screen with testdata/dialogs/<name> pixel for pixel. QUENRIX_UPDATE_REFERENCES=1
// writes the reference instead.
void ExpectScreenMatches(const std::string& name);

}  // namespace host::testing
