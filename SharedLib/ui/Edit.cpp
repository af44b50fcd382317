#include "SharedLib/ui/Edit.h"

void CQM_Edit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  m_bValueConfirmed = false;
  CEdit::OnChar(nChar, nRepCnt, nFlags);
}
