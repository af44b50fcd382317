#pragma once
// A slider stepped by the arrow keys: Left and Down lower the position, Up and Right raise it, by
// the key's repeat count; every change, by key or by the slider's own scroll notification, is
// reported through OnPositionChanged.

#include "host/mfc/Ctrls.h"

class CModifiedSliderCtrl : public CSliderCtrl {
 public:
  // (0, 0) after a key moved the position; the scroll code and position of the notification
  // otherwise.
  virtual void OnPositionChanged(UINT /*scrollCode*/, int /*position*/) {}

  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  bool IsKeyReleased() const { return m_bKeyReleased; }

 private:
  bool m_bKeyReleased = false;
};
