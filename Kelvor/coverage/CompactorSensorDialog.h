#pragma once
// "Diagnostics - Compaction Sensor": the live readings of the machine's compaction meter (the
// CANopen meter when it reports, else the OB587 meter) and, on a machine with a blade cross
// slope sensor, the drum slope. The readings come from the newest sensor diagnostics record at
// most 1000 ms old and are refreshed every 100 ms; without a record the screen stays as it was.

#include <memory>
#include <string>

#include "SharedLib/format/SlopeFormatter.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/controls/IconStatic.h"
#include "SharedLib/ui/entries/StandaloneDialog.h"

class CCANSensorDiagnostics;

// What the dialog shows of one diagnostics record.
struct SCompactorReadings {
  std::string m_strMeter;
  std::string m_astrNames[4];
  std::string m_astrValues[4];
  bool m_bSlope = false;  // false: the drum slope reads "N/A"
  std::string m_strSlope;
  std::string m_strSlopeIcon;
};

// The readings of the record at the tick, in the slope units; the names stay empty without a
// meter record (the dialog keeps the ones it shows).
SCompactorReadings ReadCompactorData(const CCANSensorDiagnostics& diagnostics, DWORD tick, int slopeUnits);

class CShowCompactorData : public UI::CEntry {
 public:
  void Initialise(CWnd* dialog) override;
  // Shows the newest record; nothing changes without one.
  void Refresh();
  CIconStatic& GetSlopeIcon() { return m_slopeIcon; }

 private:
  HWND m_hDialog = nullptr;
  HWND m_ahNames[4] = {};
  HWND m_ahValues[4] = {};
  HWND m_hMeter = nullptr;
  HWND m_hSlopeLabel = nullptr;
  HWND m_hSlope = nullptr;
  CIconStatic m_slopeIcon;
};

class CCompactorSensorDiagnosticDialog : public UI::CStandaloneDialog {
 public:
  static constexpr UINT kDialogId = 4085;
  static constexpr int kMeterLabel = 767;
  static constexpr int kMeterName = 3435;
  static constexpr int kNames[4] = {3436, 3437, 3438, 3445};
  static constexpr int kValues[4] = {3439, 3440, 3441, 3442};
  static constexpr int kSlopeLabel = 3443;
  static constexpr int kSlopeValue = 3444;
  static constexpr int kSlopeIcon = 3446;
  static constexpr DWORD kRefreshMs = 100;
  static constexpr DWORD kFreshMs = 1000;

  CCompactorSensorDiagnosticDialog();

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Refresh();

  CShowCompactorData* m_pData = nullptr;
  std::shared_ptr<CThreadedTimer> m_pTimer;
};
