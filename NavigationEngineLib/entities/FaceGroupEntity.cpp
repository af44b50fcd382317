/*
 * Packs small faces as four corners each and rebuilds a closed ring whenever one is drawn,
 * measured or cut. A face that GetSelectable hands out also becomes a polyline entity, kept in a
 * table of atomic pointers that is filled under a lock but read without it. From then on the face
 * exists twice, so a change of colour or position goes to the group and to the entity alike, and
 * Draw prefers the entity.
 */
#include "NavigationEngineLib/entities/FaceGroupEntity.h"

#include <algorithm>
#include <mutex>

#include "NavigationEngineLib/entities/ForegroundArtist.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/guidance/SectionCutLine.h"

namespace {

// Faces are handed out rarely; one lock serves every group.
std::mutex& SelectionLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// The polylines a face draws through while it has not been handed out, of a triangle's ring (4
// points) and a quadrilateral's (5). Drawing holds the entity drawing lock, so one pair serves
// every group.
CPolylineEntity& DrawingRing(int points) {
  static CPolylineEntity* triangle = new CPolylineEntity(4);
  static CPolylineEntity* quadrilateral = new CPolylineEntity(5);
  return points == 4 ? *triangle : *quadrilateral;
}

}  // namespace

// The group gives up its own reference to each face, and one still referenced elsewhere lives on.
// Release ignores null, so slots not filled need no test.
CFaceGroupEntity::~CFaceGroupEntity() {
  CSelected* selected = m_pSelected.load(std::memory_order_acquire);
  if (selected == nullptr) return;
  for (auto& face : selected->faces) CGraphicalEntity::Release(face.load(std::memory_order_relaxed));
  delete selected;
}

bool CFaceGroupEntity::AddFace(const CIntegerPoint* corners, int count) {
  const int face = GetFaceCount();
  if (face >= kMaxFaces) return false;
  for (int i = 0; i < 4; ++i) {
    // For a triangle, i = 3 gives corners[2] again, so that face k starts at corner 4 * k whatever
    // its shape.
    const CIntegerPoint& corner = corners[std::min(i, count - 1)];
    m_vecCorners.push_back(corner);
    m_extent.IncludePoint(corner);
  }
  // One bit a face: kMaxFaces may not grow beyond the 64 bits of the mask.
  if (count < 4) m_uTriangles |= uint64_t{1} << face;
  return true;
}

// The face index is not checked and must lie below GetFaceCount. A triangle gives 4 points,
// leaving out the repeated corner, and a quadrilateral 5.
int CFaceGroupEntity::GetFaceRing(int face, CIntegerPoint ring[5]) const {
  const int corners = (m_uTriangles >> face) & 1 ? 3 : 4;
  const CIntegerPoint* first = &m_vecCorners[static_cast<size_t>(face) * 4];
  for (int i = 0; i < corners; ++i) ring[i] = first[i];
  ring[corners] = first[0];
  return corners + 1;
}

void CFaceGroupEntity::SetColour(int colour) {
  m_nColour = colour;
  if (CSelected* selected = m_pSelected.load(std::memory_order_acquire)) {
    for (auto& face : selected->faces)
      if (CPolylineEntity* entity = face.load(std::memory_order_acquire)) entity->SetColour(colour);
  }
}

void CFaceGroupEntity::UpdateExtent() {
  m_extent = CIntegerRect{};
  for (const CIntegerPoint& p : m_vecCorners) m_extent.IncludePoint(p);
}

// Translate in the base class moves m_vecPoints, which AddFace does not fill, so the corners
// themselves are moved here.
void CFaceGroupEntity::TranslateExtent(const CIntegerPoint& offset) {
  for (CIntegerPoint& p : m_vecCorners) p += offset;
  m_extent.Offset(offset.x, offset.y);
  if (CSelected* selected = m_pSelected.load(std::memory_order_acquire)) {
    for (auto& face : selected->faces)
      if (CPolylineEntity* entity = face.load(std::memory_order_acquire)) entity->Translate(offset);
  }
}

// Distance is to the edges, so a point inside a face is as far away as its nearest edge. An empty
// group gives -1 and kNoDistance.
int CFaceGroupEntity::NearestFace(const CIntegerPoint& p, int64_t* squared) const {
  int nearest = -1;
  int64_t best = kNoDistance;
  CIntegerPoint ring[5];
  for (int face = 0; face < GetFaceCount(); ++face) {
    const int n = GetFaceRing(face, ring);
    for (int i = 1; i < n; ++i) {
      const CIntegerPoint& a = ring[i - 1];
      const CIntegerPoint& b = ring[i];
      const int64_t d = SquaredDistanceToRelativeSegment(int64_t{b.x} - a.x, int64_t{b.y} - a.y, int64_t{p.x} - a.x,
                                                         int64_t{p.y} - a.y);
      // The first face of the nearest wins a tie, as the first entity does in a search.
      if (d < best) {
        best = d;
        nearest = face;
      }
    }
  }
  if (squared != nullptr) *squared = best;
  return nearest;
}

int64_t CFaceGroupEntity::GetSquaredDistance(const CIntegerPoint& p) const {
  int64_t squared = kNoDistance;
  NearestFace(p, &squared);
  return squared;
}

CPolylineEntity* CFaceGroupEntity::MakeFace(int face) const {
  CIntegerPoint ring[5];
  const int n = GetFaceRing(face, ring);
  auto* entity = new CPolylineEntity;
  for (int i = 0; i < n; ++i) entity->AddPoint(ring[i]);
  entity->SetColour(m_nColour);
  entity->UpdateExtent();
  return entity;
}

CGraphicalEntity* CFaceGroupEntity::GetSelectable(const CIntegerPoint& p) {
  const int face = NearestFace(p, nullptr);
  if (face < 0) return nullptr;
  CSelected* selected = m_pSelected.load(std::memory_order_acquire);
  if (selected != nullptr) {
    if (CPolylineEntity* entity = selected->faces[face].load(std::memory_order_acquire)) return entity;
  }
  std::lock_guard<std::mutex> guard(SelectionLock());
  // Both pointers are read again under the lock, since another thread may have stored them after
  // the first look; without this a face could be made twice.
  selected = m_pSelected.load(std::memory_order_acquire);
  if (selected == nullptr) {
    selected = new CSelected;
    m_pSelected.store(selected, std::memory_order_release);
  }
  CPolylineEntity* entity = selected->faces[face].load(std::memory_order_acquire);
  if (entity == nullptr) {
    entity = MakeFace(face);
    // The store comes after MakeFace has finished, so a thread that reads the pointer without the
    // lock sees a complete entity. The group keeps the reference; the caller gets a plain pointer.
    selected->faces[face].store(entity, std::memory_order_release);
  }
  return entity;
}

void CFaceGroupEntity::Draw(CForegroundArtist& artist, CDC* dc) {
  const CSelected* selected = m_pSelected.load(std::memory_order_acquire);
  CIntegerPoint ring[5];
  for (int face = 0; face < GetFaceCount(); ++face) {
    if (artist.IsDrawingAborted()) return;
    if (selected != nullptr) {
      if (CPolylineEntity* entity = selected->faces[face].load(std::memory_order_acquire)) {
        entity->Draw(artist, dc);
        continue;
      }
    }
    const int n = GetFaceRing(face, ring);
    CPolylineEntity& drawn = DrawingRing(n);
    // The ring is shared by all groups, so points, colour and extent are set anew for each face.
    for (int i = 0; i < n; ++i) drawn.SetPoint(i, ring[i]);
    drawn.SetColour(m_nColour);
    drawn.UpdateExtent();
    drawn.Draw(artist, dc);
  }
}

void CFaceGroupEntity::CollectSegments(CSectionCutLine& cutLine) const {
  if (!m_extent.Overlaps(cutLine.GetExtents())) return;
  CIntegerPoint ring[5];
  for (int face = 0; face < GetFaceCount(); ++face) {
    const int n = GetFaceRing(face, ring);
    // Each edge is passed with the ID of the group, not of a face.
    for (int i = 1; i < n; ++i) cutLine.IntersectSegment(GetID(), ring[i - 1], ring[i]);
  }
}
