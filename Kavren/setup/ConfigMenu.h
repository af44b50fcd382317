#pragma once
// The paving configuration menu: one modal soft-key dialog with a flat tree of items on four
// pages (Configuration, Installation, Dev, Diagnostics) that soft keys 1, 2, 3 and 6 switch. OK
// runs the highlighted item and shows the page again; Esc closes. The lists depend on the machine
// type, a few settings and manager mode (manager-only items carry a red dot there); the Dev page
// needs manager mode and the developer access code.
//
// The dialogs of this library run from here directly; every other item runs the entry function
// the application registers for it (SetConfigMenuItemAction), so that the menu stays below the
// dialogs it opens. Closing the menu after anything changed in the settings store (Esc always)
// hands the writing of the settings file to the threaded worker. UI thread only.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/threads/ThreadedJob.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "host/mfc/Ctrls.h"

namespace setup {

// What the menu needs of the application; members left empty do nothing (or answer false).
struct SConfigMenuServices {
  std::function<bool()> isManagerMode;
  std::function<bool()> isShuttingDown;
  std::function<void(int pattern)> playBeep;
  std::function<void()> stopForSettingsChange;
  std::function<void()> restartAfterSettingsChange;
  // Stops the modules, loads the file through the settings file's load, restarts them and tells
  // the operator the outcome.
  std::function<void(const std::string& path)> restoreSettingsFile;
};
void SetConfigMenuServices(SConfigMenuServices services);

// The entry function of an item whose dialog is not part of this library; an item without one
// does nothing.
void SetConfigMenuItemAction(int item, std::function<void()> action);
void ClearConfigMenuItemActions();

// True when manager mode is on and Display.Application.EnableDeveloperMenu holds the developer
// access code (the setting Display.Application.DeveloperAccessCode).
bool HasDeveloperAccess();

enum EConfigMenuPage { eConfigurationPage = 0, eInstallationPage = 1, eDevPage = 2, eDiagnosticsPage = 3 };

struct CConfigMenuItem {
  int m_nItem;
  bool m_bManagerOnly;
};

// Writes the whole settings store to the paving settings file.
class CWriteSettingsPersistFile : public CThreadedJob {
 public:
  void Run() const override;
};

class CConfigMenuDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 26;
  static constexpr int kTree = 32, kText = 230;
  static constexpr UINT kRunMenuItem = 0x8114;  // wParam: the item; lParam 1: close afterwards

  CConfigMenuDialog(CWnd* parent, int initialItem);
  ~CConfigMenuDialog() override;

  INT_PTR DoModal() override;
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void ShowPage(int page);
  void ExecuteDialog(int item);
  void RebuildItemLists();
  void ClearItemLists();
  void ResetToFactoryDefaults();

  int GetCurrentPage() const { return m_nPage; }
  const std::vector<CConfigMenuItem>& GetList(int page) const { return m_lists[static_cast<size_t>(page)]; }
  CTreeCtrl& GetTree() { return m_tree; }
  // The caption and text colour last given to a soft key.
  const std::string& GetSoftkeyText(int index) const { return m_softkeyTexts[static_cast<size_t>(index)]; }
  COLORREF GetSoftkeyColour(int index) const { return m_softkeyColours[static_cast<size_t>(index)]; }

  // The menu that is open; null when none.
  static CConfigMenuDialog* GetOpenMenu();

 private:
  void InsertMenuItem(const CConfigMenuItem& item, bool managerMode);
  void BuildDevList();
  void SetSoftkey(int index, const std::string& text, COLORREF colour);
  void CloseMenu(int result);

  CTreeCtrl m_tree;
  int m_nInitialItem;
  int m_nPage = eConfigurationPage;
  std::shared_ptr<CQM_ImageList> m_pImages;
  std::array<std::vector<CConfigMenuItem>, 4> m_lists;
  std::array<std::string, 6> m_softkeyTexts;
  std::array<COLORREF, 6> m_softkeyColours{};
  LONG m_lRevisionAtOpen = 0;
};

// Builds the menu with an item to run at once (0 for none) and runs it modally.
INT_PTR RunConfigMenu(int initialItem);

}  // namespace setup
