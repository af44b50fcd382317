/*
 * Builds a whole binary TIN in one string: a zeroed header is patched, the vertex, triangle and
 * edge records are appended in that order, and the table directory goes into the header last,
 * since the edge count is known only after the neighbours have been worked out. The directory's
 * offsets come from the record size constants, not from the string, so those constants must match
 * what the append loops write. Numbers are copied in the host's byte order.
 */
#pragma once
// Writes TIN files for tests from a TIN source (vertices relative to the origin, triangles as
// vertex indices): the 149-byte header, 8-byte coordinates and values, 4-byte vertex and
// triangle numbers, each triangle's neighbours across its three sides and the edge-triangle
// table, as the TIN reader expects them.

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "NavigationEngineLib/testing/TINBuilder.h"
#include "SharedLib/numeric/WorldRect.h"

namespace TINTesting {

// A non-null `extents` replaces the box computed from the vertices, in the header alone; the
// vertex records stay the same.
inline std::string TINFileBytes(const CTINSource& source, double originE, double originN,
                                const CWorldRect* extents = nullptr) {
  constexpr uint32_t kNone = 0xFFFFFFFF;
  constexpr size_t kVertexRecord = 24, kTriangleRecord = 24, kEdgeRecord = 4;
  std::string bytes(149, '\0');
  // Grows the string when the value runs past its end, so it serves both for patching and for
  // appending. The argument's type sets the field's width, hence the casts to uint32_t below.
  const auto put = [&bytes](size_t offset, const auto& value) {
    if (bytes.size() < offset + sizeof value) bytes.resize(offset + sizeof value);
    std::memcpy(bytes.data() + offset, &value, sizeof value);
  };
  const auto append = [&bytes, &put](const auto& value) { put(bytes.size(), value); };
  std::memcpy(bytes.data() + 2, "QZJ TIN DTM FILE", 16);
  bytes[54] = bytes[55] = bytes[56] = 1;
  CWorldRect world;
  for (const C3DCoord& v : source.m_vecVertices) ExtendExtentByPoint(&world, v.x + originE, v.y + originN);
  if (extents != nullptr) world = *extents;
  // Northing goes before easting, and the six doubles fill bytes 57 to 104, right up to the size
  // bytes.
  const double header[6] = {originN, originE, world.m_dMinY, world.m_dMinX, world.m_dMaxY, world.m_dMaxX};
  for (int i = 0; i < 6; ++i) put(57 + 8 * i, header[i]);
  bytes[105] = 8;
  bytes[106] = 8;
  bytes[107] = 4;
  bytes[108] = 4;

  // Neighbours across each side (vertex k to k + 1), numbered from 1.
  std::map<std::pair<size_t, size_t>, std::vector<size_t>> sides;
  // The smaller index goes first, so sides (2, 5) and (5, 2) of two adjoining triangles meet in
  // one map entry.
  const auto side = [](size_t a, size_t b) { return a < b ? std::pair{a, b} : std::pair{b, a}; };
  for (size_t t = 0; t < source.m_vecTriangles.size(); ++t)
    for (int k = 0; k < 3; ++k)
      sides[side(source.m_vecTriangles[t][k], source.m_vecTriangles[t][(k + 1) % 3])].push_back(t);
  std::vector<uint32_t> edgeTriangles;
  const uint32_t vertexOffset = 149;
  // With 4 vertices and 2 triangles the triangles start at 149 + 96 = 245 and the edge table at
  // 245 + 48 = 293.
  const uint32_t triangleOffset = vertexOffset + static_cast<uint32_t>(kVertexRecord * source.m_vecVertices.size());
  const uint32_t edgeOffset = triangleOffset + static_cast<uint32_t>(kTriangleRecord * source.m_vecTriangles.size());
  for (const C3DCoord& v : source.m_vecVertices) {
    append(v.y);
    append(v.x);
    append(v.z);
  }
  for (size_t t = 0; t < source.m_vecTriangles.size(); ++t) {
    const auto& triangle = source.m_vecTriangles[t];
    for (size_t v : triangle) append(static_cast<uint32_t>(v + 1));
    bool edge = false;
    for (int k = 0; k < 3; ++k) {
      uint32_t neighbour = kNone;
      for (size_t other : sides[side(triangle[k], triangle[(k + 1) % 3])])
        if (other != t) neighbour = static_cast<uint32_t>(other + 1);
      edge = edge || neighbour == kNone;
      append(neighbour);
    }
    // A triangle is listed once, however many of its sides are open.
    if (edge) edgeTriangles.push_back(static_cast<uint32_t>(t + 1));
  }
  for (uint32_t number : edgeTriangles) append(number);
  const uint32_t tables[3][2] = {{vertexOffset, static_cast<uint32_t>(source.m_vecVertices.size())},
                                 {triangleOffset, static_cast<uint32_t>(source.m_vecTriangles.size())},
                                 {edgeOffset, static_cast<uint32_t>(edgeTriangles.size())}};
  const uint16_t records[3] = {kVertexRecord, kTriangleRecord, kEdgeRecord};
  // A directory entry takes 10 bytes (offset, count, record size), so the three end at byte 138,
  // inside the header.
  for (int i = 0; i < 3; ++i) {
    put(109 + 10 * i, tables[i][0]);
    put(113 + 10 * i, tables[i][1]);
    put(117 + 10 * i, records[i]);
  }
  return bytes;
}

}  // namespace TINTesting
