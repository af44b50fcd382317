/*
 * Turns each callback of the base reader into a list of words and passes it to Add, which joins
 * them into one line and stores it with the current section. Block and entity callbacks share the
 * same helpers, so a LINE reads alike in both and only the stored section tells them apart. Two
 * pieces of state pass between callbacks: the skip flag set at each block start, and the polyline
 * header's data, which the vertices after it need for their world points.
 */
#pragma once
// A DXF reader that writes each record its callbacks receive as one line of words, in the form of
// the expected files that testdata/dxf/make-fixtures.py writes with ezdxf: a keyword, then the
// fields, numbers with 17 digits. After a record with an object coordinate system comes a "WCS"
// line with what the record's geometry gives in world coordinates. Blocks whose names start with
// "*" or "$" (model and paper space) are left out, as the expected files leave them out.

#include <cstdio>
#include <string>
#include <vector>

#include "NavigationEngineLib/dxf/DxfExtrude.h"
#include "NavigationEngineLib/dxf/DxfReader.h"

namespace Plimvar::testing {

class CDxfRecordingReader : public CDxfReader {
 public:
  using CDxfReader::CDxfReader;

  // Grows in step with m_vecSections: entry i of both belongs to the same callback. Neither is
  // cleared here, so a second read with the same object would append.
  std::vector<std::string> m_vecLines;
  std::vector<int32_t> m_vecSections;  // the section current at each callback

 protected:
  void OnLayer(const CDxf_LAYER& r) override { Add({"LAYER", r.m_strName, N(r.m_nColour), N(r.m_bOn ? 1 : 0)}); }
  void OnBlockStart(const CDxfBlockStart& r) override {
    // Set before Add, so the BLOCK line of a skipped block is dropped too. The empty test must
    // come first, as it guards the index.
    m_bSkipBlock = !r.m_strName.empty() && (r.m_strName[0] == '*' || r.m_strName[0] == '$');
    Add({"BLOCK", r.m_strName, N(r.m_basePoint.x), N(r.m_basePoint.y), N(r.m_basePoint.z)});
  }
  void OnBlockLine(const CDxfLineEntity& r) override { Line(r); }
  void OnBlockCircle(const CDxfCircleEntity& r) override { Circle(r); }
  void OnBlockArc(const CDxfArcEntity& r) override { Arc(r); }
  void OnBlockInsert(const CDxfInsertEntity& r) override { Insert(r); }

  // The unnamed reference argument of this and the other entity callbacks is left as the caller
  // set it.
  void OnLine(const CDxfLineEntity& r, uint32_t&) override { Line(r); }
  void OnCircle(const CDxfCircleEntity& r, uint32_t&) override { Circle(r); }
  void OnArc(const CDxfArcEntity& r, uint32_t&) override { Arc(r); }
  void OnInsert(const CDxfInsertEntity& r, uint32_t&) override { Insert(r); }
  void OnPoint(const CDxfPointEntity& r, uint32_t&) override {
    Add({"POINT", r.m_strLayer, N(r.m_position.x), N(r.m_position.y), N(r.m_position.z)});
  }
  void OnSolid(const CDxfSolidEntity& r, uint32_t&) override { Planar("SOLID", r); }
  void OnTrace(const CDxfTraceEntity& r, uint32_t&) override { Planar("TRACE", r); }
  void On3DFace(const CDxf3DFaceEntity& r, uint32_t&) override { Planar("3DFACE", r); }
  void OnText(const CDxfTextEntity& r, uint32_t&) override {
    // Leaves out both the text line and its WCS line.
    if (r.GetJustification() == 15) return;
    const auto* text = dynamic_cast<const CDxfSTextEntity*>(&r);
    if (text != nullptr) {
      std::string words = r.m_strText;
      // Keeps the text a single word: "A B" becomes "A_B".
      for (char& c : words) c = c == ' ' ? '_' : c;
      Add({"TEXT", words, N(text->m_nHorizontal), N(text->m_nVertical), N(r.m_firstPoint.x), N(r.m_firstPoint.y),
           N(r.m_firstPoint.z), N(text->m_secondPoint.x), N(text->m_secondPoint.y), N(text->m_secondPoint.z)});
    } else {
      // Writes the length of the string, not its content.
      Add({"MTEXT", N(static_cast<double>(r.m_strText.size())), N(r.m_firstPoint.x), N(r.m_firstPoint.y),
           N(r.m_firstPoint.z)});
    }
    Add({"WCS", N(r.GetRotation())});
  }
  void OnLwPolyline(const CDxfLWPolylineEntity& r, uint32_t&) override {
    std::vector<std::string> words = {"LWPOLYLINE", r.m_strLayer, N(r.m_nFlags), N(r.m_dElevation),
                                      N(static_cast<double>(r.m_vecVertices.size()))};
    std::vector<std::string> world = {"WCS"};
    for (size_t i = 0; i < r.m_vecVertices.size(); ++i) {
      // Needs a bulge for each vertex. The vertices are 2D, so the world point takes its z from
      // the one elevation of the polyline.
      words.insert(words.end(), {N(r.m_vecVertices[i].x), N(r.m_vecVertices[i].y), N(r.m_vecBulges[i])});
      Point(world,
            ObjectToWorld(CDxfPoint(r.m_vecVertices[i].x, r.m_vecVertices[i].y, r.m_dElevation), r.m_dExtrusion));
    }
    Add(words);
    Add(world);
  }
  void OnPolyline(const CDxfPolylineStart& r, uint32_t&) override {
    m_polyline = r.m_elevation;
    // Flags 9 give 9 & 8 = 8, a 3D polyline; flags 1 give 0, a planar one.
    m_b3DPolyline = (r.m_nFlags & 8) != 0;
    for (int i = 0; i < 3; ++i) m_dExtrusion[i] = r.m_dExtrusion[i];
    Add({"POLYLINE", N(r.m_nFlags), N(r.m_dExtrusion[0]), N(r.m_dExtrusion[1]), N(r.m_dExtrusion[2])});
  }
  void OnVertex(const CDxfPolylineVertex& r, uint32_t&) override {
    Add({"VERTEX", N(r.m_location.x), N(r.m_location.y), N(r.m_location.z), N(r.m_dBulge), N(r.m_nFlags)});
    // Vertices of a 3D polyline are already in world coordinates.
    if (m_b3DPolyline) return;
    std::vector<std::string> world = {"WCS"};
    // The z is the header's elevation, not the vertex's own z, which appears only in the VERTEX
    // line.
    Point(world, ObjectToWorld(CDxfPoint(r.m_location.x, r.m_location.y, m_polyline.z), m_dExtrusion));
    Add(world);
  }
  void OnSequenceEnd(const CDxfSequenceEnd&, uint32_t&) override { Add({"SEQEND"}); }

 private:
  // 17 significant digits bring a double back exactly: 0.1 gives "0.10000000000000001", while 3
  // stays "3". The longest result is about 24 characters, well within the buffer.
  static std::string N(double value) {
    char text[40];
    std::snprintf(text, sizeof(text), "%.17g", value);
    return text;
  }
  static void Point(std::vector<std::string>& words, const CDxfPoint& p) {
    words.insert(words.end(), {N(p.x), N(p.y), N(p.z)});
  }
  void Add(const std::vector<std::string>& words) {
    // Both tests are needed: the flag stays set after the last skipped block, and must not
    // suppress records of later sections.
    if (m_bSkipBlock && GetCurrentSection() == eDxfBlocks) return;
    std::string text;
    // An empty field still gets its space, so "LINE", "", "7" become "LINE  7" with two spaces.
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    m_vecLines.push_back(text);
    m_vecSections.push_back(GetCurrentSection());
  }
  void Line(const CDxfLineEntity& r) {
    Add({"LINE", r.m_strLayer, N(r.m_nColour), N(r.m_start.x), N(r.m_start.y), N(r.m_start.z), N(r.m_end.x),
         N(r.m_end.y), N(r.m_end.z)});
  }
  void Circle(const CDxfCircleEntity& r) {
    Add({"CIRCLE", r.m_strLayer, N(r.m_centre.x), N(r.m_centre.y), N(r.m_centre.z), N(r.m_dRadius),
         N(r.m_dExtrusion[0]), N(r.m_dExtrusion[1]), N(r.m_dExtrusion[2])});
    std::vector<std::string> world = {"WCS"};
    Point(world, ObjectToWorld(r.m_centre, r.m_dExtrusion));
    Add(world);
  }
  void Arc(const CDxfArcEntity& r) {
    Add({"ARC", r.m_strLayer, N(r.m_centre.x), N(r.m_centre.y), N(r.m_centre.z), N(r.m_dRadius), N(r.m_dStartAngle),
         N(r.m_dEndAngle), N(r.m_dExtrusion[0]), N(r.m_dExtrusion[1]), N(r.m_dExtrusion[2])});
    CDxfPoint centre = r.m_centre;
    // The angles are in radians. With centre (10, 0), radius 5 and start angle 0, the start point
    // is (15, 0), still in object coordinates.
    CDxfPoint start(r.m_centre.x + r.m_dRadius * std::cos(r.m_dStartAngle),
                    r.m_centre.y + r.m_dRadius * std::sin(r.m_dStartAngle), r.m_centre.z);
    CDxfPoint end(r.m_centre.x + r.m_dRadius * std::cos(r.m_dEndAngle),
                  r.m_centre.y + r.m_dRadius * std::sin(r.m_dEndAngle), r.m_centre.z);
    // Works on local copies, as the record is const; the WCS line is then centre, start, end.
    ArcObjectToWorld(centre, start, end, r.m_dExtrusion);
    std::vector<std::string> world = {"WCS"};
    Point(world, centre);
    Point(world, start);
    Point(world, end);
    Add(world);
  }
  void Insert(const CDxfInsertEntity& r) {
    Add({"INSERT", r.m_strBlockName, N(r.m_insertion.x), N(r.m_insertion.y), N(r.m_insertion.z), N(r.m_dRotation),
         N(r.m_dScale[0]), N(r.m_dScale[1]), N(r.m_dScale[2])});
  }
  // Writes the corners in stored order, with neither layer nor WCS line.
  void Planar(const char* kind, const CDxfPlanarEntity& r) {
    std::vector<std::string> words = {kind};
    for (const CDxfPoint& corner : r.m_corners) Point(words, corner);
    Add(words);
  }

  bool m_bSkipBlock = false;
  // Elevation point of the latest POLYLINE; only its z is used.
  CDxfPoint m_polyline;
  bool m_b3DPolyline = false;
  // The Z axis until a POLYLINE record replaces it.
  double m_dExtrusion[3] = {0, 0, 1};
};

}  // namespace Plimvar::testing
