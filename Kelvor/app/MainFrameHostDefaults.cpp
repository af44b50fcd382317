// The main window's view of subsystems that are not in this build yet: each answers "none" or
// "no", and an operator's action that goes nowhere is logged.

#include "Kelvor/app/CommandLineInfo.h"
#include "Kelvor/app/FlashingWindowAdapter.h"
#include "Kelvor/app/KelvorApp.h"
#include "Kelvor/app/MainFrame.h"
#include "Kelvor/app/MainFrameHost.h"
#include "Kelvor/dialogs/sensors/DirectionSelectionDialog.h"
#include "Kelvor/dialogs/service/EditRegistrySettingsDialog.h"
#include "Kelvor/dialogs/setup/ZB655ConnectionsDialog.h"
#include "Kelvor/position/AppFile.h"
#include "Kelvor/runscreen/DisplayManager.h"
#include "Kelvor/sync/USBSyncDialogs.h"
#include "NavigationEngineLib/surface/GridOutline.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/FlashingMessageData.h"
#include "SharedLib/ui/KeypadSurround.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/WindowTimer.h"
#include "ShellLib/LatestMessageStore.h"

namespace {

void LogNotBuilt(const char* what) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning, "%s is not in this build yet", what);
}

// The bezel's outline: the design files' DTM boundary over the key map.
std::vector<std::vector<SurroundOutlineVertex>> TraceSurroundOutline(int width, int height,
                                                                     const std::vector<uint8_t>& set) {
  std::vector<std::vector<SurroundOutlineVertex>> outlines;
  // Tested before the casts to unsigned below: a width of -1 would turn into 4294967295 columns.
  if (width <= 0 || height <= 0) return outlines;
  for (const auto& traced : TraceGridOutlines(static_cast<uint32_t>(width), static_cast<uint32_t>(height), set)) {
    // Each traced outline gets its own list. The reference stays good because nothing more is
    // added to outlines until this one is filled.
    std::vector<SurroundOutlineVertex>& outline = outlines.emplace_back();
    for (const auto& [x, y] : traced) outline.push_back(SurroundOutlineVertex{x, y});
  }
  return outlines;
}

// The keypad surround of the command line's "surround=" pictures, holding the main window.
class CKeypadSurroundPart : public CMainFrameSurround {
 public:
  // The tracer is handed over as a function, so the surround can ask for an outline without
  // knowing where the tracing is done.
  CKeypadSurroundPart(bool onTop, const std::string& caption)
      : m_surround(GetKeypadSurroundName(), onTop, TraceSurroundOutline) {
    // The call returns 0 on success and an error code otherwise. A failure is only logged and the
    // object lives on without a window, which is why the methods below test the handle before
    // using it.
    if (const DWORD error = m_surround.CreateSurroundWindow(caption.c_str())) {
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "Keypad surround: window not created, error %d",
                         static_cast<int>(error));
    }
  }
  HWND GetHwnd() const override { return m_surround.GetHwnd(); }
  // The surround must know the main window before it can place it. The position is the surround's
  // own top left corner in screen coordinates; without a surround window the rectangle stays zero
  // and the main window goes to 0, 0.
  void SetFrameWindow(HWND frame) override {
    m_surround.SetMainWindow(frame);
    RECT rect{};
    if (GetHwnd()) ::GetWindowRect(GetHwnd(), &rect);
    m_surround.PlaceMainWindow(rect.left, rect.top);
  }
  void Show(bool show) override {
    if (show) {
      m_surround.ShowSurround();
    } else if (GetHwnd()) {
      ::ShowWindow(GetHwnd(), SW_HIDE);
    }
  }

 private:
  CKeypadSurround m_surround;
};

}  // namespace

// The run screen with the services' defaults (a main window without its program, as its own
// tests make it): the facts as the settings give them, and dialogs without an owner.
std::unique_ptr<CMainFrameDisplay> CMainFrameHost::CreateDisplayManager(CMainFrame* frame, CMainFrameSnapshotSaver*,
                                                                        int flag) {
  // Any non-zero flag counts as true. The status bar and windows are created before their sizes
  // are updated, and both steps are done before the caller receives the display. The snapshot
  // saver is not used here.
  auto display = std::make_unique<CDisplayManager>(frame, nullptr, flag != 0);
  display->CreateStatusBarAndWindows();
  display->UpdateWindowSizes();
  return display;
}
std::unique_ptr<CMainFrameSnapshotSaver> CMainFrameHost::CreateScreenSnapshotSaver(CWnd*, const std::string&,
                                                                                   const std::string&,
                                                                                   const std::string&) {
  // The caller must accept a null saver, just as it must accept a null device monitor below.
  return nullptr;
}
std::unique_ptr<CMainFrameFlashingWindow> CMainFrameHost::CreateFlashingWindow(CWnd* parent, const RECT& rect,
                                                                               int style) {
  return std::make_unique<CFlashingWindowAdapter>(parent, rect, style);
}
std::shared_ptr<CMainFrameSurround> CMainFrameHost::CreateKeypadSurround(bool onTop, const std::string& productName) {
  return std::make_shared<CKeypadSurroundPart>(onTop, productName);
}
std::unique_ptr<CMainFrameDeviceMonitor> CMainFrameHost::CreateDeviceResponseMonitor() { return nullptr; }
// Returns a reference to the program's shared timers, so the main window must not delete them.
CWindowTimerService& CMainFrameHost::GetWindowTimers() { return GetProgramWindowTimers(); }

// Each flag keeps its initial false, so the machine counts as none of the kinds, neither single
// nor dual GNSS for example.
CMainFrameMachineFacts CMainFrameHost::GetMachineFacts() { return {}; }
bool CMainFrameHost::IsBenchingAvailable() { return false; }
int CMainFrameHost::GetVerticalGuidanceMethod() { return 0; }
void CMainFrameHost::DeleteSplashScreenWhenFinished() {}
void CMainFrameHost::OnMainWindowCreated(CShutdownMainWindow*) {}
void CMainFrameHost::OnMainWindowDestroyed() {}

// Without a window stack the run screen is all there is.
bool CMainFrameHost::IsApplicationWindowOnTop() { return true; }
// The three answers have to agree: a menu that does not exist can be neither on top nor busy. An
// override of one normally needs the others as well.
bool CMainFrameHost::ConfigMenuExists() { return false; }
bool CMainFrameHost::IsConfigMenuTopWindow() { return false; }
bool CMainFrameHost::IsConfigMenuBusy() { return false; }
void CMainFrameHost::CancelConfigMenu() {}
void CMainFrameHost::FocusConfigMenu() {}
void CMainFrameHost::RefreshConfigMenu() {}
// Returns at once instead of running modally, so the caller carries on as if the menu had been
// closed again.
void CMainFrameHost::RunConfigMenu() { LogNotBuilt("The configuration menu"); }
void CMainFrameHost::ReloadOperatorOptions() {}
void CMainFrameHost::FitChildControlToClient(bool) {}
// Matches the empty method above: a request for the second mode changes nothing, so the mode
// reported stays the normal one.
bool CMainFrameHost::IsChildControlInSecondMode() { return false; }
// Connects the registry editor to the application through four callbacks. Each looks the
// application up when it is called instead of keeping a pointer from now, and does nothing if
// there is none. The shutdown callback passes false, so it does not ask for an exit after the
// shutdown.
void CMainFrameHost::RunSettingsEditor() {
  service::SRegistryEditorServices services;
  services.m_beginReconfiguration = [] {
    if (CKelvorApp* app = GetKelvorApp()) app->BeginReconfiguration(2355, 0);
  };
  services.m_reloadMachineConfiguration = [] {
    if (CKelvorApp* app = GetKelvorApp()) app->ReloadMachineConfiguration(true, 1);
  };
  services.m_recreateThreadedModules = [] {
    if (CKelvorApp* app = GetKelvorApp()) app->RecreateThreadedModules();
  };
  services.m_requestShutdown = [] {
    if (CKelvorApp* app = GetKelvorApp()) app->StartShutdown(false);
  };
  service::RunRegistrySettingsEditor(nullptr, std::move(services));
}
// The program's own question when the travel direction is unknown: the operator answers it with
// the dialog's forward or reverse key (a direction dialog already open takes the answer instead).
void CMainFrameHost::RunDirectionSelectionDialog() {
  // DoModal holds the caller here until the dialog closes. Its result is not passed on, so the
  // caller cannot learn the answer from this call.
  sensors::CDirectionSelectionDialog dialog(nullptr);
  dialog.DoModal();
}
void CMainFrameHost::RunSonicTracerConnectionsDialog() {
  setup::CZB655ConnectionsDialog dialog(nullptr);
  dialog.DoModal();
}
// The standard box stands in for the storage-card variant, so the operator still sees the text.
int CMainFrameHost::ShowStorageCardMessageBox(const std::string& title, const std::string& text,
                                              const std::string& whatToDo) {
  return ShowMessageBoxStrings(title, text, whatToDo);
}
void CMainFrameHost::RunCardDoorBox() { LogNotBuilt("The storage-card-door box"); }
// There is nothing to close, because RunCardDoorBox above only logs and never leaves a box open.
void CMainFrameHost::CloseCardDoorBox() {}
void CMainFrameHost::UpdateDialogsAfterSnapCompression() {}
bool CMainFrameHost::HasRemoteKeypadTool() { return false; }
void CMainFrameHost::SendToRemoteKeypadTool(const std::string&) {}
void CMainFrameHost::TellRemoteKeypadConfigMenuOpening() {}
bool CMainFrameHost::TakeTrainingKey(UINT) { return false; }
// Only a USB control box starts the sync dialog; on other hardware the insertion passes without
// any action here.
void CMainFrameHost::OnStorageCardInserted() {
  if (USBDataSync::IsUSBControlBox()) USBDataSync::RunUSBSyncDialog();
}

std::string CMainFrameHost::LoadBrandedString(UINT id) { return LoadResourceString(id); }
void CMainFrameHost::DeselectDesign(int) {}
std::string CMainFrameHost::GetDesignFolderName() { return std::string(); }
bool CMainFrameHost::ReadReceiverConfigFile(const std::string& path, std::vector<CReceiverConfigRecord>* records) {
  std::vector<CReceiverConfigurationRecord> read;
  // The file is read into a local list first, so a failed read returns false with the caller's
  // records untouched. A successful read adds to whatever the caller's list already holds.
  if (!CAppFileReader().ReadRecords(path, &read)) return false;
  for (const CReceiverConfigurationRecord& record : read) {
    // AppendStored adds to the end of its vector, so each record needs a fresh one; a shared
    // vector would put the earlier records' bytes in front.
    std::vector<BYTE> stored;
    record.AppendStored(&stored);
    // The new array starts as zeros and the stored form is copied to its front. It has to fit in
    // the 257 bytes: a form of 100 bytes would leave places 100 to 256 zero.
    CReceiverConfigRecord& kept = records->emplace_back();
    std::copy(stored.begin(), stored.end(), kept.begin());
  }
  return true;
}
void CMainFrameHost::PublishReceiverSettingsChanged() {}
// Needs a position within maxAgeMs that has a status of high accuracy and a separation value. Each
// refusal comes before the outputs are written, so on false the caller's variables keep their old
// contents. On true only the measured value is usable, and the caller must still test the
// deviation against kNoValue.
bool CMainFrameHost::GetRecentHighAccuracySeparation(DWORD maxAgeMs, double* measured, double* deviation) {
  const std::shared_ptr<const CMachinePosition> position =
      KeepLatestMessage::GetLatest<CMachinePosition>::Get(maxAgeMs);
  if (!position || !position->GetStatus() || !IsHighAccuracy(*position->GetStatus())) return false;
  // Exact comparison is right here, since kNoValue is a marker that is assigned and not the result
  // of a calculation.
  if (position->InterAntennaDistance == kNoValue) return false;
  *measured = position->InterAntennaDistance;
  // The configured separation to compare with belongs to the dimension converters, which are not
  // in this build yet.
  *deviation = kNoValue;
  return true;
}

// Uses the latest status message published by itself, not the status inside the latest position,
// so the two can differ. No status yet counts as not of high accuracy.
bool CMainFrameHost::IsLatestPositionStatusHighAccuracy() {
  const std::shared_ptr<const CMachinePositionStatus> status =
      KeepLatestMessage::GetLatest<CMachinePositionStatus>::Get(0);
  return status && IsHighAccuracy(*status);
}

// Both checks above go through this virtual method, so a host that overrides it changes their
// answers as well.
bool CMainFrameHost::IsHighAccuracy(const CMachinePositionStatus& status) { return status.IsHighAccuracy(); }
LONG CMainFrameHost::GetStorageEventCode(const CRemovableStorageDeviceEvent& event) { return event.m_nKind; }
bool CMainFrameHost::IsUsbDriveRemovedDuringTransfer(const USBDataSync::CUSBMessage&) { return false; }
UINT CMainFrameHost::GetFlashingMessageId(const CQM_FlashingMessageData& data) { return data.GetIdentifier(); }
std::string CMainFrameHost::GetFlashingMessageText(const CQM_FlashingMessageData& data) { return data.GetText(); }

void CMainFrameHost::EnsureMessageCounters() {}
void CMainFrameHost::DeleteMessageCounters() {}
void CMainFrameHost::ResizeMessageCounterRings(size_t) {}
std::string CMainFrameHost::GetMessageCounterReport() { return std::string(); }
