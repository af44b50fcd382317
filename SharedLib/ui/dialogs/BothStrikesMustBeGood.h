#pragma once
// A valve tune page with two laser receivers may go on only while both strikes are stable: each
// receiver's strike entry reports here, and the page's forward arrow shows exactly while both
// are good. UI thread only.

#include "SharedLib/ui/entries/WizardPage.h"

class CBothStrikesMustBeGood {
 public:
  explicit CBothStrikesMustBeGood(UI::CWizardPage& page) : m_page(page) {}

  void SetLeftGood(bool good) {
    m_bLeftGood = good;
    Update();
  }
  void SetRightGood(bool good) {
    m_bRightGood = good;
    Update();
  }

 private:
  void Update() { m_page.SetForwardArrow(m_bLeftGood && m_bRightGood); }

  UI::CWizardPage& m_page;
  bool m_bLeftGood = false;
  bool m_bRightGood = false;
};
