#pragma once
// The avoidance zones' warning distance: how near an avoidance zone the machine may come before
// the operator is warned. Soft key 6 offers the machine kind's default; OK checks the distance
// against its entry's limits, writes a change and announces configuration change 19; Esc asks
// before dropping an edit. UI thread only.

#include <string>

#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"
#include "settings/dialog/DialogDistanceValueScalerFormatter.h"

namespace preferences {

// The default warning distance of a machine kind, in the display unit: metres when metric is
// true, else feet.
double GetDefaultAvoidanceWarningDistance(int machineKind, bool metric);

class CAvoidanceZoneConfigurationDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 75;
  static constexpr int kHelp = 522, kLabel = 523, kEdit = 524, kUnit = 525;
  static constexpr int kDefaultKey = 5;
  static constexpr int kWarningDistanceChanged = 19;

  // machineKind: the machine type the default follows.
  explicit CAvoidanceZoneConfigurationDialog(int machineKind);
  ~CAvoidanceZoneConfigurationDialog() override;

  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyReleased(int index) override;

 private:
  int m_nMachineKind;
  CQM_Edit m_edit;
  CDialogDistanceValueScalerFormatter m_formatter;
  std::string m_strDefault;
};

}  // namespace preferences
