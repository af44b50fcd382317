/*
 * Writes operating-time counters into a dialog's fields as hours, once on opening and again on
 * each tick of the dialog's own timer. Fill pulls a fresh set from the reader each time and keeps
 * nothing between calls. The timer is started at the end of OnAfterInit and released in
 * OnBeforeDestroy, and its handle is also what WindowProc uses to recognise the ticks.
 */
#include "ShellLib/dialogs/OperatingHoursDialog.h"

#include <cstdio>
#include <utility>

#include "ShellLib/OperatingHoursMonitor.h"

namespace tools {

COperatingMinutes ReadOperatingMinutes() {
  COperatingMinutes minutes{};
  ReadOperatingHours(&minutes[0], &minutes[1], &minutes[2], &minutes[3], &minutes[4]);
  return minutes;
}

std::string FormatOperatingHours(LONG minutes) {
  char text[32];
  // 95 minutes is 1.583 hours and gives "1.6"; the largest LONG gives ten characters, well within
  // the buffer.
  std::snprintf(text, sizeof text, "%.01f", static_cast<double>(minutes) / 60.0);
  return text;
}

COperatingHoursDialog::COperatingHoursDialog(bool showDetails, COperatingHoursReader reader, CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_bShowDetails(showDetails),
      m_reader(std::move(reader)) {}

COperatingHoursDialog::~COperatingHoursDialog() { m_pTimer.reset(); }

void COperatingHoursDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  Fill();
  // Hiding once is enough, because Fill changes only texts and never visibility.
  if (!m_bShowDetails) {
    for (int i = 0; i < 4; ++i) {
      if (HWND value = ::GetDlgItem(m_hWnd, kCounterValues[i])) ::ShowWindow(value, SW_HIDE);
      if (HWND label = ::GetDlgItem(m_hWnd, kCounterLabels[i])) ::ShowWindow(label, SW_HIDE);
    }
  }
  m_pTimer = StartWindowTimer(m_hWnd, kRefreshMs, true);
}

void COperatingHoursDialog::OnBeforeDestroy() {
  m_pTimer.reset();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnBeforeDestroy();
}

void COperatingHoursDialog::Fill() {
  // Calling an empty std::function would throw, so without a reader the fields show "0.0".
  const COperatingMinutes minutes = m_reader ? m_reader() : COperatingMinutes{};
  for (int i = 0; i < 4; ++i) ::SetDlgItemText(m_hWnd, kCounterValues[i], FormatOperatingHours(minutes[i]).c_str());
  ::SetDlgItemText(m_hWnd, kTotalValue, FormatOperatingHours(minutes[4]).c_str());
}

LRESULT COperatingHoursDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    Fill();
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

}  // namespace tools
