// Alt+G and Alt+B with the remote keypad tool attached: the tool takes the snap, the program
// takes none of its own; without the tool both snap locally.

#include <gtest/gtest.h>

#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/Shutdown.h"
#include "Kelvor/app/testing/AppTestEnvironment.h"
#include "Kelvor/sync/RemoteKeypadLink.h"
#include "host/user/WinUser.h"

namespace {

// Records the kind of each snap the program asks its main window for, and reports each one as
// taken.
class CSnapWindow : public CShutdownMainWindow {
 public:
  HWND GetShutdownWindowHandle() const override { return nullptr; }
  bool IsAltCombination() const override { return m_bAltCombination; }
  void SetAltCombination(bool combination) override { m_bAltCombination = combination; }
  bool HasDisplayManager() const override { return true; }
  bool TakeScreenSnap(int kind) override {
    m_snaps.push_back(kind);
    return true;
  }

  bool m_bAltCombination = false;
  std::vector<int> m_snaps;
};

// The whole key table is read first and only the Alt entry changed, so other keys keep their
// state. The high bit, 0x80, marks a key as down.
void HoldAlt(bool held) {
  BYTE state[256] = {};
  GetKeyboardState(state);
  state[VK_MENU] = held ? 0x80 : 0;
  SetKeyboardState(state);
}

// The message goes straight to PreTranslateMessage without a queue, so Alt must already be down in
// the key table. It is released before returning, so presses stay independent.
BOOL PressWithAlt(CKelvorApp& app, WPARAM key) {
  MSG msg{};
  msg.message = WM_SYSKEYDOWN;
  msg.wParam = key;
  msg.lParam = 1;
  HoldAlt(true);
  const BOOL consumed = app.PreTranslateMessage(&msg);
  HoldAlt(false);
  return consumed;
}

class RemoteKeypadSnap : public CAppTestEnvironment<CKelvorApp> {
 protected:
  // m_window is destroyed before the base fixture, so the program must let go of its pointer
  // first.
  void BeforeExit() override { m_app->SetMainWindow(nullptr); }
  CSnapWindow m_window;
};

TEST_F(RemoteKeypadSnap, TheToolTakesTheSnapOfAltGAndAltB) {
  m_app->SetMainWindow(&m_window);
  EXPECT_TRUE(PressWithAlt(*m_app, 'G'));
  EXPECT_TRUE(PressWithAlt(*m_app, 'B'));
  EXPECT_EQ(m_window.m_snaps, (std::vector<int>{0, 3})) << "no tool: kinds 0 and 3 locally";

  // Dropping the two local snaps lets the later emptiness check speak for the tool's presses
  // alone.
  m_window.m_snaps.clear();
  m_app->GetCommandLineInfo().m_pGlindor = std::make_unique<CGlindorInterface>(0x2C);
  ASSERT_NE(m_app->GetCommandLineInfo().m_pGlindor, nullptr);
  m_trace->Clear();
  EXPECT_TRUE(PressWithAlt(*m_app, 'G'));
  EXPECT_TRUE(PressWithAlt(*m_app, 'B'));
  EXPECT_TRUE(m_window.m_snaps.empty());
  EXPECT_EQ(m_trace->Count("Sending message to glindor...\"SNAP\""), 2u);
}

}  // namespace
