/*
 * Shows the bezel picture as a pop-up window and turns mouse input on it into posted key messages,
 * a door toggle, a shutdown question or a drag. The constructor loads the pictures and traces the
 * outline, CreateSurroundWindow takes the window's size and shape from them, and ShowSurround
 * makes it visible. WindowProc then passes the mouse messages to the button and move handlers,
 * which look up keys with KeyAt and share the drag flag and the pressed key between press and
 * release. Moves of the picture end in PlaceMainWindow, which keeps the main window in its place
 * inside. Activation and focus are handed on to other windows, because the key messages go to
 * whichever window has the focus.
 */
#include "SharedLib/ui/KeypadSurround.h"

#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/units/Utilities.h"
#include "host/file/FileSystem.h"
#include "host/mfc/WinApp.h"
#include "host/resources/Icon.h"

namespace {

template <class... Args>
void Log(const char* format, Args... args) {
  WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, format, args...);
}

// Key-down and key-up of a virtual key, as the keypad's own keys send them.
std::vector<SurroundKeyMessage> KeyMessages(WPARAM key) {
  // Bit 30, the previous key state, is clear in the press and set in the release, so a receiver
  // that filters auto-repeat by that bit takes each click as a fresh press.
  return {{WM_KEYDOWN, key, static_cast<LPARAM>(0x80000001u), 0}, {WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u), 1}};
}

// The order of the entries counts: KeyAt gives a tie to the earlier one. Power and door carry no
// messages because the button handlers act on their kind.
std::vector<SurroundKeyEntry> BuildKeyTable() {
  std::vector<SurroundKeyEntry> table = {
      {RGB(128, 128, 128), eSurroundKeyMessages, KeyMessages(VK_F1)},
      {RGB(128, 0, 0), eSurroundKeyMessages, KeyMessages(VK_F2)},
      {RGB(128, 128, 0), eSurroundKeyMessages, KeyMessages(VK_F3)},
      {RGB(0, 128, 0), eSurroundKeyMessages, KeyMessages(VK_F4)},
      {RGB(0, 128, 128), eSurroundKeyMessages, KeyMessages(VK_F5)},
      {RGB(0, 0, 128), eSurroundKeyMessages, KeyMessages(VK_F6)},
      {RGB(128, 0, 128), eSurroundKeyMessages, KeyMessages(VK_F7)},
      {RGB(0, 64, 64), eSurroundKeyMessages, KeyMessages(VK_F8)},
      {RGB(255, 0, 0), eSurroundKeyMessages, KeyMessages(VK_TAB)},
      {RGB(255, 255, 0), eSurroundKeyMessages, {{WM_SYSKEYDOWN, VK_MENU, 0, 0}, {WM_SYSKEYUP, VK_MENU, 0, 1}}},
      {RGB(255, 0, 255), eSurroundKeyMessages, KeyMessages(VK_UP)},
      {RGB(0, 255, 128), eSurroundKeyMessages, KeyMessages(VK_DOWN)},
      {RGB(0, 255, 255), eSurroundKeyMessages, KeyMessages(VK_LEFT)},
      {RGB(0, 0, 255), eSurroundKeyMessages, KeyMessages(VK_RIGHT)},
      {RGB(128, 128, 255), eSurroundKeyMessages, KeyMessages(VK_ESCAPE)},
      {RGB(255, 0, 128), eSurroundKeyMessages, KeyMessages(VK_RETURN)},
      {RGB(255, 128, 64), eSurroundKeyPower, {}},
      {RGB(0, 255, 0), eSurroundKeyDoor, {}},
  };
  return table;
}

// A directory of that name counts as no file.
bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Built on the first call and kept until the program ends, so the entry pointers that KeyAt
// returns and m_pPressedKey holds stay valid.
const std::vector<SurroundKeyEntry>& CKeypadSurround::GetKeyTable() {
  static const std::vector<SurroundKeyEntry> table = BuildKeyTable();
  return table;
}

POINT CKeypadSurround::GetMainWindowOffset(LONG controlBoxType) {
  switch (controlBoxType) {
    case 2: return {139, 155};
    case 3: return {135, 161};
    default: return {81, 59};
  }
}

CKeypadSurround::CKeypadSurround(const std::string& basePath, bool onTop, tSurroundOutlineTracer tracer)
    : CPopupWindow(AfxGetInstanceHandle()), m_bOnTop(onTop), m_tracer(std::move(tracer)) {
  m_hArrowCursor = LoadCursor(nullptr, IDC_ARROW);
  m_hHandCursor = LoadCursor(nullptr, IDC_HAND);
  const std::string bezelPath = basePath + ".bmp";
  const std::string openPath = basePath + "-open.bmp";
  const std::string maskPath = basePath + "-mask.bmp";
  LoadPicture(bezelPath, &m_bezel, true);
  // The door picture is optional, so its absence gets its own trace line instead of a failed load.
  if (!FileExists(openPath)) {
    Log("Keypad surround: No -open.bmp image file found, storage card door open/shut image disabled");
  } else {
    LoadPicture(openPath, &m_doorOpen, true);
  }
  // The mask is read as pixels and not painted, so it needs no bitmap or device context, and the
  // destructor has no handles of it to release.
  LoadPicture(maskPath, &m_mask, false);
  if (m_bezel.IsLoaded() && m_mask.IsLoaded()) BuildOutline(bezelPath);
}

CKeypadSurround::~CKeypadSurround() {
  // The window's end releases the pictures; without a window they go here.
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  ReleasePicture(&m_bezel);
  ReleasePicture(&m_doorOpen);
}

// On failure the picture is left empty, so IsLoaded answers false and its device context is null.
// With withDC it also gets a memory context with the bitmap selected, ready for Paint to copy
// from.
bool CKeypadSurround::LoadPicture(const std::string& path, CPicture* picture, bool withDC) {
  if (ReadBitmapFile(path, &picture->m_pixels) != 0) {
    Log("Keypad surround: Failed to load %s", path.c_str());
    picture->m_pixels = CBitmapFilePixels{};
    return false;
  }
  if (!withDC) return true;
  picture->m_hBitmap = CreateBitmapFromPixels(picture->m_pixels);
  picture->m_hDC = picture->m_hBitmap ? CreateCompatibleDC(nullptr) : nullptr;
  if (!picture->m_hDC) {
    Log("Keypad surround: Failed to load %s", path.c_str());
    // Also covers a bitmap that was created without a context, and clears the pixels, so a
    // half-loaded picture does not pass as loaded.
    ReleasePicture(picture);
    return false;
  }
  picture->m_hOldBitmap = SelectObject(picture->m_hDC, picture->m_hBitmap);
  return true;
}

// The old bitmap goes back first because GDI does not delete a bitmap that is still selected into
// a context. The reset at the end makes a second call harmless, as happens when WM_DESTROY comes
// before the destructor.
void CKeypadSurround::ReleasePicture(CPicture* picture) {
  if (picture->m_hDC) {
    SelectObject(picture->m_hDC, picture->m_hOldBitmap);
    DeleteDC(picture->m_hDC);
  }
  if (picture->m_hBitmap) DeleteObject(picture->m_hBitmap);
  *picture = CPicture{};
}

void CKeypadSurround::BuildOutline(const std::string& bezelPath) {
  Log("Keypad surround: Loading %s, image size %d x %d", bezelPath.c_str(), m_bezel.m_pixels.m_nWidth,
      m_bezel.m_pixels.m_nHeight);
  // Every mask pixel is a grid point; the ones that are not black are the seeds of the outline.
  const CBitmapFilePixels& mask = m_mask.m_pixels;
  std::vector<uint8_t> set(mask.m_vecPixels.size());
  int seeds = 0;
  for (size_t i = 0; i < set.size(); ++i) {
    // The top byte is not part of the colour. White is set as well: it belongs to the bezel
    // although it is no key.
    set[i] = (mask.m_vecPixels[i] & 0xFFFFFFu) != 0 ? 1 : 0;
    seeds += set[i];
  }
  Log("Keypad surround: Stored %d points, including %d candidate seed points", static_cast<int>(set.size()), seeds);
  const std::vector<std::vector<SurroundOutlineVertex>> outlines =
      m_tracer ? m_tracer(mask.m_nWidth, mask.m_nHeight, set) : std::vector<std::vector<SurroundOutlineVertex>>{};
  // A missing tracer gives an empty list and ends here too; m_vecOutline stays empty and the
  // window keeps its full rectangle.
  if (outlines.empty()) {
    Log("Keypad surround: No design entities");
    return;
  }
  // The first outline is the bezel's; any others (holes, islands) leave the cut as it is.
  Log("Keypad surround: Generating boundary from %d points", static_cast<int>(outlines.front().size()));
  // The casts cut the fractions off: a vertex at 12.9, 7.2 becomes the point 12, 7.
  for (const SurroundOutlineVertex& vertex : outlines.front())
    m_vecOutline.push_back(POINT{static_cast<LONG>(vertex.m_dX), static_cast<LONG>(vertex.m_dY)});
}

DWORD CKeypadSurround::CreateSurroundWindow(const char* caption) {
  const RECT rect{0, 0, m_bezel.m_pixels.m_nWidth, m_bezel.m_pixels.m_nHeight};
  // A bare pop-up: no border and no caption, so the client area is the whole picture (a window
  // with style 0 would be an overlapped one, which has both).
  const DWORD error = Create(WS_POPUP, nullptr, rect, caption);
  if (error) return error;
  // Replaces whatever style bits the creation left. Windows caches the frame, so the change takes
  // effect with SWP_FRAMECHANGED below.
  SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(WS_POPUP));
  SetWindowLong(m_hWnd, GWL_EXSTYLE, 0);
  if (!m_vecOutline.empty()) {
    // The window owns the region from here on.
    if (HRGN outline = CreatePolygonRgn(m_vecOutline.data(), static_cast<int>(m_vecOutline.size()), ALTERNATE))
      SetWindowRgn(m_hWnd, outline, FALSE);
  }
  // When the picture is not kept on top, SWP_NOZORDER makes the null insert-after handle
  // meaningless and the stacking order stays as it is.
  SetWindowPos(m_hWnd, m_bOnTop ? HWND_TOPMOST : nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED | (m_bOnTop ? 0u : UINT{SWP_NOZORDER}));
  return 0;
}

void CKeypadSurround::ShowSurround() {
  if (!m_hWnd) return;
  // Shown without activation, so the keyboard focus stays where the key messages have to go.
  ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
  InvalidateRect(m_hWnd, nullptr, FALSE);
  // A posted message is fetched before the paint messages Windows generates for an otherwise empty
  // queue. The invalidation must come first, so that BeginPaint finds an area to paint.
  PostMessage(m_hWnd, WM_PAINT, 0, 0);
}

POINT CKeypadSurround::WindowPosition() const {
  RECT rect{};
  if (m_hWnd) GetWindowRect(m_hWnd, &rect);
  return {rect.left, rect.top};
}

// SetWindowPos wants the outer corner, so the distance from that corner to the client origin is
// taken off the target. With the surround at 100,50 and type 2, the client belongs at 239,205; if
// the frame takes 4 pixels left and 23 above, the window goes to 235,182.
void CKeypadSurround::PlaceMainWindow(int x, int y) {
  if (!m_hMainWindow || !IsWindow(m_hMainWindow)) return;
  const POINT offset = GetMainWindowOffset(GetControlBoxType());
  RECT window{};
  GetWindowRect(m_hMainWindow, &window);
  POINT client{0, 0};
  ClientToScreen(m_hMainWindow, &client);
  const int clientX = x + offset.x;
  const int clientY = y + offset.y;
  const UINT flags = SWP_NOSIZE | SWP_NOACTIVATE | (m_bOnTop ? 0u : static_cast<UINT>(SWP_NOZORDER));
  SetWindowPos(m_hMainWindow, m_bOnTop ? HWND_TOPMOST : nullptr, clientX - (client.x - window.left),
               clientY - (client.y - window.top), 0, 0, flags);
  RedrawWindow(m_hMainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  // The stacked windows are given the client origin, not the outer corner.
  CQM_WindowManager::MoveStackedWindows(clientX, clientY);
}

// The kind of event does not matter: each one puts the main window back in its place for the
// picture's present position.
void CKeypadSurround::HandleWindowEvent(const WindowManagerEvent&) {
  if (!m_hWnd) return;
  const POINT position = WindowPosition();
  PlaceMainWindow(position.x, position.y);
}

const SurroundKeyEntry* CKeypadSurround::KeyAt(POINT point) const {
  const CBitmapFilePixels& mask = m_mask.m_pixels;
  // Outside the key map there is no key.
  if (point.x < 0 || point.y < 0 || point.x >= mask.m_nWidth || point.y >= mask.m_nHeight) return nullptr;
  const uint32_t pixel = mask.m_vecPixels[static_cast<size_t>(point.y) * mask.m_nWidth + point.x] & 0xFFFFFFu;
  // White alone means no key. Other colours, black included, fall to the nearest table entry, so
  // slightly altered colours in the mask still find their key.
  if (pixel == 0xFFFFFFu) return nullptr;
  const int red = static_cast<int>(pixel >> 16), green = static_cast<int>((pixel >> 8) & 0xFF),
            blue = static_cast<int>(pixel & 0xFF);
  const SurroundKeyEntry* nearest = nullptr;
  long best = 0;
  for (const SurroundKeyEntry& entry : GetKeyTable()) {
    // The byte orders differ: a mask pixel has red in its high byte, a COLORREF in its low byte.
    // Pixel 250,10,5 is 25 + 100 + 25 = 150 away from 255,0,0 and gives Tab; 128,64,0 is 4096 from
    // both the F2 and the F3 colour, and F2 wins as the earlier entry.
    const long dr = red - static_cast<int>(entry.m_crMask & 0xFF),
               dg = green - static_cast<int>((entry.m_crMask >> 8) & 0xFF),
               db = blue - static_cast<int>((entry.m_crMask >> 16) & 0xFF);
    const long distance = dr * dr + dg * dg + db * db;  // squared: the same order as the distance
    if (!nearest || distance < best) {                  // strictly nearer: on a tie the earlier entry stays
      nearest = &entry;
      best = distance;
    }
  }
  return nearest;
}

void CKeypadSurround::ActivateTopWindow() {
  if (CWnd* top = CQM_WindowManager::GetTopManagedCWnd()) {
    if (top->m_hWnd) SetActiveWindow(top->m_hWnd);
  }
}

// The messages are posted, so the focused window handles them after the mouse handler has
// returned. GetFocus sees only windows of the calling thread.
void CKeypadSurround::PostKeyMessages(const SurroundKeyEntry& key, int phase) {
  HWND focus = GetFocus();
  for (const SurroundKeyMessage& message : key.m_vecMessages) {
    if (message.m_nPhase == phase) PostMessage(focus, message.m_nMessage, message.m_wParam, message.m_lParam);
  }
}

void CKeypadSurround::OnButtonDown(POINT point) {
  // Comes before the key lookup and posting, so that the focus can return to the top managed
  // window first.
  ActivateTopWindow();
  const SurroundKeyEntry* key = KeyAt(point);
  if (key && key->m_eKind == eSurroundKeyDoor) {
    // The door acts on the press and does not become the pressed key; its release falls through
    // OnButtonUp without effect.
    m_bDoorOpen = !m_bDoorOpen;
    InvalidateRect(m_hWnd, nullptr, FALSE);
  } else if (key) {
    // The power key comes this way too: its empty list posts nothing now, and the question waits
    // for the release.
    m_pPressedKey = key;
    PostKeyMessages(*key, 0);
    SetCursor(m_hHandCursor);
  } else {
    // Without the capture, a fast drag that leaves the window would lose its moves and its button
    // release.
    SetCapture(m_hWnd);
    m_bDragging = true;
    m_ptDragCursor = point;
    // Kept in screen coordinates, because client coordinates shift as the window moves under the
    // cursor.
    ClientToScreen(m_hWnd, &m_ptDragCursor);
    m_ptDragWindow = WindowPosition();
  }
}

void CKeypadSurround::OnMouseMove(POINT point) {
  if (!m_bDragging) {
    SetCursor(KeyAt(point) ? m_hHandCursor : m_hArrowCursor);
    return;
  }
  POINT cursor = point;
  ClientToScreen(m_hWnd, &cursor);
  // The window moves by the cursor's total way since the press: from 100,50 with the cursor going
  // from 300,200 to 310,195 it comes to 110,45. Counting from the start keeps rounding or skipped
  // moves from adding up.
  const int x = m_ptDragWindow.x + cursor.x - m_ptDragCursor.x;
  const int y = m_ptDragWindow.y + cursor.y - m_ptDragCursor.y;
  SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  PlaceMainWindow(x, y);
}

void CKeypadSurround::OnButtonUp(POINT point) {
  if (m_bDragging) {
    ReleaseCapture();
    SetCursor(KeyAt(point) ? m_hHandCursor : m_hArrowCursor);
    m_bDragging = false;
    return;
  }
  // The key pressed gets its release wherever the button comes up.
  const SurroundKeyEntry* key = m_pPressedKey ? m_pPressedKey : KeyAt(point);
  // Cleared before the message box, whose own message loop can bring further messages to this
  // window.
  m_pPressedKey = nullptr;
  if (!key) return;
  if (key->m_eKind == eSurroundKeyPower) {
    const int answer = MessageBoxWithFont(m_hWnd, "Are you sure that you want to shut down the emulator?",
                                          "Confirm shut down", MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) (new CMessage<CShutdown>(nullptr))->Publish();
  } else if (key->m_eKind == eSurroundKeyMessages) {
    PostKeyMessages(*key, 1);
  }
  SetCursor(m_hHandCursor);
}

void CKeypadSurround::Paint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(m_hWnd, &paint);
  // With the door open but no open picture loaded, the bezel is shown; the door state still
  // toggles.
  const CPicture& picture = m_bDoorOpen && m_doorOpen.m_hDC ? m_doorOpen : m_bezel;
  if (dc && picture.m_hDC) {
    BitBlt(dc, 0, 0, picture.m_pixels.m_nWidth, picture.m_pixels.m_nHeight, picture.m_hDC, 0, 0, SRCCOPY);
  }
  // Called even when nothing was drawn: BeginPaint and EndPaint must be paired, and BeginPaint is
  // what marks the area as painted.
  EndPaint(m_hWnd, &paint);
}

LRESULT CKeypadSurround::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The macros keep the sign, which matters during a captured drag, when the cursor can be left of
  // or above the window. For messages other than mouse messages the value is meaningless and goes
  // unused.
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_LBUTTONDOWN: OnButtonDown(point); return 0;
    case WM_MOUSEMOVE: OnMouseMove(point); return 0;
    case WM_LBUTTONUP: OnButtonUp(point); return 0;
    // The click is still delivered, but does not activate the picture.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) ActivateTopWindow();
      return 0;
    case WM_ACTIVATEAPP:
      if (wParam) ActivateTopWindow();
      return 0;
    case WM_SETFOCUS:
      // Gives the focus straight back to the window that lost it; otherwise GetFocus would return
      // the picture and the key messages would come here.
      if (HWND previous = reinterpret_cast<HWND>(wParam); previous && IsWindow(previous)) SetFocus(previous);
      return 0;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command itself, so they are masked off. Closing
      // publishes the shutdown without the power key's question, and the return keeps the default
      // handler from destroying the window.
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        (new CMessage<CShutdown>(nullptr))->Publish();
        return 0;
      }
      break;
    case WM_MOVE: {
      const POINT position = WindowPosition();
      PlaceMainWindow(position.x, position.y);
      return 0;
    }
    case WM_PAINT: Paint(); return 0;
    // The picture fills the whole window, so there is no frame to draw.
    case WM_NCPAINT: return 0;
    case WM_DESTROY:
      // This also clears the bezel's size, which CreateSurroundWindow needs, so one object serves
      // one window.
      ReleasePicture(&m_bezel);
      ReleasePicture(&m_doorOpen);
      return 0;
    default: break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}
