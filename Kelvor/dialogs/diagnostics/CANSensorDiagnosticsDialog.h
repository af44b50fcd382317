#pragma once
// "Diagnostics - Sensors": the newest reading of each blade and mast sensor of a blade machine
// (electric masts, blade on ground, rotation, pitch, slope, mainfall, sonic tracers), refreshed
// at most once a second through a rate limiter on the position calculation's diagnostics record.
// Rows of sensors the machine does not have are hidden; a reading that is absent, invalid or a
// second old shows "N/A". The screen only reads: it sends nothing to any device.

#include <map>
#include <memory>
#include <string>

#include "SharedLib/bus/SubscribeAtRate.h"
#include "SharedLib/ui/controls/IconStatic.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"
#include "devices/iomanager/CANSensorDiagnostics.h"

namespace diagnostics {

// The value of a reading that carries one (1e308 for none or a record of another kind).
double ReadingValue(const CSensorData& reading);
// Radians as degrees with one decimal.
std::string AngleText(double radians);

// The units and machine facts the texts depend on.
struct SSensorTextUnits {
  int m_nCrossfallUnits = 1;
  int m_nGradeUnits = 0;
  bool m_bCrossSectionDirection = true;
  double m_dDistanceScale = 1.0;  // display units per metre
  int m_nDistanceDecimals = 3;
};

// The control texts one diagnostics record gives at the tick, by control id; controls of kinds
// without a record are not in the map.
std::map<int, std::string> ComputeBladeSensorTexts(const CCANSensorDiagnostics& diagnostics, DWORD now,
                                                   const SSensorTextUnits& units);

class CCANSensorDiagnosticsDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 4129;
  static constexpr DWORD kRateMs = 1000;
  static constexpr DWORD kFreshMs = 1000;
  static constexpr UINT kNotAvailable = 20005;

  enum EControl : int {
    eLeftMastLabel = 767,
    eLeftMastValue = 768,
    eLeftMastUnit = 770,
    eRightMastLabel = 775,
    eRightMastValue = 783,
    eRightMastUnit = 785,
    eBladeOnGroundLabel = 5498,
    eBladeOnGroundValue = 5497,
    eBladeOnGroundUnit = 4105,
    eRotationLabel = 772,
    eRotationAngleLabel = 789,
    eRotationValue = 773,
    eRotationUnit = 777,
    ePitchLabel = 780,
    ePitchValue = 781,
    ePitchUnit = 532,
    eSlopeLabel = 779,
    eSlopeValue = 782,
    eSlopeUnit = 534,
    eMainfallLabel = 724,
    eMainfallValue = 562,
    eMainfallUnit = 535,
    eLeftSonicLabel = 794,
    eLeftSonicValue = 792,
    eLeftSonicUnit = 796,
    eRightSonicLabel = 795,
    eRightSonicValue = 793,
    eRightSonicUnit = 797,
  };

  explicit CCANSensorDiagnosticsDialog(CWnd* parent = nullptr);
  ~CCANSensorDiagnosticsDialog() override;

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  using UI::CStandaloneDialog::ProcessMessage;
  void ProcessMessage(std::shared_ptr<const CCANSensorDiagnostics> diagnostics) override;

  // Which rows the machine has (read when the dialog opens).
  struct SRows {
    bool m_bLeftMast = false;
    bool m_bCentreMast = false;
    bool m_bRightMast = false;
    bool m_bBladeOnGround = false;
    bool m_bRotation = false;
    bool m_bPitch = false;
    bool m_bSlope = false;
    bool m_bMainfall = false;
    bool m_bLeftSonic = false;
    bool m_bRightSonic = false;
  };
  static SRows ReadRows();

 private:
  void ShowRows(const SRows& rows);
  void SetText(int control, const std::string& text);

  CSubscribeAtRate<CCANSensorDiagnostics, kRateMs> m_limiter;
  SSensorTextUnits m_units;
  CIconStatic m_icons[4];
};

}  // namespace diagnostics
