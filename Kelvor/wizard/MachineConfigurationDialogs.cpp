/*
 * Shows the wizard's pages, runs them as nested modal dialogs and gives the summary from which a
 * run starts. The page dialog keeps no settings of its own: ShowPage fills the controls from the
 * wizard's page object, and ReadControls writes them back before the wizard is asked to go on,
 * back or cancel. A page's kind picks the template, the visible controls and the static_cast to
 * the page class, so kind and class have to agree. A page's result travels through RunPage to the
 * page beneath it, which stays open or ends with the same result.
 */
#include "Kelvor/wizard/MachineConfigurationDialogs.h"

#include "Kelvor/wizard/MachineConfigurationPages.h"
#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/tables/DisplayTables.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "host/controls/Controls.h"
#include "host/dialog/DialogManager.h"

namespace {

constexpr int kHeadingFontSlot = 10;
// Soft key indices count from 0, so 5 is the key labelled F6.
constexpr int kBackKey = 4;
constexpr int kForwardKey = 5;
constexpr UINT kNextBitmap = 20215;  // the forward arrow
constexpr UINT kBackBitmap = 20216;  // the backward arrow

// Text beyond 255 characters is cut off. A control the template does not have gives an empty
// string, because the buffer starts zeroed.
std::string DialogText(HWND dialog, int id) {
  char text[256] = {};
  ::GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

void Show(HWND dialog, int id, bool shown) {
  // The templates differ in their controls, so an id that is not there is passed over.
  if (HWND item = ::GetDlgItem(dialog, id)) ::ShowWindow(item, shown ? SW_SHOW : SW_HIDE);
}

}  // namespace

// ---- One page -----------------------------------------------------------------------------------

CMachineConfigurationPageDialog::CMachineConfigurationPageDialog(CMachineConfigurationWizard& wizard, int index,
                                                                 CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(
          wizard.GetPage(index).GetKind() == EMC_PageKind::eFixedSensors ? kSensorsDialogId
          : wizard.GetPage(index).GetKind() == EMC_PageKind::eMounting   ? kMountingDialogId
                                                                         : kDialogId,
          parent),
      m_wizard(wizard),
      m_nIndex(index) {}

// The sensors template has its note under another control id, so notes are written through this
// function wherever the kind of page is not known.
int CMachineConfigurationPageDialog::NoteId() const {
  return m_wizard.GetPage(m_nIndex).GetKind() == EMC_PageKind::eFixedSensors ? kSensorNote : kNote;
}

void CMachineConfigurationPageDialog::OnAfterInit() {
  // An empty font slot leaves the heading in the template's font.
  if (HFONT font = GetFontSlot(kHeadingFontSlot))
    ::SendDlgItemMessage(m_hWnd, kHeading, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
  // The page object has to be initialised first, because ShowPage copies its title, choices, texts
  // and note into the controls.
  m_wizard.GetPage(m_nIndex).InitialisePage();
  ShowPage();
  // The first page has nothing before it and so shows no Back caption.
  if (m_nIndex != 0) SetSoftkey(kBackKey, "Back", kBackBitmap);
  if (m_nIndex == kFinishPageIndex)
    SetSoftkey(kForwardKey, "Finish", 0);
  else
    UpdateForwardKey();
}

// Gives a key its caption and picture in one go; an empty caption with bitmap 0 blanks it. A
// blanked key is not disabled: its release still reaches SoftkeyReleased.
void CMachineConfigurationPageDialog::SetSoftkey(int index, const std::string& caption, UINT bitmap) {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  std::shared_ptr<CQM_SoftkeyButton> button = keys ? keys->GetButton(index) : nullptr;
  if (!button) return;
  // The old picture goes first, since with bitmap 0 nothing else would replace it.
  button->DeleteBitmaps();
  if (bitmap) button->SetBitmapId(bitmap);
  // A key with both (Back) is too narrow for them side by side: its text goes above the arrow.
  button->SetPicturePlacement(bitmap && !caption.empty() ? eSoftkeyTextAbove : eSoftkeyPictureLeft);
  button->SetCaption(caption, 0);
  if (button->m_hWnd) ::InvalidateRect(button->m_hWnd, nullptr, FALSE);
}

// Shows the forward arrow only while the page's input looks complete. It is a hint for the
// operator; whether the page may be left is decided by MayGoOn in OnOK.
void CMachineConfigurationPageDialog::UpdateForwardKey() {
  if (m_nIndex == kFinishPageIndex) return;
  CMC_PageBase& page = m_wizard.GetPage(m_nIndex);
  bool shown = true;
  if (page.GetKind() == EMC_PageKind::eName || page.GetKind() == EMC_PageKind::eRangeLimit) {
    // Taken from the control and not from the page object, which gets the text only in
    // ReadControls. A text of three spaces counts as empty and takes the arrow away; " 5" keeps
    // it.
    const std::string text = DialogText(m_hWnd, kEdit);
    shown = text.find_first_not_of(' ') != std::string::npos;
  }
  if (page.GetKind() == EMC_PageKind::eFixedSensors) shown = static_cast<CMC_FixedSensorsDialog&>(page).IsValid();
  SetSoftkey(kForwardKey, "", shown ? kNextBitmap : 0);
}

void CMachineConfigurationPageDialog::ShowPage() {
  CMC_PageBase& page = m_wizard.GetPage(m_nIndex);
  const EMC_PageKind kind = page.GetKind();
  const std::string title = page.GetTitle();
  // The finish page's caption is its template's; the others name their page.
  const std::string caption =
      kind == EMC_PageKind::eFinish ? std::string("Machine Settings - Finished") : "Machine Settings - " + title;
  ::SetWindowText(m_hWnd, caption.c_str());
  // The sheet around the page has a title of its own, so both windows get the caption.
  if (GetDialogSheet().m_hWnd) ::SetWindowText(GetDialogSheet().m_hWnd, caption.c_str());
  ::SetDlgItemText(m_hWnd, kHeading, title.c_str());
  const bool list = kind == EMC_PageKind::eList || kind == EMC_PageKind::eMounting;
  const bool edit = kind == EMC_PageKind::eName || kind == EMC_PageKind::eRangeLimit;
  // The general template serves several kinds of page, so each control is shown or hidden
  // explicitly.
  Show(m_hWnd, kList, list);
  Show(m_hWnd, kEdit, edit);
  Show(m_hWnd, kUnitText, edit);
  Show(m_hWnd, kText, kind == EMC_PageKind::eFinish);
  Show(m_hWnd, kInstruction, kind == EMC_PageKind::eMounting);
  HWND listBox = ::GetDlgItem(m_hWnd, kList);
  if (list && listBox) {
    ::SendMessage(listBox, LB_RESETCONTENT, 0, 0);
    // The row number in the list box is used as the index into the choices, here and in
    // ReadControls, so the rows must stay in the order in which they are added; a sorting list box
    // would select the wrong choice.
    auto& choices = static_cast<CMC_EnumBaseDialog&>(page);
    for (const SMC_Choice& choice : choices.GetChoices())
      ::SendMessage(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.m_strText.c_str()));
    ::SendMessage(listBox, LB_SETCURSEL, static_cast<WPARAM>(choices.GetSelectedIndex()), 0);
    ::SetFocus(listBox);
  }
  if (kind == EMC_PageKind::eFixedSensors) BuildSensorTree();
  if (kind == EMC_PageKind::eName) {
    ::SetDlgItemText(m_hWnd, kEdit, static_cast<CMC_MachineNameDialog&>(page).GetText().c_str());
    ::SetDlgItemText(m_hWnd, kUnitText, "Machine Name:");
  }
  if (kind == EMC_PageKind::eRangeLimit) {
    auto& range = static_cast<CMC_ControlsRangeLimitDialog&>(page);
    ::SetDlgItemText(m_hWnd, kEdit, range.GetText().c_str());
    ::SetDlgItemText(m_hWnd, kUnitText, range.GetUnitText().c_str());
    // Pressing this key reaches the index 1 branch of SoftkeyReleased.
    SetSoftkey(1, "Default", 0);
  }
  if (edit) {
    // A start and end both past the text put the caret behind the last character with nothing
    // selected, so typing adds to the value instead of replacing it.
    HWND editBox = ::GetDlgItem(m_hWnd, kEdit);
    ::SetFocus(editBox);
    ::SendMessage(editBox, EM_SETSEL, 0x7FFF, 0x7FFF);
  }
  if (kind == EMC_PageKind::eFinish) ::SetDlgItemText(m_hWnd, kText, CMC_FinishDialog::Text());
  if (kind == EMC_PageKind::eMounting) {
    ::SetDlgItemText(m_hWnd, kInstruction, static_cast<CMC_SensorMountingBase&>(page).GetInstruction().c_str());
    // Attached once only; a second ShowPage finds the window already there.
    if (!m_picture.m_hWnd) m_picture.SubclassDlgItem(kPicture, this);
    // The opening picture comes first and stays if the selected choice has no picture to put in
    // its place.
    ShowPicture(kMountingOpeningPicture);
    ShowMountingPicture();
  }
  ::SetDlgItemText(m_hWnd, NoteId(), page.GetNote().c_str());
}

void CMachineConfigurationPageDialog::ShowMountingPicture() {
  const auto& page = static_cast<const CMC_SensorMountingBase&>(m_wizard.GetPage(m_nIndex));
  const int picture = page.GetSelectedPicture();
  // Returning here leaves the picture that is already shown.
  if (picture <= 0 || picture == kNoPicture) return;
  // The machine type can turn the choice's general picture into one of the machine's own.
  ShowPicture(GetMountingPictureForMachine(static_cast<UINT>(picture), m_wizard.Record().m_nMachineType));
}

void CMachineConfigurationPageDialog::ShowPicture(UINT id) {
  m_nShownPicture = id;
  m_picture.SetBitmap(id);
}

// Fills the tree from the sensor states. It can run again on the same window: control and image
// list are set up once, the items are built anew.
void CMachineConfigurationPageDialog::BuildSensorTree() {
  auto& sensors = static_cast<CMC_FixedSensorsDialog&>(m_wizard.GetPage(m_nIndex));
  if (!m_tree.m_hWnd && !m_tree.SubclassDlgItem(kSensorTree, this)) return;
  if (!m_checkImages.m_hImageList) {
    const UINT strip = MapDisplayResourceId(kCheckStrip);
    if (m_checkImages.Load(strip, 16, 1, RGB(255, 255, 255))) m_tree.SetImageList(&m_checkImages, TVSIL_NORMAL);
  }
  // While this is false WindowProc lets items expand. It must stay false until the Expand calls
  // below are done, or they would be refused.
  m_bTreeBuilt = false;
  m_tree.DeleteAllItems();
  // Each item's image is its state (2 ticked, 0 not ticked, 6 locked), the next one when selected.
  HTREEITEM items[CMC_FixedSensorsDialog::eItemCount] = {};
  // The items go in by rising number, and a child needs its parent's handle from the items array,
  // so a parent must have the lower number.
  for (int item = 0; item < CMC_FixedSensorsDialog::eItemCount; ++item) {
    const int state = sensors.GetState(item);
    if (state == CMC_FixedSensorsDialog::eNotOffered) continue;
    // Blade on ground sits under mainfall.
    HTREEITEM parent = TVI_ROOT;
    if (item == CMC_FixedSensorsDialog::eBladeOnGround) parent = items[CMC_FixedSensorsDialog::eMainfall];
    // If mainfall is not offered its handle is null, and blade on ground is left out with it.
    if (!parent) continue;
    // The two image numbers are the normal and the selected one: a ticked sensor (state 2) uses 2
    // and 3, a locked one 6 and 7.
    items[item] = m_tree.InsertItem(sensors.ItemText(item).c_str(), state, state + 1, parent, TVI_LAST);
    // The item number stored here is how UpdateTickKey and ToggleSelectedSensor get from the
    // selected row back to the sensor.
    m_tree.SetItemData(items[item], static_cast<DWORD_PTR>(item));
  }
  for (HTREEITEM item : items)
    if (item && m_tree.ItemHasChildren(item)) m_tree.Expand(item, TVE_EXPAND);
  m_tree.SelectItem(m_tree.GetRootItem());
  UpdateTickKey();
  ::SetDlgItemText(m_hWnd, kSensorNote, sensors.GetNote().c_str());
  ::SetFocus(m_tree.m_hWnd);
  m_bTreeBuilt = true;
}

// Shows the tick on soft key 0 when the selected sensor can be changed; no selection counts as
// locked.
void CMachineConfigurationPageDialog::UpdateTickKey() {
  auto& sensors = static_cast<CMC_FixedSensorsDialog&>(m_wizard.GetPage(m_nIndex));
  HTREEITEM selected = m_tree.m_hWnd ? m_tree.GetSelectedItem() : nullptr;
  const bool locked =
      !selected || sensors.GetState(static_cast<int>(m_tree.GetItemData(selected))) == CMC_FixedSensorsDialog::eLocked;
  SetSoftkey(0, "", locked ? 0 : kTickBitmap);
}

void CMachineConfigurationPageDialog::ToggleSelectedSensor() {
  auto& sensors = static_cast<CMC_FixedSensorsDialog&>(m_wizard.GetPage(m_nIndex));
  HTREEITEM selected = m_tree.m_hWnd ? m_tree.GetSelectedItem() : nullptr;
  if (!selected) return;
  const int item = static_cast<int>(m_tree.GetItemData(selected));
  sensors.Toggle(item);  // a locked item stays as it is
  // Read back after the toggle, so the image shows what the page accepted and not what was asked
  // for.
  const int state = sensors.GetState(item);
  m_tree.SetItemImage(selected, state, state + 1);
  ::SetDlgItemText(m_hWnd, kSensorNote, sensors.GetNote().c_str());
  // A toggle can make the set of sensors valid or invalid, which decides whether the forward arrow
  // is shown.
  UpdateForwardKey();
}

// Copies the visible input into the page object. With no row selected the list gives -1, and that
// is passed on as the selected index. Fixed sensors need nothing here, since each toggle has
// already gone to their page.
void CMachineConfigurationPageDialog::ReadControls() {
  CMC_PageBase& page = m_wizard.GetPage(m_nIndex);
  const int selected = static_cast<int>(::SendDlgItemMessage(m_hWnd, kList, LB_GETCURSEL, 0, 0));
  switch (page.GetKind()) {
    case EMC_PageKind::eList:
    case EMC_PageKind::eMounting: static_cast<CMC_EnumBaseDialog&>(page).SetSelectedIndex(selected); break;
    case EMC_PageKind::eName: static_cast<CMC_MachineNameDialog&>(page).SetText(DialogText(m_hWnd, kEdit)); break;
    case EMC_PageKind::eRangeLimit:
      static_cast<CMC_ControlsRangeLimitDialog&>(page).SetText(DialogText(m_hWnd, kEdit));
      break;
    default: break;
  }
}

// Both the OK command and the forward soft key come here. A page that may not go on stays open and
// shows its note; otherwise Next runs while this dialog is still open, and its result closes this
// page too unless it is eMCBack.
void CMachineConfigurationPageDialog::OnOK() {
  if (m_bHandling) return;
  ReadControls();
  CMC_PageBase& page = m_wizard.GetPage(m_nIndex);
  // The finish page is not asked.
  if (m_nIndex != kFinishPageIndex && !page.MayGoOn()) {
    ::SetDlgItemText(m_hWnd, NoteId(), page.GetNote().c_str());
    return;
  }
  const int result = m_wizard.Next();
  if (result == eMCBack) return;  // the next page came back: this one stays as it was
  GetDialogSheet().EndDialog(result);
}

void CMachineConfigurationPageDialog::OnCancel() {
  if (m_bHandling) return;
  // Set while Cancel runs, so that soft keys, OK or a second Esc arriving in the meantime are
  // ignored.
  m_bHandling = true;
  // Cancel gets to see the input as it stands in the controls, including what was typed last.
  ReadControls();
  const bool leave = m_wizard.Cancel();
  m_bHandling = false;
  // When the wizard decides to stay, the page remains open with its input.
  if (leave) GetDialogSheet().EndDialog(eMCCancelled);
}

void CMachineConfigurationPageDialog::SoftkeyReleased(int index) {
  if (m_bHandling) return;
  CMC_PageBase& page = m_wizard.GetPage(m_nIndex);
  if (index == kBackKey) {
    // On the first page shown Back ends the run (the wizard restores its record).
    ReadControls();
    // When this ends with eMCBack, the page beneath sees it as the result of its own Next and
    // simply stays open.
    GetDialogSheet().EndDialog(m_wizard.Back());
    return;
  }
  if (index == kForwardKey) {
    OnOK();
    return;
  }
  if (index == 0 && page.GetKind() == EMC_PageKind::eFixedSensors) ToggleSelectedSensor();
  if (index == 1 && page.GetKind() == EMC_PageKind::eRangeLimit) {
    auto& range = static_cast<CMC_ControlsRangeLimitDialog&>(page);
    // The default goes into the page object first and is then copied to the edit box, so the two
    // agree.
    range.ShowDefault();
    ::SetDlgItemText(m_hWnd, kEdit, range.GetText().c_str());
    UpdateForwardKey();
  }
}

LRESULT CMachineConfigurationPageDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Follows each keystroke. The message still goes on to the base class at the end.
  if (message == WM_COMMAND && LOWORD(wParam) == kEdit && HIWORD(wParam) == EN_CHANGE) UpdateForwardKey();
  if (message == WM_COMMAND && LOWORD(wParam) == kList && HIWORD(wParam) == LBN_SELCHANGE &&
      m_wizard.GetPage(m_nIndex).GetKind() == EMC_PageKind::eMounting) {
    // The newly chosen mounting's picture; with nothing chosen the picture stays.
    auto& page = static_cast<CMC_SensorMountingBase&>(m_wizard.GetPage(m_nIndex));
    // Read directly from the list box, as the page object still has the previous choice at this
    // point.
    const int selected = static_cast<int>(::SendDlgItemMessage(m_hWnd, kList, LB_GETCURSEL, 0, 0));
    page.SetSelectedIndex(selected);
    if (selected < 0)
      page.GetSelectedChoice();  // logs that nothing is chosen
    else
      ShowMountingPicture();
  }
  if (message == WM_NOTIFY && lParam) {
    const auto* notice = reinterpret_cast<const NMHDR*>(lParam);
    if (notice->idFrom == static_cast<UINT_PTR>(kSensorTree)) {
      // The built tree stays expanded: every sensor can be seen at once.
      if (notice->code == TVN_ITEMEXPANDING) return m_bTreeBuilt ? TRUE : FALSE;
      // Moving to or from a locked sensor changes whether the tick key has a picture.
      if (notice->code == TVN_SELCHANGED) UpdateTickKey();
    }
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

// ---- The host -----------------------------------------------------------------------------------

int CMachineConfigurationDialogHost::RunPage(CMachineConfigurationWizard& wizard, int index) {
  // The parent is the page opened last, or the host's own parent for the first: with two pages
  // open, the third is a child of the second.
  CWnd* parent = m_open.empty() ? m_pParent : static_cast<CWnd*>(m_open.back());
  CMachineConfigurationPageDialog page(wizard, index, parent);
  // The list holds addresses of dialogs on the stack. They are valid only during DoModal, and
  // since the runs are nested the last entry is this call's own when it returns.
  m_open.push_back(&page);
  const INT_PTR result = page.DoModal();
  m_open.pop_back();
  // A window closed by the program's close-all gives 3; anything else the page ended with.
  if (result == eMCFinished || result == eMCCancelled || result == eMCClosed || result == eMCBack)
    return static_cast<int>(result);
  return eMCClosed;
}

// Hides the sheets without ending them: the modal loops go on and each page still returns its
// result.
void CMachineConfigurationDialogHost::HideAllPages() {
  for (CMachineConfigurationPageDialog* page : m_open)
    if (page->GetDialogSheet().m_hWnd) ::ShowWindow(page->GetDialogSheet().m_hWnd, SW_HIDE);
}

// ---- The summary --------------------------------------------------------------------------------

CMachineConfigurationSummary::CMachineConfigurationSummary(CConfigMenuServices& services, CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_pWizard(std::make_unique<CMachineConfigurationWizard>(services)),
      m_pHost(std::make_unique<CMachineConfigurationDialogHost>(this)) {
  (void)parent;
  // The wizard gets a plain pointer; the summary owns both objects. Without a host the wizard
  // would have nothing to run its pages in.
  m_pWizard->SetPageHost(m_pHost.get());
}

CMachineConfigurationSummary::~CMachineConfigurationSummary() = default;

void CMachineConfigurationSummary::OnAfterInit() {
  if (HFONT font = GetFontSlot(kHeadingFontSlot))
    ::SendDlgItemMessage(m_hWnd, kHeading, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
  m_list.SubclassDlgItem(kList, this);
  m_list.SetColumnSplit(0.5, 10);
  // Refresh has to come before LogSettings, which writes the labels and values Refresh collected.
  Refresh();
  LogSettings("Machine settings before reconfiguration");
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (auto button = keys->GetButton(5)) button->SetCaption("Edit\nMachine", 0);
}

void CMachineConfigurationSummary::SoftkeyReleased(int index) {
  // Only the key captioned in OnAfterInit starts a run; the other keys do nothing here.
  if (index != 5) return;
  m_pWizard->Run();
  // The lines are collected again after each run, however it ended, so that list and log show the
  // settings as they are now.
  Refresh();
  LogSettings("Modified machine settings");
}

// Labels and values are filled even without a list window. They are read in pairs, so there must
// be a value for each label.
void CMachineConfigurationSummary::Refresh() {
  m_pWizard->CollectSummaryLines(&m_labels, &m_values);
  if (!m_list.m_hWnd) return;
  m_list.ResetContent();
  for (size_t i = 0; i < m_labels.size(); ++i) m_list.AddItem(m_labels[i], m_values[i]);
  ::SetDlgItemText(m_hWnd, kNote, "");
}

void CMachineConfigurationSummary::LogSettings(const std::string& heading) {
  // One entry: the heading, then "label: value" lines, each text at most 255 characters.
  std::string text = heading;
  for (size_t i = 0; i < m_labels.size(); ++i)
    text += "\n" + m_labels[i].substr(0, 255) + ": " + m_values[i].substr(0, 255);
  // The text is passed as an argument to "%s" because a machine name may contain a percent sign,
  // which would otherwise be read as a format.
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "%s", text.c_str());
}
