/*
 * Runs the design selection dialog as a small state machine driven by messages. A chosen row
 * passes from OnOK to StartHandOver. The tracked reply then leads to OnUnloaded, which publishes
 * the new file, and configuration change 6 ends the wait in OnDesignLoadResult. 3D-lines designs
 * add one more wait, for a linework event and a line choice. The boolean members record which wait
 * is in progress, and the handlers test them to drop messages that arrive out of turn. The list
 * box and m_designs are filled and cleared together, because a list index is used directly as a
 * row index.
 */
#include "Kelvor/dialogs/design/SelectDesignFileDialog.h"

#include <utility>

#include "Kelvor/dialogs/design/DesignEditors.h"
#include "Kelvor/dialogs/design/DialogParts.h"
#include "Kelvor/dialogs/design/LineDialogs.h"
#include "NavigationEngineLib/engines/PlaneDesign.h"
#include "NavigationEngineLib/engines/YVQDesignFile.h"
#include "NavigationEngineLib/engines/ZJWNavigationEngine.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/linework/CursorPosition.h"
#include "NavigationEngineLib/linework/DesignFiles.h"
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/DesignStorage.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/threads/TrackedNotificationReplyMessage.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace design {
namespace {

using CConfigurationChange = CSimpleMessage<EConfigurationChange, unsigned int>;
using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CDeviceChange = CSimpleMessage<EDeviceConfigurationChangeEvent, unsigned int>;

constexpr UINT kLoadingDesign = 20055;
constexpr UINT kCancelingLoad = 20059;
constexpr UINT kFileAccessError = 20060;
constexpr UINT kNotOnCard = 20061;
constexpr UINT kNotLoadable = 20457;
constexpr UINT kPressOK = 20509;
constexpr UINT kOutOfMemory = 1618;
constexpr UINT kNotEnoughMemory = 1619;
constexpr UINT kNoReferenceSurfaces = 1860;
constexpr UINT kObsoleteJXD = 2481;
constexpr UINT kNoSpace = 2306;
constexpr UINT kAbandonTitle = 20102;
constexpr UINT kAbandonText = 20103;
constexpr UINT kAbandonWhatToDo = 20104;
constexpr UINT kNewLevel = 1241;
constexpr UINT kNewSlope = 1242;
constexpr UINT kNewMap = 3375;
constexpr UINT kEdit = 1243;
constexpr UINT kSideSlopeCaption = 1189;
constexpr UINT kCut = 1250;
constexpr UINT kFill = 1251;
constexpr UINT kLoadingData = 2144;
// CanCreateDesign compares this with the free bytes: 51199 free is refused, 51200 is accepted.
constexpr ULONGLONG kNewDesignBytes = 51200;
constexpr double kColumnSplit = 0.71;
constexpr int kColumnGap = 10;
constexpr DWORD kTransientMinimumMs = 1000;
// The event code of the configuration change whose parameter is the load result. This dialog both
// receives it and publishes it itself when a hand-over fails before any file is published.
constexpr unsigned int kLoadResultChange = 6;
constexpr unsigned int kDesignNotOnCard = 8;
constexpr unsigned int kLineworkRead = 49;
constexpr unsigned int kLineworkUnusable = 62;
constexpr unsigned int kDesignEdited = 86;

void Log(const char* text) { WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "%s", text); }

void PublishConfigurationChange(unsigned int change, unsigned int parameter) {
  (new CMessage<CConfigurationChange>(std::make_shared<const CConfigurationChange>(
       CConfigurationChange{static_cast<EConfigurationChange>(change), parameter})))
      ->Publish();
}
// A missing coverage key is announced as target 0, so the receivers get a message in either case.
void PublishCoverageTarget() {
  const CKelvorRegKey* coverage = GetCoverageRegKey();
  const unsigned int target = coverage ? coverage->GetUShort(regid::Coverage::CoverageTargetKZQ) : 0;
  (new CMessage<CDeviceChange>(
       std::make_shared<const CDeviceChange>(CDeviceChange{static_cast<EDeviceConfigurationChangeEvent>(1), target})))
      ->Publish();
}

// The receivers of a design the operator chose are told in this order.
void AnnounceOperatorDesignChange() {
  PublishConfigurationChange(7, 0);
  PublishConfigurationChange(18, 0);
  PublishConfigurationChange(2, 0);
  PublishCoverageTarget();
  PublishConfigurationChange(3, 0);
}

// Any nonzero byte counts as fill; zero or a missing key counts as cut.
bool IsSideSlopeFill() {
  const CKelvorRegKey* roading = GetRoadingEngineRegKey();
  return roading && roading->GetByte(regid::RoadingEngine::SideSlope) != 0;
}

}  // namespace

CSelectDesignFileDialog::CSelectDesignFileDialog(CWnd* parent, int openMode)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_nOpenMode(openMode),
      m_prefixes(LoadDesignPrefixes()) {}

// OnBeforeDestroy returns early when the main subscriptions are already gone or were never made,
// so Resume is repeated here to cover that path too.
CSelectDesignFileDialog::~CSelectDesignFileDialog() {
  OnBeforeDestroy();
  m_handOver.Resume();
}

BOOL CSelectDesignFileDialog::OnInitDialog() {
  const BOOL result = CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnInitDialog();
  return result;
}

void CSelectDesignFileDialog::OnAfterInit() {
  // The list must be attached before BuildDesignList and SelectDesignByName below send it
  // anything.
  m_list.SubclassDlgItem(kListControl, this);
  SubscribeToMessage<CRemovableStorageDeviceEvent>(this);
  SubscribeToMessage<CConfigurationChange>(this);
  SubscribeToMessage<CUIEvent>(this);
  SubscribeToMessage<CTrackedNotificationReplyMessage>(this);
  m_bSubscribed = true;
  SetCreateSoftkeys();
  SetDesignSoftkey(*this, 3, IsDesignOptionEnabled(117) ? LoadResourceString(kEdit) : std::string(),
                   GetDesignOptionColour(117));
  m_strSideSlopeCaption = IsDesignOptionEnabled(118) ? LoadResourceString(kSideSlopeCaption) : std::string();
  ::SetDlgItemText(m_hWnd, kLoadingText, LoadResourceString(kLoadingDesign).c_str());
  if (CWnd* text = GetDlgItem(kLoadingText)) text->ShowWindow(SW_HIDE);
  m_list.SetColumnSplit(kColumnSplit, kColumnGap);
  BuildDesignList();
  // This name stays fixed for the life of the dialog. It is what a cancel, a failed load or an
  // edit goes back to, whatever row is selected by then.
  m_strLoadedName = GetDesignFolderName(false);
  // An empty name stands for the design in use, or the "[None]" row when there is none.
  const bool found = SelectDesignByName(std::string());
  if (m_nOpenMode != kAutomatic) return;
  if (found) {
    // Posting lets OnOK run from the message loop after initialisation has returned, instead of
    // starting the hand-over from inside it.
    PostMessage(kPostedOK, 0, 0);
    return;
  }
  // In automatic mode with the expected design absent from the list, nobody is there to choose.
  // The design is deselected, terrain recording is switched off, the coverage target is announced
  // again and the dialog ends as cancelled.
  NotifyDesignSettingsChanged(1);
  DeselectDesign(1);
  if (CKelvorRegKey* coverage = GetCoverageRegKey())
    coverage->SetBool(regid::Coverage::TerrainRecordingOnStatus, false, eLogIfChanged);
  PublishCoverageTarget();
  ClearDesignList();
  EndWith(IDCANCEL);
}

// Can run more than once, as the destructor calls it again: each flag is cleared before its
// unsubscribing, so a second call finds nothing to undo. The entities subscription has its own
// flag because it exists only while a side slope change is being waited for.
void CSelectDesignFileDialog::OnBeforeDestroy() {
  if (m_bEntitiesSubscribed) {
    m_bEntitiesSubscribed = false;
    UnsubscribeFromMessage<CPlanViewDesignEntities>(this);
  }
  if (!m_bSubscribed) return;
  m_bSubscribed = false;
  UnsubscribeFromMessage<CTrackedNotificationReplyMessage>(this);
  UnsubscribeFromMessage<CUIEvent>(this);
  UnsubscribeFromMessage<CConfigurationChange>(this);
  UnsubscribeFromMessage<CRemovableStorageDeviceEvent>(this);
  ClearDesignList();
  m_pTransient.reset();
  m_handOver.Resume();
}

// The result goes to the sheet that holds this dialog, so the sheet is what closes.
void CSelectDesignFileDialog::EndWith(INT_PTR result) { GetDialogSheet().EndDialog(static_cast<int>(result)); }

LRESULT CSelectDesignFileDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kPostedOK) {
    OnOK();
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == kListControl && HIWORD(wParam) == LBN_SELCHANGE) {
    // A selection change during a load or behind the wait window is swallowed, since OnUnloaded
    // still has to read the selected name and kind.
    if (!m_bLoading && !m_pTransient) OnDesignSelectionChanged();
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

// ---- The list ----

void CSelectDesignFileDialog::BuildDesignList() {
  m_list.ShowWindow(SW_HIDE);
  ClearDesignList();
  // The same storage the Design key asks for; without it only "[None]" is offered.
  {
    const CDesignDialogFiles listing;
    m_designs.Build(GetDesignStorageFolder(), m_prefixes, LoadResourceString(kNoneText));
  }
  // One entry is added per row, in row order, so that GetCurSel can index GetRows directly.
  for (const SDesignRow& row : m_designs.GetRows()) {
    if (row.m_bNone)
      m_list.AddString(row.m_strFolder.c_str());
    else
      m_list.AddItem(row.m_strFolder, LoadResourceStringOrEmpty(GetListDesignKindLabel(row.m_nKind)));
  }
  // Row numbers may shift with a rebuild, so the index of the design in use is looked up again.
  m_nCurrentIndex = FindDesignIndex(std::string());
  m_list.ShowWindow(SW_SHOW);
}

// Also reached from the destructor, possibly without a list window, hence the handle test. The
// selected index, name and kind are left as they were; selecting a row refreshes them.
void CSelectDesignFileDialog::ClearDesignList() {
  m_designs.Clear();
  if (m_list.m_hWnd) m_list.ResetContent();
}

std::string CSelectDesignFileDialog::CurrentDesignName() const {
  return GetDesignFolderName(m_nOpenMode == kAutomatic);
}

// Resolves a name in two steps: an empty one becomes the design in use, and if that is empty too,
// the "[None]" text. The result is negative when no row matches, which callers must test before
// indexing.
int CSelectDesignFileDialog::FindDesignIndex(const std::string& name) const {
  std::string wanted = name.empty() ? CurrentDesignName() : name;
  if (wanted.empty()) wanted = LoadResourceString(kNoneText);
  return m_designs.FindRow(wanted);
}

// An unknown name still selects row 0, but the return value is false. OnAfterInit relies on that
// difference to tell a design that was found from a mere fallback.
bool CSelectDesignFileDialog::SelectDesignByName(const std::string& name) {
  const int index = FindDesignIndex(name);
  m_list.SetCurSel(index < 0 ? 0 : index);
  // SetCurSel sends no LBN_SELCHANGE, so the selection members and soft keys have to be updated by
  // hand.
  OnDesignSelectionChanged();
  m_list.Invalidate();
  m_list.SetFocus();
  return index >= 0;
}

void CSelectDesignFileDialog::OnDesignSelectionChanged() {
  m_nSelectedIndex = m_list.m_hWnd ? m_list.GetCurSel() : -1;
  const auto& rows = m_designs.GetRows();
  // GetCurSel gives -1 when nothing is selected. The index then becomes -1, which makes OnOK and
  // EditSelectedDesign refuse to act, while the name and kind keep their previous values.
  if (m_nSelectedIndex < 0 || m_nSelectedIndex >= static_cast<int>(rows.size())) {
    m_nSelectedIndex = -1;
    return;
  }
  const SDesignRow& row = rows[static_cast<size_t>(m_nSelectedIndex)];
  m_strSelectedName = row.m_strFolder;
  m_nSelectedKind = row.m_bNone ? eListKindNone : row.m_nKind;
  SetEditSoftkey();
  // A road needs just the option for the side slope key. A JXD design must also contain a surface
  // pair, and finding that out can mean loading its file, so the option is tested first.
  if (m_nSelectedKind == eListKindRoad)
    UpdateSideSlopeSoftkey(IsDesignOptionEnabled(118));
  else if (m_nSelectedKind == eListKindJXD)
    UpdateSideSlopeSoftkey(IsDesignOptionEnabled(118) && JXDHasType1Surface(m_nSelectedIndex));
  else
    UpdateSideSlopeSoftkey(false);
}

// For the design in use the surfaces come from the latest published list, without touching the
// file. Any other row is loaded into a temporary engine that is discarded on return. No published
// list, no file or a failed load leaves the entries empty and gives false.
bool CSelectDesignFileDialog::JXDHasType1Surface(int row) const {
  std::vector<CReferenceSurfaceEntry> entries;
  if (row == m_nCurrentIndex) {
    if (const auto kept = KeepLatestMessage::GetLatest<CReferenceSurfaceList>().Get()) {
      for (uint8_t i = 0; i < kept->GetEntryCount(); ++i) entries.push_back(kept->GetEntry(i));
    }
  } else {
    const std::string folder =
        GetDesignStorageFolder() + "\\" + m_designs.GetRows()[static_cast<size_t>(row)].m_strFolder;
    const CDesignDialogFiles reading;
    const std::string file = FindDesignFile(folder, true, false, 0, 0);
    CZJWNavigationEngine engine;
    if (!file.empty() && engine.LoadDesign(folder + "\\" + file) == 0) engine.GetReferenceSurfaces(entries);
  }
  for (const CReferenceSurfaceEntry& entry : entries)
    if (entry.m_nType == ePagedReferenceSurfacePair) return true;
  return false;
}

// A disabled option gets an empty label but keeps its key position, so indices 0 to 2 always match
// the cases in SoftkeyReleased.
void CSelectDesignFileDialog::SetCreateSoftkeys() {
  const struct {
    int index;
    UINT text;
    int option;
  } kCreate[] = {{0, kNewLevel, 115}, {1, kNewSlope, 116}, {2, kNewMap, 156}};
  for (const auto& key : kCreate)
    SetDesignSoftkey(*this, key.index, IsDesignOptionEnabled(key.option) ? LoadResourceString(key.text) : std::string(),
                     GetDesignOptionColour(key.option));
}

// The kinds accepted here are the same two that EditSelectedDesign accepts; a change to one needs
// the other changed as well.
void CSelectDesignFileDialog::SetEditSoftkey() {
  const bool editable = m_nSelectedKind == eListKindSlope || m_nSelectedKind == eListKindLevel;
  SetDesignSoftkey(*this, 3, editable && IsDesignOptionEnabled(117) ? LoadResourceString(kEdit) : std::string(),
                   GetDesignOptionColour(117));
}

void CSelectDesignFileDialog::UpdateSideSlopeSoftkey(bool shown) {
  if (!shown) {
    SetDesignSoftkey(*this, 5, std::string());
    return;
  }
  // The label shows the setting in force, not the one a press would bring: with the byte at 0 it
  // reads as cut.
  const std::string value = LoadResourceString(IsSideSlopeFill() ? kFill : kCut);
  SetDesignSoftkey(*this, 5, m_strSideSlopeCaption + value, GetDesignOptionColour(118));
}

void CSelectDesignFileDialog::EnterLoadingState() {
  m_bLoading = true;
  if (CWnd* text = GetDlgItem(kLoadingText)) text->ShowWindow(SW_SHOW);
  m_list.EnableWindow(FALSE);
  // Keys 0 to 3 are blanked. Key 5 keeps its label, but SoftkeyReleased ignores it while
  // m_bLoading is set.
  for (int key = 0; key < 4; ++key) SetDesignSoftkey(*this, key, std::string());
  // The list has just been disabled, and a disabled window gets no keyboard input, so the focus
  // moves to the dialog.
  SetFocus();
}

void CSelectDesignFileDialog::LeaveLoadingState() {
  m_bLoading = false;
  if (CWnd* text = GetDlgItem(kLoadingText)) text->ShowWindow(SW_HIDE);
  // The list must be enabled before it can take the focus. This also makes up for any SetFocus
  // that SelectDesignByName tried while the list was still disabled.
  m_list.EnableWindow(TRUE);
  SetCreateSoftkeys();
  SetEditSoftkey();
  m_list.SetFocus();
}

// ---- Choosing ----

void CSelectDesignFileDialog::OnOK() {
  if (m_pTransient) return;
  if (m_bLoading || m_bWaitingForLinework || m_nSelectedIndex < 0) return;
  // The operator picked the design that is already in use, so there is nothing to unload. An
  // edited design skips this shortcut because its file has to be read again, and automatic mode
  // skips it because its purpose is to load.
  if (!m_bDesignEdited && m_nOpenMode == kOperator && m_nSelectedIndex == m_nCurrentIndex) {
    // EditSelectedDesign called this for a design already in use: no hand-over is needed, and the
    // dialog must stay open for the editor.
    if (m_bEditPending) {
      m_bEditPending = false;
      return;
    }
    if (m_nSelectedKind == eListKind3DLines) {
      RunLineSelection(0);
      return;
    }
    ClearDesignList();
    EndWith(IDOK);
    return;
  }
  StartHandOver();
}

void CSelectDesignFileDialog::StartHandOver() {
  // The list and keys are locked before the hand-over begins, so the choice cannot change between
  // now and the moment OnUnloaded reads it.
  EnterLoadingState();
  m_handOver.Begin();
  m_bUnloadInProgress = true;
}

void CSelectDesignFileDialog::ProcessMessage(std::shared_ptr<const CTrackedNotificationReplyMessage> reply) {
  Log("SelectDesign: Prcocessing Tracked Notification Reply");
  // Replies of another kind are ignored. So is a repeated one, because OnUnloaded clears
  // m_bUnloadInProgress and the design is therefore not published twice.
  if (!reply || reply->m_lKind != CDesignHandOver::kUnloadedReply || !m_bUnloadInProgress) return;
  OnUnloaded();
}

void CSelectDesignFileDialog::OnUnloaded() {
  Log("SelectDesign: Prcocessing Design unload TNR");
  const bool settled = m_handOver.WaitForDesignMessages();
  Log("SelectDesign: Finished waiting for design messages to be processed.");
  m_bUnloadInProgress = false;
  GetNamedAlignmentCollection().Clear();
  Log("SelectDesign: Discarded Named alignments.");
  if (!settled) {
    // The modules never caught up: nothing is loaded over them, and the operator is told so.
    ShowMessageBox(kFileAccessError, kNotLoadable, kPressOK);
    // No case in OnDesignLoadResult handles 5, so it takes the default: positions resume, success
    // stays false and the dialog becomes usable again, or closes if Esc was pressed.
    PublishConfigurationChange(kLoadResultChange, 5);
    return;
  }
  if (m_nSelectedKind == eListKindNone) {
    Log("Select Design Dialog: [None] selected");
    DeselectAfterUnload();
    return;
  }
  if (m_bCancelRequested) {
    // The hand-over has unloaded the design in use: the cancel keeps it by loading it again. With
    // none in use the chosen one is simply not loaded.
    const int loaded = m_strLoadedName.empty() ? -1 : m_designs.FindRow(m_strLoadedName);
    if (loaded < 0 || m_designs.GetRows()[static_cast<size_t>(loaded)].m_bNone) {
      Log("SelectDesign: Unloading current design...");
      DeselectAfterUnload();
      return;
    }
    Log("SelectDesign: load cancelled - loading the design in use again");
    // This replaces the selected name and kind, so the rest of the method loads the old design in
    // place of the chosen one.
    SelectDesignByName(m_strLoadedName);
    m_bRestoringDesign = true;
  }
  // The stored last design is emptied before the new file is looked up, so a folder without a
  // usable file leaves no earlier name behind.
  if (CKelvorRegKey* lastDesign = GetLastDesignRegKey())
    lastDesign->SetString(regid::LastDesign::File, std::string(), eLogIfChanged);
  NotifyDesignSettingsChanged(m_nOpenMode);
  const std::string folder = GetDesignStorageFolder() + "\\" + m_strSelectedName;
  // A folder name that is not acceptable is handled like a folder without a design file: the
  // lookup is skipped and the empty result leads to the same message.
  const std::string file = IsAcceptableDesignFolderName(GetDesignStorageFolder(), m_strSelectedName)
                               ? FindDesignFile(folder, true, false, 0, 0)
                               : std::string();
  if (file.empty()) {
    Log("SelectDesign: Displaying load error message..");
    ShowMessageBox(kFileAccessError, kNotOnCard, kPressOK);
    ClearDesignList();
    BuildDesignList();
    // The dialog receives this change itself. Result 8 selects the previously loaded design in the
    // rebuilt list and ends the loading state, without a second message box.
    PublishConfigurationChange(kLoadResultChange, kDesignNotOnCard);
    return;
  }
  // Must be set before publishing: the linework handler drops events while the flag is clear, and
  // result 0 would otherwise close the dialog before a line is chosen.
  if (m_nSelectedKind == eListKind3DLines) m_bWaitingForLinework = true;
  Log("SelectDesign: Publishing new design");
  PublishDesignFileDetails(folder + "\\" + file, GetDesignFileDetailsKind(m_nSelectedKind), m_nOpenMode);
  Log("SelectDesign: Finished.");
}

void CSelectDesignFileDialog::DeselectAfterUnload() {
  NotifyDesignSettingsChanged(1);
  DeselectDesign(1);
}

// The current index follows the design in use now, while the selection returns to the one loaded
// when the dialog opened. If the failed load left no design in use, the two differ, and OK then
// loads the old design again instead of just closing.
void CSelectDesignFileDialog::ReselectLoadedDesign() {
  m_nCurrentIndex = FindDesignIndex(std::string());
  SelectDesignByName(m_strLoadedName);
}

void CSelectDesignFileDialog::ProcessMessage(std::shared_ptr<const CConfigurationChange> change) {
  if (change && static_cast<unsigned int>(change->GetEvent()) == kLoadResultChange && m_bLoading)
    OnDesignLoadResult(change->GetParam());
}

void CSelectDesignFileDialog::OnDesignLoadResult(unsigned int result) {
  // Positions resume before any message box below, so they are not held back until the operator
  // answers it.
  m_handOver.Resume();
  bool success = false;
  switch (result) {
    // For a 3D-lines design this is only half the load: success stays false and the method returns
    // further down, still in the loading state. Result 1 counts as success even then.
    case 0: success = !m_bWaitingForLinework; break;
    case 1: success = true; break;
    case 2:
    case 4:
      ShowMessageBox(kFileAccessError, kNotLoadable, kPressOK);
      ReselectLoadedDesign();
      break;
    case 3:
      ShowMessageBox(kOutOfMemory, kNotEnoughMemory, kPressOK);
      ReselectLoadedDesign();
      break;
    // Without reference surfaces the design is still accepted: after the message it continues
    // exactly as result 0 does.
    case 6:
      ShowMessageBox(kFileAccessError, kNoReferenceSurfaces, kPressOK);
      success = !m_bWaitingForLinework;
      break;
    case 7:
      ShowMessageBox(kFileAccessError, kObsoleteJXD, kPressOK);
      ReselectLoadedDesign();
      break;
    case kDesignNotOnCard: SelectDesignByName(m_strLoadedName); break;
    default: break;
  }
  // A 3D-lines design that loaded goes on waiting for its linework.
  if ((result == 0 || result == 6) && m_bWaitingForLinework) return;
  m_bWaitingForLinework = false;
  // Esc during the load: the dialog closes once the processor has answered; a design in use that
  // was loaded again is announced as any chosen design is.
  if (m_bCancelRequested) {
    if (success && m_bRestoringDesign && m_nOpenMode == kOperator) AnnounceOperatorDesignChange();
    ClearDesignList();
    EndWith(IDCANCEL);
    return;
  }
  // A load started for an edit does not close the dialog. It falls through to LeaveLoadingState,
  // so the operator can go on working in the list.
  if (success && !m_bEditPending) {
    FinishSuccessfulLoad();
    return;
  }
  LeaveLoadingState();
  m_bEditPending = false;
}

void CSelectDesignFileDialog::FinishSuccessfulLoad() {
  ClearDesignList();
  if (m_nOpenMode == kOperator) AnnounceOperatorDesignChange();
  EndWith(IDOK);
}

void CSelectDesignFileDialog::ProcessMessage(std::shared_ptr<const CUIEvent> event) {
  if (!event || !m_bWaitingForLinework) return;
  const unsigned int code = static_cast<unsigned int>(event->GetEvent());
  if (code == kLineworkRead) {
    OnLineworkLoaded();
  } else if (code == kLineworkUnusable) {
    // The flag is cleared before the message box, which keeps dispatching messages, so a repeated
    // event cannot enter here again.
    m_bWaitingForLinework = false;
    ShowMessageBox(kFileAccessError, kNotLoadable, kPressOK);
    // The selection is restored first because LeaveLoadingState sets the edit key from the
    // selected kind.
    ReselectLoadedDesign();
    LeaveLoadingState();
  }
}

void CSelectDesignFileDialog::OnLineworkLoaded() {
  m_bWaitingForLinework = false;
  const CKelvorRegKey* online = GetGuidanceSettingsRegKey();
  const double x = online ? online->GetDouble(regid::OnlineGuidance::X3DLineSelectX) : kNoValue;
  const double y = online ? online->GetDouble(regid::OnlineGuidance::X3DLineSelectY) : kNoValue;
  // Automatic mode repeats the stored line choice by publishing it as a cursor position. Without a
  // settings key both values are kNoValue, so this test also guards the uses of the pointer below.
  // If either coordinate is missing, the operator is asked for a line instead.
  if (m_nOpenMode == kAutomatic && x != kNoValue && y != kNoValue) {
    // The 64-bit page key travels as two 32-bit halves, low half first: 0x0000000200000005 is sent
    // as 5 and 2.
    const ULONGLONG key = online->GetUInt64(regid::OnlineGuidance::X3DLineSelectPageKey);
    const bool invert = online->GetBool(regid::OnlineGuidance::X3DLineSelectInvert);
    (new CMessage<CCursorPosition>(std::make_shared<const CCursorPosition>(
         x, y, invert ? 1 : 0, static_cast<int32_t>(key & 0xFFFFFFFF), static_cast<int32_t>(key >> 32), 9)))
        ->Publish();
    ClearDesignList();
    EndWith(IDOK);
    return;
  }
  RunLineSelection(1);
}

void CSelectDesignFileDialog::RunLineSelection(int mode) {
  C3DLineSelectionDialog selection(mode != 0, this);
  if (selection.DoModal() == IDOK) {
    ClearDesignList();
    EndWith(IDOK);
    return;
  }
  // With m_bLoading still set, OnCancel would merely record a request and wait for a load result
  // that has already come. Clearing it makes OnCancel take its closing path.
  m_bLoading = false;
  OnCancel();
}

// During a load, Esc is only a request: the dialog stays open until a load result arrives, and
// further presses do nothing. Outside a load it closes the dialog, after a question if the
// selected row is not the one in use.
void CSelectDesignFileDialog::OnCancel() {
  if (m_pTransient) return;
  if (m_bLoading) {
    if (m_bCancelRequested) return;
    m_bWaitingForLinework = false;
    m_bCancelRequested = true;
    ::SetDlgItemText(m_hWnd, kLoadingText, LoadResourceString(kCancelingLoad).c_str());
    if (CWnd* text = GetDlgItem(kLoadingText)) text->Invalidate();
    // While the unload is running, OnUnloaded will see the request and decide what to load. After
    // it, the chosen file has already been handed on, so the design is deselected here.
    if (!m_bUnloadInProgress) {
      NotifyDesignSettingsChanged(1);
      DeselectDesign(1);
    }
    return;
  }
  if (m_nSelectedIndex != m_nCurrentIndex && ShowMessageBox(kAbandonTitle, kAbandonText, kAbandonWhatToDo) != IDOK)
    return;
  // An edited file must be read again even on cancel. m_bDesignEdited keeps OnOK from taking its
  // shortcut, so the hand-over runs and a successful load ends the dialog with IDOK rather than
  // IDCANCEL.
  if (m_bDesignEdited) {
    SelectDesignByName(m_strLoadedName);
    OnOK();
    return;
  }
  ClearDesignList();
  EndWith(IDCANCEL);
}

// ---- Soft keys ----

void CSelectDesignFileDialog::SoftkeyReleased(int index) {
  if (m_bLoading || m_pTransient) return;
  switch (index) {
    case 0:
    case 1:
    case 2:
      // The option is tested again because a key with an empty label can still report a release.
      if (IsDesignOptionEnabled(index == 0 ? 115 : index == 1 ? 116 : 156) && CanCreateDesign()) CreateDesign(index);
      break;
    case 3:
      if (IsDesignOptionEnabled(117)) EditSelectedDesign();
      break;
    case 5:
      if (IsDesignOptionEnabled(118) && (m_nSelectedKind == eListKindRoad || m_nSelectedKind == eListKindJXD))
        ToggleSideSlope();
      break;
    default: break;
  }
}

// Refuses only when the free space could be read and is too small; a failed query lets the
// creation go ahead.
bool CSelectDesignFileDialog::CanCreateDesign() {
  ULONGLONG available = 0;
  if (GetStorageSpace(&available, nullptr) && IsStorageSpaceAvailable(available) && available < kNewDesignBytes) {
    ShowMessageBox(kFileAccessError, kNoSpace, kPressOK);
    return false;
  }
  return true;
}

void CSelectDesignFileDialog::CreateDesign(int key) {
  std::string created;
  SLargestDesignNumbers& numbers = m_designs.GetLargestNumbers();
  INT_PTR result = IDCANCEL;
  if (key == 0) {
    CDesignLevelSurfaceDialog level(this);
    result = level.CreateDesign(numbers.m_nLevel, &created);
  } else if (key == 1) {
    CDesignSlopeDialog slope(this);
    result = slope.CreateDesign(numbers.m_nSlope, &created);
  } else {
    CDesignNameDialog name(this);
    // Level and slope dialogs create their own files. For a map, only the name is asked for and an
    // empty design of type 4, version 3.0, is saved here.
    if (name.Run(numbers.m_nMap, CDesignNameDialog::kMap) != IDOK) return;
    CPlaneDesign empty;
    empty.m_nType = 4;
    empty.m_nVersionMajor = 3;
    empty.m_nVersionMinor = 0;
    empty.m_strName = name.GetDesignName();
    if (!SaveEmptyDesign(name.GetFilePath(), empty)) return;
    created = name.GetDesignName();
    result = IDOK;
  }
  if (result != IDOK) return;
  // numbers refers into m_designs, which the rebuild refills, so the values are copied first and
  // put back afterwards. That way the numbers reached during this session are not replaced by
  // those found in the folder listing.
  const SLargestDesignNumbers kept = numbers;
  BuildDesignList();
  m_designs.GetLargestNumbers() = kept;
  SelectDesignByName(created);
}

void CSelectDesignFileDialog::EditSelectedDesign() {
  if (m_pTransient || m_nSelectedIndex < 0) return;
  if (m_nSelectedKind != eListKindSlope && m_nSelectedKind != eListKindLevel) return;
  // A copy is needed because the hand-over and the modal editor below can change m_strSelectedName
  // before the name is used again.
  const std::string name = m_strSelectedName;
  const std::string folder = GetDesignStorageFolder() + "\\" + name;
  const std::string file = FindDesignFile(folder, true, false, 0, 0);
  if (file.empty()) return;
  // The comparison ignores case: "a.yvq" gives "YVQ" and passes, while a name without a dot gives
  // an empty extension and is refused. The cast to unsigned char keeps toupper defined for
  // characters above 127.
  const size_t dot = file.find_last_of('.');
  std::string extension = dot == std::string::npos ? std::string() : file.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (extension != "YVQ") {
    ShowMessageBox(kFileAccessError, kNotLoadable, kPressOK);
    ReselectLoadedDesign();
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                       "Select Design File: Cannot edit .YVQ file - invalid file extension");
    return;
  }
  const std::string path = folder + "\\" + file;
  const int type = GetPlaneDesignType(path);
  // Set before OnOK, which reads it. For the design in use, OnOK clears it and returns; for
  // another, it starts a hand-over, and the flag keeps the dialog open once that load is answered.
  m_bEditPending = true;
  OnOK();
  bool changed = false;
  // Type 1 opens the level editor, and types 2 and 3 open the slope editor with mode 0 or 1. Other
  // types open no editor and count as unchanged.
  if (type == 1) {
    CDesignLevelSurfaceDialog level(this);
    level.Edit(path, name);
    changed = level.WasChanged();
  } else if (type == 2 || type == 3) {
    CDesignSlopeDialog slope(this);
    slope.Edit(type == 2 ? 0 : 1, path, name);
    changed = slope.WasChanged();
  }
  if (changed) {
    m_bDesignEdited = true;
    PublishDesignUIEvent(kDesignEdited, 0);
  }
  // If the hand-over is still running, the selection is left alone, as OnUnloaded may yet have to
  // read it.
  if (!m_bLoading) SelectDesignByName(name);
}

// Flips the stored byte: 0 becomes 1 and any other value becomes 0. With layered lift active, a
// wait window also stays up and positions stay suspended until the plan view entities arrive.
void CSelectDesignFileDialog::ToggleSideSlope() {
  if (CKelvorRegKey* roading = GetRoadingEngineRegKey())
    roading->SetByte(regid::RoadingEngine::SideSlope, IsSideSlopeFill() ? 0 : 1, eLogIfChanged);
  const CKelvorRegKey* navigation = GetNavigationRegKey();
  const bool layeredLift = navigation && navigation->GetByte(regid::Navigation::Model) == 1 &&
                           CVerticalGuidanceSettings().GetLayeredLiftValue() != 0;
  if (layeredLift) {
    m_pTransient = std::make_unique<CActionMessageWindow>(this);
    m_pTransient->ShowText(kLoadingData);
    m_handOver.SuspendPositions();
    // Subscribing comes before configuration change 3 is published below, so entities sent in
    // answer to it are not missed.
    SubscribeToMessage<CPlanViewDesignEntities>(this);
    m_bEntitiesSubscribed = true;
  }
  PublishConfigurationChange(3, 0);
  UpdateSideSlopeSoftkey(true);
}

// Entities of a kind other than 1 leave the wait in place. The first one that fits ends the
// subscription, resumes positions and removes the wait window, whose presence blocks OK, Esc, the
// soft keys and selection changes.
void CSelectDesignFileDialog::ProcessMessage(std::shared_ptr<const CPlanViewDesignEntities> entities) {
  if (!entities || entities->GetKind() != 1 || !m_bEntitiesSubscribed) return;
  m_bEntitiesSubscribed = false;
  UnsubscribeFromMessage<CPlanViewDesignEntities>(this);
  m_handOver.Resume();
  if (m_pTransient) m_pTransient->Hide(kTransientMinimumMs);
  m_pTransient.reset();
  EnableWindow(TRUE);
}

void CSelectDesignFileDialog::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> event) {
  // During a load the event is ignored, since a rebuild would replace the rows and selection the
  // hand-over is working with. Otherwise the list is read again and the selection returns to the
  // design in use, dropping a choice not yet confirmed.
  if (!event || event->m_nKind != CRemovableStorageDeviceEvent::kCardAvailable || m_bLoading) return;
  BuildDesignList();
  SelectDesignByName(std::string());
}

}  // namespace design
