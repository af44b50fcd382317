/*
 * Holds the lines offered for horizontal and vertical guidance, draws them in colours that show
 * their part, and publishes them by role. An alignment or a 3D line comes in from outside, and the
 * offset line is built from one of them and the stored offset, so a change of source has to go
 * through PublishOffsetLine. A candidate under selection is only borrowed and drawn. Three flags
 * steer the rest: whether the 3D line guides horizontally, whether that choice is locked, and
 * whether the alignment is confirmed. Several methods set them in a fixed order before styles are
 * worked out or lines published.
 */
#include "Kelvor/views/GraphicalGuidanceArtist.h"

#include <utility>

#include "Kelvor/runscreen/RunScreenMessages.h"
#include "NavigationEngineLib/canvas/CanvasUnion.h"
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"
#include "NavigationEngineLib/guidance/lines/GuidableLine.h"
#include "SharedLib/bus/payloads/DesignEntityPayloads.h"
#include "SharedLib/bus/payloads/SettingsPayloads.h"
#include "SharedLib/trace/Trace.h"
#include "ShellLib/runscreen/ForeignSpace.h"
#include "settings/RegKey.h"
#include "settings/access/SettingsAccessors.h"
#include "settings/registry/RegistryHooks.h"
#include "settings/schema/CommonSections.h"

namespace {

// Configuration changes published when the artist rewrites a guidance setting.
constexpr int kOffsetChange = 2;
constexpr int kSelectedElementChange = 7;

// Without a settings key this reports that no element is selected, and ReadOffset reports 0, so no
// offset line is built.
int32_t ReadElement() {
  CKelvorRegKey* key = GetLineSelectionRegKey();
  return key != nullptr ? key->GetLong(regid::OnlineGuidance::ElementID) : CGraphicalGuidanceArtist::kNoElement;
}

double ReadOffset() {
  CKelvorRegKey* key = GetLineSelectionRegKey();
  return key != nullptr ? key->GetDouble(regid::OnlineGuidance::HOffset) : 0;
}

// A line carrying nothing but its role tells subscribers that the role has no line any more.
void PublishEmpty(int32_t role) { PublishGuidableLine(std::make_shared<CGuidableLine>(role)); }

}  // namespace

CGraphicalGuidanceArtist::CGraphicalGuidanceArtist(CCanvasUnion* canvas, TraceCategory* trace)
    : CNonThreadedBackgroundArtist(canvas, trace) {}

CGraphicalGuidanceArtist::~CGraphicalGuidanceArtist() = default;

// Only the offset line counts; the bounds stay empty without one or when its space does not fit
// the artist's.
CIntegerRect& CGraphicalGuidanceArtist::GetIntegerBounds(CIntegerRect& bounds) {
  bounds = CIntegerRect{};
  if (m_offset) {
    CForeignSpace placed{m_offset.m_space};
    if (placed.Update(GetIntegerSpace(), m_offset.m_pList->GetExtents()))
      bounds = placed.ToArtist(m_offset.m_pList->GetExtents());
  }
  return bounds;
}

bool CGraphicalGuidanceArtist::SetIntegerSpace(const CIntegerSpace& space) {
  // The lists stay in their own spaces; only the offset into the artist's changes.
  StoreIntegerSpace(space);
  return true;
}

// The list stays in its own space and the view is shifted to it while it draws. The artist's view
// is put back afterwards, since the next list derives its own from it.
void CGraphicalGuidanceArtist::DrawList(const CGuidableGraphicalEntityList& list, const CIntegerSpace& space, CDC& dc) {
  CForeignSpace placed{space};
  if (!placed.Update(GetIntegerSpace(), list.GetExtents())) return;
  const CViewportTransform view = GetView();
  SetView(placed.ViewFor(view));
  // Drawing changes no member: the list is const to its borrowers, not to its renderer.
  const_cast<CGuidableGraphicalEntityList&>(list).Draw(GetView().GetVisibleRect(), *this, &dc);
  SetView(view);
}

void CGraphicalGuidanceArtist::DrawLine(const CHeldLine& line, CDC& dc) {
  if (line && line.IsVisible()) DrawList(*line.m_pList, line.m_space, dc);
}

void CGraphicalGuidanceArtist::Draw(CDC& dc) {
  if (m_bShowAlignment) DrawLine(m_alignment, dc);
  if (m_pCandidate != nullptr) DrawList(*m_pCandidate, m_candidateSpace, dc);
  if (m_bShow3DLine) DrawLine(m_3DLine, dc);
  if (m_bShowOffsetLine) DrawLine(m_offset, dc);
}

// Paints straight onto the composite device context instead of waiting for Draw. The rectangle
// only decides whether to paint: once it overlaps the view, the lines are drawn for the whole
// visible area.
void CGraphicalGuidanceArtist::RedrawNow(const CIntegerRect& rect) {
  if (GetCanvas() == nullptr || !rect.Overlaps(GetView().GetVisibleRect())) return;
  CDC& dc = GetCanvas()->GetCompositeDC();
  if (m_bShowAlignment) DrawLine(m_alignment, dc);
  if (m_bShow3DLine) DrawLine(m_3DLine, dc);
  if (m_pCandidate != nullptr) DrawList(*m_pCandidate, m_candidateSpace, dc);
  if (m_bShowOffsetLine) DrawLine(m_offset, dc);
}

// The style is kept in the held line as well as in its list, and the two must change together. A
// line that is not held is ignored.
void CGraphicalGuidanceArtist::ApplyStyle(CHeldLine& line, int style) {
  if (!line) return;
  line.m_nStyle = style;
  line.m_pList->SetUsage(style);
}

// Works out visibility and colour afresh from the mode, the candidate and the flags. In mode 1
// with both lines held, the alignment confirmed and no candidate, the alignment is black and a
// guiding 3D line red; a candidate hides the alignment and turns the 3D line blue. Mode 2 hides
// the alignment, and a candidate hides the 3D line as well.
void CGraphicalGuidanceArtist::UpdateStyles() {
  m_bShowAlignment = static_cast<bool>(m_alignment);
  m_bShow3DLine = static_cast<bool>(m_3DLine);
  const bool candidate = m_pCandidate != nullptr;
  int alignmentStyle = kRed;
  int lineStyle = kRed;
  if (m_nSelectionMode != 0) {
    m_bShowOffsetLine = false;
    if (m_nSelectionMode == 2) m_bShowAlignment = false;
    if (candidate && m_nSelectionMode == 2) m_bShow3DLine = false;
    if (candidate && m_nSelectionMode == 1) m_bShowAlignment = false;
    alignmentStyle = !m_bShowAlignment ? kHidden : (m_3DLine && m_bAlignmentConfirmed ? kBlack : kRed);
    lineStyle = !m_bShow3DLine ? kHidden : (candidate ? kBlue : kRed);
  } else {
    m_bShowOffsetLine = true;
    // With an offset line in place, its sources step back to blue and black; without one they stay
    // red.
    if (m_offset) {
      lineStyle = kBlue;
      alignmentStyle = kBlack;
    }
  }
  // Comes after both branches because it overrides them: a visible 3D line that does not guide
  // horizontally is blue in every mode.
  if (m_bShow3DLine && !m_b3DLineGuidesHorizontally) lineStyle = kBlue;
  ApplyStyle(m_alignment, alignmentStyle);
  ApplyStyle(m_3DLine, lineStyle);
}

void CGraphicalGuidanceArtist::SetGuidanceMode(int mode) {
  m_nSelectionMode = mode;
  // Mode 2 turns the extension labels on and mode 0 turns them off; mode 1 leaves them as they
  // are.
  if (m_3DLine && mode == 2) m_3DLine.m_pList->ShowExtensionLabels(true);
  if (mode == 0) {
    if (m_3DLine) m_3DLine.m_pList->ShowExtensionLabels(false);
    // On leaving selection the stored element decides again, replacing what was set meanwhile. It
    // has to be read before UpdateStyles, which depends on the flag.
    m_b3DLineGuidesHorizontally = ReadElement() == k3DLineElement;
  }
  UpdateStyles();
}

// Keeps the pointer and not a copy, so the list must live until another call replaces it. Every
// call also releases the selection lock.
void CGraphicalGuidanceArtist::SetCandidate(const CGuidableGraphicalEntityList* list, const CIntegerSpace& space) {
  // Clearing when there is already no candidate hides the alignment in mode 1. The test needs the
  // old pointer and therefore stands before the assignment.
  if (list == nullptr && m_pCandidate == nullptr && m_nSelectionMode == 1) ApplyStyle(m_alignment, kHidden);
  m_bSelectionLocked = false;
  m_pCandidate = list;
  m_candidateSpace = space;
  if (list != nullptr) {
    m_bAlignmentConfirmed = false;
  } else if (m_nSelectionMode == 1) {
    ApplyStyle(m_3DLine, m_b3DLineGuidesHorizontally ? kRed : kBlue);
  }
}

void CGraphicalGuidanceArtist::Use3DLineForHorizontal() {
  // Has to come first: SetCandidate clears the lock that is set below.
  SetCandidate(nullptr);
  m_bAlignmentConfirmed = false;
  m_b3DLineGuidesHorizontally = true;
  m_bSelectionLocked = true;
  UpdateStyles();
}

void CGraphicalGuidanceArtist::Stop3DLineForHorizontal() {
  const bool wasGuiding = m_b3DLineGuidesHorizontally;
  // Cleared before SetCandidate, which in mode 1 picks the 3D line's colour from this flag and so
  // makes it blue.
  m_b3DLineGuidesHorizontally = false;
  m_bSelectionLocked = false;
  m_bAlignmentConfirmed = true;
  SetCandidate(nullptr);
  if (m_3DLine && wasGuiding) UpdateStyles();
}

// Changes styles only, and only during selection without a candidate. The next UpdateStyles works
// them out again.
void CGraphicalGuidanceArtist::HideAlignmentWhileSelecting() {
  if (m_pCandidate != nullptr || m_nSelectionMode == 0) return;
  ApplyStyle(m_3DLine, kBlue);
  ApplyStyle(m_alignment, kHidden);
}

void CGraphicalGuidanceArtist::Hide3DLineWhileSelecting() {
  if (m_pCandidate != nullptr || m_nSelectionMode == 0) return;
  ApplyStyle(m_3DLine, kHidden);
}

void CGraphicalGuidanceArtist::SetShowOffsetLine(bool show) {
  m_bShowOffsetLine = show;
  ApplyStyle(m_alignment, show ? kBlack : kRed);
}

// Needs a held line, as the list is dereferenced. The space and source kind go along because the
// coordinates are in the list's own space.
void CGraphicalGuidanceArtist::Publish(const CHeldLine& line, int32_t role, bool attributes) const {
  PublishGuidableLine(
      std::make_shared<CGuidableLine>(*line.m_pList, line.m_space, line.m_nSourceKind, attributes, role, 0));
}

// The new alignment is put in place before PublishOffsetLine runs, since the offset line is built
// from it. With a null list the offset may come from the 3D line instead, if that one guides
// horizontally.
void CGraphicalGuidanceArtist::SetHorizontalAlignment(std::unique_ptr<CGuidableGraphicalEntityList> list,
                                                      const CIntegerSpace& space, bool namedAlignment) {
  m_alignment = {};
  if (list) {
    // Read before the move: the initialiser list is evaluated from left to right, so the pointer
    // would already be empty by the time the kind is needed.
    const int kind = list->GetSetKind();
    m_alignment = {std::move(list), space, kind, kRed};
  }
  PublishOffsetLine();
  if (m_alignment) {
    WriteCategoryTrace(GetTraceCategory(), eTraceInfo, "Publishing new horizontal alignment, %d entities",
                       static_cast<int>(m_alignment.m_pList->GetCount()));
    Publish(m_alignment, kAlignmentRole, namedAlignment);
    m_b3DLineGuidesHorizontally = false;
  } else {
    WriteCategoryTrace(GetTraceCategory(), eTraceInfo, "Publishing a NULL horizontal alignment");
    PublishEmpty(kAlignmentRole);
  }
}

void CGraphicalGuidanceArtist::ElementChanged(int32_t id) {
  if (id == kNoElement || id == k3DLineElement) return;
  // Cleared first, so that the call below cannot build an offset line from the 3D line.
  m_b3DLineGuidesHorizontally = false;
  SetHorizontalAlignment(nullptr, GetIntegerSpace());
}

void CGraphicalGuidanceArtist::Set3DLine(std::unique_ptr<CGuidableGraphicalEntityList> list,
                                         const CIntegerSpace& space) {
  // While the selection is locked, a null list leaves the held 3D line in place. The alignment is
  // dropped in either case.
  if (list != nullptr || !m_bSelectionLocked) {
    m_3DLine = {};
    if (list) {
      const int kind = list->GetSetKind();
      m_3DLine = {std::move(list), space, kind, kRed};
    }
  }
  m_alignment = {};
  if (m_3DLine) m_b3DLineGuidesHorizontally = true;
  PublishOffsetLine();
  // When the selection is not locked and there is a settings key, this makes the 3D line the
  // selected element, sets the offset to 0 and removes the offset line built just above. When
  // locked, that offset line stays.
  Publish3DLine(true, true);
}

// Swaps the geometry and keeps the user's settings: neither the element nor the offset is reset. A
// null list publishes the held line again.
void CGraphicalGuidanceArtist::Replace3DLine(std::unique_ptr<CGuidableGraphicalEntityList> list,
                                             const CIntegerSpace& space) {
  if (list) {
    const int kind = list->GetSetKind();
    m_3DLine = {std::move(list), space, kind, kRed};
  }
  Publish3DLine(false, false);
  PublishOffsetLine();
  UpdateStyles();
}

void CGraphicalGuidanceArtist::RepublishLines() {
  Publish3DLine(false, false);
  // The offset line is built again only when it depends on the 3D line, that is without an
  // alignment and with an offset other than 0.
  if (m_3DLine && !m_alignment && ReadOffset() != 0) PublishOffsetLine();
}

void CGraphicalGuidanceArtist::Republish3DLine() { Publish3DLine(false, false); }

// Empties the two horizontal roles but not the 3D line's own role, and keeps the held alignment
// and 3D line.
void CGraphicalGuidanceArtist::UnselectHorizontalGuidance() {
  m_b3DLineGuidesHorizontally = false;
  m_bSelectionLocked = false;
  m_bAlignmentConfirmed = true;
  m_offset = {};
  WriteCategoryTrace(GetTraceCategory(), eTraceInfo, "Horizontal Guidance Unselected - publishing NULL lines");
  PublishEmpty(kAlignmentRole);
  PublishEmpty(kOffsetRole);
  UpdateStyles();
}

// Publishes the empty line only if there was an offset line to remove, so repeated calls send
// nothing.
void CGraphicalGuidanceArtist::DeleteOffsetLine() {
  if (!m_offset) return;
  m_offset = {};
  PublishEmpty(kOffsetRole);
}

void CGraphicalGuidanceArtist::DropBackdropLists() {
  auto fromBackdrop = [](const CHeldLine& line) {
    return line && (line.m_nSourceKind == kGlobalBackdrop || line.m_nSourceKind == kLocalBackdrop);
  };
  if (fromBackdrop(m_alignment)) m_alignment = {};
  // An offset line carries the source kind of the line it was built from, so it goes with its
  // backdrop. Removing it through DeleteOffsetLine also empties its role for subscribers.
  if (fromBackdrop(m_offset)) DeleteOffsetLine();
}

void CGraphicalGuidanceArtist::DropPagedLists(int scheme) {
  if (scheme != 1 && scheme != 2) return;
  // Scheme 1 stands for the local pages and 2 for the global ones; other values drop nothing.
  const int kind = scheme == 1 ? kLocalPages : kGlobalPages;
  if (m_alignment && m_alignment.m_nSourceKind == kind) m_alignment = {};
  if (m_offset && m_offset.m_nSourceKind == kind) DeleteOffsetLine();
  if (m_3DLine && m_3DLine.m_nSourceKind == kind) m_3DLine = {};
}

bool CGraphicalGuidanceArtist::IsIn3DLine(const CGraphicalEntity* entity) const {
  return m_3DLine && m_3DLine.m_pList->Contains(entity);
}

void CGraphicalGuidanceArtist::ClearAll() {
  DeleteOffsetLine();
  m_alignment = {};
  m_3DLine = {};
}

void CGraphicalGuidanceArtist::PublishOffsetLine() {
  // Whatever happens below the old offset line is gone, so every path publishes role 3: either
  // the new line or an empty one. Stopping silently would leave the navigation processor guiding
  // to a line nobody draws.
  m_offset = {};
  // The alignment takes precedence over the 3D line, which serves only when it guides
  // horizontally.
  CHeldLine* source = m_alignment ? &m_alignment : (m_3DLine ? &m_3DLine : nullptr);
  if (!m_alignment && !m_b3DLineGuidesHorizontally) {
    PublishEmpty(kOffsetRole);
    return;
  }
  // A hidden source gets no offset line either.
  if (source == nullptr || !source->IsVisible()) {
    PublishEmpty(kOffsetRole);
    return;
  }
  const double offset = ReadOffset();
  if (offset != 0) {
    // The source gives up red to the offset line; with an offset of 0 it takes red itself.
    ApplyStyle(*source, source == &m_3DLine ? kBlue : kBlack);
    // Metres to integer units: an offset of 2 m becomes 20000.
    const int32_t units = CIntegerPoint::Truncate(offset / 0.0001);
    // The held line takes ownership of the built list. It shares the source's space because its
    // coordinates are derived from the source's.
    m_offset = {std::unique_ptr<CGuidableGraphicalEntityList>(source->m_pList->BuildOffsetList(units)), source->m_space,
                source->m_nSourceKind, kRed};
    Publish(m_offset, kOffsetRole, false);
  } else {
    ApplyStyle(*source, kRed);
    PublishEmpty(kOffsetRole);
  }
}

// The resets are skipped while the selection is locked, so publishing again cannot undo the user's
// choice.
void CGraphicalGuidanceArtist::Publish3DLine(bool resetElement, bool resetVertical) {
  CKelvorRegKey* key = GetLineSelectionRegKey();
  if (resetElement && !m_bSelectionLocked && key != nullptr) {
    // Written before ReadElement is asked below, so a reset also makes the 3D line go out in the
    // alignment role. Without a settings key that second publication does not happen.
    key->SetLong(regid::OnlineGuidance::ElementID, k3DLineElement, eLogAlways);
    PublishConfigurationChange(static_cast<EConfigurationChange>(kSelectedElementChange), 0);
    DeleteOffsetLine();
    key->SetDouble(regid::OnlineGuidance::HOffset, 0, eLogAlways);
    PublishConfigurationChange(static_cast<EConfigurationChange>(kOffsetChange), 0);
  }
  // The vertical guidance owner resets the design-bound settings it keeps (offsets, method).
  if (resetVertical && !m_bSelectionLocked) ResetDesignVerticalGuidanceKeys();
  if (m_3DLine) {
    const int count = static_cast<int>(m_3DLine.m_pList->GetCount());
    WriteCategoryTrace(GetTraceCategory(), eTraceInfo, "Publishing 3D line for vertical guidance, %d entities", count);
    Publish(m_3DLine, k3DLineRole, true);
    if (ReadElement() == k3DLineElement) {
      WriteCategoryTrace(GetTraceCategory(), eTraceInfo, "Publishing 3D line for horizontal guidance, %d entities",
                         count);
      Publish(m_3DLine, kAlignmentRole, true);
    }
  } else {
    WriteCategoryTrace(GetTraceCategory(), eTraceInfo, "Publishing NULL 3D line, and NULL alignment");
    PublishEmpty(k3DLineRole);
    PublishEmpty(kAlignmentRole);
  }
}
