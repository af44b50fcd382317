#pragma once
// The brightness of up to three lights: the display backlight, the lightbar LEDs and the keypad
// backlight. Every change takes effect at once (the level is stored and set while the operator
// adjusts); OK keeps the levels and logs the ones that moved; Esc (after asking when something
// changed) and a forced close put the starting levels back. The keypad's own brightness keys
// (F7, F8) change the backlight in the platform layer: the dialog takes their level as the new
// starting level. With no light to adjust the dialog ends at once with -1. UI thread only.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/EnumEdit.h"

namespace preferences {

struct SBrightnessFacts {
  // Operator options 22, 23 and 215; null: on.
  std::function<bool(int)> m_optionEnabled;
  std::function<unsigned int(int)> m_softkeyState;  // null: 0
  bool m_bHasLightbar = false;
  bool m_bInternalLightbar = false;
  bool m_bKeypadBacklight = false;
};
SBrightnessFacts ReadBrightnessFacts();

class CAdjustBrightnessDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 48;
  static constexpr int kHelp = 227, kLabel = 231, kEdit = 232;
  static constexpr int kMaximumKey = 5;
  enum ELight { eDisplay = 0, eLightbar = 1, eKeypad = 2 };
  static constexpr INT_PTR kNoLight = -1;

  explicit CAdjustBrightnessDialog(SBrightnessFacts facts = ReadBrightnessFacts());
  ~CAdjustBrightnessDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* message) override;
  void OnShutdown() override { ForcedClose(); }

  bool IsPresent(int light) const { return m_abPresent[light]; }
  int GetAdjusted() const { return m_nAdjusted; }
  int GetStartLevel(int light) const { return m_anStart[light]; }
  int GetLevel(int light) const { return m_anCurrent[light]; }
  // Makes a present light the one adjusted.
  void SelectLight(int light);
  // The keypad's brightness keys: the platform's levels become the starting levels.
  void OnBrightnessKey();
  // The framework's close-all: the starting levels come back without asking.
  void ForcedClose();

 private:
  void SetLevel(int light, int level);
  void ShowLight();
  bool AnyChanged() const;
  void RestoreStartLevels();

  SBrightnessFacts m_facts;
  std::array<bool, 3> m_abPresent{};
  std::array<int, 3> m_anStart{};
  std::array<int, 3> m_anCurrent{};
  int m_nAdjusted = eDisplay;
  CEnumEdit m_edit{0, 15, 0};
  bool m_bClosing = false;
};

}  // namespace preferences
