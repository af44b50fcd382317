#pragma once
// The "Setup Menu": the modal soft-key dialog from which every set-up, calibration, installation
// and developer function of the grade program is reached. It lists the items of one of three
// pages (Configuration, Installation, Developer; ConfigMenuPages.h), runs the chosen item's
// command (ConfigMenuCommands.h) or menu program (MenuExecutables.h), switches the system type
// from soft key 4 (SystemTypeSwitch.h), and follows configuration changes, storage card and
// dial-up events while it is open. At most one is open. UI thread only.
//
// In manager mode every item carries an image that tells whether operators get it.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/runscreen/ConfigListBox.h"
#include "Kelvor/wizard/ConfigMenuCommands.h"
#include "Kelvor/wizard/ConfigMenuPages.h"
#include "Kelvor/wizard/SystemTypeSwitch.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/ui/ScopedSubscription.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "host/mfc/GdiObject.h"

class CActionMessageWindow;
class CConfigMenuServices;
class COperatorOptions;
class CRemovableStorageDeviceEvent;

class CConfigMenuDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>, private CSystemTypeSwitchHost {
 public:
  static constexpr UINT kDialogId = 33;
  static constexpr int kListControl = 120;
  static constexpr int kVersionText = 5517;
  static constexpr int kOSVersionText = 5519;
  static constexpr UINT kTickBitmap = 380;
  // (command id, close flag): runs the command; with 1 the menu then closes.
  static constexpr UINT kExecuteCommandMessage = 33044;
  // The longest wait for the dial-up link to go down before a menu program runs.
  static constexpr DWORD kDialUpStopWaitMs = 30000;

  enum EPage { eConfigurationPage = 0, eInstallationPage = 1, eDeveloperPage = 2 };

  explicit CConfigMenuDialog(CWnd* parent);
  CConfigMenuDialog(CWnd* parent, CConfigMenuServices& services, COperatorOptions* options);
  ~CConfigMenuDialog() override;

  // A command to run as soon as the menu is up (0: none); set before DoModal.
  void SetInitialCommand(int command) { m_nInitialCommand = command; }
  // IDCANCEL at once while another menu is open.
  INT_PTR DoModal() override;
  static CConfigMenuDialog* GetOpenMenu();
  // A system type's name as soft key 4 shows it: broken into lines at its words.
  static std::string KeyCaption(const std::string& name);

  // Builds both pages for the soft keys and shows the requested one (0, or 67 for
  // Installation); false when the menu has nothing to show.
  bool InitialiseMenu(int requestedPage);
  void ShowPage(int page);
  void RefreshPage();
  void ExecuteDialog(int command);
  int GetPage() const { return m_nPage; }
  // The items of the page shown, as listed.
  const std::vector<SConfigMenuItem>& GetShownItems() const { return m_shownItems; }
  CConfigListBox& GetList() { return m_list; }
  bool IsBusy() const { return m_switch.IsBusy(); }
  bool HasPendingExecutable() const { return m_bExecutablePending; }
  const CSystemTypeSwitch& GetSystemTypeSwitch() const { return m_switch; }
  const std::shared_ptr<CThreadedTimer>& GetSwitchHoldTimer() const { return m_pSwitchHoldTimer; }
  const std::shared_ptr<CThreadedTimer>& GetUpdatingTimer() const { return m_pUpdatingTimer; }

  // CQM_SoftkeyDialog
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void SoftkeyPressed(int index) override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Bus messages, on the UI thread.
  using CMessageInterface::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) override;
  void ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ERASManagerEvent, unsigned int>> payload) override;

  // The menu program of the item: waits for the dial-up link to go down first when the dial-up
  // manager runs, at most kDialUpStopWaitMs.
  void StartMenuExecutable(const std::string& path);

  // Soft key 4's caption and list from the machine as it stands.
  void UpdateSystemTypeSoftkey();

 private:
  class CPressAndHoldTimerMessage;

  SConfigMenuFacts ReadFacts();
  void FindMenuPrograms();
  SConfigMenuOptions PageOptions() const;
  void FillList(const std::vector<SConfigMenuItem>& items);
  void SelectItemByCommand(int command);
  void SetVersionText();
  void SetTitle(const std::string& title);
  void SetSoftkey(int index, const std::string& caption, unsigned int state);
  // A caption line wider than its key is drawn in a smaller size of the key's font (down to
  // kSmallestKeyFontPercent of it), so that the key shows the whole word instead of cutting it.
  void FitSoftkeyFont(CQM_SoftkeyButton& button, int index);
  void RunMenuExecutable();
  // After the program's modules were made again (the run screen with them).
  void RaiseOverRunScreen();
  void ShowTransient(const std::string& text);
  void HideTransient(DWORD minimumMs);

  // CSystemTypeSwitchHost
  int GetCurrentSystemType() override { return m_nCurrentSystemType; }
  std::vector<int> GetSwitchTypes() override { return m_switchTypes; }
  bool DeviceSetDiffers(int systemType) override;
  std::string GetSystemTypeName(int systemType) override;
  void ShowProposal(const std::string& text) override;
  void ShowUpdating() override;
  void HideUpdating() override;
  void StartSwitchHoldTimer() override;
  void StopSwitchHoldTimer() override { m_pSwitchHoldTimer.reset(); }
  void StartUpdatingTimer() override;
  void StopUpdatingTimer() override { m_pUpdatingTimer.reset(); }
  void StartPressAndHoldTimer() override;
  void CancelPressAndHoldTimer() override;
  void ApplySystemType(int systemType) override;
  void RefreshAfterSwitch() override;
  void DiscardKeyInput() override;
  int RunFavouriteModes(int* choice) override;

  CConfigMenuServices& m_services;
  COperatorOptions* m_pOptions;
  CConfigMenuCommands m_commands;
  int m_nInitialCommand = 0;
  CConfigListBox m_list;
  bool m_bSystemTypeChanged = false;
  bool m_bDeveloperMenu = false;
  std::unique_ptr<CImageList> m_pImageList;
  std::vector<std::string> m_menuExecutables;
  std::vector<std::string> m_menuExecutableTexts;
  int m_nPage = eConfigurationPage;
  bool m_bExecutablePending = false;
  std::string m_strPendingExecutable;
  std::unique_ptr<CActionMessageWindow> m_pTransientMessage;
  std::vector<int> m_switchTypes;
  int m_nCurrentSystemType = 0;
  std::shared_ptr<CThreadedTimer> m_pSwitchHoldTimer;
  std::shared_ptr<const CPressAndHoldTimerMessage> m_pPressAndHold;
  std::unique_ptr<CActionMessageWindow> m_pUpdatingMessage;
  std::shared_ptr<CThreadedTimer> m_pUpdatingTimer;
  std::shared_ptr<CThreadedTimer> m_pDialUpWaitTimer;
  CSystemTypeSwitch m_switch{*this};
  int m_nLastConfigurationItem = 0;
  // The keys' own font, and a smaller size of it for each of the four keys that needs one.
  HFONT m_hKeyFont = nullptr;
  std::array<CFont, 4> m_keyFonts;
  int m_nLastInstallationItem = 0;
  std::vector<SConfigMenuItem> m_shownItems;
  CScopedSubscription<CSimpleMessage<EConfigurationChange, unsigned int>> m_configurationChanges;
  CScopedSubscription<CSimpleMessage<ESimpleUIEvent, unsigned int>> m_uiEvents;
  CScopedSubscription<CRemovableStorageDeviceEvent> m_storageEvents;
  CScopedSubscription<CSimpleMessage<ERASManagerEvent, unsigned int>> m_dialUpEvents;
};
