/*
 * Shows the coordinates of one chosen arm point, refreshed from each machine position the bus
 * delivers. A position passes through ProcessMessage and ShowPosition to ComputeArmPointTexts, and
 * the texts go to whichever of two pages is active. Select sets the point and the page together,
 * so m_point and m_bSinglePage must change as a pair. CheckStatus runs beside this and decides,
 * from the latest kept messages, whether the averaging message flashes and whether the main
 * window's message is raised. The sheet prepares units and layout before it subscribes, and
 * unsubscribes before it takes anything down.
 */
#include "Kelvor/dialogs/diagnostics/ExcavatorPositionsDiagnosticsDialog.h"

#include <cmath>
#include <mutex>
#include <numbers>

#include "Kelvor/dialogs/design/DialogParts.h"
#include "Kelvor/dialogs/diagnostics/DiagnosticsDialog.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/units/Utilities.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineCodes.h"
#include "settings/schema/SensorSections.h"

namespace diagnostics {
namespace {

constexpr UINT kNotAvailable = 20005;
// Both times are whole multiples of the 500 ms step that WindowProc passes to Tick: two steps for
// this one, three for the next.
constexpr DWORD kFlashOnMs = 1000;
constexpr DWORD kFlashOffMs = 1500;
constexpr UINT kAveragingZWJ = 93;
constexpr UINT kAveragingGPS = 2614;
constexpr UINT kPitchLabel = 1211;
constexpr UINT kDegreeSign = 20182;
constexpr UINT kCoordinateLabels[3] = {1173, 1386, 1387};
constexpr UINT kVABoomTitle = 4239;

// One soft key: its caption, the point it selects, then the group title and the explanatory text
// shown for that point. The position in kKeys is the soft key index.
struct SKey {
  UINT m_nLabel;
  EArmPoint m_point;
  UINT m_nTitle;
  UINT m_nText;
};
// Key 1 on a machine without a variable-angle boom; the others as they stand.
constexpr SKey kKeys[6] = {{2223, eBoomPin, 2227, 2236},      {2224, eStickPin, 2228, 2236},
                           {2225, eBucketPin, 2229, 2236},    {2238, eBucketLinkPin, 2251, 1212},
                           {2226, eBucketCentre, 2230, 2237}, {2252, eTiltAxis, 2255, 20102}};
constexpr UINT kVABoomKeyLabel = 4241;
// The arm sensors each point rests on: a point whose sensors are in error is not shown.
constexpr uint32_t kPointErrors[] = {0, 0, 0x7, 0x3f, 0x1ff, 0x1ff, 0x1ff};

// Guards g_modeSwitch and stays held while the switch is called, so a switch must not call
// SetMainFlashingWindowModeSwitch itself: std::mutex is not recursive.
std::mutex g_switchLock;
std::function<void(int)> g_modeSwitch;

// Read afresh at each call. Styles 0 and 1 count as tilting; with any other style key 6 gets no
// caption and Select refuses the tilt axis.
bool BucketTilts() {
  const int style = GetCurrentExcavatorBucket().TiltMechanismStyle();
  return style == 0 || style == 1;
}

// eBoomPins has no entry of its own and falls back to the first key, the boom pin.
const SKey& KeyOf(EArmPoint point) {
  for (const SKey& key : kKeys)
    if (key.m_point == point) return key;
  return kKeys[0];
}

}  // namespace

// An empty function removes the switch. The current mode is not replayed to a newly set one.
void SetMainFlashingWindowModeSwitch(std::function<void(int mode)> modeSwitch) {
  std::lock_guard<std::mutex> guard(g_switchLock);
  g_modeSwitch = std::move(modeSwitch);
}

std::array<std::string, 6> ComputeArmPointTexts(const CExcavatorMachinePosition& position, EArmPoint point,
                                                double factor, const CQM_DoubleFormatter& formatter,
                                                const std::string& na) {
  std::array<std::string, 6> texts;
  texts.fill(na);
  // The mask is looked up by point. Both boom entries are 0, so sensor errors never blank them;
  // the stick pin has 0x7, so error 0x4 blanks it and 0x8 does not.
  if (position.m_uSensorErrorMask & kPointErrors[point]) return texts;
  // The missing-value mark is tested before scaling, because multiplying by the factor could turn
  // it into an ordinary number.
  const auto distance = [&](double metres) { return metres == kNoValue ? na : formatter.Format(metres * factor); };
  // Northing is y and comes first, so (1, 2, 3) fills the texts as 2, 1, 3.
  const auto put = [&](const C3DCoord& p, int first) {
    texts[first] = distance(p.y);
    texts[first + 1] = distance(p.x);
    texts[first + 2] = distance(p.z);
  };
  switch (point) {
    case eBoomPin: put(position.BoomPivotPosition, 0); break;
    case eBoomPins:
      put(position.BoomPivotPosition, 0);
      put(position.VABoomPivotPosition, 3);
      break;
    case eStickPin: put(position.StickPivotPosition, 0); break;
    case eBucketPin: put(position.BucketPivotPosition, 0); break;
    case eBucketLinkPin: put(position.BucketLinkagePosition, 0); break;
    case eBucketCentre: put(position.CentrePosition, 0); break;
    // The position is taken as a direction here: pitch is the angle of z above the horizontal
    // length. For (1, 0, 1) that is atan2(1, 1), or 45 degrees. The unit factor plays no part.
    case eTiltAxis: {
      const C3DCoord& axis = position.TiltBucketPivotPosition;
      if (axis.z != kNoValue && axis.x != kNoValue && axis.y != kNoValue)
        texts[0] = formatter.Format(std::atan2(axis.z, std::hypot(axis.x, axis.y)) * 180.0 / std::numbers::pi);
      texts[1] = texts[2] = "";
      break;
    }
  }
  return texts;
}

// The sheet fills the strings of both pages, but SetText does nothing without a window. A page
// whose window is created later writes them here.
void CArmPositionsPage::OnAfterInit() {
  CQM_PropertyPage::OnAfterInit();
  ShowUnits();
  ResetValues();
}

void CArmPositionsPage::ShowUnits() {
  for (int unit : kUnits) SetText(unit, m_strUnit);
  for (int unit : kSecondUnits) SetText(unit, m_strUnit);
}

void CArmPositionsPage::SetText(int control, const std::string& text) {
  if (!m_hWnd) return;
  // A text longer than 255 characters would be read back cut short, never compare equal, and so be
  // written again each time.
  char shown[256] = {};
  ::GetDlgItemText(m_hWnd, control, shown, sizeof shown);
  if (text != shown) ::SetDlgItemText(m_hWnd, control, text.c_str());
}

void CArmPositionsPage::Show(int control, bool shown) {
  if (HWND window = m_hWnd ? ::GetDlgItem(m_hWnd, control) : nullptr) ::ShowWindow(window, shown ? SW_SHOW : SW_HIDE);
}

void CArmPositionsPage::ResetValues() {
  for (int value : kValues) SetText(value, m_strNotAvailable);
}

CExcavatorPositionsDiagnosticsDialog::CExcavatorPositionsDiagnosticsDialog(CWnd* parent)
    : CWindowsMessageHandlerAdapter(kCaption, parent) {
  // Read once, so the boom type stays fixed for the life of the dialog.
  m_bVABoom = IsExcavatorVABoom();
  m_bSinglePage = !m_bVABoom;
  m_point = m_bVABoom ? eBoomPins : eBoomPin;
  // The order matters: Select activates the standard page as 0 and the two-pin page as 1.
  AddPage(&m_standard);
  AddPage(&m_vaBoom);
}

CExcavatorPositionsDiagnosticsDialog::~CExcavatorPositionsDiagnosticsDialog() {
  // Only needed when OnSheetDestroyed has not run, since that clears the flag.
  if (m_bSubscribed) {
    UnsubscribeFromMessage<CMachinePosition>(this);
    UnsubscribeFromMessage<CQM_FlashingMessageData>(this);
  }
}

void CExcavatorPositionsDiagnosticsDialog::OnSheetInitialised() {
  CWindowsMessageHandlerAdapter::OnSheetInitialised();
  for (int i = 0; i < 6; ++i) {
    if (i == 5 && !BucketTilts()) continue;
    const UINT label = i == 0 && m_bVABoom ? kVABoomKeyLabel : kKeys[i].m_nLabel;
    if (auto button = GetSoftkeyButtons().GetButton(i)) button->SetCaption(LoadResourceString(label), 0);
  }
  CDistanceUnitsDescriptor distance;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &distance);
  // Without a usable factor the lengths stay in metres.
  m_dFactor = distance.m_dFactor == kNoValue ? 1.0 : distance.m_dFactor;
  m_formatter = CQM_DoubleFormatter(distance.m_nDecimals, distance.m_nDecimals, 1, false, true, false, 1);
  // Must come before Select, which writes the unit and "N/A" strings stored here.
  for (CArmPositionsPage* page : {&m_standard, &m_vaBoom}) {
    page->m_strUnit = distance.m_strLabel;
    page->m_strNotAvailable = LoadResourceString(kNotAvailable);
    page->ShowUnits();
    page->ResetValues();
  }
  Select(m_point);
  m_pTimer = StartWindowTimer(m_hWnd, kFlashStepMs, true);
  m_b3D = Is3DSystem();
  if (m_b3D) {
    RECT area{};
    GetClientRect(&area);
    m_pFlashing = std::make_unique<CQM_FlashingMessageWindow>(this, area, 2, kFlashOnMs, kFlashOffMs);
  }
  // Subscribing comes after the units, page and flashing window are ready, so a message finds them
  // in place.
  SubscribeToMessage<CQM_FlashingMessageData>(this);
  SubscribeToMessage<CMachinePosition>(this);
  m_bSubscribed = true;
  // Sets the first state from the kept messages instead of waiting for a new one.
  CheckStatus();
}

void CExcavatorPositionsDiagnosticsDialog::OnSheetDestroyed() {
  if (m_bSubscribed) {
    m_bSubscribed = false;
    UnsubscribeFromMessage<CMachinePosition>(this);
    UnsubscribeFromMessage<CQM_FlashingMessageData>(this);
  }
  m_pTimer.reset();
  design::PublishDesignUIEvent(kClosedEvent, 0);
  // Mode 0 is sent only if this screen raised the main window's message.
  if (m_bMainSwitched) SwitchMainWindow(false);
  if (m_pFlashing) {
    m_pFlashing->DestroyWindow();
    m_pFlashing.reset();
  }
  CWindowsMessageHandlerAdapter::OnSheetDestroyed();
}

void CExcavatorPositionsDiagnosticsDialog::SwitchMainWindow(bool onTop) {
  m_bMainSwitched = onTop;
  std::lock_guard<std::mutex> guard(g_switchLock);
  if (g_modeSwitch) g_modeSwitch(onTop ? 2 : 0);
}

// The tilt axis borrows the first row for its pitch in degrees and hides the other two. Any other
// point puts the label, unit and rows back.
void CExcavatorPositionsDiagnosticsDialog::LayOutStandard(EArmPoint point) {
  CArmPositionsPage& page = m_standard;
  const SKey& key = KeyOf(point);
  const bool pitch = point == eTiltAxis;
  page.SetText(CArmPositionsPage::kLabels[0], LoadResourceString(pitch ? kPitchLabel : kCoordinateLabels[0]));
  page.SetText(CArmPositionsPage::kUnits[0], pitch ? LoadResourceString(kDegreeSign) : page.m_strUnit);
  for (int i = 1; i < 3; ++i) {
    if (!pitch) page.SetText(CArmPositionsPage::kLabels[i], LoadResourceString(kCoordinateLabels[i]));
    for (int control : {CArmPositionsPage::kLabels[i], CArmPositionsPage::kValues[i], CArmPositionsPage::kUnits[i]})
      page.Show(control, !pitch);
  }
  page.SetText(CArmPositionsPage::kGroup, LoadResourceString(key.m_nTitle));
  page.SetText(CArmPositionsPage::kText, LoadResourceString(key.m_nText));
}

void CExcavatorPositionsDiagnosticsDialog::Select(EArmPoint point) {
  // On a rigid bucket the key leaves the chosen point as it was, but its values read "N/A" until
  // the next position arrives.
  if (point == eTiltAxis && !BucketTilts()) {
    CArmPositionsPage& shown = m_bSinglePage ? m_standard : m_vaBoom;
    shown.ResetValues();
    SetActivePage(m_bSinglePage ? 0 : 1);
    return;
  }
  m_point = point;
  m_bSinglePage = point != eBoomPins;
  if (m_bSinglePage) {
    // The page is activated before it is filled, because SetText skips a page that has no window.
    SetActivePage(0);
    LayOutStandard(point);
    // Clears the previous point's numbers so they never stand under the new title.
    m_standard.ResetValues();
  } else {
    SetActivePage(1);
    m_vaBoom.SetText(CArmPositionsPage::kGroup, LoadResourceString(KeyOf(eBoomPin).m_nTitle));
    m_vaBoom.SetText(CArmPositionsPage::kSecondGroup, LoadResourceString(kVABoomTitle));
    m_vaBoom.SetText(CArmPositionsPage::kText, LoadResourceString(KeyOf(eBoomPin).m_nText));
    m_vaBoom.ResetValues();
  }
}

void CExcavatorPositionsDiagnosticsDialog::SoftkeyReleased(int index) {
  if (index < 0 || index >= 6) return;
  Select(index == 0 && m_bVABoom ? eBoomPins : kKeys[index].m_point);
}

// Works from the latest kept messages, not from the one being processed. m_bMainSwitched keeps the
// mode switch from being called again while nothing changes.
void CExcavatorPositionsDiagnosticsDialog::CheckStatus() {
  // A 2D machine has no averaging message, so the main window's message is raised once and stays
  // so until closing.
  if (!m_b3D) {
    if (!m_bMainSwitched) SwitchMainWindow(true);
    return;
  }
  const auto flashing = KeepLatestMessage::GetLatest<CQM_FlashingMessageData>::Get(0);
  const uint32_t code = flashing ? flashing->GetIdentifier() : 0;
  // A code other than these three takes precedence: the averaging message goes and the main
  // window's message comes on top.
  if (code != 0 && code != 2 && code != 55) {
    if (m_pFlashing) m_pFlashing->KillMessage(true);
    if (!m_bMainSwitched) SwitchMainWindow(true);
    return;
  }
  if (m_bMainSwitched) SwitchMainWindow(false);
  const auto latest = KeepLatestMessage::GetLatest<CMachinePosition>::Get(0);
  const auto* position = dynamic_cast<const CExcavatorMachinePosition*>(latest.get());
  if (!m_pFlashing) return;
  if (position && position->m_nValid) {
    // No kept position, or one that is not an excavator's, counts as not valid and leads to the
    // averaging branch.
    m_pFlashing->KillMessage(true);
  } else if (!m_pFlashing->IsShown()) {
    // Testing IsShown first means the message and its event are issued once, not again with each
    // invalid position.
    const bool zwj = GetMastSensorType() == eTotalStation && ReadByte(ESection::eQYJ, regid::QYJ::QYJType) == 2;
    m_pFlashing->MessageToDisplay(LoadResourceString(zwj ? kAveragingZWJ : kAveragingGPS), "");
    design::PublishDesignUIEvent(kAveragingEvent, 0);
  }
}

void CExcavatorPositionsDiagnosticsDialog::ProcessMessage(std::shared_ptr<const CQM_FlashingMessageData> message) {
  if (message && m_hWnd) CheckStatus();
}

void CExcavatorPositionsDiagnosticsDialog::ProcessMessage(std::shared_ptr<const CMachinePosition> position) {
  if (!position || !m_hWnd) return;
  CheckStatus();
  const auto* excavator = dynamic_cast<const CExcavatorMachinePosition*>(position.get());
  // On a 3D machine an invalid position leaves the last shown values standing; on a 2D machine the
  // valid flag is ignored.
  if (!excavator || !(excavator->m_nValid || !m_b3D)) return;
  ShowPosition(*excavator);
}

void CExcavatorPositionsDiagnosticsDialog::ShowPosition(const CExcavatorMachinePosition& position) {
  CArmPositionsPage& page = m_bSinglePage ? m_standard : m_vaBoom;
  const auto texts = ComputeArmPointTexts(position, m_point, m_dFactor, m_formatter, page.m_strNotAvailable);
  // The two-pin page has six values, a single point three, and the tilt axis just its pitch, as
  // its other rows are hidden.
  const int count = !m_bSinglePage ? 6 : m_point == eTiltAxis ? 1 : 3;
  for (int i = 0; i < count; ++i) page.SetText(CArmPositionsPage::kValues[i], texts[i]);
}

LRESULT CExcavatorPositionsDiagnosticsDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWindowTimerMessage && m_pTimer && MatchesWindowTimer(m_pTimer, wParam)) {
    // The timer runs at the same kFlashStepMs, so each tick advances the flashing by the time that
    // has passed.
    if (m_pFlashing) m_pFlashing->Tick(kFlashStepMs);
    return 0;
  }
  return CWindowsMessageHandlerAdapter::WindowProc(message, wParam, lParam);
}

void RunExcavatorPositionsDiagnostics(CWnd* parent) {
  CExcavatorPositionsDiagnosticsDialog dialog(parent);
  // Blocks until the sheet closes, so the dialog can live on the stack.
  dialog.DoModal();
}

}  // namespace diagnostics
