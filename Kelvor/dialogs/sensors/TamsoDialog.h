#pragma once
// "ZWJ": the run-screen dialog of a machine tracked by the robotic total station, the counterpart
// of the tracking total station's dialog: the instrument's status, battery and external power, the
// machine target's ID and where the heights come from; automatic search, start and stop, full and
// quick search, and the machine target's ID ("Machine Target ID"). The keys follow the instrument
// handler's connection state. F1 and F2 drive the electric masts as in every sensor dialog. UI
// thread only.

#include <memory>
#include <string>

#include "Kelvor/dialogs/sensors/InstrumentDialog.h"
#include "SharedLib/ui/controls/EnumEdit.h"
#include "devices/iomanager/TamsoInfo.h"
#include "host/mfc/Ctrls.h"
#include "settings/KeyID.h"

namespace sensors {

// What the dialog reads of the instrument handler's status record.
struct CTamsoStatus {
  int m_nBattery = 255;  // percent; above 100 unknown
  int m_nExternalPowerState = 0;
  int m_nExternalPowerLevel = 0;
  int m_nSearchMode = 0;
  double m_dBenchHeight = 0;
  double m_dInstrumentHeight = 1e308;
};
CTamsoStatus ReadTamsoStatus(const CTamsoInfo& info);
// The external power line: state 1 in use (by its level), 2 unknown, others not in use.
std::string GetExternalPowerText(int state, int level);

// The machine target's ID setting, which the machine target's handler creates with its limits.
store::CKeyIDint<unsigned char> FindTargetIdKey();

class CLurdoDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 1125;
  static constexpr int kTargetIdEdit = 750;

  explicit CLurdoDialog(CWnd* parent);

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void SoftkeyReleased(int index) override;
  void OnOK() override;
  void OnCancel() override;

  CEnumEdit& GetEdit() { return m_edit; }

 private:
  store::CKeyIDint<unsigned char> m_key;
  CEnumEdit m_edit{1, 16, 1};
};

class CTamsoDialog : public UI::CSubscribingDialog<MaxRate<CTamsoInfo>, CInstrumentDialog> {
 public:
  static constexpr UINT kDialogId = 1124;
  static constexpr int kPictureControl = 20555;
  static constexpr UINT kPictureBitmap = 20253;
  static constexpr int kStatusText = 744;
  static constexpr int kBatteryBar = 746;
  static constexpr int kBatteryText = 753;
  static constexpr int kExternalPowerText = 3431;
  static constexpr int kTargetIdText = 750;
  static constexpr int kHeightSourceText = 748;
  static constexpr int kAutoSearchEdit = 752;
  static constexpr int kInstrumentDevice = 8;
  static constexpr int kTargetDevice = 4;
  static constexpr int kTargetIdOption = 175;
  enum EState : int { eNotConnected = 0, eRunning = 3, eReadyToStart = 5 };

  explicit CTamsoDialog(CWnd* parent);
  ~CTamsoDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void LoadPicture() override;
  void UpdateSoftkeys() override;
  virtual void UpdateDisplay();
  void SoftkeyReleased(int index) override;
  void OnResponse(const std::shared_ptr<const CResponse>& response) override;
  void OnOK() override;
  void OnCancel() override;

  using CElectricMastDialog::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CTamsoInfo> info) override;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) override;

  CCStringLabelledEnumEdit& GetAutoSearchEdit() { return m_autoSearch; }
  CProgressCtrl& GetBatteryBar() { return m_battery; }

 private:
  void OnTamsoConnection(const CDeviceHandlerConnectionInfo* info);
  bool AutoSearchChanged();

  store::CKeyIDint<int> m_autoSearchKey;
  CCStringLabelledEnumEdit m_autoSearch{0, 1, 0};
  CProgressCtrl m_battery;
  int m_nState = eNotConnected;
  std::string m_strStatus;
  bool m_bTargetUsable = false;
};

}  // namespace sensors
