#pragma once
// What the main window asks of the application object (and, through it, of the machine object,
// the settings and the dialogs of other subsystems). The application object implements it and
// hands itself to the main window's constructor; every call comes on the UI thread.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Kelvor/app/MainFrameParts.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/bus/payloads/MachinePositionPayloads.h"
#include "SharedLib/bus/payloads/MessageBoxPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/bus/payloads/StoragePayloads.h"
#include "SharedLib/bus/payloads/SyncPayloads.h"
#include "SharedLib/bus/payloads/SystemTypePayloads.h"
#include "host/win/WinTypes.h"

class CMainFrame;
class CShutdownMainWindow;
class CWnd;
class CWindowTimerService;

namespace USBDataSync {
class CUSBMessage;
}

// The machine facts the main window decides by (a copy of the machine object's flags).
struct CMainFrameMachineFacts {
  bool m_bIsSingleGNSS = false;
  bool m_bIsTotalStationSystem = false;
  bool m_bIsDozerOrGrader = false;
  bool m_bIsExcavatorFamily2 = false;
  bool m_bIsDualGNSS = false;
  bool m_bIsGraderWithMasts = false;
};

// One antenna or mast top: across from the left blade tip, back from the cutting-edge bolts and
// up from them, in metres.
struct CAntennaPoint {
  double m_dAcross = 0;
  double m_dBack = 0;
  double m_dUp = 0;
};

// The configured blade and antenna geometry for the blade/antenna check, read from the settings.
struct CBladeAntennaSettings {
  double m_dBladeWidth = 0;           // BladeWidth
  double m_dBladeWidthTolerance = 0;  // BladeWidthTolerance
  int m_nBoltHole = 1;                // 1, or CurrentBoltHole for a grader with masts
  int m_nMastMountingLocation = 0;    // MastMountingLocation
  // The three antennas' settings of the bolt hole (the centre one always of bolt hole 1); the
  // right and centre "in from blade tip" values are as stored (measured from the right tip).
  double m_dLeftIn = 0, m_dLeftBack = 0, m_dLeftUp = 0;
  double m_dRightIn = 0, m_dRightBack = 0, m_dRightUp = 0;
  double m_dCentreIn = 0, m_dCentreBack = 0, m_dCentreUp = 0;
};

// A receiver configuration record: a type byte and 256 bytes of content.
using CReceiverConfigRecord = std::array<BYTE, 257>;

// The pure operations are the application's own. Those with a default stand for subsystems that
// are not in this build yet: the defaults answer "none" or "no" (a display manager, window, dialog
// or reading that does not exist) and log a line where an operator's action is lost.
class CMainFrameHost {
 public:
  using CConfigurationChangeMessage = CSimpleMessage<EConfigurationChange, unsigned int>;

  virtual ~CMainFrameHost() = default;

  // --- the pieces the main window owns ---
  virtual std::unique_ptr<CMainFrameDisplay> CreateDisplayManager(CMainFrame* frame, CMainFrameSnapshotSaver* saver,
                                                                  int flag);
  // Made once, when the window is created, with the branch, revision and manufacturer texts that
  // snapshots carry.
  virtual std::unique_ptr<CMainFrameSnapshotSaver> CreateScreenSnapshotSaver(CWnd* frame, const std::string& branch,
                                                                             const std::string& revision,
                                                                             const std::string& manufacturer);
  virtual std::unique_ptr<CMainFrameFlashingWindow> CreateFlashingWindow(CWnd* parent, const RECT& rect,
                                                                         int style);
  // Only in keypad-surround mode (the `surround=` switch); null otherwise.
  virtual std::shared_ptr<CMainFrameSurround> CreateKeypadSurround(bool onTop, const std::string& productName);
  virtual std::unique_ptr<CMainFrameDeviceMonitor> CreateDeviceResponseMonitor();
  // The window timers (33054 messages); the program's default is GetProgramWindowTimers().
  virtual CWindowTimerService& GetWindowTimers();

  // --- identity, mode and options ---
  virtual std::string GetProductName() = 0;
  virtual std::string GetManufacturer() = 0;
  virtual bool IsJxoMode() = 0;
  virtual bool IsDemonstrationMode() = 0;
  virtual bool IsOperatorOptionEnabled(int option) = 0;
  virtual CMainFrameMachineFacts GetMachineFacts();
  virtual bool IsBenchingAvailable();
  virtual int GetVerticalGuidanceMethod();

  // --- shutdown, fatal errors, teardown ---
  virtual bool IsShutdownInProgress() = 0;
  virtual void StartShutdown(bool exitAfterShutdown) = 0;
  virtual void MarkFatalError() = 0;
  // Deletes the modules and the information windows (the main window's close).
  virtual void OnMainWindowClose() = 0;
  // The window exists (end of its construction) and is being destroyed (its WM_DESTROY).
  virtual void OnMainWindowCreated(CShutdownMainWindow* window);
  virtual void OnMainWindowDestroyed();
  virtual void DeleteSplashScreenWhenFinished();

  // --- the application's own handlers of the messages the main window passes on ---
  virtual void OnConfigurationChange(const std::shared_ptr<const CConfigurationChangeMessage>& message) = 0;
  virtual void OnSimpleUIEvent(unsigned int event, unsigned int parameter) = 0;
  virtual void OnOptionsChange(unsigned int change) = 0;

  // --- sound ---
  virtual void PlayBeep(int pattern) = 0;
  // The beeper's periodic step (every 500 ms).
  virtual void BeeperTick() = 0;

  // --- windows and dialogs of other subsystems ---
  // The application window is the top entry of the window stack.
  virtual bool IsApplicationWindowOnTop();
  virtual bool ConfigMenuExists();
  virtual bool IsConfigMenuTopWindow();
  virtual bool IsConfigMenuBusy();
  virtual void CancelConfigMenu();
  virtual void FocusConfigMenu();
  virtual void RefreshConfigMenu();
  // Opens the configuration menu modally.
  virtual void RunConfigMenu();
  // The operator options list reads its stored form again; nothing without a set-up menu.
  virtual void ReloadOperatorOptions();
  // The main window's display area in its second mode or its normal one, and the mode it is in
  // (dialogs that take the screen switch it; none without a main window).
  virtual void FitChildControlToClient(bool secondMode);
  virtual bool IsChildControlInSecondMode();
  virtual void RunSettingsEditor();
  virtual void RunDirectionSelectionDialog();
  virtual void RunSonicTracerConnectionsDialog();
  // The storage-card message box; the button pressed.
  virtual int ShowStorageCardMessageBox(const std::string& title, const std::string& text,
                                        const std::string& whatToDo);
  // The storage-card-door box (modal until CloseCardDoorBox).
  virtual void RunCardDoorBox();
  virtual void CloseCardDoorBox();
  // The buzzer or options configuration dialog, when it is the active part of the top window.
  virtual void UpdateDialogsAfterSnapCompression();
  // The remote keypad tool, when one is connected.
  virtual bool HasRemoteKeypadTool();
  virtual void SendToRemoteKeypadTool(const std::string& text);
  // Alt is opening the configuration menu.
  virtual void TellRemoteKeypadConfigMenuOpening();
  // Training mode: true when the key drives the simulated machine and is taken by it; the others
  // go on to the run screen.
  virtual bool TakeTrainingKey(UINT key);
  virtual void OnStorageCardInserted();

  // A string resource after the brand's text substitution.
  virtual std::string LoadBrandedString(UINT id);

  // --- settings and design ---
  virtual void RebuildRegistrySections() = 0;
  virtual void NotifySettingsChanged(int reason) = 0;
  virtual void DeselectDesign(int reason);
  // The settings below have default implementations over the program's registry object
  // (GetRegistry()); without one they read as nothing and store nothing.
  // The setting `Model` of the navigation settings.
  virtual int GetNavigationModel();
  virtual void StoreDisplayIntensity(BYTE level);
  virtual std::string GetDesignFolderName();
  // Reads a receiver application file into its records; false when it cannot be read.
  virtual bool ReadReceiverConfigFile(const std::string& path, std::vector<CReceiverConfigRecord>* records);
  // The stored `CSIBConfigurationRecords`.
  virtual std::vector<CReceiverConfigRecord> GetStoredCoordinateSystemRecords();
  virtual void StoreCoordinateSystemRecords(const std::vector<CReceiverConfigRecord>& records);
  virtual void PublishReceiverSettingsChanged();
  // The blade and antenna settings of the machine's bolt hole (1, or `CurrentBoltHole` for a
  // grader with masts); false when that bolt hole is not one of 1 to 7.
  virtual bool GetBladeAntennaSettings(bool graderWithMasts, CBladeAntennaSettings* settings);
  // The newest machine position kept for the user interface when it is no older than maxAgeMs and
  // of high accuracy: its measured antenna separation and that separation's deviation (1e308:
  // no value). False otherwise.
  virtual bool GetRecentHighAccuracySeparation(DWORD maxAgeMs, double* measured, double* deviation);
  virtual bool IsLatestPositionStatusHighAccuracy();

  // --- what the main window reads of payloads whose classes belong to other subsystems ---
  virtual bool IsHighAccuracy(const CMachinePositionStatus& status);
  virtual LONG GetStorageEventCode(const CRemovableStorageDeviceEvent& event);
  // The USB transfer message is about the current transfer and says the drive was removed early.
  virtual bool IsUsbDriveRemovedDuringTransfer(const USBDataSync::CUSBMessage& message);
  virtual UINT GetFlashingMessageId(const CQM_FlashingMessageData& data);
  virtual std::string GetFlashingMessageText(const CQM_FlashingMessageData& data);
  virtual void ChangeSystemType(const std::shared_ptr<const CSetSystemType>& message) = 0;

  // --- message publish counters ---
  virtual void EnsureMessageCounters();
  virtual void DeleteMessageCounters();
  virtual void ResizeMessageCounterRings(size_t entries);
  // The concatenated report of every message publish counter.
  virtual std::string GetMessageCounterReport();
};
