#pragma once
// One screen of the run screen: its managed windows in order of addition, laid out and shown as
// one. The display manager (DisplayManager.h) owns the screens and switches between them.

#include <memory>
#include <string>
#include <vector>

#include "SharedLib/ui/DisplayWindow.h"

class CDisplayScreen {
 public:
  // Takes the managed window; it is deleted with the screen.
  void AddWindow(std::unique_ptr<CManagedWindow> window) { m_vecWindows.push_back(std::move(window)); }
  // Deletes the managed windows that show the display window; true when there was one.
  bool RemoveWindow(const CDisplayWindow* window);

  // Places the windows in the area: strips first, in order, then the filling windows in what is
  // left. False when a window asks for an unknown kind (the windows placed so far stay).
  bool LayoutScreen(const CRect& area);
  // SW_SHOW or SW_HIDE (or another SW_ command); windows that are not placed are always hidden.
  void ShowScreen(int command);
  // Paints the shown windows that the UI thread draws.
  void PaintScreen();
  void DescribeScreen(std::string* text) const;
  // True when one of the windows took the operator's request for the next screen.
  bool OfferScreenAdvance();

  bool IsLaidOut() const { return m_bLaidOut; }
  bool IsEnabled() const { return m_bEnabled; }
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }
  bool IsUsable() const { return m_bLaidOut && m_bEnabled; }
  const std::vector<std::unique_ptr<CManagedWindow>>& GetWindows() const { return m_vecWindows; }

 private:
  std::vector<std::unique_ptr<CManagedWindow>> m_vecWindows;
  bool m_bLaidOut = false;
  bool m_bEnabled = true;
};
