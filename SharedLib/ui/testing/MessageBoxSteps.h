#pragma once
// Test helper: the script steps that wait for a message box in front and answer it with a key or
// an action of the test's own, the box known by its title or by its whole message text. Each step is named "box " and
// what it waits for, so a step that sticks says which box did not come. Header-only.

#include <functional>
#include <string>
#include <utility>

#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/testing/ModalScript.h"

namespace ui::testing {

inline CScriptStep BoxTitled(const std::string& title, BYTE key = VK_RETURN) {
  return {"box " + title, [title] { return CModalScript::IsBoxUp(title); }, [key] { CModalScript::Key(key); }};
}

// The act answers the box (and may look at it first).
inline CScriptStep BoxTitled(const std::string& title, std::function<void()> act) {
  return {"box " + title, [title] { return CModalScript::IsBoxUp(title); }, std::move(act)};
}

inline CScriptStep BoxSaying(const std::string& text, BYTE key = VK_RETURN) {
  return {"box " + text,
          [text] {
            const CQM_MessageBox* box = CModalScript::FrontBox();
            return box && box->GetMessageText() == text;
          },
          [key] { CModalScript::Key(key); }};
}

}  // namespace ui::testing
