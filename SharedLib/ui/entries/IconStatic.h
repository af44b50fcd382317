#pragma once
// The entry of a static control that draws soft-key pictures in its text ("%forward" …): it
// subclasses the dialog's control with its own icon static and, when given a text, sets it; with
// an empty text the template's text stays.

#include <memory>
#include <string>

#include "SharedLib/ui/controls/IconStatic.h"
#include "SharedLib/ui/entries/Entry.h"

namespace UI {

class CIconStatic : public CEntry {
 public:
  CIconStatic(int controlId, std::string text) : m_nControlId(controlId), m_strText(std::move(text)) {}
  void DoDataExchange(CDataExchange* exchange) override;
  void Initialise(CWnd* dialog) override;

  ::CIconStatic& GetControl() { return m_control; }

 private:
  int m_nControlId;
  std::string m_strText;
  ::CIconStatic m_control;
};

}  // namespace UI
