/*
 * Runs the sky-plot dialog and its small settings dialog. Softkeys change the view, the graph
 * length and a time offset; StartStopCollection then picks the collector that suits the view, and
 * Redraw lends the drawer's working bitmap to UpdateDisplay, which fills the text fields and has
 * the control draw. A picture is published to the display bitmap just when that drawing succeeded.
 * News from the collectors and the almanac comes back as UI events, which ProcessMessage turns
 * into a redraw, a return to the Now view or a cancel.
 */
#include "Kelvor/dialogs/skyplot/SkyPlotDialog.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Kelvor/dialogs/design/DialogParts.h"
#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "SharedLib/bus/Message.h"
#include "SharedLib/bus/PoolAllocator.h"
#include "SharedLib/platform/Folders.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/ui/entries/ControlEntries.h"
#include "SharedLib/ui/entries/SetControlText.h"
#include "SharedLib/units/Utilities.h"
#include "devices/framework/DeviceCommand.h"
#include "devices/handlers/DessekGPSCANSensorHandler.h"
#include "host/file/Path.h"
#include "settings/dialog/ChoiceEntries.h"
#include "settings/dialog/PublishOnceOnChange.h"
#include "settings/registry/Registry.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/SensorSections.h"

namespace skyplot {

namespace {
// Off at the start and written by the setter below. While it is off the dialog offers just the Now
// view and the settings key. The dialog reads it when built and again in ResetView.
std::atomic<bool> g_bPlanningSwitch{false};
}  // namespace

bool IsPlanningSwitchOn() { return g_bPlanningSwitch.load(); }
void SetPlanningSwitchForTests(bool on) { g_bPlanningSwitch.store(on); }

// Taken once, before the dialog is built; the dialog works from this snapshot, so a change in the
// machine's options shows the next time it is opened.
SSkyPlotFacts ReadSkyPlotFacts() {
  SSkyPlotFacts facts;
  facts.m_bKJ225Family = IsGNSSMasterKind2();
  facts.m_bGlonassCapable = IsGNSSMasterFlag2();
  facts.m_bSettingsOption = design::IsDesignOptionEnabled(kSettingsOption);
  facts.m_settingsKeyColour = design::GetDesignOptionColour(kSettingsOption);
  return facts;
}

// Later sources override earlier ones: the built-in 10 or 13, then the GPS key's default, then the
// configuration records. With a default of 13, a type 1 record giving 10 and another in the extra
// list giving 15, the result is 15.
double ReadElevationMask(bool kj225Family) {
  BYTE mask = kj225Family ? 10 : 13;
  CRegistry* registry = GetRegistry();
  if (!registry) return mask;
  if (CKelvorRegKey* gps = registry->GetGPSRegKey())
    mask = gps->GetByte(kj225Family ? regid::GPS::KJ225DefaultElevationMask : regid::GPS::KJ205DefaultElevationMask);
  // The extra records are read after the main ones, and within a list the last type 1 record wins,
  // so the order of the two ids matters.
  if (CKelvorRegKey* common = registry->GetCommonApplicationRegKey()) {
    for (const CRegEntryID* id : {&regid::CommonApplication::UserConfigurationRecords,
                                  &regid::CommonApplication::ExtraUserConfigurationRecords}) {
      // A record without data bytes carries no mask.
      for (const CReceiverConfigurationRecord& record : common->GetReceiverConfigurationRecords(*id))
        if (record.m_bType == 1 && record.m_bLength >= 1) mask = record.m_abData[0];
    }
  }
  return mask;
}

// Without a registry or GPS key GLONASS counts as included.
bool ReadGlonassIncluded() {
  CRegistry* registry = GetRegistry();
  CKelvorRegKey* gps = registry ? registry->GetGPSRegKey() : nullptr;
  return gps ? gps->GetBool(regid::GPS::GlonassSatellitesUserIncluded) : true;
}

}  // namespace skyplot

namespace {

using CUIEvent = CSimpleMessage<ESimpleUIEvent, unsigned int>;
using CDeviceCommand = CSimpleMessage<EDeviceCommandEvent, unsigned int>;

constexpr UINT kEditSettingsText = 37, kViewSkyPlotText = 48, kMinus30Text = 49, kPlus30Text = 50, kNowText = 51,
               kViewPDOPText = 52, kDurationText = 53, kMinus6Text = 79, kPlus6Text = 80, kLoadingText = 71,
               kEscToCancelText = 20086, kDegreeText = 20182, kEnabledText = 32, kDisabledText = 33,
               kActualSVsText = 67, kEstimatedSVsText = 68, kActualPDOPText = 69, kEstimatedPDOPText = 70,
               kNotAvailableText = 20005;
// m_nOffset counts steps of this length, not minutes.
constexpr int kStepMinutes = 30;

// A function rather than a constant, so the default trace category is asked for when a trace is
// written and not during static initialisation.
TraceHandle ErrorLevel() { return TraceHandle{GetDefaultTraceCategory(), eTraceError}; }
// In steps: 12 * 30 minutes is the six hours that the twelve-hour graph moves by.
constexpr int kTwelveHourStep = 12;

// Reads one GPS setting through the getter passed in, whose return type must be T. The fallback
// covers a missing registry or GPS key; when the key is there, the getter's own answer is used,
// even for an entry that is not set.
template <class T>
T Read(const CRegEntryID& id, T fallback, T (CKelvorRegKey::*get)(const CRegEntryID&) const) {
  CRegistry* registry = GetRegistry();
  CKelvorRegKey* gps = registry ? registry->GetGPSRegKey() : nullptr;
  return gps ? (gps->*get)(id) : fallback;
}

// Null when there is no registry or no GPS key.
CKelvorRegKey* GPSKey() {
  CRegistry* registry = GetRegistry();
  return registry ? registry->GetGPSRegKey() : nullptr;
}

}  // namespace

// --- Settings dialog ------------------------------------------------------------------------------

CSkyPlotEditSettingsDialog::CSkyPlotEditSettingsDialog(const skyplot::SSkyPlotFacts& facts)
    : UI::CStandaloneDialog(kDialogId) {
  // The mask controls stay hidden, so the mask cannot be edited here.
  AddEntry(std::make_unique<UI::CShowWindow>(kMaskEdit, false));
  AddEntry(std::make_unique<UI::CShowWindow>(kMaskLabel, false));
  AddEntry(std::make_unique<UI::CShowWindow>(kMaskUnits, false));
  // Both facts are needed: the option alone does not help a receiver that cannot use GLONASS.
  // Without them the controls are hidden and no entry is tied to the registry value.
  const bool glonass = facts.m_bSettingsOption && facts.m_bGlonassCapable;
  AddEntry(std::make_unique<UI::CShowWindow>(kGlonassEdit, glonass));
  AddEntry(std::make_unique<UI::CShowWindow>(kGlonassLabel, glonass));
  if (glonass) {
    // The receiver handler restarts the receiver with application files built for the new choice.
    auto restart = std::make_shared<UI::CPublishOnceOnChange<CDeviceCommand>>(
        static_cast<EDeviceCommandEvent>(CDessekGPSCANSensorHandler::kGenerateApplicationFilesCommand), 0u);
    AddEntry(
        std::make_unique<UI::CYesNoEntry>(kGlonassEdit, GPSKey(), regid::GPS::GlonassSatellitesUserIncluded, restart));
  }
  AddBlankSoftkeys(UI::kStandaloneSoftkeyCapacity);
  AddEntry(std::make_unique<UI::CSetControlText>(kWarning, kWarningText));
}

// --- Sky-plot dialog ----------------------------------------------------------------------------

void CSkyPlotDialog::CNowConstellationFlashTimerMessage::OnTimeout() const {
  // The timer touches neither the dialog nor the control; it just publishes the tick. The dialog's
  // own event handler has no case for it and lets it pass.
  skyplot::PublishUIEvent(skyplot::kFlashTickEvent, 0);
}

CSkyPlotDialog::CSkyPlotDialog(const skyplot::SSkyPlotFacts& facts) : CSubscribingDialog(kDialogId), m_facts(facts) {
  m_bPlanningEnabled = skyplot::IsPlanningSwitchOn();
  m_dMask = skyplot::ReadElevationMask(m_facts.m_bKJ225Family);
  // The almanac reader opens host paths.
  const std::string primary = host::MapPath(GetRootFolder() + "\\" + skyplot::kAlmanacFileName);
  // The second almanac path lies on the internal disk. snprintf cuts a path longer than 511
  // characters rather than writing past the buffer.
  char secondary[512];
  std::snprintf(secondary, sizeof secondary, "%s\\Data\\%s", GetInternalDiskFolder().c_str(),
                skyplot::kAlmanacFileName);
  // The last two values say how far the receiver must move before a redraw. Angles are in radians,
  // so the fallback of 1e-5 is roughly 64 metres along a meridian.
  m_pControl = std::make_unique<CSkyPlotControl>(
      primary, host::MapPath(secondary),
      Read<BYTE>(regid::GPS::MinimumSatellitesForPDOPCalculation, 4, &CKelvorRegKey::GetByte),
      Read<double>(regid::GPS::SkyPlotRedrawOnReceiverLLHDeltaAngles, 1e-5, &CKelvorRegKey::GetDouble),
      Read<double>(regid::GPS::SkyPlotRedrawOnReceiverLLHDeltaHeight, 1.0, &CKelvorRegKey::GetDouble));
  // The entry gets a plain pointer; m_pControl stays the owner.
  AddEntry(std::make_unique<UI::CGenericControl>(kPicture, m_pControl.get()));
  AddEntry(std::make_unique<UI::CShowWindow>(kGlonassLabel, m_facts.m_bGlonassCapable));
  AddEntry(std::make_unique<UI::CShowWindow>(kGlonass, m_facts.m_bGlonassCapable));
}

CSkyPlotDialog::~CSkyPlotDialog() {
  // The timeout service was handed a shared pointer to the same message, so dropping ours would
  // not end the ticks; the timer has to be cancelled first.
  if (m_pFlashTimer) m_pFlashTimer->Cancel();
  m_pFlashTimer.reset();
  m_pTransient.reset();
  // The control goes with the dialog's window: its collectors stop their reports.
  if (m_pControl && m_pControl->m_hWnd) m_pControl->UnsubclassWindow();
  m_pControl.reset();
}

void CSkyPlotDialog::OnAfterInit() {
  CSubscribingDialog::OnAfterInit();
  m_pControl->Initialise(Read<DWORD>(regid::GPS::SkyPlotDataRequestIntervalInSeconds, 120, &CKelvorRegKey::GetULong),
                         Read<WORD>(regid::GPS::SkyPlotAlmanacWarningAgeDays, 30, &CKelvorRegKey::GetUShort),
                         Read<WORD>(regid::GPS::SkyPlotAlmanacMaximumAgeDays, 200, &CKelvorRegKey::GetUShort));
  // The mask and the GLONASS choice are set before collection starts, so the first data is handled
  // with the right satellites.
  m_pControl->SetElevationMask(m_dMask);
  m_pControl->SetGlonassIncluded(skyplot::ReadGlonassIncluded());
  m_pTransient = std::make_unique<CActionMessageWindow>(this);
  StartStopCollection();
  UpdateSoftKeys();
}

// Text id 0 means a blank key; no resource is looked up for it.
void CSkyPlotDialog::SetKey(int index, UINT textId, COLORREF colour) {
  design::SetDesignSoftkey(*this, index, textId ? LoadResourceString(textId) : std::string(), colour);
}

// Blanks all six keys first, then labels those that apply, so nothing is left over from the
// previous view. Index 5 opens the settings and does not depend on planning; indexes 0 to 4 stay
// blank without it.
void CSkyPlotDialog::UpdateSoftKeys() {
  for (int i = 0; i < 6; ++i) SetKey(i, 0);
  if (m_facts.m_bSettingsOption && m_facts.m_bGlonassCapable) SetKey(5, kEditSettingsText, m_facts.m_settingsKeyColour);
  if (!m_bPlanningEnabled) return;
  SetKey(2, kPlus30Text);
  SetKey(3, kNowText);
  SetKey(4, kMinus30Text);
  if (m_nView == eSkyPlotView) {
    SetKey(0, kViewSkyPlotText);
  } else if (m_nView == ePDOPView) {
    SetKey(0, kViewPDOPText);
    design::SetDesignSoftkey(*this, 1, FormatString1(LoadResourceString(kDurationText), m_bTwelveHours ? "12" : "1"),
                             0);
    // The twelve-hour graph moves in six-hour steps, so the 30-minute labels set above are
    // replaced.
    if (m_bTwelveHours) {
      SetKey(2, kPlus6Text);
      SetKey(4, kMinus6Text);
    }
  } else {
    WriteTraceIfEnabled(ErrorLevel(), "Sky Plot UpdateSoftKeys() - We are in an unknown mode: %d", m_nView);
  }
}

// Keys are ignored while the loading message is up. The index counts from 0 and the switch from 1,
// so index 2, labelled with the plus step, is case 3.
void CSkyPlotDialog::SoftkeyReleased(int index) {
  if (m_pTransient && m_pTransient->IsShown()) return;
  const int key = index + 1;
  // Handled before the planning check, because the settings can be opened without planning.
  if (key == 6) {
    OpenSettings();
    return;
  }
  if (!m_bPlanningEnabled || key < 1 || key > 5) return;
  // Shown before the work starts, since the drawing below runs on this thread; Redraw(true) takes
  // the message down again.
  ShowLoading();
  switch (key) {
    case 1:
      // The view has to change first: both calls after it read m_nView.
      IncrementMode();
      StartStopCollection();
      UpdateSoftKeys();
      break;
    case 2:
      // A new graph length needs the same collector, so collection is left alone.
      IncrementSubMode();
      UpdateSoftKeys();
      break;
    case 3:
    case 5: {
      // On the twelve-hour graph key 3 takes the offset from 0 to 12 steps, or +6:00; elsewhere it
      // goes to 1, or +0:30.
      const int step = m_nView == ePDOPView && m_bTwelveHours ? kTwelveHourStep : 1;
      m_nOffset += key == 3 ? step : -step;
      StartStopCollection();
      break;
    }
    case 4:
      m_nOffset = 0;
      StartStopCollection();
      break;
  }
  Redraw(true);
}

void CSkyPlotDialog::OpenSettings() {
  {
    // The inner scope ends the settings dialog, entries included, before the registry is read
    // again below.
    CSkyPlotEditSettingsDialog settings(m_facts);
    settings.DoModal();
  }
  m_dMask = skyplot::ReadElevationMask(m_facts.m_bKJ225Family);
  m_pControl->SetElevationMask(m_dMask);
  m_pControl->SetGlonassIncluded(skyplot::ReadGlonassIncluded());
  Redraw(false);
}

void CSkyPlotDialog::IncrementMode() { m_nView = m_nView == eSkyPlotView ? ePDOPView : eSkyPlotView; }

// The length belongs to the graph and survives a visit to the constellation. The offset is not
// rounded on a change: at +0:30 the twelve-hour graph stays there, and the next plus key moves it
// to +6:30.
void CSkyPlotDialog::IncrementSubMode() {
  if (m_nView == ePDOPView) {
    m_bTwelveHours = !m_bTwelveHours;
    return;
  }
  WriteTraceIfEnabled(ErrorLevel(), "There are no submodes to mode %d so we should not be calling IncrementSubMode()",
                      m_nView);
}

// m_pFlashTimer doubles as the state: while it is set, the Now collector is running. Repeated
// calls in the same mode therefore do nothing, for example when the offset goes from 1 to 2. The
// graph counts as planning even at offset 0, because its values come from the almanac.
void CSkyPlotDialog::StartStopCollection() {
  if (m_nView == eSkyPlotView && m_nOffset == 0) {
    if (!m_pFlashTimer) {
      m_pControl->SetPlanningActive(false);
      m_pFlashTimer = std::make_shared<const CNowConstellationFlashTimerMessage>();
      PublishRegisterTimeout(m_pFlashTimer);
    }
    return;
  }
  if (m_pFlashTimer) {
    m_pControl->SetPlanningActive(true);
    m_pFlashTimer->Cancel();
    m_pFlashTimer.reset();
  }
}

// View and offset are reset before StartStopCollection and UpdateSoftKeys, which read them. With
// planning false the planning keys go as well; with true they stay if the switch is on.
void CSkyPlotDialog::ResetView(bool planning) {
  HideTransient();
  m_nView = eSkyPlotView;
  m_nOffset = 0;
  m_bPlanningEnabled = planning && skyplot::IsPlanningSwitchOn();
  StartStopCollection();
  UpdateSoftKeys();
  Redraw(false);
}

void CSkyPlotDialog::ShowLoading() {
  if (m_pTransient) m_pTransient->ShowText(kLoadingText);
}

void CSkyPlotDialog::HideTransient() {
  if (m_pTransient && m_pTransient->IsShown()) m_pTransient->Hide(kMinimumMessageMs);
}

// The working bitmap is selected into a memory DC for the drawing and taken out again before the
// DC is deleted. When nothing was drawn, the display bitmap keeps the previous picture.
void CSkyPlotDialog::Redraw(bool flush) {
  if (!m_hWnd) return;
  // The two drawers are sibling classes, so the conditional needs the casts to a common pointer
  // type.
  CDrawer* drawer = m_nView == ePDOPView ? static_cast<CDrawer*>(&m_pControl->GetPDOPDrawer())
                                         : static_cast<CDrawer*>(&m_pControl->GetConstellationDrawer());
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  ::ReleaseDC(nullptr, screen);
  HGDIOBJ old = ::SelectObject(memory, drawer->GetWorkingBitmap());
  const bool drawn = UpdateDisplay(memory);
  // Done whether or not the drawing succeeded, so a failed view does not leave the loading message
  // standing.
  if (flush) {
    HideTransient();
    // Keys pressed while the view was loading are dropped, not acted on later.
    MSG msg;
    // The equal bounds limit the removal to this one message, and the null window takes in all
    // windows of the thread. Key and button releases stay in the queue.
    while (::PeekMessage(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
    }
    while (::PeekMessage(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE)) {
    }
  }
  if (drawn) {
    drawer->Publish(memory, 0, 0);
    // Repaint now rather than when the control's own message comes round.
    ::InvalidateRect(m_pControl->GetSafeHwnd(), nullptr, FALSE);
  }
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
}

// 3 steps give "+1:30" and -12 give "-6:00". Zero would come out as "-0:00", so the caller shows
// the Now text instead.
std::string CSkyPlotDialog::FormatOffset(int steps) {
  const int minutes = std::abs(steps) * kStepMinutes;
  char text[32];
  std::snprintf(text, sizeof text, "%c%d:%02d", steps > 0 ? '+' : '-', minutes / 60, minutes % 60);
  return text;
}

// Returns whether a picture was drawn. The mask, GLONASS and time texts are set before the data is
// asked for, so they are right even when it fails; the satellite count and PDOP then keep their
// old texts.
bool CSkyPlotDialog::UpdateDisplay(HDC dc) {
  char text[64];
  std::snprintf(text, sizeof text, "%d %s", static_cast<int>(m_dMask), LoadResourceString(kDegreeText).c_str());
  SetDlgItemText(kMask, text);
  SetDlgItemText(kMaskUnits, "");
  for (int control : {kGlonassLabel, kGlonass})
    if (CWnd* item = GetDlgItem(control)) item->ShowWindow(m_facts.m_bGlonassCapable ? SW_SHOW : SW_HIDE);
  if (m_facts.m_bGlonassCapable)
    SetDlgItemText(kGlonass, LoadResourceString(skyplot::ReadGlonassIncluded() ? kEnabledText : kDisabledText).c_str());
  if (m_nOffset != 0) {
    SetDlgItemText(kTime, FormatOffset(m_nOffset).c_str());
    SetDlgItemText(kSVsLabel, LoadResourceString(kEstimatedSVsText).c_str());
    SetDlgItemText(kPDOPLabel, LoadResourceString(kEstimatedPDOPText).c_str());
  } else {
    SetDlgItemText(kTime, LoadResourceString(kNowText).c_str());
    SetDlgItemText(kSVsLabel, LoadResourceString(kActualSVsText).c_str());
    SetDlgItemText(kPDOPLabel, LoadResourceString(kActualPDOPText).c_str());
  }
  const int offsetMinutes = m_nOffset * kStepMinutes;
  CSkyPlotControl::CSkyPlotData data;
  bool drawn = false;
  if (m_pControl->GetSkyPlotData(offsetMinutes, &data)) {
    const int count = data.m_nGPS + data.m_nGLONASS;
    // 14 is shown as it is, 15 and more as ">14". The temporary string lives until the call
    // returns, so its c_str() stays valid.
    SetDlgItemText(kSVs, count < 15 ? std::to_string(count).c_str() : ">14");
    // kNone is a marker that no PDOP exists, not a measured value.
    if (data.m_dPDOP == CDOPResult::kNone) {
      SetDlgItemText(kPDOP, LoadResourceString(kNotAvailableText).c_str());
    } else {
      std::snprintf(text, sizeof text, "%.2f", data.m_dPDOP);
      SetDlgItemText(kPDOP, text);
    }
    if (m_nView == eSkyPlotView)
      drawn = m_pControl->RedrawConstellation(dc, offsetMinutes);
    else if (m_nView == ePDOPView)
      drawn = m_pControl->RedrawPDOP(dc, offsetMinutes, m_bTwelveHours ? 720 : 60);
    else
      WriteTraceIfEnabled(ErrorLevel(), "Sky Plot UpdateDisplay() - We are in an unknown mode: %d", m_nView);
  }
  // Has the dialog's pending painting done now instead of waiting for the message loop.
  UpdateWindow();
  return drawn;
}

// An invalid almanac sends the dialog back to the Now view without planning keys, while a failed
// collection closes it as the cancel key would. The pointer to the transient is tested because it
// is first made in OnAfterInit.
void CSkyPlotDialog::ProcessMessage(std::shared_ptr<const CUIEvent> event) {
  if (!event) return;
  switch (static_cast<int>(event->GetEvent())) {
    case skyplot::kDataReadyEvent:
      HideTransient();
      Redraw(false);
      break;
    case skyplot::kAlmanacInvalidEvent: ResetView(false); break;
    case skyplot::kCollectionFailedEvent: OnCancel(); break;
    case skyplot::kLoadingEvent:
      if (m_pTransient) m_pTransient->ShowTexts(kLoadingText, kEscToCancelText);
      break;
    default: break;
  }
}

// Cancelling the old-almanac warning returns to the Now view but keeps planning available; other
// replies leave the view as it is.
void CSkyPlotDialog::ProcessMessage(std::shared_ptr<const CMessageBoxDetails> box) {
  if (box && box->m_bIsReply && box->m_lIdentifier == kAlmanacOldBoxId && box->m_lResult == IDCANCEL) ResetView(true);
}

INT_PTR RunSkyPlotDialog() {
  CSkyPlotDialog dialog(skyplot::ReadSkyPlotFacts());
  return dialog.DoModal();
}
