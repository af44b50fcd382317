#pragma once
// "Arm Positions": the grid position (northing, easting, elevation) of one point of the
// excavator's arm at a time, picked with the soft keys: boom pin (with the variable-angle boom
// pin on such machines), stick pin, bucket pin, bucket link pin, bucket centre, or the pitch of
// the bucket's tilt axis. On a 3D machine, while the position is not yet usable, the screen
// flashes "Averaging GPS" (or "Averaging ZWJ") over itself; while it is open the main window's
// own flashing message stays on top, and closing the screen puts it back. The screen only reads.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "SharedLib/format/DoubleFormatter.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/ui/FlashingMessageData.h"
#include "SharedLib/ui/FlashingMessageWindow.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"

namespace diagnostics {

// The program's switch of the main window's flashing message window between its run-screen place
// (mode 0) and on top of dialogs (mode 2); without one the switch only remembers the mode.
void SetMainFlashingWindowModeSwitch(std::function<void(int mode)> modeSwitch);

// The points the screen shows.
enum EArmPoint : int { eBoomPin, eBoomPins, eStickPin, eBucketPin, eBucketLinkPin, eBucketCentre, eTiltAxis };

// The six value texts (northing, easting, elevation of the first point, then of the second on the
// two-point layout) of a point; "N/A" where the point or a coordinate is missing. Distances are
// scaled by the factor; the tilt axis gives its pitch in degrees as the first text.
std::array<std::string, 6> ComputeArmPointTexts(const CExcavatorMachinePosition& position, EArmPoint point,
                                                double factor, const CQM_DoubleFormatter& formatter,
                                                const std::string& na);

class CArmPositionsPage : public CQM_PropertyPage {
 public:
  static constexpr int kGroup = 239;
  static constexpr int kSecondGroup = 240;
  static constexpr int kText = 597;
  static constexpr int kValues[6] = {138, 139, 140, 141, 142, 143};
  static constexpr int kLabels[3] = {692, 693, 694};
  static constexpr int kUnits[3] = {242, 244, 245};
  static constexpr int kSecondUnits[3] = {243, 246, 247};

  explicit CArmPositionsPage(UINT dialogId) : CQM_PropertyPage(dialogId) {}
  void OnAfterInit() override;

  // Writes the text when the control does not show it already.
  void SetText(int control, const std::string& text);
  void Show(int control, bool shown);
  void ResetValues();
  void ShowUnits();

  std::string m_strUnit;
  std::string m_strNotAvailable;
};

class CExcavatorPositionsDiagnosticsDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyPropertySheet> {
 public:
  static constexpr UINT kCaption = 2699;
  static constexpr UINT kStandardPage = 86;
  static constexpr UINT kVABoomPage = 4130;
  static constexpr DWORD kFlashStepMs = 500;
  static constexpr unsigned kClosedEvent = 90;
  static constexpr unsigned kAveragingEvent = 89;

  explicit CExcavatorPositionsDiagnosticsDialog(CWnd* parent = nullptr);
  ~CExcavatorPositionsDiagnosticsDialog() override;

  void OnSheetInitialised() override;
  void OnSheetDestroyed() override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowsMessageHandlerAdapter<CQM_SoftkeyPropertySheet>::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CMachinePosition> position) override;
  void ProcessMessage(std::shared_ptr<const CQM_FlashingMessageData> message) override;

  EArmPoint GetPoint() const { return m_point; }
  bool IsMainWindowSwitched() const { return m_bMainSwitched; }
  const CQM_FlashingMessageWindow* GetAveragingWindow() const { return m_pFlashing.get(); }

 private:
  void Select(EArmPoint point);
  void LayOutStandard(EArmPoint point);
  void CheckStatus();
  void SwitchMainWindow(bool onTop);
  void ShowPosition(const CExcavatorMachinePosition& position);

  CArmPositionsPage m_standard{kStandardPage};
  CArmPositionsPage m_vaBoom{kVABoomPage};
  CQM_DoubleFormatter m_formatter{3, 3, 1, false, true, false, 1};
  double m_dFactor = 1;
  bool m_bVABoom = false;
  bool m_bSinglePage = true;
  bool m_b3D = false;
  bool m_bSubscribed = false;
  bool m_bMainSwitched = false;
  EArmPoint m_point = eBoomPin;
  std::unique_ptr<CQM_FlashingMessageWindow> m_pFlashing;
  std::shared_ptr<CThreadedTimer> m_pTimer;
};

}  // namespace diagnostics
