#include "Kavren/setup/ViewOptionsDialog.h"

#include "Kavren/settings/PavingKeys.h"
#include "Kavren/setup/SetupCommon.h"
#include "SharedLib/tables/DisplayTables.h"
#include "SharedLib/ui/entries/IconStatic.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "host/controls/Controls.h"
#include "host/mfc/Dialog.h"
#include "settings/dialog/PublishOnceOnChange.h"

namespace ConfigureViewDialogs {

namespace {

constexpr int kOffImage = 0, kOnImage = 2;
constexpr int kPlanViewChanged = 38, kProfileViewChanged = 39;
using CChange = CSimpleMessage<EConfigurationChange, unsigned int>;

class CViewOptionsSoftkey : public UI::CSoftkeyEntry {
 public:
  explicit CViewOptionsSoftkey(CViewOptions& options) : UI::CSoftkeyEntry(" ", 20281, 0), m_options(options) {}
  void Released(CWnd&) override { m_options.Toggle(); }

 private:
  CViewOptions& m_options;
};

}  // namespace

CViewOptions::CViewOptions(std::vector<CViewOption> options, int changeCode)
    : UI::CEntry(
          std::make_shared<UI::CPublishOnceOnChange<CChange>>(static_cast<EConfigurationChange>(changeCode), 0u)),
      m_options(std::move(options)) {}

CViewOptions::~CViewOptions() = default;

void CViewOptions::DoDataExchange(CDataExchange* exchange) { DDX_Control(exchange, kTree, m_tree); }

void CViewOptions::Initialise(CWnd* dialog) {
  UI::CEntry::Initialise(dialog);
  const UINT strip = MapDisplayResourceId(20280);
  m_images.Load(strip, static_cast<int>(GetDisplayImageWidth(strip, 16)), 1, RGB(255, 255, 255));
  m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  m_pItems = std::make_unique<UI::CTickCrossList>(m_tree);
  for (const CViewOption& option : m_options)
    m_pItems->InsertItem(setup::Text(static_cast<UINT>(option.m_nName)).c_str(), static_cast<DWORD_PTR>(option.m_nName),
                         option.m_key.GetValue() != 0 ? kOnImage : kOffImage, true);
}

void CViewOptions::ShowDescription() {
  if (!m_tree.m_hWnd || !GetDialog()) return;
  HTREEITEM selected = m_tree.GetSelectedItem();
  if (!selected) return;
  const int name = static_cast<int>(m_tree.GetItemData(selected));
  for (const CViewOption& option : m_options)
    if (option.m_nName == name)
      ::SetDlgItemText(GetDialog()->m_hWnd, kDescription,
                       setup::Text(static_cast<UINT>(option.m_nDescription)).c_str());
}

void CViewOptions::Toggle() {
  if (!m_pItems) return;
  HTREEITEM selected = m_tree.GetSelectedItem();
  if (!selected) return;
  m_pItems->SetItemImage(selected, m_pItems->GetItemImage(selected).second == kOffImage ? kOnImage : kOffImage);
  m_bChanged = true;
}

void CViewOptions::Apply() {
  if (!m_pItems) return;
  store::CChangeSet changes;
  for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item)) {
    const auto [data, image] = m_pItems->GetItemImage(item);
    for (const CViewOption& option : m_options)
      if (option.m_nName == static_cast<int>(data)) option.m_key.SetValue(image == kOnImage ? 1 : 0, &changes);
  }
}

CViewOptionsDialog::CViewOptionsDialog(std::vector<CViewOption> options, int changeCode, UINT caption)
    : UI::CStandaloneDialog(kDialogId) {
  AddEntry(std::make_unique<UI::CIconStatic>(20275, std::string()));
  if (caption != 0) AddEntry(std::make_unique<UI::CSetCaption>(caption));
  auto entry = std::make_unique<CViewOptions>(std::move(options), changeCode);
  m_pOptions = entry.get();
  AddEntry(std::move(entry));
  AddSoftkey(std::make_unique<CViewOptionsSoftkey>(*m_pOptions));
  AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
}

void CViewOptionsDialog::OnAfterInit() {
  UI::CStandaloneDialog::OnAfterInit();
  // The first option is highlighted so that the placeholder description never shows.
  CTreeCtrl& tree = m_pOptions->GetTree();
  if (tree.m_hWnd && !tree.GetSelectedItem())
    if (HTREEITEM first = tree.GetRootItem()) tree.SelectItem(first);
  m_pOptions->ShowDescription();
}

LRESULT CViewOptionsDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && static_cast<int>(header->idFrom) == CViewOptions::kTree && header->code == TVN_SELCHANGED)
      m_pOptions->ShowDescription();
  }
  return UI::CStandaloneDialog::WindowProc(message, wParam, lParam);
}

void ShowPlanViewOptions() {
  kavren::CPavingKeys& keys = kavren::GetPavingKeys();
  CViewOptionsDialog dialog({{20276, 20278, keys.PlanViewEnableRotation}, {20277, 20279, keys.PlanViewEnableAutoPan}},
                            kPlanViewChanged, 191);
  dialog.DoModal();
}

void ShowProfileViewOptions() {
  CViewOptionsDialog dialog({{338, 340, kavren::GetPavingKeys().ProfileViewReverseView}}, kProfileViewChanged, 348);
  dialog.DoModal();
}

}  // namespace ConfigureViewDialogs
