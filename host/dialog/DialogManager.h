#pragma once
// Dialogs: windows built from a dialog template, the dialog manager's keyboard interface (Tab,
// arrows, Enter, Esc) and modal loops that nest. Texts are UTF-8.
//
// Dialog units use one fixed set of base units whatever the template's font: 6 pixels across
// and 13 down (a horizontal unit is 6/4 pixels, a vertical one 13/8), the base units of 8-point
// Tahoma at 96 dpi, so that every screen lays out alike in every language package.

#include <functional>

#include "host/resources/ResourceModule.h"
#include "host/user/WinUser.h"

// Pointer-sized signed integer (WinTypes.h has the unsigned one and LONG_PTR).
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

constexpr DWORD DS_ABSALIGN = 0x0001;
constexpr DWORD DS_SYSMODAL = 0x0002;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_NOIDLEMSG = 0x0100;
constexpr DWORD DS_SETFOREGROUND = 0x0200;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;

// The dialog class and the window extra bytes every dialog has.
#define WC_DIALOG "#32770"
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = 8;
constexpr int DWLP_USER = 16;
constexpr int DLGWINDOWEXTRA = 24;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;

constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;
constexpr UINT WM_NEXTDLGCTL = 0x0028;

// Message box types and icons (MB_OK and the icons are in WinUser.h).
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// A dialog from a template. hInstance null: the current resource module. The dialog procedure
// answers TRUE for a message it handled (the answer is then DWLP_MSGRESULT) and FALSE for the
// default handling. Fails with ERROR_RESOURCE_NAME_NOT_FOUND for a missing template and
// ERROR_CANNOT_FIND_WND_CLASS when a control's class is not registered.
HWND CreateDialogIndirectParam(HINSTANCE hInstance, const host::CDialogTemplate* lpTemplate, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam);
HWND CreateDialogParam(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                       LPARAM dwInitParam);
inline HWND CreateDialog(HINSTANCE hInstance, LPCSTR lpName, HWND hWndParent, DLGPROC lpDialogFunc) {
  return CreateDialogParam(hInstance, lpName, hWndParent, lpDialogFunc, 0);
}
// Modal: the owner is disabled while the dialog runs its own loop, which dispatches every message
// of the thread (posted messages of other windows included). Returns the EndDialog code, or -1
// when the dialog could not be made.
INT_PTR DialogBoxIndirectParam(HINSTANCE hInstance, const host::CDialogTemplate* hDialogTemplate, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam);
INT_PTR DialogBoxParam(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                       LPARAM dwInitParam);
inline INT_PTR DialogBox(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc) {
  return DialogBoxParam(hInstance, lpTemplate, hWndParent, lpDialogFunc, 0);
}
// Ends the modal loop of the dialog with the code and hides it; the loop destroys it. On a
// modeless dialog it only hides it and keeps the code.
BOOL EndDialog(HWND hDlg, INT_PTR nResult);
// The dialog manager's handling of a message for the dialog or one of its controls (Tab, arrows,
// Enter, Esc); dispatches it when it is for the dialog. FALSE when the message is not the
// dialog's.
BOOL IsDialogMessage(HWND hDlg, LPMSG lpMsg);
LRESULT DefDlgProc(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
BOOL MapDialogRect(HWND hDlg, LPRECT lpRect);
LONG GetDialogBaseUnits();

BOOL SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
UINT GetDlgItemText(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
LRESULT SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);

// The system message box: a modal dialog with the text, the caption and the buttons of the type.
// Returns the id of the button pressed (Esc: IDCANCEL where there is a Cancel button, IDNO for
// Yes/No), or 0 when the box could not be shown.
int MessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
#define MessageBoxA MessageBox
#define MessageBoxW MessageBox
#define CreateDialogParamA CreateDialogParam
#define CreateDialogParamW CreateDialogParam
#define CreateDialogIndirectParamA CreateDialogIndirectParam
#define CreateDialogIndirectParamW CreateDialogIndirectParam
#define DialogBoxParamA DialogBoxParam
#define DialogBoxParamW DialogBoxParam
#define DialogBoxIndirectParamA DialogBoxIndirectParam
#define DialogBoxIndirectParamW DialogBoxIndirectParam
#define IsDialogMessageA IsDialogMessage
#define IsDialogMessageW IsDialogMessage
#define DefDlgProcA DefDlgProc
#define DefDlgProcW DefDlgProc
#define SetDlgItemTextA SetDlgItemText
#define SetDlgItemTextW SetDlgItemText
#define GetDlgItemTextA GetDlgItemText
#define GetDlgItemTextW GetDlgItemText
#define SendDlgItemMessageA SendDlgItemMessage
#define SendDlgItemMessageW SendDlgItemMessage

namespace host {

// Dialog units to pixels with the fixed base units.
inline int DialogUnitsToPixelsX(int x) { return (x * 6) / 4; }
inline int DialogUnitsToPixelsY(int y) { return (y * 13) / 8; }

// The modal loop every modal window runs: reads and dispatches the thread's messages until
// ended() answers true. preTranslate sees each message first and answers true when it has
// handled it (the dialog manager, accelerators…). A WM_QUIT ends the loop and is posted again for
// the loop outside. False when the loop ended by WM_QUIT.
bool RunModalLoop(const std::function<bool()>& ended, const std::function<bool(MSG&)>& preTranslate);

// Runs a dialog made without WS_VISIBLE as a modal window: disables the owner, shows the dialog
// and gives it the focus, loops until EndDialog (preTranslate null: IsDialogMessage for the
// dialog), enables the owner again and destroys the dialog. Returns the EndDialog code.
INT_PTR RunModalDialog(HWND hDlg, HWND owner, const std::function<bool(MSG&)>& preTranslate);
// True when EndDialog was called for the dialog (or it is not a dialog); its code in *result.
bool IsDialogEnded(HWND hDlg, INT_PTR* result);

}  // namespace host
