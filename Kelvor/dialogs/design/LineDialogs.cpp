/*
 * Runs the dialog for picking a 3D guidance line and its two sub-dialogs for the design width and
 * the line extensions. The selection dialog does no line work itself: its soft keys publish
 * numbered UI events, and closing it takes two steps, a request to the plan view and then the end
 * of the dialog on the answer or a timeout. The sub-dialogs load registry values into edits in
 * display units, step them by soft key and write them on OK after a range check. Whether they
 * changed anything flows back to the selection dialog, which then asks before it is cancelled.
 */
#include "Kelvor/dialogs/design/LineDialogs.h"

// The entry classes need the key declarations first.
#include "settings/RegKey.h"
// clang-format off
#include "settings/RegEntry.h"
// clang-format on

#include <cmath>
#include <cstdio>

#include "Kelvor/dialogs/design/DialogParts.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/bus/SimpleMessage.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/WindowTimer.h"
#include "SharedLib/units/Utilities.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/dialog/RegEntryTree.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/dialog/ValueHelpers.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"

namespace design {
namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CSelectionMode = CSimpleMessage<EGraphicalSelectionMode, unsigned int>;

constexpr UINT kTimerMessage = 0x811E;
constexpr UINT kAbandonTitle = 20102;
constexpr UINT kAbandonText = 20103;
constexpr UINT kAbandonWhatToDo = 20104;
// The entries are loaded and stored by these names, while the checks in OnOK reach the settings by
// key and id. Both must go on meaning the same entry.
constexpr const char* kWidthEntry = "3DLineDesignEdgeDistance";
constexpr const char* kExtensionA = "3DLineExtensionA";
constexpr const char* kExtensionB = "3DLineExtensionB";

// Mode 3 is published when the selection dialog opens and mode 0 when it closes, with parameter 1
// for a cancel and 0 for OK.
void PublishSelectionMode(unsigned int mode, unsigned int parameter) {
  (new CMessage<CSelectionMode>(
       std::make_shared<const CSelectionMode>(CSelectionMode{static_cast<EGraphicalSelectionMode>(mode), parameter})))
      ->Publish();
}

// Gives null without a registry, without an entry of that name or when the entry is not a double.
// Callers then show 0 or skip the range test.
CRegEntry<double>* FindDoubleEntry(const char* name) {
  const CRegistry* registry = GetRegistry();
  CRegEntryBase* entry = registry ? FindRegEntryInTree(registry->GetRootRegKey(), name) : nullptr;
  return dynamic_cast<CRegEntry<double>*>(entry);
}

std::string UnitLabel() {
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  return units.m_strLabel;
}

std::string Format(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The edit's value differs from the stored one (1e-9 m or more) without writing it.
bool DiffersFromEntry(CQM_Edit& edit, const char* entry, const CDialogDistanceValueScalerFormatter& formatter) {
  return StoreEditToRegEntry(&edit, entry, formatter, false);
}

}  // namespace

void SetRegEntryToWindow(CQM_Edit& edit, const char* entryName, const CDialogDistanceValueScalerFormatter& formatter) {
  CRegEntry<double>* entry = FindDoubleEntry(entryName);
  double value = entry ? entry->GetValue() : 0;
  const double scale = formatter.m_dScale;
  // A negative number of decimals means that no limit is set, which is passed on as kNoValue.
  const double decimals = formatter.m_nMaxDecimals < 0 ? kNoValue : formatter.m_nMaxDecimals;
  // kNoValue is a marker, not a length, so it must reach the edit unscaled.
  if (value != kNoValue) {
    value *= scale;
    if (entry && entry->HasLimits()) {
      // The limits are rounded inwards so that the displayed figure is itself allowed: at scale 1
      // and two decimals, a minimum of 0.015 becomes 0.02, since 0.01 would lie below it.
      const double lower = RoundUpToDecimals(entry->GetMin() * scale, decimals);
      const double upper = RoundDownToDecimals(entry->GetMax() * scale, decimals);
      const double factor = decimals == kNoValue ? 1 : std::pow(10.0, decimals);
      // The comparison uses the figure as it will be displayed. With two decimals, 0.012 reads
      // 0.01, which is under a lower limit of 0.02, so 0.02 is shown. A value within the limits is
      // passed on unrounded.
      const double rounded = std::round(value * factor) / factor;
      if (rounded < lower)
        value = lower;
      else if (rounded > upper)
        value = upper;
    }
  }
  // The value is already in display units, hence a factor of 1.
  const double unscaled = 1;
  SetDoubleToWindow(&edit, value, formatter, &unscaled, true);
  edit.SetSel(0x7FFFFFFF, 0x7FFFFFFF);
}

// ---- Line selection ----

C3DLineSelectionDialog::C3DLineSelectionDialog(bool announceSelection, CWnd* parent)
    : CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>(kDialogId, parent),
      m_bAnnounceSelection(announceSelection),
      m_view(2, 10, 15) {}

// Also copes with a dialog that never got as far as OnAfterInit, or whose screen CloseSelection
// has already detached: each step is taken only if there is something to undo.
C3DLineSelectionDialog::~C3DLineSelectionDialog() {
  if (m_bSubscribed) UnsubscribeFromMessage<CUIEvent>(this);
  m_pCloseTimer.reset();
  if (m_view.m_hWnd && m_view.GetAttachedScreen() >= 0) m_view.DetachScreen();
}

void C3DLineSelectionDialog::OnAfterInit() {
  SetDesignSoftkey(*this, 0, LoadResourceString(20411));
  SetDesignSoftkey(*this, 1, LoadResourceString(1716));
  SetDesignSoftkey(*this, 2, LoadResourceString(2592));
  SetDesignSoftkey(*this, 3, LoadResourceString(1717));
  SetDesignSoftkey(*this, 4, IsDesignOptionEnabled(143) ? LoadResourceString(2621) : std::string(),
                   GetDesignOptionColour(143));
  SetDesignSoftkey(*this, 5, IsDesignOptionEnabled(144) ? LoadResourceString(2615) : std::string(),
                   GetDesignOptionColour(144));
  // Subscribed before the first event goes out below, so that no answer to it can be missed.
  SubscribeToMessage<CUIEvent>(this);
  m_bSubscribed = true;
  // The view has no window until it is subclassed, so this comes before showing it, attaching the
  // screen and setting the focus. The selection mode follows once the screen is attached.
  m_view.SubclassDlgItem(kViewControl, this);
  m_view.ShowWindow(SW_SHOW);
  m_view.AttachScreen(0, 0);
  m_view.SetFocus();
  PublishSelectionMode(3, 0);
  if (m_bAnnounceSelection) PublishDesignUIEvent(33);
  PublishDesignUIEvent(42);
}

BOOL C3DLineSelectionDialog::PreTranslateMessage(MSG* message) {
  // The plan view gets keys first, and those it handles do not reach the dialog.
  if (m_view.m_hWnd && m_view.HandleKey(message)) return TRUE;
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::PreTranslateMessage(message);
}

LRESULT C3DLineSelectionDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The message number alone does not identify the timer, so wParam is compared as well.
  if (message == kTimerMessage && MatchesWindowTimer(m_pCloseTimer, wParam)) {
    // The plan view never answered: the dialog is not left without a way out.
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceWarning,
                       "3D line selection: no answer from the plan view - closed without it.");
    Finish();
    return 0;
  }
  // The view is repainted when the dialog loses activation, for instance to one of its
  // sub-dialogs. The message still goes on to the base class.
  if (message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE && m_view.m_hWnd) m_view.RequestRepaint();
  return CWindowsMessageHandlerAdapter<CQM_SoftkeyDialog>::WindowProc(message, wParam, lParam);
}

void C3DLineSelectionDialog::SoftkeyReleased(int index) {
  if (m_bClosing) return;
  switch (index) {
    case 0:
      // Counts as a change at once, whatever the plan view makes of it, so a later cancel asks
      // first. The next three keys do not set the flag.
      m_bChanged = true;
      PublishDesignUIEvent(33);
      break;
    case 1: PublishDesignUIEvent(40); break;
    case 2: PublishDesignUIEvent(41); break;
    case 3: PublishDesignUIEvent(43); break;
    case 4:
      // Without the option the key merely has a blank caption and can still be pressed, so the
      // option is tested again here.
      if (IsDesignOptionEnabled(143)) {
        C3DLineWidthDialog width(this);
        width.DoModal();
        // The flag is raised but not lowered: a sub-dialog closed without changes leaves an
        // earlier change standing.
        if (width.IsChanged()) m_bChanged = true;
      }
      break;
    case 5:
      if (IsDesignOptionEnabled(144)) {
        CExtendLineDialog extend(this);
        extend.DoModal();
        if (extend.IsChanged()) m_bChanged = true;
      }
      break;
    default: break;
  }
}

void C3DLineSelectionDialog::CloseSelection(bool cancelled) {
  // Set before anything is published, because ProcessMessage ignores the answer unless the dialog
  // is closing. From here on, soft keys, OK and Cancel do nothing.
  m_bClosing = true;
  m_bCancelled = cancelled;
  if (m_view.GetAttachedScreen() >= 0) m_view.DetachScreen();
  // Left out only when a selection that was not announced on opening is cancelled.
  if (!cancelled || m_bAnnounceSelection) PublishDesignUIEvent(34);
  PublishSelectionMode(0, cancelled ? 1 : 0);
  // The dialog stays open for now. Either the plan view's answer or this timer, after 2 seconds,
  // leads to Finish.
  m_pCloseTimer = StartWindowTimer(m_hWnd, kCloseWaitMs, false);
}

void C3DLineSelectionDialog::OnOK() {
  if (m_bClosing) return;
  CloseSelection(false);
}

void C3DLineSelectionDialog::OnCancel() {
  if (m_bClosing) return;
  // The question comes before CloseSelection, so any reply but OK leaves the dialog in full
  // working order.
  if (m_bChanged && ShowMessageBox(kAbandonTitle, kAbandonText, kAbandonWhatToDo) != IDOK) return;
  CloseSelection(true);
}

void C3DLineSelectionDialog::ProcessMessage(std::shared_ptr<const CUIEvent> event) {
  // The same event while the dialog is not closing is no answer to it and is ignored.
  if (event && static_cast<unsigned int>(event->GetEvent()) == kSelectionFinished && m_bClosing) Finish();
}

// Reached from the answer or from the timer, whichever is first. Dropping the timer and clearing
// m_bClosing keeps the other from ending the dialog a second time. The result was stored by
// CloseSelection.
void C3DLineSelectionDialog::Finish() {
  m_pCloseTimer.reset();
  m_bClosing = false;
  GetDialogSheet().EndDialog(m_bCancelled ? IDCANCEL : IDOK);
}

// ---- Width ----

C3DLineWidthDialog::C3DLineWidthDialog(CWnd* parent) : CIncDecSoftkeyDialog(kDialogId, parent) {}

void C3DLineWidthDialog::OnAfterInit() {
  // The formatter must know the distance units before the stored value is scaled with it.
  m_formatter.UpdateFromDistanceUnits();
  m_edit.Attach(kEdit, this, 8 | 64);
  SetRegEntryToWindow(m_edit, kWidthEntry, m_formatter);
  ::SetDlgItemText(m_hWnd, kUnit, UnitLabel().c_str());
  const bool metres = GetDistanceUnits() == 1;
  // Step and default are in display units: 0.01 and 2 in metres, otherwise 0.05 and 6.
  m_dIncrement = metres ? 0.01 : 0.05;
  m_dDefault = metres ? 2 : 6;
  const std::string plus = Format(metres ? "+%#.3f" : "+%#.2f", m_dIncrement);
  SetDesignSoftkey(*this, 3, plus);
  // The sign is swapped on the finished text, so "+0.010" gives "-0.010" and both keys show the
  // same digits.
  SetDesignSoftkey(*this, 4, "-" + plus.substr(1));
  std::string caption = LoadResourceString(3026);
  const size_t at = caption.find("%1");
  // The placeholder becomes "2.000" in metres or "6.00" otherwise. A caption without it is used as
  // it is.
  if (at != std::string::npos) caption.replace(at, 2, Format(metres ? "%0.3f" : "%0.2f", m_dDefault));
  SetDesignSoftkey(*this, 5, caption);
  m_edit.SetFocus();
}

void C3DLineWidthDialog::SoftkeyReleased(int index) {
  if (index == 3 || index == 4) {
    const double step = index == 3 ? m_dIncrement : -m_dIncrement;
    CRegEntry<double>* entry = FindDoubleEntry(kWidthEntry);
    // The limit test gets metres, the unit of the stored entry, although the step is in display
    // units. Without an entry any value passes.
    Increment(m_edit, step, [entry](double metres) { return !entry || entry->IsInRange(metres); });
  } else if (index == 5) {
    const double unscaled = 1;
    // This changes the edit alone; the registry is untouched until OK.
    SetDoubleToWindow(&m_edit, m_dDefault, m_formatter, &unscaled, false);
  }
}

void C3DLineWidthDialog::OnOK() {
  // A refused value keeps the dialog open with nothing written.
  if (!ValidateEditAgainstRegEntry(&m_edit, 2622, GetNavigationRegKey(), regid::Navigation::X3DLineDesignEdgeDistance,
                                   m_formatter, false))
    return;
  // True only if the value differed from the stored one, so OK on an unchanged width closes
  // without an event and without marking a change.
  if (StoreEditToRegEntry(&m_edit, kWidthEntry, m_formatter, true)) {
    PublishDesignUIEvent(48);
    m_bChanged = true;
  }
  CIncDecSoftkeyDialog::OnOK();
}

void C3DLineWidthDialog::OnCancel() {
  if (DiffersFromEntry(m_edit, kWidthEntry, m_formatter) &&
      ShowMessageBox(kAbandonTitle, kAbandonText, kAbandonWhatToDo) != IDOK)
    return;
  CIncDecSoftkeyDialog::OnCancel();
}

// ---- Extend ----

CExtendLineDialog::CExtendLineDialog(CWnd* parent) : CIncDecSoftkeyDialog(kDialogId, parent) {}

void CExtendLineDialog::OnAfterInit() {
  m_formatter.UpdateFromDistanceUnits();
  m_editA.Attach(kEditA, this, 8 | 64);
  m_editB.Attach(kEditB, this, 8 | 64);
  SetRegEntryToWindow(m_editA, kExtensionA, m_formatter);
  SetRegEntryToWindow(m_editB, kExtensionB, m_formatter);
  ::SetDlgItemText(m_hWnd, kUnitA, UnitLabel().c_str());
  ::SetDlgItemText(m_hWnd, kUnitB, UnitLabel().c_str());
  const bool metres = GetDistanceUnits() == 1;
  // Steps of 0.5 in metres and 1.0 otherwise, the same for both ends of the line.
  m_dIncrement = metres ? 0.5 : 1.0;
  const std::string plus = Format(metres ? "+%#.3f" : "+%#.2f", m_dIncrement);
  SetDesignSoftkey(*this, 3, plus);
  SetDesignSoftkey(*this, 4, "-" + plus.substr(1));
  std::string caption = LoadResourceString(20285);
  const size_t at = caption.find("%1");
  if (at != std::string::npos) caption.replace(at, 2, metres ? "0.000" : "0.00");
  SetDesignSoftkey(*this, 5, caption);
  m_editA.SetFocus();
}

// Anything but edit B having the focus counts as A, even no edit at all. FocusedEntry uses the
// same test, so that the edit and the limits applied to it belong together.
CQM_Edit& CExtendLineDialog::Focused() { return GetFocus() == &m_editB ? m_editB : m_editA; }
const char* CExtendLineDialog::FocusedEntry() { return GetFocus() == &m_editB ? kExtensionB : kExtensionA; }

void CExtendLineDialog::SoftkeyReleased(int index) {
  CRegEntry<double>* entry = FindDoubleEntry(FocusedEntry());
  const auto accepted = [entry](double metres) { return !entry || entry->IsInRange(metres); };
  if (index == 3 || index == 4) {
    Increment(Focused(), index == 3 ? m_dIncrement : -m_dIncrement, accepted);
  } else if (index == 5) {
    // The zero goes through the same limit test as the steps, unlike the default in the width
    // dialog.
    ApplyThroughSetter(Focused(), 0, accepted);
  }
}

void CExtendLineDialog::OnOK() {
  CKelvorRegKey* online = GetGuidanceSettingsRegKey();
  // Both edits are checked before either is stored, so a bad B does not leave a new A behind. If A
  // is refused, B is not checked until the next OK.
  if (!ValidateEditAgainstRegEntry(&m_editA, 2616, online, regid::OnlineGuidance::X3DLineExtensionA, m_formatter,
                                   false) ||
      !ValidateEditAgainstRegEntry(&m_editB, 2616, online, regid::OnlineGuidance::X3DLineExtensionB, m_formatter,
                                   false))
    return;
  // Stored in two separate statements: joined directly by ||, a changed A would skip the writing
  // of B.
  const bool a = StoreEditToRegEntry(&m_editA, kExtensionA, m_formatter, true);
  const bool b = StoreEditToRegEntry(&m_editB, kExtensionB, m_formatter, true);
  if (a || b) {
    PublishDesignUIEvent(47);
    // The same event that the third soft key of the selection dialog publishes.
    PublishDesignUIEvent(41);
    m_bChanged = true;
  }
  CIncDecSoftkeyDialog::OnOK();
}

void CExtendLineDialog::OnCancel() {
  // One question covers both edits. Comparing writes nothing, so leaving this way keeps the stored
  // extensions.
  if ((DiffersFromEntry(m_editA, kExtensionA, m_formatter) || DiffersFromEntry(m_editB, kExtensionB, m_formatter)) &&
      ShowMessageBox(kAbandonTitle, kAbandonText, kAbandonWhatToDo) != IDOK)
    return;
  CIncDecSoftkeyDialog::OnCancel();
}

}  // namespace design
