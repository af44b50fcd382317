#pragma once
// The frames of every dialog: the soft-key property sheet (a modal top-level window with the
// custom title bar and a soft-key panel, showing one of its pages at a time), the property page
// (a child made from a dialog resource, its font and control positions fitted to the screen) and
// the soft-key dialog (a page with its own one-page sheet, the class most dialogs derive from).
//
// Key model: F1 to F6 and Alt always go to the sheet, which takes one key at a time (a second
// key is ignored until the first is let go) and presses the matching button; Enter and Esc go to
// the sheet as OK and Cancel; Tab moves the focus inside the page; all other keys reach the
// focused control. UI thread only. Pages belong to the caller; a soft-key dialog owns its sheet.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/WindowManager.h"
#include "host/mfc/Dialog.h"

class CQM_PropertyPage;

// The process-wide handler of a fatal exception inside a dialog (the main window registers it);
// null: none. Returns the previous one.
using FatalExceptionHandler = std::function<void()>;
FatalExceptionHandler SetFatalExceptionHandler(FatalExceptionHandler handler);
// Reports an exception caught inside a dialog with the context name and hands it to the handler.
// sheetKnown false: the page has no owning sheet to reach the handler through.
void ReportDialogException(const char* contextName, bool sheetKnown = true);

class CQM_SoftkeyPropertySheet : public CDialog, public CQM_WindowManager {
 public:
  // A property sheet titled with the string resource.
  CQM_SoftkeyPropertySheet(UINT captionId, CWnd* parent, UINT startPage = 0);
  // Untitled, first page current (soft-key dialogs use kind "Softkey dialog").
  CQM_SoftkeyPropertySheet(CWnd* parent, EWindowKind kind);
  ~CQM_SoftkeyPropertySheet() override;

  void AddPage(CQM_PropertyPage* page);
  // A page that goes before its sheet (a member of a derived sheet) takes itself out of the list,
  // so that the sheet's destructor never looks at a page that is gone.
  void ForgetPage(CQM_PropertyPage* page);
  // The end code: 1 OK, 2 Cancel, 3 shutdown; -1 when the sheet could not be made.
  INT_PTR DoModal() override;
  // 0 when the current page refuses to be left (or the page is not in the list).
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CQM_PropertyPage* page);
  LRESULT QuerySiblings(WPARAM a, LPARAM b);

  CQM_PropertyPage* GetActivePage() const;
  int GetActiveIndex() const { return m_nCurrentPage; }
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CQM_PropertyPage* GetPage(int index) const;
  CSoftkeyButtonArray& GetSoftkeyButtons() { return m_softkeys; }
  const RECT& GetPageArea() const { return m_rcPageArea; }
  UINT GetHeldKey() const { return m_nHeldKey; }

  // CQM_WindowManager
  using CWnd::GetWindow;
  CWnd* GetWindow() override { return this; }
  CWnd* GetContentWindow() override;
  void OnTopOfStackChanged(bool bOnTop) override;

  virtual void OnSheetInitialised() {}
  virtual void OnSheetDestroyed() {}
  virtual int GetContentWidth();
  virtual int GetContentHeight();
  virtual void OnSheetShutdown() {}
  virtual void OnSheetShown() {}
  virtual void PaintSheet();
  virtual void SoftkeyPressed(int) {}
  virtual void SoftkeyReleased(int) {}
  virtual void SoftkeyTouchPressed(int) {}
  virtual void SoftkeyTouchReleased(int) {}

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override;
  void OnCancel() override;
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) override;
  void OnDestroy() override;
  void OnMove(int x, int y) override;
  void OnPaint() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  BOOL InitialiseSheet();
  void LayOut();
  void ShowPage(int index);
  void TakeKeyDown(UINT key, LPARAM keyData, bool system);
  void TakeKeyUp(UINT key, bool system);
  void OnShutdownMessage();
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  HBRUSH m_hBackground = nullptr;
  host::CDialogTemplate m_template;
  UINT m_nHeldKey = 0;
  CSoftkeyButtonArray m_softkeys;
  std::vector<CQM_PropertyPage*> m_pages;
  int m_nCurrentPage = 0;
  RECT m_rcPageArea{};
  // The result of the message last handled, returned when a later one throws.
  LRESULT m_lastResult = 0;
  BOOL m_bInitResult = TRUE;
};

class CQM_PropertyPage : public CDialog {
 public:
  explicit CQM_PropertyPage(UINT dialogId);
  ~CQM_PropertyPage() override;

  virtual BOOL CreatePage(CQM_SoftkeyPropertySheet* sheet);
  virtual bool OnQueryCancel() { return true; }
  virtual bool OnApply() { return true; }
  virtual void OnAfterDestroy() {}
  // Saves the focused control; true.
  virtual bool OnKillActive();
  // Gives the saved control the focus; true.
  virtual bool OnSetActive();
  virtual LRESULT OnQuerySiblings(WPARAM, LPARAM) { return 0; }
  virtual int GetPageWidth();
  virtual int GetPageHeight();
  virtual void OnBeforeInit() {}
  virtual void OnBeforeDestroy() {}
  virtual void OnShutdown() {}
  virtual void OnAfterInit() {}

  // A GDI object the page made; deleted with the page.
  void AddGdiObject(HGDIOBJ object) { m_gdiObjects.push_back(object); }
  CQM_SoftkeyPropertySheet* GetSheet() const { return m_pSheet; }
  void SetSheet(CQM_SoftkeyPropertySheet* sheet) { m_pSheet = sheet; }
  UINT GetDialogId() const { return m_nDialogId; }
  // The built-in resources' caption of the template, "IDD#<id>" when it is missing.
  const std::string& GetTitle() const { return m_strTitle; }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  // Whether the page's WM_GETTEXT goes to the sheet (a soft-key dialog answers itself).
  virtual bool AsksSheetForText() const { return true; }
  // Called once the page's window and controls exist, before OnBeforeInit and OnAfterInit.
  virtual void OnPageCreated() {}
  BOOL InitialisePage();

  CQM_SoftkeyPropertySheet* m_pSheet = nullptr;

 private:
  std::vector<HGDIOBJ> m_gdiObjects;
  UINT m_nDialogId;
  std::string m_strTitle;
  HWND m_hSavedFocus = nullptr;
};

// The dialog font on the page and every control; control rectangles scaled to the screen.
void ApplyDialogFont(CWnd* page);
// Centres the bounding box of the child controls horizontally (less 3 pixels), down by dy.
void CentreChildControls(CWnd* page, int dy);
// Removes every message waiting for the dialog's window; all but WM_COMMAND are dispatched.
void PumpDialogMessages(CWnd* dialog);

class CQM_SoftkeyDialog;

// The one-page sheet of a soft-key dialog: OK, Cancel and the soft keys go to the page.
class CQM_SoftkeyDialogSheet : public CQM_SoftkeyPropertySheet {
 public:
  explicit CQM_SoftkeyDialogSheet(CWnd* parent) : CQM_SoftkeyPropertySheet(parent, eWindowKindSoftkeyDialog) {}
  void OnOK() override;
  void OnCancel() override;
  void SoftkeyPressed(int index) override;
  void SoftkeyReleased(int index) override;
  void SoftkeyTouchPressed(int index) override;
  void SoftkeyTouchReleased(int index) override;

 private:
  CQM_SoftkeyDialog* Dialog() const;
};

class CQM_SoftkeyDialog : public CQM_PropertyPage {
 public:
  CQM_SoftkeyDialog(UINT dialogId, CWnd* parent);
  ~CQM_SoftkeyDialog() override;

  INT_PTR DoModal() override;
  void OnOK() override;
  void OnCancel() override;
  virtual void SoftkeyPressed(int) {}
  virtual void SoftkeyReleased(int) {}
  virtual void SoftkeyTouchPressed(int) {}
  virtual void SoftkeyTouchReleased(int) {}
  // Ends the sheet with 8.
  virtual void Close();

  CQM_SoftkeyDialogSheet& GetDialogSheet() { return *m_pDialogSheet; }
  CSoftkeyButtonArray* GetSoftkeyButtons() { return m_pSoftkeys; }
  CWnd* GetParentWindow() const { return m_pParent; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  bool AsksSheetForText() const override { return false; }
  // Gives the sheet the page's template caption.
  void OnPageCreated() override;

 private:
  std::unique_ptr<CQM_SoftkeyDialogSheet> m_pDialogSheet;
  CSoftkeyButtonArray* m_pSoftkeys = nullptr;
  CWnd* m_pParent;
};
