/*
 * Lets the operator choose a vertical guidance method, or on some blade machines a combination of
 * method, left sensor and right sensor. The constructor decides between the two and creates just
 * one of the two lists, which GetList then returns to the shared code. Filling a list and moving
 * its selection both set m_nMethod, and in combination mode m_nLeft and m_nRight, from which
 * UpdateMethodPage draws the page. Device and sensor messages refill the list while the dialog is
 * open. OnOK stores the ticks and may move the blade focus, but the chosen method and sensors stay
 * in the members.
 */
#include "Kelvor/dialogs/guidance/VerticalGuidanceMethodDialog.h"

#include <cstring>
#include <string>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMethodTable.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineCodes.h"

namespace guidance {

namespace {

bool IsLift(int source) { return source == eSourceLaser || source == eSourceSonic; }

// The lift sensor devices (left and right laser, left and right sonic) whose connection changes
// what the machine offers.
bool IsLiftSensorDevice(int kind) { return kind >= 76 && kind <= 79; }

}  // namespace

// Picks the blade side to focus on, 0 for left and 1 for right. A side that alone has a sensor
// wins outright. Otherwise the focus moves only to a side that had no sensor and now gets a laser
// or sonic one: with focus 0, a stored laser on the left only and lasers now on both sides, the
// result is 1. In every other case the focus stays.
int SelectBladeFocusForSensors(int focus, int storedLeft, int storedRight, int newLeft, int newRight) {
  if (newLeft != eSourceNone && newRight == eSourceNone) return 0;
  if (newLeft == eSourceNone && newRight != eSourceNone) return 1;
  if (focus == 1 && storedLeft == eSourceNone && IsLift(newLeft)) return 0;
  if (focus == 0 && storedRight == eSourceNone && IsLift(newRight)) return 1;
  return focus;
}

SMethodDialogOptions ProgramMethodDialogOptions() {
  SMethodDialogOptions options;
  // Asked again at each call, so the answer follows the operator options at that moment. Without a
  // list the answer is false.
  options.m_allOptions = [] {
    const COperatorOptions* list = GetProgramOperatorOptions();
    return list && list->IsManagerMode();
  };
  options.m_isSelected = IsOperatorOptionSelectedInList;
  options.m_softkeyState = GetOperatorOptionSoftkeyStateInList;
  return options;
}

// The combination list's ticks read and written through the machine's combination list.
class CVerticalGuidanceMethodDialog::CComboSelection : public CSensorDeviceSelection {
 public:
  explicit CComboSelection(CSensorComboList& combos) : m_combos(combos) {}
  bool IsDeviceEnabled(int method, int left, int right) const override {
    return m_combos.IsAllowed(method, left, right);
  }
  void SetDeviceEnabled(int method, int left, int right, bool enabled) override {
    m_combos.SetAllowed(method, left, right, enabled);
  }

 private:
  // Held by reference, so the combination list has to outlive this adapter. The dialog only makes
  // it as a local for one operation.
  CSensorComboList& m_combos;
};

CVerticalGuidanceMethodDialog::CVerticalGuidanceMethodDialog(int method, int left, int right, CSensorComboList* combos,
                                                             CWnd* parent, SMethodDialogOptions options)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_nMethod(method),
      m_nLeft(left),
      m_nRight(right),
      m_pCombos(combos),
      m_options(std::move(options)) {
  const CVerticalGuidanceMachine* machine = GetVerticalGuidanceMachine();
  const int mastSensor = machine->GetMastSensorType();
  const int machineType = machine->GetMachineType();
  // Blade machines guided by lift sensors alone (no 3D sensor on the blade) choose combinations.
  m_bCombinations = m_pCombos && (mastSensor == eNoMastSensor || Is2DMastSensorType(mastSensor)) &&
                    (IsDozerFamilyType(machineType) || machineType == eGrader);
  const bool allOptions = m_options.m_allOptions && m_options.m_allOptions();
  // Ticks need three things: combination mode, an enabled list, and the selection option either
  // selected or overridden by the all-options mode. Testing m_bCombinations first also guarantees
  // that m_pCombos is not null here.
  m_bSelection = m_bCombinations && m_pCombos->IsEnabled() &&
                 (allOptions || (m_options.m_isSelected && m_options.m_isSelected(kSelectionOption)));
  m_nBladeFocus = ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus);
  // Exactly one of the two lists exists for the dialog's whole life. GetList depends on this, and
  // code for one mode must not touch the other's pointer.
  if (m_bCombinations)
    m_pComboList = std::make_unique<CSensorImageListBox>(m_bSelection);
  else
    m_pMethodList = std::make_unique<CConfigListBox>();
}

CVerticalGuidanceMethodDialog::~CVerticalGuidanceMethodDialog() = default;

// Walks the top-level items in the order shown. Before the window exists the result is empty.
std::vector<int> CVerticalGuidanceMethodDialog::GetListedMethods() const {
  std::vector<int> methods;
  if (!m_pMethodList || !m_pMethodList->m_hWnd) return methods;
  for (HTREEITEM item = m_pMethodList->GetRootItem(); item; item = m_pMethodList->GetNextSiblingItem(item))
    methods.push_back(static_cast<int>(m_pMethodList->GetItemData(item)));
  return methods;
}

std::vector<SSensorTriple> CVerticalGuidanceMethodDialog::GetListedTriples() const {
  std::vector<SSensorTriple> triples;
  if (!m_pComboList || !m_pComboList->m_hWnd) return triples;
  for (HTREEITEM item = m_pComboList->GetRootItem(); item; item = m_pComboList->GetNextSiblingItem(item))
    triples.push_back(ItemTriple(item));
  return triples;
}

// The ticks come in the same order as GetListedTriples, so equal positions describe the same row.
std::vector<bool> CVerticalGuidanceMethodDialog::GetListedTicks() const {
  std::vector<bool> ticks;
  if (!m_pComboList || !m_pComboList->m_hWnd) return ticks;
  for (HTREEITEM item = m_pComboList->GetRootItem(); item; item = m_pComboList->GetNextSiblingItem(item))
    ticks.push_back(m_pComboList->IsItemChecked(item));
  return ticks;
}

CTreeCtrl& CVerticalGuidanceMethodDialog::GetList() {
  if (m_pComboList) return *m_pComboList;
  return *m_pMethodList;
}

void CVerticalGuidanceMethodDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  // Either kind of list is bound to the same control id, so the rest of the dialog need not know
  // which one it has.
  DDX_Control(exchange, kListControl, GetList());
  DDX_Control(exchange, kPageControl, m_page);
}

// Replaces the key's picture, caption and state together. The old bitmaps go first, so a bitmap of
// 0 leaves a key with text only.
void CVerticalGuidanceMethodDialog::SetSoftkey(int index, const std::string& caption, UINT bitmap, unsigned int state) {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  std::shared_ptr<CQM_SoftkeyButton> button = keys ? keys->GetButton(index) : nullptr;
  if (!button) return;
  button->DeleteBitmaps();
  if (bitmap) button->SetBitmapId(bitmap);
  button->SetCaption(caption, static_cast<COLORREF>(state));
  if (button->m_hWnd) ::InvalidateRect(button->m_hWnd, nullptr, FALSE);
}

// The order matters: the method table is rebuilt before a list is filled from it, images are set
// before items are added, and the page comes last because filling can change the chosen method.
void CVerticalGuidanceMethodDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  m_connections.Set(this);
  m_uiEvents.Set(this);
  // The table follows the machine as it is now, not as it was when the table was first built.
  RebuildVerticalGuidanceMethodTable();
  m_page.SetCompactLayout(true);
  const bool allOptions = m_options.m_allOptions && m_options.m_allOptions();
  if (m_bCombinations) {
    SetCaption("Select Sensor Combinations");
    if (m_pCombos) {
      // In selection mode the saved ticks are loaded each time the dialog opens. Otherwise a list
      // that already has entries is used as it is, and only an empty one is rebuilt.
      if (m_bSelection)
        m_pCombos->Load();
      else if (m_pCombos->GetEntries().empty())
        m_pCombos->Rebuild();
    }
    if (CanUseMethodImageSet()) {
      // The main window's pictures, drawn once when it was made: the tree only shows them.
      m_pComboList->ImportImageSet(m_pMethodImageSet);
      // The shared set is const and the control wants a plain pointer, hence the cast. The set
      // still belongs to its owner, so m_pImages stays empty on this path.
      m_pComboList->SetImageList(const_cast<CQM_ImageList*>(&m_pMethodImageSet->m_images), TVSIL_NORMAL);
    } else {
      // Every entry is registered before BuildImages draws the pictures, including entries that
      // the list will leave out as not allowed.
      if (m_pCombos)
        for (const CSensorComboList::SEntry& entry : m_pCombos->GetEntries())
          m_pComboList->AddSensor(entry.m_nLeft, entry.m_nRight, entry.m_nMethod);
      m_pImages = std::make_unique<CImageList>();
      m_pComboList->BuildImages(m_pImages.get());
      m_pComboList->SetImageList(m_pImages.get(), TVSIL_NORMAL);
    }
    if (m_bSelection) {
      // Without the all-options mode, m_bSelection already implies that the option is selected.
      // With it, the keys appear regardless, so the option is asked again to find the state of the
      // tick key.
      const bool usable = allOptions ? (m_options.m_isSelected && m_options.m_isSelected(kSelectionOption)) : true;
      SetSoftkey(kTickKey, "", kTickBitmap,
                 usable && m_options.m_softkeyState ? m_options.m_softkeyState(kSelectionOption) : 0);
      SetSoftkey(kDiagnosticsKey, "Diagnostics", 0, 0);
    }
    FillCombinationList();
    FitListWidth();
  } else {
    if (allOptions) {
      m_pImages = std::make_unique<CImageList>();
      if (m_pImages->Create(kOptionIcons, 16, 0, RGB(255, 255, 255)))
        m_pMethodList->SetImageList(m_pImages.get(), TVSIL_NORMAL);
    }
    FillMethodTree();
    if (GetVerticalGuidanceMachine()->Is3DLite()) SetCaption("Guidance Method");
  }
  UpdateMethodPage();
  GetList().SetFocus();
}

// The title is set on the dialog and on the sheet around it, whichever of them has a window.
void CVerticalGuidanceMethodDialog::SetCaption(const std::string& text) {
  if (m_hWnd) ::SetWindowText(m_hWnd, text.c_str());
  if (GetDialogSheet().m_hWnd) {
    ::SetWindowText(GetDialogSheet().m_hWnd, text.c_str());
    ::InvalidateRect(GetDialogSheet().m_hWnd, nullptr, FALSE);
  }
}

void CVerticalGuidanceMethodDialog::OnBeforeDestroy() {
  // The subscriptions end before the base class tears down, so no message can refill a list that
  // is going away.
  m_connections.Reset();
  m_uiEvents.Reset();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnBeforeDestroy();
}

void CVerticalGuidanceMethodDialog::FillMethodTree() {
  CConfigListBox& list = *m_pMethodList;
  if (!list.m_hWnd) return;
  list.DeleteAllItems();
  BuildVerticalGuidanceMethodTable();
  for (int method = 0; method <= 19; ++method) {
    // Methods without a name text, or not offered on this machine, are left out.
    if (GetVerticalGuidanceMethodNameId(method) == 0 || !IsVerticalGuidanceMethodOffered(method)) continue;
    const HTREEITEM item = list.AddOptionItem(GetVerticalGuidanceMethodNameId(method), static_cast<DWORD_PTR>(method),
                                              GetVerticalGuidanceMethodOption(method));
    // A name text the resources lack still shows the table's name.
    if (item && list.GetItemText(item).IsEmpty()) list.SetItemText(item, GetVerticalGuidanceMethodName(method).c_str());
  }
  // With nothing on offer the tree still gets method 11, so there is a row to select.
  if (!list.GetRootItem()) {
    const HTREEITEM item =
        list.AddOptionItem(GetVerticalGuidanceMethodNameId(11), 11, GetVerticalGuidanceMethodOption(11));
    if (item && list.GetItemText(item).IsEmpty()) list.SetItemText(item, GetVerticalGuidanceMethodName(11).c_str());
  }
  HTREEITEM chosen = nullptr;
  for (HTREEITEM item = list.GetRootItem(); item; item = list.GetNextVisibleItem(item))
    if (static_cast<int>(list.GetItemData(item)) == m_nMethod) {
      chosen = item;
      break;
    }
  if (!chosen) chosen = list.GetRootItem();
  if (!chosen) return;
  // The member follows the row selected. If the earlier method is no longer listed, the first row
  // replaces it.
  m_nMethod = static_cast<int>(list.GetItemData(chosen));
  list.SelectItem(chosen);
  list.EnsureVisible(chosen);
}

SSensorTriple CVerticalGuidanceMethodDialog::ItemTriple(HTREEITEM item) const {
  SSensorTriple triple{};
  triple.m_nMethod = m_pComboList->GetItemMethod(item, &triple.m_nLeft, &triple.m_nRight);
  return triple;
}

bool CVerticalGuidanceMethodDialog::CanUseMethodImageSet() const {
  const SensorImageSet* set = m_pMethodImageSet;
  if (!set || !m_pComboList || set->m_keys.empty()) return false;
  // A checkable list needs four pictures per key, a plain one two. Ten keys thus need 40 or 20
  // pictures, and a set made for the other kind is turned down.
  const size_t perKey = m_pComboList->IsCheckable() ? 4 : 2;
  if (set->m_images.GetImageCount() != static_cast<int>(set->m_keys.size() * perKey)) return false;
  if (!m_pCombos) return true;
  // One entry without a picture rules out the whole set, and OnAfterInit then draws its own.
  for (const CSensorComboList::SEntry& entry : m_pCombos->GetEntries())
    if (!set->m_index.count(CSensorImageListBox::MakeKey(entry.m_nMethod, entry.m_nLeft, entry.m_nRight))) return false;
  return true;
}

void CVerticalGuidanceMethodDialog::FillCombinationList() {
  CSensorImageListBox& list = *m_pComboList;
  // Both handles point at items that are about to be deleted, so they are cleared even when the
  // refill finds nothing to select.
  m_hCurrent = nullptr;
  m_hMatched = nullptr;
  if (!list.m_hWnd) return;
  list.DeleteAllItems();
  if (m_pCombos) {
    CComboSelection selection(*m_pCombos);
    for (const CSensorComboList::SEntry& entry : m_pCombos->GetEntries()) {
      // In selection mode disallowed combinations are listed too, unticked, so they can be
      // switched on. Without it they are hidden.
      if (!m_bSelection && !m_pCombos->IsAllowed(entry.m_nMethod, entry.m_nLeft, entry.m_nRight)) continue;
      list.InsertDevice(0, entry.m_nMethod, entry.m_nLeft, entry.m_nRight, m_bSelection ? &selection : nullptr);
    }
  }
  const SSensorTriple wanted{m_nMethod, m_nLeft, m_nRight};
  HTREEITEM chosen = nullptr;
  for (HTREEITEM item = list.GetRootItem(); item; item = list.GetNextVisibleItem(item))
    if (ItemTriple(item) == wanted) {
      chosen = item;
      break;
    }
  if (!chosen) chosen = list.GetRootItem();
  if (!chosen) return;
  // m_hCurrent later follows the selection, while m_hMatched keeps the row found here as a
  // fallback for OnOK.
  m_hCurrent = m_hMatched = chosen;
  const SSensorTriple triple = ItemTriple(chosen);
  m_nMethod = triple.m_nMethod;
  m_nLeft = triple.m_nLeft;
  m_nRight = triple.m_nRight;
  list.SelectItem(chosen);
  list.EnsureVisible(chosen);
}

// Narrows the list to its content and gives the space to the page. It measures the first item, so
// the list has to be filled beforehand. It never widens the list.
void CVerticalGuidanceMethodDialog::FitListWidth() {
  CSensorImageListBox& list = *m_pComboList;
  if (!list.m_hWnd || !m_page.m_hWnd) return;
  const HTREEITEM first = list.GetRootItem();
  RECT itemRect{};
  // TVM_GETITEMRECT expects the item handle in the first bytes of the rectangle that it then
  // fills.
  std::memcpy(&itemRect, &first, sizeof first);
  if (!first || !list.SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&itemRect))) return;
  CRect listRect;
  list.GetWindowRect(&listRect);
  ScreenToClient(&listRect);
  // An item ending at 200 with a border of 1 and a scroll bar of 17 needs 200 + 2 + 17 + 5 = 224.
  // A list 300 wide then gives up 76, and the page starts 76 further left with its right edge
  // unmoved.
  const int wanted = itemRect.right + 2 * ::GetSystemMetrics(SM_CXBORDER) + ::GetSystemMetrics(SM_CXVSCROLL) + 5;
  const int shrink = listRect.Width() - wanted;
  if (shrink <= 0) return;
  CRect pageRect;
  m_page.GetWindowRect(&pageRect);
  ScreenToClient(&pageRect);
  list.MoveWindow(listRect.left, listRect.top, listRect.Width() - shrink, listRect.Height());
  m_page.MoveWindow(pageRect.left - shrink, pageRect.top, pageRect.Width() + shrink, pageRect.Height());
}

// The picture depends on the sensors as well as the method, so this has to run after all three
// members are up to date.
void CVerticalGuidanceMethodDialog::UpdateMethodPage() {
  m_page.SetTexts(GetVerticalGuidanceMethodName(m_nMethod), GetVerticalGuidanceMethodDescription(m_nMethod));
  m_page.SetImageIndex(GetMethodPictureIndex(m_nMethod, m_nLeft, m_nRight));
  if (m_page.m_hWnd) m_page.Invalidate();
}

void CVerticalGuidanceMethodDialog::OnSelectionChanged() {
  CTreeCtrl& list = GetList();
  if (!list.m_hWnd) return;
  const HTREEITEM caret = list.GetSelectedItem();
  // An empty selection keeps the last choice in the members.
  if (!caret) return;
  if (m_bCombinations) {
    m_hCurrent = caret;
    const SSensorTriple triple = ItemTriple(caret);
    m_nMethod = triple.m_nMethod;
    m_nLeft = triple.m_nLeft;
    m_nRight = triple.m_nRight;
  } else {
    m_nMethod = static_cast<int>(list.GetItemData(caret));
  }
  UpdateMethodPage();
}

BOOL CVerticalGuidanceMethodDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // Only a selection change of the list is handled here; other notifications go to the base class.
  if (header && static_cast<int>(header->idFrom) == kListControl && header->code == TVN_SELCHANGED) {
    OnSelectionChanged();
    return TRUE;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnNotify(wParam, lParam, result);
}

void CVerticalGuidanceMethodDialog::SoftkeyReleased(int index) {
  if (index == kTickKey && m_bSelection) {
    // Only a toggle that took effect marks the dialog as changed, and that mark is what makes Esc
    // ask.
    if (m_pComboList->m_hWnd && m_pComboList->ToggleItem(m_pComboList->GetSelectedItem())) m_bChanged = true;
    return;
  }
  if (index == kDiagnosticsKey && m_bSelection) {
    // The flag ignores a second press of the key while diagnostics are still running.
    if (m_bDiagnosticsOpen || !m_runDiagnostics) return;
    m_bDiagnosticsOpen = true;
    m_runDiagnostics();
    m_bDiagnosticsOpen = false;
    return;
  }
  // Outside selection mode the tick and diagnostics keys reach the base class like any other.
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::SoftkeyReleased(index);
}

// Prefers the row matched at the last fill if it is still ticked, then the first ticked row from
// the top. Null means that nothing is ticked.
HTREEITEM CVerticalGuidanceMethodDialog::FindCheckedCombination() const {
  const CSensorImageListBox& list = *m_pComboList;
  if (m_hMatched && list.IsItemChecked(m_hMatched)) return m_hMatched;
  for (HTREEITEM item = list.GetRootItem(); item; item = list.GetNextVisibleItem(item))
    if (list.IsItemChecked(item)) return item;
  return nullptr;
}

void CVerticalGuidanceMethodDialog::OnOK() {
  if (m_bSelection && m_pComboList->m_hWnd) {
    // The selected row counts only if it is ticked. With row 3 selected but unticked and rows 1
    // and 5 ticked, the result is the matched row if that is ticked, else row 1.
    HTREEITEM choice = m_hCurrent && m_pComboList->IsItemChecked(m_hCurrent) ? m_hCurrent : FindCheckedCombination();
    if (!choice) {
      ShowMessageBoxStrings(" ", "At least one method must be selected for use.", "Press OK to continue.");
      // The dialog stays open and nothing has been stored yet.
      return;
    }
    const SSensorTriple triple = ItemTriple(choice);
    m_nMethod = triple.m_nMethod;
    m_nLeft = triple.m_nLeft;
    m_nRight = triple.m_nRight;
    CComboSelection selection(*m_pCombos);
    // The ticks live only in the list until now. They are copied into the combinations first and
    // saved after that.
    m_pComboList->StoreChecks(&selection);
    m_pCombos->Save();
  }
  if (m_bCombinations && (m_bSelection || m_pComboList->GetRootItem())) {
    const CVerticalGuidanceSettings settings;
    // The settings supply the stored sensors and the members the newly chosen ones; the comparison
    // of the two decides whether the focus moves.
    const int focus = SelectBladeFocusForSensors(m_nBladeFocus, settings.GetLeftSensorType(),
                                                 settings.GetRightSensorType(), m_nLeft, m_nRight);
    // Written and announced only on a real change, so an OK that keeps the focus causes no
    // configuration message.
    if (focus != m_nBladeFocus) {
      m_nBladeFocus = focus;
      WriteByte(ESection::eNavigation, regid::Navigation::BladeFocus, static_cast<BYTE>(focus));
      PublishConfigurationChange(0, 0);
    }
  }
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CVerticalGuidanceMethodDialog::OnCancel() {
  // Only changed ticks raise the question. Moving the selection to another row does not.
  if (m_bSelection && m_bChanged &&
      ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                            "Press OK to close without saving changes, or press Esc to cancel.") != IDOK)
    return;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

void CVerticalGuidanceMethodDialog::ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) {
  // Connections of other devices are ignored, so they do not rebuild the list under the operator.
  if (!info || !IsLiftSensorDevice(info->m_nSystemDevice)) return;
  if (m_bCombinations)
    FillCombinationList();
  else
    FillMethodTree();
  // The refill may have selected another row, so the page is brought into line with it.
  UpdateMethodPage();
}

void CVerticalGuidanceMethodDialog::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) {
  if (!payload || !m_bCombinations || static_cast<unsigned int>(payload->m_Event) != kSensorsDetectedEvent) return;
  // Detection can change the combinations, so they are loaded again before the list is filled, and
  // the width is fitted to the new rows. The plain method list ignores this event.
  if (m_pCombos) m_pCombos->Load();
  FillCombinationList();
  FitListWidth();
  UpdateMethodPage();
}

}  // namespace guidance
