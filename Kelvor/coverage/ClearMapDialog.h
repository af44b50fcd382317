#pragma once
// "Confirm Reset Map": discards the recorded map of one recording mode. "Confirm\nReset" (soft key
// 1) shows "Resetting ..." over the dialog, resets the map (ResetRecordedMap) and ends the dialog
// with OK once the message has been up for at least kMessageMinimumMs; a reset that failed says
// so instead and ends the dialog with Cancel. Esc closes without resetting. Enter does nothing (only the reset ends the
// dialog with OK), nor do keys pressed while the reset runs. UI thread only.

#include <functional>
#include <memory>

#include "SharedLib/ui/BitmapFloatingPage.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"

class CActionMessageWindow;

// The map reset of a recording mode: the open map is closed with copy (a compaction map keeps its
// file and gets a copy and a new lift), the stored map of `mode` is moved to its archive name
// (modes 0, 6, 7 and 8 have none), the in-field report's layer number goes up by one when the
// stored mode is a compaction map, and the map of the stored mode is opened again (created when
// recording is on). Mode 8 keeps no coverage map: its reset clears the recorded points through the
// hook below and leaves the coverage maps alone; false when no hook is registered or the points
// could not be cleared. False, with nothing done, without the process-wide file manager, and false
// when the map could not be moved to its archive name (it stays where it was, and is opened again).
bool ResetRecordedMap(int mode);

// The clear operation of the recorded points, registered at start-up by the module that owns the
// point store (which sits above this library); null withdraws it. It answers whether the points
// were cleared.
void SetRecordedPointsReset(std::function<bool()> reset);

class CClearMapDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1012;
  static constexpr int kText = 1013;
  static constexpr int kPicture = 1014;
  static constexpr UINT kPictureBitmap = 329;
  static constexpr int kResetKey = 1;
  static constexpr UINT kResetCaption = 2498;
  static constexpr UINT kResettingText = 20570;
  static constexpr DWORD kMessageMinimumMs = 1000;
  static constexpr DWORD kFailureMessageMs = 3000;

  explicit CClearMapDialog(int mode, CWnd* parent = nullptr);
  ~CClearMapDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;

  int GetMode() const { return m_nMode; }
  bool IsResetting() const { return m_bResetting; }

 private:
  const int m_nMode;
  bool m_bResetting = false;
  bool m_bReset = false;
  CBitmapFloatingPage m_picture;
  std::unique_ptr<CActionMessageWindow> m_pMessage;
};
