#include "ShellLib/dialogs/BeeperDialog.h"

#include <utility>

#include "SharedLib/tables/DisplayTables.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/entries/SmartDialog.h"
#include "host/controls/Controls.h"

namespace preferences {

namespace {

struct SEvent {
  const char* m_szName;
  const char* m_szDescription;
};
const SEvent kEvents[CBeeper::kPatternCount] = {
    {"Above Grade",
     "Sounds when the %1 is more than one times the vertical tolerance and less than four times the vertical "
     "tolerance above grade."},
    {"On Grade", "Sounds when the %1 is within the vertical tolerance of grade."},
    {"Below Grade",
     "Sounds when the %1 is more than one times the vertical tolerance and less than four times the vertical "
     "tolerance below grade."},
    {"Warning Messages", "Switches warning message beeps on or off."},
    {"Message Appears", "Sounds when a warning message is displayed."},
    {"Message Disappears", "Sounds when a warning message automatically clears."},
    {"GPS Accuracy", "Sounds when the GPS Accuracy mode changes."},
    {"Auto / Manual States", "Switches Auto, Manual, and Inactive Auto beeps on or off."},
    {"Auto or Manual", "Sounds when the guidance mode changes to Auto or Manual."},
    {"Inactive Auto", "Sounds when the guidance type changes to Inactive Auto."},
    {"Key/Switch Beeps", "Sounds when a key is pressed or a switch is pressed."},
    {"Avoidance Zones", "Avoidance zone beeps cannot be switched off."},
    {"Enter Warning Zone", "Sounds when the machine is within warning distance of an avoidance zone."},
    {"Enter Avoidance Zone", "Sounds a continuous pattern when the machine is within the avoidance zone."},
    {"No Avoid", "Sounds when the No Avoid message is displayed."},
    {"CAN Alert", "N/A"},
    {"QYJ/ZWJ Tracking", "Sounds when the QYJ/ZWJ loses lock on the machine target."},
    {"Sonic Tracer", "Sounds when the sonic tracer loses valid measurements."},
    {"Laser Receiver", "Sounds when the laser receiver loses strikes from the laser transmitter."},
    {"Laser Catcher", "Sounds when laser catcher is receiving strikes."},
    {"Laser Strike", "Sounds when laser catcher is receiving strikes outside on-grade window."},
    {"Laser Grade Strike",
     "Sounds when laser catcher is receiving strikes inside on-grade window. Valid for 3 seconds once laser strike "
     "is lost."},
    {"ZWJ Measure-up", "Sounds when a successful Center of Rotation measurement has been made."},
};
constexpr int kTreeOrder[] = {0, 1, 2, 3, 4, 5, 6, 16, 22, 18, 17, 7, 8, 9, 10, 11, 12, 13, 14, 15, 19, 20, 21};
constexpr int kOff = 0, kOn = 2, kGreyed = 4;

bool IsAvailable(int event, const SBeeperFacts& facts) {
  if (event == CBeeper::eCANAlert) return false;
  if (facts.m_bAllOptionsForced)
    return !facts.m_bControlBoxType2 || event <= 5 || event == 10 || (event >= 18 && event <= 21);
  switch (event) {
    case 6: return facts.m_bMastSensor1Or2;
    case 7:
    case 8:
    case 9: return facts.m_bAutomaticControls;
    case 11:
    case 12:
    case 13:
    case 14: return facts.m_bPositioningMast;
    case 16: return facts.m_bTotalStation;
    case 17: return facts.m_bSonicTracer;
    case 18: return facts.m_bLaserReceiver;
    case 19:
    case 20:
    case 21: return facts.m_bLaserCatcher;
    case 22: return facts.m_bTotalStationMeasureUp && facts.m_bTotalStation;
    default: return true;
  }
}

}  // namespace

std::vector<int> GetListedBeeperEvents(const SBeeperFacts& facts) {
  std::vector<int> events;
  for (int event : kTreeOrder)
    if (IsAvailable(event, facts) && (!facts.m_keepsEvent || facts.m_keepsEvent(event))) events.push_back(event);
  return events;
}

std::string GetBeeperEventName(int event) {
  return event >= 0 && event < CBeeper::kPatternCount ? kEvents[event].m_szName : "N/A";
}

std::string GetBeeperEventDescription(int event, const std::string& tool) {
  if (event < 0 || event >= CBeeper::kPatternCount) return "N/A";
  std::string text = kEvents[event].m_szDescription;
  const size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, tool);
  return text;
}

CConfigureBuzzerDialog::CConfigureBuzzerDialog(CBeeper& beeper, SBeeperFacts facts)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, nullptr),
      m_beeper(beeper),
      m_facts(std::move(facts)) {}

CConfigureBuzzerDialog::~CConfigureBuzzerDialog() = default;

void CConfigureBuzzerDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kTree, m_tree);
  DDX_Control(exchange, kHelp, m_help);
}

int CConfigureBuzzerDialog::ImageFor(int event) const {
  const bool greyed = m_beeper.IsGroupMember(event) || !m_beeper.IsSwitchable(event);
  return (m_beeper.IsEnabled(event) ? kOn : kOff) + (greyed ? kGreyed : 0);
}

void CConfigureBuzzerDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  const UINT strip = MapDisplayResourceId(kBitmapStrip);
  m_images.Load(strip, static_cast<int>(GetDisplayImageWidth(strip, 16)), 1, RGB(255, 255, 255));
  m_tree.SetImageList(&m_images, TVSIL_NORMAL);
  const std::vector<int> listed = GetListedBeeperEvents(m_facts);
  const auto insert = [this](int event, HTREEITEM parent) {
    const int image = ImageFor(event);
    HTREEITEM item = m_tree.InsertItem(GetBeeperEventName(event).c_str(), image, image + 1, parent, TVI_LAST);
    m_tree.SetItemData(item, static_cast<DWORD_PTR>(event));
    m_items[event] = item;
  };
  // Events without a group first, then the members under their group's item (at the root when the
  // group is not listed).
  for (int event : listed)
    if (m_beeper.GetGroup(event) == CBeeper::eNoBeep) insert(event, TVI_ROOT);
  for (int event : listed) {
    const int group = m_beeper.GetGroup(event);
    if (group == CBeeper::eNoBeep) continue;
    const auto parent = m_items.find(group);
    insert(event, parent == m_items.end() ? TVI_ROOT : parent->second);
  }
  for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item))
    if (m_tree.ItemHasChildren(item)) m_tree.Expand(item, TVE_EXPAND);
  m_help.SetWindowText("Use %up and %down to select the item.\nPress Test to hear the sound.");
  m_bInitialised = true;
  if (HTREEITEM first = m_tree.GetRootItem()) m_tree.SelectItem(first);
  m_tree.SetFocus();
  ShowVolume();
  m_beeper.DisableKeyClick();
  OnHighlightChanged();
}

void CConfigureBuzzerDialog::ShowVolume() {
  if (!m_beeper.IsVolumeAdjustable()) return;
  const BYTE volume = m_beeper.GetVolume();
  const int level = volume <= 33 ? 0 : volume <= 66 ? 1 : 2;
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons())
    if (auto button = keys->GetButton(kVolumeKey)) {
      button->SetCaption(std::string(), 0);
      button->SetBitmapId(kVolumePictures[level]);
    }
}

int CConfigureBuzzerDialog::GetHighlightedEvent() const {
  HTREEITEM item = m_tree.GetSelectedItem();
  return item ? static_cast<int>(m_tree.GetItemData(item)) : CBeeper::eNoBeep;
}

bool CConfigureBuzzerDialog::HighlightEvent(int event) {
  const auto found = m_items.find(event);
  if (found == m_items.end()) return false;
  m_tree.SelectItem(found->second);
  OnHighlightChanged();
  return true;
}

int CConfigureBuzzerDialog::GetImage(int event) const {
  const auto found = m_items.find(event);
  if (found == m_items.end()) return -1;
  int image = 0, selected = 0;
  m_tree.GetItemImage(found->second, image, selected);
  return image;
}

void CConfigureBuzzerDialog::OnHighlightChanged() {
  const int event = GetHighlightedEvent();
  CSoftkeyButtonArray* keys = GetSoftkeyButtons();
  if (!keys) return;
  const bool switchable = event != CBeeper::eNoBeep && m_beeper.IsSwitchable(event) && !m_beeper.IsGroupMember(event);
  if (auto button = keys->GetButton(kSwitchKey)) button->SetBitmapId(switchable ? kTickCrossPicture : 0);
  const bool sound = event != CBeeper::eNoBeep && !m_beeper.IsGroupSwitch(event);
  if (auto button = keys->GetButton(kTestKey)) button->SetCaption(sound ? "Test" : "", 0);
  ::SetDlgItemText(m_hWnd, kDescription,
                   event == CBeeper::eNoBeep ? "" : GetBeeperEventDescription(event, m_facts.m_strTool).c_str());
}

void CConfigureBuzzerDialog::RedrawImages() {
  for (const auto& [event, item] : m_items) {
    const int image = ImageFor(event);
    m_tree.SetItemImage(item, image, image + 1);
  }
}

void CConfigureBuzzerDialog::SoftkeyReleased(int index) {
  const int event = GetHighlightedEvent();
  if (index == kSwitchKey && event != CBeeper::eNoBeep && m_beeper.IsSwitchable(event) &&
      !m_beeper.IsGroupMember(event)) {
    m_beeper.SetEnabled(event, !m_beeper.IsEnabled(event));
    RedrawImages();
  }
  if (index == kVolumeKey && m_beeper.IsVolumeAdjustable()) {
    m_beeper.CycleVolume();
    ShowVolume();
  }
  if (index == kTestKey && event != CBeeper::eNoBeep && !m_beeper.IsGroupSwitch(event)) m_beeper.PlayBeep(event, true);
}

BOOL CConfigureBuzzerDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && static_cast<int>(header->idFrom) == kTree) {
    if (header->code == TVN_SELCHANGED && m_bInitialised) {
      OnHighlightChanged();
      return TRUE;
    }
    if (header->code == TVN_ITEMEXPANDING && m_bInitialised) {
      // The groups stay open once the dialog is up.
      const auto* change = reinterpret_cast<const NMTREEVIEW*>(lParam);
      if (change->action == TVE_COLLAPSE) {
        if (result) *result = TRUE;
        return TRUE;
      }
    }
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnNotify(wParam, lParam, result);
}

void CConfigureBuzzerDialog::OnOK() {
  // Stored under the beeper's lock, as the beeper's other settings operations are.
  if (m_beeper.HasChanged()) m_beeper.Store();
  m_beeper.ApplySettings();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CConfigureBuzzerDialog::OnCancel() {
  if (m_beeper.HasChanged()) {
    if (ShowMessageBoxStrings(UI::kAbandonChangesTitle, UI::kAbandonChangesText, UI::kAbandonChangesWhatToDo) != IDOK)
      return;
    m_beeper.Reload();
  }
  m_beeper.ApplySettings();
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

}  // namespace preferences
