/*
 * Converts between the text an operator types and a slope, and keeps the control beside the value
 * in step. Reading goes through GetSlope: the edit parses its window text, the static takes the
 * tangent of a stored angle. Writing goes through SetSlope or SetSlopeAngle and ends in
 * UpdateCompanion, which reads the slope back when it needs a glyph. The edit's text does not
 * always hold the whole value: m_bLevelShown stands for the level word and m_bPositiveSign for the
 * sign in unsigned entry. Soft-key actions work through SetSlope, and focus changes label or clear
 * the keys.
 */
#include "Kelvor/runscreen/SlopeControls.h"

#include <cmath>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/controls/IconStatic.h"
#include "SharedLib/units/Utilities.h"

namespace {

constexpr UINT kLevelText = 20271;
constexpr UINT kHereCaption = 1239;
constexpr UINT kLevelCaption = 1245;
// GetSlope takes a text of exactly this as empty, so the trailing space has to stay the same
// wherever the prefix is written or compared.
constexpr char kEmptyRatio[] = "1: ";
constexpr double kDegree = kPi / 180.0;

// The results are angles in radians, because IsLevel compares them with the arc tangent of a
// slope. In units 1 the threshold is the angle of 0.1 %, so 0.05 % counts as level; in units 2 it
// is that of 0.01 %, so 0.05 % does not.
double MinimumMagnitude(int units) {
  switch (units) {
    case 1: return std::atan(0.001);
    case 2: return std::atan(0.0001);
    case 3: return 0.1 * kDegree;
    case 4: return std::atan(0.00001);
    case 6: return 1.0 * kDegree;
    case 0:
    // 1:20000 is 0.00005 and falls below this, 1:5000 is 0.0002 and does not.
    case 5: return std::atan(0.00010001000100010001);
    default: return CSlopeControlsManager::kNoValue;
  }
}

}  // namespace

double ParseSlopeRatio(const std::string& text) {
  const std::string level = LoadResourceStringOrEmpty(kLevelText);
  // This comes before the colon test because the level word need not contain a colon. An empty
  // level text is skipped, since comparing zero characters matches every text and each ratio would
  // read as 0.
  if (!level.empty() && text.compare(0, level.size(), level) == 0) return 0.0;
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return CSlopeControlsManager::kNoValue;
  const double rise = StringToDouble(text.substr(0, colon), 1e308);
  const double run = StringToDouble(text.substr(colon + 1), 1e308);
  // 1e308 is the fallback passed to both conversions, so it marks a part that is no number. A run
  // of 0 is refused before it can be divided by. "-1:4" passes and gives -0.25.
  if (rise == 1e308 || run == 1e308 || run == 0.0) return CSlopeControlsManager::kNoValue;
  return rise / run;
}

// ---- CSlopeControlsManager ---------------------------------------------------------------------

CSlopeControlsManager::CSlopeControlsManager(int slopeUnits, UINT controlId, UINT companionId, bool companionIsIcon)
    : m_pCompanion(companionIsIcon ? std::make_unique<CIconStatic>() : std::make_unique<CStatic>()),
      m_slope(static_cast<ESlopeUnits>(slopeUnits)),
      m_dMinimumMagnitude(MinimumMagnitude(slopeUnits)),
      m_nControlId(controlId),
      m_nCompanionId(companionId),
      m_strUnitSymbol(GetSlopeUnitSymbol(slopeUnits)),
      m_bCompanionIsIcon(companionIsIcon),
      m_nUnits(slopeUnits) {}

CSlopeControlsManager::~CSlopeControlsManager() = default;

// The arc tangent of the no-value marker is about pi / 2, far above the thresholds of units 0 to
// 6, so a missing slope is not mistaken for level there.
bool CSlopeControlsManager::IsLevel(double slope) const { return std::fabs(std::atan(slope)) < m_dMinimumMagnitude; }

ESlopeStatus CSlopeControlsManager::GetSlopeAngle(double* angle) {
  double slope = kNoValue;
  const ESlopeStatus status = GetSlope(&slope);
  // The marker is kept aside because its arc tangent would look like a real, vertical angle.
  if (angle) *angle = slope == kNoValue ? kNoValue : std::atan(slope);
  return status;
}

void CSlopeControlsManager::DoDataExchange(CDataExchange* exchange) {
  // Both derived classes answer GetValueWindow with themselves, so it is the edit or static object
  // that gets bound to the dialog's control.
  DDX_Control(exchange, static_cast<int>(m_nControlId), GetValueWindow());
  DDX_Control(exchange, static_cast<int>(m_nCompanionId), *m_pCompanion);
}

// The sign is dropped: in units 2 a slope of -0.0425 is shown as 4.25. Direction can then be seen
// only from the companion's glyph.
std::string CSlopeControlsManager::FormatSlope(double slope) const {
  return m_slope.Format(slope == kNoValue ? slope : std::fabs(slope));
}

std::string CSlopeControlsManager::FormatSlopeAngle(double angle) const {
  // The tangent of 1e308 would be an arbitrary number, so the marker goes past it.
  return FormatSlope(angle == kNoValue ? angle : std::tan(angle));
}

void CSlopeControlsManager::ShowControls(bool show) {
  CWnd& value = GetValueWindow();
  // The handles are tested because this may be called before the controls are bound.
  if (value.m_hWnd) value.ShowWindow(show ? SW_SHOW : SW_HIDE);
  if (m_pCompanion->m_hWnd) m_pCompanion->ShowWindow(show ? SW_SHOW : SW_HIDE);
  UpdateCompanion();
}

void CSlopeControlsManager::UpdateCompanion() {
  // The unit symbol stays as the text whenever the companion draws no glyphs or the slope is not
  // valid, for example halfway through typing.
  std::string text = m_strUnitSymbol;
  double slope = kNoValue;
  if (m_bCompanionIsIcon && GetSlope(&slope) == eSlopeValid) {
    switch (m_nGlyphMode) {
      case 1: text = GetPitchGlyphForText(slope, std::string()); break;
      case 2: text = GetForwardSlopeGlyphForText(slope, std::string()); break;
      case 3: text = GetGradeDirectionGlyph(slope); break;
      case 4: text = GetCrossDirectionGlyph(slope); break;
      default: text = GetSlopeGlyph(slope); break;
    }
  }
  if (m_pCompanion->m_hWnd) m_pCompanion->SetWindowText(text.c_str());
}

// ---- CSlope_Edit -------------------------------------------------------------------------------

CSlope_Edit::CSlope_Edit(int slopeUnits, UINT editId, UINT companionId, bool companionIsIcon, bool unsignedEntry)
    : CSlopeControlsManager(slopeUnits, editId, companionId, companionIsIcon),
      m_strLevel(LoadResourceStringOrEmpty(kLevelText)),
      m_dMaxAngle(std::atan(99999.0)),
      m_dMinAngle(std::atan(-99999.0)),
      m_bUnsigned(unsignedEntry) {
  UINT classes = eClassDigits | eClassDecimalPoint;
  if (IsRatioUnits()) classes |= eClassSeparator;
  // Without the sign class a minus cannot be typed, so unsigned entry takes its direction from
  // m_bPositiveSign.
  if (!unsignedEntry) classes |= eClassSign;
  SetCharacterClasses(classes);
}

std::string CSlope_Edit::GetText() const {
  if (!m_hWnd) return std::string();
  const int length = ::GetWindowTextLength(m_hWnd);
  // The extra character takes the terminating null that GetWindowText writes; the resize below
  // removes it again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  ::GetWindowText(m_hWnd, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

// The steps depend on their order: parse, collapse to level, apply the remembered sign, then check
// the limits. The output is a real slope only with eSlopeValid and 1e308 with every other status.
ESlopeStatus CSlope_Edit::GetSlope(double* slope) {
  double value = kNoValue;
  ESlopeStatus status = eSlopeValid;
  const std::string text = GetText();
  if (m_bLevelShown) {
    value = 0.0;
  } else if (text.empty() || text == kEmptyRatio) {
    status = eSlopeEmpty;
  } else {
    switch (m_nUnits) {
      case 0:
      case 5: value = ParseSlopeRatio(text); break;
      case 3: {
        const double degrees = StringToDouble(text, 1);
        value = degrees == 1e308 ? kNoValue : std::tan(degrees * kDegree);
        break;
      }
      case 6: {
        // Whole degrees: 45.4 is read as 45, a slope of 1.
        const double degrees = StringToDouble(text, 0);
        value = degrees == 1e308 ? kNoValue : std::tan(degrees * kDegree);
        break;
      }
      default: {
        // Percent is read to three decimals: 2.0004 becomes 2, a slope of 0.02.
        const double percent = StringToDouble(text, 3);
        value = percent == 1e308 ? kNoValue : percent / 100.0;
        break;
      }
    }
    if (value == kNoValue) {
      status = eSlopeNotANumber;
    } else if (IsLevel(value)) {
      value = 0.0;
      if (IsRatioUnits()) m_bLevelShown = true;
    } else if (m_bUnsigned && !m_bPositiveSign) {
      // The text holds only the magnitude here. A slope set as -0.02 is shown as 2.0, and this
      // turns the parsed 0.02 back into -0.02.
      value = -value;
    }
  }
  if (status == eSlopeValid && (std::atan(value) < m_dMinAngle || std::atan(value) > m_dMaxAngle))
    status = eSlopeOutOfLimits;
  if (slope) *slope = status == eSlopeValid ? value : kNoValue;
  return status;
}

// Only ratio units show the word and raise the flag that lets GetSlope answer 0 without parsing.
// Other units show a formatted zero, which is parsed like any typed text.
void CSlope_Edit::ShowLevel() {
  if (IsRatioUnits()) {
    SetText(m_strLevel);
    m_bLevelShown = true;
  } else {
    SetText(m_slope.Format(0.0));
  }
}

// New limits do not touch the text; they take effect at the next GetSlope. The arc tangent rises
// with the slope, so comparing angles gives the same order as comparing slopes.
void CSlope_Edit::SetSlopeLimits(double minimumSlope, double maximumSlope) {
  m_dMinAngle = std::atan(minimumSlope);
  m_dMaxAngle = std::atan(maximumSlope);
}

double CSlope_Edit::GetMinSlope() const { return std::tan(m_dMinAngle); }

double CSlope_Edit::GetMaxSlope() const { return std::tan(m_dMaxAngle); }

void CSlope_Edit::SetSlope(double slope, bool keepUnmodified) {
  if (IsLevel(slope)) {
    ShowLevel();
  } else {
    const bool signedEntry = (m_nInitialClasses & eClassSign) != 0;
    // The marker goes to the formatter as it is, so a missing slope gets the formatter's own text.
    SetText(m_slope.Format(signedEntry || slope == kNoValue ? slope : std::fabs(slope)));
    m_bPositiveSign = slope >= 0.0;
    m_bLevelShown = false;
  }
  if (!keepUnmodified && m_hWnd) ::SendMessage(m_hWnd, EM_SETMODIFY, TRUE, 0);
  // Comes last, as it reads back the text and flags written above.
  UpdateCompanion();
}

void CSlope_Edit::SetSlopeAngle(double angle, bool keepUnmodified) {
  SetSlope(angle == kNoValue ? kNoValue : std::tan(angle), keepUnmodified);
}

void CSlope_Edit::ClearKey(CQM_SoftkeyButton* key, bool withPicture) {
  if (!key) return;
  if (withPicture) key->DeleteBitmaps();
  key->SetCaption(std::string(), 0);
}

void CSlope_Edit::SetSoftkeys(CQM_SoftkeyButton* here, CQM_SoftkeyButton* sign, CQM_SoftkeyButton* plus,
                              CQM_SoftkeyButton* minus, CQM_SoftkeyButton* level) {
  // Clearing needs the old pointers, so it precedes the assignments. The edit never deletes a key,
  // so each must stay alive until it is replaced or taken away with null.
  if (!here) ClearKey(m_pHere, true);
  if (!sign) ClearKey(m_pSign, true);
  if (!plus) ClearKey(m_pPlus, false);
  if (!minus) ClearKey(m_pMinus, false);
  if (!level) ClearKey(m_pLevel, false);
  m_pHere = here;
  m_pSign = sign;
  m_pPlus = plus;
  m_pMinus = minus;
  m_pLevel = level;
}

void CSlope_Edit::SetCompanionControls(CQM_SoftkeyButton* sign, CQM_SoftkeyButton* level) {
  if (!sign) ClearKey(m_pSign, true);
  if (!level) ClearKey(m_pLevel, false);
  m_pSign = sign;
  m_pLevel = level;
}

void CSlope_Edit::ClearSignKeyAtLevel() {
  if (m_bClearSignKeyAtLevel) ClearKey(m_pSign, true);
}

void CSlope_Edit::RefreshSoftkeys() {
  if (m_pHere) {
    if (m_bHereAvailable)
      m_pHere->SetCaption(LoadResourceStringOrEmpty(kHereCaption), 0);
    else
      ClearKey(m_pHere, true);
  }
  if (m_pSign) {
    m_pSign->SetBitmapId(m_bReversed ? kReversedSignBitmap : GetControlBoxType() == 3 ? kLargeSignBitmap : kSignBitmap);
    m_pSign->SetCaption(std::string(), 0);
  }
  if (m_pPlus) m_pPlus->SetCaption("+0.1%", 0);
  if (m_pMinus) m_pMinus->SetCaption("-0.1%", 0);
  if (m_pLevel) {
    m_pLevel->SetCaption(LoadResourceStringOrEmpty(kLevelCaption), 0);
    double slope = kNoValue;
    const bool level = m_bLevelShown || (GetSlope(&slope) == eSlopeValid && std::fabs(std::atan(slope)) < 1e-9);
    // The sign key was given its picture further up, so it can only be cleared after that. This
    // happens only when there is a level key.
    if (level) ClearSignKeyAtLevel();
  }
  // The prefix is offered only in an empty field, so text already there survives a focus change.
  if (IsRatioUnits() && GetText().empty()) {
    SetText(kEmptyRatio);
    m_bLevelShown = false;
  }
}

bool CSlope_Edit::TakeHere(double angle) {
  if (!HasFocus(m_hWnd)) return false;
  // 1e308 is a finite number, so the marker needs its own test beside isfinite.
  if (angle == kNoValue || !std::isfinite(angle)) return false;
  SetSlope(std::tan(angle));
  RefreshSoftkeys();
  return true;
}

bool CSlope_Edit::ToggleSign() {
  if (!HasFocus(m_hWnd) || m_bLevelShown) return false;
  double slope = kNoValue;
  if (GetSlope(&slope) != eSlopeValid) return false;
  // In unsigned entry the text stays the same and only m_bPositiveSign flips.
  SetSlope(-slope);
  RefreshSoftkeys();
  return true;
}

bool CSlope_Edit::StepUp() {
  if (!HasFocus(m_hWnd)) return false;
  double slope = kNoValue;
  if (GetSlope(&slope) != eSlopeValid) return false;
  // One tenth of a percent further from level.
  const double d = slope < 0.0 ? -0.1 : 0.1;
  // The step is taken in percent: -0.01 becomes (-1 - 0.1) / 100 = -0.011.
  SetSlope((100.0 * slope + d) / 100.0);
  return true;
}

// Steps 0.1 % towards level but does not stop there: 0.05 % becomes -0.05 %. At level itself it
// refuses, as there is nothing to step towards.
bool CSlope_Edit::StepDown() {
  if (!HasFocus(m_hWnd)) return false;
  double slope = kNoValue;
  if (GetSlope(&slope) != eSlopeValid || std::fabs(std::atan(slope)) < 1e-9) return false;
  const double d = slope < 0.0 ? -0.1 : 0.1;
  SetSlope((100.0 * slope - d) / 100.0);
  return true;
}

bool CSlope_Edit::SetLevel() {
  if (!HasFocus(m_hWnd)) return false;
  SetSlope(0.0);
  ClearSignKeyAtLevel();
  return true;
}

void CSlope_Edit::OnSetFocus(CWnd* pOldWnd) {
  CQM_Edit::OnSetFocus(pOldWnd);
  RefreshSoftkeys();
}

void CSlope_Edit::OnKillFocus(CWnd* pNewWnd) {
  if (IsRatioUnits()) {
    double slope = kNoValue;
    // Removes a "1: " the operator never completed, so the field is left blank and not with half a
    // ratio.
    if (!m_bLevelShown && GetSlope(&slope) == eSlopeEmpty) SetWindowText("");
  }
  ClearKey(m_pHere, true);
  ClearKey(m_pSign, true);
  ClearKey(m_pPlus, false);
  ClearKey(m_pMinus, false);
  ClearKey(m_pLevel, false);
  CQM_Edit::OnKillFocus(pNewWnd);
}

void CSlope_Edit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Typing over "Level" starts a new ratio.
  if (nChar != '\t' && m_bLevelShown) {
    SetText(kEmptyRatio);
    m_bLevelShown = false;
  }
  CQM_Edit::OnChar(nChar, nRepCnt, nFlags);
  // Follows the base class so that the companion sees the text with the new character in it.
  UpdateCompanion();
}

// ---- CSlope_Static -----------------------------------------------------------------------------

CSlope_Static::CSlope_Static(int slopeUnits, UINT staticId, UINT companionId, bool companionIsIcon)
    : CSlopeControlsManager(slopeUnits, staticId, companionId, companionIsIcon) {}

// Reads the stored angle and not the window text, which has lost the sign.
ESlopeStatus CSlope_Static::GetSlope(double* slope) {
  if (m_dAngle == kNoValue) {
    if (slope) *slope = kNoValue;
    return eSlopeEmpty;
  }
  if (slope) *slope = std::tan(m_dAngle);
  return eSlopeValid;
}

void CSlope_Static::SetSlopeAngle(double angle) {
  if (!std::isfinite(angle)) angle = kNoValue;
  // In units 2 the angle of 0.00005 lies below that of 0.0001 and is stored as exactly 0.
  if (angle != kNoValue && std::fabs(angle) < m_dMinimumMagnitude) angle = 0.0;
  m_dAngle = angle;
  // Only the text needs a window; the angle is kept either way, so GetSlope also works before
  // binding.
  if (m_hWnd) SetWindowText(FormatSlopeAngle(angle).c_str());
  UpdateCompanion();
}
