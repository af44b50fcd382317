/*
 * Two kinds of yes/no switch dialog are implemented here. The production reporting dialog handles
 * its list box itself: it remembers the state read at opening, compares the selection with it on
 * OK or Esc, and writes and announces only a difference. The store-key switches hand that work to
 * a list-box entry, which reads and writes through SStoreIntPolicy, and to a CSwitchChanged object
 * that publishes two changes, the switch's own first.
 */
#include "Kelvor/dialogs/setup/FeatureSwitchDialogs.h"

#include <utility>
#include <vector>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/ui/MessageBox.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"

namespace setup {

namespace {

constexpr UINT kAbandonTitle = 20102;
constexpr UINT kAbandonText = 20103;
constexpr UINT kAbandonWhatToDo = 20104;
constexpr int kYesIndex = 0;
constexpr int kNoIndex = 1;

CKelvorRegKey* ProductionKey() {
  CRegistry* registry = GetRegistry();
  return registry ? registry->GetProductionRegKey() : nullptr;
}

// The change, then the guidance settings change, once a changed value is stored.
class CSwitchChanged : public UI::CSomethingChanged {
 public:
  explicit CSwitchChanged(int change) : m_nChange(change) {}
  void Changed() override {
    PublishConfigurationChange(m_nChange, 0);
    PublishConfigurationChange(CStoreKeySwitchDialog::kGuidanceSettingsChange, 0);
  }

 private:
  int m_nChange;
};

std::string Text(UINT id) {
  CString text;
  text.LoadString(id);
  return std::string(text);
}

}  // namespace

CProductionReportingDialog::CProductionReportingDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter(kDialogId, parent) {}

void CProductionReportingDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
}

void CProductionReportingDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter::OnAfterInit();
  const CKelvorRegKey* key = ProductionKey();
  // A missing registry key reads as off, so the list then opens on "No".
  m_bStored = key && key->GetBool(regid::Production::ProductionReportingStatus);
  // Rows must be added in this order, since kYesIndex and kNoIndex are used as row positions.
  m_list.AddString(Text(kYesText).c_str());
  m_list.AddString(Text(kNoText).c_str());
  m_list.SetCurSel(m_bStored ? kYesIndex : kNoIndex);
  m_list.SetFocus();
}

// No selection gives -1 and counts as unchanged. With a stored true, row 1 gives false, which
// differs, so it is a change.
bool CProductionReportingDialog::IsChanged() const {
  const int selection = m_list.GetCurSel();
  return selection >= 0 && (selection == kYesIndex) != m_bStored;
}

void CProductionReportingDialog::OnOK() {
  if (IsChanged()) {
    if (const CKelvorRegKey* key = ProductionKey()) {
      // The value is stored before the announcement, so a listener that re-reads it sees the new
      // state. Without a key the choice is dropped and the dialog still closes.
      key->SetBool(regid::Production::ProductionReportingStatus, m_list.GetCurSel() == kYesIndex, eLogIfChanged);
      PublishConfigurationChange(kChange, 0);
    }
  }
  CWindowsMessageHandlerAdapter::OnOK();
}

void CProductionReportingDialog::OnCancel() {
  if (IsChanged() && ShowMessageBox(kAbandonTitle, kAbandonText, kAbandonWhatToDo) != IDOK) return;
  CWindowsMessageHandlerAdapter::OnCancel();
}

bool SStoreIntPolicy::Read(void*, const std::string& key, int* value) {
  *value = ReadStoreInt(key);
  return true;
}

void SStoreIntPolicy::Write(void*, const std::string& key, int value) { WriteStoreInt(key, value); }

CStoreKeySwitchDialog::CStoreKeySwitchDialog(const std::string& key, int change)
    : CStandaloneDialog(kDialogId, std::make_shared<CSwitchChanged>(change)) {
  // Each row carries the number to store: "Yes" is 1 and "No" is 0.
  auto list = std::make_unique<CStoreKeyListEntry>(
      kList, std::vector<std::pair<UINT, int>>{{kYesText, 1}, {kNoText, 0}}, nullptr, key);
  // The raw pointer is taken before the move empties the unique_ptr; the entry itself stays at the
  // same address.
  m_pList = list.get();
  AddEntry(std::move(list));
}

namespace CabRotationSupportDialog {

void CCabRotationSupportDialog::OnAfterInit() {
  CStoreKeySwitchDialog::OnAfterInit();
  // The page's own caption: the sheet takes it once the page has initialised.
  const std::string caption = Text(kCaption);
  SetWindowText(caption.c_str());
  SetDlgItemText(kGroup, caption.c_str());
}

}  // namespace CabRotationSupportDialog

}  // namespace setup
