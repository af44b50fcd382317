/*
 * Gives entities their shared behaviour: reading vertices from a stream, measuring distance and
 * direction, moving sideways, counting references and choosing a pen. Vertices and their parallel
 * lists stay in stored order; a reversed flag makes access by index count from the other end,
 * while the functions that take a first flag go by stored order. Pens are selected between
 * BeginEntityDrawing and EndEntityDrawing, which guard one cached selection with a lock. A second
 * lock covers reference counts, and the last Release deletes the entity.
 */
#include "NavigationEngineLib/entities/GraphicalEntity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "NavigationEngineLib/entities/ForegroundArtist.h"
#include "NavigationEngineLib/storage/SimpleStream.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/trace/TraceCategory.h"

namespace {

// Held while a count changes and during the destruction a Release triggers.
std::recursive_mutex& ReferenceLock() {
  // Recursive because a destructor may itself call Release: a face group releases its faces while
  // the lock is already held.
  static std::recursive_mutex lock;
  return lock;
}

// Held around a whole drawing pass; guards the pen cache below.
std::recursive_mutex& DrawingLock() {
  static std::recursive_mutex lock;
  return lock;
}

struct CPenCache {
  CForegroundArtist* m_pArtist = nullptr;
  CDC* m_pDC = nullptr;
  int m_nColour = CGraphicalEntity::kNoColour;
  int32_t m_nWidth = 0;
};

CPenCache& PenCache() {
  static CPenCache cache;
  return cache;
}

constexpr const char* kReadStatusTexts[] = {
    "No error",                 // 0
    "File empty",               // 1
    "Ignore entity",            // 2
    "File invalid",             // 3
    "Read aborted",             // 4
    "Out of memory",            // 5
    "Unsupported entity type",  // 6
};

// Linework colour code -> palette colour.
constexpr int kFileColours[16] = {
    0,   // 0
    15,  // 1
    13,  // 2
    16,  // 3
    11,  // 4
    14,  // 5
    12,  // 6
    2,   // 7
    4,   // 8
    9,   // 9
    7,   // 10
    10,  // 11
    5,   // 12
    8,   // 13
    6,   // 14
    1,   // 15
};

// The angle of travel plus a quarter turn, so its cosine and sine point to the left of travel: +x
// gives pi / 2 and +y gives pi. Equal points give pi / 2.
double SegmentDirection(const CIntegerPoint& from, const CIntegerPoint& to) {
  return std::atan2(static_cast<double>(int64_t{to.y} - from.y), static_cast<double>(int64_t{to.x} - from.x)) + kHalfPi;
}

int32_t ReadInt32(const uint8_t* p) {
  uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  return static_cast<int32_t>(v);
}

template <typename T>
T ReadLittleEndian(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);  // the host is little-endian, as the files are
  return value;
}

constexpr int kVertexChunk = 10;

}  // namespace

const char* GetEntityReadStatusText(int code) {
  if (code < 0 || code >= static_cast<int>(std::size(kReadStatusTexts))) return "Unknown error";
  return kReadStatusTexts[code];
}

CGraphicalEntity::CGraphicalEntity(const CGraphicalEntity& other)
    : m_vecPoints(other.m_vecPoints),
      m_bReversed(other.IsReversed()),
      m_bConnectable(other.IsConnectable()),
      m_nUsageMark(other.GetUsageMark()) {}

CGraphicalEntity::~CGraphicalEntity() = default;

// Vertices are compared in stored order: the same line stored from its other end is not equal, and
// the reversed flag plays no part.
bool CGraphicalEntity::IsEqual(const CGraphicalEntity* other) const {
  if (other == nullptr) return false;
  return GetType() == other->GetType() && m_vecPoints == other->m_vecPoints;
}

namespace {

__extension__ typedef __int128 Int128;

// Squares of vectors between points at opposite corners of the 32-bit range reach 2^65: the
// sums are formed in 128 bits and a result beyond 64 bits saturates just below "no distance".
int64_t Saturate(Int128 value) {
  return value >= Int128{CGraphicalEntity::kNoDistance} ? CGraphicalEntity::kNoDistance - 1
                                                        : static_cast<int64_t>(value);
}

}  // namespace

// The segment runs from the origin to a, and p is relative to the same origin. The dot product
// tells whether the nearest point is the start, the end or between; between, the result is cross
// squared over length squared. For a = (10, 0) and p = (3, 4), dot is 30 of 100, cross is -40 and
// the result 1600 / 100 = 16.
int64_t CGraphicalEntity::SquaredDistanceToRelativeSegment(int64_t ax, int64_t ay, int64_t px, int64_t py) {
  // Without this case a segment of no length would reach the division with a lengthSquared of
  // zero.
  if (ax == 0 && ay == 0) return Saturate(Int128{px} * px + Int128{py} * py);
  const Int128 dot = Int128{ax} * px + Int128{ay} * py;
  const Int128 lengthSquared = Int128{ax} * ax + Int128{ay} * ay;
  if (dot >= 0 && dot <= lengthSquared) {
    // Exact in 128 bits while the cross product's square fits; beyond, in long double.
    const Int128 cross = Int128{ay} * px - Int128{ax} * py;
    const Int128 magnitude = cross < 0 ? -cross : cross;
    // Below 2^62 the square stays below 2^124 and fits the signed 128 bits.
    if (magnitude < (Int128{1} << 62)) return Saturate(magnitude * magnitude / lengthSquared);
    const long double wide = static_cast<long double>(magnitude);
    const long double result = wide * wide / static_cast<long double>(lengthSquared);
    return result >= 9.2233720368547758e18L ? CGraphicalEntity::kNoDistance - 1 : static_cast<int64_t>(result);
  }
  if (dot > lengthSquared) {
    const Int128 dx = ax - px, dy = ay - py;
    return Saturate(dx * dx + dy * dy);
  }
  return Saturate(Int128{px} * px + Int128{py} * py);
}

int64_t CGraphicalEntity::SquaredDistanceToSegment(int32_t ax, int32_t ay, int32_t px, int32_t py) {
  return SquaredDistanceToRelativeSegment(ax, ay, px, py);
}

int64_t CGraphicalEntity::GetSquaredDistance(const CIntegerPoint& p) const {
  int64_t best = kNoDistance;
  for (size_t i = 1; i < m_vecPoints.size(); ++i) {
    const CIntegerPoint& a = m_vecPoints[i - 1];
    const CIntegerPoint& b = m_vecPoints[i];
    best = std::min(best, SquaredDistanceToRelativeSegment(int64_t{b.x} - a.x, int64_t{b.y} - a.y, int64_t{p.x} - a.x,
                                                           int64_t{p.y} - a.y));
  }
  return best;
}

bool CGraphicalEntity::IsNearerToStart(const CIntegerPoint& p) const {
  const CIntegerPoint* first = GetEndPoint(!IsReversed());
  const CIntegerPoint* last = GetEndPoint(IsReversed());
  if (first == nullptr || last == nullptr) return false;
  auto squared = [&p](const CIntegerPoint& q) {
    const double dx = static_cast<double>(int64_t{p.x} - q.x), dy = static_cast<double>(int64_t{p.y} - q.y);
    return dx * dx + dy * dy;
  };
  return squared(*last) > squared(*first);
}

double CGraphicalEntity::GetEndDirection() const {
  const size_t n = m_vecPoints.size();
  if (n < 2) return kNoValue;
  if (IsReversed()) return SegmentDirection(m_vecPoints[1], m_vecPoints[0]);
  return SegmentDirection(m_vecPoints[n - 2], m_vecPoints[n - 1]);
}

double CGraphicalEntity::GetStartDirection() const {
  const size_t n = m_vecPoints.size();
  if (n < 2) return kNoValue;
  if (IsReversed()) return SegmentDirection(m_vecPoints[n - 1], m_vecPoints[n - 2]);
  return SegmentDirection(m_vecPoints[0], m_vecPoints[1]);
}

// With 5 vertices and the flag set, index 0 maps to 4 and 4 to 0; the result is not checked
// against the range.
int CGraphicalEntity::StoredIndex(int index) const {
  return IsReversed() ? static_cast<int>(m_vecPoints.size()) - 1 - index : index;
}

double CGraphicalEntity::GetStation(int index) const {
  const EntityStationList* list = GetStationing();
  if (list == nullptr) return kNoValue;
  const int i = IsReversed() ? static_cast<int>(list->size()) - 1 - index : index;
  if (i < 0 || i >= static_cast<int>(list->size())) return kNoValue;
  return (*list)[static_cast<size_t>(i)];
}

double CGraphicalEntity::GetElevation(int index) const {
  const EntityElevationList* list = GetElevations();
  if (list == nullptr) return kNoValue;
  const int i = IsReversed() ? static_cast<int>(list->size()) - 1 - index : index;
  if (i < 0 || i >= static_cast<int>(list->size())) return kNoValue;
  return (*list)[static_cast<size_t>(i)] / 10000.0;
}

// Elevations are held in ten-thousandths, so 12.34567 is stored as 123456 and read back as
// 12.3456. The list is not extended: an index outside it changes nothing and gives false.
bool CGraphicalEntity::SetElevation(int index, double elevation) {
  EntityElevationList* list = GetElevations();
  if (list == nullptr) return false;
  const int i = IsReversed() ? static_cast<int>(list->size()) - 1 - index : index;
  if (i < 0 || i >= static_cast<int>(list->size())) return false;
  (*list)[static_cast<size_t>(i)] = CIntegerPoint::Truncate(elevation * 10000.0);
  return true;
}

EntityCrossSlope CGraphicalEntity::GetCrossSlopes(int index) const {
  const EntityCrossSlopeList* list = GetCrossSlopeList();
  if (list == nullptr) return {kNoCrossSlope, kNoCrossSlope};
  const int i = IsReversed() ? static_cast<int>(list->size()) - 1 - index : index;
  if (i < 0 || i >= static_cast<int>(list->size())) return {kNoCrossSlope, kNoCrossSlope};
  return (*list)[static_cast<size_t>(i)];
}

// Neither the extent nor the parallel lists follow, so UpdateExtent has to run once the points are
// in.
int CGraphicalEntity::AddPoint(const CIntegerPoint& p) {
  m_vecPoints.push_back(p);
  return static_cast<int>(m_vecPoints.size()) - 1;
}

// Goes by stored order whatever the reversed flag says, unlike GetElevation. The pointer leads
// into the list, gives ten-thousandths and is valid until the list is resized.
const int32_t* CGraphicalEntity::GetEndElevationValue(bool first) const {
  const EntityElevationList* list = GetElevations();
  if (list == nullptr || list->empty()) return nullptr;
  return first ? &list->front() : &list->back();
}

double CGraphicalEntity::GetEndStation(bool first) const {
  const EntityStationList* list = GetStationing();
  if (list == nullptr || list->empty()) return kNoValue;
  return first ? list->front() : list->back();
}

EntityCrossSlope CGraphicalEntity::GetVertexEndCrossSlopes(bool first) const {
  const EntityCrossSlopeList* list = GetCrossSlopeList();
  if (list == nullptr || list->empty()) return {kNoCrossSlope, kNoCrossSlope};
  return first ? list->front() : list->back();
}

// Each vertex lies in the stream as x, y, elevation, cross slopes, the extra data read by
// perVertex, then station, less the parts not asked for; the reads must keep that order. On
// failure or abort the vertices read so far stay in place, so the caller has to go by the returned
// status.
LWKReadError::ERR CGraphicalEntity::ReadPoints(const EntityAbortCallback& abort, CSimpleStream& stream, int n,
                                               EntityStationList* stations, EntityElevationList* elevations,
                                               EntityCrossSlopeList* crossSlopes, const EntityVertexReader& perVertex,
                                               uint64_t perVertexBytes) {
  m_vecPoints.clear();
  if (stations != nullptr) stations->clear();
  if (elevations != nullptr) elevations->clear();
  if (crossSlopes != nullptr) crossSlopes->clear();
  if (n < 0) return LWKReadError::eFileInvalid;

  const uint64_t vertexBytes = sizeof(CIntegerPoint) + (stations != nullptr ? sizeof(double) : 0) +
                               (elevations != nullptr ? sizeof(int32_t) : 0) +
                               (crossSlopes != nullptr ? sizeof(EntityCrossSlope) : 0) + perVertexBytes;
  m_charge.Reset();
  // The memory for all n vertices is charged before the first is read, so a count that the charge
  // refuses ends here. The Reset above keeps a second read from being charged on top of the first.
  if (!m_charge.Add(vertexBytes * static_cast<uint64_t>(n))) {
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceError},
               "CGraphicalEntity::ReadPoints() vector resize failed");
    return LWKReadError::eOutOfMemory;
  }

  // Bare vertices are read ten at a time: 23 come as 10, 10 and 3. The abort callback runs after
  // each chunk, and a nonzero status from it is returned as the error.
  if (stations == nullptr && elevations == nullptr && crossSlopes == nullptr && !perVertex) {
    uint8_t buffer[kVertexChunk * 8];
    for (int done = 0; done < n;) {
      const int chunk = std::min(n - done, kVertexChunk);
      if (!stream.Read(buffer, static_cast<UINT>(chunk * 8))) return LWKReadError::eFileInvalid;
      for (int i = 0; i < chunk; ++i)
        m_vecPoints.emplace_back(ReadInt32(buffer + 8 * i), ReadInt32(buffer + 8 * i + 4));
      done += chunk;
      if (const int status = abort(); status != 0) return static_cast<LWKReadError::ERR>(status);
    }
    return LWKReadError::eNoError;
  }

  for (int i = 0; i < n; ++i) {
    if (i % (kVertexChunk + 1) == 0) {
      if (const int status = abort(); status != 0) return static_cast<LWKReadError::ERR>(status);
    }
    uint8_t buffer[8];
    if (!stream.Read(buffer, 8)) return LWKReadError::eFileInvalid;
    m_vecPoints.emplace_back(ReadInt32(buffer), ReadInt32(buffer + 4));
    if (elevations != nullptr) {
      if (!stream.Read(buffer, 4)) return LWKReadError::eFileInvalid;
      elevations->push_back(ReadInt32(buffer));
    }
    if (crossSlopes != nullptr) {
      if (!stream.Read(buffer, 8)) return LWKReadError::eFileInvalid;
      crossSlopes->emplace_back(ReadLittleEndian<float>(buffer), ReadLittleEndian<float>(buffer + 4));
    }
    if (perVertex && !perVertex(i, stream)) return LWKReadError::eFileInvalid;
    if (stations != nullptr) {
      if (!stream.Read(buffer, 8)) return LWKReadError::eFileInvalid;
      stations->push_back(ReadLittleEndian<double>(buffer));
    }
  }
  return LWKReadError::eNoError;
}

void CGraphicalEntity::Translate(const CIntegerPoint& offset) {
  for (CIntegerPoint& p : m_vecPoints) p += offset;
  TranslateExtent(offset);
}

void CGraphicalEntity::AddReference() {
  std::lock_guard<std::recursive_mutex> guard(ReferenceLock());
  m_nReferences.fetch_add(1, std::memory_order_relaxed);
}

void CGraphicalEntity::Release(CGraphicalEntity* entity) {
  if (entity == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(ReferenceLock());
  // fetch_sub gives the count before the change, so 1 means that this was the last reference.
  if (entity->m_nReferences.fetch_sub(1, std::memory_order_acq_rel) == 1) delete entity;
}

uint32_t CGraphicalEntity::GetReferenceCount() const { return m_nReferences.load(std::memory_order_relaxed); }

// Moves each vertex along the bisector of the directions before and after it, so that segments
// stay parallel to their old course; a positive offset goes to the right of travel. At a
// right-angled corner with an offset of 1000, c is about 0.707 and the vertex moves 1414 units.
// The given directions stand in for the segments missing before the first vertex and after the
// last.
void CGraphicalEntity::OffsetVertices(int32_t offset, double startDirection, double endDirection) {
  double start = startDirection, end = endDirection;
  int64_t signedOffset = offset;
  if (IsReversed()) {
    // The loop runs in stored order, where right and left, and start and end, are exchanged for a
    // reversed entity.
    signedOffset = -signedOffset;
    std::swap(start, end);
  }
  // The kNoValue marker must pass unwrapped, since it is compared exactly below.
  start = start == kNoValue ? kNoValue : WrapAngle(start, -kPi);
  end = end == kNoValue ? kNoValue : WrapAngle(end, -kPi);

  const size_t n = m_vecPoints.size();
  double previous = start;
  std::vector<CIntegerPoint> original = m_vecPoints;
  for (size_t i = 0; i < n; ++i) {
    const double segment = i + 1 == n ? end : WrapAngle(SegmentDirection(original[i], original[i + 1]), -kPi);
    double move = kNoValue;
    if (previous != kNoValue && segment != kNoValue)
      move = (previous + segment) / 2.0;
    else if (previous != kNoValue)
      move = previous;
    else if (segment != kNoValue)
      move = segment;
    if (move != kNoValue) {
      // The average of two wrapped angles can point the opposite way: 3.0 and -3.0 give 0, not pi.
      // The cosine is then negative and turns the step about, so the vertex still moves to the
      // intended side.
      const double c = std::cos((segment != kNoValue ? segment : move) - move);
      // Where the path nearly doubles back, c is close to 0 and the division would throw the
      // vertex far out, so the plain offset is used.
      const double length =
          std::fabs(c) > 0.001 ? static_cast<double>(signedOffset) / c : static_cast<double>(signedOffset);
      const double step = -std::trunc(length);
      CIntegerPoint& p = m_vecPoints[i];
      p.x = CIntegerPoint::Wrap(int64_t{p.x} + CIntegerPoint::Truncate(std::cos(move) * step));
      p.y = CIntegerPoint::Wrap(int64_t{p.y} + CIntegerPoint::Truncate(std::sin(move) * step));
    }
    previous = segment;
  }
}

// Both indices are included, and a range that is empty or out of bounds is ignored. Just the
// vertices turn round; the parallel lists keep their order.
void CGraphicalEntity::ReversePoints(int first, int last) {
  if (first < 0 || last >= static_cast<int>(m_vecPoints.size()) || first >= last) return;
  std::reverse(m_vecPoints.begin() + first, m_vecPoints.begin() + last + 1);
}

void CGraphicalEntity::SelectEntityPen(CForegroundArtist& artist, CDC* dc, int colour, int32_t width) {
  if (width == kNoWidth) width = 1;
  CPenCache& cache = PenCache();
  if (cache.m_pDC != nullptr && cache.m_pDC == dc && cache.m_nColour == colour && cache.m_nWidth == width) return;
  // The old pen goes back before a new one is selected, as the artist remembers the pen it
  // replaced.
  if (cache.m_pDC != nullptr) cache.m_pArtist->RestorePen(cache.m_pDC);
  artist.SelectPen(dc, colour, width);
  cache = CPenCache{&artist, dc, colour, width};
}

void CGraphicalEntity::BeginEntityDrawing() { DrawingLock().lock(); }

// Must follow BeginEntityDrawing on the same thread. The pen is put back and the cache emptied
// before the lock is given up; an entry left behind could match a later pass on the same device
// context and skip its SelectPen.
void CGraphicalEntity::EndEntityDrawing() {
  CPenCache& cache = PenCache();
  if (cache.m_pDC != nullptr) cache.m_pArtist->RestorePen(cache.m_pDC);
  cache = CPenCache{};
  DrawingLock().unlock();
}

int CGraphicalEntity::ColourFromFileCode(int code) { return code >= 0 && code < 16 ? kFileColours[code] : 0; }

// A usage mark overrides the entity's own colour and is drawn 2 pixels wide.
void CGraphicalEntity::SelectOwnPen(CForegroundArtist& artist, CDC* dc) const {
  const int32_t mark = GetUsageMark();
  if (mark != kNoColour)
    SelectEntityPen(artist, dc, mark, 2);
  else
    SelectEntityPen(artist, dc, GetColour(), GetLineWidth());
}

// The stored extent grows to take in the vertices and is not shrunk: with a right edge of 100, a
// vertex at x = 120 moves it to 120. The warning is written once, however many vertices lie
// outside.
CIntegerRect CGraphicalEntity::ExtentOfRecord(const CIntegerRect& stored, const char* owner) const {
  CIntegerRect extent = stored;
  bool missed = false;
  for (const CIntegerPoint& p : m_vecPoints) {
    missed = missed || p.x < stored.left || p.x > stored.right || p.y < stored.top || p.y > stored.bottom;
    extent.IncludePoint(p);
  }
  if (missed)
    WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceWarning},
               "%s::ReadRecord() record extent does not contain its vertices", owner);
  return extent;
}
