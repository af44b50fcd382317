/*
 * Turns the vertices and attribute lists of graphical entities into a linked chain of guidable
 * elements. A parameters record is filled from two vertices, then a CreateGuidable function
 * appends one element to the chain in the record's builder, choosing its layers by comparing the
 * record with the tail. The builder carries the tail and the running cross slopes from one element
 * to the next, so records must be filled and appended in line order.
 */
#include "NavigationEngineLib/guidance/lines/GuidableElementLayers.h"

#include <cstdarg>
#include <new>
#include <string>

#include "NavigationEngineLib/entities/ArcEntity.h"
#include "NavigationEngineLib/entities/GraphicalEntity.h"
#include "SharedLib/text/StringFormat.h"
#include "SharedLib/trace/Trace.h"

namespace {

// A float, so that comparing it for equality with the float slopes is exact; the double 1e38 would
// not match.
constexpr float kNoCrossSlope = 1e38f;

bool HasBoth(size_t size, int i, int j) { return i >= 0 && j >= 0 && size_t(i) < size && size_t(j) < size; }

// `previous` serves the choice of layers alone; the kind receives its link to the chain through
// `args`, which is why callers pass the tail twice.
template <class TKind, class... TArgs>
CGuidableElement* CreateLayered(const CGuidableElementParameters& parameters, const CGuidableElement* previous,
                                TArgs&&... args) {
  const unsigned layers = ChooseGuidableLayers(parameters, previous);
  return new (std::nothrow) CLayeredGuidableElement<TKind>(parameters, layers, static_cast<TArgs&&>(args)...);
}

// Step 6 of construction, shared by the kinds: the start point first, zero-length elements
// dropped, the new element made the tail.
template <class TCreate>
CGuidableElement* AppendToBuilder(const CGuidableElementParameters& parameters, const char* className, TCreate create) {
  CGuidableLineBuilder& builder = *parameters.m_pBuilder;
  if (builder.m_pTail == nullptr) {
    // An element stores the values of its end, so the start point needs the start vertex in the
    // end fields: for a segment from station 10 to 20 the reversed record gives it end station 10.
    const CGuidableElementParameters reversed = parameters.Reverse();
    TraceGuidableElement("CStartPoint", reversed);
    CGuidableElement* start = CreateStartPointElement(reversed);
    if (start == nullptr) return nullptr;
    builder.m_pHead = builder.m_pTail = start;
  }
  // Tested after the start point exists, so a zero-length first element returns null yet leaves a
  // head and tail in the builder. The comparison uses the tail's end, not m_startPoint, because
  // that is where the element would really begin.
  if (parameters.m_endPoint == builder.m_pTail->GetEndPoint()) return nullptr;
  TraceGuidableElement(className, parameters);
  CGuidableElement* element = create(parameters);
  // On failure the tail stays put, so the next element links to the last one that was created.
  if (element != nullptr) builder.m_pTail = element;
  return element;
}

void AppendFormatted(std::string& text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatIntoString(&text, text.size(), format, args);
  va_end(args);
}

void TraceDesignData(const char* format, const char* text = nullptr) {
  WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, format, text);
}

// The start vertex of an arc to be appended: the tail's end, or its own start on an empty line.
bool IsDegenerateArc(const CGuidableElementParameters& p) {
  // Called before AppendToBuilder has made a start point, hence the case without a tail. With
  // centre (0, 0), start (1000, 0) and end (2000, 0) both angles are equal and the arc counts as
  // degenerate; the centre test comes first because a point on the centre has no direction.
  const CGuidableElement* tail = p.m_pBuilder->m_pTail;
  const CIntegerPoint start = tail ? tail->GetEndPoint() : p.m_startPoint;
  return start == p.m_centre ||
         CArcEntity::GetPointAngle(start, p.m_centre) == CArcEntity::GetPointAngle(p.m_endPoint, p.m_centre);
}

}  // namespace

CGuidableElementParameters CGuidableElementParameters::Reverse() const {
  // The centre, the reversed flag and the smoothing coefficients are copied unexchanged.
  CGuidableElementParameters reversed = *this;
  std::swap(reversed.m_dStartElevation, reversed.m_dEndElevation);
  std::swap(reversed.m_dStartStation, reversed.m_dEndStation);
  std::swap(reversed.m_startCrossSlopes, reversed.m_endCrossSlopes);
  std::swap(reversed.m_startPoint, reversed.m_endPoint);
  return reversed;
}

void CGuidableElementParameters::SetFromVertices(const CGraphicalEntity& entity, int i, int j) {
  const std::vector<CIntegerPoint>& points = entity.GetPoints();
  // Bad indexes leave the record and the builder's running slopes as they were.
  if (!HasBoth(points.size(), i, j)) return;
  m_startPoint = points[size_t(i)];
  m_endPoint = points[size_t(j)];

  const EntityElevationList* elevations = entity.GetElevations();
  // Each list is checked by itself, as it may be shorter than the points; if either index is
  // outside it, both ends get the no-value marker.
  const bool hasElevations = elevations && HasBoth(elevations->size(), i, j);
  // Stored elevations are ten-thousandths of a metre: 12000 becomes 1.2.
  m_dStartElevation = hasElevations ? (*elevations)[size_t(i)] / 10000.0 : 1e308;
  m_dEndElevation = hasElevations ? (*elevations)[size_t(j)] / 10000.0 : 1e308;

  const EntityStationList* stations = entity.GetStationing();
  const bool hasStations = stations && HasBoth(stations->size(), i, j);
  m_dStartStation = hasStations ? (*stations)[size_t(i)] : 1e308;
  m_dEndStation = hasStations ? (*stations)[size_t(j)] : 1e308;

  const EntityCrossSlopeList* slopes = entity.GetCrossSlopeList();
  if (slopes && HasBoth(slopes->size(), i, j)) {
    m_startCrossSlopes = (*slopes)[size_t(i)];
    m_endCrossSlopes = (*slopes)[size_t(j)];
    // Each side is filled by itself: after a running pair {0.02, -0.03}, an end pair {0.01, none}
    // becomes {0.01, -0.03}. The pair is stored back only after filling, so a known side survives
    // a run of vertices without one. Start slopes keep their markers.
    GuidableCrossSlopes& running = m_pBuilder->m_runningEndCrossSlopes;
    if (m_endCrossSlopes.first == kNoCrossSlope) m_endCrossSlopes.first = running.first;
    if (m_endCrossSlopes.second == kNoCrossSlope) m_endCrossSlopes.second = running.second;
    running = m_endCrossSlopes;
  } else {
    // The running pair is left alone here and still applies to a later entity that has slopes.
    m_startCrossSlopes = m_endCrossSlopes = {kNoCrossSlope, kNoCrossSlope};
  }
}

void CGuidableElementParameters::SetSmoothedSpan(const CGraphicalEntity& entity, int i, int j, double a, double b) {
  SetFromVertices(entity, i, j);
  m_dStartCoefficient = a;
  m_dEndCoefficient = b;
}

void CGuidableElementParameters::SetFromArc(const CArcEntity& arc) {
  m_centre = arc.GetCentre();
  m_bReversed = arc.IsReversed();
  // Exchanging the vertices goes together with the direction that CreateArcElement derives from
  // the same flag; changing one without the other would give the complementary arc.
  if (m_bReversed)
    SetFromVertices(arc, 1, 0);
  else
    SetFromVertices(arc, 0, 1);
}

std::string GuidableLayeredClassName(const std::string& kind, unsigned layers) {
  static const std::pair<unsigned, const char*> kLayerNames[] = {
      {eDesignBoundaryLayer, "CGuidableElementWithCrossSectionAndDesignBoundarySupport"},
      {eCrossSlopeLayer, "CGuidableEntityWithCrossSlope"},
      {eStartStationLayer, "CGuidableElementWithStartStationing"},
      {eStationLayer, "CGuidableElementWithStationing"},
      {eStartElevationLayer, "CGuidableElementWithStartElevation"},
      {eElevationLayer, "CGuidableElementWithElevation"},
  };
  std::string name = kind;
  // Table order is nesting order, as each match wraps the name built so far: stations and
  // elevations on X give CGuidableElementWithElevation<CGuidableElementWithStationing<X>>.
  for (const auto& [layer, layerName] : kLayerNames)
    if (layers & layer) name = std::string(layerName) + "<" + name + ">";
  return name;
}

unsigned ChooseGuidableLayers(const CGuidableElementParameters& parameters, const CGuidableElement* previous) {
  if (!parameters.m_bAttributes) return 0;
  unsigned layers = 0;
  // Either elevation is enough here, but the elevation layer below needs the start one; an end
  // elevation alone therefore gives just the design-boundary layer.
  if (parameters.m_dStartElevation != 1e308 || parameters.m_dEndElevation != 1e308) layers |= eDesignBoundaryLayer;
  if (parameters.m_endCrossSlopes.first != kNoCrossSlope || parameters.m_endCrossSlopes.second != kNoCrossSlope)
    layers |= eCrossSlopeLayer;
  if (parameters.m_dStartStation != 1e308) {
    layers |= eStationLayer;
    // The comparison is exact, and a previous element without a station (1e308) also counts as a
    // break, so the start is then stored instead of read from it.
    if (previous && previous->GetEndStation() != parameters.m_dStartStation) layers |= eStartStationLayer;
  }
  if (parameters.m_dStartElevation != 1e308) {
    layers |= eElevationLayer;
    if (previous && previous->GetEndElevation() != parameters.m_dStartElevation) layers |= eStartElevationLayer;
  }
  return layers;
}

CGuidableElement* CreateStartPointElement(const CGuidableElementParameters& parameters) {
  return CreateLayered<CStartPoint>(parameters, nullptr, parameters.m_endPoint);
}

CGuidableElement* CreateLineSegmentElement(const CGuidableElementParameters& parameters) {
  CGuidableElement* tail = parameters.m_pBuilder->m_pTail;
  return CreateLayered<CGuidableLineSegment>(parameters, tail, tail, parameters.m_endPoint);
}

CGuidableElement* CreateArcElement(const CGuidableElementParameters& parameters) {
  CGuidableElement* tail = parameters.m_pBuilder->m_pTail;
  return CreateLayered<CGuidableArc>(parameters, tail, tail, parameters.m_endPoint, parameters.m_centre,
                                     !parameters.m_bReversed);
}

CGuidableElement* CreateSmoothedSegmentElement(const CGuidableElementParameters& parameters) {
  CGuidableElement* tail = parameters.m_pBuilder->m_pTail;
  return CreateLayered<CGuidableSmoothedLineSegment>(parameters, tail, tail, parameters.m_endPoint,
                                                     parameters.m_dStartCoefficient, parameters.m_dEndCoefficient);
}

CGuidableElement* CreateGuidableSegment(const CGuidableElementParameters& parameters) {
  return AppendToBuilder(parameters, "CGuidableLineSegment", CreateLineSegmentElement);
}

CGuidableElement* CreateGuidableSmoothedSegment(const CGuidableElementParameters& parameters) {
  return AppendToBuilder(parameters, "CGuidableSmoothedLineSegment", CreateSmoothedSegmentElement);
}

CGuidableElement* CreateGuidableArc(const CGuidableElementParameters& parameters) {
  // Decided once, so that the traced name and the creating function agree.
  const bool degenerate = IsDegenerateArc(parameters);
  return AppendToBuilder(parameters, degenerate ? "CGuidableLineSegment" : "CGuidableArc",
                         degenerate ? CreateLineSegmentElement : CreateArcElement);
}

// ---- design-data trace

CGuidableLineBuilder::CGuidableLineBuilder(const CIntegerSpace& space, bool logDesignData)
    : m_space(space), m_bLogDesignData(logDesignData) {
  if (m_bLogDesignData) TraceDesignData("Begin design data points");
}

CGuidableLineBuilder::~CGuidableLineBuilder() {
  if (m_bLogDesignData) TraceDesignData("End design data points");
}

void TraceGuidableElement(const char* className, const CGuidableElementParameters& parameters) {
  if (parameters.m_pBuilder == nullptr || !parameters.m_pBuilder->m_bLogDesignData) return;
  double x = 0, y = 0;
  parameters.m_pBuilder->m_space.IntegerToWorld(parameters.m_endPoint, &x, &y);
  std::string values;
  AppendFormatted(values, "x=%.15lg, y=%.15lg", x, y);
  // Absent values are left out, so the fields on a line vary.
  if (parameters.m_dEndElevation != 1e308) AppendFormatted(values, ", z=%.15lg", parameters.m_dEndElevation);
  if (parameters.m_dEndStation != 1e308) AppendFormatted(values, ", s=%.15lg", parameters.m_dEndStation);
  const GuidableCrossSlopes& slopes = parameters.m_endCrossSlopes;
  // One present side prints both; the absent one then shows as 1e+38.
  if (slopes.first != kNoCrossSlope || slopes.second != kNoCrossSlope)
    AppendFormatted(values, ", lxs=%.5g, rxs=%.5g", double(slopes.first), double(slopes.second));
  values += "\n";
  const std::string name = std::string("class ") + className;
  WriteTrace(TraceHandle{GetDefaultTraceCategory(), eTraceInfo}, "%s:%S", name.c_str(), values.c_str());
}
