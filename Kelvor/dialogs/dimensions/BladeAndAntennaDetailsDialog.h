#pragma once
// "Machine Dimensions": the soft-key property sheet of the static dimensions of a blade
// machine's tool and body (a cab-mounted antenna, the blade and its cutting edge, a grader's
// lift rams and A-frame, a milling machine's cutting tool, the ripper, the body ahead of and
// behind the blade), with the pages the machine has, one soft key each. Pages show their values
// in the display distance units, check them when left and on OK, and on OK write only the
// values whose text changed. The cutting edge can be entered as horizontal and vertical
// distances or as height and angle (F6). The "Machine Dimensions" choice opens it, or the
// masts' wizard. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "Kelvor/machine/BladeAndAntennaPropertyPage.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/EnumEdit.h"
#include "host/mfc/Ctrls.h"

struct CRegEntryID;

namespace dimensions {

// The cutting edge's two forms: angle back from vertical (degrees) and height, or horizontal and
// vertical distances; false when an input has no value (1e308).
bool CutEdgeFromHorizontalVertical(double horizontal, double vertical, double* angleDegrees, double* height);
bool CutEdgeToHorizontalVertical(double angleDegrees, double height, double* horizontal, double* vertical);

// The pages of the full sheet, in soft-key order.
enum EDimensionPage {
  eAntennaPage,
  eBladePage,
  eGraderBladePage,
  eGraderCuttingEdgePage,
  eMillerToolPage,
  eRipperPage,
  eMachineBodyPage
};
struct DimensionPageChoice {
  EDimensionPage m_ePage;
  std::string m_strCaption;
};
std::vector<DimensionPageChoice> GetDimensionPages(int machineType, int mountingLocation, int mastSensorType);

// One row of a page: a label, an edit and its unit, the value's entry and its range message.
struct DimensionRow {
  UINT m_nLabel;
  UINT m_nEdit;
  UINT m_nUnit;
  std::string m_strLabel;
  const CRegEntryID* m_pEntry;
  std::string m_strRange;  // "... between %1 and %2."
  bool m_bSigned = false;
  // Checked against the hard limits only: no question for a value outside the usual range.
  bool m_bHardLimitsOnly = false;
};

// A page of distance rows; derived pages add what is their own.
class CDimensionRowsPage : public CBladeAndAntennaPropertyPage {
 public:
  CDimensionRowsPage(UINT dialogId, CWnd* parent) : CBladeAndAntennaPropertyPage(dialogId, parent) {}

  // 0: whether every value is valid (with its message); 1: whether the page holds changes;
  // 2: writes them.
  virtual bool PageCheck(int mode);
  virtual bool Validate();
  virtual void Apply();
  virtual bool HasChanges();
  // Leaving a page the operator has seen checks it.
  bool OnKillActive() override { return !m_hWnd || !m_bFilled || !m_bChecking || Validate(); }
  void SetChecking(bool checking) { m_bChecking = checking; }
  // The page's F6 (the cutting-edge form); false when it has none.
  virtual bool SwitchForm() { return false; }
  virtual std::string GetFormCaption() const { return std::string(); }
  std::string GetText(UINT id) const;
  void SetText(UINT id, const std::string& text);
  const std::vector<DimensionRow>& GetRows() const { return m_rows; }

 protected:
  void OnAfterInit() override;
  // Reads an edit in display units as metres; false with a message for a value out of range.
  bool CheckRow(const DimensionRow& row);
  // A typed value inside the hard range but outside the usual one: the operator's question (OK
  // accepts it; the answer holds for that text).
  bool CheckUsualRange(const DimensionRow& row, double value, double scale);
  double ReadMetres(UINT edit) const;

  std::vector<DimensionRow> m_rows;
  std::vector<std::string> m_shown;     // each row's text as shown
  std::vector<std::string> m_accepted;  // each row's text accepted outside the usual range
  bool m_bFilled = false;
  bool m_bChecking = true;
  std::string m_strHeading;
  UINT m_nHeading = 0;
  std::string m_strHelp;
  UINT m_nHelp = 0;
};

// A page with the cutting edge in either form.
class CCuttingEdgePage : public CDimensionRowsPage {
 public:
  CCuttingEdgePage(UINT dialogId, CWnd* parent, UINT hEdit, UINT vEdit, UINT heightEdit, UINT angleEdit, bool publish);
  bool SwitchForm() override;
  std::string GetFormCaption() const override;
  bool Validate() override;
  void Apply() override;
  bool HasChanges() override;
  bool IsHorizontalForm() const { return m_bHorizontalForm; }
  // The grader's measurement bolt hole (1 to 7); null on the blade page.
  CEnumEdit* GetBoltHoleEdit() { return m_bPublish || !m_hWnd ? nullptr : &m_boltHole; }

 protected:
  void OnAfterInit() override;
  void ShowForm();
  // The edge as angle (degrees) and height (metres): from the shown form's edits when one of
  // them was modified, else the values the page holds.
  bool ReadEdge(double* angle, double* height);
  bool ReadEdgeFromEdits(double* angle, double* height);
  // Whether an edit of the shown form differs from what the page last put there.
  bool IsShownFormModified();
  bool IsBladeWidthTyped() const;
  bool IsEdgeChanged();
  // Without a blade height row, the rows below it move up into its place.
  void MoveRowsUp();

  UINT m_nH, m_nV, m_nHeight, m_nAngle;
  bool m_bPublish;
  bool m_bBladeHeight = true;
  bool m_bHorizontalForm = true;
  bool m_bConverted = false;
  // The edge as stored, or as last converted from typed values: switching the form alone
  // converts nothing, so the rounded texts never replace it.
  double m_dAngle = 1e308;
  double m_dHeight = 1e308;
  // Each edit's text as the page last set it: a different text is a modification.
  std::string m_strShownH, m_strShownV, m_strShownHeight, m_strShownAngle;
  HWND m_hMovedRows = nullptr;
  CEnumEdit m_boltHole{1, 7, 1};
  int m_nShownBoltHole = 1;
};

class CBladeAndAntennaDetailsDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyPropertySheet> {
 public:
  static constexpr UINT kCaption = 20306;

  // The full sheet for the machine.
  CBladeAndAntennaDetailsDialog();
  // One page of a kind (0 antenna, 2 blade, 3 VZQ, 4 machine body, 5 ripper; others none).
  explicit CBladeAndAntennaDetailsDialog(int pageKind);
  ~CBladeAndAntennaDetailsDialog() override;

  INT_PTR DoModal() override;
  void OnSheetInitialised() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;

  CDimensionRowsPage* GetRowsPage(int index) const;
  const std::vector<DimensionPageChoice>& GetChoices() const { return m_choices; }

 private:
  void AddChoice(EDimensionPage page);
  void ShowFailedPage(int index);
  void UpdateFormKey();

  std::vector<std::unique_ptr<CQM_PropertyPage>> m_pages;
  std::vector<DimensionPageChoice> m_choices;
  bool m_bApplied = false;
  bool m_bCaptions = true;
};

// "Machine Dimensions": the masts' wizard or the sheet.
class CDimensionsSelectionDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1008;
  static constexpr int kList = 598;
  static constexpr int kMasts = 2474;
  static constexpr int kDimensions = 20306;

  explicit CDimensionsSelectionDialog(CWnd* parent);
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  CListBox& GetList() { return m_list; }

 private:
  CListBox m_list;
};

}  // namespace dimensions
