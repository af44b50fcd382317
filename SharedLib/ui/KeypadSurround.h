#pragma once
// The picture of the display unit's bezel around the main window, for running the program on a
// desktop. The picture is a borderless pop-up; clicking a key in it sends that key's messages to
// the window with the keyboard focus, clicking the storage-card door opens or shuts it in the
// picture, the power key asks whether to shut the program down, and dragging anywhere else moves
// the picture with the main window kept at its place inside.
//
// Three Windows bitmap files from a base path given on the command line: base + ".bmp" (the
// bezel, door shut), base + "-open.bmp" (door open, optional) and base + "-mask.bmp" (the key
// map, one colour a key). They are outside input: a file that the bitmap reader refuses counts as
// missing. UI thread only.

#include <string>
#include <vector>

#include "SharedLib/bitmap/BitmapFile.h"
#include "SharedLib/ui/PopupWindow.h"
#include "SharedLib/ui/WindowManager.h"
#include "host/gdi/Gdi.h"

struct SurroundKeyMessage {
  UINT m_nMessage;
  WPARAM m_wParam;
  LPARAM m_lParam;
  int m_nPhase;  // 0 on press, 1 on release
};

enum ESurroundKey { eSurroundKeyMessages = 0, eSurroundKeyPower = 1, eSurroundKeyDoor = 2 };

struct SurroundKeyEntry {
  COLORREF m_crMask;
  ESurroundKey m_eKind;
  std::vector<SurroundKeyMessage> m_vecMessages;
};

class CKeypadSurround : public CPopupWindow, public CQM_WindowNotificationHandler {
 public:
  CKeypadSurround(const std::string& basePath, bool onTop);
  ~CKeypadSurround() override;

  // 0, or the system error code of the failed creation.
  DWORD CreateSurroundWindow(const char* caption);
  void ShowSurround();
  // The window placed inside the picture.
  void SetMainWindow(HWND window) { m_hMainWindow = window; }
  // With the surround at screen position (x, y), puts the main window's client area at the
  // offset of the control box type and moves the stacked dialogs along.
  void PlaceMainWindow(int x, int y);
  void HandleWindowEvent(const WindowManagerEvent& event) override;
  // The key table's entry under a point of the picture (client coordinates); null for white and
  // for a point outside the mask.
  const SurroundKeyEntry* KeyAt(POINT point) const;

  static const std::vector<SurroundKeyEntry>& GetKeyTable();
  // The main window's client origin inside the picture for a control box type (1 to 3; any
  // other type is placed as type 1).
  static POINT GetMainWindowOffset(LONG controlBoxType);

  bool IsDoorOpen() const { return m_bDoorOpen; }

 protected:
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct CPicture {
    CBitmapFilePixels m_pixels;
    HBITMAP m_hBitmap = nullptr;
    HDC m_hDC = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    bool IsLoaded() const { return m_pixels.m_nWidth > 0; }
  };
  bool LoadPicture(const std::string& path, CPicture* picture, bool withDC);
  void ReleasePicture(CPicture* picture);
  void BuildOutline(const std::string& bezelPath);
  void OnButtonDown(POINT point);
  void OnButtonUp(POINT point);
  void OnMouseMove(POINT point);
  void PostKeyMessages(const SurroundKeyEntry& key, int phase);
  void ActivateTopWindow();
  void Paint();
  POINT WindowPosition() const;

  CPicture m_bezel;
  CPicture m_doorOpen;
  CPicture m_mask;
  HWND m_hMainWindow = nullptr;
  bool m_bOnTop;
  bool m_bDragging = false;
  bool m_bDoorOpen = false;
  POINT m_ptDragWindow{0, 0};
  POINT m_ptDragCursor{0, 0};
  const SurroundKeyEntry* m_pPressedKey = nullptr;
};
