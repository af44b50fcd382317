#pragma once
// The base of the run screen: the run screen's soft-key panel at the right of the main window's
// client area, and a fixed number of alternative screens in the area left of it, each a list of
// display windows laid out and shown as one (DisplayScreen.h). The program's own display manager
// derives from it, fills the screens and gives the soft keys their captions and actions. Made,
// used and destroyed on the UI thread.

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/ui/DisplayScreen.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "host/mfc/GdiObject.h"

class CQM_DisplayManager {
 public:
  static constexpr int kNoScreen = -1;

  // delayPanel: the panel shows only once the main window has been drawn.
  CQM_DisplayManager(CWnd* mainWindow, int screenCount, bool delayPanel);
  virtual ~CQM_DisplayManager();
  CQM_DisplayManager(const CQM_DisplayManager&) = delete;
  CQM_DisplayManager& operator=(const CQM_DisplayManager&) = delete;

  // Lays out every screen in the display area; false at the first that fails. Then selects a
  // usable screen.
  virtual bool LayoutScreens();
  // The operator's next screen: offered to the current screen's windows first.
  virtual void NextScreen();
  virtual void PaintCurrentScreen();
  virtual void ShowRunScreen(int) {}
  virtual void ShowStatusWindows(int) {}
  virtual void OnScreenSelected() {}
  virtual void SoftkeyPressed(int) {}
  virtual void SoftkeyReleased(int) {}
  virtual void SoftkeyTouchPressed(int) {}
  virtual void SoftkeyTouchReleased(int) {}

  // The display window stays the caller's; its managed window belongs to the screen. False for
  // no window, a screen index outside the screens, or a managed window that could not be made.
  // A display window destroyed while the manager lives takes itself off every screen.
  bool AddDisplayWindow(CDisplayWindow* window, int screen);
  // Takes the display window off every screen (its managed windows are deleted); true when it was
  // on one. A window that was on the current screen leaves the rest of that screen as laid out.
  bool RemoveDisplayWindow(CDisplayWindow* window);
  // Shows the screen at index, or the next usable one after it. An index outside the screens is
  // refused; when no screen is usable and none is current, nothing is shown.
  void SelectScreen(int index);
  void SetScreenEnabled(int index, bool enabled);
  void SetSoftkeyButton(int index, std::shared_ptr<CQM_SoftkeyButton> button);
  // The main window's key handlers: true for F1 to F6, which the run screen always takes.
  bool OnSoftkeyDown(UINT key);
  bool OnSoftkeyUp(UINT key);
  void ShowSoftkeyPanel(bool show);
  // UWM_SOFTKEY_TOUCH_DOWN and UWM_SOFTKEY_TOUCH_UP with the key's virtual key.
  void OnSoftkeyTouchDown(UINT key);
  void OnSoftkeyTouchUp(UINT key);
  // The panel docks again beside the main window after it moved.
  void OnMainWindowMoved();
  // The current screen's windows, described in order.
  void DescribeScreen(std::string* text) const;

  int GetScreenCount() const { return static_cast<int>(m_vecScreens.size()); }
  int GetCurrentScreen() const { return m_nCurrentScreen; }
  CDisplayScreen* GetScreen(int index);
  const CRect& GetDisplayArea() const { return m_rcDisplayArea; }
  CSoftkeyButtonArray& GetPanel() { return m_panel; }
  CWnd* GetMainWindow() const { return m_pMainWindow; }

 protected:
  bool IsUsable(int index) const;

  CSoftkeyButtonArray m_panel;
  CFont m_font;  // for derived classes, which create it
  std::vector<CDisplayScreen> m_vecScreens;
  int m_nCurrentScreen = 0;
  CWnd* m_pMainWindow;
  CRect m_rcDisplayArea;

 private:
  // Held only by the manager: the removals its display windows carry see through it whether the
  // manager still lives.
  std::shared_ptr<CQM_DisplayManager*> m_pSelf;
};
