#pragma once
// "GPS Accuracy Mode Settings": the error limit of each GNSS accuracy mode (Fine, Medium,
// Coarse), whether automatic controls may drive in it, and for Coarse whether SBAS positions may
// be used without base-station corrections. A limit of 0 marks the mode unused; at least one mode
// stays in use, the used limits rise from Fine to Coarse, and the current mode moves off a mode
// that became unused. Each setting is written only when it changed, and one configuration change
// 40 then tells the controls to re-read them before the dialog closes, so a stricter mode takes
// automatics away at once. UI thread only.

#include <array>
#include <string>

#include "Kelvor/runscreen/DiagramStatic.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/EnumEdit.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

struct CRegEntryID;

// A distance edit with one special value shown as a text instead of a number ("Unused" for 0).
class CEditDoubleWithSpecialValue : public CQM_Edit {
 public:
  CEditDoubleWithSpecialValue(double special, std::string specialText);

  // Shows the value (the special text for the special value) and marks the edit unmodified.
  void SetValue(double value);
  // The value last set while unmodified; the special value while its text shows; otherwise the
  // typed number in metres (1e308 when empty or not a number).
  double GetValue();
  bool IsSpecialShown() const { return m_bSpecialShown; }
  CDialogDistanceValueScalerFormatter& GetFormatter() { return m_formatter; }

  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void OnKillFocus(CWnd* pNewWnd) override;

 private:
  // Typing into the special text starts from an empty field.
  void LeaveSpecialText(UINT key);
  double ParseText();

  double m_dSpecial;
  std::string m_strSpecial;
  bool m_bSpecialShown = false;
  double m_dLastSet = 0;
  CDialogDistanceValueScalerFormatter m_formatter;
};

namespace setup {

class CGPSAccuracyLimitsDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  enum EMode : int { eFine = 0, eMedium = 1, eCoarse = 2 };
  static constexpr UINT kDialogId = 1014;
  static constexpr int kDiagram = 649;
  static constexpr int kLimitEdits[3] = {650, 651, 652};
  static constexpr int kUnit = 653;
  static constexpr int kAutoEdits[3] = {654, 655, 656};
  static constexpr int kAutoLabel = 657;
  static constexpr int kDescription = 658;
  static constexpr int kAutoText = 659;
  static constexpr int kSBASLabel = 660;
  static constexpr int kSBASEdit = 661;
  static constexpr int kSBASText = 3426;
  static constexpr int kGroupBox = 239;
  static constexpr int kUnusedKey = 4;
  static constexpr int kDefaultKey = 5;
  static constexpr int kConfigurationChange = 40;

  CGPSAccuracyLimitsDialog(int mode, CWnd* parent);

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  int GetShownMode() const { return m_nMode; }
  CEditDoubleWithSpecialValue& GetLimitEdit(int mode) { return m_limits[mode]; }
  CLabelledEnumEdit& GetAutoEdit(int mode) { return m_autos[mode]; }
  CLabelledEnumEdit& GetSBASEdit() { return m_sbas; }
  double GetDefaultLimit(int mode) const { return m_adDefaults[mode]; }
  void ShowMode(int mode);

 private:
  void UpdateSBASRow();
  bool IsAnythingChanged();
  std::string FormatDistance(double metres);

  std::array<CEditDoubleWithSpecialValue, 3> m_limits;
  std::array<CLabelledEnumEdit, 3> m_autos{CLabelledEnumEdit{0, 1, 0}, CLabelledEnumEdit{0, 1, 0},
                                           CLabelledEnumEdit{0, 1, 0}};
  CLabelledEnumEdit m_sbas{0, 1, 0};
  CDiagramStatic m_diagram;
  int m_nMode;
  bool m_bHasControls = false;
  std::array<double, 3> m_adDefaults{};
};

// The GNSS accuracy entries of the Machine\GPS section, by mode.
const CRegEntryID& GetAccuracyLimitEntry(int mode);
const CRegEntryID& GetAccuracyAutoEntry(int mode);
// The mode the stored current mode moves to while its limit is 0 (Fine to Coarse, Medium to
// Fine, Coarse to Medium); the start mode when every limit is 0.
int MoveOffUnusedMode(int mode, const std::array<double, 3>& limits);

}  // namespace setup
