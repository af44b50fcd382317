/*
 * Turns navigation values into LED masks and sends them to up to three lightbars on one line.
 * Message handlers mostly just record the newest values, the wanted state and what has changed;
 * Tick reads these and does nearly all the sending, so changes between two ticks merge into one
 * update. The thread and the controller share the same settings objects, so new settings reach the
 * next picture sent without a call to the controller. Without an opened line there is no
 * controller, and whatever would use it checks for that first.
 */
#include "Kavren/paver/PaverLightbar.h"

#include <utility>

#include <cmath>

#include "Kavren/settings/PavingKeys.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"

namespace kavren {

namespace {

// LED n is bit n - 1, so 0x1800 (bits 11 and 12) lights LEDs 12 and 13, the middle of 24.
constexpr DWORD kCentrePair = 0x1800;
// The pairs lit one after the other towards LED 24, and their mirror images towards LED 1.
constexpr DWORD kHighPairs[5] = {0x6000, 0x18000, 0x60000, 0x180000, 0xE00000};
// Bit n here mirrors bit 23 - n above: 0x6000 (bits 13 and 14) becomes 0x600 (bits 10 and 9). The
// last entry of both tables holds three LEDs, which completes the 24.
constexpr DWORD kLowPairs[5] = {0x600, 0x180, 0x60, 0x18, 0x7};
constexpr double kLevels[5] = {0.5, 1.0, 1.5, 2.0, 4.0};
constexpr double kFarLevel = 8.0;
constexpr DWORD kSweepSegments[7] = {lightbar::kSegment1, lightbar::kSegment2, lightbar::kSegment3, lightbar::kCentre,
                                     lightbar::kSegment5, lightbar::kSegment6, lightbar::kSegment7};
// Indexed by the value of EUpdateState, so the entries must keep that enum's order.
const char* const kStateNames[] = {"eStartup",        "eNoGuidance",         "eLowAccuracy",
                                   "eNormalGuidance", "eDisplayTestPattern", "eDisplayBrightnessPattern"};

// An absent value equals only another absent one; real values count as changed from 1e-9 on, which
// keeps rounding noise off the line.
bool Differ(double a, double b) {
  if (a == kNoValue || b == kNoValue) return a != b;
  return std::fabs(a - b) >= 1e-9;
}

}  // namespace

CLightbarPattern GetLightbarPattern(const CLightbarSettings& settings, double value) {
  CLightbarPattern pattern;
  if (value == kNoValue || !std::isfinite(value)) {
    pattern.mask = lightbar::kSegment1 | lightbar::kSegment7;
    pattern.absentOrFar = true;
    return pattern;
  }
  pattern.mask = kCentrePair;
  // A zero, negative or absent threshold falls back to 1.0, so the division below cannot be by
  // zero.
  const double threshold = settings.m_dThreshold > 0 && settings.m_dThreshold != kNoValue ? settings.m_dThreshold : 1.0;
  const double ratio = std::fabs(value) / threshold;
  // Inversion swaps the ends. Zero counts as not positive, but its ratio of 0 lights no pair, so
  // the side does not matter then.
  const bool high = (value > 0) != settings.m_bInverted;
  const DWORD* pairs = high ? kHighPairs : kLowPairs;
  // The pairs accumulate: with a threshold of 0.005, a value of 0.006 has ratio 1.2, passes 0.5
  // and 1.0, and gives 0x1800 | 0x6000 | 0x18000 = 0x1F800.
  for (int i = 0; i < 5; ++i)
    if (ratio >= kLevels[i]) pattern.mask |= pairs[i];
  if (ratio >= kFarLevel) {
    pattern.absentOrFar = true;
    // With m_bFar set the full half bar stays (0xFFF800 on the high side); otherwise the stored
    // pattern replaces it, index 0 for the low side and 1 for the high.
    if (!settings.m_bFar) pattern.mask = settings.m_dwFarPatterns[high ? 1 : 0];
  }
  return pattern;
}

CLightbarController::CLightbarController(CQM_LightbarInterface& lightbar, std::shared_ptr<CLightbarSettings> left,
                                         std::shared_ptr<CLightbarSettings> right,
                                         std::shared_ptr<CLightbarSettings> centre)
    : m_lightbar(lightbar), m_pLeft(std::move(left)), m_pRight(std::move(right)), m_pCentre(std::move(centre)) {}

// Sends a last command, so the interface, held by reference, must outlive the controller.
CLightbarController::~CLightbarController() { ClearAll(); }

CLightbarController::EUpdateState CLightbarController::GuidanceState() const {
  return m_pLatest && m_pLatest->m_bValid && !m_bStale ? eNormalGuidance : eNoGuidance;
}

void CLightbarController::OnNavigationParameters(std::shared_ptr<const CNavigationParameters> m, DWORD now) {
  // Changes are judged against the previous message, so this must run before m_pLatest is
  // replaced. After a stale spell the bars show absent values, so everything counts as changed.
  if (m_pLatest && !m_bStale) {
    if (Differ(m_pLatest->m_dLeftEdgeHeight, m->m_dLeftEdgeHeight) ||
        Differ(m_pLatest->m_dRightEdgeHeight, m->m_dRightEdgeHeight))
      m_bSidesChanged = true;
    if (Differ(m_pLatest->m_dOffLineDistance, m->m_dOffLineDistance)) m_bCentreChanged = true;
  } else {
    m_bSidesChanged = m_bCentreChanged = true;
  }
  m_pLatest = std::move(m);
  m_dwLastNavigation = now;
  m_bStale = false;
  // The start-up sweep and the operator's pictures are not interrupted; values and change flags
  // are still kept for when they end.
  if (m_eState == eNoGuidance || m_eState == eNormalGuidance) m_eState = GuidanceState();
}

// Switching on during the start-up sweep ends it for good: switching off goes to the guidance
// state, not back to the sweep.
void CLightbarController::SetTestPattern(bool on) { m_eState = on ? eDisplayTestPattern : GuidanceState(); }

void CLightbarController::SetBrightnessPattern(bool on) {
  if (on) {
    m_eState = eDisplayBrightnessPattern;
    return;
  }
  ClearAll();
  m_eState = GuidanceState();
}

void CLightbarController::SetBrightness(BYTE level) {
  for (CLightbarSettings* bar : {m_pLeft.get(), m_pRight.get(), m_pCentre.get()})
    if (bar) bar->m_byIntensity = level;
  // Two triggers are needed: m_bResend serves the states that repeat a fixed picture, the change
  // flags serve live guidance, which ignores it.
  m_bResend = true;
  m_bSidesChanged = m_bCentreChanged = true;
}

void CLightbarController::SendPattern(const CLightbarSettings& bar, double value) {
  const CLightbarPattern pattern = GetLightbarPattern(bar, value);
  if (pattern.absentOrFar && !m_bBlinkOn)
    m_lightbar.AllOff(bar.m_byAddress, bar.m_byIntensity);
  else
    m_lightbar.SetLeds(bar.m_byAddress, bar.m_byIntensity, pattern.mask);
}

void CLightbarController::ShowSweepStep() {
  const CLightbarSettings* bar =
      m_nSweepBar == 0 ? m_pLeft.get() : (m_nSweepBar == 1 ? m_pCentre.get() : m_pRight.get());
  // Steps 0 to 6 move one segment along the current bar; 7 to 10 then flash all bars on, off, on,
  // off.
  if (m_nSweepStep <= 6) {
    ClearAll();
    if (!bar) return;
    // The segment runs from the outer end inwards on the left lightbar and the other way on the
    // rest, reversed on an inverted lightbar.
    const bool fromLow = (m_nSweepBar == 0) != bar->m_bInverted;
    m_lightbar.SetLeds(bar->m_byAddress, m_pLeft->m_byIntensity,
                       kSweepSegments[fromLow ? m_nSweepStep : 6 - m_nSweepStep]);
  } else if (m_nSweepStep == 7 || m_nSweepStep == 9) {
    m_lightbar.SetLeds(lightbar::kAllUnits, 15, lightbar::kAllLeds);
  } else {
    ClearAll();
  }
}

void CLightbarController::Tick(DWORD now) {
  bool changed = std::exchange(m_bResend, false);
  if (m_eState != m_eLoggedState) {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "Lightbar Update State changed to %s",
                        kStateNames[m_eState]);
    m_eLoggedState = m_eState;
    changed = true;
  }
  if (now - m_dwLastBlink > kBlinkMs) {
    m_bBlinkOn = !m_bBlinkOn;
    m_dwLastBlink = now;
  }
  // The engine stopped publishing: show absent values instead of the last guidance.
  if (m_pLatest && !m_bStale && now - m_dwLastNavigation > kStaleMs) {
    // Set once per silence, at an age of 1001 ms or more. The state stays as it is, so live
    // guidance goes on to draw absent values.
    m_bStale = true;
    m_bSidesChanged = m_bCentreChanged = true;
  }
  switch (m_eState) {
    case eStartup:
      if (!m_bStartupSeen) {
        m_bStartupSeen = true;
        break;
      }
      // At 201 ms, a tick exactly 200 ms after the last step is passed over and the next one takes
      // the step.
      if (now - m_dwLastSend < kSweepMs) break;
      m_dwLastSend = now;
      ShowSweepStep();
      if (m_nSweepStep < 6 || (m_nSweepStep >= 7 && m_nSweepStep < 10)) {
        ++m_nSweepStep;
      } else if (m_nSweepStep == 6) {
        int next = m_nSweepBar + 1;
        // The order of these two checks matters: with neither centre nor right, next goes 1, 2, 3
        // and the sweep moves on to the flashes.
        if (next == 1 && !m_pCentre) next = 2;
        if (next == 2 && !m_pRight) next = 3;
        if (next <= 2) {
          m_nSweepBar = next;
          m_nSweepStep = 0;
        } else {
          m_nSweepStep = 7;
        }
      } else {
        m_eState = eNoGuidance;
        m_eState = GuidanceState();
      }
      break;
    case eNoGuidance:
      if (changed || now - m_dwLastSend >= kRepeatMs) {
        m_dwLastSend = now;
        ClearAll();
      }
      break;
    case eNormalGuidance: {
      const bool stale = m_bStale || !m_pLatest;
      // Only this state clears the change flags, so those raised during the sweep or a test
      // picture are still there when guidance begins.
      if (m_bSidesChanged) {
        m_dwLastSend = now;
        m_bSidesChanged = false;
        SendPattern(*m_pLeft, stale ? kNoValue : m_pLatest->m_dLeftEdgeHeight);
        if (m_pRight) SendPattern(*m_pRight, stale ? kNoValue : m_pLatest->m_dRightEdgeHeight);
      }
      if (m_pCentre && m_bCentreChanged) {
        m_dwLastSend = now;
        m_bCentreChanged = false;
        SendPattern(*m_pCentre, stale ? kNoValue : m_pLatest->m_dOffLineDistance);
      }
      break;
    }
    case eDisplayTestPattern:
      if (changed || now - m_dwLastSend >= kRepeatMs) {
        // Each bar gets its own three LEDs: left 22 to 24, centre 4 to 6, right 7 to 9. The
        // inverted masks are their mirror images, such as 0x38 and 0x1C0000.
        m_lightbar.SetLeds(m_pLeft->m_byAddress, m_pLeft->m_byIntensity, m_pLeft->m_bInverted ? 0x7 : 0xE00000);
        if (m_pCentre)
          m_lightbar.SetLeds(m_pCentre->m_byAddress, m_pCentre->m_byIntensity,
                             m_pCentre->m_bInverted ? 0x1C0000 : 0x38);
        if (m_pRight)
          m_lightbar.SetLeds(m_pRight->m_byAddress, m_pRight->m_byIntensity, m_pRight->m_bInverted ? 0x38000 : 0x1C0);
        m_dwLastSend = now;
      }
      break;
    case eDisplayBrightnessPattern:
      if (changed || now - m_dwLastSend >= kRepeatMs) {
        m_lightbar.SetLeds(lightbar::kAllUnits, m_pLeft->m_byIntensity, 0xE00007);
        m_dwLastSend = now;
      }
      break;
    case eLowAccuracy: break;
  }
}

// ---- CLightbarThread ----

CLightbarThread::CLightbarThread(HANDLE startEvent, std::unique_ptr<CQM_LightbarInterface> lightbar)
    : CLightbarThreadBase(startEvent),
      m_pLeft(std::make_shared<CLightbarSettings>(33)),
      m_pRight(std::make_shared<CLightbarSettings>(35)),
      m_pCentre(std::make_shared<CLightbarSettings>(34)),
      m_pLightbar(std::move(lightbar)) {
  ApplySettings();
  if (!m_pLightbar)
    m_pLightbar =
        std::make_unique<CQM_ExternalLightbarInterface>(static_cast<BYTE>(GetPavingKeys().LightbarCommPort.GetValue()));
  if (m_pLightbar->Open()) {
    m_pController = std::make_unique<CLightbarController>(*m_pLightbar, m_pLeft, m_pRight, m_pCentre);
  } else {
    WriteTraceIfEnabled(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
                        "Lightbar port COM%d could not be opened: the lightbars are not driven",
                        GetPavingKeys().LightbarCommPort.GetValue());
  }
}

CLightbarThread::~CLightbarThread() {
  // The thread must end first, since its loop uses the controller; the controller then goes while
  // the line still exists, so its closing all-off command can be sent.
  EndThreadBeforeDestruction();
  m_pController.reset();
}

void CLightbarThread::ApplySettings() {
  const CPavingKeys& keys = GetPavingKeys();
  const BYTE intensity = static_cast<BYTE>(keys.LightbarIntensity.GetValue());
  struct SRow {
    CLightbarSettings* bar;
    double threshold;
    int inverted;
  };
  const SRow rows[] = {
      {m_pLeft.get(), keys.LightbarVerticalThreshold.GetValue(), keys.LightbarLeftInverted.GetValue()},
      {m_pRight.get(), keys.LightbarVerticalThreshold.GetValue(), keys.LightbarRightInverted.GetValue()},
      {m_pCentre.get(), keys.LightbarHorizontalThreshold.GetValue(), keys.LightbarCentreInverted.GetValue()}};
  for (const SRow& row : rows) {
    row.bar->m_dThreshold = row.threshold;
    row.bar->m_byIntensity = intensity;
    // Only the value 1 inverts; any other setting leaves the bar as it is.
    row.bar->m_bInverted = row.inverted == 1;
    row.bar->m_bFar = true;
    row.bar->m_dwFarPatterns[0] = row.bar->m_dwFarPatterns[1] = 0;
  }
}

void CLightbarThread::ThreadBody() {
  while (!IsStopRequested()) {
    WaitAndProcessMessages(kTickMs, kWaitReturnOnMessage);
    // Messages also end the wait, so ticks can come sooner than 200 ms; Tick therefore measures
    // time from `now` and never counts calls.
    if (!IsStopRequested() && m_pController) m_pController->Tick(GetCurrentTickCount());
  }
}

void CLightbarThread::ProcessMessage(std::shared_ptr<const CSimpleMessage<ESimpleUIEvent, unsigned int>> payload) {
  if (!m_pController) return;
  switch (static_cast<int>(payload->GetEvent())) {
    // Only the low byte is the level: 0x10F gives 15.
    case 10: m_pController->SetBrightness(static_cast<BYTE>(payload->GetParam() & 0xFF)); break;
    case 11: m_pController->SetTestPattern(true); break;
    case 12: m_pController->SetTestPattern(false); break;
    case 13: m_pController->SetBrightnessPattern(true); break;
    case 14: m_pController->SetBrightnessPattern(false); break;
    default: break;
  }
}

void CLightbarThread::ProcessMessage(
    std::shared_ptr<const CSimpleMessage<EConfigurationChange, unsigned int>> payload) {
  // This 13 belongs to EConfigurationChange and has nothing to do with the UI event 13 above.
  if (static_cast<int>(payload->GetEvent()) == 13) ApplySettings();
}

void CLightbarThread::ProcessMessage(std::shared_ptr<const CNavigationParameters> payload) {
  // The arrival time is stamped from the same clock that Tick gets; a stamp later than Tick's
  // `now` would wrap the unsigned age and look stale at once.
  if (m_pController) m_pController->OnNavigationParameters(std::move(payload), GetCurrentTickCount());
}

}  // namespace kavren
