/*
 * Lists the numbered bitmaps of the Demonstration folder and shows them one at a time in a
 * full-screen popup. ListSlides fills m_slides through ParseSlideName, and OnAfterInit copies them
 * to the list box, whose selected row is the record of the current slide for OpenViewer and Step.
 * RunShow opens the viewer and runs a message loop of its own, in which keys and timer ticks lead
 * to Step, until m_bQuit is set or the dialog ends. Between LoadSlide and CloseViewer the bitmap
 * stays selected in m_hMemory, so painting is a plain copy. The playback key inverts a stored
 * setting and then calls the registered shutdown action.
 */
#include "Kelvor/dialogs/units/DemoMenuDialog.h"

#include <cctype>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/bitmap/BitmapFile.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/Layout.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "host/dialog/DialogManager.h"
#include "settings/schema/CommonSections.h"

namespace units {

namespace {

// These are text ids, not texts: SetCaption and ShowMessageBox receive the numbers.
constexpr UINT kAutoPlay = 2359;
constexpr UINT kEnablePlayback = 2360;
constexpr UINT kDisablePlayback = 2363;
constexpr UINT kPlaybackTitle = 2365;
constexpr UINT kPlaybackText = 2366;
constexpr UINT kPlaybackWhatToDo = 2367;

// The static is built on the first call, so an action can be set before a dialog exists. It is
// returned by reference because the setter assigns through it.
std::function<void()>& ShutdownAction() {
  static std::function<void()> action;
  return action;
}

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char above 127 can have.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string GetFileTitle(const std::string& path) {
  // The folder is cut off before the dot is looked for, so a dot in a folder name does not count:
  // "\a.b\name" gives "name".
  const size_t slash = path.rfind('\\');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Checks the extension, then the underscore, then the number, and writes the outputs just on
// success. "12x_a_b.bmp" has the file title "12x_a_b": the digits stop at "x", giving 12, and the
// text after the first underscore is "a_b".
bool ParseSlideName(const std::string& path, int* number, std::string* title) {
  const size_t slash = path.rfind('\\');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || Lower(name.substr(dot + 1)) != "bmp") return false;
  const std::string fileTitle = GetFileTitle(path);
  const size_t underscore = fileTitle.find('_');
  if (underscore == std::string::npos) return false;
  // Leading decimal digits only; a long run stops where an int would overflow.
  long value = 0;
  size_t i = 0;
  for (; i < fileTitle.size() && std::isdigit(static_cast<unsigned char>(fileTitle[i])) && value < 100000000; ++i)
    value = value * 10 + (fileTitle[i] - '0');
  // Covers both a number of zero ("0_Intro") and a title without leading digits ("_Intro"), where
  // value is still 0.
  if (value <= 0) return false;
  *number = static_cast<int>(value);
  *title = fileTitle.substr(underscore + 1);
  return true;
}

std::map<int, SSlide> ListSlides(const std::string& folder) {
  std::vector<std::string> files;
  CQM_FindAndAppendFiles_t<std::vector<std::string>> finder(files);
  finder.FindFiles(folder, "*.*", true);
  std::map<int, SSlide> slides;
  for (const std::string& path : files) {
    int number = 0;
    std::string title;
    // emplace leaves an existing entry alone, which is what keeps the first file of a number. The
    // map orders by value, so 2 comes before 10.
    if (ParseSlideName(path, &number, &title)) slides.emplace(number, SSlide{title, path});
  }
  return slides;
}

void SetDemoShutdownAction(std::function<void()> action) { ShutdownAction() = std::move(action); }

// ---- The dialog ----

CDemoMenuDialog::CDemoMenuDialog(CWnd* parent, bool autoPlay)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent), m_bAutoPlay(autoPlay) {
  WNDCLASS viewer{};
  viewer.lpfnWndProc = ViewerProc;
  viewer.cbWndExtra = sizeof(LONG_PTR);
  viewer.lpszClassName = kViewerClass;
  ::RegisterClass(&viewer);
  m_hMemory = ::CreateCompatibleDC(nullptr);
}

// The order matters: CloseViewer takes the bitmap out of m_hMemory, so it runs before DeleteDC,
// and it destroys the viewer window, without which the class could not be unregistered.
CDemoMenuDialog::~CDemoMenuDialog() {
  m_pTimer.reset();
  CloseViewer();
  if (m_hMemory) ::DeleteDC(m_hMemory);
  ::UnregisterClass(kViewerClass, nullptr);
}

void CDemoMenuDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kList, m_list);
}

void CDemoMenuDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  GetDialogSheet().SetWindowText("Demonstration");
  m_slides = ListSlides(GetRootFolder() + "\\Demonstration");
  m_list.ResetContent();
  // The item data carries the slide number, since rows and numbers differ: slides 2 and 10 stand
  // in rows 0 and 1.
  for (const auto& [number, slide] : m_slides) m_list.SetItemData(m_list.AddString(slide.m_strTitle.c_str()), number);
  m_list.SetCurSel(0);
  LabelKeys();
  if (m_bAutoPlay) {
    // Does not return until the show is over. The dialog then ends at once with result 0, without
    // the operator using the list.
    RunShow(true);
    GetDialogSheet().EndDialog(0);
  }
}

void CDemoMenuDialog::LabelKeys() {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  if (!keys) return;
  if (std::shared_ptr<CQM_SoftkeyButton> key = keys->GetButton(0)) key->SetCaption(kAutoPlay, 0);
  // The section is tested first, so a missing one counts as playback off. The caption names what
  // the key will do, not the present state.
  const bool on = GetSectionKey(ESection::eCommonApplication) &&
                  ReadBool(ESection::eCommonApplication, regid::CommonApplication::DemonstrationModeOn);
  if (std::shared_ptr<CQM_SoftkeyButton> key = keys->GetButton(5))
    key->SetCaption(on ? kDisablePlayback : kEnablePlayback, 0);
}

int CDemoMenuDialog::GetSelectedNumber() const {
  // Gives 0 when the list has no window yet or no row is selected; no slide has that number,
  // because ParseSlideName rejects it.
  const int row = m_list.m_hWnd ? m_list.GetCurSel() : -1;
  return row < 0 ? 0 : static_cast<int>(m_list.GetItemData(row));
}

void CDemoMenuDialog::OnOK() {
  // With no slides there is nothing to show, so Enter closes the dialog; otherwise it opens the
  // selected slide and the dialog stays.
  if (m_slides.empty()) return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
  RunShow(false);
}

void CDemoMenuDialog::SoftkeyReleased(int index) {
  if (index == 0) RunShow(true);
  if (index == 5) ChangePlayback();
}

void CDemoMenuDialog::ChangePlayback() {
  // 1 is IDOK; with another answer neither the setting nor the program's run is touched.
  if (ShowMessageBox(kPlaybackTitle, kPlaybackWhatToDo, kPlaybackText) != 1) return;
  const bool on = ReadBool(ESection::eCommonApplication, regid::CommonApplication::DemonstrationModeOn);
  WriteBool(ESection::eCommonApplication, regid::CommonApplication::DemonstrationModeOn, !on);
  LabelKeys();
  WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "Demo mode changed, shutting down.");
  // The action may be unset, and calling an empty std::function throws.
  if (ShutdownAction()) ShutdownAction()();
}

bool CDemoMenuDialog::LoadSlide(int number) {
  const auto found = m_slides.find(number);
  if (found == m_slides.end()) return false;
  CBitmapFilePixels pixels;
  if (ReadBitmapFile(found->second.m_strPath, &pixels) != 0) return false;
  HBITMAP bitmap = CreateBitmapFromPixels(pixels);
  if (!bitmap) return false;
  // The new bitmap is selected before the old one is deleted, because GDI does not delete a bitmap
  // that is still selected in a device context. The early returns above leave the earlier bitmap
  // in place.
  HGDIOBJ replaced = ::SelectObject(m_hMemory, bitmap);
  // Kept from the first load alone: it is the context's own bitmap, which CloseViewer puts back.
  // Later loads replace one of our slides.
  if (!m_hPrevious) m_hPrevious = replaced;
  if (m_hBitmap) ::DeleteObject(m_hBitmap);
  m_hBitmap = bitmap;
  return true;
}

bool CDemoMenuDialog::OpenViewer() {
  if (!LoadSlide(GetSelectedNumber())) return false;
  m_bQuit = false;
  m_dwLastChange = GetCurrentTickCount();
  // Owned by the dialog, so that closing the viewer gives the activation (and the keys) back to
  // the dialog.
  m_hViewer = ::CreateWindowEx(0, kViewerClass, "", WS_POPUP | WS_VISIBLE, 0, 0, GetScreenWidth(), GetScreenHeight(),
                               GetDialogSheet().m_hWnd, nullptr, nullptr, nullptr);
  // Messages sent during creation arrive before this pointer is set; ViewerProc then finds null
  // and hands them to DefWindowProc.
  if (m_hViewer) ::SetWindowLongPtr(m_hViewer, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return m_hViewer != nullptr;
}

// Can be called repeatedly: the handles are cleared once released. The original bitmap goes back
// first, so that the slide can be deleted.
void CDemoMenuDialog::CloseViewer() {
  if (m_hPrevious && m_hMemory) ::SelectObject(m_hMemory, m_hPrevious);
  m_hPrevious = nullptr;
  if (m_hBitmap) ::DeleteObject(m_hBitmap);
  m_hBitmap = nullptr;
  if (m_hViewer) ::DestroyWindow(m_hViewer);
  m_hViewer = nullptr;
}

void CDemoMenuDialog::RunShow(bool automatic) {
  m_bAutomatic = automatic;
  if (!OpenViewer()) return;
  // The ticks go to the dialog's window, not the viewer's, and come back through WindowProc to
  // OnSlideTimer.
  if (automatic) m_pTimer = StartWindowTimer(m_hWnd, kTimerMs, true);
  MSG message;
  INT_PTR ended = 0;
  // The show also ends when the dialog is ended from outside (a shutdown).
  while (!m_bQuit && !host::IsDialogEnded(GetDialogSheet().m_hWnd, &ended) &&
         ::GetMessage(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessage(&message);
  }
  m_pTimer.reset();
  CloseViewer();
  m_bAutomatic = false;
}

void CDemoMenuDialog::Step(bool forward) {
  if (m_slides.empty()) return;
  // With no row selected this is end(): forward then goes to the first slide, or ends an auto-play
  // show, and backward goes to the last.
  auto at = m_slides.find(GetSelectedNumber());
  if (forward) {
    if (at != m_slides.end()) ++at;
    if (at == m_slides.end()) {
      // Depends on how the dialog was opened, not on the timer: a show started with the AutoPlay
      // key goes round until Esc.
      if (m_bAutoPlay) {
        m_bQuit = true;
        return;
      }
      at = m_slides.begin();
    }
  } else {
    at = at == m_slides.begin() || at == m_slides.end() ? std::prev(m_slides.end()) : std::prev(at);
  }
  // Moving the selection is what records the step; the next Step starts from it.
  for (int row = 0; row < m_list.GetCount(); ++row)
    if (static_cast<int>(m_list.GetItemData(row)) == at->first) m_list.SetCurSel(row);
  LoadSlide(at->first);
  // Restarts the waiting time, so in a timed show a step by key also gives the new slide its full
  // time.
  m_dwLastChange = GetCurrentTickCount();
  if (m_hViewer) ::InvalidateRect(m_hViewer, nullptr, FALSE);
}

void CDemoMenuDialog::ViewerKey(UINT key) {
  switch (key) {
    case VK_ESCAPE: m_bQuit = true; break;
    case VK_RETURN:
    case VK_RIGHT:
    case VK_DOWN:
      if (!m_bAutoPlay) Step(true);
      break;
    case VK_LEFT:
    case VK_UP:
      if (!m_bAutoPlay) Step(false);
      break;
    default: break;
  }
}

void CDemoMenuDialog::OnSlideTimer() {
  // The comparison is strict and made on 200 ms ticks: with ticks at 5000 and 5200 ms after the
  // load, the second one steps.
  if (m_bAutomatic && GetCurrentTickCount() - m_dwLastChange > kSlideMs) Step(true);
}

void CDemoMenuDialog::Paint(HWND window) {
  // BeginPaint also validates the window; without it Windows would go on sending WM_PAINT.
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(window, &paint);
  ::BitBlt(dc, 0, 0, GetScreenWidth(), GetScreenHeight(), m_hMemory, 0, 0, SRCCOPY);
  ::EndPaint(window, &paint);
}

LRESULT CDemoMenuDialog::ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CDemoMenuDialog*>(::GetWindowLongPtr(window, GWLP_USERDATA));
  if (self && message == WM_PAINT) {
    self->Paint(window);
    return 0;
  }
  if (self && message == WM_KEYDOWN) {
    self->ViewerKey(static_cast<UINT>(wParam));
    return 0;
  }
  return ::DefWindowProc(window, message, wParam, lParam);
}

LRESULT CDemoMenuDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    OnSlideTimer();
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

}  // namespace units
