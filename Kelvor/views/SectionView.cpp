/*
 * Shows the machine and the design in a vertical section, either across the machine or in profile,
 * from a display thread of its own. Each turn of ThreadBody handles at most one queued message and
 * then runs a display pass, which pulls the newest section, passes it to the machine and design
 * artists, and pans or fits the view. Section data are subscribed to only while the view is shown
 * or attached to a control. Change messages make the artists read their settings again, and the
 * outcome of a visible pass is copied under a lock for GetShownState.
 */
#include "Kelvor/views/SectionView.h"

#include <algorithm>
#include <cmath>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/views/CrossSectionDesignArtist.h"
#include "Kelvor/views/CrossSectionVehicleArtist.h"
#include "Kelvor/views/ProfileMachineArtists.h"
#include "Kelvor/views/VehicleArtistFactory.h"
#include "NavigationEngineLib/entities/GraphicalEntity.h"
#include "NavigationEngineLib/guidance/CrossSectionDesignEntities.h"
#include "NavigationEngineLib/guidance/ProfileDesignEntities.h"
#include "NavigationEngineLib/guidance/VerticalGuidanceParameters.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "NavigationEngineLib/paging/ReferenceSurfaceList.h"
#include "NavigationEngineLib/vguidance/VerticalGuidanceSettings.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/ControlBox.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/threads/TrackedNotificationMessageData.h"
#include "SharedLib/time/VirtualTick.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"
#include "settings/RegKey.h"
#include "settings/RegistryValueTypes.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace {

constexpr double kMetresPerUnit = 0.0001;
// The tracked notification the navigation processor sends when it drops its design.
constexpr LONG kDesignDroppedNotification = 1;
constexpr int kControlBoxZoomsToMachine = 2;
// The section's design state while the design data are still loading.
constexpr int kDesignLoading = 3;

// Configuration changes the views react to.
enum : unsigned int {
  // These values are compared with the event code of a CChange message, so they must not be
  // renumbered; codes not listed fall through to the switch's default.
  kChangeBladeFocus = 0,
  kChangeMachine = 1,
  kChangeHorizontalOffset = 2,
  kChangeSideSlopeMarker = 3,
  kChangeDesign = 6,
  kChangeSelectedElement = 7,
  kChangeCrossSectionDirection = 16,
  kChangeFocusRatios = 18,
  kChangeWidths = 33,
  kChangeSaveView = 72,
};

// The status texts: {no design, off design, no section, loading} for cross-section and profile.
struct SStatusTexts {
  UINT m_noDesign, m_offDesign, m_noSection, m_loading;
};
constexpr SStatusTexts kCrossSectionTexts{20640, 20641, 20642, 20643};
constexpr SStatusTexts kProfileTexts{20644, 20645, 20646, 20647};

// Without a registry key the model reads as 0, which UpdateStatus and the design change treat as
// no design.
int ReadDesignModel() {
  CKelvorRegKey* navigation = GetNavigationRegKey();
  return navigation ? navigation->GetByte(regid::Navigation::Model) : 0;
}

// Reversed: the machine heading less the design heading, modulo 2 pi, lies strictly between a
// quarter and three quarters of a turn.
bool IsHeadingReversed(double design, double machine) {
  // Machine 0.1 and design 6.2 differ by -6.1, which wraps to about 0.18 and is not reversed;
  // machine 3.2 and design 0 give 3.2, which is. Exactly a quarter turn counts as not reversed.
  const double d = WrapAngle(machine - design, 0);
  return d > kPi / 2 && d < 3 * kPi / 2;
}

}  // namespace

SSectionViewMachine ReadSectionViewMachine() {
  SSectionViewMachine facts;
  const CVehicleArtistConfig config = ReadVehicleArtistConfig();
  facts.m_bAngleBlade = config.m_bAngleBlade;
  facts.m_bConveyorAtFront = config.m_bConveyorAtFront;
  if (const std::shared_ptr<const CMachine> machine = GetMachine()) {
    facts.m_nMachineType = machine->m_nMachineType;
    facts.m_bExcavatorKind = machine->m_bIsExcavatorFamily;
    facts.m_bVariableAngleBoom = machine->m_bIsExcavatorVABoom;
    // An excavator-family machine with a single GNSS or total station keeps the ordinary "no
    // section" text even when the mast is configured.
    const bool excavatorMastSensor = machine->m_bIsExcavatorFamily && machine->m_bIsSingleGNSSOrTotalStation;
    facts.m_bOffDesignNote = machine->IsQJ655MastConfigured() && !excavatorMastSensor;
  } else {
    // Without a machine object the configured class stands in for the type, and the facts taken
    // from the machine keep their initial values.
    facts.m_nMachineType = config.m_nMachineClass;
  }
  return facts;
}

CSectionView::CSectionView(HANDLE startEvent, bool lowAccuracyFollow)
    : CSubscribingObject(startEvent, true, lowAccuracyFollow), m_bCrossSectionDirection(::GetCrossSectionDirection()) {}

CSectionView::~CSectionView() {
  // The thread must end first, because its loop uses the artists and the demand released below.
  EndThreadBeforeDestruction();
  SetDemand(false);
  DeleteAllArtists();
}

TraceCategory* CSectionView::Trace() const {
  static TraceCategory* category = RegisterTraceCategory("SectionView", 1);
  return category;
}

void CSectionView::GetLayout(CDisplayWindowLayout* layout) {
  layout->m_nKind = IsCrossSectionView() ? eLayoutSecondFilling : eLayoutFirstFilling;
}

void CSectionView::OnSize(int width, int height) {
  CKelvorThreadedGraphicalDisplayWindow::OnSize(width, height);
  OnWindowRectChanged();
}

// ---- Artists

CCrossSectionVehicleArtist* CSectionView::CreateMachineArtist() {
  // The facts are kept in the member because the status text and the zoom on a newly valid machine
  // depend on them later. They also overwrite the configuration's fields, so that the artist and
  // the view agree about the machine.
  m_machine = ReadMachine();
  CVehicleArtistConfig config = ReadVehicleArtistConfig();
  config.m_nMachineClass = m_machine.m_nMachineType;
  config.m_bAngleBlade = m_machine.m_bAngleBlade;
  config.m_bTwoPieceBoom = m_machine.m_bVariableAngleBoom;
  config.m_bConveyorAtFront = m_machine.m_bConveyorAtFront;
  const CCrossSectionVehicleConfig section = ReadCrossSectionVehicleConfig(m_machine.m_bExcavatorKind);
  // Either branch hands the caller a raw pointer it must own, hence the release on the profile
  // side. RecreateMachineArtist deletes the artist it replaces.
  if (IsCrossSectionView()) return new CCrossSectionVehicleWithBladeArtist(GetCanvas(), Trace(), config, section);
  return CreateProfileMachineArtist(GetCanvas(), Trace(), config, section).release();
}

CCrossSectionVehicleWithBladeArtist* CSectionView::GetBladeArtist() const {
  // The result is null before the artist exists and whenever the machine artist is of another
  // class, so callers must test it.
  return dynamic_cast<CCrossSectionVehicleWithBladeArtist*>(m_pMachine);
}

void CSectionView::OnInitialise() {
  CKelvorThreadedGraphicalDisplayWindow::OnInitialise();
  m_pMachine = CreateMachineArtist();
  AddArtist(m_pMachine, kForeground);
  m_pDesign = new CCrossSectionDesignArtist(GetCanvas(), Trace(), IsCrossSectionView());
  m_pDesign->SetLoadedLinework(m_loadedLinework);
  AddArtist(m_pDesign, kForeground);
  // This comes after both artists are added so that both receive the space. A machine artist
  // created later is given it by RecreateMachineArtist.
  ApplyIntegerSpaceToArtists();
  EnsureVisible(0, 0);
}

void CSectionView::RecreateMachineArtist() {
  // Before initialisation there is nothing to replace; OnInitialise will create the artist from
  // the settings of that moment.
  if (!IsInitialised() || !m_pMachine) return;
  CCrossSectionVehicleArtist* replacement = CreateMachineArtist();
  // The new artist takes the old one's place before the old one is deleted, so the artist list
  // never holds a dangling pointer.
  ReplaceArtist(m_pMachine, replacement, kForeground);
  delete m_pMachine;
  m_pMachine = replacement;
  m_pMachine->SetIntegerSpace(GetIntegerSpace());
  SetView(GetRequestedView());
  // The new artist has received no messages yet, so the latest position and status are replayed to
  // it instead of leaving it without them until the next ones arrive.
  if (auto position = KeepLatestMessage::GetLatest<CMachinePosition>::Get(0))
    m_pMachine->UpdateMachinePosition(position);
  if (auto status = KeepLatestMessage::GetLatest<CMachinePositionStatus>::Get(0)) m_pMachine->SetPositionStatus(status);
}

// ---- View operations

double CSectionView::GetDefaultHalfWidth() const {
  if (!m_pMachine) return 25;
  // The artist answers in integer units of 0.1 mm: 250000 becomes 25 m, the same as the fallback
  // above.
  return m_pMachine->GetAutoFitMinimumWidth() * kMetresPerUnit;
}

bool CSectionView::ZoomToMachine() {
  if (!m_pMachine) return false;
  SetView(m_pMachine->GetZoomToMachineRect());
  return true;
}

void CSectionView::AutoPan(double x, double y, double /*direction*/) {
  const CIntegerSpace& space = GetIntegerSpace();
  // A point outside the integer space cannot be converted to a pixel, so it is dropped here along
  // with missing coordinates.
  if (x == kNoValue || y == kNoValue || !space.ContainsWorldPoint(x, y)) return;
  const CIntegerPoint pixel = GetViewport().IntegerToScreen(space.WorldToInteger(x, y));
  const CRect& canvas = GetCanvasRect();
  // The margin is a fraction of the canvas: 0.1 of a width of 800 gives 80, so pixels 80 to 719
  // count as inside.
  const int mx = static_cast<int>(GetAutoPanMargin() * canvas.Width());
  const int my = static_cast<int>(GetAutoPanMargin() * canvas.Height());
  // Right and bottom edges excluded, as a pixel rectangle holds its points.
  const bool inside = pixel.x >= mx && pixel.x < canvas.Width() - mx && pixel.y >= my && pixel.y < canvas.Height() - my;
  // A blade moving within the margins leaves the picture still; the view pans only once the point
  // has left them.
  if (!inside) PanToWorldPoint(x, y);
}

std::string CSectionView::GetStatusText(int mode) const {
  const SStatusTexts& texts = IsCrossSectionView() ? kCrossSectionTexts : kProfileTexts;
  switch (mode) {
    case kStatusNoDesign: return LoadResourceString(texts.m_noDesign);
    case kStatusNoSection:
      return LoadResourceString(m_machine.m_bOffDesignNote ? texts.m_offDesign : texts.m_noSection);
    case kStatusLoading: return LoadResourceString(texts.m_loading);
    default: return std::string();
  }
}

// ---- Display loop

void CSectionView::ThreadBody() {
  // When this fails the thread ends without OnLeaveLoop, so no view window is saved.
  if (!InitialiseCanvas()) {
    WriteCategoryTrace(Trace(), eTraceError, "Could not initialise Cross Section View display");
    return;
  }
  UpdateStatus();
  while (!IsStopRequested()) {
    // One message a pass: the wait returns as soon as one is queued, without taking it.
    if (WaitAndProcessMessages(kWaitMs, kWaitReturnOnMessage)) ProcessNextMessage();
    // A stop may be requested during the wait or by the message just handled. Without this test
    // one more pass would run and could take the demand again.
    if (IsStopRequested()) break;
    RunDisplayPass();
  }
  OnLeaveLoop();
}

bool CSectionView::IsShownOrAttached() { return IsWindowShown() || IsAttachedToControl(); }

void CSectionView::RunDisplayPass() {
  const bool visible = m_pMachine != nullptr && IsShownOrAttached();
  // A pass that sees the visibility change only takes or releases the demand. Sections are used
  // from the next visible pass on.
  if (visible != m_bVisible) {
    SetDemand(visible);
    m_bVisible = visible;
  } else if (visible) {
    const std::shared_ptr<const CMachinePosition> position =
        KeepLatestMessage::GetLatest<CMachinePosition>::Get(kPositionMaximumAgeMs + 1);
    UpdateAutoPanSuspension(position);
    UpdateFromDesignEntities();
    // The fit needs a blade placed by a current section, so it runs only while the status is a
    // picture, and after the section has been taken.
    if (IsCrossSectionView() && IsSplitView() && GetStatusMode() == kStatusPicture)
      AutoFitAroundBlade(m_pMachine->GetAutoFitMinimumWidth());
  }
  if (!m_bDrawingPaused)
    RedrawIfRequired();
  else
    NoteDisplayPass();
  // A hidden view leaves the last snapshot as it was.
  if (!visible) return;
  SShownState shown;
  shown.m_bDrawn = true;
  shown.m_nStatusMode = GetStatusMode();
  shown.m_dLeftTipOverDesign = LeftTipOverDesign();
  // The snapshot is computed before the lock is taken, so a reader waits only for the copy.
  std::lock_guard<std::mutex> guard(m_shownLock);
  m_shown = shown;
}

CSectionView::SShownState CSectionView::GetShownState() const {
  std::lock_guard<std::mutex> guard(m_shownLock);
  return m_shown;
}

double CSectionView::LeftTipOverDesign() const {
  const CCrossSectionVehicleWithBladeArtist* blade = GetBladeArtist();
  // The height is measured at the left tip, so without a blade artist, a design artist or a placed
  // tip there is no answer.
  if (!blade || !m_pDesign || blade->GetLeftTip().x == CIntegerPoint::kNoValue) return kNoValue;
  double tipX = 0, tipY = 0;
  GetIntegerSpace().IntegerToWorld(blade->GetLeftTip(), &tipX, &tipY);
  for (const CGraphicalEntity* line : m_pDesign->GetDesignLines()) {
    const std::vector<CIntegerPoint>& points = line->GetPoints();
    for (size_t i = 1; i < points.size(); ++i) {
      double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      GetIntegerSpace().IntegerToWorld(points[i - 1], &x0, &y0);
      GetIntegerSpace().IntegerToWorld(points[i], &x1, &y1);
      // The first segment whose x range holds the tip decides; later segments and lines are not
      // looked at.
      if (tipX < std::min(x0, x1) || tipX > std::max(x0, x1)) continue;
      // A vertical segment would divide by zero, so its first end is used. From (0, 2) to (10, 4)
      // a tip at x = 5 meets the design at y = 3.
      const double y = x1 == x0 ? y0 : y0 + (y1 - y0) * (tipX - x0) / (x1 - x0);
      // The drawn heights are exaggerated, so the difference is divided back: a tip at 9 over a
      // design at 3 with exaggeration 2 is 3 m. Positive means above the design.
      return (tipY - y) / m_pDesign->GetVerticalExaggeration();
    }
  }
  return kNoValue;
}

void CSectionView::OnLeaveLoop() {
  SetDemand(false);
  SaveWorldRect();
}

void CSectionView::OnFastSystemShutdown(DWORD startTick) {
  CKelvorThreadedGraphicalDisplayWindow::OnFastSystemShutdown(startTick);
  SaveWorldRect();
}

void CSectionView::SetDemand(bool held) {
  // Repeated calls with the same state do nothing, which keeps subscriptions and their releases in
  // pairs. The destructor relies on this after OnLeaveLoop has already released the demand.
  if (held == m_bDemandHeld) return;
  // The kind is remembered when the demand is taken: the destructor releases it after the
  // concrete view has gone.
  if (held) m_bDemandCross = IsCrossSectionView();
  if (m_bDemandCross) {
    if (held)
      SubscribeToMessage<CCrossSectionDesignEntities>(this);
    else
      UnsubscribeFromMessage<CCrossSectionDesignEntities>(this);
  } else {
    if (held)
      SubscribeToMessage<CProfileDesignEntities>(this);
    else
      UnsubscribeFromMessage<CProfileDesignEntities>(this);
  }
  m_bDemandHeld = held;
}

void CSectionView::UpdateStatus() {
  m_nDesignModel = ReadDesignModel();
  const CVerticalGuidanceSettings settings;
  // The missing design is tested first and so wins over everything else. A visible machine then
  // starts blank until UpdateFromDesignEntities finds a section to show.
  if (settings.Is3DGuidanceMethod() && m_nDesignModel == 0)
    SetStatusMode(kStatusNoDesign);
  else if (m_pMachine && IsShownOrAttached())
    SetStatusMode(kStatusBlank);
  else
    SetStatusMode(kStatusNoSection);
}

std::shared_ptr<const CSectionDesignEntities> CSectionView::GetNewestSection() const {
  // A section kSectionMaximumAgeMs old or older counts as missing.
  if (IsCrossSectionView()) return KeepLatestMessage::GetLatest<CCrossSectionDesignEntities>::Get(kSectionMaximumAgeMs);
  return KeepLatestMessage::GetLatest<CProfileDesignEntities>::Get(kSectionMaximumAgeMs);
}

void CSectionView::UpdateFromDesignEntities() {
  // The "no design" status is not lifted here, even if a section arrives; it takes another
  // UpdateStatus.
  if (GetStatusMode() == kStatusNoDesign || !m_pMachine) return;
  const std::shared_ptr<const CSectionDesignEntities> section = GetNewestSection();
  if (!section || section->m_bEmpty) {
    SetStatusMode(kStatusNoSection);
    return;
  }
  // Sections are numbered by the tick of their position, which wraps after 49 days: newer means
  // ahead modulo 2^32, so that the view keeps drawing across the wrap.
  const uint32_t number = section->m_nTimeStamp;
  // After 0xFFFFFFF0 the number 0x10 differs by 32 and is newer, while an equal number gives 0 and
  // is skipped. Zero in m_nLastSection means that no section has been taken yet.
  if (m_nLastSection != 0 && static_cast<int32_t>(number - m_nLastSection) <= 0) return;
  // This must be noted before the number is stored, since it decides further down between centring
  // the view and a mere auto-pan.
  const bool first = m_nLastSection == 0;
  m_nLastSection = number;

  // The machine counts as facing the design unless the section says the direction matters, both
  // angles are known and they are opposed.
  bool facing = true;
  if (section->m_bFacingDesign && section->m_dHeading != kNoValue && section->m_dDesignAzimuth != kNoValue &&
      IsHeadingReversed(section->m_dDesignAzimuth, section->m_dHeading))
    facing = false;
  // The sign mirrors the picture left to right. Either a direction setting of false or a reversed
  // heading gives -1; both together cancel out and give 1.
  const double sign = m_bCrossSectionDirection == facing ? 1 : -1;
  // Each artist gets the sign before the section, so that the section is taken with the side it
  // belongs to.
  m_pMachine->SetSideSign(sign);
  const bool valid = m_pMachine->UpdateFromSection(section);
  m_pDesign->SetSideSign(sign);
  m_pDesign->SetSection(section);

  // The artists already hold this section, but without both tips there is no blade to follow, so
  // only the status changes.
  if (section->m_dLeftTip[0] == kNoValue || section->m_dRightTip[0] == kNoValue) {
    SetStatusMode(section->m_nVerticalResult == kDesignLoading ? kStatusLoading : kStatusNoSection);
    return;
  }
  SetStatusMode(kStatusPicture);
  // The view follows the blade at the height it is drawn at: exaggerated in the cross sections,
  // as it is in the profiles, whose artists draw without the exaggeration. Following the
  // exaggerated height in a profile would look far above the machine and the design.
  const double voe = IsCrossSectionView() ? m_pMachine->GetVerticalExaggeration() : 1.0;
  double x = 0, y = 0;
  // Focus 0 follows the left tip, 1 the right and 2 the middle: tips at 2 and 6 give 4. For other
  // values the point stays at the origin of the section.
  switch (m_pMachine->GetBladeFocus()) {
    case 0:
      x = section->m_dLeftTip[0];
      y = section->m_dLeftTip[1] * voe;
      break;
    case 1:
      x = section->m_dRightTip[0];
      y = section->m_dRightTip[1] * voe;
      break;
    case 2:
      x = (section->m_dLeftTip[0] + section->m_dRightTip[0]) / 2;
      y = (section->m_dLeftTip[1] + section->m_dRightTip[1]) / 2 * voe;
      break;
    default: break;
  }
  // The artists were given the same sign, so the followed point has to be mirrored with them;
  // heights are not affected.
  x *= sign;
  // The first section brings the blade into view whatever the margins or a suspended auto-pan
  // would say.
  if (first)
    PanToWorldPoint(x, y);
  else if (IsAutoPanAllowed())
    AutoPan(x, y, kNoValue);
  // m_bMachineValid still holds the state of the previous section here, so the zoom happens only
  // when the machine turns valid. PublishMachineValid must therefore come after this test.
  if (valid && !m_bMachineValid && m_machine.m_bExcavatorKind && !IsCrossSectionView() && IsSplitView() &&
      GetControlBoxType() == kControlBoxZoomsToMachine)
    ZoomToMachine();
  PublishMachineValid(valid);
}

void CSectionView::PublishMachineValid(bool valid) {
  // Only a change is published, with event 51 for valid and 52 for invalid, so listeners are not
  // called for each section.
  if (valid == m_bMachineValid) return;
  PublishSimpleUIEvent(valid ? 51 : 52, 0);
  m_bMachineValid = valid;
}

bool CSectionView::AutoFitAroundBlade(int32_t minimumWidth) {
  CCrossSectionVehicleWithBladeArtist* blade = GetBladeArtist();
  // Guidance as old as a missing section is no longer of the blade drawn: no fit, as without one.
  if (!blade || !m_pVerticalGuidance || GetCurrentTickCount() - m_dwVerticalGuidanceTick >= kSectionMaximumAgeMs)
    return true;
  // The box starts as the artist's bounds and grows to take in the design level at both tips.
  CIntegerRect r;
  blade->GetIntegerBounds(r);
  const double voe = blade->GetVerticalExaggeration();
  const auto includeUnder = [&](const CIntegerPoint& tip, double cutFill) {
    if (cutFill == kNoValue || tip.x == CIntegerPoint::kNoValue) return;
    // The cut or fill is turned into exaggerated integer units: 0.5 m at exaggeration 2 moves the
    // point by 10000. The sum is made in 64 bits so that it cannot overflow before it is wrapped.
    r.IncludePoint({tip.x, CIntegerPoint::Wrap(int64_t{tip.y} + static_cast<int64_t>(voe * cutFill / kMetresPerUnit))});
  };
  includeUnder(blade->GetLeftTip(), m_pVerticalGuidance->m_dLeftCutFill);
  includeUnder(blade->GetRightTip(), m_pVerticalGuidance->m_dRightCutFill);
  if (!r.empty) {
    // A zoom margin of 0.1 gives a factor of 1.24, leaving 12 percent of the box free on each
    // side.
    const double factor = 2 * GetZoomMargin() + 1.04;
    r.ScaleAboutCentre(factor, factor);
    if (minimumWidth != 0) {
      // The centre is copied first because including the left point may shift it. A minimum of
      // 250000 reaches 125000 to each side, and a box already wider is left alone.
      const CIntegerPoint c = r.GetCentre();
      r.IncludePoint({CIntegerPoint::Wrap(int64_t{c.x} - minimumWidth / 2), c.y});
      r.IncludePoint({CIntegerPoint::Wrap(int64_t{c.x} + minimumWidth / 2), c.y});
    }
  }
  // The present view, enlarged by a fifth, is the tolerance within which the box may move without
  // a new fit.
  CIntegerRect c = GetRequestedView();
  c.ScaleAboutCentre(1.2, 1.2);
  const uint32_t width = static_cast<uint32_t>(r.GetWidth());
  const uint32_t height = static_cast<uint32_t>(r.GetHeight());
  const bool contained =
      !c.empty && !r.empty && c.left <= r.left && r.right <= c.right && c.top <= r.top && r.bottom <= c.bottom;
  // The view stays while the box is inside the tolerance and larger than 80 percent of its size at
  // the last fit, both ways. After a fit of 1000 by 500, a box of 900 by 450 changes nothing, but
  // a width of 790 fits again. This keeps the picture from rescaling with each small movement.
  if (width > m_nFitWidth && height > m_nFitHeight && contained) return true;
  m_nFitHeight = static_cast<uint32_t>(0.8 * height);
  m_nFitWidth = static_cast<uint32_t>(0.8 * width);
  SetView(r);
  return false;
}

// ---- Saved view window

CYawExtent CSectionView::GetWorldExtent() const {
  CYawExtent extent;
  const CIntegerRect& view = GetRequestedView();
  if (view.empty) {
    // An empty view is recorded as missing values, which RestoreWorldRect ignores when they are
    // read back.
    for (double& value : extent.m_adValues) value = kNoValue;
    return extent;
  }
  const CWorldRect world = GetIntegerSpace().IntegerRectToWorld(view);
  // The order is corner x, corner y, width, height and yaw, as RestoreWorldRect expects. The view
  // is never turned, so the yaw is 0.
  extent.m_adValues[0] = world.m_dMinX;
  extent.m_adValues[1] = world.m_dMinY;
  extent.m_adValues[2] = world.m_dMaxX - world.m_dMinX;
  extent.m_adValues[3] = world.m_dMaxY - world.m_dMinY;
  extent.m_adValues[4] = 0;
  return extent;
}

void CSectionView::RestoreWorldRect(const CYawExtent& world) {
  bool allZero = true;
  for (const double value : world.m_adValues) {
    // One missing value makes the whole extent unusable, and five zeros are taken below as nothing
    // saved; in both cases the view stays as it is.
    if (value == kNoValue) return;
    if (value != 0) allZero = false;
  }
  if (allZero) return;
  // The yaw turns the rectangle about its corner.
  const double x = world.m_adValues[0], y = world.m_adValues[1];
  const double w = world.m_adValues[2], h = world.m_adValues[3], yaw = world.m_adValues[4];
  const double s = std::sin(yaw), c = std::cos(yaw);
  CWorldRect bounds;
  // The view takes the upright box around the turned corners. A width of 4 and height of 2 about
  // (0, 0) with a yaw of a quarter turn span x from -2 to 0 and y from 0 to 4.
  for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {w, 0.0}, {w, h}, {0.0, h}})
    ExtendExtentByPoint(&bounds, x + dx * c - dy * s, y + dx * s + dy * c);
  const CIntegerRect rect = GetIntegerSpace().WorldRectToInteger(bounds);
  // For this model the saved window is not used. Clearing the last number makes the next section
  // count as the first, so the view centres on the blade.
  if (m_nDesignModel == kNoSavedWorldModel) {
    EnsureVisible(0, 0);
    m_nLastSection = 0;
  } else if (!rect.empty && rect.GetWidth() != 0) {
    SetView(rect);
  }
}

// ---- Messages

void CSectionView::ProcessMessage(std::shared_ptr<const CUIEvent> message) {
  if (!message || !IsInitialised() || !IsShownOrAttached()) {
    // The refresh is the one event a hidden view still answers: its status follows the design.
    if (message && IsInitialised() && static_cast<int>(message->GetEvent()) == 101) UpdateStatus();
    return;
  }
  const int event = static_cast<int>(message->GetEvent());
  if (event == 101) {
    UpdateStatus();
    return;
  }
  // The split cross-section view fits itself around the blade.
  if (IsCrossSectionView() && IsSplitView()) return;
  // The refresh event was dealt with above, so it still reaches a split cross-section view, which
  // takes no panning or zooming.
  switch (event) {
    case 1:
    case 2:
    case 3:
    case 4: {
      // The texts are indexed by event less one and must stay in the order of the cases above.
      static const char* const kTexts[] = {"Cross Section View: Panning up", "Cross Section View: Panning down",
                                           "Cross Section View: Panning left", "Cross Section View: Panning right"};
      WriteCategoryTrace(Trace(), eTraceInfo, "%s", kTexts[event - 1]);
      // Without the suspension the next section could pull the view straight back to the blade.
      SuspendAutoPan();
      if (event == 1) PanUp();
      if (event == 2) PanDown();
      if (event == 3) PanLeft();
      if (event == 4) PanRight();
      break;
    }
    case 5:
      WriteCategoryTrace(Trace(), eTraceInfo, "Cross Section View: Zooming in");
      ZoomIn(1);
      break;
    case 6:
      WriteCategoryTrace(Trace(), eTraceInfo, "Cross Section View: Zooming out");
      ZoomOut(1);
      break;
    case 7:
      if (GetStatusMode() == kStatusPicture) ZoomToMachine();
      break;
    case 8:
      if (GetStatusMode() == kStatusPicture && m_pMachine) ZoomToExtents(m_pMachine->GetExtentsMinimumWidth(), nullptr);
      break;
    default: break;
  }
}

void CSectionView::ProcessMessage(std::shared_ptr<const CChange> message) {
  // Unlike the events above, changes are also handled while the view is hidden, so the artists are
  // up to date when it is shown again.
  if (!message || !IsInitialised()) return;
  const unsigned int code = static_cast<unsigned int>(message->GetEvent());
  const unsigned int parameter = message->GetParam();
  switch (code) {
    case kChangeBladeFocus:
      if (m_pMachine) m_pMachine->ReadBladeFocus();
      break;
    case kChangeMachine:
    case kChangeWidths:
      // A machine change counts only with parameter 0, while a change of widths is taken with any
      // parameter.
      if (code == kChangeMachine && parameter != 0) break;
      if (m_pMachine) m_pMachine->ReadDimensions();
      m_pDesign->ReadBladeWidth();
      RecreateMachineArtist();
      break;
    case kChangeHorizontalOffset:
      m_pDesign->ReadHorizontalOffset();
      InvalidateCanvas(true);
      break;
    case kChangeSideSlopeMarker:
      m_pDesign->ReadSideSlopeSelector();
      InvalidateCanvas(true);
      break;
    case kChangeDesign:
      // Validity is withdrawn first, so the first valid section of the new design is published as
      // a fresh change.
      PublishMachineValid(false);
      InvalidateCanvas(true);
      m_nDesignModel = ReadDesignModel();
      if (m_nDesignModel != 0) {
        m_pDesign->SetDesignModel(m_nDesignModel);
        UpdateStatus();
      } else {
        UpdateStatus();
        m_pDesign->Clear();
        UpdateStatus();
      }
      break;
    case kChangeSelectedElement: m_pDesign->ReadSelectedElement(); break;
    case kChangeCrossSectionDirection: m_bCrossSectionDirection = ::GetCrossSectionDirection(); break;
    case kChangeFocusRatios:
      UpdateStatus();
      if (m_pMachine) m_pMachine->UpdateFocusRatios();
      m_pDesign->ReadReferenceSurfaceOffset();
      InvalidateCanvas(true);
      break;
    case kChangeSaveView: SaveWorldRect(); break;
    default: break;
  }
}

void CSectionView::ProcessMessage(std::shared_ptr<const CMachinePosition> message) {
  if (m_pMachine && message) m_pMachine->UpdateMachinePosition(message);
}

void CSectionView::ProcessMessage(std::shared_ptr<const CMachinePositionStatus> message) {
  if (m_pMachine && message) m_pMachine->SetPositionStatus(message);
}

void CSectionView::ProcessMessage(std::shared_ptr<const CGuidableLine> message) {
  if (m_pDesign && message) m_pDesign->SetGuidableLine(message);
}

void CSectionView::ProcessMessage(std::shared_ptr<const CSelectionMode> message) {
  if (!message) return;
  const unsigned int mode = static_cast<unsigned int>(message->GetEvent());
  // Mode 0 resumes drawing and modes 1, 2 and 4 pause it; other modes leave the state alone. A
  // paused view goes on taking sections, so it resumes with current data.
  if (mode == 0) m_bDrawingPaused = false;
  if (mode == 1 || mode == 2 || mode == 4) m_bDrawingPaused = true;
}

void CSectionView::ProcessMessage(std::shared_ptr<const CReferenceSurfaceList> message) {
  if (m_pDesign && message) m_pDesign->ReadReferenceSurfaceOffset();
}

void CSectionView::ProcessMessage(std::shared_ptr<const CVerticalGuidanceParameters> message) {
  if (!message) return;
  m_pVerticalGuidance = std::move(message);
  // AutoFitAroundBlade judges the age of the guidance by this arrival tick, so it must be stored
  // together with the message.
  m_dwVerticalGuidanceTick = GetCurrentTickCount();
}

void CSectionView::ProcessMessage(std::shared_ptr<const CTrackedNotificationMessageData> message) {
  if (!message) return;
  if (message->GetKind() == kDesignDroppedNotification && IsInitialised()) {
    UpdateStatus();
    m_pDesign->Clear();
  }
  // The reply goes out for each kind of notification and last, so that on a dropped design the
  // sender hears back only after the artist has been cleared.
  message->Reply(this);
}

// The display pass pulls the newest section itself through GetNewestSection, so nothing is stored
// here. The arriving message still ends the wait in ThreadBody, which brings the next pass
// forward.
void CSectionView::ProcessMessage(std::shared_ptr<const CCrossSectionDesignEntities>) {}

void CSectionView::ProcessMessage(std::shared_ptr<const CProfileDesignEntities>) {}
