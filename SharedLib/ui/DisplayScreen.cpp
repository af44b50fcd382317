/*
 * Cuts the area of a screen into strips and filling windows, and passes showing, painting,
 * describing and the request for the next screen on to the windows in order of addition. Each
 * display window is asked for its layout again on layout and on show, so the screen stores no
 * placement itself. A managed window whose display window is gone is tolerated when painting,
 * describing or advancing, but makes a layout fail.
 */
#include "SharedLib/ui/DisplayScreen.h"

#include <algorithm>

namespace {

// The kind is preset to unset, so no window, or one that leaves the kind alone, ends in the
// default case of LayoutScreen.
CDisplayWindowLayout AskLayout(CDisplayWindow* window) {
  CDisplayWindowLayout layout;
  layout.m_nKind = CDisplayWindow::eLayoutUnset;
  if (window) window->GetLayout(&layout);
  return layout;
}

}  // namespace

bool CDisplayScreen::LayoutScreen(const CRect& area) {
  m_bLaidOut = false;
  CRect remaining = area;
  CManagedWindow* first = nullptr;
  CManagedWindow* second = nullptr;
  for (const auto& window : m_vecWindows) {
    const CDisplayWindowLayout layout = AskLayout(window->GetDisplayWindow());
    // Each strip spans what the earlier ones left: in 640x480, a top strip of 30 followed by a
    // left strip of 100 puts the left one at 0, 30, 100, 480.
    CRect rect = remaining;
    const int size = layout.m_nSize;
    switch (layout.m_nKind) {
      case CDisplayWindow::eLayoutLeftStrip:
        rect.right = remaining.left + size;
        remaining.left += size;
        break;
      case CDisplayWindow::eLayoutRightStrip:
        rect.left = remaining.right - size;
        remaining.right -= size;
        break;
      case CDisplayWindow::eLayoutTopStrip:
        rect.bottom = remaining.top + size;
        remaining.top += size;
        break;
      case CDisplayWindow::eLayoutBottomStrip:
        rect.top = remaining.bottom - size;
        remaining.bottom -= size;
        break;
      // Only remembered here, since its rectangle depends on strips that may still follow. A later
      // window of the same kind replaces it.
      case CDisplayWindow::eLayoutFirstFilling: first = window.get(); continue;
      case CDisplayWindow::eLayoutSecondFilling: second = window.get(); continue;
      case CDisplayWindow::eLayoutNotPlaced: continue;
      default: return false;
    }
    window->MoveTo(rect);
    m_bLaidOut = true;
  }
  // With no window placed at all this still succeeds, but the screen stays not laid out and so not
  // usable.
  if (!first && !second) return true;
  if (first && second) {
    // For 100 to 640 the middle is 370: the first gets 100 to 370, the second 371 to 640.
    const int middle = remaining.left + (remaining.right - remaining.left) / 2;
    first->MoveTo(CRect(remaining.left, remaining.top, middle, remaining.bottom));
    second->MoveTo(CRect(middle + 1, remaining.top, remaining.right, remaining.bottom));
  } else {
    (first ? first : second)->MoveTo(remaining);
  }
  m_bLaidOut = true;
  return true;
}

void CDisplayScreen::ShowScreen(int command) {
  for (const auto& window : m_vecWindows) {
    CDisplayWindow* display = window->GetDisplayWindow();
    if (AskLayout(display).m_nKind == CDisplayWindow::eLayoutNotPlaced) {
      window->ShowWindow(SW_HIDE);
      continue;
    }
    // Comes before OnShow and OnHide, so those already find the new shown state.
    window->ShowWindow(command);
    if (!display) continue;
    if (command == SW_SHOW)
      display->OnShow();
    else if (command == SW_HIDE)
      display->OnHide();
  }
}

void CDisplayScreen::PaintScreen() {
  for (const auto& window : m_vecWindows) {
    CDisplayWindow* display = window->GetDisplayWindow();
    if (!window->IsDrawnByUIThread() || !display || !display->IsWindowShown()) continue;
    // Held over GetDC and Paint, so the device context cannot be released in between by another
    // thread.
    window->Lock();
    if (CDC* dc = display->GetDC()) display->Paint(dc, CRect());
    window->Unlock();
  }
}

void CDisplayScreen::DescribeScreen(std::string* text) const {
  for (const auto& window : m_vecWindows)
    if (CDisplayWindow* display = window->GetDisplayWindow()) display->Describe(text);
}

bool CDisplayScreen::OfferScreenAdvance() {
  for (const auto& window : m_vecWindows) {
    CDisplayWindow* display = window->GetDisplayWindow();
    if (display && display->OfferScreenAdvance()) return true;
  }
  return false;
}

bool CDisplayScreen::RemoveWindow(const CDisplayWindow* window) {
  const size_t before = m_vecWindows.size();
  m_vecWindows.erase(std::remove_if(m_vecWindows.begin(), m_vecWindows.end(),
                                    [window](const std::unique_ptr<CManagedWindow>& managed) {
                                      // Erasing deletes the managed window, which detaches itself
                                      // from its display window.
                                      return managed && managed->GetDisplayWindow() == window;
                                    }),
                     m_vecWindows.end());
  return m_vecWindows.size() != before;
}
