#pragma once
// "Diagnostics": every device the machine configuration knows of, with its connection status and
// its application and loader versions, in two sections: the devices the configuration requires,
// then those present but not required. The soft keys open the diagnostics screens that fit the
// machine and "Recheck" asks every device handler to find its device again. One such dialog at a
// time: openers ask IsOpen first. The screen reads only; Recheck is the one thing it sends.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/MultipleColumnListBox.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"

namespace diagnostics {

// The screens the dialog opens that live outside the dialogs (the program registers them); an
// empty one logs that it is not there.
struct SDiagnosticsScreens {
  std::function<void(CWnd* parent)> m_gps;
  std::function<void(CWnd* parent)> m_valves;
  std::function<void(CWnd* parent)> m_compactorSensors;
  std::function<void(CWnd* parent)> m_kwoblSensors;
  // The encoder test of an excavator's boom and stick tables, run each time the dialog opens on
  // an excavator.
  std::function<void(CWnd* parent)> m_encoderTest;
};
void SetDiagnosticsScreens(SDiagnosticsScreens screens);

// Opens the diagnostics dialog modally, unless one is open already (then IDCANCEL at once).
INT_PTR RunDiagnosticsDialog(CWnd* parent);

// The diagnostics screens of this folder that the main dialog opens (modal, destroyed on return).
void RunTotalStationDiagnostics(bool qyj, CWnd* parent);
void RunExcavatorSensorDiagnostics(CWnd* parent);
void RunExcavatorPositionsDiagnostics(CWnd* parent);
void RunArmLengthsDiagnostics(CWnd* parent);
void RunMachineVectorDiagnostics(CWnd* parent);

// A device text as one list column: control characters (tabs among them) dropped.
std::string CleanColumnText(const std::string& text);

using CDiagnosticsMessages =
    MaxRate<CDeviceHandlerConnectionInfo, MaxRate<CSimpleMessage<ESimpleUIEvent, unsigned int>>>;

class CDiagnosticsDialog
    : public UI::CSubscribingDialog<CDiagnosticsMessages, CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 20062;
  static constexpr int kList = 20063;
  static constexpr int kHeaders[4] = {20064, 20067, 20066, 20068};
  static constexpr UINT kRequiredHeader = 5305;
  static constexpr UINT kNotRequiredHeader = 5306;
  // Header rows carry a tag no device has, so that no device's row is ever taken for one.
  static constexpr DWORD_PTR kHeaderTag = 0xFFFFFFFF;
  static constexpr int kNeverListed = 75;
  static constexpr int kUnknownDevice = 95;
  static constexpr int kNeverNotRequired = 84;
  static constexpr int kBucketTiltSensor = 42;
  static constexpr DWORD kRecheckLockoutMs = 3500;
  static constexpr DWORD kRepaintMs = 500;
  static constexpr int kColumnMargin = 5;
  static constexpr unsigned kSensorsChangedEvent = 157;
  static constexpr unsigned kDiagnosticsOpenEvent = 78;
  static constexpr unsigned kRecheckChange = 85;
  static constexpr int kRecheckKey = 5;

  explicit CDiagnosticsDialog(CWnd* parent = nullptr);
  ~CDiagnosticsDialog() override;

  // Whether a diagnostics dialog is open in the process.
  static bool IsOpen();

  void OnBeforeInit() override;
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  void SoftkeyReleased(int index) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) override;
  void ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> event) override;

  CMultipleColumnListBox& GetList() { return m_list; }
  bool IsRecheckPending() const { return m_bRecheckPending; }

 private:
  // The list box: a paint clears the dialog's repaint deadline.
  class CDeviceList : public CMultipleColumnListBox {
   public:
    explicit CDeviceList(CDiagnosticsDialog& owner) : m_owner(owner) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

   private:
    CDiagnosticsDialog& m_owner;
  };

  void SetupSoftkeys();
  void SetSoftkey1();
  void SetKey(int index, UINT textId, int option);
  void RebuildList();
  // The unique-id kinds a 2D blade machine requires for its sensor combination.
  std::set<int> ReadRequiredDevices();
  bool ListsEveryDevice() const;
  // notRequired: a stand-in row of the lower section, appended to it.
  void AddOrUpdate(const CDeviceHandlerConnectionInfo& info, bool notRequired = false);
  int FindRow(DWORD_PTR device) const;
  // The Not Required header's row, else the row count.
  int FindNotRequiredHeader() const;
  int InsertRow(const CDeviceHandlerConnectionInfo& info, int index);
  int InsertHeader(UINT textId, int index);
  void UpdateNotRequired();
  void AfterListChange(int selection);
  void ApplyRepaintDeadline();
  void Recheck();
  void OpenScreen(int index);

  CDeviceList m_list{*this};
  CWnd m_headers[4];
  int m_nSoftkey3Mode = 0;
  int m_nSoftkey1Mode = 0;
  bool m_bValvesAvailable = false;
  bool m_bArmSensors = false;
  bool m_bArmLengths = false;
  bool m_bMachineVectors = false;
  bool m_bRecheckPending = false;
  bool m_bNotRequiredHeaderShown = false;
  bool m_bDevicesMissing = false;
  bool m_bEventPublished = false;
  std::shared_ptr<CThreadedTimer> m_pRecheckTimer;
  std::optional<CDeviceHandlerConnectionInfo> m_deferred;
  int64_t m_nRepaintDeadline = -1;
};

}  // namespace diagnostics
