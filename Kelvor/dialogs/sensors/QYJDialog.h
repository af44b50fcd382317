#pragma once
// "QYJ": the run-screen dialog of a machine guided by a tracking total station. It shows the
// instrument's state, battery and where the blade heights come from, switches the instrument's
// automatic target search, starts and stops the instrument, runs a full or quick search for the
// machine target and refreshes the battery reading; F1 and F2 drive the electric masts as in every
// sensor dialog.
//
// One instrument request runs at a time (the pending request of the mast dialog). While the
// instrument waits or searches by itself, its message covers the dialog and Esc sends the
// instrument back to its last tracking position; a mast move's message is never replaced by the
// instrument's. UI thread only.

#include <memory>
#include <string>

#include "Kelvor/dialogs/sensors/InstrumentDialog.h"
#include "SharedLib/ui/controls/EnumEdit.h"
#include "devices/handlers/QYJInfo.h"
#include "host/mfc/Ctrls.h"

namespace sensors {

// The status line for the instrument handler's state and the instrument's level state.
std::string GetQYJStatusText(int status, int levelState);
// Where the heights come from: the bench, the instrument's own height, or nowhere.
std::string GetQYJHeightSourceText(double benchHeight, double instrumentHeight);

class CQYJDialog : public UI::CSubscribingDialog<MaxRate<CQYJInfo>, CInstrumentDialog> {
 public:
  static constexpr UINT kDialogId = 1061;
  static constexpr int kPictureControl = 20555;
  static constexpr UINT kPictureBitmap = 391;
  static constexpr int kStatusText = 744;
  static constexpr int kBatteryBar = 746;
  static constexpr int kBatteryText = 753;
  static constexpr int kHeightSourceText = 748;
  static constexpr int kAutoSearchEdit = 752;
  static constexpr int kInstrumentDevice = 3;
  static constexpr int kMaximumBatteryLevel = 5;
  // How old a kept status record may be when the battery reading is refreshed.
  static constexpr DWORD kBatteryRecordMaxAgeMs = 3000;

  explicit CQYJDialog(CWnd* parent);
  ~CQYJDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void LoadPicture() override;
  void UpdateSoftkeys() override;
  void SoftkeyReleased(int index) override;
  void OnResponse(const std::shared_ptr<const CResponse>& response) override;
  void OnOK() override;
  void OnCancel() override;

  using CElectricMastDialog::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CQYJInfo> info) override;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) override;

  CCStringLabelledEnumEdit& GetAutoSearchEdit() { return m_autoSearch; }
  CProgressCtrl& GetBatteryBar() { return m_battery; }

 private:
  void UpdateBatteryDisplay(int level);
  void SetStartStopSoftkey(const std::string& caption);
  void UpdateStateMessage(const CQYJInfo& info);
  bool AutoSearchChanged();

  CCStringLabelledEnumEdit m_autoSearch{0, 1, 0};
  CProgressCtrl m_battery;
  bool m_bAutoSearchSetting = true;
  bool m_bSoftwareCompatible = false;
  // Key 3's caption: "Start", "Stop" or none, shown while no request runs.
  std::string m_strStartStop;
};

}  // namespace sensors
