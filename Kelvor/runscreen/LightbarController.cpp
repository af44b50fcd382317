/*
 * Turns guidance into LED patterns for up to four lightbar units. The setters mostly store values
 * and flags; Update, called again and again with the current tick, picks the pattern for the state
 * and sends it. A start-up sweep runs first, then the state follows guidance availability and
 * accuracy unless a test or brightness pattern is shown. Sends made within Update set m_bSent, and
 * the refresh time counts from the last of them.
 */
#include "Kelvor/runscreen/LightbarController.h"

#include <algorithm>
#include <cmath>

#include "NavigationEngineLib/guidance/HorizontalGuidanceParameters.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"

namespace {

constexpr double kNoValue = 1e308;
enum EUnit { eLeftVertical = 0, eHorizontal = 1, eRightVertical = 2, eForwardBack = 3 };

// Segments 1 to 7 (the centre is the fourth).
constexpr DWORD kSegments[7] = {lightbar::kSegment1, lightbar::kSegment2, lightbar::kSegment3, lightbar::kCentre,
                                lightbar::kSegment5, lightbar::kSegment6, lightbar::kSegment7};

// Bit n moves to bit 23 - n: 0x600, bits 9 and 10, becomes 0x6000, while 0x1800, bits 11 and 12,
// stays as it is.
DWORD Mirror(DWORD mask) {
  DWORD mirrored = 0;
  for (int bit = 0; bit < 24; ++bit)
    if (mask & (1u << bit)) mirrored |= 1u << (23 - bit);
  return mirrored;
}

// The larger of two errors, an absent one ignored.
double Larger(double a, double b) {
  // As a number kNoValue would win the std::max below. The comparison is signed: -0.05 and 0.02
  // give 0.02. Two absent errors give kNoValue.
  if (a == kNoValue) return b;
  if (b == kNoValue) return a;
  return std::max(a, b);
}

// The forward/back unit's laser catcher indication (0 to 5).
DWORD LaserCatcherMask(int indication) {
  constexpr DWORD kCentrePair = 0x1800;
  switch (indication) {
    case 0: return 0;
    case 1: return kCentrePair | lightbar::kSegment5 | lightbar::kSegment6 | lightbar::kSegment7 | 0x6000;
    case 2: return kCentrePair | lightbar::kSegment5 | 0x6000;
    case 3: return kCentrePair | lightbar::kCentre;
    case 4: return kCentrePair | lightbar::kSegment3 | 0x600;
    case 5: return kCentrePair | lightbar::kSegment1 | lightbar::kSegment2 | lightbar::kSegment3 | 0x600;
    default: return kCentrePair;
  }
}

}  // namespace

const char* CLightbarController::GetStateName(int state) {
  static const char* const kNames[6] = {"eStartup",        "eNoGuidance",         "eLowAccuracy",
                                        "eNormalGuidance", "eDisplayTestPattern", "eDisplayBrightnessPattern"};
  return state >= 0 && state < 6 ? kNames[state] : "";
}

// The controller owns the interface but does not delete the units, and a unit may be null. The
// sweep starts at the first one present; with none, m_nSweptUnit ends at 4.
CLightbarController::CLightbarController(std::unique_ptr<CQM_LightbarInterface> lightbar, CLightbarUnit* leftVertical,
                                         CLightbarUnit* horizontal, CLightbarUnit* rightVertical,
                                         CLightbarUnit* forwardBack, bool smartCutFill, DWORD now)
    : m_pLightbar(std::move(lightbar)),
      m_apUnits{leftVertical, horizontal, rightVertical, forwardBack},
      m_dwLastFlashToggle(now),
      m_dwLastSweep(now),
      m_dwLastUpdate(now),
      m_bSmartCutFill(smartCutFill) {
  while (m_nSweptUnit < 4 && !m_apUnits[m_nSweptUnit]) ++m_nSweptUnit;
}

CLightbarController::~CLightbarController() { m_pLightbar->AllOff(lightbar::kAllUnits); }

int CLightbarController::GuidanceState() const {
  if (!m_bGuidanceAvailable) return eNoGuidance;
  return m_bAccuracyOk ? eNormalGuidance : eLowAccuracy;
}

// A report must not break off the start-up sweep or a pattern. Its flag is stored all the same and
// counts when GuidanceState is next asked.
void CLightbarController::RecomputeGuidanceState() {
  if (m_nState == eNoGuidance || m_nState == eLowAccuracy || m_nState == eNormalGuidance) m_nState = GuidanceState();
}

bool CLightbarController::GetGuidanceAge(DWORD* ticks) const {
  if (!m_pVertical) {
    *ticks = 0;
    return false;
  }
  *ticks = GetCurrentTickCount() - m_pVertical->GetPositionTime();
  return true;
}

// m_bNewVertical makes the next normal guidance update show this value once; the arrival tick, not
// the position time, later decides whether it is stale. Null is accepted and blanks the vertical
// units.
void CLightbarController::SetVerticalGuidance(std::shared_ptr<const CVerticalGuidanceParameters> guidance,
                                              DWORD arrival) {
  m_pVertical = std::move(guidance);
  m_dwVerticalArrival = arrival;
  m_bNewVertical = true;
}

void CLightbarController::SetHorizontalGuidance(std::shared_ptr<const CHorizontalGuidanceParameters> guidance,
                                                DWORD arrival) {
  m_pHorizontal = std::move(guidance);
  m_dwHorizontalArrival = arrival;
  m_bNewHorizontal = true;
}

// The report is stored before the early return, because the end of a valve test falls back on it.
void CLightbarController::SetGuidanceAvailable(bool available) {
  // Also during a valve test: a design plane report without a plane takes the guidance away.
  m_bReportedGuidanceAvailable = available;
  if (available == m_bGuidanceAvailable) return;
  m_bGuidanceAvailable = available;
  RecomputeGuidanceState();
}

void CLightbarController::SetAccuracyGood(bool ok) {
  m_bAccuracyOk = ok;
  RecomputeGuidanceState();
}

// Turning the pattern off does not resume an unfinished start-up sweep: the state comes from the
// flags as they stand.
void CLightbarController::DisplayTestPattern(bool on) { m_nState = on ? eDisplayTestPattern : GuidanceState(); }

void CLightbarController::DisplayBrightnessPattern(bool on) {
  if (on) {
    m_nState = eDisplayBrightnessPattern;
    return;
  }
  m_pLightbar->AllOff(lightbar::kAllUnits);
  m_nState = GuidanceState();
}

void CLightbarController::SetForcedGuidance(bool on) {
  m_bValveTest = on;
  // On: guidance without a design. Off: what the design plane reports last said, so that the
  // lightbars show no guidance after the test where there is no plane.
  const bool available = on || m_bReportedGuidanceAvailable;
  if (!on) m_dValveTestCorrection = kNoValue;
  if (available == m_bGuidanceAvailable) return;
  m_bGuidanceAvailable = available;
  RecomputeGuidanceState();
}

// Ignored outside a valve test. During one, the value is shown without any horizontal guidance
// having arrived.
void CLightbarController::SetForcedHorizontalValue(double correction) {
  if (!m_bValveTest) return;
  m_dValveTestCorrection = correction;
  m_bNewHorizontal = true;
}

// In the dark half of a flash the unit is switched off instead. A flashing pattern therefore has
// to be sent again after each toggle of m_bFlashOn, or it stands still.
void CLightbarController::ShowPattern(const CLightbarUnit* unit, DWORD mask, bool flash) {
  if (!unit) return;
  if (flash && !m_bFlashOn)
    m_pLightbar->AllOff(unit->m_byAddress);
  else
    m_pLightbar->SetLeds(unit->m_byAddress, unit->m_byIntensity, mask);
  m_bSent = true;
}

void CLightbarController::ShowValue(const CLightbarUnit* unit, double value) {
  if (!unit) return;
  bool flash = false;
  const DWORD mask = ComputeLedPattern(value, *unit, &flash);
  ShowPattern(unit, mask, flash);
}

void CLightbarController::Off(const CLightbarUnit* unit) {
  if (!unit) return;
  m_pLightbar->AllOff(unit->m_byAddress);
  m_bSent = true;
}

const CLightbarUnit* CLightbarController::SweptUnit() const {
  return m_nSweptUnit < 4 ? m_apUnits[m_nSweptUnit] : nullptr;
}

// One step per call, once more than kSweepStepMs has passed; the very first call does not wait.
// Steps 0 to 6 light one segment each on the swept unit and repeat for the next unit, then steps 7
// to 10 run once for all units. With two units that makes 14 + 4 = 18 steps.
void CLightbarController::Sweep(DWORD now) {
  if (m_bStarted && now - m_dwLastSweep <= kSweepStepMs) return;
  m_dwLastSweep = now;
  m_pLightbar->AllOff(lightbar::kAllUnits);
  m_bSent = true;
  if (m_nStep <= 6) {
    if (const CLightbarUnit* unit = SweptUnit()) {
      // The left vertical unit runs from segment 7 down, the others from segment 1 up; an
      // inverted unit the other way.
      const bool down = (m_nSweptUnit == eLeftVertical) != unit->m_bInverted;
      m_pLightbar->SetLeds(unit->m_byAddress, unit->m_byIntensity, kSegments[down ? 6 - m_nStep : m_nStep]);
    }
    if (++m_nStep > 6) {
      // Passes over absent units: with only the two vertical ones, m_nSweptUnit goes 0, 2, 4.
      do {
        ++m_nSweptUnit;
      } while (m_nSweptUnit < 4 && !m_apUnits[m_nSweptUnit]);
      m_nStep = m_nSweptUnit < 4 ? 0 : 7;
    }
    return;
  }
  // Steps 8 and 10 stay dark from the AllOff above, so all LEDs flash twice before guidance takes
  // over.
  if (m_nStep == 7 || m_nStep == 9) m_pLightbar->SetLeds(lightbar::kAllUnits, 15, lightbar::kAllLeds);
  if (++m_nStep > 10) m_nState = GuidanceState();
}

void CLightbarController::Update(DWORD now) {
  // Worked out before m_nLoggedState is brought up to date, which would hide the change. The first
  // update counts as a change too.
  const bool changed = m_nState != m_nLoggedState || !m_bStarted;
  if (m_nState != m_nLoggedState) {
    WriteCategoryTrace(GetDefaultTraceCategory(), eTraceInfo, "Lightbar Update State changed to %s",
                       GetStateName(m_nState));
    m_nLoggedState = m_nState;
  }
  // The unsigned difference survives the tick counter's wrap: from 0xFFFFFFFB to 5 is 10. The
  // toggle comes before the switch so that this update already sends the new phase.
  if (now - m_dwLastFlashToggle > kFlashMs) {
    m_bFlashOn = !m_bFlashOn;
    m_dwLastFlashToggle = now;
  }
  m_bSent = false;
  const bool refreshDue = now - m_dwLastUpdate > kRefreshMs;
  switch (m_nState) {
    case eStartup: Sweep(now); break;
    case eNoGuidance:
      if (changed || refreshDue) {
        m_pLightbar->AllOff(lightbar::kAllUnits);
        m_bSent = true;
      }
      break;
    case eLowAccuracy:
      if (changed || now - m_dwLastUpdate > kFlashMs) {
        const CLightbarUnit* left = m_apUnits[eLeftVertical];
        bool flash = true;
        // The no-value pattern is worked out with the left unit's settings and reused for the
        // other units. The flash answer is not used, since true is passed below.
        const DWORD mask = left ? ComputeLedPattern(kNoValue, *left, &flash) : 0;
        ShowPattern(left, mask, true);
        ShowPattern(m_apUnits[eRightVertical], mask, true);
        for (int side : {eHorizontal, eForwardBack}) {
          if (m_bElementSelected)
            ShowPattern(m_apUnits[side], mask, true);
          else
            Off(m_apUnits[side]);
        }
      }
      break;
    case eNormalGuidance: NormalGuidance(now, changed); break;
    case eDisplayTestPattern:
      if (changed || refreshDue) {
        // The index counts from 0, so the left unit shows segment 7, or segment 1 when inverted;
        // the horizontal one shows segment 2, or 6.
        auto segment = [this](int unit, int normal) {
          if (const CLightbarUnit* u = m_apUnits[unit])
            ShowPattern(u, kSegments[u->m_bInverted ? 6 - normal : normal], false);
        };
        segment(eLeftVertical, 6);
        segment(eHorizontal, 1);
        segment(eRightVertical, 2);
        segment(eForwardBack, 2);
      }
      break;
    case eDisplayBrightnessPattern:
      if (changed || refreshDue) {
        const CLightbarUnit* left = m_apUnits[eLeftVertical];
        m_pLightbar->SetLeds(lightbar::kAllUnits, left ? left->m_byIntensity : 15,
                             lightbar::kSegment1 | lightbar::kSegment7);
        m_bSent = true;
      }
      break;
    default: break;
  }
  m_bStarted = true;
  if (m_bSent) m_dwLastUpdate = now;
}

// Runs at every update in this state, but apart from the laser catcher it sends only on new data,
// on a change, or when a refresh is due. The catcher comes before the horizontal part, which reads
// m_bLaserCatcherShown.
void CLightbarController::NormalGuidance(DWORD now, bool changed) {
  CLightbarUnit* left = m_apUnits[eLeftVertical];
  CLightbarUnit* right = m_apUnits[eRightVertical];
  CLightbarUnit* horizontal = m_apUnits[eHorizontal];
  CLightbarUnit* forwardBack = m_apUnits[eForwardBack];
  // Guidance that stopped arriving must not stay lit: it shows the no-value pattern, refreshed
  // so that it flashes.
  const bool staleDue = changed || now - m_dwLastStaleShown > kFlashMs;
  bool staleShown = false;

  // 1. Vertical.
  if (!m_pVertical) {
    if (changed || m_bNewVertical || now - m_dwLastUpdate > kRefreshMs) {
      Off(left);
      Off(right);
    }
    m_bNewVertical = false;
  } else if (now - m_dwVerticalArrival > kGuidanceAgeMs) {
    if (staleDue) {
      if (m_facts.m_bLeftSideDefined || m_facts.m_bExcavatorKind) ShowValue(left, kNoValue);
      if (m_facts.m_bRightSideDefined) ShowValue(right, kNoValue);
      staleShown = true;
    }
  } else if (m_bNewVertical) {
    m_bNewVertical = false;
    const double first = m_pVertical->m_dLeftCutFill;
    const double second = m_pVertical->m_dRightCutFill;
    // The left unit shows the left value unless the larger of both or, with blade focus 1, the
    // right value replaces it. The right unit shows the right value in each case.
    double value = first;
    if (m_facts.m_bExcavatorKind && m_facts.m_bQJ655MastConfigured && m_bSmartCutFill)
      value = Larger(first, second);
    else if (m_nBladeFocus == 1)
      value = second;
    if (m_facts.m_bLeftSideDefined || m_facts.m_bExcavatorKind)
      ShowValue(left, value);
    else
      Off(left);
    if (m_facts.m_bRightSideDefined)
      ShowValue(right, second);
    else
      Off(right);
  }

  // 2. The excavator's laser catcher on the forward/back unit.
  if (m_facts.m_bLaserCatcherEnabled && forwardBack) {
    // Set even when the indication is 0 and the unit dark: the flag says that the catcher has the
    // unit, and the horizontal part checks it before switching the unit off.
    m_bLaserCatcherShown = true;
    const int indication = m_pVertical ? m_pVertical->m_nLaserCatcherIndication : 0;
    const DWORD mask = LaserCatcherMask(indication);
    if (mask == 0)
      Off(forwardBack);
    else
      ShowPattern(forwardBack, forwardBack->m_bInverted ? Mirror(mask) : mask, false);
  } else if (m_bLaserCatcherShown) {
    Off(forwardBack);
    m_bLaserCatcherShown = false;
  }

  // 3. Horizontal.
  if (horizontal) {
    const CHorizontalGuidanceParameters* h = m_pHorizontal.get();
    const bool valid = h && h->m_dwState == CHorizontalGuidanceParameters::kValidGuidance;
    if (!valid && !m_bValveTest) {
      if (changed || m_bNewHorizontal || now - m_dwLastUpdate > kRefreshMs) {
        Off(horizontal);
        if (!m_bLaserCatcherShown) Off(forwardBack);
      }
      m_bNewHorizontal = false;
    } else if (h && now - m_dwHorizontalArrival > kGuidanceAgeMs && !m_bValveTest) {
      if (staleDue) {
        ShowValue(horizontal, kNoValue);
        if (!m_bLaserCatcherShown) ShowValue(forwardBack, kNoValue);
        staleShown = true;
      }
    } else if (m_bNewHorizontal) {
      m_bNewHorizontal = false;
      // Has to be asked first: during a valve test h may be null, and the branches below read
      // through it.
      if (m_bValveTest) {
        ShowValue(horizontal, m_dValveTestCorrection);
      } else if (h->m_dHorizontalOffset == kNoValue) {
        ShowValue(horizontal, kNoValue);
        ShowValue(forwardBack, kNoValue);
      } else {
        // The side alone gives the sign; the offset's own is dropped. An offset of -0.04 shows as
        // +0.04 for side 2 and -0.04 for side 3 on the horizontal unit, and as -0.04 for side 1 on
        // the forward/back unit.
        const double magnitude = std::fabs(h->m_dHorizontalOffset);
        const int side = h->m_nOfflineSide;
        // Sides 2 and 3 (left, right) steer on the horizontal unit, 0 and 1 (ahead, behind) on
        // the forward/back unit.
        const bool onForwardBack = side == 0 || side == 1;
        const double value = side == 0 || side == 2 ? magnitude : -magnitude;
        ShowValue(onForwardBack ? forwardBack : horizontal, value);
        if (!onForwardBack && !m_bLaserCatcherShown)
          Off(forwardBack);
        else if (onForwardBack)
          Off(horizontal);
      }
    }
  }
  if (staleShown) m_dwLastStaleShown = now;
}
