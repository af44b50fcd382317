#include "Kelvor/wizard/MachineConfigurationDialogs.h"

#include <algorithm>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "host/controls/Controls.h"
#include "host/dialog/DialogManager.h"

namespace {

constexpr int kHeadingFontSlot = 10;
constexpr int kBackKey = 4;
constexpr int kForwardKey = 5;

std::string ItemText(int state, const std::string& text) {
  // Ticked, not ticked and locked (fitted, cannot be changed).
  const char* mark = state == CMC_FixedSensorsDialog::eLocked   ? "[#] "
                     : state == CMC_FixedSensorsDialog::eTicked ? "[X] "
                                                                : "[  ] ";
  return mark + text;
}

std::string DialogText(HWND dialog, int id) {
  char text[256] = {};
  ::GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

void Show(HWND dialog, int id, bool shown) {
  if (HWND item = ::GetDlgItem(dialog, id)) ::ShowWindow(item, shown ? SW_SHOW : SW_HIDE);
}

}  // namespace

// ---- One page -----------------------------------------------------------------------------------

CMachineConfigurationPageDialog::CMachineConfigurationPageDialog(CMachineConfigurationWizard& wizard, int index,
                                                                 CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent), m_wizard(wizard), m_nIndex(index) {}

void CMachineConfigurationPageDialog::OnAfterInit() {
  if (HFONT font = GetFontSlot(kHeadingFontSlot))
    ::SendDlgItemMessage(m_hWnd, kHeading, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
  m_wizard.GetPage(m_nIndex).InitialisePage();
  ShowPage();
  if (m_nIndex != 0) SetSoftkey(kBackKey, "Back", 0);
  if (m_nIndex == kFinishPageIndex)
    SetSoftkey(kForwardKey, "Finish", 0);
  else
    UpdateForwardKey();
}

void CMachineConfigurationPageDialog::SetSoftkey(int index, const std::string& caption, UINT bitmap) {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  std::shared_ptr<CQM_SoftkeyButton> button = keys ? keys->GetButton(index) : nullptr;
  if (!button) return;
  button->DeleteBitmaps();
  if (bitmap) button->SetBitmapId(bitmap);
  button->SetCaption(caption, 0);
  if (button->m_hWnd) ::InvalidateRect(button->m_hWnd, nullptr, FALSE);
}

void CMachineConfigurationPageDialog::UpdateForwardKey() {
  if (m_nIndex == kFinishPageIndex) return;
  CMC_PageBase& page = m_wizard.GetPage(m_nIndex);
  bool shown = true;
  if (page.GetKind() == EMC_PageKind::eName || page.GetKind() == EMC_PageKind::eRangeLimit) {
    const std::string text = DialogText(m_hWnd, kEdit);
    shown = text.find_first_not_of(' ') != std::string::npos;
  }
  if (page.GetKind() == EMC_PageKind::eFixedSensors) shown = static_cast<CMC_FixedSensorsDialog&>(page).IsValid();
  // The program has no arrow pictures: the forward key says what it does.
  SetSoftkey(kForwardKey, shown ? "Next" : "", 0);
}

void CMachineConfigurationPageDialog::ShowPage() {
  CMC_PageBase& page = m_wizard.GetPage(m_nIndex);
  const EMC_PageKind kind = page.GetKind();
  const std::string title = page.GetTitle();
  ::SetWindowText(m_hWnd, (kind == EMC_PageKind::eFinish ? std::string("Machine Settings - Finished")
                                                         : "Machine Settings - " + title)
                              .c_str());
  if (GetDialogSheet().m_hWnd) ::SetWindowText(GetDialogSheet().m_hWnd, ("Machine Settings - " + title).c_str());
  ::SetDlgItemText(m_hWnd, kHeading, title.c_str());
  const bool list =
      kind == EMC_PageKind::eList || kind == EMC_PageKind::eMounting || kind == EMC_PageKind::eFixedSensors;
  const bool edit = kind == EMC_PageKind::eName || kind == EMC_PageKind::eRangeLimit;
  Show(m_hWnd, kList, list);
  Show(m_hWnd, kEdit, edit);
  Show(m_hWnd, kUnitText, edit);
  Show(m_hWnd, kText, kind == EMC_PageKind::eFinish);
  Show(m_hWnd, kInstruction, kind == EMC_PageKind::eMounting);
  HWND listBox = ::GetDlgItem(m_hWnd, kList);
  if (list && listBox) {
    ::SendMessage(listBox, LB_RESETCONTENT, 0, 0);
    if (kind == EMC_PageKind::eFixedSensors) {
      FillSensorList();
    } else {
      auto& choices = static_cast<CMC_EnumBaseDialog&>(page);
      for (const SMC_Choice& choice : choices.GetChoices())
        ::SendMessage(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.m_strText.c_str()));
      ::SendMessage(listBox, LB_SETCURSEL, static_cast<WPARAM>(choices.GetSelectedIndex()), 0);
    }
    ::SetFocus(listBox);
  }
  if (kind == EMC_PageKind::eName) {
    ::SetDlgItemText(m_hWnd, kEdit, static_cast<CMC_MachineNameDialog&>(page).GetText().c_str());
    ::SetDlgItemText(m_hWnd, kUnitText, "Machine Name:");
  }
  if (kind == EMC_PageKind::eRangeLimit) {
    auto& range = static_cast<CMC_ControlsRangeLimitDialog&>(page);
    ::SetDlgItemText(m_hWnd, kEdit, range.GetText().c_str());
    ::SetDlgItemText(m_hWnd, kUnitText, range.GetUnitText().c_str());
    SetSoftkey(1, "Default", 0);
  }
  if (edit) {
    HWND editBox = ::GetDlgItem(m_hWnd, kEdit);
    ::SetFocus(editBox);
    ::SendMessage(editBox, EM_SETSEL, 0x7FFF, 0x7FFF);
  }
  if (kind == EMC_PageKind::eFinish) ::SetDlgItemText(m_hWnd, kText, CMC_FinishDialog::Text());
  if (kind == EMC_PageKind::eMounting)
    ::SetDlgItemText(m_hWnd, kInstruction, static_cast<CMC_SensorMountingBase&>(page).GetInstruction().c_str());
  if (kind == EMC_PageKind::eFixedSensors) SetSoftkey(0, "Tick", 0);
  ::SetDlgItemText(m_hWnd, kNote, page.GetNote().c_str());
}

void CMachineConfigurationPageDialog::FillSensorList() {
  auto& sensors = static_cast<CMC_FixedSensorsDialog&>(m_wizard.GetPage(m_nIndex));
  HWND listBox = ::GetDlgItem(m_hWnd, kList);
  const int selected = static_cast<int>(::SendMessage(listBox, LB_GETCURSEL, 0, 0));
  ::SendMessage(listBox, LB_RESETCONTENT, 0, 0);
  m_sensorItems.clear();
  for (int item = 0; item < CMC_FixedSensorsDialog::eItemCount; ++item) {
    const int state = sensors.GetState(item);
    if (state == CMC_FixedSensorsDialog::eNotOffered) continue;
    // Blade on ground sits under mainfall.
    const std::string text =
        (item == CMC_FixedSensorsDialog::eBladeOnGround ? "      " : "") + ItemText(state, sensors.ItemText(item));
    ::SendMessage(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    m_sensorItems.push_back(item);
  }
  ::SendMessage(listBox, LB_SETCURSEL, static_cast<WPARAM>(std::max(selected, 0)), 0);
  ::SetDlgItemText(m_hWnd, kNote, sensors.GetNote().c_str());
}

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

void CMachineConfigurationPageDialog::OnOK() {
  if (m_bHandling) return;
  ReadControls();
  CMC_PageBase& page = m_wizard.GetPage(m_nIndex);
  if (m_nIndex != kFinishPageIndex && !page.MayGoOn()) {
    ::SetDlgItemText(m_hWnd, kNote, page.GetNote().c_str());
    return;
  }
  const int result = m_wizard.Next();
  if (result == eMCBack) return;  // the next page came back: this one stays as it was
  GetDialogSheet().EndDialog(result);
}

void CMachineConfigurationPageDialog::OnCancel() {
  if (m_bHandling) return;
  m_bHandling = true;
  ReadControls();
  const bool leave = m_wizard.Cancel();
  m_bHandling = false;
  if (leave) GetDialogSheet().EndDialog(eMCCancelled);
}

void CMachineConfigurationPageDialog::SoftkeyReleased(int index) {
  if (m_bHandling) return;
  CMC_PageBase& page = m_wizard.GetPage(m_nIndex);
  if (index == kBackKey) {
    // On the first page shown Back ends the run (the wizard restores its record).
    ReadControls();
    GetDialogSheet().EndDialog(m_wizard.Back());
    return;
  }
  if (index == kForwardKey) {
    OnOK();
    return;
  }
  if (index == 0 && page.GetKind() == EMC_PageKind::eFixedSensors) {
    const int row = static_cast<int>(::SendDlgItemMessage(m_hWnd, kList, LB_GETCURSEL, 0, 0));
    if (row >= 0 && row < static_cast<int>(m_sensorItems.size()))
      static_cast<CMC_FixedSensorsDialog&>(page).Toggle(m_sensorItems[row]);
    FillSensorList();
    UpdateForwardKey();
  }
  if (index == 1 && page.GetKind() == EMC_PageKind::eRangeLimit) {
    auto& range = static_cast<CMC_ControlsRangeLimitDialog&>(page);
    range.ShowDefault();
    ::SetDlgItemText(m_hWnd, kEdit, range.GetText().c_str());
    UpdateForwardKey();
  }
}

LRESULT CMachineConfigurationPageDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == kEdit && HIWORD(wParam) == EN_CHANGE) UpdateForwardKey();
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

// ---- The host -----------------------------------------------------------------------------------

int CMachineConfigurationDialogHost::RunPage(CMachineConfigurationWizard& wizard, int index) {
  CWnd* parent = m_open.empty() ? m_pParent : static_cast<CWnd*>(m_open.back());
  CMachineConfigurationPageDialog page(wizard, index, parent);
  m_open.push_back(&page);
  const INT_PTR result = page.DoModal();
  m_open.pop_back();
  // A window closed by the program's close-all gives 3; anything else the page ended with.
  if (result == eMCFinished || result == eMCCancelled || result == eMCClosed || result == eMCBack)
    return static_cast<int>(result);
  return eMCClosed;
}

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
  m_pWizard->SetPageHost(m_pHost.get());
}

CMachineConfigurationSummary::~CMachineConfigurationSummary() = default;

void CMachineConfigurationSummary::OnAfterInit() {
  if (HFONT font = GetFontSlot(kHeadingFontSlot))
    ::SendDlgItemMessage(m_hWnd, kHeading, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
  m_list.SubclassDlgItem(kList, this);
  m_list.SetColumnSplit(0.5, 10);
  Refresh();
  LogSettings("Machine settings before reconfiguration");
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (auto button = keys->GetButton(5)) button->SetCaption("Edit\nMachine", 0);
}

void CMachineConfigurationSummary::SoftkeyReleased(int index) {
  if (index != 5) return;
  m_pWizard->Run();
  Refresh();
  LogSettings("Modified machine settings");
}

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
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "%s", text.c_str());
}
