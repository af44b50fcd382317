#pragma once
// The application object as the main window's host: what the main window asks goes to the
// application object, the machine object, the registry object and the program-wide services.
// The device response monitor and the screen describer the window owns are made here; the run
// screen (display manager), the flashing-message windows and the keypad surround come from the
// subsystems that draw them and stay absent until those are in the build.

#include <memory>
#include <string>

#include "Kelvor/app/MainFrameHost.h"

class CBigRedMessageBox;
class CKelvorApp;
class CKelvorSetupMenu;

class CKelvorMainFrameHost final : public CMainFrameHost {
 public:
  void FitChildControlToClient(bool secondMode) override;
  bool IsChildControlInSecondMode() override;
  explicit CKelvorMainFrameHost(CKelvorApp& app);
  ~CKelvorMainFrameHost() override;

  CKelvorApp& GetApp() const { return m_app; }
  // The run screen's information windows; none before the application made them.
  const class CInformationWindowSet* GetRunScreenWindows() const;

  std::unique_ptr<CMainFrameDisplay> CreateDisplayManager(CMainFrame* frame, CMainFrameSnapshotSaver* saver,
                                                          int flag) override;
  std::unique_ptr<CMainFrameSnapshotSaver> CreateScreenSnapshotSaver(CWnd* frame, const std::string& branch,
                                                                     const std::string& revision,
                                                                     const std::string& manufacturer) override;
  std::unique_ptr<CMainFrameDeviceMonitor> CreateDeviceResponseMonitor() override;

  std::string GetProductName() override;
  std::string GetManufacturer() override;
  bool IsJxoMode() override;
  bool IsDemonstrationMode() override;
  bool IsOperatorOptionEnabled(int option) override;
  CMainFrameMachineFacts GetMachineFacts() override;
  bool IsBenchingAvailable() override;
  int GetVerticalGuidanceMethod() override;

  bool IsShutdownInProgress() override;
  bool IsApplicationWindowOnTop() override;
  void StartShutdown(bool exitAfterShutdown) override;
  void MarkFatalError() override;
  void OnMainWindowClose() override;
  void OnMainWindowCreated(CShutdownMainWindow* window) override;
  void OnMainWindowDestroyed() override;
  void DeleteSplashScreenWhenFinished() override;

  void OnConfigurationChange(const std::shared_ptr<const CConfigurationChangeMessage>& message) override;
  void OnSimpleUIEvent(unsigned int event, unsigned int parameter) override;
  void OnOptionsChange(unsigned int change) override;

  void PlayBeep(int pattern) override;
  void BeeperTick() override;

  bool HasRemoteKeypadTool() override;
  void SendToRemoteKeypadTool(const std::string& text) override;
  void TellRemoteKeypadConfigMenuOpening() override;

  bool ConfigMenuExists() override;
  bool IsConfigMenuTopWindow() override;
  bool IsConfigMenuBusy() override;
  void CancelConfigMenu() override;
  void FocusConfigMenu() override;
  void RefreshConfigMenu() override;
  void RunConfigMenu() override;
  // The run screen's shortcut: the menu opens, runs the command and closes again.
  void RunConfigMenuWithCommand(int command);
  void ReloadOperatorOptions() override;

  int ShowStorageCardMessageBox(const std::string& title, const std::string& text,
                                const std::string& whatToDo) override;
  void RunCardDoorBox() override;
  void CloseCardDoorBox() override;

  std::string LoadBrandedString(UINT id) override;
  bool TakeTrainingKey(UINT key) override;

  void EnsureMessageCounters() override;
  void DeleteMessageCounters() override;
  void ResizeMessageCounterRings(size_t entries) override;
  std::string GetMessageCounterReport() override;

  void RebuildRegistrySections() override;
  void NotifySettingsChanged(int reason) override;
  // Publishes an empty design of the kind: the navigation processor unloads its design.
  void DeselectDesign(int kind) override;
  // The name of the loaded design's folder (empty when no design is loaded).
  std::string GetDesignFolderName() override;
  void ChangeSystemType(const std::shared_ptr<const CSetSystemType>& message) override;

 private:
  CKelvorApp& m_app;
  CBigRedMessageBox* m_pCardDoorBox = nullptr;  // while the door box is up
  std::unique_ptr<CKelvorSetupMenu> m_pSetupMenu;
};
