/*
 * Lets the operator choose a design and then a guidance line in it, or repeats the stored choice
 * when run non-interactively. The design list publishes a load request, waits for the
 * configuration change that ends it, then asks whether there is linework and matches the answer by
 * request id. With linework, the choice by name follows, which hands over to the plan-view pick
 * for its first row or when no alignment has a name. The dialogs share the paving keys and send
 * selections as user-interface events. A non-interactive run sends itself kRunOK and so goes
 * through the same OnOK as the operator.
 */
#include "Kavren/setup/DesignSelectionDialogs.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "Kavren/messages/GraphicalEntityStoreMessage.h"
#include "Kavren/messages/LatestValues.h"
#include "Kavren/messages/LoadDesignMessage.h"
#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/SetupCommon.h"
#include "NavigationEngineLib/linework/CursorPosition.h"
#include "NavigationEngineLib/linework/DesignFiles.h"
#include "NavigationEngineLib/linework/LineworkHeader.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "devices/framework/Request.h"

namespace kavren {
namespace {

using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;

constexpr UINT kLoadingDesignText = 20055;
constexpr UINT kDesignNoneText = 20058;
constexpr UINT kNoLineText = 20513;
constexpr UINT kPlanLineText = 20514;
constexpr UINT kSelect3DCaption = 467;
constexpr UINT kSelectCaption = 468;
constexpr UINT kSelectKey = 20411;
constexpr double kDesignColumnSplit = 0.71;
constexpr int kDesignColumnGap = 10;
constexpr double kAlignmentColumnSplit = 0.1;

// Configuration changes and user-interface events of the choice.
constexpr unsigned kHorizontalOffsetChange = 2;
constexpr unsigned kDesignChange = 6;
constexpr unsigned kSelectAtCrossHair = 26;
constexpr unsigned kClearSelection = 27;
constexpr unsigned kPublishLinesPaver = 28;
constexpr unsigned kSelectNamedAlignment = 29;
constexpr unsigned kPublishLinesKerb = 33;
constexpr unsigned kSelectAtCrossHairKerb = 32;
constexpr unsigned kStopCrossHair = 38;
constexpr unsigned kDesignDialogOpened = 65;
constexpr unsigned kPublishStartPoint = 138;
constexpr unsigned kKeyDown = 106;
constexpr unsigned kKeyUp = 107;

// The load statuses of configuration change 6.
constexpr unsigned kLoaded = 0;
// A status other than these two is handled as a failed load.
constexpr unsigned kUnloaded = 1;

// The format has to take exactly one string; a number goes to WriteCategoryTrace directly, as in
// OnLoadFailed.
void Log(LONG level, const char* format, const std::string& text) {
  WriteCategoryTrace(GetDefaultTraceCategory(), level, format, text.c_str());
}

bool IsPaver() { return GetPavingKeys().MachineType.GetValue() == ePaver; }
// How the stored line was chosen: 0 is no line, 1 the alignment in SelectedNamedAlignment, 2 a
// point picked in the plan view and kept in SelectionCoord.
int SelectLineMethod() { return static_cast<int>(GetPavingKeys().SelectLineMethod.GetValue()); }

unsigned PublishLinesEvent() { return IsPaver() ? kPublishLinesPaver : kPublishLinesKerb; }

// Does nothing when the dialog has no softkeys or none at this index.
void SetSoftkeyCaption(CQM_SoftkeyDialog& dialog, int index, const std::string& caption) {
  if (CSoftkeyButtonArray* keys = dialog.GetSoftkeyButtons())
    if (std::shared_ptr<CQM_SoftkeyButton> key = keys->GetButton(index)) key->SetCaption(caption, 0);
}

bool IsPublishedKey(WPARAM key) {
  return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN || key == VK_F7 || key == VK_F8;
}

// The design's main alignment: the first named alignment whose flag byte marks it, 0 without.
int MainAlignment(const CNamedAlignmentNameList& names) {
  for (const CNamedAlignmentNameList::CEntry& entry : names.m_vecEntries)
    if (entry.m_bFirstFlag || entry.m_bHasRange) return entry.m_nIdentifier;
  // With 0 the relative numbers become the identifiers themselves, so identifier 3 is shown as +3.
  return 0;
}

}  // namespace

// ---- The design list ----

int DesignKindOfFile(const std::string& path) {
  // The call works on a copy, so the caller's path stays as it is.
  std::string name = path;
  return DesignKindFromFileName(name);
}

// One kind of design fits each of the two machine types. For another type nothing is listed and
// the operator sees the "[None]" row alone.
bool IsDesignKindListed(int kind, int machineType) {
  if (machineType == eKerbAndGutterMachine) return kind == eDesignKindEmpty;
  if (machineType == ePaver) return kind == eDesignKindPagedTIN;
  return false;
}

// A subfolder gives at most one row, for the design file found in it. The "[None]" row is added
// last in every case, so the result is never empty, and FillList relies on that position.
std::vector<CDesignListItemData> ListDesigns(const std::string& root, int machineType, const std::string& noneText) {
  std::vector<CDesignListItemData> rows;
  std::vector<std::string> folders;
  ListSubfolders(root, folders, nullptr);
  for (const std::string& name : folders) {
    // The test for an empty name comes first, so name[0] is a real character; folders that begin
    // with a dot are left out.
    if (name.empty() || name[0] == '.') continue;
    const std::string folder = root + "\\" + name;
    const std::string file = FindDesignFile(folder, true, false, 0, 0);
    if (file.empty()) continue;
    const std::string path = folder + "\\" + file;
    const int kind = DesignKindOfFile(path);
    if (IsDesignKindListed(kind, machineType)) rows.push_back({name, path, kind});
  }
  // The empty path and kind 0 mark the choice of no design; OnOK goes by the kind.
  rows.push_back({noneText, std::string(), 0});
  return rows;
}

// The flag stays an integer because OnOK also passes it on in the load message.
CSelectDesignFileDialog::CSelectDesignFileDialog(CWnd* parent, int interactive)
    : UI::CSubscribingDialog<CDesignDialogMessages, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>>(kDialogId,
                                                                                                      parent),
      m_nInteractive(interactive) {}

CSelectDesignFileDialog::~CSelectDesignFileDialog() = default;

void CSelectDesignFileDialog::OnAfterInit() {
  UI::CSubscribingDialog<CDesignDialogMessages, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>>::OnAfterInit();
  // The list has to be attached to its control before FillList can add rows to it.
  m_list.SubclassDlgItem(kList, this);
  ::setup::PublishSimpleUIEvent(kDesignDialogOpened, 0);
  ::SetDlgItemText(m_hWnd, kLoadingText, ::setup::Text(kLoadingDesignText).c_str());
  if (CWnd* text = GetDlgItem(kLoadingText)) text->ShowWindow(SW_HIDE);
  m_list.SetColumnSplit(kDesignColumnSplit, kDesignColumnGap);
  const CPavingKeys& keys = GetPavingKeys();
  // The operator starts from the design now loaded, whereas a run without the operator repeats the
  // last design.
  FillList(m_nInteractive ? keys.CurrentDesign.GetValue() : keys.LastDesign.GetValue());
  // SendMessage returns after OnOK has run, so the list must be filled and a row selected by now.
  if (!m_nInteractive) SendMessage(kRunOK, 0, 0);
}

void CSelectDesignFileDialog::FillList(const std::string& preselect) {
  m_list.ShowWindow(SW_HIDE);
  EmptyList();
  m_rows = ListDesigns(GetRootFolder(), GetPavingKeys().MachineType.GetValue(), ::setup::Text(kDesignNoneText));
  for (const CDesignListItemData& row : m_rows) m_list.AddItem(row.m_strName, std::string());
  // "[None]" stays selected when the wanted path is empty or no longer among the designs found.
  int selected = static_cast<int>(m_rows.size()) - 1;  // "[None]"
  for (size_t i = 0; i + 1 < m_rows.size(); ++i)
    if (m_rows[i].m_strPath == preselect) selected = static_cast<int>(i);
  m_list.SetCurSel(selected);
  m_list.ShowWindow(SW_SHOW);
}

// Rows and list entries go together, because the list's selection is used as an index into m_rows.
void CSelectDesignFileDialog::EmptyList() {
  m_rows.clear();
  if (m_list.m_hWnd) m_list.ResetContent();
}

// Returns false and leaves the selection alone when no row has the name; with equal names the
// first one is taken.
bool CSelectDesignFileDialog::SelectRow(const std::string& name) {
  for (size_t i = 0; i < m_rows.size(); ++i) {
    if (m_rows[i].m_strName != name) continue;
    m_list.SetCurSel(static_cast<int>(i));
    return true;
  }
  return false;
}

LRESULT CSelectDesignFileDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunOK) {
    OnOK();
    return 0;
  }
  return UI::CSubscribingDialog<CDesignDialogMessages, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>>::WindowProc(
      message, wParam, lParam);
}

void CSelectDesignFileDialog::OnOK() {
  // While a load is under way a second OK must not publish another request.
  if (m_bBusy || m_bEnded) return;
  const int selected = m_list.m_hWnd ? m_list.GetCurSel() : -1;
  if (selected < 0 || selected >= static_cast<int>(m_rows.size())) return;
  const CDesignListItemData& row = m_rows[static_cast<size_t>(selected)];
  const std::string current = GetPavingKeys().CurrentDesign.GetValue();
  // Worked out before the load is asked for, while the key still holds the previous design. It
  // later tells the line dialog to ignore the stored line, which was chosen in another design.
  m_bOtherDesign = row.m_strPath != current;
  EnterBusy();
  // The empty path is excluded, so choosing "[None]" goes through a load request even if no design
  // is loaded.
  if (!row.m_strPath.empty() && row.m_strPath == current) {
    // The loaded design: nothing is reloaded, only its linework is asked after.
    AskForLinework();
    return;
  }
  // Set before publishing, because the configuration change is ignored unless a load has been
  // asked for.
  m_bLoadRequested = true;
  const bool none = row.m_nKind == 0;
  Log(eTraceInfo, "Select design: loading \"%s\"", none ? std::string("[None]") : row.m_strPath);
  (new CMessage<CLoadDesignMessage>(std::make_shared<const CLoadDesignMessage>(
       none ? std::string() : row.m_strPath, none ? int32_t{CLoadDesignMessage::eOperatorChoice} : m_nInteractive,
       row.m_nKind)))
      ->Publish();
}

void CSelectDesignFileDialog::OnCancel() {
  // A load on its way is not abandoned halfway: Esc waits for its end.
  if (m_bBusy || m_bEnded) return;
  EmptyList();
  End(IDCANCEL);
}

void CSelectDesignFileDialog::EnterBusy() {
  m_bBusy = true;
  if (CWnd* text = GetDlgItem(kLoadingText)) text->ShowWindow(SW_SHOW);
  m_list.EnableWindow(FALSE);
  // This only blanks the captions; what stops the keys is the m_bBusy check in OnOK and OnCancel.
  for (int key = 0; key < 4; ++key) SetSoftkeyCaption(*this, key, std::string());
}

// Gives the list back to the operator after a paver design without linework was declined. Clearing
// m_bLoadRequested keeps a later design change from being taken for this dialog's own.
void CSelectDesignFileDialog::LeaveBusy() {
  m_bBusy = false;
  m_bLoadRequested = false;
  if (CWnd* text = GetDlgItem(kLoadingText)) text->ShowWindow(SW_HIDE);
  m_list.EnableWindow(TRUE);
  m_list.SetFocus();
}

void CSelectDesignFileDialog::AskForLinework() {
  // Kept before it is published, so the id is there to compare with however soon the answer comes.
  m_pPending = std::make_shared<const CRequest>(kLineworkQuery, 0, kLineworkQueryTimeoutMs);
  (new CMessage<CRequest>(m_pPending))->Publish();
}

// Several messages can end the dialog, and the first one decides the result. Dropping the pending
// request makes a late answer go unnoticed.
void CSelectDesignFileDialog::End(int result) {
  if (m_bEnded) return;
  m_bEnded = true;
  m_pPending.reset();
  GetDialogSheet().EndDialog(result);
}

void CSelectDesignFileDialog::ProcessMessage(std::shared_ptr<const CConfigurationChange> change) {
  // Only the end of the load this dialog asked for counts.
  if (!change || static_cast<unsigned>(change->GetEvent()) != kDesignChange || !m_bLoadRequested || m_bEnded) return;
  // One request is answered once; further design changes are ignored until OnOK asks again.
  m_bLoadRequested = false;
  const unsigned status = change->GetParam();
  if (status == kLoaded) {
    AskForLinework();
    return;
  }
  // No design is loaded, so there is no linework to ask after.
  if (status == kUnloaded) {
    End(IDCANCEL);
    return;
  }
  OnLoadFailed(status);
}

void CSelectDesignFileDialog::OnLoadFailed(unsigned status) {
  // Out of memory, aborted, refused by the engine, page storage that did not open, or a file
  // error: nothing is loaded, and the operator is told so whatever the reason.
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "Select design: the design did not load (status %u)",
                     status);
  ShowMessageBoxStrings("File Access Error", "The design you selected could not be loaded.", "Press OK to continue.");
  EmptyList();
  End(IDCANCEL);
}

// The designs are on the data card, so the listed paths are of no use once it is out or its door
// is open. Unlike Esc, this closes the dialog even with a load on its way.
void CSelectDesignFileDialog::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> event) {
  if (!event || m_bEnded) return;
  if (event->m_nKind != CRemovableStorageDeviceEvent::kCardRemoved &&
      event->m_nKind != CRemovableStorageDeviceEvent::kCardDoorOpened)
    return;
  EmptyList();
  End(IDCANCEL);
}

void CSelectDesignFileDialog::ProcessMessage(std::shared_ptr<const CResponse> response) {
  // Answers with another id belong to someone else's request or to an earlier one.
  if (!response || !m_pPending || response->m_dwRequestId != m_pPending->GetId() || m_bEnded) return;
  // Cleared before the handlers open modal dialogs, so a repeated answer that arrives meanwhile
  // finds nothing pending.
  m_pPending.reset();
  switch (response->m_lStatus) {
    case kLineworkLoaded: OnLineworkLoaded(); break;
    case kNoLinework: OnNoLinework(); break;
    // A time-out or another error leaves it unknown whether there are lines, so the dialog closes
    // as cancelled, with a trace but no message to the operator.
    default:
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                         "Select design: no answer whether linework is loaded (status %ld)",
                         static_cast<long>(response->m_lStatus));
      End(IDCANCEL);
      break;
  }
}

void CSelectDesignFileDialog::OnLineworkLoaded() {
  const int selected = m_list.m_hWnd ? m_list.GetCurSel() : -1;
  if (selected >= 0) {
    if (m_nInteractive) {
      SelectGuidanceLineByNameDialog::RunSelectGuidanceLineDialog(true, m_bOtherDesign);
    } else {
      // Without the operator the stored method is repeated: 1 selects the named alignment, 2 the
      // picked point. With 0 no dialog runs and the design stays without a line.
      switch (SelectLineMethod()) {
        case 1: SelectGuidanceLineByNameDialog::RunSelectGuidanceLineDialog(false, false); break;
        case 2: {
          CSelect3DGuidanceLineDialog dialog(nullptr, false, false);
          dialog.DoModal();
          break;
        }
        default: break;
      }
    }
  }
  EmptyList();
  // The results of the line dialogs are not looked at: the design is loaded, and cancelling the
  // choice of a line does not undo that.
  End(IDOK);
}

void CSelectDesignFileDialog::OnNoLinework() {
  if (IsPaver()) {
    const int answer = ShowMessageBoxStrings("No Guidance Line",
                                             "There are no linework files in the design or root directories on the "
                                             "data card. Horizontal guidance will not be available.",
                                             "Press OK to continue, or press Esc to cancel.");
    // Esc leads back to the list only when an operator is choosing; otherwise the design is kept
    // without a line. m_bEnded is checked because a card event may have closed the dialog while
    // the box was open.
    if (answer != IDOK && m_nInteractive && !m_bEnded) {
      LeaveBusy();
      return;
    }
  } else {
    // A linework design that holds no linework: it is loaded, but there is no line to choose.
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "Select design: the design has no linework");
  }
  EmptyList();
  End(IDOK);
}

INT_PTR RunSelectDesignFileDialog(int interactive) {
  CSelectDesignFileDialog dialog(nullptr, interactive);
  return dialog.DoModal();
}

// ---- The guidance line by name ----

namespace SelectGuidanceLineByNameDialog {

// The main alignment reads "0" and the others carry a sign, such as "+2" or "-1". Sixteen
// characters are enough for a 32-bit number with its sign and the terminator.
std::string FormatRelativeNumber(int relative) {
  char text[16];
  std::snprintf(text, sizeof text, relative == 0 ? "%d" : "%+d", relative);
  return text;
}

// The order is fixed: the plan-view row first, the alignments in the middle, the no-line row last.
// OnOK tells the rows apart by these positions. With identifiers 3, 4 and 5 and 4 as the main one,
// the relative numbers are -1, 0 and +1.
CAlignmentRows BuildAlignmentRows(const CNamedAlignmentNameList& names, bool ignoreStoredChoice) {
  CAlignmentRows result;
  const int main = MainAlignment(names);
  result.m_rows.push_back({CAlignmentRow::eTextRow, ::setup::Text(kPlanLineText), 0, 0});
  for (const CNamedAlignmentNameList::CEntry& entry : names.m_vecEntries)
    result.m_rows.push_back({CAlignmentRow::eAlignmentRow, entry.m_strName, entry.m_nIdentifier,
                             static_cast<int>(entry.m_nIdentifier) - main});
  result.m_rows.push_back({CAlignmentRow::eTextRow, ::setup::Text(kNoLineText), 0, 0});
  const int last = static_cast<int>(result.m_rows.size()) - 1;
  // A stored choice that is to be ignored counts as method 0, no line chosen.
  const int choice = ignoreStoredChoice ? 0 : SelectLineMethod();
  if (choice == 0) {
    // A paver starts on the no-line row, the other machines on the plan-view row.
    result.m_nPreselected = IsPaver() ? last : 0;
  } else if (choice == 1) {
    const int stored = GetPavingKeys().SelectedNamedAlignment.GetValue();
    // Row 0 and the last row are left out, as their alignment of 0 is a filler. Without a match
    // m_nPreselected keeps its initial value; with equal identifiers the last row wins.
    for (int i = 1; i < last; ++i)
      if (result.m_rows[static_cast<size_t>(i)].m_nAlignment == stored) result.m_nPreselected = i;
  } else {
    result.m_nPreselected = 0;
  }
  return result;
}

void CAlignmentListBoxEntry::Initialise(CWnd* dialog) {
  UI::CEntry::Initialise(dialog);
  // The control is attached once, even if the entry is initialised again; the rows are rebuilt
  // each time.
  if (!m_list.m_hWnd) m_list.SubclassDlgItem(kList, dialog);
  m_list.SetColumnSplit(kAlignmentColumnSplit, 0);
  m_list.ResetContent();
  for (const CAlignmentRow& row : m_rows.m_rows) {
    // The two text rows have no number and go in as plain strings, while alignments are split into
    // a number and a name column.
    if (row.m_eType == CAlignmentRow::eTextRow)
      m_list.AddString(row.m_strText.c_str());
    else
      m_list.AddItem(FormatRelativeNumber(row.m_nRelative), ": " + row.m_strText);
  }
  if (m_rows.m_nPreselected >= 0) m_list.SetCurSel(m_rows.m_nPreselected);
  m_list.SetFocus();
}

// Returns -1 without a list window, without a selection or for an index beyond the rows, so
// callers have one case to test.
int CAlignmentListBoxEntry::GetSelectedRow() {
  const int selected = m_list.m_hWnd ? m_list.GetCurSel() : -1;
  return selected >= 0 && selected < static_cast<int>(m_rows.m_rows.size()) ? selected : -1;
}

CSelectGuidanceLineDialog::CSelectGuidanceLineDialog(bool interactive, bool ignoreStoredChoice,
                                                     std::shared_ptr<const CNamedAlignmentNameList> names)
    : UI::CStandaloneDialog(kDialogId),
      m_bInteractive(interactive),
      m_bIgnoreStoredChoice(ignoreStoredChoice),
      m_pNames(std::move(names)) {
  // Dereferences the names, so they must not be null; RunSelectGuidanceLineDialog checks that
  // before it opens the dialog.
  auto entry = std::make_unique<CAlignmentListBoxEntry>(BuildAlignmentRows(*m_pNames, ignoreStoredChoice));
  // The plain pointer is taken before the entry is moved away. The dialog owns the entry from then
  // on, and m_pList merely refers to it.
  m_pList = entry.get();
  AddEntry(std::move(entry));
}

void CSelectGuidanceLineDialog::OnAfterInit() {
  UI::CStandaloneDialog::OnAfterInit();
  if (!m_bInteractive) SendMessage(kRunOK, 0, 0);
}

LRESULT CSelectGuidanceLineDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunOK) {
    OnOK();
    return 0;
  }
  return UI::CStandaloneDialog::WindowProc(message, wParam, lParam);
}

void CSelectGuidanceLineDialog::OnOK() {
  if (!IsOpen()) return;
  const int selected = m_pList->GetSelectedRow();
  const int last = static_cast<int>(m_pList->GetRows().m_rows.size()) - 1;
  if (selected < 0) {
    // The stored alignment is no longer in the design: asked of the operator, nothing happens;
    // at start-up the design stays without a line.
    if (m_bInteractive) return;
    Log(eTraceWarning, "Select guidance line: %s", "the stored alignment is not in the design - no line chosen");
  } else if (selected == 0) {
    // The result of the pick is not used: this dialog closes with OK afterwards, even if the pick
    // was cancelled.
    CSelect3DGuidanceLineDialog pick(this, m_bInteractive, m_bIgnoreStoredChoice);
    pick.DoModal();
  } else if (selected == last) {
    // The offset is set to 0 before its change is announced, so a receiver that reads the key on
    // the announcement finds the new value.
    GetPavingKeys().HorzOffset.SetValue(0, nullptr);
    ::setup::PublishConfigurationChange(kHorizontalOffsetChange, 0);
    ::setup::PublishSimpleUIEvent(kClearSelection, 0);
  } else {
    // The list was filled from these rows in the same order, so its selection can be used as the
    // index. The alignment is selected first and the lines are published after it.
    const CAlignmentRow& row = m_pList->GetRows().m_rows[static_cast<size_t>(selected)];
    ::setup::PublishSimpleUIEvent(kSelectNamedAlignment, static_cast<unsigned>(row.m_nAlignment));
    ::setup::PublishSimpleUIEvent(PublishLinesEvent(), 0);
  }
  UI::CStandaloneDialog::OnOK();
}

INT_PTR RunSelectGuidanceLineDialog(bool interactive, bool ignoreStoredChoice) {
  // The shared pointer keeps the linework, and the names in it, alive while the dialog is open,
  // even if a newer message replaces it.
  const std::shared_ptr<const CGraphicalEntityStoreMessage> linework =
      KeepLatestMessage::GetLatest<CGraphicalEntityStoreMessage>(0).Get();
  // Without linework there is nothing to choose, and that counts as done rather than cancelled.
  if (!linework) return IDOK;
  // With no names to list, the plan view is the one way left to choose. The flag for ignoring the
  // stored choice becomes its auto-select flag.
  if (!linework->m_pNamedAlignments || linework->m_pNamedAlignments->m_vecEntries.empty()) {
    CSelect3DGuidanceLineDialog pick(nullptr, interactive, ignoreStoredChoice);
    return pick.DoModal();
  }
  CSelectGuidanceLineDialog dialog(interactive, ignoreStoredChoice, linework->m_pNamedAlignments);
  return dialog.DoModal();
}

}  // namespace SelectGuidanceLineByNameDialog

// ---- The plan-view pick ----

CSelect3DGuidanceLineDialog::CSelect3DGuidanceLineDialog(CWnd* parent, bool interactive, bool autoSelect)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_bInteractive(interactive),
      m_bAutoSelect(autoSelect),
      m_bPaver(IsPaver()),
      m_view(2, 10, 15) {}

CSelect3DGuidanceLineDialog::~CSelect3DGuidanceLineDialog() {
  // The screen is detached only if one was attached, which is not so when the dialog never got as
  // far as OnAfterInit.
  if (m_view.m_hWnd && m_view.GetAttachedScreen() >= 0) m_view.DetachScreen();
}

void CSelect3DGuidanceLineDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  m_view.SubclassDlgItem(kView, this);
  m_view.AttachScreen(0, 0);
  const CPavingKeys& keys = GetPavingKeys();
  // Taken before an event goes out that could change the selection; OnCancel compares with these
  // two values and restores them.
  m_openingCoord = keys.SelectionCoord.GetValue();
  m_nOpeningMethod = static_cast<int>(keys.SelectLineMethod.GetValue());
  if (!m_bInteractive) {
    // Only a picked point can be repeated here; the other methods leave nothing to do in the plan
    // view.
    if (m_nOpeningMethod != 2) {
      End(IDOK);
      return;
    }
    // The cursor goes to the stored point first, because the select event carries no position and
    // applies to wherever the cross-hair is.
    PublishCursorAt(m_openingCoord);
    PublishSelectAtCrossHair();
    SendMessage(kRunOK, 0, 0);
    return;
  }
  // When the stored choice does not apply, a kerb machine at once gets the line at the cross-hair
  // as a proposal; on a paver the operator has to press the select key.
  if (m_bAutoSelect && !m_bPaver) PublishSelectAtCrossHair();
  const std::string caption = ::setup::Text(m_bPaver ? kSelectCaption : kSelect3DCaption);
  GetDialogSheet().SetWindowText(caption.c_str());
  SetWindowText(caption.c_str());
  SetSoftkeyCaption(*this, 0, ::setup::Text(kSelectKey));
  m_view.SetFocus();
}

void CSelect3DGuidanceLineDialog::PublishSelectAtCrossHair() const {
  ::setup::PublishSimpleUIEvent(m_bPaver ? kSelectAtCrossHair : kSelectAtCrossHairKerb, 0);
}

// Sends x and y of the point; its height is not passed on.
void CSelect3DGuidanceLineDialog::PublishCursorAt(const C3DCoord& point) const {
  (new CMessage<CCursorPosition>(std::make_shared<const CCursorPosition>(point.x, point.y, 0, 0, 0, 4)))->Publish();
}

LRESULT CSelect3DGuidanceLineDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunOK) {
    OnOK();
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

BOOL CSelect3DGuidanceLineDialog::PreTranslateMessage(MSG* message) {
  // The arrows drive the plan view's cross-hair and F7 / F8 zoom it, as on the run screen.
  if (message && (message->message == WM_KEYDOWN || message->message == WM_KEYUP) && IsPublishedKey(message->wParam)) {
    // Bit 30 of lParam is set when the key was already down, so auto-repeat is not published:
    // holding an arrow gives one key-down and, at the end, one key-up.
    if (message->message == WM_KEYUP || (message->lParam & (1 << 30)) == 0)
      ::setup::PublishSimpleUIEvent(message->message == WM_KEYDOWN ? kKeyDown : kKeyUp,
                                    static_cast<unsigned>(message->wParam));
    // Repeats are swallowed as well, so the arrows do not move the focus between the dialog's
    // controls.
    return TRUE;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::PreTranslateMessage(message);
}

void CSelect3DGuidanceLineDialog::SoftkeyReleased(int index) {
  // The select key acts on release, and no longer once the dialog has ended.
  if (index == 0 && !m_bEnded) PublishSelectAtCrossHair();
}

bool CSelect3DGuidanceLineDialog::OnKillActive() {
  ::setup::PublishSimpleUIEvent(kStopCrossHair, 0);
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnKillActive();
}

void CSelect3DGuidanceLineDialog::OnOK() {
  if (m_bEnded) return;
  // The key is read anew and not taken from the opening value, because a selection made meanwhile
  // may have changed it.
  if (SelectLineMethod() == 0) {
    ::setup::PublishSimpleUIEvent(kStopCrossHair, 0);
    const int answer = ShowMessageBoxStrings(
        "No Guidance Line", "No guidance aligment has been selected. There will be no horizontal guidance available.",
        "Press OK to continue, or press Esc to cancel.");
    // The box is modal and messages still arrive behind it, so the dialog may have ended before
    // the answer.
    if (answer != IDOK || m_bEnded) return;
  }
  ::setup::PublishSimpleUIEvent(PublishLinesEvent(), 0);
  if (!m_bPaver) ::setup::PublishSimpleUIEvent(kPublishStartPoint, 0);
  End(IDOK);
}

void CSelect3DGuidanceLineDialog::OnCancel() {
  if (m_bEnded) return;
  const CPavingKeys& keys = GetPavingKeys();
  const C3DCoord coord = keys.SelectionCoord.GetValue();
  // Moving the cross-hair alone does not count as a change; the stored method or point has to
  // differ from the opening one.
  const bool changed = SelectLineMethod() != m_nOpeningMethod || coord.x != m_openingCoord.x ||
                       coord.y != m_openingCoord.y || coord.z != m_openingCoord.z;
  if (changed) {
    ::setup::PublishSimpleUIEvent(kStopCrossHair, 0);
    const int answer = ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                                             "Press OK to close without saving changes, or press Esc to cancel.");
    if (answer != IDOK || m_bEnded) return;
  }
  // The opening choice is restored by sending its events again: 0 clears the selection, 1 selects
  // the stored alignment, and otherwise the cursor returns to the opening point and selects there.
  switch (m_nOpeningMethod) {
    case 0: ::setup::PublishSimpleUIEvent(kClearSelection, 0); break;
    case 1:
      ::setup::PublishSimpleUIEvent(kSelectNamedAlignment,
                                    static_cast<unsigned>(GetPavingKeys().SelectedNamedAlignment.GetValue()));
      break;
    default:
      // The same order as at start-up: the position first, then the selection at it.
      PublishCursorAt(m_openingCoord);
      PublishSelectAtCrossHair();
      break;
  }
  End(IDCANCEL);
}

void CSelect3DGuidanceLineDialog::End(int result) {
  if (m_bEnded) return;
  // Set before EndDialog, so whatever comes in while the dialog closes finds it ended and does
  // nothing more.
  m_bEnded = true;
  ::setup::PublishSimpleUIEvent(kStopCrossHair, 0);
  GetDialogSheet().EndDialog(result);
}

}  // namespace kavren
