#pragma once
// Test helpers that read what a dialog shows: the text of one of its controls, whole whatever its
// length, and the same for the page in front of a modal script. A missing control or dialog
// reads as empty. Header-only.

#include <string>

#include "SharedLib/ui/testing/ModalScript.h"
#include "host/dialog/DialogManager.h"
#include "host/user/WinUser.h"

namespace ui::testing {

inline std::string ControlText(HWND dialog, int id) {
  const HWND control = dialog ? ::GetDlgItem(dialog, id) : nullptr;
  if (!control) return std::string();
  std::string text(static_cast<size_t>(::GetWindowTextLength(control)) + 1, '\0');
  text.resize(static_cast<size_t>(::GetWindowText(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The same for a dialog object; a null one reads as empty.
inline std::string ControlText(const CWnd* dialog, int id) {
  return ControlText(dialog ? dialog->m_hWnd : nullptr, id);
}
inline std::string ControlText(const CWnd& dialog, int id) { return ControlText(dialog.m_hWnd, id); }

// The control of the active page of the soft-key sheet in front.
inline std::string FrontControlText(int id) {
  CWnd* page = CModalScript::FrontPage();
  return ControlText(page ? page->m_hWnd : nullptr, id);
}

}  // namespace ui::testing
