#include "host/mfc/Dialog.h"

#include "host/mfc/WinApp.h"

const host::CDialogTemplate* CDialog::FindTemplate(UINT id) const {
  if (m_pTemplate) return m_pTemplate;
  auto module = host::GetCurrentResourceModule();
  return module ? module->FindDialog(id) : nullptr;
}

INT_PTR CDialog::DialogProc(HWND hDlg, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  CDialog* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hDlg));
  if (!dialog) dialog = reinterpret_cast<CDialog*>(lParam);
  return dialog ? dialog->OnInitDialog() : TRUE;
}

HWND CDialog::CreateFromTemplate(const host::CDialogTemplate* t, CWnd* parent, bool hidden) {
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  host::CDialogTemplate copy = *t;
  if (hidden) copy.m_dwStyle &= ~WS_VISIBLE;
  HWND owner = parent ? parent->m_hWnd : nullptr;
  if (!owner && !(copy.m_dwStyle & WS_CHILD))
    if (CWnd* main = AfxGetMainWnd(); main && main != this) owner = main->m_hWnd;
  // Modal dialogs are owned by a top-level window, as the disabled owner must be one.
  if (owner && !(copy.m_dwStyle & WS_CHILD)) owner = GetAncestor(owner, GA_ROOT);
  host::BindNextWindow(this);
  HWND h = ::CreateDialogIndirectParam(nullptr, &copy, owner, DialogProc, reinterpret_cast<LPARAM>(this));
  host::BindNextWindow(nullptr);
  return h;
}

INT_PTR CDialog::DoModal() {
  const host::CDialogTemplate* t = FindTemplate(m_nIDTemplate);
  HWND h = CreateFromTemplate(t, m_pParentWnd, true);
  if (!h) return -1;
  m_bModal = true;
  HWND owner = ::GetWindow(h, GW_OWNER);
  const INT_PTR result =
      host::RunModalDialog(h, owner, [](MSG& msg) { return host::PreTranslateChain(&msg); });
  m_bModal = false;
  return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_nIDTemplate = nIDTemplate;
  m_pParentWnd = pParentWnd;
  return CreateFromTemplate(FindTemplate(nIDTemplate), pParentWnd, false) != nullptr;
}

BOOL CDialog::CreateIndirect(const host::CDialogTemplate* lpTemplate, CWnd* pParentWnd) {
  m_pParentWnd = pParentWnd;
  return CreateFromTemplate(lpTemplate, pParentWnd, false) != nullptr;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int nResult) {
  if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (!m_hWnd) return FALSE;
  // A page inside another dialog leaves the keys to the outer dialog, whose navigation covers
  // the page's controls.
  if ((GetStyle() & WS_CHILD) && (GetExStyle() & WS_EX_CONTROLPARENT)) return FALSE;
  return ::IsDialogMessage(m_hWnd, pMsg);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDOK) {
      OnOK();
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      OnCancel();
      return TRUE;
    }
  }
  return CWnd::OnCommand(wParam, lParam);
}
