/*
 * Runs the display manager against a real main window from the toolkit screen and compares what
 * happens with one journal string. The recording display windows and the hooks of the derived
 * manager write into the same string, so each comparison checks the order of calls across both as
 * well as the calls themselves. Window handles, rectangles and visibility are checked directly
 * where the calls are not enough. The last tests cover lifetime: a window painted from its own
 * thread, a window destroyed before its manager and one that outlives it.
 */
#include "SharedLib/ui/DisplayManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "SharedLib/ui/testing/RecordingDisplayWindow.h"
#include "SharedLib/ui/testing/ToolkitScreen.h"
#include "host/testing/Eventually.h"

namespace {

using ui::testing::CRecordingDisplayWindow;

// Writes the base's hooks into the journal the windows share.
class CJournalDisplayManager : public CQM_DisplayManager {
 public:
  // The panel is not delayed, so the panel test can expect it to be visible without drawing the
  // main window first.
  CJournalDisplayManager(CWnd* main, int count, std::string* journal)
      : CQM_DisplayManager(main, count, false), m_pJournal(journal) {}
  // Reads the index when the hook runs, so "selected 1" also proves that the manager stored the
  // new screen before it called the hook.
  void OnScreenSelected() override { Note("selected " + std::to_string(GetCurrentScreen())); }
  void SoftkeyPressed(int index) override { Note("pressed " + std::to_string(index)); }
  void SoftkeyReleased(int index) override { Note("released " + std::to_string(index)); }
  void SoftkeyTouchPressed(int index) override { Note("touch pressed " + std::to_string(index)); }
  void SoftkeyTouchReleased(int index) override { Note("touch released " + std::to_string(index)); }
  // Writes the index without showing, hiding or calling a hook, which lets a test start from a
  // state such as -1.
  void SetCurrent(int index) { m_nCurrentScreen = index; }

 private:
  // The separator goes before an entry and only into a journal that has one, so a cleared journal
  // starts again without a leading comma.
  void Note(const std::string& what) {
    if (!m_pJournal->empty()) *m_pJournal += ", ";
    *m_pJournal += what;
  }
  std::string* m_pJournal;
};

class DisplayManagerTest : public ::testing::Test {
 protected:
  // Three screens of one filling window each (s0, s1, s2), laid out.
  void MakeThreeScreens() {
    for (int i = 0; i < 3; ++i) {
      m_windows.push_back(std::make_unique<CRecordingDisplayWindow>(
          "s" + std::to_string(i), CDisplayWindow::eLayoutFirstFilling, 0, &m_journal));
      ASSERT_TRUE(m_manager.AddDisplayWindow(m_windows.back().get(), i));
    }
    ASSERT_TRUE(m_manager.LayoutScreens());
    // Laying out has already selected a screen and written entries for it; tests that use this
    // helper start from an empty journal.
    m_journal.clear();
  }

  // Members are destroyed from the bottom up: the manager goes first, while its display windows,
  // the journal and the main window it points to still exist.
  ui::testing::CToolkitScreen m_screen{2};
  std::string m_journal;
  std::vector<std::unique_ptr<CRecordingDisplayWindow>> m_windows;
  CJournalDisplayManager m_manager{&m_screen.m_frame, 3, &m_journal};
};

// The last two checks are the refusals: no window, and index 3, the first one past screens 0 to 2.
TEST_F(DisplayManagerTest, TheScreensFillTheClientAreaLeftOfThePanel) {
  MakeThreeScreens();
  const CRect area = m_manager.GetDisplayArea();
  EXPECT_EQ(area, CRect(0, 0, GetScreenWidth() - CSoftkeyButtonArray::GetPanelWidth(), GetScreenHeight()));
  // The size rectangle is in the window's own coordinates, so it starts at 0, 0 wherever the
  // window is placed.
  EXPECT_EQ(m_windows[0]->GetSizeRect(), CRect(0, 0, area.Width(), area.Height()));
  EXPECT_EQ(m_manager.GetCurrentScreen(), 0);
  EXPECT_TRUE(m_windows[0]->IsWindowShown());
  EXPECT_FALSE(m_windows[1]->IsWindowShown());
  EXPECT_FALSE(m_manager.AddDisplayWindow(nullptr, 0));
  EXPECT_FALSE(m_manager.AddDisplayWindow(m_windows[0].get(), 3));
}

// One row: the state to start from, one call on the manager, and the exact journal and screen
// index it must leave.
struct SelectionCase {
  const char* m_pszName;
  // Goes into the enabled flags. The screens are laid out before the rows run, so this flag alone
  // decides whether a screen is usable.
  bool m_bUsable[3];
  int m_nCurrent;
  std::function<void(CQM_DisplayManager&)> m_action;
  const char* m_pszJournal;
  int m_nCurrentAfter;
};

TEST_F(DisplayManagerTest, SelectingStepsToTheNextUsableScreenAndRefusesWhatIsNotThere) {
  // The search goes upwards from the requested index and wraps. With 1 disabled, SelectScreen(1)
  // ends at 2; with only 0 usable, NextScreen goes past 1 and 2 back to 0, which is hidden and
  // shown again. Disabling the only usable screen also comes back to it, because a current screen
  // is kept when nothing else can be shown.
  const SelectionCase cases[] = {
      {"next, all usable",
       {true, true, true},
       0,
       [](auto& m) { m.NextScreen(); },
       "advance s0, hide s0, show s1, selected 1",
       1},
      {"next from the last wraps",
       {true, true, true},
       2,
       [](auto& m) { m.NextScreen(); },
       "advance s2, hide s2, show s0, selected 0",
       0},
      {"next, only 0 usable: 0 again",
       {true, false, false},
       0,
       [](auto& m) { m.NextScreen(); },
       "advance s0, hide s0, show s0, selected 0",
       0},
      {"select skips unusable screens",
       {true, false, true},
       0,
       [](auto& m) { m.SelectScreen(1); },
       "hide s0, show s2, selected 2",
       2},
      {"select the current unusable one moves on",
       {false, true, true},
       0,
       [](auto& m) { m.SelectScreen(0); },
       "hide s0, show s1, selected 1",
       1},
      {"disabling the current one",
       {true, true, true},
       0,
       [](auto& m) { m.SetScreenEnabled(0, false); },
       "hide s0, show s1, selected 1",
       1},
      {"disabling the only usable one keeps it",
       {true, false, false},
       0,
       [](auto& m) { m.SetScreenEnabled(0, false); },
       "hide s0, show s0, selected 0",
       0},
      {"disabling another one changes nothing",
       {true, true, true},
       0,
       [](auto& m) { m.SetScreenEnabled(2, false); },
       "",
       0},
      {"from none, the first usable",
       {false, true, true},
       -1,
       [](auto& m) { m.NextScreen(); },
       "show s1, selected 1",
       1},
      {"none usable and none current: nothing", {false, false, false}, -1, [](auto& m) { m.SelectScreen(0); }, "", -1},
      {"none usable and none current, next: nothing",
       {false, false, false},
       -1,
       [](auto& m) { m.NextScreen(); },
       "",
       -1},
      {"an index past the screens is refused", {true, true, true}, 0, [](auto& m) { m.SelectScreen(3); }, "", 0},
      {"a negative index is refused", {true, true, true}, 0, [](auto& m) { m.SelectScreen(-1); }, "", 0},
      {"enabling outside the screens is refused",
       {true, true, true},
       0,
       [](auto& m) { m.SetScreenEnabled(7, false); },
       "",
       0},
  };
  MakeThreeScreens();
  for (const SelectionCase& c : cases) {
    // Set on the screen itself: SetScreenEnabled on the manager would already move away from a
    // current screen that gets disabled and so disturb the starting state.
    for (int i = 0; i < 3; ++i) m_manager.GetScreen(i)->SetEnabled(c.m_bUsable[i]);
    // The windows keep the visibility the previous row left; the rows compare the calls made, not
    // what is visible.
    m_manager.SetCurrent(c.m_nCurrent);
    m_journal.clear();
    c.m_action(m_manager);
    EXPECT_EQ(m_journal, c.m_pszJournal) << c.m_pszName;
    EXPECT_EQ(m_manager.GetCurrentScreen(), c.m_nCurrentAfter) << c.m_pszName;
  }
}

TEST_F(DisplayManagerTest, LayingOutMovesOnFromACurrentScreenThatIsDisabled) {
  for (int i = 0; i < 3; ++i) {
    // Added by hand because MakeThreeScreens lays the screens out at once, and here screen 0 must
    // be disabled before that.
    m_windows.push_back(std::make_unique<CRecordingDisplayWindow>("s" + std::to_string(i),
                                                                  CDisplayWindow::eLayoutFirstFilling, 0, &m_journal));
    ASSERT_TRUE(m_manager.AddDisplayWindow(m_windows.back().get(), i));
  }
  m_manager.SetScreenEnabled(0, false);
  // The current index is still 0 here. Screen 0 gets laid out but stays disabled, so the selection
  // that follows the layout steps on to 1.
  ASSERT_TRUE(m_manager.LayoutScreens());
  EXPECT_EQ(m_manager.GetCurrentScreen(), 1);
  EXPECT_TRUE(m_windows[1]->IsWindowShown());
  EXPECT_FALSE(m_windows[0]->IsWindowShown());
}

// The offer comes before anything is hidden, so when a window takes it the journal holds the offer
// alone.
TEST_F(DisplayManagerTest, AScreenWindowThatTakesTheAdvanceKeepsTheScreen) {
  MakeThreeScreens();
  m_windows[0]->m_bTakesAdvance = true;
  m_manager.NextScreen();
  EXPECT_EQ(m_journal, "advance s0");
  EXPECT_EQ(m_manager.GetCurrentScreen(), 0);
}

// Stepping to the next screen wraps at the screen count, which is zero here, so the count has to
// be checked before the index is wrapped. Laying out still succeeds, as there is no screen that
// could fail.
TEST_F(DisplayManagerTest, WithNoScreensEveryCallIsRefusedWithoutDividingByZero) {
  CJournalDisplayManager empty(&m_screen.m_frame, 0, &m_journal);
  EXPECT_TRUE(empty.LayoutScreens());
  empty.SelectScreen(0);
  empty.NextScreen();
  empty.SetScreenEnabled(0, false);
  empty.PaintCurrentScreen();
  std::string text;
  empty.DescribeScreen(&text);
  EXPECT_EQ(m_journal, "");
  EXPECT_EQ(text, "");
}

TEST_F(DisplayManagerTest, ADisabledSoftkeyIsSwallowedOnTheWayDownButAlwaysReleased) {
  std::shared_ptr<CQM_SoftkeyButton> go = m_manager.GetPanel().GetButton(0);
  // Key 0 gets a caption and then updates its state, which enables it; key 1 is left as it was
  // made and serves as the disabled key.
  go->SetCaption("Go", RGB(0, 0, 0));
  go->UpdateEnabled();
  ASSERT_TRUE(go->IsWindowEnabled());
  ASSERT_FALSE(m_manager.GetPanel().GetButton(1)->IsWindowEnabled());

  EXPECT_TRUE(m_manager.OnSoftkeyDown(VK_F1));
  EXPECT_TRUE(go->IsPressed());
  EXPECT_TRUE(m_manager.OnSoftkeyUp(VK_F1));
  EXPECT_FALSE(go->IsPressed());
  // The disabled key is still taken from the main window, but SoftkeyPressed is not called. Its
  // release is reported all the same, hence "released 1" with no "pressed 1" before it.
  EXPECT_TRUE(m_manager.OnSoftkeyDown(VK_F2));
  EXPECT_TRUE(m_manager.OnSoftkeyUp(VK_F2));
  // F7 is the first key past the soft keys, so it is left to the main window, as is a letter.
  EXPECT_FALSE(m_manager.OnSoftkeyDown(VK_F7));
  EXPECT_FALSE(m_manager.OnSoftkeyUp(VK_F7));
  EXPECT_FALSE(m_manager.OnSoftkeyDown('A'));
  // Down and up are translated independently, each by its own key: F3 gives index 2 and F6 gives
  // index 5, with no matching partner needed.
  m_manager.OnSoftkeyTouchDown(VK_F3);
  m_manager.OnSoftkeyTouchUp(VK_F6);
  EXPECT_EQ(m_journal, "pressed 0, released 0, released 1, touch pressed 2, touch released 5");
}

TEST_F(DisplayManagerTest, ThePanelHidesAndShowsAndDocksAgainAfterTheMainWindowMoved) {
  const HWND panel = m_manager.GetPanel().GetPanelWindow();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(::IsWindowVisible(panel));
  m_manager.ShowSoftkeyPanel(false);
  EXPECT_FALSE(::IsWindowVisible(panel));
  m_manager.ShowSoftkeyPanel(true);
  EXPECT_TRUE(::IsWindowVisible(panel));

  CRect before;
  ::GetWindowRect(panel, &before);
  CRect frame;
  m_screen.m_frame.GetWindowRect(&frame);
  // The size stays the same and only the left edge moves, so the docked panel has to move by the
  // same 40 pixels.
  m_screen.m_frame.MoveWindow(frame.left + 40, frame.top, frame.Width(), frame.Height());
  m_manager.OnMainWindowMoved();
  CRect after;
  ::GetWindowRect(panel, &after);
  EXPECT_EQ(after.left, before.left + 40);
}

// A display window with a drawing thread of its own, as the plan and section views have.
class CThreadedDisplayWindow : public CDisplayWindow {
 public:
  // The thread starts during construction and reads the stop flag at once. m_thread is therefore
  // declared last, after the flag and the counter have their values.
  CThreadedDisplayWindow() : m_thread([this] { Run(); }) {}
  // Joined here and not left to the base: Run calls the virtual Paint and uses this class's
  // members, which are gone once this destructor has ended.
  ~CThreadedDisplayWindow() override {
    m_bStop = true;
    m_thread.join();
  }
  // Fills the whole window and ignores the area, because Run passes an empty one.
  void Paint(CDC* dc, const CRect&) override { dc->FillSolidRect(&GetSizeRect(), RGB(0, 128, 0)); }
  void GetLayout(CDisplayWindowLayout* layout) override { layout->m_nKind = eLayoutFirstFilling; }
  bool IsDrawnByUIThread() override { return false; }
  void Describe(std::string* text) override { *text += "threaded\n"; }

  // Written by the drawing thread and read by the test thread, so it is atomic.
  std::atomic<int> m_nPainted{0};

 private:
  // The lock is held from the shown check to the end of painting. Without it the UI thread could
  // destroy the managed window and release the device context between GetDC and Paint.
  void Run() {
    while (!m_bStop) {
      Lock();
      if (IsWindowShown())
        if (CDC* dc = GetDC()) {
          Paint(dc, CRect());
          ++m_nPainted;
        }
      Unlock();
      // Yields after unlocking, so that the UI thread gets a chance at the lock this loop takes
      // again right away.
      std::this_thread::yield();
    }
  }

  std::atomic<bool> m_bStop{false};
  std::thread m_thread;
};

TEST_F(DisplayManagerTest, AThreadedWindowPaintsWhileTheScreensAreLaidOutAndTornDown) {
  CThreadedDisplayWindow view;
  for (int round = 0; round < 20; ++round) {
    auto manager = std::make_unique<CJournalDisplayManager>(&m_screen.m_frame, 2, &m_journal);
    // Alternates between the two screens. In odd rounds screen 0 is empty; an empty screen does
    // not count as laid out and so is not usable, which makes the manager show screen 1 and lets
    // the view paint there too.
    ASSERT_TRUE(manager->AddDisplayWindow(&view, round % 2));
    ASSERT_TRUE(manager->LayoutScreens());
    const int before = view.m_nPainted;
    // Waiting for three more paints shows that the thread is really drawing when the next layout
    // and the teardown happen.
    ASSERT_TRUE(host::testing::Eventually([&] { return view.m_nPainted > before + 2; })) << round;
    ASSERT_TRUE(manager->LayoutScreens());  // moved again while it paints
    manager.reset();                        // the managed window goes while the thread is still painting
    EXPECT_EQ(view.GetManagedWindow(), nullptr);
    EXPECT_EQ(view.GetDC(), nullptr);
    EXPECT_FALSE(view.IsWindowShown());
  }
}

}  // namespace

namespace {

// A window made again (as a view module is after a configuration change) replaces the old one on
// its screen: the screen never keeps a managed window whose display window is gone.
TEST_F(DisplayManagerTest, ADestroyedWindowLeavesItsScreenAndAMadeAgainOneTakesItsPlace) {
  // Screen 1 is not the current one here, so its window is replaced while it is hidden.
  MakeThreeScreens();
  CDisplayScreen& screen = *m_manager.GetScreen(1);
  ASSERT_EQ(screen.GetWindows().size(), 1u);
  // Destroying the display window runs the removal it carries, which deletes its managed window
  // from the screen.
  m_windows[1].reset();
  EXPECT_TRUE(screen.GetWindows().empty());
  m_windows[1] =
      std::make_unique<CRecordingDisplayWindow>("s1 again", CDisplayWindow::eLayoutFirstFilling, 0, &m_journal);
  ASSERT_TRUE(m_manager.AddDisplayWindow(m_windows[1].get(), 1));
  // The new managed window has only its small starting size until the screen is laid out again.
  ASSERT_TRUE(m_manager.LayoutScreens());
  m_manager.SelectScreen(1);
  ASSERT_EQ(screen.GetWindows().size(), 1u);
  EXPECT_EQ(screen.GetWindows()[0]->GetDisplayWindow(), m_windows[1].get());
  EXPECT_TRUE(m_windows[1]->IsWindowShown());
  std::string text;
  m_manager.DescribeScreen(&text);
  EXPECT_NE(text.find("s1 again"), std::string::npos);

  // Taking a window off by hand; a second time finds nothing.
  EXPECT_TRUE(m_manager.RemoveDisplayWindow(m_windows[2].get()));
  EXPECT_FALSE(m_manager.RemoveDisplayWindow(m_windows[2].get()));
  // Deleting the managed window cleared the display window's pointer to it, although the display
  // window itself lives on.
  EXPECT_EQ(m_windows[2]->GetManagedWindow(), nullptr);
}

TEST_F(DisplayManagerTest, AWindowOutlivingItsManagerIsDestroyedWithoutIt) {
  auto window = std::make_unique<CRecordingDisplayWindow>("late", CDisplayWindow::eLayoutFirstFilling, 0, &m_journal);
  {
    CJournalDisplayManager manager(&m_screen.m_frame, 1, &m_journal);
    ASSERT_TRUE(manager.AddDisplayWindow(window.get(), 0));
  }
  // The manager deleted its screens and their managed windows, and the display window was told.
  EXPECT_EQ(window->GetManagedWindow(), nullptr);
  // The window still carries the removal given to it when it was added; that must notice that the
  // manager is gone and do nothing.
  window.reset();
}

}  // namespace
