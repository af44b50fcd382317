/*
 * Reads a binary triangulated surface file into a CTINModel, with each record checked before it is
 * used. ReadHeader comes first, as it fixes the field widths and the place of the three tables
 * that the later steps rely on; then ReadVertices fills the model's vertices, and ReadNextTriangle
 * is called until it returns true. That call does a small piece of work each time, so a caller can
 * spread a long load out. It returns true after a failure too, so the error flag has to be looked
 * at once it is done.
 */
#include "NavigationEngineLib/surface/TINFileReader.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "SharedLib/trace/Trace.h"

namespace {

TraceHandle Trace(ETraceLevel level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// 16 characters, three written zeros and the literal's own terminator make up the 20 bytes, and
// ReadHeader compares them all.
constexpr char kMagic[20] = "QZJ TIN DTM FILE\0\0\0";
constexpr UINT kFileBufferSize = 4096;

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
// Copying the bytes works at odd addresses as well; the header has doubles at offsets such as 57,
// where a cast pointer would be misaligned.
double ReadDouble(const uint8_t* p) {
  double value;
  std::memcpy(&value, p, sizeof value);
  return value;
}
float ReadFloat(const uint8_t* p) {
  float value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Compares exactly and includes the height, so two vertices that differ in z alone count as
// different points.
bool SamePoint(const C3DCoord& a, const C3DCoord& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

CTINFileReader::CTINFileReader() : m_file(kFileBufferSize) {}

CTINFileReader::~CTINFileReader() { m_file.Close(); }

// A size other than 4 is taken as 8. ReadHeader lets just these two through, so it must have
// succeeded before.
double CTINFileReader::ReadReal(const uint8_t* field, int size) const {
  return size == 4 ? static_cast<double>(ReadFloat(field)) : ReadDouble(field);
}

uint32_t CTINFileReader::ReadNumber(const uint8_t* field, int size) const {
  return size == 2 ? Read16(field) : Read32(field);
}

bool CTINFileReader::ReadHeader(const char* path) {
  if (!m_file.OpenFile(path, CFileCE::modeRead | CFileCE::shareDenyWrite)) {
    WriteTraceIfEnabled(Trace(eTraceError), "Exception opening TIN file.");
    return false;
  }
  uint8_t header[kHeaderSize];
  if (m_file.Read(header, kHeaderSize) != kHeaderSize || std::memcmp(header + 2, kMagic, sizeof kMagic) != 0)
    return false;
  if (header[54] != 1) {
    WriteTraceIfEnabled(Trace(eTraceError), "TIN File Reader: Coordinate units are not in metres.");
    return false;
  }
  if (header[55] != 1) {
    WriteTraceIfEnabled(Trace(eTraceError), "TIN File Reader: Vertex units are not in metres.");
    return false;
  }
  // Unlike the units above, another interpolation method is merely reported and the load goes on.
  if (header[56] != 1)
    WriteTraceIfEnabled(Trace(eTraceWarning), "TIN File Reader: Interpolation method is not linear.");

  m_dOriginNorthing = ReadDouble(header + 57);
  m_dOriginEasting = ReadDouble(header + 65);
  const double minNorthing = ReadDouble(header + 73);
  const double minEasting = ReadDouble(header + 81);
  const double maxNorthing = ReadDouble(header + 89);
  const double maxEasting = ReadDouble(header + 97);
  // One infinite or NaN value here would spread into the extents or the origin of the whole model,
  // so it is stopped before either is set.
  for (double value : {m_dOriginNorthing, m_dOriginEasting, minNorthing, minEasting, maxNorthing, maxEasting}) {
    if (!std::isfinite(value)) {
      WriteTraceIfEnabled(Trace(eTraceError), "TIN File Reader: Origin or extents are not finite numbers.");
      return false;
    }
  }
  // The file puts northing before easting; the rectangle takes easting first.
  m_extents = CWorldRect(minEasting, minNorthing, maxEasting, maxNorthing);

  // The four sizes are all looked at before giving up, so one attempt traces each unsupported
  // size.
  bool good = true;
  m_nCoordinateSize = header[105];
  m_nValueSize = header[106];
  m_nVertexNumberSize = header[107];
  m_nTriangleNumberSize = header[108];
  if (m_nCoordinateSize != 4 && m_nCoordinateSize != 8) {
    WriteTraceIfEnabled(Trace(eTraceError), "TIN File Reader: Unsupported vertex coordinate size.");
    good = false;
  }
  if (m_nValueSize != 4 && m_nValueSize != 8) {
    WriteTraceIfEnabled(Trace(eTraceError), "TIN File Reader: Unsupported vertex value size.");
    good = false;
  }
  if (m_nVertexNumberSize != 2 && m_nVertexNumberSize != 4) {
    WriteTraceIfEnabled(Trace(eTraceError), "TIN File Reader: Unsupported vertex number size.");
    good = false;
  }
  if (m_nTriangleNumberSize != 2 && m_nTriangleNumberSize != 4) {
    WriteTraceIfEnabled(Trace(eTraceError), "TIN File Reader: Unsupported triangle number size.");
    good = false;
  }
  if (!good) return false;
  // The mark for a missing neighbour is the largest number that fits the field, so it depends on
  // the width in the file.
  m_nNoNeighbour = m_nTriangleNumberSize == 2 ? 0xFFFFu : 0xFFFFFFFFu;

  CTable* tables[3] = {&m_vertices, &m_triangles, &m_edgeTriangles};
  for (int i = 0; i < 3; ++i) {
    // The table descriptors are 10 bytes long and stand at 109, 119 and 129: offset (4), record
    // count (4) and record size (2).
    const uint8_t* field = header + 109 + 10 * i;
    tables[i]->m_nOffset = Read32(field);
    tables[i]->m_nCount = Read32(field + 4);
    tables[i]->m_nRecordSize = Read16(field + 8);
  }
  return CheckTables();
}

bool CTINFileReader::CheckTables() {
  struct CCheck {
    const CTable& m_table;
    const char* m_szName;
    unsigned m_nFields;
  };
  // The last value is the least a record must hold. With 8-byte coordinates and 4-byte heights a
  // vertex needs 2 * 8 + 4 = 20 bytes; with 2-byte numbers a triangle needs 6 + 6 = 12. Larger
  // records pass, and their extra bytes are ignored.
  const CCheck checks[] = {
      {m_vertices, "Vertex", static_cast<unsigned>(2 * m_nCoordinateSize + m_nValueSize)},
      {m_triangles, "Triangle", static_cast<unsigned>(3 * m_nVertexNumberSize + 3 * m_nTriangleNumberSize)},
      {m_edgeTriangles, "Edge-triangle", static_cast<unsigned>(m_nTriangleNumberSize)},
  };
  const LONGLONG length = m_file.GetLength();
  for (const CCheck& check : checks) {
    // An empty table is accepted whatever its offset and record size say, as no record of it is
    // going to be read.
    if (check.m_table.m_nCount == 0) continue;
    if (check.m_table.m_nRecordSize < check.m_nFields) {
      WriteTraceIfEnabled(Trace(eTraceError), "TIN File Reader: %s record size %u is smaller than its fields (%u).",
                          check.m_szName, static_cast<unsigned>(check.m_table.m_nRecordSize), check.m_nFields);
      return false;
    }
    // Computed in 64 bits, since the product can exceed 32: 300,000,000 records of 20 bytes are
    // 6,000,000,000, which would wrap to 1,705,032,704 and could seem to fit.
    const uint64_t end =
        uint64_t{check.m_table.m_nOffset} + uint64_t{check.m_table.m_nCount} * check.m_table.m_nRecordSize;
    // A negative length has to be caught before the cast, which would turn it into a huge number
    // that no table exceeds.
    if (length < 0 || end > static_cast<uint64_t>(length)) {
      WriteTraceIfEnabled(Trace(eTraceError),
                          "TIN File Reader: %s table (%lu records) lies beyond the end of the file.", check.m_szName,
                          static_cast<unsigned long>(check.m_table.m_nCount));
      return false;
    }
  }
  return true;
}

bool CTINFileReader::SetModelExtents(CTINModel& model) const {
  model.SetExtents(m_extents);
  return true;
}

// The vertices are gathered in an array of their own and handed over at the end, so a failure on
// the way leaves the model's origin and vertices as they were.
bool CTINFileReader::ReadVertices(CTINModel& model) {
  if (m_file.Seek(m_vertices.m_nOffset, CFileCE::begin) != static_cast<LONGLONG>(m_vertices.m_nOffset)) return false;
  std::vector<uint8_t> record(m_vertices.m_nRecordSize);
  auto vertices = std::make_unique<CChunkedArray<C3DCoord>>();
  if (!vertices->Reserve(m_vertices.m_nCount)) {
    WriteTraceIfEnabled(Trace(eTraceError), "TIN File Reader: %lu vertices do not fit in the design memory.",
                        static_cast<unsigned long>(m_vertices.m_nCount));
    return false;
  }
  for (uint32_t i = 0; i < m_vertices.m_nCount; ++i) {
    if (m_file.Read(record.data(), m_vertices.m_nRecordSize) != m_vertices.m_nRecordSize) {
      WriteTraceIfEnabled(Trace(eTraceError),
                          "TIN File Reader: Failed to read all vertices from file. Read %lu of %lu.",
                          static_cast<unsigned long>(i), static_cast<unsigned long>(m_vertices.m_nCount));
      return false;
    }
    // Append's result is used without a check; this rests on the Reserve above having made room
    // for the full count.
    C3DCoord& vertex = *vertices->Append();
    // Northing comes first in the record and goes to y, easting follows and goes to x.
    vertex.y = ReadReal(record.data(), m_nCoordinateSize);
    vertex.x = ReadReal(record.data() + m_nCoordinateSize, m_nCoordinateSize);
    vertex.z = ReadReal(record.data() + 2 * m_nCoordinateSize, m_nValueSize);
    if (!std::isfinite(vertex.x) || !std::isfinite(vertex.y) || !std::isfinite(vertex.z)) {
      WriteTraceIfEnabled(Trace(eTraceError), "TIN File Reader: Vertex %lu is not a finite coordinate.",
                          static_cast<unsigned long>(i + 1));
      return false;
    }
  }
  model.SetOrigin(m_dOriginEasting, m_dOriginNorthing);
  model.SetVertices(std::move(vertices));
  return true;
}

// Setting both flags makes later calls return true at once. The swap with an empty vector frees
// the record buffer, which clear would keep allocated.
void CTINFileReader::Fail() {
  m_bError = true;
  m_bFinished = true;
  std::vector<uint8_t>().swap(m_vecRecord);
}

// Returns false while there is more to do. A file with three triangles takes five calls: three
// read a record, the fourth finishes the model, and the fifth compares the counts and returns
// true.
bool CTINFileReader::ReadNextTriangle(CTINModel& model) {
  if (m_bFinished) return true;
  if (m_nTrianglesRead >= m_triangles.m_nCount) {
    // Finishing a large model (its boundary index) and checking its edge triangles take a call
    // each, so that a caller slicing the load can stop between them.
    if (!m_bModelFinished) {
      model.FinishTriangles();
      m_bModelFinished = true;
      return false;
    }
    const size_t inModel = model.CountEdgeTriangles();
    // Discarded border triangles never reached the model, so they are taken off the file's figure:
    // with 40 listed and 2 discarded, the model must have 38.
    const uint32_t expected = m_edgeTriangles.m_nCount - m_nDiscardedEdgeTriangles;
    if (!model.IsValid()) {
      m_bError = true;
    } else if (inModel != expected) {
      WriteTraceIfEnabled(
          Trace(eTraceError),
          "TIN File Reader: Edge Triangle count mismatch %lu in file, %lu in model, %lu discarded (zero "
          "width)",
          static_cast<unsigned long>(m_edgeTriangles.m_nCount), static_cast<unsigned long>(inModel),
          static_cast<unsigned long>(m_nDiscardedEdgeTriangles));
      m_bError = true;
    }
    m_bFinished = true;
    return true;
  }
  if (!model.IsValid() || model.GetVertices() == nullptr) {
    Fail();
    return true;
  }
  // Runs on the first call alone: afterwards the buffer is filled or the count is above zero.
  // Reserving here lets a surface that is too large fail before its first triangle is read.
  if (m_nTrianglesRead == 0 && m_vecRecord.empty()) {
    if (m_file.Seek(m_triangles.m_nOffset, CFileCE::begin) != static_cast<LONGLONG>(m_triangles.m_nOffset)) {
      Fail();
      return true;
    }
    m_vecRecord.resize(m_triangles.m_nRecordSize);
    if (!model.ReserveTriangles(m_triangles.m_nCount)) {
      WriteTraceIfEnabled(Trace(eTraceError), "TIN File Reader: %lu triangles do not fit in the design memory.",
                          static_cast<unsigned long>(m_triangles.m_nCount));
      Fail();
      return true;
    }
  }
  // Reads on from where the last call stopped, so nothing else may move the file position between
  // calls.
  if (m_file.Read(m_vecRecord.data(), m_triangles.m_nRecordSize) != m_triangles.m_nRecordSize) {
    WriteTraceIfEnabled(Trace(eTraceError),
                        "TIN File Reader: Failed to read all triangles from file. Read %d of expected %d.",
                        static_cast<int>(m_nTrianglesRead), static_cast<int>(m_triangles.m_nCount));
    Fail();
    return true;
  }
  uint32_t vertex[3];
  bool edgeTriangle = false;
  for (int k = 0; k < 3; ++k) {
    vertex[k] = ReadNumber(m_vecRecord.data() + k * m_nVertexNumberSize, m_nVertexNumberSize);
    // The neighbour numbers follow the three vertex numbers: with 2-byte fields the vertices are
    // at 0, 2 and 4, the neighbours at 6, 8 and 10. They serve just to tell whether the triangle
    // lies on the border and aren't stored.
    const uint32_t neighbour =
        ReadNumber(m_vecRecord.data() + 3 * m_nVertexNumberSize + k * m_nTriangleNumberSize, m_nTriangleNumberSize);
    if (neighbour == m_nNoNeighbour) edgeTriangle = true;
  }
  const CChunkedArray<C3DCoord>& vertices = *model.GetVertices();
  for (uint32_t number : vertex) {
    // Vertex numbers in the file start at 1. A 0 must be refused, as taking 1 off it below would
    // wrap to the largest index.
    if (number < 1 || number > m_vertices.m_nCount || number > vertices.GetCount()) {
      WriteTraceIfEnabled(Trace(eTraceError), "TIN File Reader: Triangle %lu names vertex %lu of %lu.",
                          static_cast<unsigned long>(m_nTrianglesRead + 1), static_cast<unsigned long>(number),
                          static_cast<unsigned long>(m_vertices.m_nCount));
      Fail();
      return true;
    }
  }
  const C3DCoord* a = &vertices[vertex[0] - 1];
  const C3DCoord* b = &vertices[vertex[1] - 1];
  const C3DCoord* c = &vertices[vertex[2] - 1];
  if (!SamePoint(*a, *b) && !SamePoint(*b, *c) && !SamePoint(*a, *c)) {
    const CLineSegment side{a, b};
    // If c lies left of the line from a to b, the last two vertices change places, so triangles
    // enter the model with one winding whatever the file has. For a (0, 0), b (10, 0), c (5, 5)
    // the order becomes a, c, b.
    const bool added = side.SideOfEdge(c->x, c->y) == eSideLeft
                           ? model.AddTriangle(vertex[0] - 1, vertex[2] - 1, vertex[1] - 1)
                           : model.AddTriangle(vertex[0] - 1, vertex[1] - 1, vertex[2] - 1);
    if (!added) {
      Fail();
      return true;
    }
  } else if (edgeTriangle) {
    WriteTraceIfEnabled(Trace(eTraceWarning), "TIN File reader: discarding zero-width edge triangle (index %lu)",
                        static_cast<unsigned long>(m_nTrianglesRead + 1));
    ++m_nDiscardedEdgeTriangles;
  } else {
    // An inner triangle isn't counted, because the final comparison deals with border triangles
    // only.
    WriteTraceIfEnabled(Trace(eTraceWarning), "TIN File reader: discarding zero-width internal triangle (index %lu)",
                        static_cast<unsigned long>(m_nTrianglesRead + 1));
  }
  // Discarded triangles advance the count too, as it counts records read. After the last one the
  // buffer is freed, before the finishing calls need memory of their own.
  if (++m_nTrianglesRead == m_triangles.m_nCount) std::vector<uint8_t>().swap(m_vecRecord);
  return false;
}
