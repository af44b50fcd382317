/*
 * Chains entities into a guidance line and derives offset copies and end extensions from it.
 * Members are held by reference count, and travel direction comes from each entity's reversed
 * flag, so reversing a list never reorders or rewrites its geometry. The joint logic compares
 * oriented ends within a tolerance, which makes correct orientation a precondition for adding
 * extensions or offsetting. Marks written on members are shared state that other lists see, so
 * construction, marking and destruction have to stay in step.
 */
#include "NavigationEngineLib/entities/GuidableGraphicalEntityList.h"

#include <algorithm>
#include <vector>

#include "NavigationEngineLib/entities/ExtensionEntity.h"
#include "NavigationEngineLib/entities/GraphicalEntityWithElevation.h"
#include "NavigationEngineLib/entities/LineEntity.h"
#include "SharedLib/numeric/Numeric.h"

namespace {

constexpr int32_t kFreeMark = CGraphicalEntity::kNoColour;
constexpr int32_t kListMark = CGraphicalEntity::kMarkedListColour;

// A null end meets nothing, not even another null, so an entity without ends never forms a joint.
bool Meet(const CIntegerPoint* a, const CIntegerPoint* b) {
  return a != nullptr && b != nullptr && a->IsWithin(*b, CGuidableGraphicalEntityList::kJointTolerance);
}

double EndElevation(const CGraphicalEntity& entity, bool atStart) {
  // Picks the stored first end for the start of an unreversed entity or the end of a reversed one,
  // and the stored last end otherwise. The integer is scaled by 10000, so 25000 becomes 2.5.
  const int32_t* value = entity.GetEndElevationValue(atStart != entity.IsReversed());
  return value == nullptr ? kNoValue : *value / 10000.0;
}

CIntegerPoint OriginShift(const CIntegerPoint& newOrigin, const CIntegerPoint& oldOrigin) {
  // The subtraction runs in double, so coordinates far apart cannot overflow before the scaling. A
  // new x of 105 against an old x of 100 gives 50000.
  return {CIntegerPoint::Truncate((static_cast<double>(newOrigin.x) - oldOrigin.x) * 10000.0),
          CIntegerPoint::Truncate((static_cast<double>(newOrigin.y) - oldOrigin.y) * 10000.0)};
}

}  // namespace

// For an unreversed entity this is the stored first end, for a reversed one the stored last end.
// The pointer is into the entity, so it must not outlive it.
const CIntegerPoint* CGuidableGraphicalEntityList::OrientedStart(const CGraphicalEntity& entity) {
  return entity.GetEndPoint(!entity.IsReversed());
}

const CIntegerPoint* CGuidableGraphicalEntityList::OrientedEnd(const CGraphicalEntity& entity) {
  return entity.GetEndPoint(entity.IsReversed());
}

CGuidableGraphicalEntityList::CGuidableGraphicalEntityList(int setKind, bool markMembers)
    : m_nSetKind(setKind), m_bMarkMembers(markMembers), m_bReleaseMarks(markMembers) {}

CGuidableGraphicalEntityList::CGuidableGraphicalEntityList(const CIntegerPoint& seedPoint, int setKind, int seedIndex,
                                                           CGraphicalEntity* seed, bool markMembers)
    : m_seedPoint(seedPoint),
      m_pSeed(seed),
      m_nSeedIndex(seedIndex),
      m_nSetKind(setKind),
      m_bMarkMembers(markMembers),
      m_bReleaseMarks(markMembers) {
  // Runs in the body because PushBack reads the marking flag and updates the extents, which must
  // be initialised by then. A null seed leaves the list empty.
  if (seed != nullptr) PushBack(seed);
}

CGuidableGraphicalEntityList::~CGuidableGraphicalEntityList() {
  const bool giveBack = m_bReleaseMarks && m_nSetKind != kOwnedSetKind;
  for (CGraphicalEntity* member : m_members) {
    // The mark is written before Release, since the entity may be gone once the list's reference
    // is dropped.
    if (giveBack) member->SetUsageMark(kFreeMark);
    CGraphicalEntity::Release(member);
  }
}

void CGuidableGraphicalEntityList::Draw(const CIntegerRect& window, CForegroundArtist& artist, CDC* dc) {
  // Under the drawing lock, as a store draws: its end puts back the pen the members selected, so
  // no pen of this artist stays selected, or remembered, after the list is drawn.
  CGraphicalEntity::BeginEntityDrawing();
  for (CGraphicalEntity* member : m_members) {
    if (member->GetExtent().Overlaps(window)) member->Draw(artist, dc);
  }
  CGraphicalEntity::EndEntityDrawing();
}

void CGuidableGraphicalEntityList::Adopt(CGraphicalEntity* entity) {
  if (m_bMarkMembers) entity->SetUsageMark(kListMark);
  // Extents only grow here. Shrinking them takes RecomputeExtents, which starts again from an
  // empty rectangle.
  m_extents.IncludeRect(entity->GetExtent());
}

void CGuidableGraphicalEntityList::PushFront(CGraphicalEntity* entity) {
  entity->AddReference();
  m_members.push_front(entity);
  Adopt(entity);
}

void CGuidableGraphicalEntityList::PushBack(CGraphicalEntity* entity) {
  entity->AddReference();
  m_members.push_back(entity);
  Adopt(entity);
}

void CGuidableGraphicalEntityList::SetUsage(int32_t mark) {
  for (CGraphicalEntity* member : m_members) member->SetUsageMark(mark);
  // This overrides the choice made at construction: after a mark other than 18, even a list that
  // does not mark its members resets them on destruction. After 18 the destructor leaves the marks
  // alone.
  m_bReleaseMarks = mark != kFreeMark;
}

void CGuidableGraphicalEntityList::Reverse() {
  // Flags are toggled, not set, so members that ran in different directions keep their relation to
  // each other. The list order stays as it was.
  for (CGraphicalEntity* member : m_members) member->SetReversed(!member->IsReversed());
  m_bReversed = !m_bReversed;
}

void CGuidableGraphicalEntityList::OrientFromStart() {
  if (m_members.size() < 2) return;
  // If the first member is (0, 0) to (10000, 0) and the second is (-10000, 0) to (0, 0), the
  // second's end meets the first's start, so travel runs back to front. Flipping both makes the
  // first end at (0, 0), where the second now starts. A single member has no neighbour to judge by
  // and keeps its direction.
  if (Meet(OrientedStart(*m_members.front()), OrientedEnd(**std::next(m_members.begin())))) Reverse();
}

CGraphicalEntity* CGuidableGraphicalEntityList::GetFirstNonExtension() const {
  // Once AddExtensions has run, the front member is an extension, so the front alone is not
  // enough.
  for (CGraphicalEntity* member : m_members) {
    if (member->GetType() != CGraphicalEntity::eExtension) return member;
  }
  return nullptr;
}

bool CGuidableGraphicalEntityList::Contains(const CGraphicalEntity* entity) const {
  return std::find(m_members.begin(), m_members.end(), entity) != m_members.end();
}

void CGuidableGraphicalEntityList::RecomputeExtents() {
  m_extents = CIntegerRect{};
  for (CGraphicalEntity* member : m_members) m_extents.IncludeRect(member->GetExtent());
  m_bExtentsRecomputed = true;
}

int32_t CGuidableGraphicalEntityList::GetLineGroupID() const {
  return m_members.empty() ? CGraphicalEntity::kNoIdentifier : m_members.front()->GetID();
}

void CGuidableGraphicalEntityList::Offset(const CIntegerPoint& newOrigin, const CIntegerPoint& oldOrigin) {
  const CIntegerPoint shift = OriginShift(newOrigin, oldOrigin);
  if (m_nSetKind == kOwnedSetKind) {
    for (CGraphicalEntity* member : m_members) member->Translate(shift);
  }
  // The rectangle is shifted, not recomputed, so the result does not depend on whether the shared
  // members have been moved yet.
  m_extents.Offset(shift.x, shift.y);
}

void CGuidableGraphicalEntityList::AddExtensions() {
  // The start extension pointer doubles as the "already done" flag. It stays null for an empty
  // list or one without ends, so a later call can try again.
  if (m_pStartExtension != nullptr || m_members.empty()) return;
  OrientFromStart();
  const CGraphicalEntity& first = *m_members.front();
  const CGraphicalEntity& last = *m_members.back();
  const CIntegerPoint* start = OrientedStart(first);
  const CIntegerPoint* end = OrientedEnd(last);
  if (start == nullptr || end == nullptr) return;  // a circle has no ends to extend
  auto* startExtension = new CGraphicalEntityWithElevation<CExtensionEntity>;
  startExtension->InitialiseExtension(false, *start, EndElevation(first, true), first.GetStartDirection(),
                                      first.GetStartGrade());
  // These two entities bypass Adopt, so each takes its mark from the member it extends.
  startExtension->SetUsageMark(first.GetUsageMark());
  auto* endExtension = new CGraphicalEntityWithElevation<CExtensionEntity>;
  endExtension->InitialiseExtension(true, *end, EndElevation(last, false), last.GetEndDirection(), last.GetEndGrade());
  endExtension->SetUsageMark(last.GetUsageMark());
  // The list keeps the references they were made with.
  m_members.push_front(startExtension);
  // PushFront and PushBack would add a second reference, which the destructor's single Release
  // would not drop. The extents are left alone until SetExtensionLengths recomputes them.
  m_members.push_back(endExtension);
  m_pStartExtension = startExtension;
  m_pEndExtension = endExtension;
}

void CGuidableGraphicalEntityList::SetExtensionLengths(double startLength, double endLength) {
  // Both extension pointers are set together, so checking one covers both.
  if (m_pStartExtension == nullptr) return;
  m_pStartExtension->SetExtensionLength(startLength);
  m_pEndExtension->SetExtensionLength(endLength);
  RecomputeExtents();
}

void CGuidableGraphicalEntityList::ShowExtensionLabels(bool show) {
  if (m_pStartExtension == nullptr) return;
  m_pStartExtension->SetShowLabel(show);
  m_pEndExtension->SetShowLabel(show);
}

CGuidableGraphicalEntityList* CGuidableGraphicalEntityList::BuildOffsetList(int32_t offset) const {
  auto* list = new CGuidableGraphicalEntityList(kOwnedSetKind, m_bMarkMembers);
  if (m_members.empty()) return list;
  // Reversal swaps left and right of travel, so the sign changes to keep the copies on the same
  // side of the ground. The negation is done in 64 bits because the smallest int32_t has no
  // positive counterpart.
  const int32_t signedOffset = m_bReversed ? CIntegerPoint::Wrap(-int64_t{offset}) : offset;
  const CEntityOffset record{signedOffset, 0.0f, 0.0f, 0};
  const std::vector<CGraphicalEntity*> members(m_members.begin(), m_members.end());
  const size_t n = members.size();
  // A lone member whose own ends meet also counts as closed and then acts as its own neighbour.
  const bool closed = Meet(OrientedStart(*members.front()), OrientedEnd(*members.back()));

  auto append = [&](CGraphicalEntity* entity) {
    list->PushBack(entity);
    // PushBack has just taken its own reference, so the one from creation is dropped here.
    CGraphicalEntity::Release(entity);  // the list's reference is the only one
  };
  auto connect = [&](const CIntegerPoint* from, const CIntegerPoint* to) {
    // The comparison is exact, not within the joint tolerance, so even a gap of one unit gets a
    // line.
    if (from == nullptr || to == nullptr || *from == *to) return;
    auto* line = new CLineEntity(*from, *to);
    line->SetUsageMark(kListMark);
    append(line);
  };

  CGraphicalEntity* firstCopy = nullptr;
  CGraphicalEntity* previousCopy = nullptr;
  for (size_t i = 0; i < n; ++i) {
    const CGraphicalEntity& member = *members[i];
    // In a closed chain the neighbours wrap round: with three members, the first has member 2 as
    // its previous one.
    const CGraphicalEntity* previous = i > 0 ? members[i - 1] : (closed ? members[n - 1] : nullptr);
    const CGraphicalEntity* next = i + 1 < n ? members[i + 1] : (closed ? members[0] : nullptr);
    const bool meetsPrevious = previous != nullptr && Meet(OrientedEnd(*previous), OrientedStart(member));
    const bool meetsNext = next != nullptr && Meet(OrientedEnd(member), OrientedStart(*next));
    // A neighbour's direction is passed only where the ends really meet. Elsewhere kNoValue tells
    // the copy that there is no joint at that end.
    CGraphicalEntity* copy = member.CreateOffsetCopy(record, meetsPrevious ? previous->GetEndDirection() : kNoValue,
                                                     meetsNext ? next->GetStartDirection() : kNoValue);
    if (copy == nullptr) continue;
    if (i > 0 && meetsPrevious && previousCopy != nullptr) {
      const CIntegerPoint* from = OrientedEnd(*previousCopy);
      const CIntegerPoint* to = OrientedStart(*copy);
      // The connecting line is appended before the copy it leads to, which keeps the new list in
      // travel order.
      if (from != nullptr && to != nullptr && !(*from == *to)) connect(from, to);
    }
    append(copy);
    if (firstCopy == nullptr) firstCopy = copy;
    previousCopy = copy;
  }
  // The closing joint has to wait until here, because the last copy does not exist while the first
  // is handled.
  if (closed && firstCopy != nullptr && previousCopy != nullptr)
    connect(OrientedEnd(*previousCopy), OrientedStart(*firstCopy));
  return list;
}
