/*
 * Runs the set-up menu: it builds page lists from machine facts and operator options, shows them
 * in a tree control and carries out the chosen item. A choice reaches ExecuteDialog from OnOK or
 * from a posted kExecuteCommandMessage, and the result closes the menu, rebuilds it or updates the
 * system type key. Soft key 4 feeds m_switch with presses, releases and timer events; the timer,
 * message and ApplySystemType methods near the end serve that change. Starting an outside program
 * may first wait for the dial-up link to go down. Bus subscriptions begin in OnAfterInit and end
 * before the window is destroyed.
 */
#include "Kelvor/wizard/ConfigMenuDialog.h"

#include <algorithm>
#include <sstream>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/machine/SystemType.h"
#include "Kelvor/runscreen/MachineTypeSubstitution.h"
#include "Kelvor/sync/SharedOperations.h"
#include "Kelvor/wizard/ConfigMenuServices.h"
#include "Kelvor/wizard/MenuExecutables.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/bus/RemovableStorageDeviceEvent.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/toolkit/RegisterTimeoutMessage.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "host/controls/Controls.h"
#include "settings/access/SettingsExport.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/ProgramFacts.h"

namespace {

// Set for the duration of DoModal alone. It serves both as the guard against a second menu and as
// the answer of GetOpenMenu, and it does not own the dialog.
CConfigMenuDialog* g_pOpenMenu = nullptr;

constexpr UINT kConfigCaption = 20071;        // "Config."
constexpr UINT kInstallationCaption = 20072;  // "Installation"
constexpr UINT kConfigurationTitle = 20185;   // "Setup Menu - Configuration"
constexpr UINT kInstallationTitle = 20186;    // "Setup Menu - Installation"
constexpr UINT kPleaseWait = 3025;            // "Please Wait ..."
constexpr UINT kLoading = 20199;              // "Loading"
constexpr UINT kUpdating = 2355;              // "Updating"
constexpr DWORD kSwitchHoldMs = 1500;
constexpr DWORD kUpdatingMs = 2000;
// Passed to Hide as a minimum time, so that a message followed by very quick work can still be
// read.
constexpr DWORD kMessageShownMs = 1000;

// An empty resource string gives the English text, so a title or key caption does not come up
// blank when the string is absent.
std::string Text(UINT id, const char* english) {
  std::string text = LoadResourceStringOrEmpty(id);
  return text.empty() ? english : text;
}

// The format must hold exactly one %s, because text is the single argument passed on.
void Log(LONG level, const char* format, const char* text) {
  WriteCategoryTrace(GetDefaultTraceCategory(), level, format, text);
}

}  // namespace

// Soft key 4 held for 1000 ms: comes back to the menu as ESimpleUIEvent 133.
class CConfigMenuDialog::CPressAndHoldTimerMessage : public CRegisterTimeoutMessage {
 public:
  bool IsOneShot() const override { return true; }
  DWORD GetInterval() const override { return 1000; }
  // Publishes an event instead of calling the menu, so this object needs no pointer to a dialog
  // that may be gone when the time runs out.
  void OnTimeout() const override { PublishSimpleUIEvent(133, 0); }
};

CConfigMenuDialog::CConfigMenuDialog(CWnd* parent)
    : CConfigMenuDialog(parent, GetConfigMenuServices(), GetProgramOperatorOptions()) {}

CConfigMenuDialog::CConfigMenuDialog(CWnd* parent, CConfigMenuServices& services, COperatorOptions* options)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_services(services),
      m_pOptions(options),
      m_commands(services, options) {
  // The pages map string ids through the brand as well, so the dispatcher needs the brand's two
  // ids before the first command arrives.
  m_commands.SetBrandStringIds(GetBrandStringId(3262), GetBrandStringId(1459));
  // Read once. The third soft key, the facts and the developer page all go by this copy.
  m_bDeveloperMenu = services.IsDeveloperMenuEnabled();
  // A configuration dialog is open: the main window holds back its missing-device warnings.
  PublishSimpleUIEvent(78, 1);
}

// Resets the subscriptions again, which covers a dialog whose window was never created or torn
// down. The press-and-hold timeout is cancelled here because OnBeforeDestroy stops just the window
// timers. Event 78 with 0 ends what the constructor announced with 1.
CConfigMenuDialog::~CConfigMenuDialog() {
  // The link was stopped for a program that never ran: it may come up again.
  if (m_bExecutablePending && IsWirelessCommsAvailable()) PublishRASManagerEvent(0, 0);
  m_configurationChanges.Reset();
  m_uiEvents.Reset();
  m_storageEvents.Reset();
  m_dialUpEvents.Reset();
  CancelPressAndHoldTimer();
  PublishSimpleUIEvent(78, 0);
}

CConfigMenuDialog* CConfigMenuDialog::GetOpenMenu() { return g_pOpenMenu; }

// A second menu is refused with IDCANCEL before any window is made. The pointer is cleared once
// the modal loop ends, which lets the next menu open.
INT_PTR CConfigMenuDialog::DoModal() {
  if (g_pOpenMenu) return IDCANCEL;
  g_pOpenMenu = this;
  const INT_PTR result = CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoModal();
  g_pOpenMenu = nullptr;
  return result;
}

void CConfigMenuDialog::OnAfterInit() {
  // The list is attached before the subscriptions are opened and the pages are built, as both lead
  // to code that fills it.
  m_list.SubclassDlgItem(kListControl, this);
  m_configurationChanges.Set(this);
  m_uiEvents.Set(this);
  m_storageEvents.Set(this);
  m_dialUpEvents.Set(this);
  m_pTransientMessage = std::make_unique<CActionMessageWindow>(this);
  // Tick images are loaded in manager mode only. If the bitmap cannot be loaded, the list works
  // without them. The image list is kept in a member because the control uses it without owning
  // it.
  if (m_services.IsManagerMode()) {
    m_pImageList = std::make_unique<CImageList>();
    if (m_pImageList->Create(kTickBitmap, 16, 0, RGB(255, 255, 255)))
      m_list.SetImageList(m_pImageList.get(), TVSIL_NORMAL);
  }
  // 0 asks for the Configuration page. With nothing to show, the menu closes at once; the base
  // class's OnOK is named because this class's own version would run the selected item.
  if (!InitialiseMenu(0)) {
    CQM_SoftkeyDialog::OnOK();
    return;
  }
  // Posted, so the command starts after initialisation has returned to the message loop. The 1 in
  // lParam makes WindowProc close the menu when the command is done.
  if (m_nInitialCommand != 0) ::PostMessage(m_hWnd, kExecuteCommandMessage, static_cast<WPARAM>(m_nInitialCommand), 1);
}

// Subscriptions go first, so that no bus message refreshes a page while the timers and message
// windows are being taken down.
void CConfigMenuDialog::OnBeforeDestroy() {
  m_configurationChanges.Reset();
  m_uiEvents.Reset();
  m_storageEvents.Reset();
  m_dialUpEvents.Reset();
  m_pSwitchHoldTimer.reset();
  m_pUpdatingTimer.reset();
  m_pDialUpWaitTimer.reset();
  if (m_pUpdatingMessage) m_pUpdatingMessage->Hide(0);
  if (m_pTransientMessage) m_pTransientMessage->Hide(0);
  // The smaller key fonts go with the menu: the keys get their own font back.
  if (CSoftkeyButtonArray* keys = m_hKeyFont ? GetSoftkeyButtons() : nullptr)
    for (int index = 0; index < static_cast<int>(m_keyFonts.size()); ++index)
      if (std::shared_ptr<CQM_SoftkeyButton> button = keys->GetButton(index); button && button->m_hWnd)
        ::SendMessage(button->m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_hKeyFont), FALSE);
}

// The lambdas capture the options pointer and not this, so the result is good for as long as the
// options object lives. With null options, every option reads as disabled and unselected.
SConfigMenuOptions CConfigMenuDialog::PageOptions() const {
  SConfigMenuOptions options;
  COperatorOptions* list = m_pOptions;
  options.m_isEnabled = [list](int option) { return list && list->IsEnabled(option); };
  options.m_isSelected = [list](int option) { return list && list->IsSelected(option); };
  options.m_text = [](UINT id) { return LoadResourceStringOrEmpty(id); };
  options.m_brandStringId = [](UINT id) { return GetBrandStringId(id); };
  return options;
}

// The flags assigned last replace whatever the earlier calls put there. The program texts are
// those of the latest search, so code that builds the Configuration page calls FindMenuPrograms
// first.
SConfigMenuFacts CConfigMenuDialog::ReadFacts() {
  SConfigMenuFacts facts = ReadConfigMenuFacts();
  m_services.FillProgramFacts(&facts);
  facts.m_bManagerMode = m_services.IsManagerMode();
  facts.m_bDemonstrationMode = m_services.IsDemonstrationMode();
  facts.m_bDeveloperMenu = m_bDeveloperMenu;
  facts.m_menuExecutableTexts = m_menuExecutableTexts;
  return facts;
}

// Each item's data is its command id, which OnOK and SelectItemByCommand read back. The copy in
// m_shownItems lets InitialiseMenu judge whether anything is listed.
void CConfigMenuDialog::FillList(const std::vector<SConfigMenuItem>& items) {
  m_list.DeleteAllItems();
  for (const SConfigMenuItem& item : items) m_list.InsertItem(item.m_strText, item.m_dwCommand, item.m_bTicked);
  m_shownItems = items;
}

// Sets up the keys and the first page from scratch. requestedPage is an option number, 0 for
// Configuration or 67 for Installation, and not a page constant. False tells the caller to close
// the menu.
bool CConfigMenuDialog::InitialiseMenu(int requestedPage) {
  if (m_list.m_hWnd) m_list.SetRedraw(FALSE);
  const SConfigMenuOptions options = PageOptions();
  FindMenuPrograms();
  const SConfigMenuFacts facts = ReadFacts();
  // Built just for its count: the Configuration key works only if option 0 is enabled and its page
  // has at least one item.
  const size_t configurationItems = BuildConfigurationPage(facts, options).size();
  const std::vector<SConfigMenuItem> installation = BuildInstallationPage(facts, options);
  // Filled here although ShowPage normally fills the list again. When neither key is available no
  // page is shown, and this list then decides the return value.
  FillList(installation);

  const bool configurationKey = options.m_isEnabled(0) && configurationItems > 0;
  const bool installationKey = options.m_isEnabled(67) && !installation.empty();
  const unsigned int noState = 0;
  // The Configuration key loses its caption when it is not available, whereas the Installation key
  // keeps its caption and drops to state 0.
  SetSoftkey(0, configurationKey ? Text(kConfigCaption, "Config.") : std::string(),
             configurationKey && m_pOptions ? m_pOptions->GetSoftkeyState(0) : noState);
  SetSoftkey(1, Text(kInstallationCaption, "Installation"),
             installationKey && m_pOptions ? m_pOptions->GetSoftkeyState(67) : noState);
  SetSoftkey(2, m_bDeveloperMenu ? "Developer" : "", 0);

  m_nCurrentSystemType = GetSystemType();
  UpdateSystemTypeSoftkey();

  if (configurationKey || installationKey) {
    // A request for 0 with option 0 disabled ends on Installation, and a request for 67 with
    // option 67 disabled ends on Configuration.
    const bool installationPage =
        (requestedPage == 67 && options.m_isEnabled(67)) || (requestedPage == 0 && !options.m_isEnabled(0));
    ShowPage(installationPage ? eInstallationPage : eConfigurationPage);
  }
  if (m_list.m_hWnd) m_list.SetRedraw(TRUE);
  return !m_shownItems.empty() || (configurationKey && installationKey);
}

// Paths and texts come from one search and are replaced together, so that the index OnOK works out
// from an item points to the program whose text was shown.
void CConfigMenuDialog::FindMenuPrograms() {
  const SMenuExecutables programs = FindMenuExecutables(GetRootFolder(), GetDiskFolder());
  m_menuExecutables = programs.m_paths;
  m_menuExecutableTexts = programs.m_texts;
}

void CConfigMenuDialog::ShowPage(int page) {
  // The Configuration page's menu programs are looked for again at each build.
  if (page == eConfigurationPage) FindMenuPrograms();
  const SConfigMenuOptions options = PageOptions();
  const SConfigMenuFacts facts = ReadFacts();
  // Set before SetVersionText, which adds the build date when this is the developer page.
  m_nPage = page;
  std::vector<SConfigMenuItem> items;
  if (page == eConfigurationPage) {
    items = BuildConfigurationPage(facts, options);
    SetTitle(Text(kConfigurationTitle, "Setup Menu - Configuration"));
  } else if (page == eInstallationPage) {
    items = BuildInstallationPage(facts, options);
    SetTitle(Text(kInstallationTitle, "Setup Menu - Installation"));
  } else {
    items = BuildDeveloperPage(facts, options);
    SetTitle("Developer and Tester Menu");
  }
  SetVersionText();
  FillList(items);
  // The developer page remembers no item, and 0 makes SelectItemByCommand take the first one.
  const int remembered = page == eConfigurationPage  ? m_nLastConfigurationItem
                         : page == eInstallationPage ? m_nLastInstallationItem
                                                     : 0;
  SelectItemByCommand(remembered);
}

void CConfigMenuDialog::RefreshPage() {
  if (m_list.m_hWnd) m_list.SetRedraw(FALSE);
  ShowPage(m_nPage);
  if (m_list.m_hWnd) m_list.SetRedraw(TRUE);
}

// Command 0, or one that is no longer on the page, falls back to the first item; an empty list is
// left without a selection.
void CConfigMenuDialog::SelectItemByCommand(int command) {
  if (!m_list.m_hWnd) return;
  HTREEITEM item = m_list.GetRootItem();
  HTREEITEM found = nullptr;
  // The items are inserted without a parent, so walking the siblings of the root item covers the
  // whole list.
  for (HTREEITEM at = item; at && command != 0; at = m_list.GetNextSiblingItem(at)) {
    if (static_cast<int>(m_list.GetItemData(at)) == command) {
      found = at;
      break;
    }
  }
  if (!found) found = item;
  if (!found) return;
  m_list.SelectItem(found);
  m_list.EnsureVisible(found);
  // Focus is taken only without a parent window or while the menu's own sheet is active. A refresh
  // behind another dialog therefore does not take the keyboard from it.
  if (CQM_SoftkeyDialog::GetParentWindow() == nullptr || ::GetActiveWindow() == GetDialogSheet().m_hWnd)
    m_list.SetFocus();
}

void CConfigMenuDialog::SetVersionText() {
  if (!m_hWnd) return;
  std::string version = m_services.GetSoftwareVersion();
  if (m_nPage == eDeveloperPage) version += " " + m_services.GetBuildDate();
  ::SetDlgItemText(m_hWnd, kVersionText, version.c_str());
  ::SetDlgItemText(m_hWnd, kOSVersionText, m_services.GetOperatingSystemVersion().c_str());
}

void CConfigMenuDialog::SetTitle(const std::string& title) {
  if (m_hWnd) ::SetWindowText(m_hWnd, title.c_str());
  if (GetDialogSheet().m_hWnd) {
    ::SetWindowText(GetDialogSheet().m_hWnd, title.c_str());
    ::InvalidateRect(GetDialogSheet().m_hWnd, nullptr, FALSE);
  }
}

// A key that does not exist is passed over. The state travels in SetCaption's colour argument, and
// the font is fitted last because the fitting measures the new caption.
void CConfigMenuDialog::SetSoftkey(int index, const std::string& caption, unsigned int state) {
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  std::shared_ptr<CQM_SoftkeyButton> button = keys ? keys->GetButton(index) : nullptr;
  if (!button) return;
  button->SetCaption(caption, static_cast<COLORREF>(state));
  FitSoftkeyFont(*button, index);
}

namespace {
// Limit of the shrinking: a caption still too wide at 70 per cent of the key font's height stays
// at that size.
constexpr int kSmallestKeyFontPercent = 70;
// Characters of a soft key's caption line: a system type's name is broken into lines of it.
constexpr size_t kKeyLineCharacters = 10;

// The width of the caption's widest line in the font.
int CaptionWidth(HDC dc, HFONT font, const std::string& caption) {
  HGDIOBJ old = ::SelectObject(dc, font);
  int widest = 0;
  size_t start = 0;
  while (start <= caption.size()) {
    // After the last line break find returns npos, which min turns into the end of the text. For
    // "Ab\nCde" the pieces are 0 to 2 and 3 to 6; start then becomes 7 and the loop ends. An empty
    // caption is measured once.
    const size_t end = std::min(caption.find('\n', start), caption.size());
    SIZE size{0, 0};
    ::GetTextExtentPoint32(dc, caption.c_str() + start, static_cast<int>(end - start), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
    start = end + 1;
  }
  ::SelectObject(dc, old);
  return widest;
}
}  // namespace

// Fills lines word by word up to ten characters and drops a lone dash. "Dual Mast - Left GPS"
// gives "Dual Mast" (9), then "Left" would make 14, so "Left GPS" becomes the second line. A
// single word longer than ten is not split.
std::string CConfigMenuDialog::KeyCaption(const std::string& name) {
  std::string caption, line, word;
  std::istringstream words(name);
  while (words >> word) {
    if (word == "-") continue;
    if (!line.empty() && line.size() + 1 + word.size() > kKeyLineCharacters) {
      caption += (caption.empty() ? "" : "\n") + line;
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) caption += (caption.empty() ? "" : "\n") + line;
  return caption;
}

void CConfigMenuDialog::FitSoftkeyFont(CQM_SoftkeyButton& button, int index) {
  // The index also selects the key's own font in m_keyFonts, so a key beyond that array keeps the
  // font it has.
  if (!button.m_hWnd || index < 0 || index >= static_cast<int>(m_keyFonts.size())) return;
  // Asked once, before any smaller font has been set; a later query could return a shrunken font.
  // OnBeforeDestroy gives this same font back to the keys.
  if (!m_hKeyFont) m_hKeyFont = reinterpret_cast<HFONT>(::SendMessage(button.m_hWnd, WM_GETFONT, 0, 0));
  HFONT keyFont = m_hKeyFont ? m_hKeyFont : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  RECT client;
  ::GetClientRect(button.m_hWnd, &client);
  // The room the key gives its caption: its width less the frame and the margins it keeps.
  const int room = (client.right - client.left) - 6;
  const std::string caption = button.GetCaption();
  HDC dc = ::GetDC(button.m_hWnd);
  HFONT chosen = keyFont;
  if (dc && CaptionWidth(dc, keyFont, caption) > room) {
    LOGFONT shape{};
    ::GetObject(keyFont, sizeof(shape), &shape);
    CFont& smaller = m_keyFonts[static_cast<size_t>(index)];
    const int full = shape.lfHeight;
    // Tries 95 down to 70 per cent in steps of five and stops at the first size that fits. The
    // sign of lfHeight is kept: -20 becomes -19 at 95 per cent and -14 at 70.
    for (int percent = 95; percent >= kSmallestKeyFontPercent; percent -= 5) {
      smaller.DeleteObject();
      shape.lfHeight = full * percent / 100;
      if (!smaller.CreateFontIndirect(&shape)) break;
      chosen = smaller;
      if (CaptionWidth(dc, chosen, caption) <= room) break;
    }
  }
  if (dc) ::ReleaseDC(button.m_hWnd, dc);
  // The font is sent only when it differs, which spares the key a repaint at each refresh.
  if (reinterpret_cast<HFONT>(::SendMessage(button.m_hWnd, WM_GETFONT, 0, 0)) != chosen) {
    ::SendMessage(button.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(chosen), TRUE);
    button.Invalidate();
  }
}

// Facts are read anew for each command, so it is judged by the machine as it is now. eReturnToMenu
// and eNothing need no work here because the callers refresh the page themselves.
void CConfigMenuDialog::ExecuteDialog(int command) {
  const EMenuCommandResult result = m_commands.Execute(command, ReadFacts());
  switch (result) {
    case EMenuCommandResult::eCloseMenu: CQM_SoftkeyDialog::OnOK(); break;
    case EMenuCommandResult::eReinitialiseInstallation:
      // Changed options can alter both pages and the keys, so all of it is built again, and the
      // menu closes if nothing is left to show.
      if (!InitialiseMenu(67)) CQM_SoftkeyDialog::OnOK();
      break;
    case EMenuCommandResult::eUpdateSystemTypeKey:
      m_nCurrentSystemType = GetSystemType();
      UpdateSystemTypeSoftkey();
      break;
    default: break;
  }
}

// Carries out the selected item; with an empty list it closes the menu instead.
void CConfigMenuDialog::OnOK() {
  if (!m_list.m_hWnd || !m_list.GetRootItem()) {
    CQM_SoftkeyDialog::OnOK();
    return;
  }
  HTREEITEM selected = m_list.GetSelectedItem();
  if (!selected) return;
  const DWORD value = static_cast<DWORD>(m_list.GetItemData(selected));
  // Values from kMenuExecutableCommand upwards are programs. The base plus 2, for example, is the
  // third path in m_menuExecutables.
  if (value >= kMenuExecutableCommand) {
    const size_t index = value - kMenuExecutableCommand;
    if (index >= m_menuExecutables.size()) return;
    Log(eTraceInfo, "Executable File to Execute: %s", m_menuExecutables[index].c_str());
    // Returns without a refresh afterwards, as the program may start only later, when the link is
    // down. RunMenuExecutable restores the selection itself.
    StartMenuExecutable(m_menuExecutables[index]);
    return;
  }
  if (m_nPage == eConfigurationPage) m_nLastConfigurationItem = static_cast<int>(value);
  if (m_nPage == eInstallationPage) m_nLastInstallationItem = static_cast<int>(value);
  ExecuteDialog(static_cast<int>(value));
  // The command may have closed the menu, and the list must not be touched once the window is
  // gone.
  if (!m_hWnd) return;
  // Hidden while the page is rebuilt. The command is selected again explicitly because the
  // developer page does not remember its item.
  m_list.ShowWindow(SW_HIDE);
  RefreshPage();
  SelectItemByCommand(static_cast<int>(value));
  m_list.ShowWindow(SW_SHOW);
}

// Event 16 goes out only if the system type changed while the menu was open and GetSystemTypeFlag
// is false. The registry is backed up before the base class ends the dialog.
void CConfigMenuDialog::OnCancel() {
  if (m_bSystemTypeChanged && !GetSystemTypeFlag()) PublishSimpleUIEvent(16, 0);
  BackupKelvorRegistry();
  CQM_SoftkeyDialog::OnCancel();
}

BOOL CConfigMenuDialog::PreTranslateMessage(MSG* pMsg) {
  // Alt+F7 and Alt+F8, the brightness keys: the level they leave is kept.
  if (pMsg->message == WM_SYSKEYDOWN && (pMsg->wParam == VK_F7 || pMsg->wParam == VK_F8)) {
    WriteByte(ESection::eCommonApplication, regid::CommonApplication::DisplayIntensity, GetBacklightLevel(),
              eLogIfChanged);
    // The key is used up here and does not reach the dialog's own key handling.
    return TRUE;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::PreTranslateMessage(pMsg);
}

// Only the fourth key (index 3) acts on the press, because a short press and a hold mean different
// things there. Presses and releases are both ignored while the switch is busy.
void CConfigMenuDialog::SoftkeyPressed(int index) {
  if (m_switch.IsBusy()) return;
  if (index == 3) m_switch.OnKeyPressed();
}

void CConfigMenuDialog::SoftkeyReleased(int index) {
  if (m_switch.IsBusy()) return;
  const bool configuration = m_pOptions && m_pOptions->IsEnabled(0);
  const bool installation = m_pOptions && m_pOptions->IsEnabled(67);
  switch (index) {
    case 0:
      if (!configuration) break;
      // Forgets the remembered item, so the Configuration key opens its page at the top. The
      // Installation key returns to the item last used there.
      m_nLastConfigurationItem = 0;
      ShowPage(eConfigurationPage);
      break;
    case 1:
      if (installation) ShowPage(eInstallationPage);
      break;
    case 2:
      if (m_bDeveloperMenu) ShowPage(eDeveloperPage);
      break;
    case 3: m_switch.OnKeyReleased(); break;
    default: break;
  }
}

LRESULT CConfigMenuDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // lParam 1 marks the command the menu was opened with, after which the menu closes unless the
  // program is shutting down. Event 77 posts 0, and the page is refreshed if the window still
  // exists.
  if (message == kExecuteCommandMessage) {
    ExecuteDialog(static_cast<int>(wParam));
    if (lParam == 1 && !m_services.IsShutdownInProgress())
      CQM_SoftkeyDialog::OnOK();
    else if (m_hWnd)
      RefreshPage();
    return 0;
  }
  // The window timers share one message and are told apart by wParam.
  if (message == kWindowTimerMessage) {
    if (MatchesWindowTimer(m_pSwitchHoldTimer, wParam)) {
      m_switch.OnSwitchHoldTimer();
    } else if (MatchesWindowTimer(m_pUpdatingTimer, wParam)) {
      m_switch.OnUpdatingTimer();
    } else if (MatchesWindowTimer(m_pDialUpWaitTimer, wParam)) {
      m_pDialUpWaitTimer.reset();
      if (m_bExecutablePending) {
        WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                           "The dial-up link did not report going down within %u ms: the menu program runs",
                           static_cast<unsigned>(kDialUpStopWaitMs));
        // Cleared before the run, so a "disconnected" event that comes late cannot start the
        // program a second time.
        m_bExecutablePending = false;
        RunMenuExecutable();
      }
    }
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

void CConfigMenuDialog::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) {
  const int change = static_cast<int>(payload->GetEvent());
  if (change == 1) {
    // Remembered for OnCancel, which decides by it whether event 16 is due.
    m_bSystemTypeChanged = true;
    m_nCurrentSystemType = GetSystemType();
    UpdateSystemTypeSoftkey();
  } else if (change == 6 || change == 18) {
    RefreshPage();
  }
}

void CConfigMenuDialog::ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) {
  switch (static_cast<int>(payload->GetEvent())) {
    // Posted, so that a command with a modal dialog does not run inside the delivery of this bus
    // message.
    case 77: ::PostMessage(m_hWnd, kExecuteCommandMessage, static_cast<WPARAM>(payload->GetParam()), 0); break;
    case 133:
      // Only for the press this menu is timing; a cancelled one may still have fired.
      if (m_pPressAndHold) {
        // Dropped before the switch is told, so another 133 for the same press finds no timer and
        // is ignored.
        m_pPressAndHold.reset();
        m_switch.OnPressAndHold();
      }
      break;
    case 157: UpdateSystemTypeSoftkey(); break;
    default: break;
  }
}

void CConfigMenuDialog::ProcessMessage(std::shared_ptr<const CRemovableStorageDeviceEvent> payload) {
  const int kind = payload->m_nKind;
  // Storage coming or going can change which programs are found, and ShowPage searches for them
  // again when it builds the Configuration page.
  if ((kind == 2 || kind == 3 || kind == 4) && m_nPage == eConfigurationPage) RefreshPage();
}

void CConfigMenuDialog::ProcessMessage(std::shared_ptr<const CSimpleMessage<ERASManagerEvent, unsigned int>> payload) {
  // The flag and the timer are cleared together, so the event and the timeout start the program
  // once between them.
  if (static_cast<int>(payload->GetEvent()) == 3 && m_bExecutablePending) {
    m_bExecutablePending = false;
    m_pDialUpWaitTimer.reset();
    RunMenuExecutable();
  }
}

void CConfigMenuDialog::StartMenuExecutable(const std::string& path) {
  ShowTransient(Text(kPleaseWait, "Please Wait ..."));
  // Kept in a member because the program may be started later, from the event handler or the
  // timer.
  m_strPendingExecutable = path;
  // Only a running dial-up manager answers the stop request with "disconnected"; without one
  // the program would wait for ever.
  if (IsWirelessCommsAvailable() && m_services.HasDialUpManager()) {
    // Set before the stop request is published, so that a quick answer already finds it.
    m_bExecutablePending = true;
    PublishRASManagerEvent(1, 0);
    if (m_hWnd) ::SetFocus(m_hWnd);
    m_pDialUpWaitTimer = StartWindowTimer(m_hWnd, kDialUpStopWaitMs, false);
    return;
  }
  RunMenuExecutable();
}

// The selection is noted first and restored at the end. Controls go to manual and the CAN port is
// released before the launch, so the program does not meet automatics still running or a port
// still held. Configuration and modules are read and made again only after it.
void CConfigMenuDialog::RunMenuExecutable() {
  HTREEITEM selected = m_list.m_hWnd ? m_list.GetSelectedItem() : nullptr;
  const int remembered = selected ? static_cast<int>(m_list.GetItemData(selected)) : 0;
  m_services.PutControlsToManual();
  m_services.BeginReconfiguration(0);
  m_services.ReleaseCANPort();
  // Whether it started or not, the configuration is read again: the program may have changed it.
  LaunchMenuExecutable(m_strPendingExecutable);
  ShowTransient(Text(kLoading, "Loading"));
  m_services.ReloadMachineConfiguration();
  m_services.RecreateThreadedModules();
  RaiseOverRunScreen();
  HideTransient(kMessageShownMs);
  // The counterpart of the stop request in StartMenuExecutable; it is also sent when the link was
  // never stopped.
  if (IsWirelessCommsAvailable()) PublishRASManagerEvent(0, 0);
  if (m_hWnd && ::GetActiveWindow() == GetDialogSheet().m_hWnd) m_list.SetFocus();
  SelectItemByCommand(remembered);
}

void CConfigMenuDialog::ShowTransient(const std::string& text) {
  if (m_pTransientMessage) m_pTransientMessage->Show(text, "");
}
void CConfigMenuDialog::HideTransient(DWORD minimumMs) {
  if (m_pTransientMessage) m_pTransientMessage->Hide(minimumMs);
}

// Collects the types offered for switching: usable 3D types and the best 2D type, less the
// favourites, plus the current one. With 3D types 5 and 9, 2D type 3, favourite 9 and current type
// 9, the list goes from 5, 9, 3 to 5, 3 and ends as 3, 5, 9.
void CConfigMenuDialog::UpdateSystemTypeSoftkey() {
  const int machineType = ReadMachineType();
  const CDeviceSet present = GetPresentDevices();
  const std::shared_ptr<const CMachine> machine = GetMachine();
  const CDeviceSet configured = machine ? machine->m_devices : CDeviceSet();
  std::vector<int> types = ListUsable3DSystemTypes(machineType, present, configured);
  const int twoD = FindBest2DSystemType(machineType, present, configured);
  if (twoD != kNoSystemTypeCode) types.push_back(twoD);
  const std::vector<uint32_t>& favourites = LoadModeFavourites();
  types.erase(std::remove_if(types.begin(), types.end(),
                             [&favourites](int type) {
                               return std::find(favourites.begin(), favourites.end(), static_cast<uint32_t>(type)) !=
                                      favourites.end();
                             }),
              types.end());
  // Added after the favourites are removed, so the current type is present even if it is a
  // favourite and the list is never empty.
  if (std::find(types.begin(), types.end(), m_nCurrentSystemType) == types.end()) types.push_back(m_nCurrentSystemType);
  std::sort(types.begin(), types.end());
  // unique removes only neighbouring duplicates and so relies on the sort before it.
  types.erase(std::unique(types.begin(), types.end()), types.end());
  m_switchTypes = types;
  SetSoftkey(3, KeyCaption(GetSystemTypeName(m_nCurrentSystemType)), 0);
}

bool CConfigMenuDialog::DeviceSetDiffers(int systemType) {
  const std::shared_ptr<const CMachine> machine = GetMachine();
  const CDeviceSet configured = machine ? machine->m_devices : CDeviceSet();
  // The present devices do not make up the type: it is written again with its own devices.
  return !IsSystemTypeUsable(ReadMachineType(), systemType, GetPresentDevices(), configured);
}

// The full name: the short texts do not tell the left receiver from the right one.
std::string CConfigMenuDialog::GetSystemTypeName(int systemType) { return ::GetSystemTypeName(systemType); }

void CConfigMenuDialog::ShowProposal(const std::string& text) {
  std::string shown = text;
  // The text may be broken into lines as for a key; here it is shown as one line.
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  ShowTransient(shown);
}

void CConfigMenuDialog::ShowUpdating() {
  // The proposal goes away first, so the two message windows are not up together.
  HideTransient(0);
  if (!m_pUpdatingMessage) m_pUpdatingMessage = std::make_unique<CActionMessageWindow>(this);
  m_pUpdatingMessage->Show(Text(kUpdating, "Updating"), "");
}

void CConfigMenuDialog::HideUpdating() {
  if (!m_pUpdatingMessage) return;
  m_pUpdatingMessage->Hide(kMessageShownMs);
  m_pUpdatingMessage.reset();
}

void CConfigMenuDialog::StartSwitchHoldTimer() { m_pSwitchHoldTimer = StartWindowTimer(m_hWnd, kSwitchHoldMs, false); }
void CConfigMenuDialog::StartUpdatingTimer() { m_pUpdatingTimer = StartWindowTimer(m_hWnd, kUpdatingMs, false); }

void CConfigMenuDialog::StartPressAndHoldTimer() {
  // At most one press is timed at once. The pointer stored next is also the mark by which event
  // 133 is accepted.
  CancelPressAndHoldTimer();
  m_pPressAndHold = std::make_shared<const CPressAndHoldTimerMessage>();
  PublishRegisterTimeout(m_pPressAndHold);
}

// Cancel may come too late for a timeout that has already fired. Clearing the pointer makes the
// handler ignore its event.
void CConfigMenuDialog::CancelPressAndHoldTimer() {
  if (m_pPressAndHold) m_pPressAndHold->Cancel();
  m_pPressAndHold.reset();
}

// Switches the machine to another system type. The old type is copied at the start because
// FinishSystemTypeChange needs it, and handling a configuration change can overwrite
// m_nCurrentSystemType in the meantime.
void CConfigMenuDialog::ApplySystemType(int systemType) {
  const int oldType = m_nCurrentSystemType;
  const int machineType = ReadMachineType();
  const CDeviceSet present = GetPresentDevices();
  const std::shared_ptr<const CMachine> machine = GetMachine();
  const CDeviceSet configured = machine ? machine->m_devices : CDeviceSet();
  // The control modules are made again: automatics go to manual first and stay there.
  m_services.PutControlsToManual();
  m_services.BeginReconfiguration(0);
  ::ApplySystemType(machineType, systemType, present, configured);
  FinishSystemTypeChange(oldType);
  // An installed hook takes over this work, so the modules are made again here only when there is
  // none.
  if (!GetSystemTypeChangeHooks().m_recreateThreadedModules) m_services.RecreateThreadedModules();
  // No dialog is offered while the program is shutting down.
  if (!m_services.IsShutdownInProgress()) OfferDesignSelection(systemType);
  m_nCurrentSystemType = systemType;
  RaiseOverRunScreen();
}

void CConfigMenuDialog::RaiseOverRunScreen() {
  // The run screen made again opens its soft key panel over every window: the menu, still the
  // operator's window, comes back on top with its own keys.
  HWND sheet = GetDialogSheet().m_hWnd;
  if (sheet && ::IsWindow(sheet)) ::SetWindowPos(sheet, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CConfigMenuDialog::RefreshAfterSwitch() {
  UpdateSystemTypeSoftkey();
  RefreshPage();
}

// Empties the queue of key messages so that keys pressed during a long change do not act on the
// menu later. Each goes straight to its window and bypasses PreTranslateMessage, where a dialog
// would turn Enter into OnOK.
void CConfigMenuDialog::DiscardKeyInput() {
  MSG msg;
  while (::PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) ::DispatchMessage(&msg);
}

int CConfigMenuDialog::RunFavouriteModes(int* choice) {
  *choice = kNoSystemTypeCode;
  return RunModeFavouritesDialog(choice);
}
