// The plan view's graphical selection modes: picking a guidance line or a 3D line, placing the
// laser transmitter, and the coverage cursor of the run screen.

#include <climits>
#include <cmath>
#include <mutex>

#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/runscreen/RunScreenMessages.h"
#include "Kelvor/views/CoverageArtist.h"
#include "Kelvor/views/CoverageLegendArtist.h"
#include "Kelvor/views/CoverageServices.h"
#include "Kelvor/views/DXFBackdropArtist.h"
#include "Kelvor/views/GraphicalGuidanceArtist.h"
#include "Kelvor/views/LaserArtist.h"
#include "Kelvor/views/NamedAlignmentArtist.h"
#include "Kelvor/views/PagedLineworkArtist.h"
#include "Kelvor/views/PlanViewDesignArtist.h"
#include "Kelvor/views/PlanViewGuidanceElementArtist.h"
#include "Kelvor/views/PlanViewMap.h"
#include "Kelvor/views/PlanViewVehicleArtist.h"
#include "Kelvor/views/PruenLLArtist.h"
#include "Kelvor/views/SharedWorldPoint.h"
#include "NavigationEngineLib/entities/GraphicalEntity.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/linework/CursorPosition.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/trace/Trace.h"
#include "ShellLib/runscreen/GraphicalSelectionArtist.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/schema/CommonSections.h"

namespace {

constexpr unsigned int kChangeSelectedElement = 7;
constexpr unsigned int kSelectionEnded = 46;
constexpr unsigned int kEscape = 103;
// Integer units per metre of an extension.
constexpr double kExtensionUnit = 0.0001;
// Pick sources.
enum : int { kPickBackdrop = 0, kPickDesign = 1, kPickLinework = 2, kPickNamed = 3, kPickSecondKind = 4 };
// Paged linework picks get this many integer units added: a design line that is nearly as close wins.
constexpr double kLineworkHandicap = 50;

// The extension settings are read, zeroed and put back through this one accessor; the key may be
// null, so callers check it or go through ReadSetting.
CKelvorRegKey* ExtensionKey() { return GetGuidanceSettingsRegKey(); }

double ReadSetting(CKelvorRegKey* key, const CRegEntryID& id) { return key ? key->GetDouble(id) : 0; }

// Extensions are skipped because they are added to the line and carry no identity of their own. A
// list without any other member answers kNoIdentifier.
int32_t ElementOf(const CGuidableGraphicalEntityList& list) {
  const CGraphicalEntity* first = list.GetFirstNonExtension();
  return first ? first->GetID() : CGraphicalEntity::kNoIdentifier;
}

// The three excluded values are markers, not element numbers: passing one on as an element would
// select something that does not exist in the design.
bool IsRealElement(int32_t id) {
  return id != CPlanViewMap::kNoElement && id != CPlanViewMap::kNoElementID && id != CPlanViewMap::k3DLineElement;
}

// A list's bounds moved from its own space into the view's.
CIntegerRect BoundsInSpace(const CGuidableGraphicalEntityList& list, const CIntegerSpace& own,
                           const CIntegerSpace& view) {
  // Goes through world coordinates, because the same integers mean different places in two spaces
  // with different origins.
  return view.WorldRectToInteger(own.IntegerRectToWorld(list.GetExtents()));
}

}  // namespace

// ---- Modes

bool CPlanViewMap::IsCoverageCursorPossible() const {
  // Needs a design model and a terrain recording mode of 1, 6 or 7, where mode 7 also requires a
  // shown layer other than 2. A missing settings key reads as mode 0 and so answers false.
  if (m_nDesignModel == 0) return false;
  CKelvorRegKey* coverage = GetCoverageRegKey();
  const int mode = coverage ? coverage->GetByte(regid::Coverage::TerrainRecordingMode) : 0;
  return mode == 1 || mode == 6 || (mode == 7 && GetShownCoverageLayer() != 2);
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CGraphicalSelectionModeMessage> message) {
  if (!message || !IsInitialised()) return;
  const int mode = static_cast<int>(message->GetEvent());
  // Event 0 ends the running mode and 1 to 4 start one; other values are ignored.
  if (mode == 0)
    EndSelection(message->GetParam());
  else if (mode >= 1 && mode <= 4)
    StartSelection(mode, message->GetParam());
}

// The presence test uses the left position, while the cursor goes to the blade's focus point.
// Without a recent position it starts at the middle of the visible area, so that it begins on
// screen.
void CPlanViewMap::PlaceCursorOnMachine() {
  const std::shared_ptr<const CMachinePosition> position = RecentPosition(kRecentPositionMs);
  if (position && position->LeftPosition.x != kNoValue && position->LeftPosition.y != kNoValue) {
    const C3DCoord& focus = position->GetFocusPoint(position->m_nBladeFocus);
    m_pSelection->SetCursorPoint(focus.x, focus.y);
    return;
  }
  const CWorldRect visible = GetVisibleWorldRect();
  m_pSelection->SetCursorPoint(visible.GetCentreX(), visible.GetCentreY());
}

// Mode 2 places the transmitter and leaves the machine and the guidance lines as they are. The
// other modes hide the machine symbol and the offset lines, and first save the settings and the
// guidance element that EndSelection can put back.
void CPlanViewMap::StartSelection(int mode, unsigned int parameter) {
  if (mode == 2) {
    // While the transmitter is placed the machine is measured from only with a good position.
    if (m_pVehicle) m_pVehicle->SetLowAccuracyShown(false);
    // The dialog's point, when it shared one; without it the beacon stays where it is.
    m_pTransmitterPoint = FindSharedWorldPoint(parameter);
    if (m_pTransmitterPoint) {
      double x = kNoValue, y = kNoValue;
      m_pTransmitterPoint->Get(&x, &y);
      m_pLaser->SetTransmitterPosition(x, y);
    }
    m_nSelectionMode = 2;
    m_bSelectionActive = true;
    m_bLineConfirmed = m_bExtensionApplied = m_b3DLinePickPending = false;
    m_pSelection->SetVisible(true);
    m_pSelection->SetMeasuring(true);
  } else {
    m_nSelectionMode = mode;
    m_bSelectionActive = true;
    m_bLineConfirmed = m_b3DLineUsedHorizontally = m_bExtensionApplied = m_b3DLinePickPending = false;
    m_pSelection->SetVisible(true);
    m_pSelection->SetMeasuring(false);
    if (mode == 3) m_pDesign->SetVisible(false);
    if (mode == 1 || mode == 3) m_pLegend->SetVisible(false);
    CKelvorRegKey* extensions = ExtensionKey();
    // A missing key reads as 0 here. EndSelection writes these values back when it is called with
    // parameter 1.
    m_dSavedExtensionA = ReadSetting(extensions, regid::OnlineGuidance::X3DLineExtensionA);
    m_dSavedExtensionB = ReadSetting(extensions, regid::OnlineGuidance::X3DLineExtensionB);
    m_dSavedEdgeDistance = ReadSetting(GetNavigationRegKey(), regid::Navigation::X3DLineDesignEdgeDistance);
    if (m_pVehicle) m_pVehicle->SetVisible(false);
    m_pGuidance->SetShowOffsetLine(false);
    m_pGuidanceElement->SetShowOffset(false);
    m_pGuidance->SetGuidanceMode(mode == 3 ? 2 : 1);
    InvalidateCanvas(false);
    m_nSavedGuidanceElement = m_pGuidanceElement->GetElement();
  }
  PlaceCursorOnMachine();
  SetDrawWhenCovered(true);
  RedrawIfRequired();
  // Taken while the view is still the operator's own, before any zooming in the mode; EndSelection
  // returns to it.
  m_viewBeforeSelection = GetViewport().GetVisibleRect();
  if (IsCoverageCursorPossible()) UpdateSelectionLabel();
}

// The guidance artist is given a plain pointer to the list that m_pSelected owns, so the candidate
// must be withdrawn before the list is destroyed.
void CPlanViewMap::ClearSelection() {
  m_pGuidance->SetCandidate(nullptr);
  m_pSelected.reset();
  m_nSelectedSource = -1;
}

// Undoes StartSelection. Parameter 1 means the extension settings are to be put back; with another
// value they stay as the mode left them. The mode is kept in a local, because m_nSelectionMode is
// reset halfway through while later steps still depend on which mode ended.
void CPlanViewMap::EndSelection(unsigned int parameter) {
  const int mode = m_nSelectionMode;
  m_pDesign->SetVisible(true);
  SetDrawWhenCovered(false);
  // Mode 4 did not hide the legend, so it is left alone there; without a design model the legend
  // stays hidden.
  if (mode != 4 && m_nDesignModel != 0) m_pLegend->SetVisible(true);
  m_bSelectionActive = false;
  m_pSelection->SetVisible(false);
  m_pSelection->StopMotion();
  if (parameter == 1) {
    // The extension settings as they were when the mode started, and the line extended by them
    // again: before the selected list goes, since that is the line they belong to.
    if (CKelvorRegKey* extensions = ExtensionKey()) {
      if (m_dSavedExtensionA != 1e308)
        extensions->SetDouble(regid::OnlineGuidance::X3DLineExtensionA, m_dSavedExtensionA, 0);
      if (m_dSavedExtensionB != 1e308)
        extensions->SetDouble(regid::OnlineGuidance::X3DLineExtensionB, m_dSavedExtensionB, 0);
    }
    if (CKelvorRegKey* navigation = GetNavigationRegKey(); navigation && m_dSavedEdgeDistance != 1e308)
      navigation->SetDouble(regid::Navigation::X3DLineDesignEdgeDistance, m_dSavedEdgeDistance, 0);
    if (m_bExtensionApplied) {
      ExtendList(ListForExtension());
      InvalidateCanvas(true);
    }
  }
  // Must follow the extension step above: ListForExtension reads the mode to choose between the 3D
  // line and the alignment, and with 0 it would take the alignment even after mode 3.
  m_nSelectionMode = 0;
  if (mode == 1 || mode == 3 || mode == 4) {
    // A machine whose positions have stopped stays hidden here; UpdateMachine shows it again once
    // a fresh position arrives.
    if (m_pVehicle && !m_bMachineStale) m_pVehicle->SetVisible(true);
    InvalidateCanvas(true);
    if (m_pSelected) {
      const int32_t element = m_pSelected->m_pList ? ElementOf(*m_pSelected->m_pList) : kNoElement;
      // Picking a design element put it into this artist as a preview, so the element saved at the
      // start is set again. For a line without an element number or for the 3D line there is no
      // such preview to take back.
      if (element != kNoElementID && element != k3DLineElement) m_pGuidanceElement->SetElement(m_nSavedGuidanceElement);
      ClearSelection();
    }
    m_pGuidance->SetGuidanceMode(0);
    m_pGuidanceElement->SetVisible(true);
    m_pGuidanceElement->SetShowOffset(true);
    m_pGuidance->SetShowOffsetLine(true);
  }
  // An empty rectangle means no view was saved. It is emptied after use, so a second end without a
  // start does not jump back to an old view.
  if (!m_viewBeforeSelection.empty) SetView(m_viewBeforeSelection);
  m_viewBeforeSelection = CIntegerRect();
  PublishSimpleUIEvent(static_cast<int>(kSelectionEnded), 0);
  if (mode == 2) {
    m_pLaser->ReadTransmitterPosition();
    m_pTransmitterPoint.reset();
    CKelvorRegKey* navigation = GetNavigationRegKey();
    if (m_pVehicle) m_pVehicle->SetLowAccuracyShown(navigation && navigation->GetBool(regid::Navigation::LAGuidance));
  }
  // 1e308 marks that no reference position is held, so the next coverage cursor measures from its
  // own first position.
  m_dCoverageCheckX = m_dCoverageCheckY = 1e308;
}

// The centres are cleared first, then the mode ends with parameter 0, so no extension setting is
// written.
void CPlanViewMap::EndCoverageCursor() {
  for (CCoverageArtist* coverage : m_apCoverage) coverage->ClearCentre();
  EndSelection(0);
}

// The base class does its own check first. In mode 4 the first usable position becomes the
// reference, and later ones are compared with that one, not with their predecessor, so slow
// creeping adds up too. From (100, 200) to (100.9, 200.6) the distance is about 1.08, which is
// over 1.0 and ends the cursor.
void CPlanViewMap::UpdateAutoPanSuspension(const CPanCheckPosition* position) {
  CKelvorThreadedGraphicalDisplayWindow::UpdateAutoPanSuspension(position);
  if (!m_bSelectionActive || m_nSelectionMode != 4 || position == nullptr) return;
  if (!position->m_bHighAccuracy && !(IsLowAccuracyFollow() && position->m_bLowAccuracyOrBetter)) return;
  if (m_dCoverageCheckX == 1e308) {
    m_dCoverageCheckX = position->m_dFocusX;
    m_dCoverageCheckY = position->m_dFocusY;
    return;
  }
  // The operator drives on: the cursor gives the map back to the machine.
  if (std::hypot(position->m_dFocusX - m_dCoverageCheckX, position->m_dFocusY - m_dCoverageCheckY) > 1.0)
    EndCoverageCursor();
}

// The motion is applied before the cursor is read, so the coverage centres, the label and the
// panning all use the same new position. AutoPan gets no orientation, as a cursor has none.
void CPlanViewMap::UpdateSelectionCursor() {
  m_pSelection->UpdateMotion();
  const double x = m_pSelection->GetCursorX(), y = m_pSelection->GetCursorY();
  for (CCoverageArtist* coverage : m_apCoverage) coverage->UpdateCentre(x, y);
  if (m_nSelectionMode == 4) UpdateSelectionLabel();
  AutoPan(x, y, kNoValue);
}

void CPlanViewMap::UpdateSelectionLabel() {
  // StartSelection calls this for other modes as well, so the mode is tested here.
  if (m_nSelectionMode != 4) return;
  m_pSelection->SetLabel(GetCoverageServices().GetCoverageValueText(
      m_pSelection->GetCursorX(), m_pSelection->GetCursorY(), GetShownCoverageLayer()));
}

// ---- Picking

CLineworkSelection CPlanViewMap::PickNearest(const CIntegerPoint& point) {
  int32_t radius = INT32_MAX;
  double best = 1e308;
  int winner = -1;
  int winnerKind = 0;
  int32_t winnerElement = 0;
  auto offer = [&](int source, double answer, double handicap, int kind, int32_t element) {
    // A distance of 1e308 or more means the source found nothing.
    if (answer >= 1e308) return;
    const double distance = answer + handicap;
    // Needs a strictly smaller score, so on a tie the source asked earlier keeps the pick.
    if (winner >= 0 && !(distance < best)) return;
    best = distance;
    winner = source;
    winnerKind = kind;
    winnerElement = element;
    // Rounded up so that the winner itself still lies within the radius: 70.2 becomes 71. Values
    // beyond the integer range are capped before the cast, which would otherwise be undefined.
    radius = distance < INT32_MAX ? static_cast<int32_t>(std::ceil(distance)) : INT32_MAX;
  };
  int kind = 0;
  int32_t element = 0;
  double answer = m_pBackdrop->DistanceToNearest(point, radius, &kind);
  WriteCategoryTrace(Trace(), eTraceDebug, "Backdrop said %g", answer);
  offer(kPickBackdrop, answer, kLineworkHandicap, kind, 0);
  answer = m_pDesign->FindNearest(point, &kind, &element, radius);
  WriteCategoryTrace(Trace(), eTraceDebug, "Design said %g", answer);
  offer(kPickDesign, answer, 0, kind, element);
  answer = m_pLinework->FindNearest(point, &kind, radius);
  WriteCategoryTrace(Trace(), eTraceDebug, "Paged linework said %g", answer);
  offer(kPickLinework, answer, kLineworkHandicap, kind, 0);
  answer = m_pNamedAlignment->FindNearest(point, &kind, &element, radius);
  WriteCategoryTrace(Trace(), eTraceDebug, "Named alignments said %g", answer);
  offer(kPickNamed, answer, 0, kind, element);
  answer = m_pPruenLL->FindNearest(point, &kind, &element, radius);
  WriteCategoryTrace(Trace(), eTraceDebug, "Design said %g", answer);
  offer(kPickSecondKind, answer, 0, kind, element);

  CLineworkSelection picked;
  switch (winner) {
    case kPickBackdrop:
      picked.m_pList.reset(m_pBackdrop->GetGuidableList(point, winnerKind));
      if (const auto& set = m_pBackdrop->GetBackdrop(winnerKind)) picked.m_space = set->m_space;
      break;
    case kPickDesign:
      // The design answers from the store its last search found the entity in: search again.
      m_pDesign->FindNearest(point, &kind, &element, INT32_MAX);
      // The radius still belongs to the winner here, since an offer that loses leaves it
      // unchanged.
      picked.m_pList.reset(m_pDesign->GetGuidableList(point, radius));
      // Each source delivers its list with the integer space its coordinates are in. Design lists
      // use the view's space, while backdrop sets and named alignments bring their own, and mixing
      // them would displace the line.
      picked.m_space = GetIntegerSpace();
      break;
    case kPickLinework: picked = m_pLinework->GetGuidableEntities(point, winnerKind); break;
    case kPickNamed: {
      CNamedAlignmentGuidable guidable = m_pNamedAlignment->GetGuidableList(winnerElement);
      picked.m_pList = std::move(guidable.m_pList);
      picked.m_space = guidable.m_space;
      break;
    }
    case kPickSecondKind:
      picked.m_pList.reset(m_pPruenLL->GetGuidableList(point));
      picked.m_space = GetIntegerSpace();
      break;
    default: break;
  }
  // A source can win the search and still deliver no list; the pick then stays empty and the last
  // selected alignment is not overwritten.
  if (picked.m_pList) {
    picked.m_nKind = winner;
    m_nSelectedAlignment = winner == kPickNamed ? winnerElement : 0;
  }
  return picked;
}

// The line just picked comes first, then the one guidance holds: the 3D line in mode 3, the
// alignment otherwise. The pointer is borrowed from its holder and may be null, so it must not be
// kept across ClearSelection or a change of the guidance line.
CGuidableGraphicalEntityList* CPlanViewMap::ListForExtension() const {
  if (m_pSelected && m_pSelected->m_pList) return m_pSelected->m_pList.get();
  const CGraphicalGuidanceArtist::CHeldLine& line =
      m_nSelectionMode == 3 ? m_pGuidance->Get3DLine() : m_pGuidance->GetAlignment();
  return line.m_pList.get();
}

// Changes the list in place. Extensions are added once and afterwards only given new lengths, so
// repeated calls do not lengthen the line further: settings of 2.5 and 4 always give -25000 and
// 40000 units.
void CPlanViewMap::ExtendList(CGuidableGraphicalEntityList* target) {
  if (target == nullptr) return;
  CKelvorRegKey* extensions = ExtensionKey();
  if (target->GetStartExtension() == nullptr) target->AddExtensions();
  // Extension lengths run along the direction of travel at each anchor, so the start extension
  // takes its length negated: both settings are lengths beyond the line's ends.
  target->SetExtensionLengths(-ReadSetting(extensions, regid::OnlineGuidance::X3DLineExtensionA) / kExtensionUnit,
                              ReadSetting(extensions, regid::OnlineGuidance::X3DLineExtensionB) / kExtensionUnit);
}

// Makes the pick a preview; nothing is stored until ConfirmSelection. The earlier selection is
// dropped first so that its candidate does not remain on screen beside the new one.
void CPlanViewMap::PickUnderCursor() {
  m_pGuidanceElement->SetVisible(false);
  ClearSelection();
  m_pGuidance->HideAlignmentWhileSelecting();
  const double x = m_pSelection->GetCursorX(), y = m_pSelection->GetCursorY();
  CLineworkSelection picked;
  if (GetIntegerSpace().ContainsWorldPoint(x, y)) picked = PickNearest(GetIntegerSpace().WorldToInteger(x, y));
  m_b3DLineUsedHorizontally = false;
  if (picked && m_pGuidance->IsIn3DLine(picked.m_pList->GetFirstNonExtension())) {
    // The operator pointed at the 3D line itself: it is offered as the horizontal guide.
    picked = {};
    m_b3DLineUsedHorizontally = true;
  }
  if (picked) {
    const int32_t element = ElementOf(*picked.m_pList);
    m_nSelectedSource = picked.m_nKind;
    m_pSelected = std::make_unique<CLineworkSelection>(std::move(picked));
    // Both conditions matter: an element number counts only when the list comes from the design.
    // Such a pick is previewed by the guidance element artist, and every other pick is drawn as a
    // candidate line.
    if (IsRealElement(element) && m_pSelected->m_pList->GetSetKind() == kSourceDesign) {
      m_pGuidanceElement->SetElement(element);
      m_pGuidanceElement->SetShowOffset(false);
      m_pGuidanceElement->SetVisible(true);
      m_pPruenLL->SetSelectedElement(element);
    } else {
      m_pGuidance->SetCandidate(m_pSelected->m_pList.get(), m_pSelected->m_space);
    }
  }
  InvalidateCanvas(false);
  // Set even when nothing was found, so confirming an empty spot removes the current guidance
  // selection.
  m_bLineConfirmed = true;
}

// Turns the preview into the stored selection, then hands the line to guidance and announces the
// change. The kind stored with the id is 3 for none, 0 for a design element, 1 for a line and 2
// for a named alignment.
void CPlanViewMap::ConfirmSelection(bool threeDLine) {
  // Without a new pick there is nothing to store; lines that were merely extended, or a waiting 3D
  // pick, are published again as they are.
  if (!m_bLineConfirmed) {
    if (m_bExtensionApplied)
      m_pGuidance->RepublishLines();
    else if (m_b3DLinePickPending)
      m_pGuidance->Republish3DLine();
    return;
  }
  int32_t id = kNoElement;
  int kind = 3;
  if (m_b3DLineUsedHorizontally) {
    id = k3DLineElement;
    kind = 1;
  }
  if (m_pSelected && m_pSelected->m_pList) {
    CGuidableGraphicalEntityList& list = *m_pSelected->m_pList;
    id = ElementOf(list);
    // A line without an element number, confirmed as the 3D line, is stored under the marker for
    // it, so that later code can tell that the horizontal guide is the 3D line.
    if (id == kNoElementID && threeDLine) id = k3DLineElement;
    if (id != kNoElementID && id != k3DLineElement) {
      if (m_nSelectedSource == 3) {
        // A named alignment is selected by its id; guidance takes it from the collection.
        SetSelectedElementID(m_nSelectedAlignment, 2);
        PublishConfigurationChange(static_cast<EConfigurationChange>(kChangeSelectedElement), 0);
        return;
      }
      // A design element is selected by its number.
      ClearSelection();
      kind = 0;
    } else {
      kind = 1;
      m_pLinework->UpdateSelectedEntitiesIfYouCan(*m_pSelected);
      // Reads the first and last member, so the list must not be empty. With a start at y 900 and
      // an end at y 400 invert becomes true; if either end is missing it stays false.
      const CIntegerPoint* start = CGuidableGraphicalEntityList::OrientedStart(*list.GetMembers().front());
      const CIntegerPoint* end = CGuidableGraphicalEntityList::OrientedEnd(*list.GetMembers().back());
      // Drawn with its first point above its last: stored the other way round.
      const bool invert = start && end && start->y > end->y;
      double wx = 0, wy = 0;
      // The seed point is saved in world coordinates, which remain valid if the integer space
      // changes later.
      m_pSelected->m_space.IntegerToWorld(list.GetSeedPoint(), &wx, &wy);
      if (m_nSelectionMode == 3)
        Set3DLineSelection(wx, wy, invert, 0);
      else
        SetLineSelection(wx, wy, invert, static_cast<BYTE>(list.GetSetKind()), 0);
    }
  }
  SetSelectedElementID(id, kind);
  if (m_pSelected && m_pSelected->m_pList) {
    // The candidate is withdrawn before its list moves to guidance, so the artist does not hold
    // the same list in two roles.
    m_pGuidance->SetCandidate(nullptr);
    if (m_nSelectionMode == 3)
      m_pGuidance->Set3DLine(std::move(m_pSelected->m_pList), m_pSelected->m_space);
    else
      m_pGuidance->SetHorizontalAlignment(std::move(m_pSelected->m_pList), m_pSelected->m_space);
  }
  ClearSelection();
  // Published last, so that whoever reacts to the change reads the finished selection.
  PublishConfigurationChange(static_cast<EConfigurationChange>(kChangeSelectedElement), 0);
}

// Event 31 snaps to the nearest point that the backdrop, the linework or the design offers inside
// the cursor box, and falls back to the cursor itself. With event 32 both coordinates stay
// kNoValue, which is passed on as no position.
void CPlanViewMap::PlaceTransmitter(unsigned int event) {
  double x = kNoValue, y = kNoValue;
  if (event == 31) {
    const CIntegerRect box = m_pSelection->GetCursorRect();
    const CIntegerPoint centre = box.GetCentre();
    const CIntegerPoint offered[] = {m_pBackdrop->NearestPointInRect(box), m_pLinework->NearestPointInRect(box),
                                     m_pDesign->NearestPointInRect(box)};
    double best = 1e308;
    for (const CIntegerPoint& p : offered) {
      if (p.x == CIntegerPoint::kNoValue || p.y == CIntegerPoint::kNoValue) continue;
      // Calculated in double, because the difference of two distant 32-bit coordinates could
      // overflow an int.
      const double d = std::hypot(double(p.x) - centre.x, double(p.y) - centre.y);
      if (d >= best) continue;
      best = d;
      GetIntegerSpace().IntegerToWorld(p, &x, &y);
    }
    // Still 1e308 means that none of the three had a point in the box.
    if (best == 1e308) {
      x = m_pSelection->GetCursorX();
      y = m_pSelection->GetCursorY();
    }
  }
  m_pLaser->SetTransmitterPosition(x, y);
  if (m_pTransmitterPoint) m_pTransmitterPoint->Set(x, y);
}

void CPlanViewMap::ZoomToSelection(bool withMachine) {
  std::lock_guard<CCriticalSection> guard(m_keyLock);
  // A held zoom key has its own view change waiting, which this zoom gives way to.
  if (m_bExtentsKeyHeld || m_bMachineKeyHeld) return;
  const CGuidableGraphicalEntityList* list = ListForExtension();
  if (list == nullptr) {
    if (withMachine) ZoomToMachine();
    return;
  }
  // The bounds must be read in the space of whichever holder the list came from: the fresh pick,
  // the 3D line or the alignment. The tests follow the order of ListForExtension.
  const CIntegerSpace& own = m_pSelected && m_pSelected->m_pList.get() == list ? m_pSelected->m_space
                             : m_nSelectionMode == 3                           ? m_pGuidance->Get3DLine().m_space
                                                                               : m_pGuidance->GetAlignment().m_space;
  CIntegerRect bounds = BoundsInSpace(*list, own, GetIntegerSpace());
  CIntegerPoint cursor = bounds.GetCentre();
  if (withMachine) {
    const std::shared_ptr<const CMachinePosition> position = RecentPosition(kRecentPositionMs);
    if (position && position->GetStatus() && position->GetStatus()->IsAtLeastLowAccuracy()) {
      const C3DCoord& focus = position->GetFocusPoint(position->m_nBladeFocus);
      if (GetIntegerSpace().ContainsWorldPoint(focus.x, focus.y)) {
        cursor = GetIntegerSpace().WorldToInteger(focus.x, focus.y);
        // The view grows to hold both line and machine, and the cursor moves to the machine.
        // Without a usable position the cursor goes to the middle of the line.
        bounds.IncludePoint(cursor);
      }
    }
  }
  // Leaves a margin of a tenth on each side: bounds 1000 wide become 1200.
  bounds.ScaleAboutCentre(1.2, 1.2);
  SetView(bounds);
  double x = 0, y = 0;
  GetIntegerSpace().IntegerToWorld(cursor, &x, &y);
  m_pSelection->SetCursorPoint(x, y);
}

// The order of the tests is part of the behaviour: confirmation first, then the window's state,
// then starting or ending the coverage cursor, then the zoom steps, and last the events that need
// a running mode.
void CPlanViewMap::HandleSelectionEvent(unsigned int event, unsigned int parameter) {
  // Confirmation and unselecting arrive whatever the window's state.
  if (event == 29 || event == 34) {
    ConfirmSelection(event == 34);
    return;
  }
  if (event == 50) {
    m_pGuidance->UnselectHorizontalGuidance();
    return;
  }
  const bool shown = IsWindowShown();
  if (!shown && !IsAttachedToControl()) return;
  if (IsCoverageCursorPossible()) {
    // Does not return, so the arrow key that starts the coverage cursor goes on to the switch
    // below and also sets it moving.
    if (event >= 35 && event <= 38 && !m_bSelectionActive) StartSelection(4, 0);
    if (event == kEscape && m_bSelectionActive && m_nSelectionMode == 4) {
      EndCoverageCursor();
      return;
    }
  }
  switch (event) {
    case 44: ZoomInPending(); return;
    case 45: ZoomOutPending(); return;
    default: break;
  }
  // The rest moves or uses the cursor of a running mode.
  if (!m_bSelectionActive) return;
  // Read after a possible StartSelection above, which has just placed the cursor.
  const double cx = m_pSelection->GetCursorX(), cy = m_pSelection->GetCursorY();
  switch (event) {
    case 27: PickUnderCursor(); break;
    case 28:
      m_pGuidanceElement->SetVisible(false);
      ClearSelection();
      m_pGuidance->Stop3DLineForHorizontal();
      m_bLineConfirmed = true;
      InvalidateCanvas(false);
      break;
    case 31:
    case 32: PlaceTransmitter(event); break;
    case 33: {
      // Set before the search, so confirming after a miss clears the selection, as it does with an
      // ordinary pick.
      m_bLineConfirmed = true;
      ClearSelection();
      if (!GetIntegerSpace().ContainsWorldPoint(cx, cy)) break;
      CLineworkSelection line =
          m_pLinework->GetGuidableEntities(GetIntegerSpace().WorldToInteger(cx, cy), kSourceSecondLocalPages);
      if (!line) break;
      if (m_pGuidance->IsIn3DLine(line.m_pList->GetFirstNonExtension())) {
        m_pGuidance->Use3DLineForHorizontal();
        if (CKelvorRegKey* extensions = ExtensionKey()) {
          // Pointing at the current 3D line reuses it for horizontal guidance, and both extension
          // lengths go back to zero.
          extensions->SetDouble(regid::OnlineGuidance::X3DLineExtensionA, 0, 0);
          extensions->SetDouble(regid::OnlineGuidance::X3DLineExtensionB, 0, 0);
        }
        InvalidateCanvas(false);
        break;
      }
      m_nSelectedSource = kPickLinework;
      m_pSelected = std::make_unique<CLineworkSelection>(std::move(line));
      m_pGuidance->SetCandidate(m_pSelected->m_pList.get(), m_pSelected->m_space);
      m_pGuidanceElement->SetVisible(false);
      // The new line gets the extensions of the current settings at once, so the preview shows it
      // at the length it will have.
      ExtendList(m_pSelected->m_pList.get());
      break;
    }
    case 35: m_pSelection->AddVelocity(0, -1); break;
    case 36: m_pSelection->AddVelocity(0, 1); break;
    case 37: m_pSelection->AddVelocity(-1, 0); break;
    case 38: m_pSelection->AddVelocity(1, 0); break;
    // The parameter names the released key: 1 left, 2 up, 3 right, 4 down. Up added (0, -1), so
    // its release adds (0, 1); with right still pressed the cursor keeps moving right. Any other
    // value stops it altogether.
    case 39:
      // The key released takes back what its press added.
      if (parameter == 1)
        m_pSelection->AddVelocity(1, 0);
      else if (parameter == 2)
        m_pSelection->AddVelocity(0, 1);
      else if (parameter == 3)
        m_pSelection->AddVelocity(-1, 0);
      else if (parameter == 4)
        m_pSelection->AddVelocity(0, -1);
      else
        m_pSelection->StopMotion();
      break;
    case 40: {
      std::lock_guard<CCriticalSection> guard(m_keyLock);
      if (!m_bExtentsKeyHeld) ZoomToPoint(cx, cy);
      // Cleared even when the zoom was skipped, since SetKeyState set it for this long press and
      // zoom steps are discarded while it is set.
      m_bMachineKeyHeld = false;
      break;
    }
    case 41:
    case 42:
      if (shown) ZoomToSelection(event == 42);
      break;
    case 43: {
      std::lock_guard<CCriticalSection> guard(m_keyLock);
      if (!m_bMachineKeyHeld && GetIntegerSpace().ContainsWorldPoint(cx, cy)) {
        const CIntegerPoint p = GetIntegerSpace().WorldToInteger(cx, cy);
        // The cursor joins the extents as a rectangle of zero size, and its artist is hidden
        // during the calculation so that its drawn symbol does not count as well.
        const CIntegerRect extra = CIntegerRect::FromCorners(p, p);
        m_pSelection->SetVisible(false);
        ZoomToExtents(MinimumZoomWidth(), &extra);
        m_pSelection->SetVisible(true);
      }
      m_bExtentsKeyHeld = false;
      break;
    }
    case 47:
      ExtendList(ListForExtension());
      InvalidateCanvas(true);
      // Tells EndSelection to extend the line again after it puts the settings back, and lets
      // ConfirmSelection publish the lines when nothing new was picked.
      m_bExtensionApplied = true;
      break;
    case 48: m_b3DLinePickPending = true; break;
    default: break;
  }
}

// ---- Pick by position

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CCursorPosition> message) {
  if (!message || !IsInitialised()) return;
  // In mode 1 the operator is choosing a line by hand; a pick that arrives meanwhile is dropped,
  // not kept for later.
  if (m_bSelectionActive && m_nSelectionMode == 1) return;
  PickByPosition(message);
}

// Repeats a pick from a stored point and source kind. It ends in one of three ways: the line goes
// to guidance, the request is left waiting for linework that is not loaded, or the selection is
// cleared because nothing was found.
void CPlanViewMap::PickByPosition(const std::shared_ptr<const CCursorPosition>& message) {
  const double x = message->m_dX, y = message->m_dY;
  if (!GetIntegerSpace().ContainsWorldPoint(x, y)) return;
  const CIntegerPoint point = GetIntegerSpace().WorldToInteger(x, y);
  const int kind = message->m_anValues[2];
  CLineworkSelection found;
  switch (kind) {
    case kSourceGlobalDXF:
    case kSourceLocalDXF:
      found.m_pList.reset(m_pBackdrop->GetGuidableList(point, kind));
      if (const auto& set = m_pBackdrop->GetBackdrop(kind)) found.m_space = set->m_space;
      break;
    case kSourceDesign: {
      int sourceKind = 0;
      int32_t element = 0;
      // Called for its effect on the design artist, which answers the next call from the store
      // found here; the two results are not used.
      m_pDesign->FindNearest(point, &sourceKind, &element, INT32_MAX);
      found.m_pList.reset(m_pDesign->GetGuidableList(point, INT32_MAX));
      found.m_space = GetIntegerSpace();
      break;
    }
    case kSourceLocalPages:
    case kSourceGlobalPages:
    case kSourceStreamed: {
      CPageKey key;
      const uint32_t low = static_cast<uint32_t>(message->m_anValues[0]);
      const uint32_t high = static_cast<uint32_t>(message->m_anValues[1]);
      // Two 16-bit halves per value, with x and y signed: a low word of 0xFFFE0003 gives x = 3 and
      // y = -2, and a high word of 0x00020007 gives id 7 and kind 2.
      key.x = static_cast<int16_t>(low & 0xFFFF);
      key.y = static_cast<int16_t>(low >> 16);
      key.id = static_cast<uint16_t>(high & 0xFFFF);
      key.kind = static_cast<uint8_t>((high >> 16) & 0xFF);
      if (!m_pLinework->IsPageLoaded(key, kind)) {
        // The linework artist serves the pick when the page arrives.
        m_pLinework->SetPendingSelection({x, y, key, kind, message->m_nFlag != 0});
        return;
      }
      found = m_pLinework->GetGuidableEntities(point, kind);
      break;
    }
    case kSourceSecondLocalPages: found = m_pLinework->GetGuidableEntities(point, kind); break;
    default:
      WriteCategoryTrace(Trace(), eTraceInfo,
                         "PlanViewMap: ProcessSelectGraphicalLineMessage the source is type %d, %d", kind,
                         message->m_anValues[0]);
      return;
  }
  // Done before the list is extended or handed over, so the extensions are laid out along the
  // final direction of the line.
  if (found && message->m_nFlag != 0) found.m_pList->Reverse();
  if (kind == kSourceSecondLocalPages) {
    if (!found) {
      // The 3D linework has not arrived yet: the display loop asks again.
      m_pPendingCursor = message;
      return;
    }
    int selectedKind = 0;
    // When the stored selection says that the 3D line also guides horizontally, this is arranged
    // before the held line is replaced by the new one.
    if (GetSelectedElementID(&selectedKind) == k3DLineElement) m_pGuidance->Use3DLineForHorizontal();
    ExtendList(found.m_pList.get());
    m_pGuidance->Replace3DLine(std::move(found.m_pList), found.m_space);
    // The request has been served, so the display loop need not ask again.
    m_pPendingCursor.reset();
  } else {
    // A stored line that can no longer be found is removed from the selection and the change is
    // announced. The empty list still goes on to guidance, so the old alignment does not stay
    // there.
    if (!found) {
      SetSelectedElementID(kNoElement, 3);
      PublishConfigurationChange(static_cast<EConfigurationChange>(kChangeSelectedElement), 0);
    }
    m_pGuidance->SetHorizontalAlignment(std::move(found.m_pList), found.m_space);
    m_pGuidance->UpdateStyles();
  }
  InvalidateCanvas(true);
}
