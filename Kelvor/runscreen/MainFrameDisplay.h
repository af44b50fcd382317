#pragma once
// What the main window asks of the run screen (the display manager in its client area). The
// main window gets it from its host and hands it every bus message of the types it passes on by
// calling the ProcessMessage overload of the message's type (the defaults drop the message).

#include <string>

#include "SharedLib/bus/MessageInterface.h"
#include "host/user/WinUser.h"

class CSoftkeyButtonArray;

class CMainFrameDisplay : public CNullMessageInterface {
 public:
  using CMessageInterface::ProcessMessage;

  // A key going down or up: true when the run screen took it (the soft keys F1 to F6 are always
  // taken; a key whose button is disabled is swallowed).
  virtual bool TakeKeyDown(UINT key) = 0;
  virtual bool TakeKeyUp(UINT key) = 0;
  // Arrow mode: the arrow keys move the run screen's cursor (compactors).
  virtual bool IsArrowMode() const = 0;
  // Tab: the next window of the run screen.
  virtual void NextWindow() = 0;
  // Escape: closes the open pop-up when there is one that can be closed.
  virtual void CloseOpenPopup() = 0;
  // A soft-key button pressed or released with the pointer (the key code of the button).
  virtual void SoftKeyPressedByPointer(UINT key) = 0;
  virtual void SoftKeyReleasedByPointer(UINT key) = 0;
  // A screen snap of the kind (0 manual, 1 automatic, 3 screen only); false when it failed.
  virtual bool TakeScreenSnap(int kind) = 0;
  // Saves a screen image only into the folder under the base name; true on success.
  virtual bool SaveScreenImage(const std::string& folder, const std::string& baseName) = 0;
  virtual void PeriodicUpdate(DWORD elapsedMs) = 0;
  virtual void Refresh() = 0;
  virtual void Show(bool show) = 0;
  virtual void ApplyVerticalGuidanceMethod15() = 0;
  // At the end of start-up: checks that the design recorded as the last one is still the one on
  // the storage (nothing by default).
  virtual void CheckStartupDesign() {}
  virtual void OnFrameMoved() = 0;
  // Fits the screens to the main window's client area again.
  virtual void LayOutScreens() {}
  // The run screen's rectangle in the main window's client coordinates.
  virtual RECT GetRect() const = 0;
  // The soft-key panel, for the screen describer (opaque to the main window).
  virtual CSoftkeyButtonArray* GetSoftkeyPanel() const = 0;
  // The run screen's own lines of the screen description.
  virtual std::string DescribeScreen() const = 0;
  // The lines of what the run screen shows over a dialog on top (none by default).
  virtual std::string DescribeDialogOverlays() const { return std::string(); }
};
