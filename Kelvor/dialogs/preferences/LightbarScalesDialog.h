#pragma once
// The lightbar's scales: CLightbarScalesDialog edits the vertical and horizontal scale with the
// distance at which each lightbar row lights; CGradeToleranceDialog edits the vertical scale alone
// as the on-grade tolerance. Soft keys halve, double or reset the edited scale (a half or double
// beyond the entry's maximum is not offered). OK checks the edited value against its entry's
// limits, writes the values the operator changed and, when something was written, announces the
// configuration change (13 or 17) and asks the lightbar devices to reload (request 57); Esc asks
// before dropping an edit. UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

namespace preferences {

// What the scale dialogs follow.
struct SLightbarFacts {
  // The vertical scale is the grade tolerance (mast at location 4 on a machine type other than 38).
  bool m_bVerticalIsGradeTolerance = false;
  // The machine offers horizontal lightbar guidance.
  bool m_bHorizontalOffered = true;
  bool m_bInternalLightbar = false;
  // Operator options 17 (vertical) and 18 (horizontal); null: on.
  std::function<bool(int)> m_optionEnabled;
  // The soft-key state of an option (255 greyed); null: 0.
  std::function<unsigned int(int)> m_softkeyState;
};
SLightbarFacts ReadLightbarFacts();

class CScaleDialogBase : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr int kHalfKey = 3, kDoubleKey = 4, kDefaultKey = 5;
  static constexpr int kVertical = 0, kHorizontal = 1;
  static constexpr int kConfigurationRequestKind = 57;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  int GetEditedScale() const { return m_nEdited; }
  // The edit's value in metres; 1e308 when empty or not a number.
  double GetValue(int scale) const;
  // The half and double values of the edited scale (1e308: not offered).
  double GetHalf() const { return m_dHalf; }
  double GetDouble() const { return m_dDouble; }

 protected:
  struct SScale {
    int m_nEditId = 0;
    const char* m_szEntry = nullptr;
    double m_dDefault = 0;  // metres
    bool m_bOption = true;
    bool m_bPresent = false;
    CQM_Edit m_edit;
  };
  CScaleDialogBase(UINT dialogId, int configurationChange, UINT rangeText, SLightbarFacts facts);

  virtual void Refresh();
  // The cut, on-grade and fill texts of the vertical scale, at these controls.
  void SetCutFillTexts(int cut, int onGrade, int fill, double metres);
  std::string Format(double metres) const;
  std::string UnitText() const;
  bool ValidateEdited();
  void SetEditValue(int scale, double metres);
  void SetCaption(int key, const std::string& caption, unsigned int state);
  // Puts the bitmap on the picture control; the bitmap lives as long as the dialog.
  void ShowPicture(int control, UINT bitmapId);

  SLightbarFacts m_facts;
  SScale m_scales[2];
  int m_nEdited = kVertical;
  CDialogDistanceValueScalerFormatter m_formatter;
  double m_dHalf = 1e308;
  double m_dDouble = 1e308;

 private:
  int m_nConfigurationChange;
  UINT m_nRangeText;
  bool m_bInitialised = false;
  std::vector<std::unique_ptr<CQM_Bitmap>> m_pictures;
};

class CLightbarScalesDialog : public CScaleDialogBase {
 public:
  static constexpr UINT kDialogId = 38;
  static constexpr int kVerticalEdit = 195, kHorizontalEdit = 169, kLabel = 5446, kUnit = 5444;
  static constexpr int kRowPictures[6] = {949, 950, 951, 952, 953, 954};
  static constexpr int kRowValues[6] = {202, 200, 209, 205, 207, 208};
  static constexpr int kRowValues2[6] = {219, 221, 222, 223, 224, 230};
  static constexpr int kRowUnits[6] = {198, 210, 212, 214, 215, 217};
  static constexpr int kCutFillTitle = 514, kCut = 511, kOnGrade = 512, kFill = 513;
  static constexpr int kCutFillPictures[3] = {515, 517, 516};

  explicit CLightbarScalesDialog(SLightbarFacts facts = ReadLightbarFacts());

  // The picture of a row (0 nearest): the control box's lightbar pattern for the lightbar's kind.
  static UINT GetRowPicture(int row, bool internalLightbar);

  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
  // Switches to the other scale after checking the edited one.
  bool SwitchScale(int scale);

 protected:
  void Refresh() override;
};

class CGradeToleranceDialog : public CScaleDialogBase {
 public:
  static constexpr UINT kDialogId = 70;
  static constexpr int kEdit = 402, kUnit = 408, kCut = 409, kOnGrade = 413, kFill = 411;
  static constexpr int kCutPicture = 521, kOnGradePicture = 519, kFillPicture = 520;

  explicit CGradeToleranceDialog(SLightbarFacts facts = ReadLightbarFacts());

  void OnAfterInit() override;

 protected:
  void Refresh() override;
};

}  // namespace preferences
