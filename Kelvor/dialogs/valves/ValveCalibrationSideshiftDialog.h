#pragma once
// "Sideshift Valve Calibration" ("Horizontal Valve Calibration" on milling machines): the
// operator finds, for each direction, the smallest drive value that moves the sideshift (or
// horizontal) valve at the wanted speed by holding "Test", and OK turns the two values into a
// two-point valve calibration record and stores them. A test drives the tried value while "Test"
// is held and the page has the focus; it stops on the key's release, a side change, any box, OK,
// Esc, shutdown and destruction. UI thread only.

#include <memory>
#include <string>

#include "Kelvor/dialogs/valves/HeldValveDrive.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/ModifiedSliderCtrl.h"
#include "settings/registry/ValveCalibrationData.h"

namespace valves {

// The record for the two minimum drive values (1 to 100): direction 1 (left) from the left value,
// direction 2 (right) from the right value, each times 2.5 and held to 1..249 at 25, and 250 at
// 100.
CValveCalibrationData MakeSideshiftRecord(int leftValue, int rightValue);
// A slider value as the drive it gives (times 2.5, rounded, at most 250).
int SideshiftDrive(int value);

class CValveCalibrationSideshiftDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 76;
  static constexpr int kGroup = 526;
  static constexpr int kSlider = 528;
  static constexpr int kValue = 527;
  static constexpr int kInstruction = 5154;
  static constexpr int kTarget = 194;
  static constexpr int kLeftKey = 0;
  static constexpr int kRightKey = 1;
  static constexpr int kTestKey = 5;
  static constexpr int kSideshiftSlot = 2;
  static constexpr int kCalibrationsChanged = 96;
  static constexpr DWORD kTimerMs = 100;
  // The page's result when the framework closes every page (the shutdown's close-all chain);
  // 1 after OK, 2 after Esc.
  static constexpr INT_PTR kClosedByFramework = 8;

  explicit CValveCalibrationSideshiftDialog(CWnd* parent);
  ~CValveCalibrationSideshiftDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnShutdown() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyPressed(int index) override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  int GetLeftValue() const { return m_nLeft; }
  int GetRightValue() const { return m_nRight; }
  bool IsRightSide() const { return m_bRight; }
  int GetValveNumber() const { return m_nValve; }
  const CHeldValveDrive& GetDrive() const { return m_drive; }
  CModifiedSliderCtrl& GetSlider() { return m_slider; }

 private:
  void Initialise();
  void ReadSlider();
  // Stores the calibration record of the two values and announces it (event 96).
  void StoreRecord();
  void ShowValue();
  void ShowTexts();
  bool HasFocus() const;
  void Halt();

  bool m_bMilling = false;
  int m_nLeft = 1, m_nRight = 1;
  int m_nLoadedLeft = 1, m_nLoadedRight = 1;
  int m_nValue = 1;
  bool m_bRight = false;
  int m_nValve = 3;
  bool m_bReady = false;
  CModifiedSliderCtrl m_slider;
  CHeldValveDrive m_drive{"Sideshift valve test"};
  std::shared_ptr<CThreadedTimer> m_pTimer;
};

}  // namespace valves
