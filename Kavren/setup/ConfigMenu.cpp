/*
 * Runs the configuration menu: softkeys choose one of four pages, the tree lists the items of the
 * page, and OK runs the selected one. The item lists are built from the machine type and a few
 * option keys, so they are rebuilt after steps that can change those. ExecuteDialog decides what
 * an item does, from built-in switches and dialogs to actions registered from outside. Closing the
 * menu hands the writing of the settings file to a threaded job. The services, the actions and the
 * pointer to the open menu are shared by the whole program.
 */
#include "Kavren/setup/ConfigMenu.h"

#include <map>

#include "Kavren/settings/PavingKeys.h"
#include "Kavren/settings/SettingsFile.h"
#include "Kavren/setup/LightbarConnectionsDialog.h"
#include "Kavren/setup/SaveRestoreDialogs.h"
#include "Kavren/setup/SensorDiagnosticsDialogs.h"
#include "Kavren/setup/SetupCommon.h"
#include "Kavren/setup/TextItemsDialog.h"
#include "Kavren/setup/ViewOptionsDialog.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/ActionMessageWindow.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/units/Utilities.h"
#include "ShellLib/dialogs/OperatorQYJDiagnosticsDialog.h"
#include "host/mfc/Dialog.h"
#include "settings/AppSettings.h"

namespace setup {

namespace {

constexpr COLORREF kDefaultColour = 0;
constexpr COLORREF kRed = RGB(255, 0, 0);
// Start of a pair in the image strip: the next image, 1 or 3, is shown while the item is selected.
constexpr int kManagerImage = 0, kPlainImage = 2;
constexpr DWORD kResetMessageMs = 1000;
constexpr int kResetBeep = 4;
constexpr UINT kTotalStationCaption = 20069;  // "Diagnostics - ZWJ"

// Items whose text gets the current design's folder.
constexpr int kSelectDesign = 20050;

SConfigMenuServices& Services() {
  // Built on first use, with its callbacks empty until SetConfigMenuServices is called. The ones
  // this code calls itself are tested first.
  static SConfigMenuServices services;
  return services;
}
std::map<int, std::function<void()>>& Actions() {
  static std::map<int, std::function<void()>> actions;
  return actions;
}
CConfigMenuDialog* g_pOpenMenu = nullptr;

// Without the callback the answer is no, so manager items stay hidden until the program supplies
// it.
bool ManagerMode() { return Services().isManagerMode && Services().isManagerMode(); }
bool ShuttingDown() { return Services().isShuttingDown && Services().isShuttingDown(); }

void Log(const char* text) { WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s", text); }

// The Dev page's switches: the key, the item that turns it off and the one that turns it on.
struct SSwitch {
  store::CKeyID<int> kavren::CPavingKeys::*m_key;
  int m_nDisable;
  int m_nEnable;
};
// The order here is also the order of the switches on the Dev page. The item numbers follow no
// pattern, so each row must name its pair in the right places.
const SSwitch kSwitches[] = {
    {&kavren::CPavingKeys::VECOn, 212, 214},
    {&kavren::CPavingKeys::PaverOutputDebugPositions, 218, 216},
    {&kavren::CPavingKeys::PaverOutputScreedModelData, 225, 220},
    {&kavren::CPavingKeys::PaverOutputVECData, 232, 230},
};

// The items the menu runs a screen for, in the order of its table (the Dev page's switches and
// the items run in place are handled apart). Any other identifier does nothing.
constexpr int kScreenItems[] = {
    20050, 289,   20515, 4094,  20569, 240,   236,   70,  61, 293, 191, 348, 192, 20226, 20184, 20306,
    20522, 20156, 164,   20333, 20198, 20517, 20211, 210, 28, 391, 392, 252, 393, 410,   394,
};

bool IsScreenItem(int item) {
  for (int known : kScreenItems)
    if (known == item) return true;
  return false;
}

// The folder the design lies in: the component before the file's.
std::string DesignFolderName(const std::string& path) {
  // For "C:\Jobs\Road\a.dxf" the result is "Road", and for "Road\a.dxf" too. A bare file name has
  // no folder and gives an empty string.
  const size_t last = path.find_last_of('\\');
  if (last == std::string::npos) return std::string();
  const std::string folder = path.substr(0, last);
  const size_t before = folder.find_last_of('\\');
  return before == std::string::npos ? folder : folder.substr(before + 1);
}

}  // namespace

void SetConfigMenuServices(SConfigMenuServices services) { Services() = std::move(services); }
// A second action for the same item replaces the first.
void SetConfigMenuItemAction(int item, std::function<void()> action) { Actions()[item] = std::move(action); }
void ClearConfigMenuItemActions() { Actions().clear(); }

bool HasDeveloperAccess() {
  const kavren::CPavingKeys& keys = kavren::GetPavingKeys();
  // Worked out afresh on each call, so leaving manager mode or changing either key takes effect
  // the next time a page is shown or the softkey is pressed.
  return ManagerMode() && keys.EnableDeveloperMenu.GetValue() == keys.DeveloperAccessCode.GetValue();
}

void CWriteSettingsPersistFile::Run() const {
  // The empty prefix selects the current settings file and not its previous copy.
  kavren::SavePersistentSettings(PavingStore(), kavren::GetSettingsPersistPath(""));
}

CConfigMenuDialog* CConfigMenuDialog::GetOpenMenu() { return g_pOpenMenu; }

CConfigMenuDialog::CConfigMenuDialog(CWnd* parent, int initialItem)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent), m_nInitialItem(initialItem) {
  RebuildItemLists();
}

CConfigMenuDialog::~CConfigMenuDialog() {
  // Only the menu that is registered may clear the pointer. A second dialog that DoModal turned
  // away is destroyed while the first is still open.
  if (g_pOpenMenu == this) g_pOpenMenu = nullptr;
}

INT_PTR CConfigMenuDialog::DoModal() {
  // Only one menu may run at a time; a second one is refused as if it had been cancelled.
  if (g_pOpenMenu) return IDCANCEL;
  g_pOpenMenu = this;
  // Noted before any item can run, so that CloseMenu can tell whether a key changed in the
  // meantime.
  m_lRevisionAtOpen = PavingStore().GetRevision();
  const INT_PTR result = CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoModal();
  g_pOpenMenu = nullptr;
  return result;
}

void CConfigMenuDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kTree, m_tree);
}

void CConfigMenuDialog::ClearItemLists() {
  for (auto& list : m_lists) list.clear();
}

// Each switch shows the one action that makes sense now. While VECOn is 0 the page offers 214;
// running it sets the key to 1, and the rebuilt list offers 212 instead.
void CConfigMenuDialog::BuildDevList() {
  std::vector<CConfigMenuItem>& dev = m_lists[eDevPage];
  dev.clear();
  kavren::CPavingKeys& keys = kavren::GetPavingKeys();
  const int type = keys.MachineType.GetValue();
  if (type == kavren::eKerbAndGutterMachine) {
    dev.push_back({28, true});
  } else if (type == kavren::ePaver) {
    dev.push_back({210, false});
    for (const SSwitch& toggle : kSwitches)
      dev.push_back({(keys.*toggle.m_key).GetValue() != 0 ? toggle.m_nDisable : toggle.m_nEnable, false});
  }
}

// Fills the four lists from the current keys but leaves the tree alone; the caller shows a page
// afterwards. For any other machine type the lists stay empty, and OK then closes the menu because
// there is nothing to select.
void CConfigMenuDialog::RebuildItemLists() {
  ClearItemLists();
  kavren::CPavingKeys& keys = kavren::GetPavingKeys();
  const int type = keys.MachineType.GetValue();
  if (type != kavren::eKerbAndGutterMachine && type != kavren::ePaver) return;
  const bool kerb = type == kavren::eKerbAndGutterMachine;
  auto& config = m_lists[eConfigurationPage];
  if (kerb) {
    config = {{20050, false}, {289, false}, {20569, false}, {240, false}, {236, false},
              {70, false},    {61, false},  {293, true},    {191, true},  {348, true}};
  } else {
    config = {{20050, false}, {20515, false}};
    const int mast = keys.PaverMastType.GetValue();
    // Item 4094 is offered for these two mast types only.
    if (mast == 1 || mast == 2) config.push_back({4094, false});
    for (CConfigMenuItem item : {CConfigMenuItem{20569, false}, CConfigMenuItem{240, false},
                                 CConfigMenuItem{236, false}, CConfigMenuItem{293, true}, CConfigMenuItem{191, true}})
      config.push_back(item);
  }
  auto& installation = m_lists[eInstallationPage];
  installation = {{20226, true}, {20184, true}, {20306, true}};
  if (!kerb) {
    installation.push_back({20522, true});
    // Without a lightbar there is nothing to connect, so its item is left out.
    if (keys.LightbarType.GetValue() != 0) installation.push_back({20156, true});
  }
  for (CConfigMenuItem item : {CConfigMenuItem{164, false}, CConfigMenuItem{20333, true}, CConfigMenuItem{20198, true},
                               CConfigMenuItem{20517, true}})
    installation.push_back(item);
  BuildDevList();
  auto& diagnostics = m_lists[eDiagnosticsPage];
  diagnostics = {{391, false}, {392, false}, {252, false}, {393, false}};
  if (kerb) diagnostics.push_back({410, false});
  diagnostics.push_back({394, false});
}

void CConfigMenuDialog::SetSoftkey(int index, const std::string& text, COLORREF colour) {
  // The text and colour are kept even when there are no softkey buttons to show them on.
  m_softkeyTexts[static_cast<size_t>(index)] = text;
  m_softkeyColours[static_cast<size_t>(index)] = colour;
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (auto key = keys->GetButton(index)) key->SetCaption(text, colour);
}

// Also serves as the refresh after an item has run: the tree is emptied and filled again, and the
// captions and colours follow the present access rights.
void CConfigMenuDialog::ShowPage(int page) {
  m_nPage = page;
  if (m_tree.m_hWnd) m_tree.DeleteAllItems();
  const bool manager = ManagerMode();
  const auto& installation = m_lists[eInstallationPage];
  // The installation key turns red only in manager mode and only if the list is not empty and
  // holds nothing but manager items. One open item such as 164 keeps it in the default colour.
  bool allManagerOnly = !installation.empty();
  for (const CConfigMenuItem& item : installation) allManagerOnly = allManagerOnly && item.m_bManagerOnly;
  SetSoftkey(0, Text(20071), kDefaultColour);
  SetSoftkey(1, Text(20072), manager && allManagerOnly ? kRed : kDefaultColour);
  if (HasDeveloperAccess())
    SetSoftkey(2, Text(388), kRed);
  else
    SetSoftkey(2, std::string(), kDefaultColour);
  SetSoftkey(3, std::string(), kDefaultColour);
  SetSoftkey(4, std::string(), kDefaultColour);
  SetSoftkey(5, Text(20070), kDefaultColour);
  for (const CConfigMenuItem& item : m_lists[static_cast<size_t>(page)]) InsertMenuItem(item, manager);
  // Indexed by the page number, so the order has to follow the page constants.
  static constexpr UINT kCaptions[4] = {20185, 20186, 389, 390};
  GetDialogSheet().SetWindowText(Text(kCaptions[page]).c_str());
  SetWindowText(Text(kCaptions[page]).c_str());
  if (!m_tree.m_hWnd) return;
  if (HTREEITEM top = m_tree.GetRootItem()) {
    m_tree.SetFocus();
    m_tree.SelectItem(top);
  }
}

void CConfigMenuDialog::InsertMenuItem(const CConfigMenuItem& item, bool managerMode) {
  // Hidden manager items are left out of the tree altogether, so OK cannot reach them.
  if (item.m_bManagerOnly && !managerMode) return;
  if (!m_tree.m_hWnd) return;
  std::string text = Text(static_cast<UINT>(item.m_nItem));
  if (item.m_nItem == kSelectDesign) {
    const std::string design = kavren::GetPavingKeys().CurrentDesign.GetValue();
    if (!design.empty()) text += ": " + DesignFolderName(design);
  }
  const int image = item.m_bManagerOnly ? kManagerImage : kPlainImage;
  HTREEITEM inserted = m_tree.InsertItem(text.c_str(), image, image + 1, TVI_ROOT, TVI_LAST);
  // OnOK reads this number back to know what to run; the visible text is not used for that.
  if (inserted) m_tree.SetItemData(inserted, static_cast<DWORD_PTR>(item.m_nItem));
}

void CConfigMenuDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  if (ManagerMode()) {
    // The dialog holds on to the list because the tree control does not own its images. Outside
    // manager mode the tree is shown without any.
    m_pImages = std::make_shared<CQM_ImageList>();
    m_pImages->Load(1, 16, 1, RGB(255, 255, 255));
    m_tree.SetImageList(m_pImages.get(), TVSIL_NORMAL);
  }
  ShowPage(eConfigurationPage);
  // Posted and not called directly, so that the item runs after the dialog has finished opening.
  // The 1 asks for the menu to close once the item is done.
  if (m_nInitialItem != 0) PostMessage(kRunMenuItem, static_cast<WPARAM>(m_nInitialItem), 1);
}

void CConfigMenuDialog::SoftkeyReleased(int index) {
  switch (index) {
    case 0: ShowPage(eConfigurationPage); break;
    case 1: ShowPage(eInstallationPage); break;
    case 2:
      // A blank key does nothing.
      if (HasDeveloperAccess()) ShowPage(eDevPage);
      break;
    case 5: ShowPage(eDiagnosticsPage); break;
    default: break;
  }
}

void CConfigMenuDialog::CloseMenu(int result) {
  // The settings file follows every change of this run, whichever way the menu closes.
  if (result == IDCANCEL || PavingStore().GetRevision() != m_lRevisionAtOpen)
    PublishThreadedJob(new CWriteSettingsPersistFile);
  if (result == IDOK)
    CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
  else
    CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

LRESULT CConfigMenuDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunMenuItem) {
    ExecuteDialog(static_cast<int>(wParam));
    // During a shutdown the menu is not closed from here. Any other value than 1 leaves it open
    // after the item.
    if (!ShuttingDown() && lParam == 1) CloseMenu(IDOK);
    return 0;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

void CConfigMenuDialog::OnOK() {
  // An empty page has nothing to run, so OK closes the menu. With items but no selection it does
  // nothing.
  if (!m_tree.m_hWnd || !m_tree.GetRootItem()) {
    CloseMenu(IDOK);
    return;
  }
  HTREEITEM selected = m_tree.GetSelectedItem();
  if (!selected) return;
  const int item = static_cast<int>(m_tree.GetItemData(selected));
  ExecuteDialog(item);
  // The item may have ended the menu's window while it ran; the tree must not be touched then.
  if (!m_hWnd) return;
  // The tree is hidden while it is refilled. ShowPage selects the top item, and the loop below
  // goes back to the one that was run. A switch is not found again, because 212 has become 214 or
  // the other way round, and the selection stays at the top.
  m_tree.ShowWindow(SW_HIDE);
  ShowPage(m_nPage);
  for (HTREEITEM at = m_tree.GetRootItem(); at; at = m_tree.GetNextSiblingItem(at))
    if (static_cast<int>(m_tree.GetItemData(at)) == item) {
      m_tree.SelectItem(at);
      break;
    }
  m_tree.ShowWindow(SW_SHOW);
}

void CConfigMenuDialog::OnCancel() { CloseMenu(IDCANCEL); }

// Tries the switches first, then the built-in screens, then the registered actions. The first two
// return at once, so an action registered for one of their numbers, such as 240, is not reached.
void CConfigMenuDialog::ExecuteDialog(int item) {
  kavren::CPavingKeys& keys = kavren::GetPavingKeys();
  for (const SSwitch& toggle : kSwitches)
    if (item == toggle.m_nDisable || item == toggle.m_nEnable) {
      {
        // The inner block ends the change set before BuildDevList reads the keys again.
        store::CChangeSet changes;
        (keys.*toggle.m_key).SetValue(item == toggle.m_nEnable ? 1 : 0, &changes);
      }
      BuildDevList();
      return;
    }
  switch (item) {
    case 240: {
      CSaveConfigurationDialog dialog(nullptr);
      dialog.DoModal();
      return;
    }
    case 236: {
      CRestoreConfigurationDialog dialog(nullptr, Services().restoreSettingsFile);
      dialog.DoModal();
      ClearItemLists();
      // The restored file may hold another machine type, so the old lists no longer apply. The
      // menu also returns to the first page.
      RebuildItemLists();
      ShowPage(eConfigurationPage);
      return;
    }
    case 293: ShowTextItems(); return;
    case 191: ConfigureViewDialogs::ShowPlanViewOptions(); return;
    case 348: ConfigureViewDialogs::ShowProfileViewOptions(); return;
    case 252: ShowSensorDiagnostics(); return;
    case 392: {
      CDistanceUnitsDescriptor distance;
      MakeDistanceUnitsDescriptor(kavren::GetPavingKeys().UnitsDistance.GetValue(), false, &distance);
      diagnostics::COperatorQYJDiagnosticsDialog dialog(kTotalStationCaption, 0, distance);
      dialog.DoModal();
      return;
    }
    case 20156: {
      Log("Lightbar connections dialog\n");
      CLightbarConnectionsDialog dialog;
      dialog.DoModal();
      return;
    }
    case 20517: ResetToFactoryDefaults(); return;
    default: break;
  }
  // An empty function counts as no action. An item without an action gets the message only if it
  // is in the menu's own table; an unknown number passes silently.
  const auto found = Actions().find(item);
  if (found != Actions().end() && found->second) {
    found->second();
  } else if (IsScreenItem(item)) {
    // An item whose screen this build does not hold says so, on the screen and in the log,
    // rather than doing nothing.
    const std::string name = Text(static_cast<UINT>(item));
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
               "Configuration menu: \"%s\" (item %d) has no screen in this build", name.c_str(), item);
    ShowMessageBoxStrings(name, "\"" + name + "\" is not in this build of the program yet.", Text(20509));
  }
  // Only the lists are renewed here. OnOK shows the page again after this call, and that brings
  // them into the tree.
  if (item == 20226) {
    ClearItemLists();
    RebuildItemLists();
  }
}

// Asks first, and every answer other than OK only leaves a line in the log. On OK the stop
// callback runs before the keys are replaced and the restart callback after it, so the two must
// stay on either side of the load.
void CConfigMenuDialog::ResetToFactoryDefaults() {
  const int answer = ShowMessageBoxStrings(Text(20517), Text(20518), Text(20351));
  std::unique_ptr<CActionMessageWindow> message = std::make_unique<CActionMessageWindow>(this);
  switch (answer) {
    case IDOK:
      if (Services().playBeep) Services().playBeep(kResetBeep);
      message->Show(Text(4097), std::string(), RGB(192, 192, 192));
      if (Services().stopForSettingsChange) Services().stopForSettingsChange();
      // The empty path names no file, and a load without a file leaves the keys at their declared
      // defaults.
      kavren::LoadPersistentSettings(PavingStore(), std::string());
      message->Hide(kResetMessageMs);
      if (Services().restartAfterSettingsChange) Services().restartAfterSettingsChange();
      Log("Reset to factory defaults - DONE");
      break;
    case IDCANCEL: Log("Reset to factory defaults cancelled"); break;
    case 3: Log("Received Abort signal while prompting to confirm reset to factory defaults"); break;
    default: Log("Received unknown response while prompting to confirm reset to factory defaults"); break;
  }
  // The menu's lists follow the defaults (machine type and options may have changed).
  if (answer == IDOK) {
    RebuildItemLists();
    ShowPage(eConfigurationPage);
  }
}

INT_PTR RunConfigMenu(int initialItem) {
  // With 0 the menu opens on its first page and waits. Any other number runs that item at once and
  // closes the menu after it.
  CConfigMenuDialog menu(nullptr, initialItem);
  return menu.DoModal();
}

}  // namespace setup
