#pragma once
// "Edit Registry Settings": the developer's browser and editor of every value of the program's
// registry sections. The list walks the key tree; the edits show the selected value with its
// range and type; "Default" sets a value back to its default and "Restore\nDefaults" restores the
// whole registry (keeping the machine type and the machine configuration). Changes go to copies
// and are written, in the order made, only by Enter, which then offers to shut down so that they
// take effect. Esc and a forced close write nothing. UI thread only.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/dialogs/service/RegistryTree.h"
#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"

class CRegistry;
namespace store {
class CAppSettings;
}

namespace service {

// What the editor asks of the application (each may be empty).
struct SRegistryEditorServices {
  std::function<void()> m_beginReconfiguration;
  std::function<void()> m_reloadMachineConfiguration;
  std::function<void()> m_recreateThreadedModules;
  std::function<void()> m_requestShutdown;
  std::function<void()> m_backupRegistry;
};

class CEditRegistrySettingsDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 31;
  static constexpr int kList = 131;
  static constexpr int kEditX = 117;
  static constexpr int kEditValue = 118;
  static constexpr int kEditZ = 119;
  static constexpr int kValueLabel = 281;
  static constexpr int kInfo = 151;
  static constexpr int kParentKey = 0;
  static constexpr int kSubkeyKey = 1;
  static constexpr int kDefaultKey = 2;
  static constexpr int kRestoreKey = 3;

  CEditRegistrySettingsDialog(CWnd* parent, CRegistry& registry, SRegistryEditorServices services);
  ~CEditRegistrySettingsDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnShutdown() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyPressed(int index) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The branch shown and the rows' full names.
  const CRegistryBranch* GetCurrentBranch() const { return m_stack.empty() ? nullptr : m_stack.back(); }
  std::vector<std::string> GetRows() const;
  // The texts as the list shows them (long names cut to their end).
  std::vector<std::string> GetShownRows() const;
  const std::vector<CRegistryEntry*>& GetModified() const { return m_modified; }
  // Selects the row whose text is the given one; false when there is none.
  bool SelectRow(const std::string& text);
  // Commits the edit as the focus leaving it to the list would.
  bool CommitEdit(bool* stored = nullptr);
  void RestoreDefaults();

 private:
  enum class EAction { eNone, eParent, eSubkey, eDefault, eRestore };
  bool Fill();
  void OnSelectionChange();
  void ShowValue(const CRegistryEntry& entry);
  void SetKey(int index, EAction action, const char* caption);
  void MarkModified(CRegistryEntry* entry);
  void Up();
  void Down();
  void Default();
  std::string EditText(int id) const;

  CRegistry& m_registry;
  SRegistryEditorServices m_services;
  std::unique_ptr<CRegistryBranch> m_pRoot;
  std::vector<CRegistryBranch*> m_stack;
  std::vector<CRegistryEntry*> m_modified;
  std::array<EAction, 6> m_actions{};
  CRegistryItem* m_pSelected = nullptr;
  bool m_bEditTouched = false;
  bool m_bEditPending = true;
  bool m_bInBox = false;
  CListBox m_list;
  CQM_Edit m_edits[3];
};

// Every key of the settings store back to its default, in one change set (one revision).
void RestoreStoreDefaults(store::CAppSettings& settings);

// Runs the editor modally over the application's registry (Alt+F6).
void RunRegistrySettingsEditor(CWnd* parent, SRegistryEditorServices services);

}  // namespace service
