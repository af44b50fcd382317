#pragma once
// The small entries that set up a dialog's controls once the dialog is up: its caption, a
// control's text or font, a hidden control, and a %1 placeholder filled in a control's text.
// Add them in the order they are to run: an entry that sets a text comes after any entry that
// would overwrite it.

#include <string>
#include <utility>

#include "SharedLib/ui/entries/Entry.h"
#include "host/win/WinTypes.h"

namespace UI {

// The font index that CSetControlText treats as "keep the control's font" (the shared font table
// holds 0 to 40).
constexpr int kKeepControlFont = 41;

class CSetCaption : public CEntry {
 public:
  explicit CSetCaption(UINT stringId);
  // A caption the dialog composes itself.
  explicit CSetCaption(std::string text) : m_strText(std::move(text)) {}
  void Initialise(CWnd* dialog) override;

 private:
  std::string m_strText;
};

class CSetControlText : public CEntry {
 public:
  CSetControlText(int controlId, UINT stringId, int fontIndex = kKeepControlFont);
  CSetControlText(int controlId, std::string text, int fontIndex = kKeepControlFont)
      : m_nControlId(controlId), m_strText(std::move(text)), m_nFontIndex(fontIndex) {}
  void Initialise(CWnd* dialog) override;
  void Show(bool show) override;

 private:
  int m_nControlId;
  std::string m_strText;
  int m_nFontIndex;
};

class CSetControlFont : public CEntry {
 public:
  CSetControlFont(int controlId, int fontIndex) : m_nControlId(controlId), m_nFontIndex(fontIndex) {}
  void Initialise(CWnd* dialog) override;

 private:
  int m_nControlId;
  int m_nFontIndex;
};

class CHideControl : public CEntry {
 public:
  explicit CHideControl(int controlId) : m_nControlId(controlId) {}
  void Initialise(CWnd* dialog) override;

 private:
  int m_nControlId;
};

// Replaces %1 in the control's text by the argument; a text without %1 stays as it is.
class CReplacePlaceholder : public CEntry {
 public:
  CReplacePlaceholder(int controlId, std::string argument)
      : m_nControlId(controlId), m_strArgument(std::move(argument)) {}
  void Initialise(CWnd* dialog) override;

 private:
  int m_nControlId;
  std::string m_strArgument;
};

}  // namespace UI
