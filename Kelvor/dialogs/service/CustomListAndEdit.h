#pragma once
// A list of labelled values with one edit field for the value of the selected row, its label and
// unit beside it, and Up and Down soft keys that commit the edit and move to the next editable
// row. Each row may hold a setting; the edits go to the rows' own copies, and OK writes the rows
// whose value changed in one change set. UI thread only.
//
// Row kinds: 0 a heading, 1 selectable but not editable, 2 and 4 a distance in the display
// unit, 3 a plain number (four decimals shown, ten kept), 5 a slope, 6 a slope with the sign
// inverted.

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/format/DoubleFormatter.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/controls/CustomList.h"
#include "SharedLib/ui/entries/Entry.h"
#include "SharedLib/ui/entries/SettingsChangeSet.h"
#include "SharedLib/ui/entries/SoftkeyEntry.h"
#include "SharedLib/units/Utilities.h"

namespace UI {

class CCustomListAndEdit : public CEntry {
 public:
  static constexpr int kHeading = 0;
  static constexpr int kShownOnly = 1;
  static constexpr int kDistance = 2;
  static constexpr int kNumber = 3;
  static constexpr int kDistanceAlt = 4;
  static constexpr int kSlope = 5;
  static constexpr int kSlopeInverted = 6;
  static constexpr UINT kUpBitmap = 20549;
  static constexpr UINT kDownBitmap = 20550;
  static constexpr double kNoValue = 1e308;

  // A setting that can say whether a value may be stored (the others only read and write).
  class CCheckedSetting : public CSettingObjectBase<double> {
   public:
    virtual bool IsValid(double value) = 0;
  };

  class CListItem : public CCustomListMastPositionsItem {
   public:
    CListItem(std::string label, std::string value, int kind, std::unique_ptr<CCheckedSetting> setting,
              UINT errorTextId);

    const std::string& GetLabel() const { return m_strLabel; }
    const std::string& GetValueText() const { return m_strValueText; }
    int GetKind() const { return m_nKind; }
    bool IsEditable() const { return m_nKind > kShownOnly; }
    CCheckedSetting* GetSetting() const { return m_pSetting.get(); }
    double GetValue() const { return m_dCurrent; }
    double GetOpeningValue() const { return m_dOpening; }
    UINT GetErrorTextId() const { return m_nErrorTextId; }
    void SetValue(double value, std::string text);

   private:
    std::string m_strLabel;
    std::string m_strValueText;
    std::unique_ptr<CCheckedSetting> m_pSetting;
    int m_nKind;
    double m_dCurrent;
    double m_dOpening;
    UINT m_nErrorTextId;
  };

  // unitId 0: the dialog has no unit static.
  CCustomListAndEdit(int listId, int editId, int labelId, int unitId, int distanceUnitKind, int slopeUnitKind);
  ~CCustomListAndEdit() override;

  // The row's value text comes from the setting's value (none without a setting).
  void AddRow(const std::string& label, std::unique_ptr<CCheckedSetting> setting, int kind, UINT errorTextId);
  // The dialog's Up and Down soft keys (each made once; the dialog owns them).
  std::unique_ptr<CSoftkeyEntry> MakeUpSoftkey();
  std::unique_ptr<CSoftkeyEntry> MakeDownSoftkey();

  void DoDataExchange(CDataExchange* exchange) override;
  void Initialise(CWnd* dialog) override;
  bool CanProceed() override;
  bool HasChanged() override;
  void Apply() override;

  // Commits the edit, then moves to the nearest editable row below or above.
  void Down();
  void Up();
  // Takes the edit's text into the selected row; quiet: refuse without a message.
  bool CommitEdit(bool quiet);

  int GetRowCount() const { return static_cast<int>(m_rows.size()); }
  CListItem* GetRow(int index) const { return m_rows.at(static_cast<size_t>(index)); }
  int GetSelectedRow() const { return m_nSelected; }
  CCustomList& GetList() { return m_list; }
  // The formatted value of a row without its unit, and the text a value is read from.
  std::string FormatValue(int kind, double value) const;
  double ReadValue(int kind, const std::string& text) const;

 private:
  std::string UnitText(int kind) const;
  std::string RowText(int kind, double value) const;
  void Select(int index);
  void ShowEditor();
  void MoveTo(int index);

  int m_nListId;
  int m_nEditId;
  int m_nLabelId;
  int m_nUnitId;
  std::vector<CListItem*> m_rows;  // owned by the list
  CCustomList m_list{RGB(255, 255, 255)};
  CQM_Edit m_edit;
  CWnd m_label;
  CWnd m_unit;
  CDistanceUnitsDescriptor m_distance;
  CSlopeUnitsDescriptor m_slope;
  CSlopeValueScaler m_slopeScaler;
  CSlopeValueScaler m_invertedSlopeScaler;
  CQM_DoubleFormatter m_numberFormatter{4, 4, 1, false, true, false, 1};  // four decimals, always
  int m_nSelected = -1;
  std::string m_strShown;  // what the edit showed when the selected row's editor opened
};

}  // namespace UI
