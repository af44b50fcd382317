#pragma once
// The operator's way from a design to the line the machine is guided to, three soft-key dialogs
// on the UI thread that reach the threaded modules only through the bus:
//
// - "Select Design File" lists the design folders of the data card that suit the machine (linework
//   designs for a kerb-and-gutter machine, paged surface designs for a paver) and "[None]", asks
//   the design loader to load the chosen one and waits for the end of the load (configuration
//   change 6). A loaded design is then asked whether it has linework (request 67), and with it
//   the guidance line is chosen. Every failed load tells the operator and closes with Cancel.
// - "Select Guidance Line" offers the design's named alignments, numbered from its main
//   alignment ("0", "+1", "-2"), the plan-view pick "[Plan Line]" and "[None]".
// - The plan-view pick borrows the plan view (screen 0, mode 0) with its cross-hair.
//
// At program start the same chain runs without the operator: the last design is loaded and the
// stored choice of line is applied again.

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/DesignPayloads.h"
#include "SharedLib/bus/payloads/DeviceRequestPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/StoragePayloads.h"
#include "SharedLib/numeric/Coord.h"
#include "SharedLib/ui/GraphicalScreenControl.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/TwoColumnListBox.h"
#include "SharedLib/ui/entries/Entry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"

class CNamedAlignmentNameList;

namespace kavren {

// One row of the design list: the folder name (or "[None]"), the design file's full program path
// (empty for "[None]") and the design kind (0 for "[None]").
struct CDesignListItemData {
  std::string m_strName;
  std::string m_strPath;
  int m_nKind = 0;
};

// The design kind of a design file's name, by its extension (any case): ".RDX" and ".SDR" 1,
// ".DTX" 2, ".VQY" 5, ".JXD" 6, ".YVQ" by its plane type (3, 4 or 8), ".JXL" 9, else 0.
int DesignKindOfFile(const std::string& path);
// Whether the machine type lists designs of the kind: kind 9 for a kerb-and-gutter machine (0),
// kind 6 for a paver (1), nothing for any other type.
bool IsDesignKindListed(int kind, int machineType);
// The design folders below the root, in the order the file system gives them, that hold a design
// of a kind the machine lists; "[None]" (noneText) last.
std::vector<CDesignListItemData> ListDesigns(const std::string& root, int machineType, const std::string& noneText);

using CDesignDialogMessages = MaxRate<CSimpleMessage<EConfigurationChange, unsigned int>,
                                      MaxRate<CRemovableStorageDeviceEvent, MaxRate<CResponse>>>;

class CSelectDesignFileDialog
    : public UI::CSubscribingDialog<CDesignDialogMessages, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 84;
  static constexpr int kList = 59;
  static constexpr int kLoadingText = 135;
  // The private message that runs OK (the start-up reload, without the operator).
  static constexpr UINT kRunOK = 0x8140;
  // The request whether linework is loaded, and its answers.
  static constexpr LONG kLineworkQuery = 67;
  static constexpr LONG kLineworkLoaded = 45;
  static constexpr LONG kNoLinework = 46;
  static constexpr DWORD kLineworkQueryTimeoutMs = 5000;
  // interactive: 1 the operator chose from the configuration menu, 0 the reload at start-up.
  CSelectDesignFileDialog(CWnd* parent, int interactive);
  ~CSelectDesignFileDialog() override;

  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> change) override;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> event) override;
  void ProcessMessage(std::shared_ptr<const CResponse> response) override;

  CTwoColumnListBox& GetList() { return m_list; }
  const std::vector<CDesignListItemData>& GetRows() const { return m_rows; }
  bool IsBusy() const { return m_bBusy; }
  // Selects the row of that folder name; false when there is none.
  bool SelectRow(const std::string& name);

 private:
  void FillList(const std::string& preselect);
  void EmptyList();
  void EnterBusy();
  void LeaveBusy();
  void AskForLinework();
  void OnLoadFailed(unsigned status);
  void OnLineworkLoaded();
  void OnNoLinework();
  void End(int result);

  const int m_nInteractive;
  CTwoColumnListBox m_list;
  std::vector<CDesignListItemData> m_rows;
  std::shared_ptr<const CRequest> m_pPending;
  bool m_bBusy = false;
  bool m_bLoadRequested = false;
  // The chosen row's design was not the one loaded when OK was pressed: its stored choice of
  // line belongs to another design.
  bool m_bOtherDesign = false;
  bool m_bEnded = false;
};

namespace SelectGuidanceLineByNameDialog {

// One row of the alignment list: a fixed text ("[Plan Line]", "[None]") or a named alignment
// with its number and its number relative to the design's main alignment.
struct CAlignmentRow {
  enum EType : int { eTextRow = 0, eAlignmentRow = 1 };
  EType m_eType = eTextRow;
  std::string m_strText;
  int m_nAlignment = 0;
  int m_nRelative = 0;
};

// The rows and the preselected one (-1 none) for the alignments of a design.
struct CAlignmentRows {
  std::vector<CAlignmentRow> m_rows;
  int m_nPreselected = -1;
};
CAlignmentRows BuildAlignmentRows(const CNamedAlignmentNameList& names, bool ignoreStoredChoice);
// The first column of an alignment row: "0" for the main alignment, else "%+d".
std::string FormatRelativeNumber(int relative);

class CAlignmentListBox : public CTwoColumnListBox {};

// The alignment list of the dialog: fills list box 4059 from the rows when the dialog opens.
class CAlignmentListBoxEntry : public UI::CEntry {
 public:
  static constexpr int kList = 4059;
  explicit CAlignmentListBoxEntry(CAlignmentRows rows) : m_rows(std::move(rows)) {}
  void Initialise(CWnd* dialog) override;
  // The selected row, -1 none.
  int GetSelectedRow();
  const CAlignmentRows& GetRows() const { return m_rows; }
  CAlignmentListBox& GetList() { return m_list; }

 private:
  CAlignmentRows m_rows;
  CAlignmentListBox m_list;
};

class CSelectGuidanceLineDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 4058;
  static constexpr UINT kRunOK = 0x8141;

  CSelectGuidanceLineDialog(bool interactive, bool ignoreStoredChoice,
                            std::shared_ptr<const CNamedAlignmentNameList> names);

  void OnAfterInit() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CAlignmentListBoxEntry& GetEntry() { return *m_pList; }

 private:
  const bool m_bInteractive;
  const bool m_bIgnoreStoredChoice;
  const std::shared_ptr<const CNamedAlignmentNameList> m_pNames;
  CAlignmentListBoxEntry* m_pList = nullptr;  // owned by the dialog's entries
};

// Runs the by-name choice for the newest design linework: nothing without linework (IDOK), the
// plan-view pick when the design has no named alignments, else the dialog. Its result.
INT_PTR RunSelectGuidanceLineDialog(bool interactive, bool ignoreStoredChoice);

}  // namespace SelectGuidanceLineByNameDialog

class CSelect3DGuidanceLineDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 81;
  static constexpr int kView = 110;
  static constexpr UINT kRunOK = 0x8142;

  CSelect3DGuidanceLineDialog(CWnd* parent, bool interactive, bool autoSelect);
  ~CSelect3DGuidanceLineDialog() override;

  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  bool OnKillActive() override;
  BOOL PreTranslateMessage(MSG* message) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CGraphicalScreenControl& GetView() { return m_view; }

 private:
  void PublishSelectAtCrossHair() const;
  void PublishCursorAt(const C3DCoord& point) const;
  void End(int result);

  const bool m_bInteractive;
  const bool m_bAutoSelect;
  const bool m_bPaver;
  CGraphicalScreenControl m_view;
  C3DCoord m_openingCoord;
  int m_nOpeningMethod = 0;
  bool m_bEnded = false;
};

// Opens the design list from the configuration menu (interactive) and at start-up with the last
// design (not interactive). Its result.
INT_PTR RunSelectDesignFileDialog(int interactive);

}  // namespace kavren
