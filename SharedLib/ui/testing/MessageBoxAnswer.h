#pragma once
// Test helper: answers the next message box of this thread with a key, from inside the box's
// modal loop, and keeps the box's texts. Header-only, so that the tests of every library above
// the toolkit can use it.

#include <string>

#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/testing/InsideModalLoop.h"
#include "host/user/UserHost.h"

namespace ui::testing {

class CMessageBoxAnswer {
 public:
  // key: VK_RETURN (OK) or VK_ESCAPE.
  explicit CMessageBoxAnswer(BYTE key)
      : m_inside([this, key] { Answer(key); }, [] { return ActiveBox() != nullptr; }, false) {}

  bool WasShown() const { return m_bShown; }
  const std::string& Title() const { return m_title; }
  const std::string& Text() const { return m_text; }
  const std::string& WhatToDo() const { return m_whatToDo; }

 private:
  static CQM_MessageBox* ActiveBox() {
    return dynamic_cast<CQM_MessageBox*>(CWnd::FromHandlePermanent(GetActiveWindow()));
  }
  void Answer(BYTE key) {
    CQM_MessageBox* box = ActiveBox();
    if (!box) return;
    m_bShown = true;
    m_title = box->GetTitle();
    m_text = box->GetMessageText();
    m_whatToDo = box->GetWhatToDoText();
    host::InjectKey(key, true);
    host::InjectKey(key, false);
  }

  bool m_bShown = false;
  std::string m_title, m_text, m_whatToDo;
  CInsideModalLoop m_inside;
};

}  // namespace ui::testing
