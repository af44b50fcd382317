#pragma once
// An edit field that its dialog switches between the editable look (black on white, focus
// highlight, a caret) and a disabled look in a background colour the dialog gives. A disabled
// field keeps its look when it gains the focus and gets it back when it loses the focus. UI
// thread only.

#include "SharedLib/ui/Edit.h"

class CDisableableEdit : public CQM_Edit {
 public:
  explicit CDisableableEdit(COLORREF disabledBackground = RGB(192, 192, 192))
      : m_crDisabledBackground(disabledBackground) {}

  void SetEnabled(bool enabled);
  bool IsEnabled() const { return m_bEnabled; }
  void SetDisabledBackground(COLORREF colour) { m_crDisabledBackground = colour; }
  COLORREF GetBackgroundColour() const { return m_crBackground; }
  COLORREF GetTextColour() const { return m_crText; }

  void OnSetFocus(CWnd* pOldWnd) override;
  void OnKillFocus(CWnd* pNewWnd) override;

 private:
  void ApplyLook();

  bool m_bEnabled = true;
  COLORREF m_crDisabledBackground;
};
