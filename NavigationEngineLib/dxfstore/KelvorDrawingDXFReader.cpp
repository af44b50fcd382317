#include "NavigationEngineLib/dxfstore/KelvorDrawingDXFReader.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "NavigationEngineLib/entities/ArcEntity.h"
#include "NavigationEngineLib/entities/FaceGroupEntity.h"
#include "NavigationEngineLib/entities/GraphicalEntityStore.h"
#include "NavigationEngineLib/entities/LineEntity.h"
#include "NavigationEngineLib/entities/PointEntity.h"
#include "NavigationEngineLib/entities/PolylineEntity.h"
#include "NavigationEngineLib/entities/TextEntity.h"
#include "SharedLib/units/Utilities.h"
#include "host/text/Utf.h"

namespace Plimvar {

bool CKelvorDrawingDXFReader::SNoCaseLess::operator()(const std::string& a, const std::string& b) const {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

CKelvorDrawingDXFReader::CKelvorDrawingDXFReader(CGraphicalEntityStore& store, const char* path, uint32_t bufferSize)
    : CBaseDXFReader(path, bufferSize, nullptr, 0, 0, 1.0, 0.0, 0.0, 1), m_store(store) {}

CKelvorDrawingDXFReader::~CKelvorDrawingDXFReader() { CGraphicalEntity::Release(m_pFaceGroup); }

uint32_t CKelvorDrawingDXFReader::ReadDrawingFile() {
  // The parser reports a file it could not open as stopped; for a drawing it is a file error.
  if (!IsFileOpen()) return kDxfReadFailure;
  uint32_t result = kDxfReadFailure;
  try {
    result = ReadHeader();
    if (result == 0) result = ReadSections();
    if (result == kDxfOutOfMemory) m_bOutOfMemory = true;
  } catch (const std::bad_alloc&) {
    m_bOutOfMemory = true;
    result = kDxfOutOfMemory;
  } catch (...) {  // a file error or any other failure inside the read
    result = kDxfReadFailure;
  }
  // The faces read before a failure stay, as every other entity made before it does.
  CloseFaceGroup();
  return result;
}

void CKelvorDrawingDXFReader::SelectLayer(const CDxfBaseEntity& record) {
  auto found = m_mapLayers.find(record.m_strLayer);
  if (found == m_mapLayers.end()) found = m_mapLayers.emplace(record.m_strLayer, SLayer{record.m_nColour, true}).first;
  m_pLayer = &found->second;
}

void CKelvorDrawingDXFReader::AddLayer(const CDxf_LAYER& layer) {
  // Off, or frozen (group 70 bits 1 and 2), hides the layer; the first record of a name is kept.
  const bool frozen = (layer.m_nFlags & 0x3) != 0;
  m_mapLayers.emplace(layer.m_strName, SLayer{layer.m_nColour, layer.m_bOn && !frozen});
}

uint32_t CKelvorDrawingDXFReader::ReadHeaderVariable(const std::string& name) {
  if (strcasecmp(name.c_str(), "$INSUNITS") != 0) return CBaseDXFReader::ReadHeaderVariable(name);
  // The drawing's units code and the distance units code it stands for; a unit without a code
  // of its own (none, millimetres, miles ...) leaves the display unit.
  static constexpr struct {
    int16_t m_nDrawing;
    int m_nDistance;
  } kUnits[] = {{1, eInches}, {2, eInternationalFeet}, {5, eCentimetres}, {6, eMetres}, {21, eUsSurveyFeet}};
  uint32_t error = 0;
  ReadGroup(error);
  if (error != 0 || GetCurrentGroup().m_nCode != 70) return error;
  for (const auto& unit : kUnits)
    if (unit.m_nDrawing == GetCurrentGroup().m_sValue) m_nDistanceUnits = unit.m_nDistance;
  return 0;
}

bool CKelvorDrawingDXFReader::ToInteger(const CDxfPoint& point, CIntegerPoint& out) {
  const double x = ConvertDistanceToMetres(point.x, m_nDistanceUnits);
  const double y = ConvertDistanceToMetres(point.y, m_nDistanceUnits);
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  if (!m_bOriginSet) {
    // An origin beyond the 32-bit range of whole metres could not be held either.
    if (std::fabs(x) > 2.0e9 || std::fabs(y) > 2.0e9) return false;
    m_space = CIntegerSpace(static_cast<int32_t>(x), static_cast<int32_t>(y));
    m_bOriginSet = true;
  }
  if (!m_space.ContainsWorldPoint(x, y)) return false;
  out = m_space.WorldToInteger(x, y);
  return true;
}

uint32_t CKelvorDrawingDXFReader::Add(CGraphicalEntity* entity, int32_t colour) {
  // The entity object itself and its vertices; a text's characters are bounded by the parser.
  constexpr uint64_t kEntityBytes = 192;
  if (!m_entityCharge.Add(kEntityBytes + uint64_t(entity->GetPoints().size()) * sizeof(CIntegerPoint))) {
    CGraphicalEntity::Release(entity);
    m_bOutOfMemory = true;
    return kDxfOutOfMemory;
  }
  entity->SetColour(colour);
  entity->UpdateExtent();
  m_store.AddEntity(entity);
  ++m_nEntities;
  return 0;
}

uint32_t CKelvorDrawingDXFReader::DrawPolyline(uint32_t count, const CDxfPoint* points, int32_t colour) {
  std::vector<CIntegerPoint> converted(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!ToInteger(points[i], converted[i])) return kDxfPointOutsideSpace;
  }
  auto* polyline = new CPolylineEntity;
  for (const CIntegerPoint& p : converted) polyline->AddPoint(p);
  return Add(polyline, colour);
}

void CKelvorDrawingDXFReader::CloseFaceGroup() {
  if (m_pFaceGroup == nullptr) return;
  m_pFaceGroup->Compact();
  m_store.AddEntity(m_pFaceGroup);
  m_pFaceGroup = nullptr;
}

uint32_t CKelvorDrawingDXFReader::DrawFace(const CDxfPoint* corners, int count, int32_t colour) {
  // Converted in the order of the face's polyline, so the first point of a drawing that starts
  // with a face sets the same origin.
  CIntegerPoint converted[4];
  for (int i = 0; i < count; ++i) {
    if (!ToInteger(corners[i], converted[i])) return kDxfPointOutsideSpace;
  }
  CIntegerRect face;
  for (int i = 0; i < count; ++i) face.IncludePoint(converted[i]);
  const int32_t span = std::max(face.GetWidth(), face.GetHeight());
  // A group stays within a square some faces wide, so that a search or a window that meets it
  // looks at few faces it does not meet.
  constexpr int64_t kGroupSpanFaces = 16;
  if (m_pFaceGroup != nullptr) {
    CIntegerRect grown = m_pFaceGroup->GetExtent();
    grown.IncludeRect(face);
    const int64_t limit = kGroupSpanFaces * std::max<int64_t>(m_nFaceSpan, span) + 1;
    const bool fits = m_pFaceGroup->GetColour() == colour &&
                      m_pFaceGroup->GetFaceCount() < CFaceGroupEntity::kMaxFaces &&
                      int64_t{grown.right} - grown.left <= limit && int64_t{grown.bottom} - grown.top <= limit;
    if (!fits) CloseFaceGroup();
  }
  // The corners themselves; a new group also its entity object.
  constexpr uint64_t kFaceBytes = 4 * sizeof(CIntegerPoint);
  constexpr uint64_t kGroupBytes = 192;
  if (!m_entityCharge.Add(kFaceBytes + (m_pFaceGroup == nullptr ? kGroupBytes : 0))) {
    m_bOutOfMemory = true;
    return kDxfOutOfMemory;
  }
  if (m_pFaceGroup == nullptr) {
    m_pFaceGroup = new CFaceGroupEntity(colour);
    m_nFaceSpan = span;
  }
  m_pFaceGroup->AddFace(converted, count);
  ++m_nEntities;
  return 0;
}

uint32_t CKelvorDrawingDXFReader::DrawLine(const CDxfPoint& from, const CDxfPoint& to, int32_t colour) {
  if (from.x == to.x && from.y == to.y) return 0;
  CIntegerPoint a;
  CIntegerPoint b;
  if (!ToInteger(from, a) || !ToInteger(to, b)) return kDxfPointOutsideSpace;
  return Add(new CLineEntity(a, b), colour);
}

uint32_t CKelvorDrawingDXFReader::DrawPoint(const CDxfPoint& point, int32_t colour) {
  CIntegerPoint p;
  if (!ToInteger(point, p)) return kDxfPointOutsideSpace;
  return Add(new CPointEntity(p), colour);
}

uint32_t CKelvorDrawingDXFReader::DrawCircle(const CDxfPoint& onCircle, const CDxfPoint& centre, int32_t colour) {
  CIntegerPoint c;
  CIntegerPoint on;
  if (!ToInteger(centre, c) || !ToInteger(onCircle, on)) return kDxfPointOutsideSpace;
  return Add(new CCircleEntity(c, static_cast<int32_t>(c.DistanceTo(on))), colour);
}

uint32_t CKelvorDrawingDXFReader::DrawArc(const CDxfPoint& start, const CDxfPoint& end, const CDxfPoint& centre,
                                          bool smallSweep, int32_t colour) {
  CIntegerPoint s;
  CIntegerPoint e;
  CIntegerPoint c;
  if (!ToInteger(start, s) || !ToInteger(end, e) || !ToInteger(centre, c)) return kDxfPointOutsideSpace;
  // The entity sweeps clockwise from its start: counter-clockwise from the drawing's start.
  return Add(new CArcEntity(s, e, c, smallSweep), colour);
}

uint32_t CKelvorDrawingDXFReader::DrawText(const LOGFONT&, const CDxfPoint& first, const CDxfPoint& second,
                                           const std::string& text, bool bold, bool italic, bool underline,
                                           bool overline, double rotation, const std::string& faceName,
                                           int32_t justification, int32_t colour) {
  CIntegerPoint a;
  CIntegerPoint b;
  if (!ToInteger(first, a) || !ToInteger(second, b)) return kDxfPointOutsideSpace;
  const int flags = (bold ? CTextEntity::kBold : 0) | (italic ? CTextEntity::kItalic : 0) |
                    (underline ? CTextEntity::kUnderline : 0) | (overline ? CTextEntity::kStrikeOut : 0);
  return Add(new CTextEntity(CTextEntity::FontIndexFromName(faceName.c_str()), flags, justification, a, b,
                             host::Utf8ToUtf16(text), rotation),
             colour);
}

}  // namespace Plimvar
