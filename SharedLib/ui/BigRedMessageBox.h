#pragma once
// A message box that stays up for a minimum time even when the reason for it goes away at once
// (the storage-card door box: the operator must not take the card out before it closes). The
// owner asks it to close with RequestClose; it closes at once when the minimum time has passed,
// otherwise at the end of it. Enter and Esc close it with OK, but only once the minimum time has
// passed. The minimum time runs on a window timer of the timeout thread, over the program tick.

#include <memory>

#include "SharedLib/ui/MessageBox.h"

class CThreadedTimer;

class CBigRedMessageBox : public CQM_MessageBox {
 public:
  CBigRedMessageBox(int minimumMs, UINT titleId, UINT textId, UINT whatToDoId, const char* first = nullptr,
                    const char* second = nullptr, const char* third = nullptr);
  ~CBigRedMessageBox() override;

  void RequestClose();
  bool IsCloseRequested() const { return m_bCloseRequested; }
  bool HasMinimumTimePassed() const { return m_bMinimumTimePassed; }

  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void OnBoxInitialised() override;

 private:
  const int m_nMinimumMs;
  bool m_bCloseRequested = false;
  bool m_bMinimumTimePassed = false;
  std::shared_ptr<CThreadedTimer> m_pTimer;
};
