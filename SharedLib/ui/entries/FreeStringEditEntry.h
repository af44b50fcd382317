#pragma once
// An entry for a text the operator types into an edit that is not stored anywhere: the edit starts
// with the given text and is limited to the edit style's character classes; OK needs a text
// unless a blank one is allowed. UI thread only.

#include <string>

#include "SharedLib/ui/Edit.h"
#include "SharedLib/ui/entries/Entry.h"

namespace UI {

class CFreeStringEditEntry : public CEntry {
 public:
  // editStyle: the edit's character classes (ECharacterClass bits).
  CFreeStringEditEntry(int controlId, std::string text, bool blankAllowed, UINT editStyle);

  void DoDataExchange(CDataExchange* exchange) override;
  void Initialise(CWnd* dialog) override;
  // A blank edit is refused, with the focus put on it, unless blanks are allowed.
  bool CanProceed() override;
  bool HasChanged() override;
  void Show(bool show) override;

  CQM_Edit& GetEdit() { return m_edit; }
  std::string GetText() const;

 private:
  int m_nControlId;
  CQM_Edit m_edit;
  std::string m_strText;
  bool m_bBlankAllowed;
  UINT m_nEditStyle;
};

}  // namespace UI
