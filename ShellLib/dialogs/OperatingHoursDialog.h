#pragma once
// "Guidance Hours": the unit's operating-hours counters in hours with one decimal, read again
// every 10 s while the dialog is open. Without automatic control only the total is shown. The
// counters come through a reader the program hands over (its counter file). Nothing is stored;
// OK and Esc close. Both programs open it from their set-up menus. UI thread only.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/ui/WindowsMessageHandlerAdapter.h"

namespace tools {

// The four counters (auto, auto inactive, manual, indicate) and their total, in minutes.
using COperatingMinutes = std::array<LONG, 5>;
using COperatingHoursReader = std::function<COperatingMinutes()>;

// The counters of the program's counter file (all zero when it is missing or bad).
COperatingMinutes ReadOperatingMinutes();

// Minutes as the dialog shows them: hours with one decimal ("1.5").
std::string FormatOperatingHours(LONG minutes);

class COperatingHoursDialog : public CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog> {
 public:
  static constexpr UINT kDialogId = 20200;
  static constexpr DWORD kRefreshMs = 10000;
  // The value fields of the total and the four counters, and the labels of the four.
  static constexpr int kTotalValue = 20206;
  static constexpr int kCounterValues[4] = {20208, 20209, 20210, 20207};  // auto, inactive, manual, indicate
  static constexpr int kCounterLabels[4] = {20202, 20203, 20204, 20201};

  COperatingHoursDialog(bool showDetails, COperatingHoursReader reader, CWnd* parent = nullptr);
  ~COperatingHoursDialog() override;

  void OnAfterInit() override;
  void OnBeforeDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Fill();

  bool m_bShowDetails;
  COperatingHoursReader m_reader;
  std::shared_ptr<CThreadedTimer> m_pTimer;
};

}  // namespace tools
