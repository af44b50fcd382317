#pragma once
// Test helpers for whatever modal window is in front: its title as the operator reads it (a box's
// title, a sheet's caption, else its page's or its page template's, else the window's text), and closing it (Esc for a
// box, which is how a box is left; a dialog is ended as cancelled, so that a dialog that asks
// before it goes is still closed). Header-only.

#include <string>

#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyPropertySheet.h"
#include "host/dialog/DialogManager.h"
#include "host/mfc/Wnd.h"
#include "host/resources/ResourceModule.h"
#include "host/user/UserHost.h"

namespace ui::testing {

inline std::string FrontTitle() {
  const HWND front = ::GetActiveWindow();
  if (auto* box = dynamic_cast<CQM_MessageBox*>(CWnd::FromHandlePermanent(front))) return box->GetTitle();
  char text[256] = {};
  if (front) ::GetWindowText(front, text, sizeof text);
  if (text[0]) return text;
  if (auto* sheet = dynamic_cast<CQM_SoftkeyPropertySheet*>(CWnd::FromHandlePermanent(front)))
    if (CQM_PropertyPage* page = sheet->GetActivePage()) {
      ::GetWindowText(page->m_hWnd, text, sizeof text);
      if (text[0]) return text;
      // The caption of the page's template in the resources the program draws from.
      const auto module = host::GetCurrentResourceModule();
      const host::CDialogTemplate* dialog = module ? module->FindDialog(page->GetDialogId()) : nullptr;
      return dialog ? dialog->m_strCaption : page->GetTitle();
    }
  return text;
}

// The dialog template of the page in front (a sheet's active page), 0 when none is.
inline UINT FrontDialogId() {
  auto* sheet = dynamic_cast<CQM_SoftkeyPropertySheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
  CQM_PropertyPage* page = sheet ? sheet->GetActivePage() : nullptr;
  return page ? page->GetDialogId() : 0;
}

inline void CloseFront() {
  const HWND front = ::GetActiveWindow();
  if (!front) return;
  if (dynamic_cast<CQM_MessageBox*>(CWnd::FromHandlePermanent(front))) {
    host::InjectKey(VK_ESCAPE, true);
    host::InjectKey(VK_ESCAPE, false);
    return;
  }
  INT_PTR result = 0;
  if (!host::IsDialogEnded(front, &result)) ::EndDialog(front, IDCANCEL);
}

}  // namespace ui::testing
