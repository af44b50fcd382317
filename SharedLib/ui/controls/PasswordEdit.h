#pragma once
// The keypad edit for a password or PIN where a value may be stored already. Masked, it shows
// six asterisks for the stored value and refuses input until the operator erases them with
// Backspace; the dialog then knows whether something new was entered.
//
// The password never leaves the control: every character is drawn as one "*", the screen
// description gets the class name and the mask only, and the text reaches nobody but the dialog
// that owns the control (GetPassword, or the window text the dialog reads itself).

#include <string>

#include "SharedLib/ui/Edit.h"

class CQM_PasswordEdit : public CQM_Edit {
 public:
  // editable false: shows the mask for a stored value; true: the text stays. Returns the new
  // masked value.
  virtual bool SetMasked(bool editable);
  bool IsEditable() override { return !m_bMaskPending; }
  // Masked: true once the mask was erased. Otherwise: true when the text is not empty.
  bool IsPasswordEntered() const;
  // The text entered, for the owning dialog only.
  std::string GetPassword() const;

  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  // The keypad edit's keys, less Delete while the mask shows: only Backspace erases the mask.
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PreSubclassWindow() override;

 private:
  bool m_bMasked = false;
  bool m_bMaskPending = false;
};
