// The plan view's data intake: design, backdrop, zone, paging, linework and named-alignment
// data, and the one integer space their artists share.

#include <algorithm>
#include <cmath>

#include "Kelvor/runscreen/RunScreenMessages.h"
#include "Kelvor/views/AvoidanceZonesArtist.h"
#include "Kelvor/views/DXFBackdropArtist.h"
#include "Kelvor/views/GraphicalGuidanceArtist.h"
#include "Kelvor/views/NamedAlignmentArtist.h"
#include "Kelvor/views/PagedLineworkArtist.h"
#include "Kelvor/views/PlanViewDesignArtist.h"
#include "Kelvor/views/PlanViewGuidanceElementArtist.h"
#include "Kelvor/views/PlanViewMap.h"
#include "Kelvor/views/PruenLLArtist.h"
#include "NavigationEngineLib/avoidance/AvoidanceZoneEntities.h"
#include "NavigationEngineLib/entities/GraphicalEntity.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/guidance/PlanViewDesignEntities.h"
#include "NavigationEngineLib/linework/LineworkEntities.h"
#include "NavigationEngineLib/linework/NamedAlignmentCollection.h"
#include "NavigationEngineLib/paging/LineworkStream.h"
#include "NavigationEngineLib/paging/PagingScheme.h"
#include "NavigationEngineLib/paging/PagingSchemeMessage.h"
#include "NavigationEngineLib/paging/PagingSchemeMessageTracker.h"
#include "SharedLib/platform/ResourceString.h"
#include "SharedLib/trace/Trace.h"
#include "settings/access/SettingsAccessors.h"

namespace {

constexpr unsigned int kChangeSelectedElement = 7;

// The zone box: its caption, what it says and the advice. The text tells what closing the box
// does: the main window unloads the design after box 36 and shuts the program down after box 35.
constexpr UINT kZoneBoxTitle = 2048;         // "Error Loading Avoidance Zone Files"
constexpr UINT kZoneBoxShutDownText = 2051;  // "... cannot be drawn. The system will be shut down."
constexpr UINT kZoneBoxUnloadText = 2064;    // "... cannot be drawn. The design will be unloaded."
constexpr UINT kZoneBoxAdvice = 2052;
constexpr LONG kDesignZoneBoxId = 36;
constexpr LONG kRootZoneBoxId = 35;

CDesignPolylines ToDesignPolylines(const CPlanViewDesignEntities& entities) {
  CDesignPolylines polylines;
  polylines.m_nKind = entities.GetKind();
  polylines.m_vecPolylines.resize(entities.GetCount());
  for (size_t i = 0; i < entities.GetCount(); ++i) {
    const CPlanViewPolyline& source = entities.GetPolyline(i);
    CDesignPolyline& target = polylines.m_vecPolylines[i];
    target.m_nElementID = source.GetElementID();
    target.m_vecPoints = source.m_vecPoints;
  }
  return polylines;
}

// The guidance element artist's form: points with the direction along the line to the next.
std::shared_ptr<const CGuidanceElementPolylines> ToElementPolylines(const CPlanViewDesignEntities& entities) {
  auto polylines = std::make_shared<CGuidanceElementPolylines>(entities.GetCount());
  for (size_t i = 0; i < entities.GetCount(); ++i) {
    const CPlanViewPolyline& source = entities.GetPolyline(i);
    CGuidanceElementPolyline& target = (*polylines)[i];
    target.m_nElementID = source.GetElementID();
    target.m_vecPoints.resize(source.m_vecPoints.size());
    for (size_t p = 0; p < source.m_vecPoints.size(); ++p) {
      const C3DCoord& a = source.m_vecPoints[p];
      const C3DCoord& b = source.m_vecPoints[p + 1 < source.m_vecPoints.size() ? p + 1 : p];
      const C3DCoord& c = p + 1 < source.m_vecPoints.size() ? a : source.m_vecPoints[p > 0 ? p - 1 : 0];
      target.m_vecPoints[p] = {a.x, a.y, std::atan2(b.x - c.x, b.y - c.y)};
    }
  }
  return polylines;
}

std::shared_ptr<const std::vector<CLinearGuidanceElement>> ToLinearElements(const CPlanViewDesignEntities& entities) {
  auto elements = std::make_shared<std::vector<CLinearGuidanceElement>>(entities.GetCount());
  for (size_t i = 0; i < entities.GetCount(); ++i) {
    (*elements)[i].m_vecPoints = entities.GetPolyline(i).m_vecPoints;
    (*elements)[i].m_nIdentifier = entities.GetPolyline(i).GetElementID();
  }
  return elements;
}

CWorldRect ExtentOf(const CPlanViewDesignEntities& entities) {
  CWorldRect extent;
  for (size_t i = 0; i < entities.GetCount(); ++i)
    for (const C3DCoord& point : entities.GetPolyline(i).m_vecPoints) ExtendExtentByPoint(&extent, point.x, point.y);
  return extent;
}

CIntegerSpace SpaceCentredOn(const CWorldRect& world) {
  return CIntegerSpace(static_cast<int32_t>(std::lround(world.GetCentreX())),
                       static_cast<int32_t>(std::lround(world.GetCentreY())));
}

}  // namespace

void CPlanViewMap::ChangeIntegerSpace(int32_t definer, const CIntegerSpace& space) {
  WriteCategoryTrace(Trace(), eTraceInfo, "PlanViewMap: Integer space changed, new location @ %d,%d  defined by %s",
                     space.GetOriginX(), space.GetOriginY(), GetIntegerSpaceDefinerName(definer));
  const CIntegerSpace old = GetIntegerSpace();
  // The shift may pass the 32-bit range; integer coordinates wrap, so the moved rectangle
  // still comes out right when it lies inside the new space.
  // Rounded to the nearest unit either way (adding a half and truncating would be a unit short
  // for every move towards the east or north).
  const int32_t shiftX =
      CIntegerPoint::Wrap(std::llround((double(old.GetOriginX()) - space.GetOriginX()) * kUnitsPerWorldUnit));
  const int32_t shiftY =
      CIntegerPoint::Wrap(std::llround((double(old.GetOriginY()) - space.GetOriginY()) * kUnitsPerWorldUnit));
  SetIntegerSpace(space);
  m_nDefiner = definer;
  if (!IsInitialised()) return;
  ApplyIntegerSpaceToArtists();
  // The view moves by the same whole units, so the picture keeps every pixel.
  if (!GetViewport().GetVisibleRect().empty) ShiftView(shiftX, shiftY);
}

EFitResult CPlanViewMap::FitIntoIntegerSpace(const CWorldRect& world, int32_t definer) {
  if (GetIntegerSpace().ContainsWorldRect(world)) return EFitResult::eFits;
  CWorldRect all = GetArtistsWorldBounds();
  ExtendExtentByExtent(&all, world);
  const CIntegerSpace candidate = SpaceCentredOn(all);
  if (!candidate.ContainsWorldRect(all)) return EFitResult::eDoesNotFit;
  ChangeIntegerSpace(definer, candidate);
  return EFitResult::eFitsAfterChange;
}

void CPlanViewMap::ForgetSource(int sourceKind) {
  if (m_pSelected && m_pSelected->m_pList && m_pSelected->m_pList->GetSetKind() == sourceKind) ClearSelection();
  const CGraphicalGuidanceArtist::CHeldLine& alignment = m_pGuidance->GetAlignment();
  if (alignment && alignment.m_nSourceKind == sourceKind) {
    SetSelectedElementID(kNoElement, 3);
    PublishConfigurationChange(static_cast<EConfigurationChange>(kChangeSelectedElement), 0);
    m_pGuidance->ElementChanged(kNoElement);
    m_pGuidanceElement->SetElement(kNoElement);
    m_pPruenLL->SetSelectedElement(kNoElement);
    InvalidateCanvas(true);
  }
}

bool CPlanViewMap::SetDesignEntities(const std::shared_ptr<const CPlanViewDesignEntities>& entities) {
  if (m_nDefiner == eDefinerPlanViewEntities && (!entities || entities->GetCount() == 0)) {
    m_nDefiner = eDefinerUndefined;
    return true;
  }
  if (!entities) return true;
  const CWorldRect extent = ExtentOf(*entities);
  if (extent.m_bEmpty) return true;
  const EFitResult fit = FitIntoIntegerSpace(extent, eDefinerPlanViewEntities);
  if (fit == EFitResult::eDoesNotFit) {
    m_bSiteTooLarge = true;
    SetStatusMode(kStatusSiteTooLarge);
    WriteCategoryTrace(Trace(), eTraceWarning, "Linework entities don't fit inside integer space! They won't be drawn");
    m_pPendingDesign = entities;
    return false;
  }
  if (fit == EFitResult::eFitsAfterChange) m_pPendingDesign.reset();
  if (m_bSavedViewPending) RestoreSavedView();
  return true;
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CPlanViewDesignEntities> message) {
  if (!message || !IsInitialised()) return;
  if (message->GetKind() == 1 || message->GetKind() == 2) {
    if (!SetDesignEntities(message)) return;
    if (message->GetKind() == 2) {
      m_pPruenLL->SetElements(CPruenLLArtist::kElementKind, ToLinearElements(*message));
    } else {
      m_pGuidanceElement->SetSecondPolylines(ToElementPolylines(*message));
      const CDesignPolylines polylines = ToDesignPolylines(*message);
      m_pDesign->SetSecondDesign(&polylines);
    }
    InvalidateCanvas(true);
    return;
  }
  m_bSiteTooLarge = false;
  if (SetDesignEntities(message)) {
    // A guided line of the old design is picked again from the new one where it starts.
    bool reselect = false;
    double x = 0, y = 0;
    const CGraphicalGuidanceArtist::CHeldLine& alignment = m_pGuidance->GetAlignment();
    if (alignment && alignment.m_nSourceKind == kSourceDesign) {
      const CGraphicalEntity* first = alignment.m_pList->GetFirstNonExtension();
      if (const CIntegerPoint* start = first ? CGuidableGraphicalEntityList::OrientedStart(*first) : nullptr) {
        alignment.m_space.IntegerToWorld(*start, &x, &y);
        reselect = true;
      }
    }
    ForgetSource(kSourceDesign);
    m_pGuidanceElement->SetDesignPolylines(ToElementPolylines(*message));
    const CDesignPolylines polylines = ToDesignPolylines(*message);
    m_pDesign->SetDesign(&polylines);
    if (reselect && GetIntegerSpace().ContainsWorldPoint(x, y)) ReselectDesignLine(x, y);
  }
  InvalidateCanvas(true);
}

void CPlanViewMap::ReselectDesignLine(double x, double y) {
  // The line must run through the point itself (within a centimetre).
  constexpr int32_t kOnTheLine = 100;
  const CIntegerPoint point = GetIntegerSpace().WorldToInteger(x, y);
  int kind = 0;
  int32_t element = 0;
  if (m_pDesign->FindNearest(point, &kind, &element, kOnTheLine) > kOnTheLine) return;
  std::unique_ptr<CGuidableGraphicalEntityList> list(m_pDesign->GetGuidableList(point, kOnTheLine));
  if (!list) return;
  ClearSelection();
  m_pSelected = std::make_unique<CLineworkSelection>();
  m_pSelected->m_pList = std::move(list);
  m_pSelected->m_space = GetIntegerSpace();
  m_pSelected->m_nKind = kSourceDesign;
  m_nSelectedSource = 1;  // the design
  m_bLineConfirmed = true;
  m_nSelectionMode = 1;
  ConfirmSelection(false);
  m_nSelectionMode = 0;
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CDXFEntities> message) {
  if (!message || !IsInitialised()) return;
  const bool local = message->m_nKind == CDXFEntities::kLocal;
  ForgetSource(local ? kSourceLocalDXF : kSourceGlobalDXF);
  const int32_t definer = local ? eDefinerLocalDXF : eDefinerGlobalDXF;
  if (message->m_pStore && message->m_pStore->GetCount() > 0) {
    const CWorldRect world = message->m_space.IntegerRectToWorld(message->m_pStore->GetExtents());
    if (FitIntoIntegerSpace(world, definer) == EFitResult::eDoesNotFit) {
      WriteCategoryTrace(Trace(), eTraceWarning, "DXF entities won't fit inside integer space! They won't be drawn");
      return;
    }
  } else if (m_nDefiner == definer) {
    m_nDefiner = eDefinerUndefined;
  }
  if (m_bSavedViewPending) RestoreSavedView();
  m_pBackdrop->LoadBackdrop(message);
  InvalidateCanvas(true);
}

void CPlanViewMap::ShowZoneBox(bool unloadDesign) {
  // The box is the main window's (the UI thread's); this thread only asks for it.
  const std::string title = LoadResourceString(kZoneBoxTitle);
  const std::string text = LoadResourceString(unloadDesign ? kZoneBoxUnloadText : kZoneBoxShutDownText);
  const std::string advice = LoadResourceString(kZoneBoxAdvice);
  if (!m_hooks.m_messageBox) {
    WriteCategoryTrace(Trace(), eTraceWarning, "PlanViewMap: no owner for the message box (%s): %s",
                       unloadDesign ? "design zones" : "root zones", text.c_str());
    return;
  }
  // A design's zone set and the site's zone set each have their own box.
  m_hooks.m_messageBox(title, text, advice, unloadDesign ? kDesignZoneBoxId : kRootZoneBoxId);
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CAvoidanceZoneEntities> message) {
  if (!IsInitialised()) return;
  // The artist draws the zone module's set through an offset and never changes it.
  auto zones = std::const_pointer_cast<CAvoidanceZoneEntities>(message);
  if (!zones || zones->GetZoneCount() == 0) {
    m_pZones->ClearZones();
    InvalidateCanvas(true);
    return;
  }
  const CWorldRect world = zones->GetIntegerSpace().IntegerRectToWorld(zones->GetZonesExtent());
  if (FitIntoIntegerSpace(world, eDefinerAvoidance) == EFitResult::eDoesNotFit) {
    WriteCategoryTrace(Trace(), eTraceWarning,
                       "Avoidance Zone entities won't fit inside integer space! They won't be drawn");
    ShowZoneBox(zones->GetValue() != 0);
    return;
  }
  if (m_bSavedViewPending) RestoreSavedView();
  m_pZones->SetZones(zones);
  InvalidateCanvas(true);
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CPagingSchemeMessage> message) {
  if (!message || !IsInitialised()) return;
  const int kind = static_cast<int>(message->GetChannel());
  int32_t definer = eDefinerUndefined;
  if (kind == 0) {
    definer = eDefinerDesignPaging;
  } else if (kind == 1) {
    definer = eDefinerLocalLineworkPaging;
    ForgetSource(kSourceLocalPages);
  } else if (kind == 2) {
    definer = eDefinerGlobalLineworkPaging;
    ForgetSource(kSourceGlobalPages);
  }
  m_pLinework->ProcessPagingScheme(message);
  const std::shared_ptr<CPagingScheme>& scheme = message->GetScheme();
  if (!scheme) {
    InvalidateCanvas(true);
    if (m_nDefiner == definer) m_nDefiner = eDefinerUndefined;
    return;
  }
  if (kind < 0 || kind > 2) return;
  CWorldRect all = GetArtistsWorldBounds();
  ExtendExtentByPoint(&all, scheme->GetOriginX(), scheme->GetOriginY());
  const CIntegerSpace candidate = SpaceCentredOn(all);
  if (candidate.ContainsWorldRect(all)) {
    if (candidate.GetOriginX() != GetIntegerSpace().GetOriginX() ||
        candidate.GetOriginY() != GetIntegerSpace().GetOriginY())
      ChangeIntegerSpace(definer, candidate);
    m_bSiteTooLarge = false;
  } else {
    m_bSiteTooLarge = true;
    SetStatusMode(kStatusSiteTooLarge);
    WriteCategoryTrace(Trace(), eTraceError, "Can't fit design and existing background linework into integer space!");
  }
  InvalidateCanvas(true);
}

bool CPlanViewMap::LineworkSelectionAllowed() const {
  return !(m_bSelectionActive && (m_nSelectionMode == 1 || m_nSelectionMode == 3));
}

void CPlanViewMap::SelectLineworkLine(CLineworkSelection& selection, bool namedAlignment) {
  if (m_bSelectionActive && m_nSelectionMode == 3)
    m_pGuidance->Set3DLine(std::move(selection.m_pList), selection.m_space);
  else
    m_pGuidance->SetHorizontalAlignment(std::move(selection.m_pList), selection.m_space, namedAlignment);
  PublishConfigurationChange(static_cast<EConfigurationChange>(kChangeSelectedElement), 0);
}

void CPlanViewMap::ProcessMessage(std::shared_ptr<const CLineworkStream> message) {
  if (!message || !IsInitialised()) return;
  ForgetSource(kSourceStreamed);
  CLineworkSelection selection;
  m_pLinework->LoadLinework(message, LineworkSelectionAllowed(), selection);
  if (selection) SelectLineworkLine(selection);
  if (m_bSavedViewPending)
    RestoreSavedView();
  else
    InvalidateCanvas(true);
}

void CPlanViewMap::ProcessLineworkEntry(const std::shared_ptr<const CPagedLineworkEntities>& entry) {
  if (!entry || !IsInitialised()) return;
  const DWORD channel = entry->GetChannel();
  if (channel > 2 || !GetPagingSchemeMessageTracker()->IsCurrentPagingScheme(channel, entry->GetSchemeId())) {
    WriteCategoryTrace(Trace(), eTraceInfo, "PlanViewMap: Unloaded design linework entities discarded");
    return;
  }
  CLineworkSelection selection;
  if (!m_pLinework->ProcessPageMessage(entry, selection, LineworkSelectionAllowed())) return;
  const bool found = static_cast<bool>(selection);
  if (found) {
    SelectLineworkLine(selection);
  } else {
    SetSelectedElementID(kNoElement, 3);
    PublishConfigurationChange(static_cast<EConfigurationChange>(kChangeSelectedElement), 0);
  }
  m_pGuidance->UpdateStyles();
  if (found) m_pGuidance->RedrawNow(GetViewport().GetVisibleRect());
}

void CPlanViewMap::ApplyNamedAlignmentChanges() {
  CNamedAlignmentCollection& collection =
      m_hooks.m_pNamedAlignments ? *m_hooks.m_pNamedAlignments : GetNamedAlignmentCollection();
  {
    // Most passes find nothing new; they do not keep the guidance's readers waiting.
    CNamedAlignmentCollectionReadLock lock(collection);
    if (!collection.m_bChanged) return;
  }
  std::shared_ptr<CNamedAlignmentEntities> arrived;
  {
    CNamedAlignmentCollectionWriteLock lock(collection);
    if (!lock.IsHeld() || !collection.m_bChanged) return;
    std::erase_if(m_vecTakenAlignments, [](const std::weak_ptr<CNamedAlignmentEntities>& w) { return w.expired(); });
    size_t waiting = 0;
    for (const std::shared_ptr<CNamedAlignmentEntities>& alignment : *lock.Get()) {
      const bool taken = std::any_of(m_vecTakenAlignments.begin(), m_vecTakenAlignments.end(),
                                     [&](const auto& w) { return w.lock() == alignment; });
      if (taken || alignment->GetLoadState() != 1) continue;
      if (!arrived)
        arrived = alignment;
      else
        ++waiting;
    }
    // One alignment a pass; the flag goes once the last one has been taken.
    if (waiting == 0) collection.m_bChanged = false;
    if (!arrived) return;
    m_vecTakenAlignments.push_back(arrived);
    // An alignment that cannot share the view's space stays in the collection for guidance and
    // the other views; only this view leaves it undrawn (the artist skips what does not fit).
    if (arrived->GetStore() &&
        !GetIntegerSpace().ContainsWorldRect(arrived->GetSpace().IntegerRectToWorld(arrived->GetStore()->GetExtents())))
      WriteCategoryTrace(Trace(), eTraceError,
                         "A collection of graphical entities will not fit in integer space, they have been discarded");
  }
  CNamedAlignmentGuidable pending;
  bool answered = false;
  {
    // The alignment's hidden and guidance marks are read under the collection's lock.
    CNamedAlignmentCollectionReadLock lock(collection);
    answered = m_pNamedAlignment->AlignmentArrived(arrived, &pending);
  }
  if (answered && pending.m_pList) {
    CLineworkSelection selection;
    selection.m_pList = std::move(pending.m_pList);
    selection.m_space = pending.m_space;
    SelectLineworkLine(selection, true);
  }
  m_pGuidance->RedrawNow(GetViewport().GetVisibleRect());
}
