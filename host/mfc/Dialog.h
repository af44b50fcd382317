#pragma once
// CDialog: a dialog from a template of the current resource module (or one built in memory),
// modal (DoModal, with its own loop through the pre-translation chain) or modeless (Create).

#include "host/mfc/Wnd.h"

class CDialog : public CWnd {
  // The window form stays CWnd::Create; a dialog is made from its template.
  using CWnd::Create;

 public:
  CDialog() = default;
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

  // The EndDialog code, or -1 when the dialog could not be made (missing template, a control
  // class that does not exist).
  virtual INT_PTR DoModal();
  // Modeless; shown when the template has WS_VISIBLE.
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  virtual BOOL CreateIndirect(const host::CDialogTemplate* lpTemplate, CWnd* pParentWnd = nullptr);
  // Uses this template instead of the resource one (DoModal and Create).
  void InitModalIndirect(const host::CDialogTemplate* lpTemplate, CWnd* pParentWnd = nullptr) {
    m_pTemplate = lpTemplate;
    m_pParentWnd = pParentWnd;
  }

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  void EndDialog(int nResult);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  void SetDefID(UINT id) { ::SendMessage(m_hWnd, DM_SETDEFID, id, 0); }
  DWORD GetDefID() const { return static_cast<DWORD>(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0)); }
  void NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
  void PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
  void GotoDlgCtrl(CWnd* control) {
    if (control) ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), 1);
  }
  BOOL MapDialogRect(LPRECT rect) const { return ::MapDialogRect(m_hWnd, rect); }
  UINT GetTemplateID() const { return m_nIDTemplate; }
  bool IsModal() const { return m_bModal; }

  static INT_PTR DialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  UINT m_nIDTemplate = 0;
  CWnd* m_pParentWnd = nullptr;
  const host::CDialogTemplate* m_pTemplate = nullptr;
  bool m_bModal = false;

 private:
  const host::CDialogTemplate* FindTemplate(UINT id) const;
  HWND CreateFromTemplate(const host::CDialogTemplate* t, CWnd* parent, bool hidden);
};
