#pragma once
// The blade machine's calibration menus of the set-up menu: "Calibrate Sensors" lists the
// sensor and mast calibrations this machine has (a single one opens at once), "Valve
// Calibration / Valve Tune" chooses between the valve calibration and the valve tune, and
// "Adjust Bolt Hole" chooses the measured bolt hole the grader's blade is pinned in.
// RunCalibrationDialog opens them, and the dimension screens, by the set-up menu's dialog names.
// UI thread only.

#include <string>
#include <vector>

#include "SharedLib/ui/BitmapFloatingPage.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/EnumEdit.h"
#include "SharedLib/ui/dialogs/ValveLaunchers.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "host/mfc/Ctrls.h"

namespace calibration {

// The procedures of "Calibrate Sensors".
enum ESensorCalProcedure {
  eProcedureWizard = 1,
  eProcedureBladeSlope = 2,
  eProcedureBladePitch = 3,
  eProcedureRotation = 4,
  eProcedureMainfall = 5,
  eProcedureElectricMasts = 6,
  eProcedureLinkedMasts = 7,
};

// What decides the rows of "Calibrate Sensors".
struct SensorCalMenuFacts {
  bool m_bBladeSensorCapability = false;
  bool m_bMillingMachine = false;
  bool m_bMainfallInUse = false;
  bool m_bSlopeInUse = false;
  bool m_bPitchInUse = false;
  bool m_bRotationInUse = false;
  bool m_bElectricMastType = false;  // LeftMastType or RightMastType is 1
  bool m_bBothMastsUW755 = false;
  int m_nMastSensorType = 0;
  std::vector<int> m_enabledOptions;  // the operator options that are on
};
// The program's machine and operator options.
SensorCalMenuFacts ReadSensorCalMenuFacts();

struct SensorCalRow {
  std::string m_strText;
  int m_nCode;
};
std::vector<SensorCalRow> GetSensorCalRows(const SensorCalMenuFacts& facts);
// Runs a procedure modally (the wizard for the machine's type).
INT_PTR RunSensorCalProcedure(int code, CWnd* parent);

class CSelectSensorCalMethodDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1047;
  static constexpr int kList = 957;

  explicit CSelectSensorCalMethodDialog(CWnd* parent);
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  const std::vector<SensorCalRow>& GetRows() const { return m_rows; }
  CListBox& GetList() { return m_list; }

 private:
  CListBox m_list;
  std::vector<SensorCalRow> m_rows;
};

class CSelectAutoTuneOrValveCalDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 1008;
  static constexpr int kList = 598;
  static constexpr int kText = 194;
  static constexpr int kValveCalibration = 1670;
  static constexpr int kValveTune = 148;

  explicit CSelectAutoTuneOrValveCalDialog(CWnd* parent);
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Shows or blanks "Restore\nDefaults" by the selected row.
  void SelectionChanged();
  bool IsRestoreShown() const { return m_restore.IsShown(); }
  CListBox& GetList() { return m_list; }

 private:
  CListBox m_list;
  CRestoreDefaultsSoftkey m_restore;
};

// The bolt hole edit: 1 to 7, wrapping, stepping only onto measured bolt holes; "N/A" while the
// current number is not one.
class CBoltHoleEdit : public CEnumEdit {
 public:
  CBoltHoleEdit() : CEnumEdit(1, 7, 1) { m_bWrap = true; }
  void Increment(int steps) override;
  void Decrement(int steps) override;
  // A typed number is set directly: refused, the edit unchanged, for a hole that is not measured.
  void TypeDigit(int digit, int repeatCount) override;
  void ShowValue() override;
  // Refused (false) for a bolt hole that is not measured.
  bool SetDefinedValue(int n);
  int GetNumber() const { return m_nValue; }
  // Chosen by the test as by a key.
  void StepBy(int steps) {
    m_bChangedByKey = true;
    steps > 0 ? Increment(steps) : Decrement(-steps);
  }
  void SetNumber(int n) {
    m_nValue = n;
    ShowValue();
  }
};

// Whether bolt hole n (1 to 7) is measured.
bool IsBoltHoleMeasured(int n);

class CBladePitchDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 49;
  static constexpr int kPicture = 103;
  static constexpr UINT kPictureBitmap = 190;
  static constexpr int kEdit = 234;

  explicit CBladePitchDialog(CWnd* parent);
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;

  bool IsUsable() const { return m_bUsable; }
  CBoltHoleEdit& GetEdit() { return m_edit; }
  std::string GetEditText() const;
  // A measured bolt hole other than the opening one is chosen.
  bool IsChanged() const;

 private:
  CBoltHoleEdit m_edit;
  CBitmapFloatingPage m_picture;
  bool m_bUsable = false;
  int m_nOpening = 255;
};

// Opens the dialog of a set-up menu dialog name when it is one of the calibration or dimension
// screens of blade machines; false for other names.
bool RunCalibrationDialog(const std::string& name, CWnd* parent, INT_PTR* result);

}  // namespace calibration
