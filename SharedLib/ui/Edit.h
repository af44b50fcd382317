#pragma once
// The edit control of the program's dialogs. The part built so far is the value-confirmed flag
// that the dialogs' value checks rely on to question an unusual value at most once per spell of
// typing.

#include "host/mfc/Ctrls.h"

class CQM_Edit : public CEdit {
 public:
  // Every character the operator types clears the value-confirmed flag, accepted or not.
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;

  // True after construction; cleared by every typed character; set again by a value check when
  // it has asked the operator about the value now in the field.
  bool m_bValueConfirmed = true;
};
