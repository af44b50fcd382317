#pragma once
// "Valve Speed": the operator tunes how fast one blade valve moves under automatic control with a
// slider from "Slow" to "Fast" (0 to 100, the cube-root form of a gain in the settings store),
// while the machine is in its valve speed test mode (simple UI event 67 with the valve, 66 to
// leave it) so that each change can be tried at once. The select-valve page lists the machine's
// valves. Leaving by any way (OK, Esc, shutdown, destruction) ends the test mode, swaps back the
// guidance sources swapped at opening in one change set, and sets the side-shift valves that the
// page switched to automatic back to manual explicitly. UI thread only.

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/ModifiedSliderCtrl.h"
#include "host/mfc/Ctrls.h"

namespace valves {

enum EValveSpeedKind : int {
  eSpeedLift = 0,
  eSpeedTilt = 1,
  eSpeedLeft = 2,
  eSpeedRight = 3,
  eSpeedSideshift = 5,
  eSpeedSlope = 6
};

// gain = (v / 100 + 0.5)^3, and 0 for 0; the slider value back from a gain.
double SliderToGain(int value);
int GainToSlider(double gain);

// The three gain keys the dialog edits (first, second, third).
std::array<std::string, 3> GetValveSpeedKeys(bool method3D, bool dozerTypes);

struct CValveSpeedFacts {
  bool m_bDozerTypes = false;
  bool m_bTwoLift = false;
  bool m_bMilling = false;
  bool m_b3DSystem = false;
  bool m_bSideshiftAuto = false;  // the machine's automatic side-shift control is active
  bool m_bCrossSlopeSensor = false;
};
CValveSpeedFacts ReadValveSpeedFacts();
// The select-valve rows: label and kind.
std::vector<std::pair<std::string, int>> GetValveSpeedRows(const CValveSpeedFacts& facts);

class CValveSpeedSelectValveDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1005;
  static constexpr int kList = 361;

  explicit CValveSpeedSelectValveDialog(CWnd* parent);
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  CListBox& GetList() { return m_list; }

 private:
  CListBox m_list;
  std::vector<std::pair<std::string, int>> m_rows;
};

class CValveSpeedDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 62;
  static constexpr int kSlider = 344;
  static constexpr int kValue = 347;
  static constexpr int kInstruction = 709;
  static constexpr int kAutosKey = 1;
  static constexpr int kDefaultKey = 5;
  static constexpr DWORD kTimerMs = 100;
  static constexpr int kEnterTestMode = 67;
  static constexpr int kExitTestMode = 66;
  static constexpr BYTE kSideshiftSelector = 2;

  CValveSpeedDialog(int kind, CWnd* parent);
  ~CValveSpeedDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnShutdown() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CModifiedSliderCtrl& GetSlider() { return m_slider; }
  int GetValveCode() const { return m_nValve; }
  bool IsInTestMode() const { return m_bTestMode; }
  const std::array<std::string, 3>& GetKeys() const { return m_keys; }

 private:
  int KeyIndex() const;
  void ReadSlider();
  void ShowValue();
  void WriteChanged();
  void WriteValue(int index, int value);
  void LeaveTestMode();

  int m_nKind;
  bool m_bMilling = false;
  bool m_b3D = false;
  std::array<std::string, 3> m_keys;
  std::array<int, 3> m_aOpening{};
  std::array<int, 3> m_aCurrent{};
  std::array<int, 3> m_aWritten{};
  int m_nValve = 0;
  int m_nOpeningFocus = 0;
  bool m_bSourcesSwapped = false;
  bool m_bTestMode = false;
  bool m_bTestPublished = false;
  bool m_bAutosSwitched = false;
  bool m_bAttached = false;
  bool m_bLeft = false;
  CModifiedSliderCtrl m_slider;
  std::shared_ptr<CThreadedTimer> m_pTimer;
};

}  // namespace valves
