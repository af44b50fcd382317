#pragma once
// Every top-level window of the user interface is a window manager: the soft-key dialogs and
// sheets, the message boxes and the application object. While a dialog or box runs modally its
// entry stands on one process-wide stack whose bottom entry is the application. The stack gives
// the focus back when a window closes, tells the covered window and the new top, hands the
// shutdown message down, and reports pushes, pops, activations and destructions to the
// registered notification handlers.
//
// The stack, the handler list and the flags below are used on the UI thread only and are not
// locked. An entry belongs to its window manager; the stack only links entries. A window manager
// destroyed while its entry is on the stack unlinks it.

#include <string>

#include "SharedLib/platform/Process.h"
#include "host/mfc/Wnd.h"

namespace host {
struct CDialogTemplate;
}

enum EWindowKind {
  eWindowKindSoftkeyDialog = 0,
  eWindowKindPropertySheet = 1,
  eWindowKindMessageBox = 2,
  eWindowKindApplication = 3,
  eWindowKindNone = 4,  // the answer of every query that finds no entry
};

enum EWindowManagerEvent {
  eWindowPushed = 0,          // end of BeginModal
  eWindowFirstActivated = 1,  // first activation in this modal run
  eWindowDestroyed = 2,       // WM_DESTROY
  eWindowPopped = 3,          // end of EndModal
  eWindowActivatedAgain = 4,  // every later activation
};

// "Softkey dialog", "Property sheet", "Message box", "Application", "Unknown" for any other value.
const char* GetWindowKindName(int kind);

class CQM_WindowManager;

// Who a window is, as queries and observers see it; (null, none) for no window.
struct ManagedWindow {
  CQM_WindowManager* m_pManager = nullptr;
  EWindowKind m_eKind = eWindowKindNone;
};

struct WindowStackEntry {
  WindowStackEntry* m_pNext = nullptr;  // null at the top
  CQM_WindowManager* m_pManager = nullptr;
  EWindowKind m_eKind = eWindowKindNone;
  HWND m_hSavedFocus = nullptr;  // the focus when a window was pushed over this one
};

struct WindowManagerEvent {
  EWindowManagerEvent m_eEvent;
  CQM_WindowManager* m_pManager;
  EWindowKind m_eKind;
};

// The toolkit's window messages.
constexpr UINT UWM_SHUTDOWN = kCloseForShutdownMessage;  // 0x8111: end with 3, pass it down the stack
constexpr UINT UWM_QUERY_DIALOG_ID = 0x8115;             // wParam: int* for the dialog id (a box -1); returns 1
constexpr UINT UWM_QUERY_PAGE = 0x8116;          // wParam: CWnd** for the page, lParam: the panel's pointer; returns 1
constexpr UINT UWM_SOFTKEY_TOUCH_DOWN = 0x811A;  // wParam: the key's virtual key (F1..F6)
constexpr UINT UWM_SOFTKEY_TOUCH_UP = 0x811B;
static_assert(UWM_SHUTDOWN == 0x8111);
// The registered "Kelvor Delay show message": shows a soft-key panel that was created hidden.
UINT GetDelayShowMessage();

// The UI thread, recorded by the application object when it is built; 0 until then (every
// thread is then taken for the UI thread).
void SetMainThreadId(DWORD threadId);
DWORD GetMainThreadId();
bool IsOnMainThread();

// The keypad surround's frame style for the whole run: 0 on the control box itself; 1 to 3 on a
// desktop inside the keypad surround, the value being the control box type shown. Set once
// during start-up.
void SetKeypadSurroundStyle(int style);
int GetKeypadSurroundStyle();

class CQM_WindowManager {
 public:
  explicit CQM_WindowManager(EWindowKind kind) : m_identity{nullptr, kind} {}
  CQM_WindowManager(const CQM_WindowManager&) = delete;
  CQM_WindowManager& operator=(const CQM_WindowManager&) = delete;
  // Unlinks this window's entry when it is still on the stack.
  virtual ~CQM_WindowManager();

  // The window of this top-level window.
  virtual CWnd* GetWindow() = 0;
  // What the focus and snapshots look at: the window itself unless overridden (a sheet answers
  // its current page).
  virtual CWnd* GetContentWindow() { return GetWindow(); }
  virtual void OnTopOfStackChanged(bool bOnTop) = 0;

  const ManagedWindow& GetIdentity();
  WindowStackEntry& GetStackEntry() { return m_stackEntry; }
  bool IsOnStack() const;

  // Push: the current top saves the focus; the entry becomes the new top.
  static void AppendWindow(WindowStackEntry* entry, CQM_WindowManager* manager, EWindowKind kind);
  // Unlink; only when the entry is the top, the window below is activated and given back the
  // focus it saved.
  static void RemoveWindow(WindowStackEntry* entry);

  // Around the modal loop of sheets and boxes. Prefer CModalRun, which pairs them on every exit.
  void BeginModal();
  void EndModal();
  // From the WM_ACTIVATE handlers (becoming active) and the WM_DESTROY handlers.
  void OnWindowActivated();
  void OnWindowDestroyed();
  void NotifyHandlers(EWindowManagerEvent event);

  // Each answers (null, none) when there is no such entry.
  static ManagedWindow GetTopManagedWindow();
  static ManagedWindow GetBottomManagedWindow();
  static ManagedWindow GetManagedWindowBelowTop();
  static ManagedWindow GetManagedWindowBelow(const WindowStackEntry* entry);
  static CWnd* GetTopManagedCWnd();
  static CWnd* GetTopManagedActiveWindow();
  // The window below this one's entry (null when none or it has no window).
  HWND GetWindowBelow() const;
  // Moves every stacked window above the bottom one so that its client area starts at (x, y).
  static void MoveStackedWindows(int x, int y);
  static std::string DescribeManagedWindow(const ManagedWindow& window);

  // The custom title bar that replaces the system caption of the toolkit's dialogs.
  static int GetTitleBarHeight();
  static void DrawCustomTitleBar(CWnd* window);
  // A template with no controls: the style plus popup, caption, modal frame and absolute
  // alignment (and set-foreground when visible), then without the caption bits.
  static void BuildDialogTemplate(host::CDialogTemplate* dialogTemplate, const std::string& title, DWORD style);
  static void SetSheetWindowRegion(CWnd* sheet);

 private:
  ManagedWindow m_identity;
  WindowStackEntry m_stackEntry;
  bool m_bActivated = false;
};

// BeginModal on construction, EndModal on destruction: a modal run whose dialog could not be made
// or whose loop threw leaves no entry on the stack.
class CModalRun {
 public:
  explicit CModalRun(CQM_WindowManager& manager) : m_manager(manager) { m_manager.BeginModal(); }
  ~CModalRun() { m_manager.EndModal(); }
  CModalRun(const CModalRun&) = delete;
  CModalRun& operator=(const CModalRun&) = delete;

 private:
  CQM_WindowManager& m_manager;
};

// An observer of the window stack, listed from its construction to its destruction; handlers are
// called in the order they registered.
class CQM_WindowNotificationHandler {
 public:
  CQM_WindowNotificationHandler();
  virtual ~CQM_WindowNotificationHandler();
  CQM_WindowNotificationHandler(const CQM_WindowNotificationHandler&) = delete;
  CQM_WindowNotificationHandler& operator=(const CQM_WindowNotificationHandler&) = delete;
  virtual void HandleWindowEvent(const WindowManagerEvent& event) = 0;
};

// For the process-state check of the tests: the number of stack entries and of handlers.
int CountStackedWindows();
int CountWindowNotificationHandlers();
