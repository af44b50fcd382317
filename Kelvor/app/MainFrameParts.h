#pragma once
// The run-screen pieces the main window owns but does not draw itself: the display manager (the
// run screen in the window's client area, Kelvor/runscreen/MainFrameDisplay.h), the flashing-message windows, the
// keypad surround and the device response monitor. The main window reaches each through the small interface below and
// gets it from its host (CMainFrameHost::Create...), so that the subsystems that build them can
// plug them in and tests can watch what the window asks of them.

#include <memory>
#include <string>

#include "Kelvor/runscreen/MainFrameDisplay.h"
#include "SharedLib/bus/MessageInterface.h"
#include "host/user/WinUser.h"

// A flashing-message window: style 0 (inside the run screen) or 2 (over the application window).
// Its rectangles are in screen coordinates: the main window's client area left of the soft keys.
class CMainFrameFlashingWindow {
 public:
  virtual ~CMainFrameFlashingWindow() = default;
  virtual void Show(bool show) = 0;
  virtual bool IsShown() const = 0;
  virtual void SetStyle(int style) = 0;
  virtual int GetStyle() const = 0;
  virtual void Move(const RECT& rect) = 0;
  virtual void Tick(DWORD elapsedMs) = 0;
  // The flashing-message table's entry for the identifier (with the message's text for the
  // identifiers that carry one); false when the window did not take it.
  virtual bool SetMessageFromId(UINT id, const std::string& text) = 0;
  virtual void ClearMessage() = 0;
  virtual void SetText(const std::string& text) = 0;
  // The window has a message to flash.
  virtual bool IsSwitchedOn() const = 0;
};

// The picture of the keypad around the screen (a pop-up window holding the main window).
class CMainFrameSurround {
 public:
  virtual ~CMainFrameSurround() = default;
  virtual HWND GetHwnd() const = 0;
  virtual void SetFrameWindow(HWND frame) = 0;
  virtual void Show(bool show) = 0;
};

// The screen-snapshot saver: writes snapshots and describes the run screen in text.
class CMainFrameSnapshotSaver {
 public:
  virtual ~CMainFrameSnapshotSaver() = default;
  // The description of the run screen (the display manager's lines and the machine sub class).
  virtual std::string DescribeRunScreen() = 0;
  // A snapshot the office asked for (UI event 100), saved in `folder` as "screensnap.gif": a
  // result code of SystemSnap::CScreenSnapResult and, when saved, the file's path.
  virtual int SaveOfficeSnapshot(const std::string& /*folder*/, std::string* /*path*/) { return 3; }
  // The run screen's snapshots with their system snapshot, on the storage card: the folder's check
  // (0 ready, 1 no storage card, 2 no room) and the snapshot there in the display manager's mode
  // (0 saved, 3 not written).
  virtual int CheckSnapshotFolder(std::string* /*folder*/) { return 2; }
  virtual int TakeSnapshot(const std::string& /*folder*/, int /*mode*/) { return 3; }
};

class CDeviceHandlerConnectionInfo;

// The device response monitor's operations that the main window calls.
class CMainFrameDeviceMonitor {
 public:
  virtual ~CMainFrameDeviceMonitor() = default;
  virtual void OnConnectionInfo(const std::shared_ptr<const CDeviceHandlerConnectionInfo>& info) = 0;
  virtual void OnConfigurationChange(unsigned int change, unsigned int parameter) = 0;
  virtual void OnSimpleUIEvent(unsigned int event, unsigned int parameter) = 0;
  virtual void CheckPending() = 0;
  virtual void StepSuppressCount(bool on) = 0;
};
