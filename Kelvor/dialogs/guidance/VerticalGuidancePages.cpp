/*
 * Builds the page for a chosen vertical guidance method, after adjusting the edited sources and
 * blade focus to what the method and the machine's sensors allow. CreateVerticalGuidancePage takes
 * a machine snapshot, runs the method's entry in kSourceRules on the edited values, writes the
 * focus back and then picks the page class. A page fills its controls from Edited() in OnAfterInit
 * and writes them back in StoreValues; both work on the shared edited values, not on the settings.
 * The base OnAfterInit has to run first, because it prepares the formatter and blade width that
 * derived pages use. With quiet set, StoreValues refuses bad input without a message.
 */
#include "Kelvor/dialogs/guidance/VerticalGuidancePages.h"

#include <cmath>
#include <iterator>
#include <set>

#include "Kelvor/dialogs/guidance/VerticalGuidanceMethodDialog.h"
#include "Kelvor/machine/MachineQueries.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/runscreen/KelvorInfoScreenDisplayLine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceMachine.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettingsKeys.h"
#include "SharedLib/bus/MessageBus.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/ui/MessageBox.h"
#include "SharedLib/ui/SoftkeyButton.h"
#include "SharedLib/ui/SoftkeyButtonArray.h"
#include "SharedLib/units/Utilities.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/dialog/ValueEdit.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/ControlsSection.h"
#include "settings/schema/DisplayUnits.h"
#include "settings/schema/MachineCodes.h"

namespace guidance {

namespace {

constexpr int N = eSourceNone, S = eSourceCrossSlope, G = eSource3D, L = eSourceLaser, T = eSourceSonic;
// Marks a missing value or an absent limit. It is recognised by exact equality, so test for it
// before scaling or doing arithmetic, and pass it on unchanged.
constexpr double kNone = 1e308;
constexpr UINT kDistanceAText = 2076, kDistanceCText = 2077, kVGInsetText = 2791;
constexpr int kOvercutOption = 12, kAutoReverseOption = 151;

bool IsLift(int source) { return source == L || source == T; }

store::CKeyAttributes KeyLimits(const store::CKeyID<double>& key) { return key.GetAttributes(); }

void SetUnitLabel(CWnd* page, int id) {
  CDistanceUnitsDescriptor units;
  MakeDistanceUnitsDescriptor(GetDistanceUnits(), false, &units);
  if (page->m_hWnd) ::SetDlgItemText(page->m_hWnd, id, units.m_strLabel.c_str());
}

// A missing value leaves the edit as it is instead of printing the marker as a huge number.
void ShowDistance(CQM_Edit& edit, double value, const CDialogDistanceValueScalerFormatter& formatter) {
  if (edit.m_hWnd && value != kNone) SetDoubleToWindow(&edit, value, formatter, &formatter.m_dScale, true);
}

double ReadDistance(CQM_Edit& edit, const CDialogDistanceValueScalerFormatter& formatter) {
  // Read unrounded: the limits decide, not the shown decimals.
  const double decimals = kNone;
  // An edit without a window reads as kNone, which WithinKey refuses, so a quiet store fails
  // instead of saving a made-up distance.
  return edit.m_hWnd ? GetDoubleFromWindow(&edit, &formatter.m_dScale, &decimals) : kNone;
}

// Both ends are inclusive, and a limit of kNone leaves that end open. A missing value is refused
// even when the key has no limits.
bool WithinKey(double value, const store::CKeyID<double>& key) {
  const store::CKeyAttributes limits = KeyLimits(key);
  return value != kNone && (limits.min == kNone || value >= limits.min) && (limits.max == kNone || value <= limits.max);
}

// The edit against [key minimum, maximum]: the message of textId when out, the page stays.
bool CheckEdit(CQM_Edit& edit, UINT textId, const store::CKeyID<double>& key, double maximum,
               const CDialogDistanceValueScalerFormatter& formatter) {
  // Only the minimum comes from the key. The caller supplies the maximum because it depends on the
  // blade, and for distance C also on what has been entered for A.
  const double minimum = KeyLimits(key).min;
  return ValidateEditAgainstLimits(&edit, textId, &minimum, &maximum, &minimum, &maximum, formatter, false, false);
}

// Row 0 must stay "Yes": the StoreValues code reads the choice back as GetCurSel() == 0. A list
// with no selection therefore reads as "No".
void FillYesNo(CListBox& list, bool yes) {
  if (!list.m_hWnd) return;
  list.ResetContent();
  list.AddString("Yes");
  list.AddString("No");
  list.SetCurSel(yes ? 0 : 1);
}

bool Device(const CDeviceSet& set, int device) {
  for (const CDeviceEntry& entry : set)
    if (entry.m_nDeviceCode == device) return true;
  return false;
}

}  // namespace

// Takes one snapshot so that a rule sees a consistent set of sensors and the rules themselves need
// no queries. The blade focus read here is the stored one; CreateVerticalGuidancePage replaces it
// with the edited one.
SPageMachine ReadPageMachine() {
  SPageMachine machine;
  const CVerticalGuidanceMachine* vg = GetVerticalGuidanceMachine();
  machine.m_nBladeFocus = ReadByte(ESection::eNavigation, regid::Navigation::BladeFocus);
  const CDeviceSet used = GetUsedDevices();
  machine.m_bSonicLeft = Device(used, 27);
  machine.m_bSonicRight = Device(used, 28);
  machine.m_bMastLeft = IsLeftMastFitted();
  machine.m_bMastRight = IsRightMastFitted();
  machine.m_bQJLeft = HasQJ655Mast();
  machine.m_bQJRight = IsRightMastQJ655();
  machine.m_nMachineType = vg->GetMachineType();
  // The conditions are tested left to right and stop at the first that fails, so the valve setting
  // and the controls state are queried only for a towed scraper with a single GNSS mast.
  machine.m_bCentreFollowsFocus = machine.m_nMachineType == eTowedScraper && GetMastSensorType() == eSingleGNSS &&
                                  ReadByte(ESection::eControls, regid::Controls::ControlledValves) == 4 &&
                                  QueryControlsState(0) != 0;
  machine.m_bCrossSlopeSideFollowsFocus = vg->HasMastNotAtLocation4();
  return machine;
}

namespace {

// The sources of one page while its method's rule corrects them.
struct SSourceCase {
  // The sources are references to the caller's variables, so an assignment in a rule takes effect
  // at once. The struct is filled by position in CorrectSourcesForMethod, so the order of the
  // fields must match that initialiser.
  const SPageMachine& m;
  int& l;
  int& r;
  int* focus;
  // Held by reference: it must outlive the rule call, which it does as an argument of
  // CorrectSourcesForMethod. It may be an empty function, so test it before calling.
  const std::function<int()>& cycleFocus;
  int f;  // the focus when the rule started

  void Set(int newLeft, int newRight) {
    l = newLeft;
    r = newRight;
  }
  // The 3D side agrees with the focus: left with 0, right with 1, either otherwise.
  bool ThreeDAgrees() const { return f == 0 ? l == G : f == 1 ? r == G : (l == G || r == G); }
};

using SourceRule = void (*)(SSourceCase& c);

// Centre line: 3D on both sides, or on the focus side where the centre follows the focus.
void CentreSources(SSourceCase& c) {
  // Returns early because the focus matters only when the centre follows it. In the lines below, a
  // focus other than 0, 1 or 2 leaves the sources untouched.
  if (!c.m.m_bCentreFollowsFocus) return c.Set(G, G);
  if (c.f == 0) c.Set(G, N);
  if (c.f == 1) c.Set(N, G);
  if (c.f == 2) c.Set(G, G);
}

void BothThreeD(SSourceCase& c) { c.Set(G, G); }

// Keeps a valid pair, otherwise puts 3D on the focus side and sonic on the other. With focus 0,
// (T, G) fails ThreeDAgrees and becomes (G, T). Focus 2 accepts either order if the sonic side has
// its sensor; otherwise it falls to (T, G), the same as focus 1.
void ThreeDAndSonic(SSourceCase& c) {
  const int l = c.l, r = c.r;
  const bool pair = (l == G && r == T) || (l == T && r == G);
  const bool tracer = (l == T && c.m.m_bSonicLeft) || (r == T && c.m.m_bSonicRight);
  if (!(pair && c.ThreeDAgrees() && tracer)) c.f == 0 ? c.Set(G, T) : c.Set(T, G);
}

// Works like ThreeDAndSonic but asks for no sensor, so with focus 2 both (G, S) and (S, G) are
// kept as they are.
void ThreeDAndCrossSlope(SSourceCase& c) {
  const bool pair = (c.l == G && c.r == S) || (c.l == S && c.r == G);
  if (!(pair && c.ThreeDAgrees())) c.f == 0 ? c.Set(G, S) : c.Set(S, G);
}

// Leaves cross slope on exactly one side. Where the side follows the focus, it goes opposite:
// focus 0 gives (N, S), other values give (S, N). The dozer family gets (S, N) regardless of
// focus. Other machines keep a valid choice; otherwise the left side decides, so (S, S) becomes
// (S, N) and (G, G) becomes (N, S).
void CrossSlopeOnly(SSourceCase& c) {
  if (c.m.m_bCrossSlopeSideFollowsFocus)
    c.f != 0 ? c.Set(S, N) : c.Set(N, S);
  else if (IsDozerFamilyType(c.m.m_nMachineType))
    c.Set(S, N);
  else if (!((c.l == S && c.r == N) || (c.l == N && c.r == S)))
    c.l == S ? c.Set(S, N) : c.Set(N, S);
}

void LiftAndCrossSlope(SSourceCase& c) {
  static const std::set<std::pair<int, int>> kept{{T, S}, {L, S}, {S, T}, {S, L}, {N, S}, {S, N}};
  const SPageMachine& m = c.m;
  int& l = c.l;
  int& r = c.r;
  // One matching side is enough. A side with no source counts as backed when that side has no
  // sonic sensor, so (S, N) survives on a machine without a right sonic. A QJ mast backs an
  // existing laser source, but is not consulted when a new one is picked below.
  const bool backed = (l == T && m.m_bSonicLeft) || (l == L && (m.m_bMastLeft || m.m_bQJLeft)) ||
                      (r == T && m.m_bSonicRight) || (r == L && (m.m_bMastRight || m.m_bQJRight)) ||
                      (r == N && !m.m_bSonicRight) || (l == N && !m.m_bSonicLeft);
  if (kept.count({l, r}) && backed) return;
  // Clearing both sides first matters: the last two lines look for the side that was given S, and
  // an old S left behind would make them fill the wrong side.
  c.Set(N, N);
  const bool liftLeft = m.m_bSonicLeft || m.m_bMastLeft;
  const bool liftRight = m.m_bSonicRight || m.m_bMastRight;
  // The focus side gets the lift sensor and the opposite side the cross slope, so the focus only
  // decides directly if its own side has a sonic or mast.
  if (c.f == 1 && liftRight) {
    l = S;
  } else if (c.f == 0 && liftLeft) {
    r = S;
  } else if (liftLeft || liftRight) {
    // The focus goes to a side with a lift sensor; the set-up holds the new focus and writes it
    // only with the other edited values.
    *c.focus = c.cycleFocus ? c.cycleFocus() : c.f;
    // Tests the new focus, since c.f still holds the old one. With focus 2, only a left sonic
    // fitted and a step to 0, the right side becomes S here and the left becomes T below, giving
    // (T, S).
    if (*c.focus == 0 && liftLeft) r = S;
    if (*c.focus == 1 && liftRight) l = S;
  } else {
    // No lift sensor on either side: the cross slope still goes opposite the focus and the lift
    // side stays N, so focus 0 ends as (N, S).
    c.f != 0 ? l = S : r = S;
  }
  // Sonic wins over mast when both are fitted. At most one side is S at this point, so only one of
  // these two lines assigns anything.
  if (l == S) r = m.m_bSonicRight ? T : m.m_bMastRight ? L : N;
  if (r == S) l = m.m_bSonicLeft ? T : m.m_bMastLeft ? L : N;
}

// Both sides or neither: the method needs a lift sensor left and right. A left sonic with a right
// mast gives (T, L), while a left sonic alone gives (N, N). A pair whose sensors are fitted is
// kept, even a laser chosen on a side that also has a sonic.
void LiftAndLift(SSourceCase& c) {
  const SPageMachine& m = c.m;
  const auto present = [](int source, bool sonic, bool mast) {
    return (source == T && sonic) || (source == L && mast);
  };
  if (present(c.l, m.m_bSonicLeft, m.m_bMastLeft) && present(c.r, m.m_bSonicRight, m.m_bMastRight)) return;
  const int newLeft = m.m_bSonicLeft ? T : m.m_bMastLeft ? L : N;
  const int newRight = newLeft == N ? N : m.m_bSonicRight ? T : m.m_bMastRight ? L : N;
  if (newLeft == N || newRight == N)
    c.Set(N, N);
  else
    c.Set(newLeft, newRight);
}

void BothLaser(SSourceCase& c) { c.Set(L, L); }

void SingleLift(SSourceCase& c) {
  const SPageMachine& m = c.m;
  const int l = c.l, r = c.r;
  // Exactly one side may carry a lift source and the other must be empty; (T, T) is not single and
  // is replaced even when both sonics are fitted.
  const bool single = (IsLift(l) && r == N) || (l == N && IsLift(r));
  const bool backed = (l == T && m.m_bSonicLeft) || (l == L && m.m_bMastLeft) || (r == T && m.m_bSonicRight) ||
                      (r == L && m.m_bMastRight);
  // An existing choice with its sensor present beats the order of preference below. (N, L) with a
  // right mast stays, even if a left sonic is also fitted.
  if (single && backed) return;
  // A fitted sensor, sonic before mast and left before right; without one, a laser side turns sonic.
  if (m.m_bSonicLeft)
    c.Set(T, N);
  else if (m.m_bSonicRight)
    c.Set(N, T);
  else if (m.m_bMastLeft)
    c.Set(L, N);
  else if (m.m_bMastRight)
    c.Set(N, L);
  else if (l == L && r == N)
    c.Set(T, N);
  else if (l == N && r == L)
    c.Set(N, T);
  else if (!((l == T && r == N) || (l == N && r == T)))
    c.Set(T, N);
}

// Level and sloping planes: guided by the 3D position alone.
void ThreeDOnly(SSourceCase& c) { c.Set(G, N); }

void NoSources(SSourceCase& c) { c.Set(N, N); }

// The rule of each method, by method number; methods past the table keep their sources.
const SourceRule kSourceRules[] = {
    CentreSources,        // 0
    BothThreeD,           // 1
    BothThreeD,           // 2
    BothThreeD,           // 3
    BothThreeD,           // 4
    ThreeDAndSonic,       // 5
    ThreeDAndCrossSlope,  // 6
    CrossSlopeOnly,       // 7
    LiftAndCrossSlope,    // 8
    LiftAndLift,          // 9
    BothLaser,            // 10
    SingleLift,           // 11
    NoSources,            // 12
    NoSources,            // 13
    NoSources,            // 14
    NoSources,            // 15
    ThreeDOnly,           // 16
    NoSources,            // 17
    NoSources,            // 18
    NoSources,            // 19
};

}  // namespace

// Changes the three values in place, so the pointers must be valid. A method outside the table
// changes nothing. The starting focus is copied separately because a rule may step the focus while
// still needing to know where it began.
void CorrectSourcesForMethod(int method, const SPageMachine& m, int* left, int* right, int* focus,
                             const std::function<int()>& cycleFocus) {
  if (method < 0 || method >= static_cast<int>(std::size(kSourceRules))) return;
  SSourceCase c{m, *left, *right, focus, cycleFocus, *focus};
  kSourceRules[method](c);
}

// B is the blade width left between A and C: width 4, A 1 and C 0.5 give 2.5. The result is kNone
// if an input is missing or out of its limits, or if nothing is left, so A 1 with C 3 on the same
// blade gives no distance. Inputs must share one unit.
double ComputeDistanceB(double a, double c, double bladeWidth, double minA, double maxA, double minC, double maxC) {
  const auto within = [](double v, double lo, double hi) {
    return v != kNone && (lo == kNone || v >= lo) && (hi == kNone || v <= hi);
  };
  if (!within(a, minA, maxA) || !within(c, minC, maxC) || bladeWidth == kNone || !(a + c < bladeWidth)) return kNone;
  return bladeWidth - a - c;
}

// ---- The 3D pages ----

CVGS_3DBaseDialog::CVGS_3DBaseDialog(UINT templateId, CVGS_Setup& setup) : CVGS_BaseDialog(templateId, setup, true) {}

void CVGS_3DBaseDialog::DoDataExchange(CDataExchange* exchange) {
  CVGS_BaseDialog::DoDataExchange(exchange);
  DDX_Control(exchange, pages::kOvercutChoice, m_overcut);
}

void CVGS_3DBaseDialog::OnAfterInit() {
  CVGS_BaseDialog::OnAfterInit();
  // Needed before derived pages show their distances, since ShowDistance and ReadDistance both use
  // this formatter's scale.
  m_formatter.UpdateFromDistanceUnits();
  m_dBladeWidth = GetVerticalGuidanceMachine()->GetBladeWidth();
  FillYesNo(m_overcut, Edited().m_bOverCutProtection);
  ::SetDlgItemText(m_hWnd, pages::kOvercutWord, Edited().m_bOverCutProtection ? "Yes" : "No");
  // Editable with the option, else shown read-only.
  const bool editable = GetVerticalGuidanceMachine()->IsOperatorOptionEnabled(kOvercutOption);
  // Both controls have been filled with the same value by now, so either can be the one that stays
  // visible.
  if (HWND hidden = ::GetDlgItem(m_hWnd, editable ? pages::kOvercutWord : pages::kOvercutChoice))
    ::ShowWindow(hidden, SW_HIDE);
}

bool CVGS_3DBaseDialog::StoreValues(bool) {
  // Also runs when the list is hidden. It was filled from the edited value, so storing it back
  // then changes nothing.
  if (m_overcut.m_hWnd) Edited().m_bOverCutProtection = m_overcut.GetCurSel() == 0;
  return true;
}

CVGS_OnePointCustomDialog::CVGS_OnePointCustomDialog(CVGS_Setup& setup)
    : CVGS_3DBaseDialog(pages::kOnePointCustom, setup) {}

void CVGS_OnePointCustomDialog::DoDataExchange(CDataExchange* exchange) {
  CVGS_3DBaseDialog::DoDataExchange(exchange);
  DDX_Control(exchange, pages::kInsetOne, m_insetA);
}

void CVGS_OnePointCustomDialog::OnAfterInit() {
  CVGS_3DBaseDialog::OnAfterInit();
  SetUnitLabel(this, pages::kInsetOneUnit);
  ShowDistance(m_insetA, Edited().m_dFocusInset, m_formatter);
}

// The inset is written only after it passes. A quiet store tests the key's own range; otherwise
// the edit is checked from the key's minimum up to the blade width, with a message on failure.
bool CVGS_OnePointCustomDialog::StoreValues(bool quiet) {
  const auto& keys = GetVerticalGuidanceKeys();
  const double a = ReadDistance(m_insetA, m_formatter);
  if (quiet && !WithinKey(a, keys.CrossSlopeFocusInsetEntry)) return false;
  if (!quiet && !CheckEdit(m_insetA, kDistanceAText, keys.CrossSlopeFocusInsetEntry, m_dBladeWidth, m_formatter))
    return false;
  Edited().m_dFocusInset = a;
  return CVGS_3DBaseDialog::StoreValues(quiet);
}

CVGS_TwoPointCustomDialog::CVGS_TwoPointCustomDialog(CVGS_Setup& setup)
    : CVGS_3DBaseDialog(pages::kTwoPointCustom, setup) {}

void CVGS_TwoPointCustomDialog::DoDataExchange(CDataExchange* exchange) {
  CVGS_3DBaseDialog::DoDataExchange(exchange);
  DDX_Control(exchange, pages::kInsetA, m_insetA);
  DDX_Control(exchange, pages::kInsetC, m_insetC);
}

void CVGS_TwoPointCustomDialog::OnAfterInit() {
  CVGS_3DBaseDialog::OnAfterInit();
  for (int id : {pages::kInsetAUnit, pages::kInsetBUnit, pages::kInsetCUnit}) SetUnitLabel(this, id);
  ShowDistance(m_insetA, Edited().m_dFocusInset, m_formatter);
  ShowDistance(m_insetC, Edited().m_dNonFocusInset, m_formatter);
  // B is worked out again on each timer message, so it follows what is typed into A and C. The
  // call below fills it in without waiting for the first one.
  m_pTimer = StartWindowTimer(m_hWnd, 200, true);
  UpdateDistanceB();
}

void CVGS_TwoPointCustomDialog::OnBeforeDestroy() {
  // Released before the base class tears down, while the window the timer was started on still
  // belongs to this page.
  m_pTimer.reset();
  CVGS_3DBaseDialog::OnBeforeDestroy();
}

LRESULT CVGS_TwoPointCustomDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages of other timers must go on to the base class, so the id is compared and not just the
  // message number.
  if (message == kWindowTimerMessage && MatchesWindowTimer(m_pTimer, wParam)) {
    UpdateDistanceB();
    return 0;
  }
  return CVGS_3DBaseDialog::WindowProc(message, wParam, lParam);
}

double CVGS_TwoPointCustomDialog::UpdateDistanceB() {
  const auto& keys = GetVerticalGuidanceKeys();
  const store::CKeyAttributes a = KeyLimits(keys.CrossSlopeFocusInsetEntry);
  const store::CKeyAttributes c = KeyLimits(keys.CrossSlopeNonFocusInsetEntry);
  const double b = ComputeDistanceB(ReadDistance(m_insetA, m_formatter), ReadDistance(m_insetC, m_formatter),
                                    m_dBladeWidth, a.min, a.max, c.min, c.max);
  // Distances are kept unscaled and multiplied only for display. A missing scale must become 1.0,
  // because multiplying by the marker would give nonsense.
  const double scale = m_formatter.m_dScale == kNone ? 1.0 : m_formatter.m_dScale;
  const std::string text = b == kNone ? std::string() : " " + m_formatter.Format(b * scale);
  // Compares first, so a timer message with unchanged input does not rewrite the control.
  if (m_hWnd && GetDistanceBText() != text) ::SetDlgItemText(m_hWnd, pages::kInsetB, text.c_str());
  return b;
}

std::string CVGS_TwoPointCustomDialog::GetDistanceBText() const {
  char text[64] = {};
  if (m_hWnd) ::GetDlgItemText(m_hWnd, pages::kInsetB, text, sizeof text);
  return text;
}

bool CVGS_TwoPointCustomDialog::StoreValues(bool quiet) {
  const auto& keys = GetVerticalGuidanceKeys();
  const double a = ReadDistance(m_insetA, m_formatter);
  const double c = ReadDistance(m_insetC, m_formatter);
  if (quiet && !(WithinKey(a, keys.CrossSlopeFocusInsetEntry) && WithinKey(c, keys.CrossSlopeFocusInsetEntry)))
    return false;
  if (!quiet) {
    if (!CheckEdit(m_insetA, kDistanceAText, keys.CrossSlopeFocusInsetEntry, m_dBladeWidth, m_formatter)) return false;
    // C may use only what A leaves: on a blade of 4 with A at 1, the maximum for C is 3. A has to
    // be checked first, since its value goes into this limit.
    const double room = m_dBladeWidth == kNone ? kNone : m_dBladeWidth - a;
    if (!CheckEdit(m_insetC, kDistanceCText, keys.CrossSlopeNonFocusInsetEntry, room, m_formatter)) return false;
  }
  const double b = UpdateDistanceB();
  if (b != kNone || quiet) {
    Edited().m_dFocusInset = a;
    Edited().m_dNonFocusInset = c;
    return CVGS_3DBaseDialog::StoreValues(quiet);
  }
  // Reached when A and C pass one by one but leave no B between them, as with A 1 and C 3 on a
  // blade of 4.
  ShowMessageBoxStrings("Parameter Value Error", "Distance \"B\" must be greater than " + m_formatter.Format(0) + ".",
                        "Press OK to continue.");
  return false;
}

// ---- 3D + lift, 3D + cross slope ----

CVGS_3DLiftDialog::CVGS_3DLiftDialog(CVGS_Setup& setup, UINT templateId)
    : CVGS_BaseDialog(templateId, setup, true), m_bCrossSlope(templateId == pages::k3DCrossSlope) {}

void CVGS_3DLiftDialog::DoDataExchange(CDataExchange* exchange) {
  CVGS_BaseDialog::DoDataExchange(exchange);
  DDX_Control(exchange, pages::kVGInset, m_inset);
}

void CVGS_3DLiftDialog::OnAfterInit() {
  CVGS_BaseDialog::OnAfterInit();
  m_formatter.UpdateFromDistanceUnits();
  m_dBladeWidth = GetVerticalGuidanceMachine()->GetBladeWidth();
  SetUnitLabel(this, pages::kVGInsetUnit);
  ShowDistance(m_inset, Edited().m_d3DLiftInset, m_formatter);
}

// Writes *inset only on success. The result goes through a pointer so that the cross slope page
// can hold it back until its target has been accepted too.
bool CVGS_3DLiftDialog::StoreInset(bool quiet, double* inset) {
  const store::CKeyID<double>& key = m_bCrossSlope ? GetVerticalGuidanceKeys().CrossSlopeInsetDistance3D
                                                   : GetVerticalGuidanceKeys().LiftInsetDistance3D;
  const double value = ReadDistance(m_inset, m_formatter);
  if (quiet && !WithinKey(value, key)) return false;
  if (!quiet && !CheckEdit(m_inset, kVGInsetText, key, m_dBladeWidth, m_formatter)) return false;
  *inset = value;
  return true;
}

bool CVGS_3DLiftDialog::StoreValues(bool quiet) { return StoreInset(quiet, &Edited().m_d3DLiftInset); }

CTargetCrossSlopeControls::CTargetCrossSlopeControls()
    : m_edit(ReadDisplayUnitsKey("Display.Units.Crossfall", 1), pages::kTargetEdit, pages::kTargetUnit, false, false) {
  m_edit.SetSlopeLimits(-9999.99, 9999.99);
}

void CTargetCrossSlopeControls::DoDataExchange(CDataExchange* exchange) {
  m_edit.DoDataExchange(exchange);
  DDX_Control(exchange, pages::kAutoReverseChoice, m_autoReverse);
}

void CTargetCrossSlopeControls::Initialise(CWnd* page, CSoftkeyButtonArray* keys, const CVGS_Values& values) {
  m_edit.SetSlopeAngle(values.m_dTargetCrossSlope, true);
  m_dFilled = values.m_dTargetCrossSlope;
  // Must be read after SetSlopeAngle, as it captures the rounded text. If the unit shows one
  // decimal, 2.04 appears as 2.0; Store finds the text unchanged and keeps 2.04. The comparison is
  // on text, so retyping the same digits also keeps the full value.
  m_strShown = WindowText(m_edit);
  FillYesNo(m_autoReverse, values.m_bAutoReverseCrossSlope);
  ::SetDlgItemText(page->m_hWnd, pages::kAutoReverseWord, values.m_bAutoReverseCrossSlope ? "Yes" : "No");
  const bool editable = GetVerticalGuidanceMachine()->IsOperatorOptionEnabled(kAutoReverseOption);
  if (HWND hidden = ::GetDlgItem(page->m_hWnd, editable ? pages::kAutoReverseWord : pages::kAutoReverseChoice))
    ::ShowWindow(hidden, SW_HIDE);
  // The buttons' order matches the cases in Softkey: 1 takes the current slope, 2 changes the
  // sign, 3 and 4 step up and down, 5 sets level.
  if (keys)
    m_edit.SetSoftkeys(keys->GetButton(1).get(), keys->GetButton(2).get(), keys->GetButton(3).get(),
                       keys->GetButton(4).get(), keys->GetButton(5).get());
}

// Leaves the values untouched when the entry is empty or invalid. Unless quiet, it also reports
// the problem and returns the focus to the entry.
bool CTargetCrossSlopeControls::Store(bool quiet, CVGS_Values* values) {
  double angle = kNone;
  const ESlopeStatus status = m_edit.GetSlopeAngle(&angle);
  if (status != eSlopeValid) {
    if (quiet) return false;
    // The shared invalid-value wording; no range is given, so out of range reads "not valid".
    constexpr UINT kBlankText = 1382, kNotValidText = 1383;
    const std::string text = LoadResourceString(status == eSlopeEmpty ? kBlankText : kNotValidText);
    ShowMessageBoxStrings(" ", FormatString1(text, "Target cross slope:"), "Press OK to continue.");
    m_edit.SetFocus();
    return false;
  }
  // While the entry still shows the target it was filled with, the full target is kept: the entry
  // shows it rounded to the crossfall unit's decimals.
  values->m_dTargetCrossSlope = m_dFilled != kNone && WindowText(m_edit) == m_strShown ? m_dFilled : angle;
  if (m_autoReverse.m_hWnd) values->m_bAutoReverseCrossSlope = m_autoReverse.GetCurSel() == 0;
  return true;
}

// The result says whether the key belongs to these controls, not whether anything changed. Keys 1
// to 5 return true even when the edit refuses the action, so the page does not pass them to its
// base class.
bool CTargetCrossSlopeControls::Softkey(int index, double current) {
  bool acted = false;
  switch (index) {
    case 1: acted = current != kNone && m_edit.TakeHere(current); break;
    case 2: acted = m_edit.ToggleSign(); break;
    case 3: acted = m_edit.StepUp(); break;
    case 4: acted = m_edit.StepDown(); break;
    case 5: acted = m_edit.SetLevel(); break;
    default: return false;
  }
  if (acted) m_edit.RefreshSoftkeys();
  return true;
}

void CTargetCrossSlopeControls::SetHereAvailable(bool available) {
  m_edit.SetHereAvailable(available);
  m_edit.RefreshSoftkeys();
}

CVGS_3DCrossSlopeDialog::CVGS_3DCrossSlopeDialog(CVGS_Setup& setup) : CVGS_3DLiftDialog(setup, pages::k3DCrossSlope) {}

void CVGS_3DCrossSlopeDialog::DoDataExchange(CDataExchange* exchange) {
  CVGS_3DLiftDialog::DoDataExchange(exchange);
  m_target.DoDataExchange(exchange);
}

void CVGS_3DCrossSlopeDialog::OnAfterInit() {
  CVGS_3DLiftDialog::OnAfterInit();
  m_target.Initialise(this, GetSoftkeyButtons(), Edited());
  // The base page has just filled this edit with the lift inset, so this must follow it to show
  // the cross slope inset instead.
  ShowDistance(m_inset, Edited().m_d3DCrossSlopeInset, m_formatter);
  if (!GetVerticalGuidanceMachine()->UsesCrossSlopeWording()) {
    ::SetDlgItemText(m_hWnd, pages::kTargetLabel, "Target blade slope:");
    ::SetDlgItemText(m_hWnd, pages::kSlopeSeparator, "Blade slope ---");
  }
}

bool CVGS_3DCrossSlopeDialog::StoreValues(bool quiet) {
  // Held locally until the target is stored too. If the target is refused, the edited inset keeps
  // its old value and the two never change separately.
  double inset = kNone;
  if (!StoreInset(quiet, &inset)) return false;
  if (!m_target.Store(quiet, &Edited())) return false;
  Edited().m_d3DCrossSlopeInset = inset;
  return true;
}

void CVGS_3DCrossSlopeDialog::SoftkeyReleased(int index) {
  // This page has no current cross slope: "Here" stays blank, the sign key does nothing.
  if (index >= 3 && index <= 5 && m_target.Softkey(index, kNone)) return;
  // Keys 1 and 2 are swallowed so that the base class does not act on them.
  if (index >= 1 && index <= 2) return;
  CVGS_3DLiftDialog::SoftkeyReleased(index);
}

// ---- Cross slope, lift + cross slope ----

CVGS_CrossSlopeDialog::CVGS_CrossSlopeDialog(CVGS_Setup& setup, int method)
    : CVGS_BaseDialog(method == 7 ? pages::kCrossSlope : pages::kLiftCrossSlope, setup, setup.GetPageOption()),
      m_current(ReadDisplayUnitsKey("Display.Units.Crossfall", 1), pages::kCurrentSlope, pages::kCurrentSlopeUnit,
                false) {
  // The subscription lasts from constructor to destructor, longer than the window, which is why
  // ProcessMessage checks m_current.m_hWnd before showing a slope.
  SubscribeToMessage<CMachinePosition>(this);
}

CVGS_CrossSlopeDialog::~CVGS_CrossSlopeDialog() { UnsubscribeFromMessage<CMachinePosition>(this); }

void CVGS_CrossSlopeDialog::DoDataExchange(CDataExchange* exchange) {
  CVGS_BaseDialog::DoDataExchange(exchange);
  m_target.DoDataExchange(exchange);
  m_current.DoDataExchange(exchange);
}

void CVGS_CrossSlopeDialog::OnAfterInit() {
  CVGS_BaseDialog::OnAfterInit();
  m_target.Initialise(this, GetSoftkeyButtons(), Edited());
  if (!GetVerticalGuidanceMachine()->UsesCrossSlopeWording()) {
    ::SetDlgItemText(m_hWnd, pages::kTargetLabel, "Target blade slope:");
    ::SetDlgItemText(m_hWnd, pages::kCurrentLabel, "Current blade slope:");
  }
  // Starting from missing makes the first valid position count as a change, which is what makes
  // "Here" available.
  m_dCurrent = kNone;
}

bool CVGS_CrossSlopeDialog::StoreValues(bool quiet) { return m_target.Store(quiet, &Edited()); }

void CVGS_CrossSlopeDialog::SoftkeyReleased(int index) {
  if (m_target.Softkey(index, m_dCurrent)) return;
  CVGS_BaseDialog::SoftkeyReleased(index);
}

void CVGS_CrossSlopeDialog::ProcessMessage(std::shared_ptr<const CMachinePosition> position) {
  // The sign is reversed: a BladeRoll of 1.5 is shown and taken over as -1.5. A null position or a
  // missing roll gives kNone, tested first so that the marker itself is never negated.
  const double current = position && position->BladeRoll != kNone ? -position->BladeRoll : kNone;
  const bool changed = (current == kNone) != (m_dCurrent == kNone);
  m_dCurrent = current;
  if (current != kNone && m_current.m_hWnd) m_current.SetSlopeAngle(current);
  // The softkeys are refreshed only when a current slope appears or disappears, not for each
  // position.
  if (changed) m_target.SetHereAvailable(current != kNone);
}

// ---- Pages with nothing to enter ----

CVGS_PlainDialog::CVGS_PlainDialog(CVGS_Setup& setup, int method, bool offerChangeMethod)
    : CVGS_BaseDialog(method == 9    ? pages::kLiftLiftIndependent
                      : method == 10 ? pages::kLiftLiftLinked
                                     : pages::kLift,
                      setup, offerChangeMethod),
      m_nMethod(method) {}

void CVGS_PlainDialog::OnAfterInit() {
  CVGS_BaseDialog::OnAfterInit();
  // The page's own method can differ from the edited one: the factory passes 13 for method 14 too,
  // so the label has to come from the edited value. SoftkeyReleased makes the same distinction.
  const int edited = Edited().m_nMethod;
  if (m_nMethod == 12 || m_nMethod == 13) SetSoftkey(1, "Depth\nMemories");
  if (m_nMethod == 13) SetSoftkey(2, edited == 14 ? "D. Slope\nMemories" : "Slope\nMemories");
  if (m_nMethod == 15) SetSoftkey(1, "Select\nProfile");
  if (m_nMethod == 16) {
    // The level and sloping planes: the excavator's depth memories come first.
    m_nMachineType = ReadPageMachine().m_nMachineType;
    const bool excavator = IsExcavatorFamilyType(m_nMachineType);
    SetSoftkey(1, excavator ? "Depth\nMemories" : "Slope\nMemories");
    SetSoftkey(2, excavator ? "Slope\nMemories" : "Depth\nMemories");
  }
}

void CVGS_PlainDialog::SoftkeyReleased(int index) {
  CVGS_Services& services = Setup().GetServices();
  if ((m_nMethod == 12 || m_nMethod == 13) && index == 1) {
    services.RunDialog("C2DHexDepthMemoriesDialog");
    return;
  }
  if (m_nMethod == 13 && index == 2) {
    services.RunDialog(Edited().m_nMethod == 14 ? "C2DHexDualSlopeMemoriesDialog" : "C2DHexSlopeMemoriesDialog");
    return;
  }
  if (m_nMethod == 16 && (index == 1 || index == 2)) {
    // Uses the machine type that OnAfterInit read for method 16. On a machine that is neither an
    // excavator nor a blade type, the key is consumed and opens nothing.
    const bool excavator = IsExcavatorFamilyType(m_nMachineType);
    const bool blade = IsDozerFamilyType(m_nMachineType) || m_nMachineType == eGrader;
    if (excavator) services.RunDialog(index == 1 ? "C2DHexDepthMemoriesDialog" : "CLevelAndSlopingPlanesDialog");
    if (blade) services.RunDialog(index == 1 ? "CLevelAndSlopingPlanesDialog" : "CVerticalOffsetDialog");
    return;
  }
  if (m_nMethod == 15 && index == 1) {
    services.RunDialog("CProfileSelectionDialog");
    return;
  }
  CVGS_BaseDialog::SoftkeyReleased(index);
}

// ---- The pages of the methods ----

CVGS_BaseDialog* CVGS_Setup::CreatePage(int method) { return CreateVerticalGuidancePage(method, *this); }

// Creating a page also changes the edited sources and possibly the focus, before anything is
// shown. The page comes from new and is not kept here, so the caller takes it over.
CVGS_BaseDialog* CreateVerticalGuidancePage(int method, CVGS_Setup& setup) {
  CVGS_Values& edited = setup.GetEdited();
  // Checked before the correction, so an unknown method returns null and leaves the edited values
  // as they were.
  if (method < 0 || method > 19) return nullptr;
  SPageMachine machine = ReadPageMachine();
  // The focus as edited: a correction that steps it is held with the other edited values.
  int focus = edited.m_nBladeFocus;
  machine.m_nBladeFocus = focus;
  // The callback captures the local focus by reference, the same variable the rule updates, so it
  // steps from the edited focus and not the stored one.
  CorrectSourcesForMethod(method, machine, &edited.m_nLeft, &edited.m_nRight, &focus, [&] {
    // The next focus in the order the blade focus key steps through.
    return static_cast<int>(NextBladeFocus(static_cast<BYTE>(focus)));
  });
  edited.m_nBladeFocus = focus;
  // The two lasers are linked in this method, so the left offset replaces the right one in the
  // edited values.
  if (method == 10) edited.m_dRightLaserLiftOffset = edited.m_dLeftLaserLiftOffset;
  switch (method) {
    case 0: return new CVGS_3DBaseDialog(pages::kOnePointCentre, setup);
    case 1: return new CVGS_3DBaseDialog(pages::kOnePointFocus, setup);
    case 2: return new CVGS_3DBaseDialog(pages::kTwoPointTips, setup);
    case 3: return new CVGS_OnePointCustomDialog(setup);
    case 4: return new CVGS_TwoPointCustomDialog(setup);
    case 5: return new CVGS_3DLiftDialog(setup);
    case 6: return new CVGS_3DCrossSlopeDialog(setup);
    case 7:
    case 8: return new CVGS_CrossSlopeDialog(setup, method);
    case 9:
    case 10:
    case 11: return new CVGS_PlainDialog(setup, method, setup.GetPageOption());
    case 12: return new CVGS_PlainDialog(setup, 12, true);
    case 15:
    case 17: return new CVGS_PlainDialog(setup, 15, true);
    case 16: return new CVGS_PlainDialog(setup, 16, true);
    // Methods 13, 14, 18 and 19 arrive here and share one page; the range check above has already
    // excluded other numbers.
    default: return new CVGS_PlainDialog(setup, 13, true);
  }
}

}  // namespace guidance
