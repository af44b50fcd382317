/*
 * Adjusts up to three lights, display, lightbar and keypad, through one edit that stands for
 * whichever light m_nAdjusted names. A new level in the edit is stored and applied at once through
 * OnCommand and SetLevel, so OK has only to trace what changed, while Esc and a forced close must
 * undo it from m_anStart. OnAfterInit decides which lights are present and reads their levels; the
 * later steps rely on m_abPresent to leave the others alone. F7 and F8 bypass the edit and set new
 * starting levels.
 */
#include "Kelvor/dialogs/preferences/BrightnessDialog.h"

#include <utility>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/wizard/OperatorOptions.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/ui/entries/SmartDialog.h"

namespace preferences {

namespace {

namespace A = regid::CommonApplication;
namespace L = regid::Lightbars;

// Indexed by light, in the same order as kCaptions, kLines and soft keys 0 to 2, so a change of
// order must be made in all of them.
constexpr int kOptions[3] = {22, 23, 215};
constexpr int kLightbarChanged = 13;
constexpr int kBrightnessOpened = 14;
constexpr int kBrightnessClosed = 15;
const char* const kCaptions[3] = {"Display", "Lightbar", "Keypad"};

struct SLimits {
  int m_nMin = 0;
  int m_nMax = 15;
};
// The limits of a byte entry; 0 .. 15 when the section or entry is missing.
SLimits ByteLimits(ESection section, const CRegEntryID& id) {
  CKelvorRegKey* key = GetSectionKey(section);
  // An entry that does not hold a byte gives null from the cast and so falls back to 0 .. 15 as
  // well.
  auto* entry = key ? dynamic_cast<CRegEntry<BYTE>*>(key->FindEntry(id)) : nullptr;
  if (!entry || !entry->HasLimits()) return {};
  return {entry->GetMin(), entry->GetMax()};
}

}  // namespace

SBrightnessFacts ReadBrightnessFacts() {
  SBrightnessFacts facts;
  if (const std::shared_ptr<const CMachine> machine = GetMachine()) {
    facts.m_bHasLightbar = machine->m_bHasLightbar;
    facts.m_bInternalLightbar = machine->m_bHasInternalLightbar;
  }
  facts.m_bKeypadBacklight = HasKeypadBacklight();
  // Without options both functions stay empty, which the dialog reads as every option enabled and
  // no caption greyed.
  if (GetProgramOperatorOptions()) {
    facts.m_optionEnabled = [](int option) { return IsOperatorOptionEnabledInList(option); };
    facts.m_softkeyState = [](int option) { return GetOperatorOptionSoftkeyStateInList(option); };
  }
  return facts;
}

CAdjustBrightnessDialog::CAdjustBrightnessDialog(SBrightnessFacts facts)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, nullptr), m_facts(std::move(facts)) {}

CAdjustBrightnessDialog::~CAdjustBrightnessDialog() = default;

void CAdjustBrightnessDialog::DoDataExchange(CDataExchange* exchange) {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::DoDataExchange(exchange);
  DDX_Control(exchange, kEdit, m_edit);
}

void CAdjustBrightnessDialog::OnAfterInit() {
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnAfterInit();
  const auto option = [this](int light) {
    return !m_facts.m_optionEnabled || m_facts.m_optionEnabled(kOptions[light]);
  };
  // The option alone decides for the display; the lightbar and the keypad light must also exist on
  // this machine.
  m_abPresent[eDisplay] = option(eDisplay);
  m_abPresent[eLightbar] = option(eLightbar) && m_facts.m_bHasLightbar;
  m_abPresent[eKeypad] = option(eKeypad) && m_facts.m_bKeypadBacklight;
  int count = 0;
  for (bool present : m_abPresent) count += present;
  // Nothing to adjust: the caller learns it from kNoLight. With no light present, the later
  // handlers that test m_abPresent have nothing to act on.
  if (count == 0) {
    GetDialogSheet().EndDialog(static_cast<int>(kNoLight));
    return;
  }
  m_anStart[eDisplay] = GetBacklightLevel();
  m_anStart[eLightbar] = ReadByte(ESection::eLightbars, L::Intensity);
  m_anStart[eKeypad] = GetKeypadBacklightLevel();
  // Start and current are equal here, so AnyChanged stays false until a level really moves.
  m_anCurrent = m_anStart;
  if (count == 1) {
    const char* caption = m_abPresent[eDisplay]    ? "Display Brightness"
                          : m_abPresent[eLightbar] ? "Lightbar Brightness"
                                                   : "Keypad Backlight Brightness";
    SetWindowText(caption);
  } else {
    SetWindowText("Display and Lightbar Brightness");
  }
  if (CSoftkeyButtonArray* keys = GetSoftkeyButtons()) {
    // With a single light there is nothing to choose between, so its key stays without a caption.
    if (count > 1)
      for (int light = 0; light < 3; ++light)
        if (m_abPresent[light])
          if (auto button = keys->GetButton(light)) {
            // State 255 draws the caption in grey; any other state, or no state function, uses
            // colour 0.
            const unsigned int state = m_facts.m_softkeyState ? m_facts.m_softkeyState(kOptions[light]) : 0;
            button->SetCaption(kCaptions[light], state == 255 ? RGB(128, 128, 128) : 0);
          }
    if (auto button = keys->GetButton(kMaximumKey)) button->SetCaption("Set\nMaximum", 0);
  }
  ::SetDlgItemText(m_hWnd, kHelp, "Use the arrow keys to increase or decrease the brightness.");
  if (m_abPresent[eLightbar]) PublishSimpleUIEvent(kBrightnessOpened, 0);
  // The first light present, in the order display, lightbar, keypad. The keypad needs no test,
  // because at least one light is known to be present here.
  m_nAdjusted = m_abPresent[eDisplay] ? eDisplay : m_abPresent[eLightbar] ? eLightbar : eKeypad;
  ShowLight();
  m_edit.SetFocus();
}

// Loads the edit for m_nAdjusted. The display has no lookup of its own and keeps the default
// limits 0 .. 15; the other two take theirs from their entries.
void CAdjustBrightnessDialog::ShowLight() {
  const char* label = "Display brightness:";
  SLimits limits;
  if (m_nAdjusted == eLightbar) {
    label = m_facts.m_bInternalLightbar ? "Internal lightbar brightness:" : "External lightbar brightness:";
    limits = ByteLimits(ESection::eLightbars, L::Intensity);
  } else if (m_nAdjusted == eKeypad) {
    label = "Keypad Backlight Brightness";
    limits = ByteLimits(ESection::eCommonApplication, A::KeypadBacklightIntensity);
  }
  ::SetDlgItemText(m_hWnd, kLabel, label);
  // The limits first, so that the value fits within them whichever way they move.
  m_edit.SetMinimum(0);
  m_edit.SetMaximum(limits.m_nMax);
  m_edit.SetMinimum(limits.m_nMin);
  // m_anCurrent already holds this value, so a change notice that reports it finds no difference
  // in OnCommand and stores nothing.
  m_edit.SetValue(m_anCurrent[m_nAdjusted]);
  m_edit.ShowValue();
}

void CAdjustBrightnessDialog::SelectLight(int light) {
  // The range is tested before the index is used. Choosing the light already shown does nothing,
  // and the light being left keeps its current level.
  if (light < 0 || light > 2 || !m_abPresent[light] || light == m_nAdjusted) return;
  m_nAdjusted = light;
  ShowLight();
}

// Records, stores and applies one level. The display and keypad lights are set directly, while the
// lightbar is told through configuration change 13, so its entry has to be written before that is
// published.
void CAdjustBrightnessDialog::SetLevel(int light, int level) {
  m_anCurrent[light] = level;
  const BYTE value = static_cast<BYTE>(level);
  switch (light) {
    case eDisplay:
      WriteByte(ESection::eCommonApplication, A::DisplayIntensity, value, eLogIfChanged);
      SetBacklightLevel(value);
      break;
    case eLightbar:
      WriteByte(ESection::eLightbars, L::Intensity, value, eLogIfChanged);
      PublishConfigurationChange(kLightbarChanged, 0);
      break;
    case eKeypad:
      WriteByte(ESection::eCommonApplication, A::KeypadBacklightIntensity, value, eLogIfChanged);
      SetKeypadBacklightLevel(value);
      break;
  }
}

BOOL CAdjustBrightnessDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // m_bClosing keeps a late change notice from storing a level after OK or after the start levels
  // have been put back. The window test covers notices that arrive before DoDataExchange has
  // attached the edit.
  if (LOWORD(wParam) == kEdit && HIWORD(wParam) == EN_CHANGE && !m_bClosing && m_edit.m_hWnd) {
    const int level = m_edit.GetValue();
    // Only a real difference is passed on, which spares a write and an announcement when the same
    // number is shown again.
    if (m_abPresent[m_nAdjusted] && level != m_anCurrent[m_nAdjusted]) SetLevel(m_nAdjusted, level);
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCommand(wParam, lParam);
}

void CAdjustBrightnessDialog::SoftkeyReleased(int index) {
  if (index >= 0 && index < 3) SelectLight(index);
  // Only fills the edit; storing and applying the level are left to OnCommand. With the fallback
  // limits the maximum is 15.
  if (index == kMaximumKey) m_edit.SetValue(m_edit.GetMaximum()), m_edit.ShowValue();
}

BOOL CAdjustBrightnessDialog::PreTranslateMessage(MSG* message) {
  // With Alt held a key arrives as WM_SYSKEYDOWN, so both messages are tested. Returning TRUE ends
  // the key here, and neither the edit nor the base class sees it.
  if ((message->message == WM_SYSKEYDOWN || message->message == WM_KEYDOWN) &&
      (message->wParam == VK_F7 || message->wParam == VK_F8)) {
    OnBrightnessKey();
    return TRUE;
  }
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::PreTranslateMessage(message);
}

// Takes over the levels the lights have now instead of computing new ones. The display level is
// stored even when the display is not among the lights offered.
void CAdjustBrightnessDialog::OnBrightnessKey() {
  const BYTE backlight = GetBacklightLevel();
  WriteByte(ESection::eCommonApplication, A::DisplayIntensity, backlight, eLogIfChanged);
  if (m_abPresent[eDisplay]) {
    // Start moves along with current, so Esc does not undo a level taken over here. With start 8,
    // an edit to 10 and a reading of 11, both become 11 and AnyChanged no longer reports the
    // display.
    m_anStart[eDisplay] = m_anCurrent[eDisplay] = backlight;
    if (m_nAdjusted == eDisplay) ShowLight();
  }
  // Only an internal lightbar has its level read back; an external one keeps what the edit last
  // gave it.
  if (m_facts.m_bInternalLightbar) {
    const BYTE lightbar = GetInternalLightbarLevel();
    WriteByte(ESection::eLightbars, L::Intensity, lightbar, eLogIfChanged);
    PublishConfigurationChange(kLightbarChanged, 0);
    if (m_abPresent[eLightbar]) {
      m_anStart[eLightbar] = m_anCurrent[eLightbar] = lightbar;
      if (m_nAdjusted == eLightbar) ShowLight();
    }
  }
}

bool CAdjustBrightnessDialog::AnyChanged() const {
  // Compares end points, not steps: going from 8 to 10 and back to 8 is no change.
  for (int light = 0; light < 3; ++light)
    if (m_abPresent[light] && m_anCurrent[light] != m_anStart[light]) return true;
  return false;
}

// Goes through SetLevel, so that the light, its entry and m_anCurrent all return together. Setting
// the light alone would leave the abandoned level in the settings.
void CAdjustBrightnessDialog::RestoreStartLevels() {
  for (int light = 0; light < 3; ++light)
    if (m_abPresent[light]) SetLevel(light, m_anStart[light]);
}

void CAdjustBrightnessDialog::OnOK() {
  if (m_abPresent[eLightbar]) PublishSimpleUIEvent(kBrightnessClosed, 0);
  static const char* const kLines[3] = {"Adjust Brightness Dialog: Backlight intensity level set to %d",
                                        "Adjust Brightness Dialog: Lightbar intensity level set to %d",
                                        "Adjust Brightness Dialog: Keypad backlight intensity level set to %d"};
  // The levels are already stored, so this only records the final ones, one line for each light
  // that differs from its start.
  for (int light = 0; light < 3; ++light)
    if (m_abPresent[light] && m_anCurrent[light] != m_anStart[light])
      WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, kLines[light], m_anCurrent[light]);
  m_bClosing = true;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnOK();
}

void CAdjustBrightnessDialog::OnCancel() {
  // Any answer but IDOK keeps the dialog open with the new levels still in effect.
  if (AnyChanged() &&
      ShowMessageBoxStrings(UI::kAbandonChangesTitle, UI::kAbandonChangesText, UI::kAbandonChangesWhatToDo) != IDOK)
    return;
  // Must come before the base class closes the dialog, as the levels tried out are already stored.
  // It also runs when nothing changed and then sets the same levels again.
  RestoreStartLevels();
  PublishSimpleUIEvent(kBrightnessClosed, 0);
  m_bClosing = true;
  CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::OnCancel();
}

// Undoes the changes as Esc does but asks nothing, and leaves the lights untouched when no level
// differs.
void CAdjustBrightnessDialog::ForcedClose() {
  if (AnyChanged()) RestoreStartLevels();
  m_bClosing = true;
}

}  // namespace preferences
