#pragma once
// The program's own message box: a modal window of kind "Message box" on the window stack,
// without controls, buttons or soft-key panel, that covers the main window and shows a title in
// the custom title bar, a message and an optional what-to-do line in a second font. The operator
// answers with Enter (OK, 1) or Esc (Cancel, 2); 3 means the program is shutting down. UI thread
// only: worker threads publish a message-box request that the main window shows.

#include <string>

#include "SharedLib/ui/WindowManager.h"
#include "host/mfc/Dialog.h"

// What the box functions return when no box was shown or the shutdown closed it: the operator
// gave no answer, and no caller may take it for a button.
constexpr int kNoAnswer = 3;

class CQM_MessageBox : public CDialog, public CQM_WindowManager {
 public:
  // Empty texts and no title yet (for derived boxes that set their title later).
  CQM_MessageBox();
  // Texts from the string resources: a missing title gives the missing-string text, a missing
  // message or what-to-do text stays empty. The message's %1, %2 and %3 take the arguments; null
  // means not given, and an argument counts only when every one before it is given.
  CQM_MessageBox(UINT titleId, UINT textId, UINT whatToDoId, const char* first = nullptr,
                 const char* second = nullptr, const char* third = nullptr);
  CQM_MessageBox(const std::string& title, const std::string& text, const std::string& whatToDo);

  // Builds the box's template with the title; its parent is the window on top of the stack.
  void SetTitle(const std::string& title);
  void SetMessageText(const std::string& text) { m_strMessage = text; }
  const std::string& GetTitle() const { return m_template.m_strCaption; }
  const std::string& GetMessageText() const { return m_strMessage; }
  const std::string& GetWhatToDoText() const { return m_strWhatToDo; }

  // 1 for Enter, 2 for Esc, 3 while shutting down (or when asked for off the UI thread); -1 when
  // the box could not be made.
  INT_PTR DoModal() override;

  // CQM_WindowManager
  using CWnd::GetWindow;
  CWnd* GetWindow() override { return this; }
  void OnTopOfStackChanged(bool) override {}

  BOOL OnInitDialog() override;
  void OnPaint() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override;
  void OnCancel() override;
  void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  virtual void OnBoxInitialised() {}
  virtual void OnBoxDestroyed() {}

 private:
  void OnShutdownMessage();

  host::CDialogTemplate m_template;
  std::string m_strMessage;
  std::string m_strWhatToDo;
  bool m_bHasTemplate = false;
  // Set by the first key that goes down inside the box (not an auto-repeat), so that an Enter
  // held down from the previous screen cannot answer the box.
  bool m_bKeyDownSeen = false;
};

// Each builds a box, runs it and returns its answer (1 OK, 2 Esc). While the shutdown is in
// progress no box is shown: they return kNoAnswer (3) at once.
int ShowMessageBox(UINT titleId, UINT textId, UINT whatToDoId, const char* first = nullptr,
                   const char* second = nullptr, const char* third = nullptr);
int ShowMessageBoxStrings(const std::string& title, const std::string& text, const std::string& whatToDo);
int ShowMessageBoxWithWhatToDoText(UINT titleId, UINT textId, const std::string& whatToDo);
