#pragma once
// "Sensors" on the Diagnostics page: the machine's angle sensors live, refreshed every 500 ms from
// the newest sensor diagnostics block (at most 1000 ms old). On a kerb-and-gutter machine the
// platform's cross slope, pitch and yaw with their rates, in degrees; on a paver the screed's
// cross slope in the display slope unit with an icon for its direction, and the lean of each mast.
// A reading that is absent or too old shows "N/A". UI thread only.

#include <array>
#include <memory>
#include <string>

#include "Kavren/messages/SensorDiagnosticsData.h"
#include "SharedLib/format/DoubleFormatter.h"
#include "SharedLib/format/SlopeFormatter.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/controls/IconStatic.h"
#include "SharedLib/ui/entries/Entry.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"

namespace setup {

// The readings of the diagnostics block, by index.
enum ESensorReading {
  eCrossSlope = 0,
  ePitch = 1,
  eYawRate = 2,
  eCrossSlopeRate = 3,
  ePitchRate = 4,
  eLeftMastSlope = 5,
  eLeftMastPitch = 6,
  eRightMastSlope = 7,
  eRightMastPitch = 8,
  eYaw = 9,
};

class CShowKGSensorData : public UI::CEntry {
 public:
  static constexpr int kFields[6] = {41, 184, 349, 47, 48, 49};
  static constexpr int kUnits[3] = {324, 325, 327};

  CShowKGSensorData();
  void Initialise(CWnd* dialog) override;
  // message: null when there is none young enough.
  void Update(const CSensorDiagnosticsData* message, DWORD now);

 private:
  CQM_DoubleFormatter m_formatter;
  std::string m_strNA;
};

class CSensorDialogBase : public UI::CStandaloneDialog {
 public:
  explicit CSensorDialogBase(UINT dialogId) : UI::CStandaloneDialog(dialogId) {}
  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The refresh of one timer tick.
  virtual void Refresh(const CSensorDiagnosticsData* message, DWORD now) = 0;

 private:
  std::shared_ptr<CThreadedTimer> m_pTimer;
};

class CKGSensorDiagnosticsDialog : public CSensorDialogBase {
 public:
  static constexpr UINT kDialogId = 90;
  CKGSensorDiagnosticsDialog();
  void Refresh(const CSensorDiagnosticsData* message, DWORD now) override { m_pData->Update(message, now); }

 private:
  CShowKGSensorData* m_pData = nullptr;
};

// One mast row of the paver dialog: label, value and unit controls and the reading it shows.
struct CSensorReadingRow {
  int m_nLabel, m_nValue, m_nUnit;
  UINT m_nText;
  int m_nReading;
  bool m_bInvert;
  bool m_bPresent;
};

class CPaverSensorDiagnosticsDialog : public CSensorDialogBase {
 public:
  static constexpr UINT kDialogId = 4079;
  static constexpr int kCrossSlopeValue = 4067, kCrossSlopeUnit = 324, kIcon = 4082;

  CPaverSensorDiagnosticsDialog();
  void DoDataExchange(CDataExchange* exchange) override;
  void OnAfterInit() override;
  void Refresh(const CSensorDiagnosticsData* message, DWORD now) override;
  const std::string& GetIconText() const { return m_icon.GetText(); }

 private:
  Formatters::Slope m_slope;
  std::array<CSensorReadingRow, 4> m_rows{};
  CIconStatic m_icon;
};

// Runs the dialog of the machine type.
void ShowSensorDiagnostics();

}  // namespace setup
