#pragma once
// "Diagnostics - Arm Sensors": once a second, each arm and body sensor of an excavator or backhoe
// loader with its raw output and the angle (or length) the position calculation derives from it.
// Only the excavator calculators' diagnostics records count; a reading that is absent, invalid or
// more than a second old shows "N/A". The screen only reads: it sends nothing to any device.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kelvor/dialogs/diagnostics/CANSensorDiagnosticsDialog.h"
#include "SharedLib/bus/SubscribeAtRate.h"
#include "SharedLib/ui/controls/IconStatic.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "devices/iomanager/CANSensorDiagnostics.h"

namespace diagnostics {

// The sensor rows the screen can show, in the order they take the dialog's lines.
enum EArmSensorRow : int {
  eBoomRow,
  eVABoomRow,
  eStickRow,
  eBucketRow,
  ePitchRow,
  eEStickRow,
  eRollRow,
  eBucketTiltRow,
  eRotationRow,
  eArmSensorRowCount
};
enum EArmSensorColumn : int { eOutputColumn, eOutputUnitColumn, eAngleColumn, eAngleUnitColumn };

// The machine facts the rows and texts depend on (read when the dialog opens).
struct SArmSensorMachine {
  int m_nArmSensorType = 0;
  int m_nBodySensor = 0;
  bool m_bVABoom = false;
  bool m_bBucketTilt = false;
  bool m_bRotation = false;
  bool m_bEStick = false;
  bool m_bRoll = false;
  static SArmSensorMachine Read();
  bool HasRow(EArmSensorRow row) const;
};

using CArmSensorTexts = std::map<std::pair<EArmSensorRow, EArmSensorColumn>, std::string>;
// The texts one excavator diagnostics record gives at the tick. calculatedTilt keeps the last
// calculated bucket tilt text from one record to the next.
CArmSensorTexts ComputeArmSensorTexts(const CExcavatorCANSensorDiagnostics& diagnostics, DWORD now,
                                      const SArmSensorMachine& machine, const SSensorTextUnits& units,
                                      std::string* calculatedTilt);

class CExcavatorCANSensorDiagnosticsDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 78;
  static constexpr DWORD kRateMs = 1000;
  static constexpr UINT kNotAvailable = 20005;
  static constexpr int kOutputHeader = 723;
  static constexpr int kAngleHeader = 3503;
  static constexpr int kLines = 8;
  // Per line: label, output, output unit, angle, angle unit.
  static constexpr int kLineControls[kLines][5] = {{718, 544, 3496, 3498, 3502},  {719, 545, 3497, 3499, 4105},
                                                   {720, 546, 4111, 3500, 4110},  {721, 566, 4113, 3501, 4116},
                                                   {722, 567, 4120, 552, 4106},   {3476, 568, 4121, 551, 4117},
                                                   {695, 4107, 4108, 4112, 4109}, {696, 4114, 4118, 4115, 4119}};

  explicit CExcavatorCANSensorDiagnosticsDialog(CWnd* parent = nullptr);
  ~CExcavatorCANSensorDiagnosticsDialog() override;

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  using UI::CStandaloneDialog::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) override;

  // The dialog line a row took, -1 when it has none.
  int GetLine(EArmSensorRow row) const { return m_aLine[row]; }

 private:
  void BindRows();
  void SetText(int control, const std::string& text);

  CSubscribeAtRate<CCANSensorDiagnostics, kRateMs> m_limiter;
  SArmSensorMachine m_machine;
  SSensorTextUnits m_units;
  std::string m_strCalculatedTilt;
  int m_aLine[eArmSensorRowCount];
  CIconStatic m_icons[kLines][2];
};

}  // namespace diagnostics
