#pragma once
// The TIN file reader: checks a TIN file's 149-byte header, reads its vertex table into a
// CTINModel in one call and then adds the triangles one per call (ReadNextTriangle), so that the
// navigation engine decides how many it adds per turn.
//
// The file comes from the storage card: the header's tables must lie inside the file with
// records large enough for their fields, and the origin, the extents and every vertex must be
// finite numbers, before anything is allocated or handed to the model; the vertices are charged
// to the design memory budget. A refused file is logged and nothing of it reaches the model.

#include <cstdint>
#include <string>
#include <vector>

#include "NavigationEngineLib/surface/TINModel.h"
#include "SharedLib/file/FileCE.h"
#include "SharedLib/numeric/WorldRect.h"

class CTINFileReader {
 public:
  static constexpr size_t kHeaderSize = 149;

  CTINFileReader();
  virtual ~CTINFileReader();
  CTINFileReader(const CTINFileReader&) = delete;
  CTINFileReader& operator=(const CTINFileReader&) = delete;

  // Opens the file (write sharing denied) and checks its header; true when it can be read.
  bool ReadHeader(const char* path);
  // The header's extents (world); always true.
  bool SetModelExtents(CTINModel& model) const;
  // The whole vertex table into the model, with the origin; false (the model untouched) when
  // the table cannot be read or holds a coordinate that is not a finite number.
  bool ReadVertices(CTINModel& model);
  // Adds one triangle; false while there is more to do, true when the reader has finished (at
  // once on an error, otherwise two calls after the last triangle: one finishes the model, the
  // next checks it). HasError then tells whether the surface is usable.
  bool ReadNextTriangle(CTINModel& model);
  // Every triangle has been added; what is left is finishing and checking the model.
  bool AllTrianglesRead() const { return m_nTrianglesRead >= m_triangles.m_nCount; }
  bool HasError() const { return m_bError; }

  double GetOriginNorthing() const { return m_dOriginNorthing; }
  double GetOriginEasting() const { return m_dOriginEasting; }
  const CWorldRect& GetExtents() const { return m_extents; }
  uint32_t GetVertexCount() const { return m_vertices.m_nCount; }
  uint32_t GetTriangleCount() const { return m_triangles.m_nCount; }
  uint32_t GetEdgeTriangleCount() const { return m_edgeTriangles.m_nCount; }
  uint32_t GetTrianglesRead() const { return m_nTrianglesRead; }

 private:
  struct CTable {
    uint32_t m_nOffset = 0;
    uint32_t m_nCount = 0;
    uint16_t m_nRecordSize = 0;
  };
  bool CheckTables();
  double ReadReal(const uint8_t* field, int size) const;
  uint32_t ReadNumber(const uint8_t* field, int size) const;
  void Fail();

  double m_dOriginNorthing = 0;
  double m_dOriginEasting = 0;
  CWorldRect m_extents;
  int m_nCoordinateSize = 0;
  int m_nValueSize = 0;
  int m_nVertexNumberSize = 0;
  int m_nTriangleNumberSize = 0;
  uint32_t m_nNoNeighbour = 0;
  CTable m_vertices;
  CTable m_triangles;
  CTable m_edgeTriangles;
  uint32_t m_nTrianglesRead = 0;
  uint32_t m_nDiscardedEdgeTriangles = 0;
  bool m_bError = false;
  bool m_bFinished = false;
  bool m_bModelFinished = false;
  std::vector<uint8_t> m_vecRecord;
  CFileCE m_file;
};
