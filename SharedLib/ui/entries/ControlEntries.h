#pragma once
// Entries that only set up one of the dialog's controls when the dialog comes up: showing or
// hiding it, and handing it to a window object of the dialog's owner (a picture control, for
// example), which then draws and handles it. UI thread only.

#include "SharedLib/ui/entries/Entry.h"

namespace UI {

class CShowWindow : public CEntry {
 public:
  CShowWindow(int controlId, bool show) : m_nControlId(controlId), m_bShow(show) {}
  void Initialise(CWnd* dialog) override;

 private:
  int m_nControlId;
  bool m_bShow;
};

// The window object is not owned; it must outlive the dialog's window.
class CGenericControl : public CEntry {
 public:
  CGenericControl(int controlId, CWnd* window) : m_nControlId(controlId), m_pWindow(window) {}
  // Subclasses the control with the window object; a missing control leaves it unbound.
  void Initialise(CWnd* dialog) override;

 private:
  int m_nControlId;
  CWnd* m_pWindow;
};

}  // namespace UI
