#pragma once
// Icons and cursors: small pictures with a mask, drawn as Windows draws them (the mask ANDed into
// the target, then the picture XORed over it, so transparent pixels leave the target as it was).
// A module's icons come from its bundle's icon table; the system cursors (arrow, hand, I-beam,
// wait, cross, move, no) are drawn here. Loaded icons and cursors are shared: loading one twice
// gives the same handle and destroying a shared one does nothing, as with LoadIcon on Windows.
// Thread-safe.

#include "host/gdi/GdiTypes.h"
#include "host/resources/ResourceModule.h"

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)

constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT DI_DEFAULTSIZE = 0x0008;

// An icon of the module (null hInstance: the current module); lpIconName is MAKEINTRESOURCE(id).
// Null with ERROR_RESOURCE_NAME_NOT_FOUND when the module has no such icon (the system's own
// icons are not pictures of this host) and ERROR_INVALID_HANDLE for a handle that names no module.
HICON LoadIcon(HINSTANCE hInstance, LPCSTR lpIconName);
#define LoadIconA LoadIcon
#define LoadIconW LoadIcon
// hInstance null: a system cursor by its IDC_ value; otherwise an icon of the module used as a
// cursor with its hot spot at the top-left corner.
HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName);
#define LoadCursorA LoadCursor
#define LoadCursorW LoadCursor
// TRUE for a shared icon (which stays) and for none else: this host only has shared ones.
BOOL DestroyIcon(HICON hIcon);
BOOL DestroyCursor(HCURSOR hCursor);
// At the icon's default size (SM_CXICON x SM_CYICON).
BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
// cx/cy 0: the icon's own size, or the default size with DI_DEFAULTSIZE. istepIfAniCur and
// hbrFlickerFreeDraw are not used (no animated cursors, no off-screen drawing).
BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                HBRUSH hbrFlickerFreeDraw, UINT diFlags);

namespace host {

// The picture's size and hot spot; false for a handle that names no icon or cursor.
bool GetIconSize(HICON icon, SIZE* size, POINT* hotSpot = nullptr);
// The system cursor's IDC_ number, or 0 when the handle is not one.
UINT GetSystemCursorId(HCURSOR cursor);
// The module's icon id the handle was loaded from, or 0.
UINT GetIconResourceId(HICON icon);

}  // namespace host
