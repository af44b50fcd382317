/*
 * Two dialogs for 2D profiles: one lists the stored profiles and sets the active one, the other
 * edits the points of a single profile. The selection dialog loads a model for each listed name
 * and opens the editor on a new model or on a copy. The editor saves the file itself, so the list
 * takes over a result only after the editor closes with IDOK. Models, displays and the active
 * profile's name come from the dialog services. Both dialogs subscribe to the bus in OnBeforeInit
 * and unsubscribe in OnBeforeDestroy.
 */
#include "SharedLib/ui/dialogs/ProfileDialogs.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/dialogs/ProfileFiles.h"
#include "SharedLib/ui/dialogs/ProfileNameDialog.h"
#include "SharedLib/ui/entries/SmartDialog.h"
#include "host/file/FileSystem.h"

namespace {

// Added to the list after the profiles, so its index equals m_profiles.size() and Selected()
// returns null for it.
constexpr const char* kNoneName = "[None]";
constexpr UINT kProfilePrefixText = 4277;
// Marks an absent coordinate. It is tested for exact equality, so a coordinate must be checked
// before any arithmetic is done on it.
constexpr double kNoPoint = 1e308;
// Posted to the dialog itself: show the profile selected after initialisation, and redraw.
constexpr UINT kShowSelection = WM_APP + 0x51;
constexpr UINT kRefresh = WM_APP + 0x52;

// The sizes are compared first so that one index serves both strings. The casts are needed because
// tolower is undefined for negative character values.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The parameter is 1 when the selection has been stored, and 0 when the dialog is cancelled after
// the active profile was edited.
void PublishActiveProfileChanged(unsigned int parameter) {
  using Payload = CSimpleMessage<EConfigurationChange, unsigned int>;
  (new CMessage<Payload>(std::shared_ptr<const Payload>(
       MakePooled<Payload>(Payload{static_cast<EConfigurationChange>(kActiveProfileChanged), parameter}))))
      ->Publish();
}

// Does nothing without a button array or a button at that position, so callers need not check. A
// bitmap of 0 leaves the button's bitmap as it is.
void SetButton(CSoftkeyButtonArray* buttons, int position, const std::string& caption, UINT bitmap = 0) {
  std::shared_ptr<CQM_SoftkeyButton> button = buttons ? buttons->GetButton(position) : nullptr;
  if (!button) return;
  if (bitmap != 0) button->SetBitmapId(bitmap);
  button->SetCaption(caption, 0);
}

// The last bucket position drawn, for all editors together (absent at first).
std::optional<C3DCoord>& LastDrawnBucket() {
  static std::optional<C3DCoord> last;
  return last;
}

// A new profile from the program; null while profiles are not available.
std::shared_ptr<CProfileEditingModel> MakeProfile(const std::string& name) {
  // The services are asked for at each call rather than kept, and each function in them may be
  // unset.
  const CProfileDialogServices services = GetProfileDialogServices();
  return services.m_createProfile ? services.m_createProfile(name) : nullptr;
}

// The program's control of that kind, or the toolkit's.
std::unique_ptr<CProfileDisplay> MakeDisplay(CProfileDisplay::EKind kind) {
  const CProfileDialogServices services = GetProfileDialogServices();
  std::unique_ptr<CProfileDisplay> display = services.m_createDisplay ? services.m_createDisplay(kind) : nullptr;
  return display ? std::move(display) : toolkit::MakeToolkitProfileDisplay(kind);
}

std::string ActiveProfile() {
  const CProfileDialogServices services = GetProfileDialogServices();
  return services.m_getActiveProfile ? services.m_getActiveProfile() : std::string();
}

}  // namespace

// ---- selection dialog ----

CProfileSelectionDialog::CProfileSelectionDialog()
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kTemplate, nullptr),
      m_pView(MakeDisplay(CProfileDisplay::eSelectionView)) {}

// Covers a dialog destroyed without OnBeforeDestroy; the flag keeps the unsubscription from being
// done twice.
CProfileSelectionDialog::~CProfileSelectionDialog() {
  if (m_bSubscribed) UnsubscribeFromMessage<CRemovableStorageDeviceEvent>(this);
}

void CProfileSelectionDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  // A later exchange finds the controls attached already and must not attach them again.
  if (!m_list.m_hWnd) DDX_Control(exchange, kList, m_list);
  if (!m_pView->GetWindow().m_hWnd) DDX_Control(exchange, kView, m_pView->GetWindow());
}

void CProfileSelectionDialog::OnBeforeInit() {
  SubscribeToMessage<CRemovableStorageDeviceEvent>(this);
  m_bSubscribed = true;
}

void CProfileSelectionDialog::OnBeforeDestroy() {
  if (!m_bSubscribed) return;
  m_bSubscribed = false;
  UnsubscribeFromMessage<CRemovableStorageDeviceEvent>(this);
}

void CProfileSelectionDialog::OnAfterInit() {
  CRect client;
  GetClientRect(&client);
  // The list ends at a third of the client width: at 300 pixels its right edge is 100, and the
  // view takes the rest after a gap.
  CRect list(client.left + kGap, client.top + kGap, client.left + client.Width() / 3, client.bottom - kGap);
  m_list.MoveWindow(&list);
  CRect view(list.right + kGap, list.top, client.right - kGap, list.bottom);
  m_pView->GetWindow().MoveWindow(&view);
  m_strCurrent = ActiveProfile();
  LoadProfiles();
  FillList();
  // Posted, so the view is filled from the message loop once initialisation has returned.
  PostMessage(kShowSelection, 0, 0);
}

void CProfileSelectionDialog::LoadProfiles() {
  m_profiles.clear();
  for (const std::string& name : ListProfileNames()) {
    std::shared_ptr<CProfileEditingModel> profile = MakeProfile(name);
    // A profile that can't be made or loaded is left out here, so it gets no row in the list
    // either.
    if (!profile || !profile->Load(GetProfileFileName(name))) continue;
    // The listed file name is the profile's name: saving and deleting go by it alone.
    profile->SetName(name);
    m_profiles.push_back(std::move(profile));
  }
}

// Rebuilds the list in the order of m_profiles, which Selected() relies on: row i must be profile
// i. The row to select is found again by m_strCurrent, the first match winning; with no match
// [None] is selected.
void CProfileSelectionDialog::FillList() {
  if (!m_list.m_hWnd) return;
  m_list.ResetContent();
  int current = -1;
  for (size_t i = 0; i < m_profiles.size(); ++i) {
    const std::string name = m_profiles[i]->GetName();
    const int index = m_list.AddString(name.c_str());
    if (current < 0 && !m_strCurrent.empty() && EqualNoCase(name, m_strCurrent)) current = index;
  }
  const int none = m_list.AddString(kNoneName);
  SetButton(GetSoftkeyButtons(), 0, "Create\nNew");
  SetEditKeys(!m_profiles.empty());
  // Setting the selection from code sends no LBN_SELCHANGE, so callers follow up with
  // OnSelectionChanged to bring the view and keys into line.
  m_list.SetCurSel(current >= 0 ? current : none);
}

std::shared_ptr<CProfileEditingModel> CProfileSelectionDialog::Selected() const {
  if (!m_list.m_hWnd) return nullptr;
  const int index = m_list.GetCurSel();
  if (index < 0 || static_cast<size_t>(index) >= m_profiles.size()) return nullptr;
  return m_profiles[static_cast<size_t>(index)];
}

void CProfileSelectionDialog::SetEditKeys(bool shown) {
  SetButton(GetSoftkeyButtons(), 1, shown ? "Edit" : "");
  SetButton(GetSoftkeyButtons(), 2, shown ? "Delete" : "");
}

// Makes the highlighted row the current one. On [None] the view is given a null profile and the
// Edit and Delete keys go blank.
void CProfileSelectionDialog::OnSelectionChanged() {
  const std::shared_ptr<CProfileEditingModel> profile = Selected();
  m_strCurrent = profile ? profile->GetName() : std::string();
  m_pView->ShowProfile(profile);
  SetEditKeys(profile != nullptr);
}

void CProfileSelectionDialog::StoreSelection() {
  // An unchanged name is enough to skip the store, unless the active profile's points were edited:
  // then the name is the same but the change must still be published.
  if (EqualNoCase(m_strCurrent, ActiveProfile()) && !m_bActiveEdited) return;
  const CProfileDialogServices services = GetProfileDialogServices();
  if (services.m_setActiveProfile) services.m_setActiveProfile(m_strCurrent);
  m_bActiveEdited = false;
  PublishActiveProfileChanged(1);
}

void CProfileSelectionDialog::CreateNew() {
  std::shared_ptr<CProfileEditingModel> profile = MakeProfile("");
  if (!profile) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                       "2D excavator profiles: no profile model registered - no profile made");
    return;
  }
  CProfileEditor editor(profile);
  // The editor has already saved the file when it returns IDOK; in the other cases the new model
  // is simply dropped.
  if (editor.DoModal() != IDOK || !editor.IsChanged() || profile->GetPointCount() == 0) return;
  m_profiles.push_back(profile);
  m_strCurrent = profile->GetName();
  FillList();
  OnSelectionChanged();
}

void CProfileSelectionDialog::EditSelected() {
  const std::shared_ptr<CProfileEditingModel> selected = Selected();
  if (!selected) return;
  // The editor works on a copy, so cancelling it leaves the listed profile as it was.
  std::shared_ptr<CProfileEditingModel> copy = selected->Clone();
  if (!copy) return;
  CProfileEditor editor(copy);
  if (editor.DoModal() != IDOK || !editor.IsChanged() || copy->GetPointCount() == 0) return;
  selected->CopyFrom(*copy);
  // The listed name stays the profile's name.
  m_pView->ShowProfile(selected);
  // The file has changed under an unchanged name. The flag makes StoreSelection publish at OK, and
  // OnCancel publish even though no selection is stored.
  if (EqualNoCase(selected->GetName(), ActiveProfile())) m_bActiveEdited = true;
}

void CProfileSelectionDialog::DeleteSelected() {
  const std::shared_ptr<CProfileEditingModel> selected = Selected();
  // The box runs its own message loop, so Delete could be pressed again while it is up; the flag
  // refuses that.
  if (!selected || m_bBoxShown) return;
  const std::string name = selected->GetName();
  char text[512];
  std::snprintf(text, sizeof text, "Are you sure you want to delete the profile %s?", name.c_str());
  m_bBoxShown = true;
  const int answer = ShowMessageBoxStrings("Select Profile", text, "Press OK to continue, or press Esc to cancel.");
  m_bBoxShown = false;
  // The dialog's window may have been destroyed while the box was open, and the list with it.
  if (answer != IDOK || !m_hWnd) return;
  if (ProfileFileExists(name)) ::DeleteFile(GetProfileFileName(name).c_str());
  for (auto it = m_profiles.begin(); it != m_profiles.end(); ++it)
    if (*it == selected) {
      m_profiles.erase(it);
      break;
    }
  FillList();
  OnSelectionChanged();
  // Stored at once and not at OK, since the file is already gone and cancelling the dialog can't
  // bring it back.
  StoreSelection();
}

void CProfileSelectionDialog::SoftkeyReleased(int position) {
  switch (position) {
    case 0: CreateNew(); break;
    case 1: EditSelected(); break;
    case 2: DeleteSelected(); break;
    default: break;
  }
}

void CProfileSelectionDialog::OnOK() {
  const std::shared_ptr<CProfileEditingModel> selected = Selected();
  m_strCurrent = selected ? selected->GetName() : std::string();
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "New 2d Hex Profile selected: %s", m_strCurrent.c_str());
  // The selection is stored before the settings are backed up, so the backup runs with the new
  // choice in place.
  StoreSelection();
  const CProfileDialogServices services = GetProfileDialogServices();
  if (services.m_backupSettings) services.m_backupSettings();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CProfileSelectionDialog::OnCancel() {
  // The edit was saved to file by the editor, so cancelling here does not undo it and the change
  // is still announced.
  if (m_bActiveEdited) PublishActiveProfileChanged(0);
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

void CProfileSelectionDialog::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> event) {
  if (!event || (event->m_nKind != CRemovableStorageDeviceEvent::kCardAvailable &&
                 event->m_nKind != CRemovableStorageDeviceEvent::kCardRemoved))
    return;
  // The set of files may differ after a card comes or goes. The current name is looked up in the
  // new list, and [None] is selected if it has no match.
  LoadProfiles();
  FillList();
  OnSelectionChanged();
}

LRESULT CProfileSelectionDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kShowSelection) {
    OnSelectionChanged();
    return 0;
  }
  // The notification is passed on to the base class afterwards as well.
  if (message == WM_COMMAND && LOWORD(wParam) == kList && HIWORD(wParam) == LBN_SELCHANGE) OnSelectionChanged();
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

// ---- editor ----

CProfileEditor::CProfileEditor(std::shared_ptr<CProfileEditingModel> profile)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kTemplate, nullptr),
      m_pProfile(std::move(profile)),
      m_pView(MakeDisplay(CProfileDisplay::eEditorView)),
      m_pDescription(MakeDisplay(CProfileDisplay::eEditorDescription)) {
  const CProfileDialogServices services = GetProfileDialogServices();
  if (services.m_getBucketFocus) m_nBucketFocus = services.m_getBucketFocus();
  // Decided before any editing, because OnOK asks for a name only for a profile that began without
  // points.
  m_bNewProfile = !m_pProfile || m_pProfile->GetPointCount() == 0;
}

CProfileEditor::~CProfileEditor() {
  if (m_bSubscribed) UnsubscribeFromMessage<CMachinePosition>(this);
}

void CProfileEditor::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  if (!m_pView->GetWindow().m_hWnd) DDX_Control(exchange, kView, m_pView->GetWindow());
  if (!m_pDescription->GetWindow().m_hWnd) DDX_Control(exchange, kDescription, m_pDescription->GetWindow());
}

void CProfileEditor::OnBeforeInit() {
  SubscribeToMessage<CMachinePosition>(this);
  m_bSubscribed = true;
}

void CProfileEditor::OnBeforeDestroy() {
  // The timer and the origin message both belong to this window and are released while it still
  // exists.
  m_pBucketTimer.reset();
  m_pOriginMessage.reset();
  if (!m_bSubscribed) return;
  m_bSubscribed = false;
  UnsubscribeFromMessage<CMachinePosition>(this);
}

void CProfileEditor::OnAfterInit() {
  SetKey(1, "", kForwardBitmap);
  SetKey(2, "", kBackBitmap);
  SetKey(3, "New\nPoint");
  // Until a fresh position that is good enough arrives, the bucket cannot be used.
  m_bBucketKeyBlanked = true;
  SetKey(5, "");
  RefreshKeys();
  CRect client;
  GetClientRect(&client);
  HDC dc = ::GetDC(m_hWnd);
  TEXTMETRIC metrics{};
  GetTextMetrics(dc, &metrics);
  ::ReleaseDC(m_hWnd, dc);
  // Room for two lines of text: with a text height of 16 the description is 40 high, its top 45
  // above the client's bottom edge and the view's bottom 50 above it.
  const int height = 2 * metrics.tmHeight + 8;
  CRect description(client.left + 5, client.bottom - 5 - height, client.right - 5, client.bottom - 5);
  m_pDescription->GetWindow().MoveWindow(&description);
  CRect view(client.left + 5, client.top + 5, client.right - 5, description.top - 5);
  m_pView->GetWindow().MoveWindow(&view);
  m_pView->ShowProfile(m_pProfile);
  m_pDescription->ShowProfile(m_pProfile);
  m_pBucketTimer = StartWindowTimer(m_hWnd, kBucketCheckMs, true);
  PostMessage(kRefresh, 0, 0);
}

void CProfileEditor::SetKey(int position, const std::string& caption, UINT bitmap) {
  SetButton(GetSoftkeyButtons(), position, caption, bitmap);
}

void CProfileEditor::RefreshKeys() {
  const bool mirror = m_pProfile && !m_bMirrored && m_pProfile->CanMirror();
  SetKey(0, mirror ? "Mirror" : "");
  const bool deletable = m_pProfile && m_pProfile->GetPointCount() > 0 && m_pProfile->CanDeleteSelectedPoint();
  SetKey(4, deletable ? "Delete\nPoint" : "");
}

void CProfileEditor::SetBucketKeyBlanked(bool blanked) {
  // Called for every position and timer tick, so the button is touched only when the state really
  // changes.
  if (blanked == m_bBucketKeyBlanked) return;
  m_bBucketKeyBlanked = blanked;
  SetKey(5, blanked ? std::string() : m_strBucketCaption);
}

void CProfileEditor::Redraw() {
  m_pView->Redraw();
  m_pDescription->Redraw();
}

void CProfileEditor::SoftkeyReleased(int position) {
  if (!m_pProfile) return;
  switch (position) {
    case 0:
      // Mirroring is allowed once per editor. The key's caption may be blank, but a press still
      // arrives here, so the condition is tested again.
      if (m_bMirrored || !m_pProfile->CanMirror()) return;
      m_pProfile->Mirror();
      m_bMirrored = true;
      m_bChanged = true;
      break;
    case 1: m_pProfile->SelectNextPoint(); break;
    case 2: m_pProfile->SelectPreviousPoint(); break;
    case 3:
      m_pProfile->InsertPoint();
      m_bChanged = true;
      break;
    case 4:
      if (m_pProfile->GetPointCount() == 0 || !m_pProfile->CanDeleteSelectedPoint()) return;
      m_pProfile->DeleteSelectedPoint();
      m_bChanged = true;
      break;
    case 5:
      // Blank while the bucket position is stale or not good enough: nothing is recorded.
      if (m_bBucketKeyBlanked) return;
      // The first press opens the origin message; OnOK then turns recording on, and later presses
      // add a point at the bucket. While the message is up, further presses don't open a second
      // one.
      if (m_bRecording) {
        if (m_pProfile->AddPointAtBucket()) m_bChanged = true;
      } else if (!m_pOriginMessage) {
        CRect view;
        m_pView->GetWindow().GetWindowRect(&view);
        ScreenToClient(&view);
        m_pOriginMessage = std::make_unique<CActionMessageWindow>(this, view, 2);
        m_pOriginMessage->Show("Place bucket on the origin (0,0)", "Press OK to continue, or press Esc to cancel.");
      }
      break;
    default: return;
  }
  Redraw();
  RefreshKeys();
}

BOOL CProfileEditor::PreTranslateMessage(MSG* msg) {
  // Arrow keys are taken here, before dialog handling can use them to move the focus. Without
  // points they are left to the dialog.
  if (msg->message == WM_KEYDOWN && m_pProfile && m_pProfile->GetPointCount() > 0) {
    double dx = 0, dy = 0;
    // Bit 30 of a key-down's lParam is set when the key was already down.
    const bool repeat = (msg->lParam & (1 << 30)) != 0;
    switch (msg->wParam) {
      case VK_LEFT: dx = -m_arrowSteps.Next(repeat); break;
      case VK_RIGHT: dx = m_arrowSteps.Next(repeat); break;
      case VK_UP: dy = m_arrowSteps.Next(repeat); break;
      case VK_DOWN: dy = -m_arrowSteps.Next(repeat); break;
      default: break;
    }
    // Next returns at least 0.01, so a non-zero move means that an arrow key was pressed.
    if (dx != 0 || dy != 0) {
      m_pProfile->MoveSelectedPoint(dx, dy);
      m_bChanged = true;
      Redraw();
      return TRUE;
    }
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::PreTranslateMessage(msg);
}

void CProfileEditor::ProcessMessage(std::shared_ptr<const CMachinePosition> position) {
  if (!position || !m_pProfile) return;
  const DWORD now = GetCurrentTickCount();
  // Null for any other kind of machine position; fresh is then false, which keeps the later uses
  // of excavator from being reached.
  const auto* excavator = dynamic_cast<const CExcavatorMachinePosition*>(position.get());
  // Ticks wrap: the age is taken modulo 2^32.
  const bool fresh = excavator && now - position->GetTimeStamp() < kBucketMaxAgeMs;
  const std::shared_ptr<const CMachinePositionStatus>& status = position->GetStatus();
  const bool good = fresh && status && status->AllowsControl();
  if (good) {
    m_dwLastGoodPositionTick = now;
    m_bHadGoodPosition = true;
  }
  // Done before the recording test, so the key follows the position's quality even before an
  // origin is set.
  SetBucketKeyBlanked(!good);

  if (!fresh || !m_bRecording || (excavator->m_uSensorErrorMask & kArmSensorErrors) != 0) return;
  const C3DCoord& bucket = position->GetFocusPoint(m_nBucketFocus);
  if (bucket.x == kNoPoint || bucket.y == kNoPoint || bucket.z == kNoPoint) return;
  // The first usable position after the origin message is accepted becomes the origin; the ones
  // after it move the bucket.
  if (m_nOriginSet == 0) {
    m_pProfile->SetOrigin(bucket);
    ++m_nOriginSet;
    m_dwLastBucketTick = now;
    LastDrawnBucket() = bucket;
    Redraw();
    return;
  }
  m_pProfile->SetBucketPosition(bucket);
  std::optional<C3DCoord>& last = LastDrawnBucket();
  // Only y and z are compared, so a movement along x alone counts as standing still.
  const bool still = last && std::fabs(bucket.y - last->y) < 1e-9 && std::fabs(bucket.z - last->z) < 1e-9;
  const bool recent = now - m_dwLastBucketTick < 501;
  // Updated even when nothing is drawn, so the 501 ms measure the gap between positions and not
  // between redraws. A still bucket reported every 100 ms is not redrawn; after a gap of 600 ms it
  // is.
  m_dwLastBucketTick = now;
  if (still && recent) return;
  last = bucket;
  Redraw();
}

LRESULT CProfileEditor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // ProcessMessage can't blank the key when positions stop arriving altogether, so the timer
  // checks the age of the last good one.
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pBucketTimer, wParam)) {
    // No fresh, good position for a while: the bucket cannot be used.
    if (!m_bHadGoodPosition || GetCurrentTickCount() - m_dwLastGoodPositionTick >= kBucketMaxAgeMs)
      SetBucketKeyBlanked(true);
    return 0;
  }
  if (message == kRefresh) {
    Redraw();
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

void CProfileEditor::HideOriginMessage() {
  if (!m_pOriginMessage) return;
  m_pOriginMessage->Hide(1000);
  m_pOriginMessage.reset();
}

void CProfileEditor::OnOK() {
  // While the origin message is up, OK answers it and starts recording; the editor stays open and
  // nothing is saved.
  if (m_pOriginMessage) {
    m_bRecording = true;
    m_strBucketCaption = "Point\nHere";
    // With the key blanked the new caption is only remembered, and SetBucketKeyBlanked shows it
    // when a good position arrives.
    if (!m_bBucketKeyBlanked) SetKey(5, m_strBucketCaption);
    HideOriginMessage();
    Redraw();
    return;
  }
  if (!m_pProfile) return;
  if (m_bNewProfile && m_pProfile->GetPointCount() > 0) {
    std::string prefix = LoadResourceStringOrEmpty(kProfilePrefixText);
    if (prefix.empty()) prefix = "Profile";
    CVGS_ProfileNameDialog names(ProposeProfileName(prefix));
    // Cancelling the name returns to the editor with all points kept.
    if (names.DoModal() != IDOK) return;
    m_pProfile->SetName(names.GetEnteredName());
  }
  // A failed save keeps the editor open, so the edits are not lost.
  if (!Save()) return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

bool CProfileEditor::Save() {
  const std::string folder = GetProfileFolder();
  const DWORD attributes = GetFileAttributes(folder.c_str());
  const bool folderExists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  ULONGLONG freeBytes = 0;
  // Space is checked only where the folder exists and the query succeeds; if the query fails, the
  // save goes ahead.
  if (folderExists && GetDiskFreeSpaceEx(folder.c_str(), &freeBytes, nullptr, nullptr) &&
      freeBytes < kMinimumFreeBytes) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                       "*FAILED* Not enough data card space to save profile to file.");
    ShowMessageBoxStrings("File Access Error", "There is not enough space on your data card to save a profile.",
                          "Press OK to continue.");
    return false;
  }
  if (!m_bChanged || m_pProfile->GetPointCount() == 0) return false;
  // The name was listed from the folder or came from the name dialog; check it all the same.
  const std::string name = m_pProfile->GetName();
  // Tested before the folder is created and the file name built, so a refused name leaves nothing
  // on the card.
  if (!IsAcceptableProfileName(name)) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "Profile name \"%s\" refused - not saved",
                       name.c_str());
    return false;
  }
  if (!folderExists && !::CreateDirectory(folder.c_str(), nullptr)) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "Failed to create the directory %s, error code %d",
                       folder.c_str(), static_cast<int>(GetLastError()));
    return false;
  }
  return m_pProfile->Save(GetProfileFileName(name));
}

void CProfileEditor::OnCancel() {
  // Leaving the origin message stops the recording; edits made before it are asked about all
  // the same.
  if (m_pOriginMessage) {
    m_bRecording = false;
    HideOriginMessage();
  }
  // Any answer but OK keeps the editor open with its edits. Leaving drops only the model in
  // memory, which for a listed profile is a copy.
  if (m_bChanged &&
      ShowMessageBoxStrings(UI::kAbandonChangesTitle, UI::kAbandonChangesText, UI::kAbandonChangesWhatToDo) != IDOK)
    return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}
