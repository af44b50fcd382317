#pragma once
// The picture of the display unit's bezel around the main window, for running the program on a
// desktop. The picture is a borderless pop-up; clicking a key in it sends that key's messages to
// the window with the keyboard focus, clicking the storage-card door opens or shuts it in the
// picture, the power key asks whether to shut the program down, and dragging anywhere else moves
// the picture with the main window kept at its place inside.
//
// The window is cut to the bezel's outline, traced over the key map's non-black pixels.
//
// Three Windows bitmap files from a base path given on the command line: base + ".bmp" (the
// bezel, door shut), base + "-open.bmp" (door open, optional) and base + "-mask.bmp" (the key
// map, one colour a key). They are outside input: a file that the bitmap reader refuses counts as
// missing. UI thread only.

#include <cstdint>
#include <functional>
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

// One vertex of a traced outline, in mask pixels (x right, y down).
struct SurroundOutlineVertex {
  double m_dX;
  double m_dY;
};
// Traces the outlines of the set cells of a width x height grid (cells row by row from the top,
// 1 set, 0 not) and answers their vertex lists, the first the outer one. The outline is the
// design files' DTM boundary, which lies above this toolkit: the program hands it in.
using tSurroundOutlineTracer = std::function<std::vector<std::vector<SurroundOutlineVertex>>(
    int width, int height, const std::vector<uint8_t>& set)>;

class CKeypadSurround : public CPopupWindow, public CQM_WindowNotificationHandler {
 public:
  // Without a tracer the picture is not cut to the bezel.
  CKeypadSurround(const std::string& basePath, bool onTop, tSurroundOutlineTracer tracer = nullptr);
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
  // The bezel's outline the window is cut to (empty: not cut).
  const std::vector<POINT>& GetOutline() const { return m_vecOutline; }
  HCURSOR GetArrowCursor() const { return m_hArrowCursor; }
  HCURSOR GetHandCursor() const { return m_hHandCursor; }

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
  tSurroundOutlineTracer m_tracer;
  std::vector<POINT> m_vecOutline;
  HCURSOR m_hArrowCursor = nullptr;  // shared system cursors
  HCURSOR m_hHandCursor = nullptr;
};
