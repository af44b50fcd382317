#pragma once
// "Bench": the machine components that can be benched here (the 3D mast, the laser receiver of a
// laser-augmented system, the left and right laser receivers, the left and right sonic tracers),
// each with its current bench value, and the bench dialog of the one the operator picks. A
// machine with a single such component goes straight to its bench dialog. The list follows the
// devices' connection changes and the values a bench just stored. Enter does nothing until a key
// has gone down inside the dialog, so that the Enter held to open it cannot start a bench.
// UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "SharedLib/ui/controls/MultipleColumnListBox.h"
#include "SharedLib/ui/entries/SubscribingDialog.h"
#include "devices/framework/DeviceHandlerConnectionInfo.h"
#include "host/mfc/Ctrls.h"

namespace bench {

// Whether this machine has anything to bench (the setup menu's "Bench" row and the held Enter
// key of the run screen).
bool IsBenchAvailable();

class CSelectBenchSensorDialog : public UI::CSubscribingDialog<MaxRate<CDeviceHandlerConnectionInfo>,
                                                               CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>> {
 public:
  static constexpr UINT kDialogId = 1144;
  static constexpr int kList = 20547;
  static constexpr int kComponentHeader = 999;
  static constexpr int kDetailsHeader = 1130;
  // The row codes, in list order.
  enum ECode { e3DMast = 0, eLaserSystem = 1, eLeftLaser = 2, eRightLaser = 3, eLeftSonic = 4, eRightSonic = 5 };

  explicit CSelectBenchSensorDialog(CWnd* parent);

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* message) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  using CWindowedMessageHandler::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CDeviceHandlerConnectionInfo> info) override;

  // Fills the list; the index of the row to select at first.
  int PopulateList();
  void RefreshList(bool keepSelection);
  // Opens the bench dialog of the selected row; whether it ended with OK.
  bool OpenSelectedBench();

  // The rows shown: component, details and code.
  struct SRow {
    std::string m_strComponent;
    std::string m_strDetails;
    int m_nCode = 0;
  };
  const std::vector<SRow>& GetRows() const { return m_rows; }
  CMultipleColumnListBox& GetList() { return m_list; }

 private:
  void RunInitialChecks();
  void AddRow(int code, const std::string& component, const std::string& details);

  CMultipleColumnListBox m_list;
  CStatic m_componentHeader;
  CStatic m_detailsHeader;
  std::vector<SRow> m_rows;
  int m_nLastOpened = 0;
  bool m_bKeyDownSeen = false;
};

}  // namespace bench
