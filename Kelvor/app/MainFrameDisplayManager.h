#pragma once
// The base half of the run screen in the main window: the toolkit's display manager with the
// soft keys, the pointer's touches, the soft-key panel, the re-docking after a move, the run
// screen's rectangle and its description. The run screen itself (its screens, windows and
// soft-key menus) derives from it; until it is in the build the host makes this base with one
// empty screen beside the panel, and logs that the run screen is missing.

#include <string>

#include "Kelvor/app/MainFrameParts.h"
#include "SharedLib/ui/DisplayManager.h"

class CMainFrameDisplayManager : public CMainFrameDisplay, public CQM_DisplayManager {
 public:
  CMainFrameDisplayManager(CWnd* frame, int screenCount, bool delayPanel);

  bool TakeKeyDown(UINT key) override { return OnSoftkeyDown(key); }
  bool TakeKeyUp(UINT key) override { return OnSoftkeyUp(key); }
  bool IsArrowMode() const override { return false; }
  void NextWindow() override {}
  void CloseOpenPopup() override {}
  void SoftKeyPressedByPointer(UINT key) override { OnSoftkeyTouchDown(key); }
  void SoftKeyReleasedByPointer(UINT key) override { OnSoftkeyTouchUp(key); }
  bool TakeScreenSnap(int kind) override;
  bool SaveScreenImage(const std::string& folder, const std::string& baseName) override;
  void PeriodicUpdate(DWORD) override {}
  void Refresh() override;
  void Show(bool show) override;
  void ApplyVerticalGuidanceMethod15() override {}
  void OnFrameMoved() override { OnMainWindowMoved(); }
  RECT GetRect() const override { return GetDisplayArea(); }
  CSoftkeyButtonArray* GetSoftkeyPanel() const override;
  std::string DescribeScreen() const override;
};
