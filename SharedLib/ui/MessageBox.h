#pragma once
// The program's own message box: a modal window without buttons that covers the screen and shows
// a title, a message and an optional what-to-do line below it. The operator answers with Enter
// (OK, 1) or Esc (Cancel, 2). UI thread only.

#include <string>

#include "host/mfc/Dialog.h"

class CQM_MessageBox : public CDialog {
 public:
  // Empty texts and no title yet (for derived boxes that set their title later).
  CQM_MessageBox();
  // Texts from the string resources: a missing title gives the missing-string text, a missing
  // message or what-to-do text stays empty. The message's %1, %2 and %3 take the arguments; null
  // means not given, and an argument counts only when every one before it is given.
  CQM_MessageBox(UINT titleId, UINT textId, UINT whatToDoId, const char* first = nullptr,
                 const char* second = nullptr, const char* third = nullptr);
  CQM_MessageBox(const std::string& title, const std::string& text, const std::string& whatToDo);

  // Builds the box's template with the title, owned by the active window.
  void SetTitle(const std::string& title);
  void SetMessageText(const std::string& text) { m_strMessage = text; }
  const std::string& GetTitle() const { return m_template.m_strCaption; }
  const std::string& GetMessageText() const { return m_strMessage; }
  const std::string& GetWhatToDoText() const { return m_strWhatToDo; }

  // 1 for Enter, 2 for Esc; -1 when the box could not be made.
  INT_PTR DoModal() override;

  BOOL OnInitDialog() override;
  void OnPaint() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override;
  void OnCancel() override;

 protected:
  virtual void OnBoxInitialised() {}

 private:
  host::CDialogTemplate m_template;
  std::string m_strMessage;
  std::string m_strWhatToDo;
  bool m_bHasTemplate = false;
  // Set by the first key that goes down inside the box (not an auto-repeat), so that an Enter
  // held down from the previous screen cannot answer the box.
  bool m_bKeyDownSeen = false;
};

// What the box functions return when no box was shown: the operator gave no answer.
constexpr int kNoAnswer = 0;

// Each builds a box, runs it and returns its answer (1 OK, 2 Esc). While the shutdown is in
// progress no box is shown: they return kNoAnswer at once, which no caller may take for a button.
int ShowMessageBox(UINT titleId, UINT textId, UINT whatToDoId, const char* first = nullptr,
                   const char* second = nullptr, const char* third = nullptr);
int ShowMessageBoxStrings(const std::string& title, const std::string& text, const std::string& whatToDo);
