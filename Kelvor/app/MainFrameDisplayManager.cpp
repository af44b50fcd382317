/*
 * Answers the main window's display calls by passing them to the inherited toolkit display
 * manager. Layout, painting and the text description are done there, while this code adds the
 * order of the steps and a trace line when layout fails. The two snapshot calls take no picture:
 * they log a warning and return false.
 */
#include "Kelvor/app/MainFrameDisplayManager.h"

#include "SharedLib/trace/Trace.h"

CMainFrameDisplayManager::CMainFrameDisplayManager(CWnd* frame, int screenCount, bool delayPanel)
    : CQM_DisplayManager(frame, screenCount, delayPanel) {}

bool CMainFrameDisplayManager::TakeScreenSnap(int kind) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                     "Screen snap %d: the run screen's snapshots are not in this build yet", kind);
  return false;
}

bool CMainFrameDisplayManager::SaveScreenImage(const std::string&, const std::string&) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                     "Saving a screen image: the run screen's snapshots are not in this build yet");
  return false;
}

void CMainFrameDisplayManager::Refresh() {
  if (!LayoutScreens())
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceError, "The run screen's screens could not be laid out");
}

void CMainFrameDisplayManager::Show(bool show) {
  ShowSoftkeyPanel(show);
  // There may be no current screen, so the pointer is tested first. The panel is switched either
  // way, and painting follows only when showing, once the screen is visible.
  if (CDisplayScreen* current = GetScreen(GetCurrentScreen())) current->ShowScreen(show ? SW_SHOW : SW_HIDE);
  if (show) PaintCurrentScreen();
}

CSoftkeyButtonArray* CMainFrameDisplayManager::GetSoftkeyPanel() const {
  // The main window holds it only to hand it to the screen describer.
  return &const_cast<CMainFrameDisplayManager*>(this)->GetPanel();
}

std::string CMainFrameDisplayManager::DescribeScreen() const {
  std::string text;
  CQM_DisplayManager::DescribeScreen(&text);
  return text;
}
