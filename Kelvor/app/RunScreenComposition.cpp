/*
 * Decides which run screens and information lines a machine can show, and builds the information
 * windows that fill those screens. The decisions are functions of plain fact structures, while
 * separate readers fill those structures from the machine, the registry and the operator options.
 * Create gets a set of windows from the registered factory, fills the display and ends with
 * Update, which asks for the facts again and passes on the enabled flags. The factory is shared by
 * the whole program behind a lock and has to be registered before Create, which otherwise builds
 * nothing.
 */
#include "Kelvor/app/RunScreenComposition.h"

#include <initializer_list>
#include <mutex>

#include "Kelvor/app/AppLog.h"
#include "Kelvor/app/NeighbourServices.h"
#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineQueries.h"
#include "SharedLib/app/RegistryAccessor.h"
#include "settings/RegKey.h"
#include "settings/registry/Registry.h"
#include "settings/registry/RegistryHooks.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/MachineCodes.h"

namespace {

std::mutex g_factoryLock;
CInformationWindowFactory g_factory;

// The screens: their information window and views, in the order they are added to a screen.
struct SScreenRow {
  int m_nScreen;
  int m_nWindow;
  std::initializer_list<ERunScreenView> m_views;
};
// Create uses the screen number as an index into this table, so row n must describe screen n.
// Screens 5 and 6 have no views, only their information window.
const SScreenRow kScreenRows[] = {
    {0, 0, {ERunScreenView::ePlanView}},
    {1, 1, {ERunScreenView::eCrossSectionView}},
    {2, 2, {ERunScreenView::eProfileView}},
    {3, 3, {ERunScreenView::eSplitCrossSectionView, ERunScreenView::eSplitProfileView}},
    {4, 4, {ERunScreenView::eLevelView}},
    {5, 5, {}},
    {6, 6, {}},
};

// Holds each window number once. A window added here also needs a place in the deletion order, or
// its own step in DeleteWindows as window 3 has.
constexpr int kWindowCreationOrder[] = {0, 1, 2, 4, 5, 6, 3};
constexpr int kScreenFillOrder[] = {0, 3, 1, 2, 4, 5, 6};
// Window 3 goes after the display line set.
constexpr int kWindowDeletionOrder[] = {5, 6, 0, 1, 2, 4};
// The order the enabled flags reach the display manager: screen 3 last, so that the split screen
// is settled after the stand-alone screens it replaces.
constexpr int kScreenEnableOrder[] = {0, 1, 2, 4, 5, 6, 3};

// ---- Information-line rules ----
using Rule = bool (*)(const SInformationLineFacts&);
using F = SInformationLineFacts;

bool Always(const F&) { return true; }
bool Never(const F&) { return false; }
bool ThreeD(const F& f) { return f.m_bIs3DSystem; }
bool ThreeDOrMainFall(const F& f) { return f.m_bIs3DSystem || f.m_bUsingMainFallSensor; }
// The excavator family passes even while the cross slope is not known.
bool SlopeKnown(const F& f) { return f.m_bCrossSlopeKnown || f.m_bIsExcavatorFamily2; }
bool ThreeD2(const F& f) { return f.m_bIs3DSystem2; }
bool CutFillLeft(const F& f) { return f.m_bHasCrossSlopeSensing && f.m_bGuidanceHasLeftSensor; }
bool CutFillRight(const F& f) { return f.m_bHasCrossSlopeSensing && f.m_bGuidanceHasRightSensor; }
bool CutFillSideSelectable(const F& f) { return !f.m_bIs3DCabMounted || f.m_bIsKWOBLTTT; }
bool ThreeDOrLite(const F& f) { return f.m_bIs3DSystem || f.m_bIs3DLite; }
bool ThreeDOrMastOrLaser(const F& f) { return f.m_bIs3DSystem || f.m_bIsMast2DOrLaserAugmented; }
bool GNSS2(const F& f) { return f.m_bIsGNSSSystem2; }
bool NotMillerPlaner(const F& f) { return !f.m_bIsMillerPlaner; }
bool Excavator2(const F& f) { return f.m_bIsExcavatorFamily2; }
bool QJ655Fitted(const F& f) { return f.m_bQJ655MastFittedLeft || f.m_bQJ655MastFittedRight; }
bool NotExcavatorNorCompactor(const F& f) { return !f.m_bIsExcavatorFamily2 && !f.m_bIsCompactorFamily; }
bool MoldBoardRoll(const F& f) { return f.m_bUsingMainFallSensor && f.m_bUsingBladePitchSensor; }
bool BladeRotation(const F& f) {
  return !f.m_bIsExcavatorFamily2 && f.m_bBladeAngleVariable && f.m_bBladeRotationKnown;
}
bool DozerOrGrader(const F& f) { return f.m_bIsDozerOrGrader; }
bool Compactor(const F& f) { return f.m_bIsCompactorFamily; }
bool CompactionVariant1(const F& f) { return f.m_bCompactionVariant1; }
bool ThreeD3(const F& f) { return f.m_bIs3DSystem3; }
bool ExcavatorFixedBody(const F& f) { return f.m_bExcavatorFixedBody; }
bool ControlledMachine(const F& f) {
  return f.m_bIsDozerFamily || f.m_bIsGrader || f.m_bIsMillerPlaner || f.m_bIsTowedScraperSingleGNSS;
}
bool ControlsLimit(const F& f) { return ControlledMachine(f) && f.m_bControlsConfigured; }
// Dozers and graders always pass; the excavator family passes only with the developer menu
// enabled.
bool OnGroundLine(const F& f) {
  return f.m_bIsDozerFamily || f.m_bIsGrader || (f.m_bIsExcavatorFamily2 && f.m_bDeveloperMenuEnabled);
}
bool ExtendableStick(const F& f) { return f.m_bHasExtendableStick; }
bool RotationGuidance(const F& f) { return f.m_bExcavatorRotationGuidanceOn; }
bool KWOBLTTT(const F& f) { return f.m_bIsKWOBLTTT; }
bool Lite(const F& f) { return f.m_bIs3DLite; }

// The two rules are independent, so one may hold without the other. Item 16 on a miller planer
// with m_bIsGNSSSystem2 set is available but not selectable; item 1 without a 3D system is
// selectable but not available.
struct SLineRow {
  std::initializer_list<int> m_items;
  Rule m_available;
  Rule m_selectable;
};
// Each number from 0 to 70 stands in exactly one row. The search takes the first match, so a
// number entered twice would silently follow the earlier row.
const SLineRow kLineRows[] = {
    {{0}, Always, Always},
    {{1, 2, 3, 4, 5, 6, 9, 10, 19, 24, 26, 30, 37, 46, 52}, ThreeD, Always},
    {{7}, ThreeDOrMainFall, Always},
    {{8}, SlopeKnown, Always},
    {{11, 25, 48, 49, 50, 51}, ThreeD2, Always},
    {{12}, CutFillLeft, CutFillSideSelectable},
    {{13}, CutFillRight, CutFillSideSelectable},
    {{14, 34, 35}, ThreeDOrLite, Always},
    {{15}, ThreeDOrMastOrLaser, Always},
    {{16, 17, 21, 22, 23}, GNSS2, NotMillerPlaner},
    {{18}, Excavator2, Always},
    {{20}, QJ655Fitted, NotExcavatorNorCompactor},
    {{27, 28, 29, 42, 44, 57}, Never, Never},
    {{31, 53}, Excavator2, Excavator2},
    {{32}, MoldBoardRoll, NotExcavatorNorCompactor},
    {{33}, BladeRotation, NotExcavatorNorCompactor},
    {{36, 70}, DozerOrGrader, DozerOrGrader},
    {{38, 39, 40, 41, 43}, Compactor, Compactor},
    {{45}, CompactionVariant1, CompactionVariant1},
    {{47}, ThreeD3, Always},
    {{54, 55, 56, 58, 62}, ExcavatorFixedBody, Excavator2},
    {{59}, ControlsLimit, ControlledMachine},
    {{60}, OnGroundLine, OnGroundLine},
    {{61}, ExtendableStick, ExtendableStick},
    {{63}, RotationGuidance, RotationGuidance},
    {{64, 65, 66}, KWOBLTTT, KWOBLTTT},
    {{67}, Compactor, Compactor},
    {{68, 69}, Lite, Always},
};

const SLineRow* FindLineRow(int item) {
  for (const SLineRow& row : kLineRows)
    for (int code : row.m_items)
      if (code == item) return &row;
  return nullptr;
}

// The member pointer picks which of the row's two rules answers, so both questions share the same
// range handling. Negative items are refused and items above the highest known one are accepted,
// both without looking at the facts; an item within range that has no row is refused.
bool AnswerLine(int item, const F& facts, Rule SLineRow::*rule) {
  if (item < 0) return false;
  if (item > kHighestInformationLineItem) return true;
  const SLineRow* row = FindLineRow(item);
  return row && (row->*rule)(facts);
}

}  // namespace

// Replaces the earlier factory. Windows already built stay as they are until the next Create.
void SetInformationWindowFactory(CInformationWindowFactory factory) {
  std::lock_guard<std::mutex> guard(g_factoryLock);
  g_factory = std::move(factory);
}

bool HasInformationWindowFactory() {
  std::lock_guard<std::mutex> guard(g_factoryLock);
  return static_cast<bool>(g_factory);
}

// ---- Screens ----

bool AreSectionViewsAvailable(const SRunScreenFacts& facts) {
  // This comes first because it overrides the excavator family too: with a 3D system type and
  // navigation model 1 there are no section views on any machine.
  if (facts.m_bIs3DSystemType && facts.m_nNavigationModel == 1) return false;
  return facts.m_bIsExcavatorFamily2 || facts.m_bIs3DSystem;
}

bool IsPlanViewScreenEnabled(const SRunScreenFacts& facts) {
  return facts.m_bOption120 && facts.m_bOption121 && facts.m_bIs3DSystem;
}

// The split screen takes the place of the separate cross-section and profile screens, whose rules
// both ask this one and step back when it holds.
bool IsSplitScreenEnabled(const SRunScreenFacts& facts) {
  return facts.m_bOption120 && facts.m_bOption192 && AreSectionViewsAvailable(facts);
}

// Unlike the profile screen, this one does not require section views to be available. On a machine
// that is neither 3D nor an excavator, with options 120, 122 and 192 on, the split screen is off
// and this one is on.
bool IsCrossSectionScreenEnabled(const SRunScreenFacts& facts) {
  return facts.m_bOption120 && facts.m_bOption122 && !IsSplitScreenEnabled(facts);
}

bool IsProfileScreenEnabled(const SRunScreenFacts& facts) {
  return facts.m_bOption120 && facts.m_bOption123 && AreSectionViewsAvailable(facts) && !IsSplitScreenEnabled(facts);
}

// The counts are the lines in windows 5 and 6; a side screen without lines stays off whatever its
// option says.
std::array<bool, kRunScreenCount> ComputeEnabledScreens(const SRunScreenFacts& facts, int leftLineCount,
                                                        int rightLineCount) {
  std::array<bool, kRunScreenCount> enabled{};
  enabled[0] = IsPlanViewScreenEnabled(facts);
  enabled[1] = IsCrossSectionScreenEnabled(facts);
  enabled[2] = IsProfileScreenEnabled(facts);
  enabled[3] = IsSplitScreenEnabled(facts);
  enabled[4] = facts.m_bOption120 && facts.m_bOption190 && facts.m_bIsExcavatorFamily2;
  enabled[5] = facts.m_bOption120 && facts.m_bOption124 && leftLineCount > 0;
  enabled[6] = facts.m_bOption120 && facts.m_bOption125 && rightLineCount > 0;
  bool any = false;
  for (bool on : enabled) any = any || on;
  // At least one screen is always enabled, even with option 120 off. With every flag false, a 3D
  // system gets screen 0 and any other machine gets screen 1.
  if (!any) enabled[facts.m_bIs3DSystem ? 0 : 1] = true;
  return enabled;
}

SRunScreenFacts ReadRunScreenFacts(bool managerMode) {
  SRunScreenFacts facts;
  // Until the operator options list registers its query, the run screen's options count as on,
  // so that every screen the machine can show is there.
  const bool noOptionsList = !HasOperatorOptionsList();
  auto option = [noOptionsList](int id) { return noOptionsList || IsOperatorOptionEnabled(id); };
  // Manager mode forces this option alone; the others still follow the options list.
  facts.m_bOption120 = managerMode || option(120);
  facts.m_bOption121 = option(121);
  facts.m_bOption122 = option(122);
  facts.m_bOption123 = option(123);
  facts.m_bOption124 = option(124);
  facts.m_bOption125 = option(125);
  facts.m_bOption190 = option(190);
  facts.m_bOption192 = option(192);
  // The shared pointer keeps the machine alive while it is read. Without a machine the facts keep
  // their initial values.
  if (const std::shared_ptr<const CMachine> machine = GetMachine()) {
    facts.m_bIs3DSystem = machine->m_bIs3DSystem;
    facts.m_bIsExcavatorFamily2 = machine->m_bIsExcavatorFamily2;
  }
  if (const CRegistry* registry = GetRegistry()) {
    facts.m_bIs3DSystemType = Is3DSystemType(GetSystemType());
    facts.m_nNavigationModel = registry->GetNavigationRegKey()->GetByte(regid::Navigation::Model);
  }
  return facts;
}

// ---- Information lines ----

bool IsInformationLineAvailable(int item, const SInformationLineFacts& facts) {
  return AnswerLine(item, facts, &SLineRow::m_available);
}

bool IsInformationLineSelectable(int item, const SInformationLineFacts& facts) {
  return AnswerLine(item, facts, &SLineRow::m_selectable);
}

// Gathers one snapshot, so that many lines can be judged against the same state. Sources that are
// not there yet leave their facts at the initial values.
SInformationLineFacts ReadInformationLineFacts() {
  SInformationLineFacts facts;
  if (const std::shared_ptr<const CMachine> machine = GetMachine()) {
    const CMachine& m = *machine;
    facts.m_bIs3DSystem = m.m_bIs3DSystem;
    facts.m_bIs3DSystem2 = m.m_bIs3DSystem2;
    facts.m_bIs3DSystem3 = m.m_bIs3DSystem3;
    facts.m_bIs3DCabMounted = m.m_bIs3DCabMounted;
    facts.m_bIsGNSSSystem2 = m.m_bIsGNSSSystem2;
    facts.m_bIsMast2DOrLaserAugmented = m.m_bIsMast2DOrLaserAugmented;
    facts.m_bCrossSlopeKnown = m.m_crossSlopeKnown.Get();
    facts.m_bHasCrossSlopeSensing = m.m_bHasCrossSlopeSensing;
    facts.m_bBladeAngleVariable = m.m_bladeAngleVariable.Get();
    facts.m_bBladeRotationKnown = m.m_bBladeRotationKnown;
    facts.m_bIsExcavatorFamily2 = m.m_bIsExcavatorFamily2;
    facts.m_bExcavatorFixedBody = m.m_bExcavatorFixedBody;
    facts.m_bHasExtendableStick = m.m_bHasExtendableStick;
    facts.m_bIsCompactorFamily = m.m_bIsCompactorFamily;
    facts.m_bCompactionVariant1 = m.m_bCompactionVariant1;
    facts.m_bIsDozerOrGrader = m.m_bIsDozerOrGrader;
    facts.m_bIsDozerFamily = m.m_bIsDozerFamily;
    facts.m_bIsGrader = m.m_bIsGrader;
    facts.m_bIsMillerPlaner = m.m_bIsMillerPlaner;
    facts.m_bIsTowedScraperSingleGNSS = m.m_bIsTowedScraperSingleGNSS;
    facts.m_bIsKWOBLTTT = m.m_bIsKWOBLTTT;
  }
  // These queries are made only once the registry exists.
  if (GetRegistry()) {
    facts.m_bIs3DLite = Is3DLite();
    facts.m_bUsingMainFallSensor = IsUsingMainFallSensor();
    facts.m_bUsingBladePitchSensor = IsUsingBladePitchSensor();
    facts.m_bQJ655MastFittedLeft = IsQJ655MastFitted(1);
    facts.m_bQJ655MastFittedRight = IsQJ655MastFitted(2);
    facts.m_bExcavatorRotationGuidanceOn = IsExcavatorRotationGuidanceOn();
  }
  facts.m_bGuidanceHasLeftSensor = HasVerticalGuidanceSensor(eGuidanceLeft);
  facts.m_bGuidanceHasRightSensor = HasVerticalGuidanceSensor(eGuidanceRight);
  // Any state other than 0 counts as configured.
  facts.m_bControlsConfigured = QueryControlsState(0) != 0;
  facts.m_bDeveloperMenuEnabled = IsDeveloperMenuEnabled();
  return facts;
}

// These short forms gather all the facts anew on each call. To judge a whole list of lines, read
// the facts once and use the two-argument forms.
bool IsInformationLineAvailable(int item) { return IsInformationLineAvailable(item, ReadInformationLineFacts()); }
bool IsInformationLineSelectable(int item) { return IsInformationLineSelectable(item, ReadInformationLineFacts()); }

// ---- Composition ----

CRunScreenComposition::CRunScreenComposition(CScreenFactsSource facts) : m_facts(std::move(facts)) {}

CRunScreenComposition::~CRunScreenComposition() = default;

// May be called repeatedly, since a second call finds no set and returns. The individual deletions
// go through the set, so it is released last.
void CRunScreenComposition::DeleteWindows() {
  if (!m_pWindows) return;
  for (int window : kWindowDeletionOrder) m_pWindows->DeleteInformationWindow(window);
  m_pWindows->DeleteDisplayLineSet();
  m_pWindows->DeleteInformationWindow(3);
  m_pWindows.reset();
}

// Returns false when no factory is registered or the factory yields no set; the previous windows
// are gone by then. Without a display the windows are still built and the result is true.
bool CRunScreenComposition::Create(CRunScreenDisplay* display) {
  DeleteWindows();
  CInformationWindowFactory factory;
  {
    // The factory is copied under the lock and run after it is released, so a factory that itself
    // calls the registration functions cannot block on this lock.
    std::lock_guard<std::mutex> guard(g_factoryLock);
    factory = g_factory;
  }
  if (factory) m_pWindows = factory();
  if (!m_pWindows) {
    AppLog(eTraceInfo, "%s: no factory registered - skipped", "Information windows and run-screen composition");
    return false;
  }

  m_pWindows->CreateDisplayLineSet();
  for (int window : kWindowCreationOrder) m_pWindows->CreateInformationWindow(window);
  // Lines are loaded after all windows exist and before Update, which reads the line counts of
  // windows 5 and 6 to decide on their screens.
  for (int window = 0; window < kRunScreenCount; ++window) m_pWindows->ReloadLines(window);

  if (display) {
    for (int screen : kScreenFillOrder) {
      const SScreenRow& row = kScreenRows[screen];
      display->AddInformationWindow(row.m_nScreen, row.m_nWindow);
      for (ERunScreenView view : row.m_views)
        if (m_pWindows->HasView(view)) display->AddView(row.m_nScreen, view);
    }
  }
  // The enabled flags and the layout are in place before the first screen is selected.
  Update(display);
  if (display) display->SelectScreen(0);
  return true;
}

// Can be called again whenever the facts or line counts change. Without a window set both counts
// are 0, which keeps screens 5 and 6 off.
void CRunScreenComposition::Update(CRunScreenDisplay* display) {
  if (!display) return;
  const int left = m_pWindows ? m_pWindows->GetLineCount(5) : 0;
  const int right = m_pWindows ? m_pWindows->GetLineCount(6) : 0;
  const std::array<bool, kRunScreenCount> enabled = ComputeEnabledScreens(m_facts(), left, right);
  for (int screen : kScreenEnableOrder) display->EnableScreen(screen, enabled[screen]);
  // The layout follows the complete set of flags, and the current screen is reselected last, once
  // both are settled.
  display->LayOutScreens();
  display->ReselectCurrentScreen();
}

// Applies the same conditions as screen 5 in ComputeEnabledScreens, with facts read at the time of
// the call, so the two must be changed together.
bool CRunScreenComposition::HasLeftInformationLines() const {
  const SRunScreenFacts facts = m_facts();
  return facts.m_bOption120 && facts.m_bOption124 && m_pWindows && m_pWindows->GetLineCount(5) > 0;
}

// The counterpart for screen 6, with option 125 and the lines of window 6.
bool CRunScreenComposition::HasRightInformationLines() const {
  const SRunScreenFacts facts = m_facts();
  return facts.m_bOption120 && facts.m_bOption125 && m_pWindows && m_pWindows->GetLineCount(6) > 0;
}
