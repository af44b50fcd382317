/*
 * Shows the registry as a tree, one branch at a time, and edits the selected entry in fields below
 * the same dialog's list. m_stack holds the path from the root to the shown branch; Down and Up
 * push and pop it, and Fill lists whatever is on top. Edits go into the entries' copies and are
 * noted in m_modified, and nothing reaches the registry until OnOK writes them back. OnCancel asks
 * before it drops them. RestoreDefaults bypasses this: it deletes the stored keys, rebuilds the
 * registry and the tree, and leaves through OnOK.
 */
#include "Kelvor/dialogs/service/EditRegistrySettingsDialog.h"

#include <algorithm>

#include "Kelvor/dialogs/service/RegistryValueParser.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/controls/TwoColumnListBox.h"
#include "host/controls/Controls.h"
#include "settings/AppSettings.h"
#include "settings/KeyID.h"
#include "settings/RegistryHelpers.h"
#include "settings/access/SettingsExport.h"
#include "settings/registry/Registry.h"
#include "settings/schema/RootSections.h"

namespace service {

namespace {

void Info(const char* text) { WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "%s", text); }

// A service that wasn't supplied is an empty function and is skipped; calling it would throw.
void Call(const std::function<void()>& f) {
  if (f) f();
}

// The values of a key as typed copies, to be written into the key objects a rebuild made.
struct SKeptValues {
  CKelvorRegKey* m_pKey = nullptr;
  std::vector<std::pair<std::string, CRegistryEntry::CCopy>> m_values;
};

// Copies the values out, since the key's entry objects don't survive the rebuild. A null key gives
// an empty result.
SKeptValues Keep(CKelvorRegKey* key) {
  SKeptValues kept;
  if (!key) return kept;
  std::vector<CRegEntryBase*> entries;
  key->AppendEntries(&entries);
  for (CRegEntryBase* entry : entries) {
    const CRegistryEntry copy(entry, entry->GetName() ? entry->GetName() : "");
    // A copy that still holds the variant's first alternative is left out, so PutBack never writes
    // it.
    if (copy.GetCopy().index() != 0) kept.m_values.emplace_back(copy.GetName(), copy.GetCopy());
  }
  return kept;
}

// Matches by name because the entries are new objects. A kept name that the rebuilt key no longer
// has is dropped.
void PutBack(CKelvorRegKey* key, const SKeptValues& kept) {
  if (!key) return;
  std::vector<CRegEntryBase*> entries;
  key->AppendEntries(&entries);
  for (const auto& [name, value] : kept.m_values)
    for (CRegEntryBase* entry : entries)
      if (entry->GetName() && name == entry->GetName()) {
        // The cache still holds the value the deleted key had: written again all the same.
        entry->MarkNotLoaded();
        CRegistryEntry copy(entry, name);
        copy.SetCopy(value);
        copy.WriteBack();
      }
}

}  // namespace

CEditRegistrySettingsDialog::CEditRegistrySettingsDialog(CWnd* parent, CRegistry& registry,
                                                         SRegistryEditorServices services)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_registry(registry),
      m_services(std::move(services)) {
  m_pRoot = std::make_unique<CRegistryBranch>(registry.GetRootRegKey(), std::string(), true);
  // The stack holds plain pointers into the tree that m_pRoot owns. The root stays at the bottom
  // while the user navigates, so Fill and Up can read back() without a test.
  m_stack.push_back(m_pRoot.get());
}

CEditRegistrySettingsDialog::~CEditRegistrySettingsDialog() = default;

void CEditRegistrySettingsDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
  DDX_Control(exchange, kEditX, m_edits[0]);
  DDX_Control(exchange, kEditValue, m_edits[1]);
  DDX_Control(exchange, kEditZ, m_edits[2]);
}

void CEditRegistrySettingsDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  Fill();
  SetKey(kRestoreKey, EAction::eRestore, "Restore\nDefaults");
  Info("Entering Edit Registry Settings Dialog");
}

// The action is recorded even when the button can't be found. For eNone the caption is ignored and
// the button is blanked.
void CEditRegistrySettingsDialog::SetKey(int index, EAction action, const char* caption) {
  m_actions[static_cast<size_t>(index)] = action;
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (std::shared_ptr<CQM_SoftkeyButton> button = keys->GetButton(index))
      button->SetCaption(action == EAction::eNone ? "" : caption, 0);
}

// Returns false before touching the list when the branch has no content, so Down can step back
// with the old rows still on show.
bool CEditRegistrySettingsDialog::Fill() {
  CRegistryBranch* branch = m_stack.back();
  if (!branch->HasContent()) return false;
  m_list.ResetContent();
  m_pSelected = nullptr;
  for (const auto& sub : branch->GetBranches()) {
    if (!sub->HasContent()) continue;
    const int row = m_list.AddString(sub->GetPath().c_str());
    // The row carries its item, and later lookups go through this pointer and not the text, which
    // may be shortened for entries.
    m_list.SetItemDataPtr(row, sub.get());
  }
  std::vector<CRegistryEntry*> entries;
  for (const auto& entry : branch->GetEntries()) entries.push_back(entry.get());
  // By name, in code-unit order (case counts).
  std::stable_sort(entries.begin(), entries.end(),
                   [](const CRegistryEntry* a, const CRegistryEntry* b) { return a->GetName() < b->GetName(); });
  // A name too wide for the list shows its end, as many characters as its start would fit.
  RECT client{};
  ::GetClientRect(m_list.m_hWnd, &client);
  const int width = client.right - client.left - 20;
  for (CRegistryEntry* entry : entries) {
    const std::string& name = entry->GetName();
    const size_t fit = CutTextToWidth(m_list.m_hWnd, name, width).size();
    // If 22 characters of a 30-character name fit, the text starts at position 8 and shows the
    // last 22.
    const std::string shown = fit < name.size() ? name.substr(name.size() - fit) : name;
    const int row = m_list.AddString(shown.c_str());
    m_list.SetItemDataPtr(row, entry);
  }
  if (m_list.GetCount() > 0) {
    m_list.SetCurSel(0);
    // SetCurSel sends no LBN_SELCHANGE, so the handler is called directly to bring the fields and
    // soft keys in line.
    OnSelectionChange();
  } else {
    SetKey(kSubkeyKey, EAction::eNone, "");
  }
  return true;
}

std::vector<std::string> CEditRegistrySettingsDialog::GetShownRows() const {
  std::vector<std::string> rows;
  for (int i = 0; i < m_list.GetCount(); ++i) {
    CString text;
    m_list.GetText(i, text);
    rows.emplace_back(text);
  }
  return rows;
}

// Gives the full names and paths where GetShownRows gives the texts as displayed. SelectRow uses
// the positions as list indexes, which works because Fill gives each row an item.
std::vector<std::string> CEditRegistrySettingsDialog::GetRows() const {
  std::vector<std::string> rows;
  for (int i = 0; i < m_list.GetCount(); ++i) {
    const auto* item = static_cast<const CRegistryItem*>(m_list.GetItemDataPtr(i));
    if (!item) continue;
    rows.push_back(item->IsEntry() ? static_cast<const CRegistryEntry*>(item)->GetName()
                                   : static_cast<const CRegistryBranch*>(item)->GetPath());
  }
  return rows;
}

// Takes the first exact match, case included: the full path for a branch, the full name for an
// entry. Without a match the selection stays.
bool CEditRegistrySettingsDialog::SelectRow(const std::string& text) {
  const std::vector<std::string> rows = GetRows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == text) {
      m_list.SetCurSel(static_cast<int>(i));
      OnSelectionChange();
      return true;
    }
  return false;
}

void CEditRegistrySettingsDialog::OnSelectionChange() {
  const int row = m_list.GetCurSel();
  m_pSelected = row >= 0 ? static_cast<CRegistryItem*>(m_list.GetItemDataPtr(row)) : nullptr;
  const auto show = [&](int id, bool visible) {
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
  };
  if (m_pSelected && m_pSelected->IsEntry()) {
    auto* entry = static_cast<CRegistryEntry*>(m_pSelected);
    // Type code 11 has three parts and uses all three edits; other types use the middle one alone.
    const bool coord = entry->GetTypeCode() == 11;
    for (int id : {kEditValue, kInfo, kValueLabel}) show(id, true);
    show(kEditX, coord);
    show(kEditZ, coord);
    SetKey(kSubkeyKey, EAction::eNone, "");
    SetKey(kDefaultKey, EAction::eDefault, "Default");
    ShowValue(*entry);
    m_list.SetFocus();
  } else {
    for (int id : {kEditX, kEditValue, kEditZ, kInfo, kValueLabel}) show(id, false);
    SetKey(kSubkeyKey, m_pSelected ? EAction::eSubkey : EAction::eNone, "Edit\nSubkey");
    SetKey(kDefaultKey, EAction::eNone, "");
  }
}

void CEditRegistrySettingsDialog::ShowValue(const CRegistryEntry& entry) {
  const std::string text = entry.GetValueText();
  const unsigned classes = entry.GetCharacterClasses();
  if (entry.GetTypeCode() == 11) {
    std::string parts[3];
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
      const size_t tab = text.find('\t', at);
      parts[i] = text.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
      // After the last tab the position moves to the end of the text, where substr gives an empty
      // string. So "1.5", tab, "2" fills the first two parts and leaves the third empty.
      at = tab == std::string::npos ? text.size() : tab + 1;
    }
    for (int i = 0; i < 3; ++i) {
      // Zero classes leave the edit's present character filter in place.
      if (classes) m_edits[i].SetCharacterClasses(classes);
      m_edits[i].SetText(parts[i]);
    }
  } else {
    if (classes) m_edits[1].SetCharacterClasses(classes);
    m_edits[1].SetText(text);
  }
  ::SetDlgItemText(m_hWnd, kInfo, entry.GetInfoText().c_str());
}

std::string CEditRegistrySettingsDialog::EditText(int id) const {
  char text[1024] = {};
  ::GetDlgItemText(m_hWnd, id, text, sizeof text);
  return text;
}

// Keeps each entry once, in the order of first change, so OnOK writes it a single time however
// often it was edited.
void CEditRegistrySettingsDialog::MarkModified(CRegistryEntry* entry) {
  if (std::find(m_modified.begin(), m_modified.end(), entry) == m_modified.end()) m_modified.push_back(entry);
}

// Returns false only when the text is refused. A result that is neither refused nor to be stored
// leaves the entry alone and passes.
bool CEditRegistrySettingsDialog::CommitEdit(bool* stored) {
  if (stored) *stored = false;
  // A caller that passes stored gets the fields parsed even if no edit has been touched since the
  // last commit.
  if (!m_bEditTouched && !stored) return true;
  if (!m_pSelected || !m_pSelected->IsEntry()) return true;
  auto* entry = static_cast<CRegistryEntry*>(m_pSelected);
  const std::string texts[3] = {EditText(kEditX), EditText(kEditValue), EditText(kEditZ)};
  CRegistryEntry::CCopy candidate;
  const EEditResult result = ParseRegistryEdit(*entry, texts, &candidate);
  if (result == EEditResult::eRefused) {
    // A value outside the entry's type or range is refused; nothing is stored. The focus coming
    // back to the list when the box goes commits nothing.
    m_bInBox = true;
    ShowMessageBoxStrings("Parameter Value Error", "Value out of range.", "Press OK to continue.");
    m_edits[1].SetFocus();
    m_edits[1].SetSel(0, -1);
    m_bInBox = false;
    // Set again so that the refused text is checked once more when the focus next leaves the edit.
    m_bEditTouched = true;
    return false;
  }
  if (result == EEditResult::eStore) {
    entry->SetCopy(candidate);
    MarkModified(entry);
    // Shows the value as the entry now formats it, which may differ from what was typed.
    ShowValue(*entry);
    if (stored) *stored = true;
  }
  m_bEditTouched = false;
  return true;
}

// Stays in the branch when it is the root or when the open edit is refused.
void CEditRegistrySettingsDialog::Up() {
  if (m_stack.size() < 2 || !CommitEdit()) return;
  // Taken before the pop, so that the parent's list can select the branch just left instead of the
  // first row Fill picks.
  const std::string left = m_stack.back()->GetPath();
  m_stack.pop_back();
  Fill();
  SelectRow(left);
  if (m_stack.size() < 2) SetKey(kParentKey, EAction::eNone, "");
}

void CEditRegistrySettingsDialog::Down() {
  if (!m_pSelected || m_pSelected->IsEntry()) return;
  // Pushed first because Fill reads the top of the stack; an empty branch is popped again and the
  // view stays as it was.
  m_stack.push_back(static_cast<CRegistryBranch*>(m_pSelected));
  if (!Fill()) {
    m_stack.pop_back();
    return;
  }
  if (m_actions[kParentKey] == EAction::eNone) SetKey(kParentKey, EAction::eParent, "Edit Parent\nKey");
}

void CEditRegistrySettingsDialog::Default() {
  if (!m_pSelected || !m_pSelected->IsEntry()) return;
  auto* entry = static_cast<CRegistryEntry*>(m_pSelected);
  // Changes only the entry's copy. The registry keeps the old value until OnOK, and OnCancel can
  // still drop the default.
  entry->CopyDefault();
  MarkModified(entry);
  ShowValue(*entry);
  // The caret at the end of each edit, so that typing goes on from the default.
  for (CQM_Edit& edit : m_edits) {
    const int length = edit.GetWindowTextLength();
    edit.SetSel(length, length);
  }
  // The fields now show what the entry holds, so any text typed before is gone and there is
  // nothing to commit.
  m_bEditTouched = false;
}

void CEditRegistrySettingsDialog::SoftkeyPressed(int index) {
  // Keeps an index outside 0 to 5 from reaching m_actions.
  if (index < 0 || index > 5) return;
  switch (m_actions[static_cast<size_t>(index)]) {
    case EAction::eParent: Up(); break;
    case EAction::eSubkey: Down(); break;
    case EAction::eDefault: Default(); break;
    case EAction::eRestore: RestoreDefaults(); break;
    case EAction::eNone: break;
  }
}

BOOL CEditRegistrySettingsDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  if (id == kList && code == LBN_SELCHANGE) {
    OnSelectionChange();
    return TRUE;
  }
  if ((id == kEditX || id == kEditValue || id == kEditZ) && code == EN_SETFOCUS) {
    // The two flags live for different times: touched ends with a successful commit, while pending
    // lasts until OnOK has dealt with the edit.
    m_bEditTouched = true;
    m_bEditPending = true;
  }
  // The focus moving from an edit to the list commits the edit.
  if (id == kList && code == LBN_SETFOCUS && m_bEditTouched && !m_bInBox) CommitEdit();
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCommand(wParam, lParam);
}

void CEditRegistrySettingsDialog::OnOK() {
  if (m_bEditPending && m_pSelected && m_pSelected->IsEntry()) {
    const bool ok = CommitEdit();
    m_bEditPending = !ok;
    // A refused value keeps the dialog open, with pending still set for the next OK.
    if (!ok) return;
  }
  bool shutDown = false;
  if (!m_modified.empty()) {
    Info("--- All modified registry entries follow");
    for (CRegistryEntry* entry : m_modified) entry->WriteBack();
    Info("--- End of modified registry entries");
    m_modified.clear();
    shutDown =
        ShowMessageBoxStrings(" ", "Registry settings have been updated.",
                              "The new settings will take effect after you turn the Control Box off and back "
                              "on again.\nPress OK to turn the Control Box off now, or press Esc to continue.") == IDOK;
  }
  // Runs on each accepted OK, also when nothing was modified, and so after a restore too.
  if (m_services.m_backupRegistry)
    m_services.m_backupRegistry();
  else
    BackupKelvorRegistry();
  if (shutDown) {
    Info("Registry changed, shutting down.");
    Call(m_services.m_requestShutdown);
    // The base OnOK isn't reached on this path; ending the dialog is left to the shutdown request.
    return;
  }
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CEditRegistrySettingsDialog::OnCancel() {
  const bool pending = m_bEditPending;
  m_bEditPending = false;
  bool stored = false;
  // Takes text still in the fields into its entry first, so that a change not yet committed also
  // leads to the question below.
  CommitEdit(&stored);
  m_bEditPending = pending;
  if (!m_modified.empty() || stored) {
    if (ShowMessageBoxStrings(" ", "Are you sure you want to abandon all changes?",
                              "Press OK to close without saving changes, or press Esc to cancel.") != IDOK)
      return;
  }
  // The changes exist only in the entries' copies, so forgetting them here leaves the registry as
  // it was.
  m_modified.clear();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

void CEditRegistrySettingsDialog::OnShutdown() {
  // A forced close commits nothing and writes nothing.
  m_bEditPending = false;
  // Cleared so that a focus change while the window closes can't start a commit.
  m_bEditTouched = false;
  m_modified.clear();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnShutdown();
}

void CEditRegistrySettingsDialog::RestoreDefaults() {
  if (ShowMessageBoxStrings(" ", "Are you sure you want to restore all the registry default values?",
                            "This will restore the whole registry to default settings, not just the current "
                            "subkey.\n\nPress OK to continue and reset the registry, or press Esc to cancel.") != IDOK)
    return;
  // The modified list, the rows, the selection and the stack all point into the tree, so they are
  // emptied before m_pRoot frees it. The tree in turn goes before the registry objects it was
  // built on are replaced.
  m_modified.clear();
  m_list.ResetContent();
  m_pSelected = nullptr;
  m_stack.clear();
  m_pRoot.reset();
  Call(m_services.m_beginReconfiguration);
  // The machine type and the machine configuration outlive the restore: the rebuild would
  // otherwise find no machine type to keep.
  const SKeptValues machine = Keep(m_registry.GetMachineRegKey());
  // Both keys must be copied before DeleteAllSubkeys runs below.
  const SKeptValues application = Keep(m_registry.GetMachineApplicationRegKey());
  BYTE machineType = kNoMachineTypeGiven;
  for (const auto& [name, value] : machine.m_values)
    if (name == "MachineType")
      if (const BYTE* type = std::get_if<BYTE>(&value)) machineType = *type;
  std::string path = GetProgramRootKeyPath();
  if (!path.empty() && path.back() == '\\') path.pop_back();
  DeleteAllSubkeys(path, "Persistent");
  m_registry.BuildSections(machineType, true);
  // Written once validation has made the keys again.
  m_registry.ValidateEntries(true);
  // The key is fetched afresh, because the rebuild may have replaced the object that Keep read
  // from.
  PutBack(m_registry.GetMachineRegKey(), machine);
  PutBack(m_registry.GetMachineApplicationRegKey(), application);
  Call(m_services.m_reloadMachineConfiguration);
  // The settings store is reset separately; the registry rebuild above doesn't go through it.
  RestoreStoreDefaults(store::GetAppSettings());
  Call(m_services.m_recreateThreadedModules);
  // Rebuilt for what follows (OK with nothing modified closes the dialog).
  m_pRoot = std::make_unique<CRegistryBranch>(m_registry.GetRootRegKey(), std::string(), true);
  m_stack.push_back(m_pRoot.get());
  // With no edit pending and nothing modified, OnOK skips the commit and the shutdown question,
  // runs the backup and closes the dialog.
  m_bEditPending = false;
  OnOK();
}

// Gathers the defaults of all keys found into a single change set, not one for each key.
void RestoreStoreDefaults(store::CAppSettings& settings) {
  store::CChangeSet changes;
  for (const store::CKeyIDBase& key : settings.FindKeys("*")) key.SetToDefault(&changes);
}

// Without a registry it returns and shows no dialog. Otherwise it returns once the modal dialog
// has closed.
void RunRegistrySettingsEditor(CWnd* parent, SRegistryEditorServices services) {
  CRegistry* registry = GetRegistry();
  if (!registry) return;
  CEditRegistrySettingsDialog dialog(parent, *registry, std::move(services));
  dialog.DoModal();
}

}  // namespace service
