/*
 * Walks a road station by station and strings the vertices of its cross-sections into feature
 * lines, one line per vertex number, or per layer code when a layer is asked for. A generator
 * keeps the place on the road between calls, so the work can be done in batches: Generate chooses
 * the next station, Evaluate computes the section there, and AddFeaturePoints or AddLayerPoints
 * extends the lines. Lines grow in the active list and move to the finished list once closed.
 * Generate frees the generator when the road is done or a call fails, so a caller may go on using
 * it only after a return of 1 with done still 0. Lines still open at the end are handed over by
 * alignment_FinishFeatureLines.
 */
#include "NavigationEngineLib/road/AlignmentFeatureLines.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "NavigationEngineLib/road/AlignmentCrossSection.h"
#include "NavigationEngineLib/road/AlignmentGeometry.h"
#include "NavigationEngineLib/road/AlignmentVertical.h"
#include "SharedLib/numeric/Numeric.h"

// The arguments of one layer call, passed through Generate to alignment_ApplyLayerOffset. A null
// pointer in its place selects the plain features.
struct CFeatureLayer {
  double m_dOffset = 0;
  int m_nSide = 0;
  int32_t m_nLeftCode = 0;
  int32_t m_nRightCode = 0;
  double m_dWidthLimit = 0;
};

// Everything that must survive from one batch to the next. The cursors and the section are owned
// and freed with the generator; the road and the lists belong to the caller and must outlive it.
struct FEATURE_GENERATOR {
  const ALIGNMENT_ROAD* road = nullptr;
  FEATURE_LINE_LISTS* lists = nullptr;
  ALIGNMENT_CURSOR* horizontal = nullptr;    // evaluation: position, elevation, cross-section
  // Kept apart from the evaluation cursor because NextApplication moves it ahead of the station
  // being evaluated.
  ALIGNMENT_CURSOR* applications = nullptr;  // lists 2-4: the next application of each
  ALIGNMENT_CROSS_SECTION* section = nullptr;
  size_t element = 0;  // the current horizontal element
  double elementStart = 0;
  double length = 0;
  double station = 0;
  // The distance between samples on a curve. It is 0 on a straight and on the last sample of an
  // element, and a step below the tolerance is how Generate recognises that last sample.
  double step = 0;
  double tolerance = 0;
  // The next stations that need a sample of their own; nextTemplate is the smaller of the left and
  // right ones. "No value" means that none is left.
  double nextLeft = kNoValue, nextRight = kNoValue, nextTemplate = kNoValue, nextSuper = kNoValue;
  bool elementStarted = false;
  // The last sample was pulled back to an application. The station has since been put back to
  // where it was heading, so the next pass must not add the step again.
  bool cutShort = false;
  double worldMax = 0, worldMin = 0;
  // Whether each side lacked a template at the previous sample. Starting as true keeps the first
  // lines from reaching back to a sample that does not exist.
  bool sideWasEmpty[2] = {true, true};
  double previousStation = 0;
};

namespace {

void Raise(const ALIGNMENT_ROAD* road, uint16_t code) {
  if (road != nullptr && road->callback != nullptr) road->callback(code);
}

void FreeChunks(FEATURE_CHUNK* chunk) {
  while (chunk != nullptr) {
    FEATURE_CHUNK* next = chunk->next;
    delete chunk;
    chunk = next;
  }
}

// Null for a line without points. The pointer leads into the chunk and no longer holds after Trim
// replaces the array.
FEATURE_POINT* LastPoint(FEATURE_LINE& line) {
  if (line.lastChunk == nullptr || line.lastChunkCount == 0) return nullptr;
  return &line.lastChunk->points[line.lastChunkCount - 1];
}

// A new chunk is linked only after its point array exists, so a failed allocation leaves the line
// as it was. Chunks are never moved when the line grows, which keeps pointers to earlier points
// valid.
bool AppendPoint(FEATURE_LINE& line, const FEATURE_POINT& point, double station) {
  if (line.lastChunk == nullptr || line.lastChunkCount == line.lastChunk->capacity) {
    FEATURE_CHUNK* chunk = new (std::nothrow) FEATURE_CHUNK;
    if (chunk == nullptr) return false;
    chunk->points.reset(new (std::nothrow) FEATURE_POINT[kFeatureChunkPoints]);
    if (!chunk->points) {
      delete chunk;
      return false;
    }
    chunk->capacity = kFeatureChunkPoints;
    if (line.lastChunk == nullptr) {
      line.firstChunk = chunk;
    } else {
      line.lastChunk->next = chunk;
    }
    line.lastChunk = chunk;
    line.lastChunkCount = 0;
  }
  line.lastChunk->points[line.lastChunkCount++] = point;
  // The count is raised only below, so 0 still identifies the first point here.
  if (line.count == 0) line.firstStation = station;
  line.lastStation = station;
  ++line.count;
  return true;
}

// Cuts the last chunk to the points it holds; a failed allocation keeps the chunk as it is.
void Trim(FEATURE_LINE& line) {
  FEATURE_CHUNK* chunk = line.lastChunk;
  if (chunk == nullptr || line.lastChunkCount == chunk->capacity || line.lastChunkCount == 0) return;
  std::unique_ptr<FEATURE_POINT[]> points(new (std::nothrow) FEATURE_POINT[line.lastChunkCount]);
  if (!points) return;
  std::copy(chunk->points.get(), chunk->points.get() + line.lastChunkCount, points.get());
  chunk->points = std::move(points);
  // The capacity must shrink with the array: AppendPoint would otherwise write past its end, and
  // alignment_FeaturePoint counts its way through the chunks by capacity.
  chunk->capacity = line.lastChunkCount;
}

// Moves the closed lines to the finished list in their present order. It erases from the active
// list, so it must not run inside a loop over that list; pointers to lines stay valid, as only
// their owners move.
void MoveClosed(FEATURE_LINE_LISTS* lists) {
  std::vector<std::unique_ptr<FEATURE_LINE>>& active = lists->active;
  for (auto it = active.begin(); it != active.end();) {
    if ((*it)->closed) {
      Trim(**it);
      lists->finished.push_back(std::move(*it));
      it = active.erase(it);
    } else {
      ++it;
    }
  }
}

// Searches the active lines only, so a vertex that comes back after its line was closed gets a new
// line.
FEATURE_LINE* FindLine(FEATURE_LINE_LISTS* lists, int32_t vertex) {
  for (const std::unique_ptr<FEATURE_LINE>& line : lists->active) {
    if (line->vertex == vertex) return line.get();
  }
  return nullptr;
}

// The list owns the line once emplace_back succeeds. If it throws, no owner has been made yet, and
// the line is deleted here. The active list may be reallocated, so this must not be called inside
// a loop over it.
FEATURE_LINE* NewLine(FEATURE_LINE_LISTS* lists, int32_t vertex, const std::string& name) {
  FEATURE_LINE* line = new (std::nothrow) FEATURE_LINE;
  if (line == nullptr) return nullptr;
  try {
    line->vertex = vertex;
    line->name = name;
    lists->active.emplace_back(line);
  } catch (const std::bad_alloc&) {
    delete line;
    return nullptr;
  }
  return line;
}

// The centre, vertex 0, would count as right, so callers test for it first.
int SideOf(int32_t vertex) { return vertex < 0 ? 0 : 1; }

// The sample: the alignment point, its azimuth and design elevation, at a station.
struct CSample {
  double m_dStation = 0;
  double m_dNorth = 0, m_dEast = 0, m_dAzimuth = 0, m_dElevation = 0;
};

class CPointMaker {
 public:
  CPointMaker(const FEATURE_GENERATOR* generator, const CSample& sample) : m_pGenerator(generator), m_sample(sample) {}
  // The point at an offset (right positive) and elevation relative to the design elevation;
  // false outside the world range.
  bool At(double offset, double elevation, FEATURE_POINT* point) const {
    point->azimuth = m_sample.m_dAzimuth;
    point->north = m_sample.m_dNorth - offset * std::sin(m_sample.m_dAzimuth);
    point->east = m_sample.m_dEast + offset * std::cos(m_sample.m_dAzimuth);
    point->elevation = m_sample.m_dElevation + elevation;
    return InWorld(*point);
  }
  // One range serves both north and east, with its limits included; the elevation is not tested.
  bool InWorld(const FEATURE_POINT& point) const {
    return point.north >= m_pGenerator->worldMin && point.north <= m_pGenerator->worldMax &&
           point.east >= m_pGenerator->worldMin && point.east <= m_pGenerator->worldMax;
  }
  // The offset of a point from the alignment point, across the alignment.
  double OffsetOf(const FEATURE_POINT& point) const {
    return -(point.north - m_sample.m_dNorth) * std::sin(m_sample.m_dAzimuth) +
           (point.east - m_sample.m_dEast) * std::cos(m_sample.m_dAzimuth);
  }

 private:
  const FEATURE_GENERATOR* m_pGenerator;
  CSample m_sample;
};

// Goes by the template found for the side, not by the vertices, so a side with an empty template
// counts as having none.
bool SideEmpty(const ALIGNMENT_CROSS_SECTION* section, int side) {
  return !section->templatePresent[side] || section->templateA[side].elements.empty();
}

// Extends the lines by one sample in a fixed order: end the lines of sides without a template, add
// the centre, add the vertices of each side, then end the lines whose vertex has vanished. False
// means a point outside the world range or a failed allocation, and leaves the lines partly
// extended.
bool AddFeaturePoints(FEATURE_GENERATOR* g, const CSample& sample) {
  FEATURE_LINE_LISTS* lists = g->lists;
  const ALIGNMENT_CROSS_SECTION* section = g->section;
  const CPointMaker maker(g, sample);
  const double station = sample.m_dStation;
  // The highest vertex number with a line on each side before this sample, or 0 when the side has
  // none.
  int32_t outermost[2] = {0, 0};
  for (const std::unique_ptr<FEATURE_LINE>& line : lists->active) {
    line->seen = false;
    if (line->vertex < 0) outermost[0] = std::min(outermost[0], line->vertex);
    if (line->vertex > 0) outermost[1] = std::max(outermost[1], line->vertex);
  }
  const bool empty[2] = {SideEmpty(section, 0), SideEmpty(section, 1)};
  // A side whose template ended: its lines end here, each at the offset it had.
  for (const std::unique_ptr<FEATURE_LINE>& line : lists->active) {
    if (line->vertex == 0 || !empty[SideOf(line->vertex)]) continue;
    const FEATURE_POINT* last = LastPoint(*line);
    if (last == nullptr) continue;
    FEATURE_POINT point;
    // The stored elevation is absolute while At adds the design elevation, so that is taken off
    // first. A last point at 101.2 with a design elevation of 102 goes in as -0.8 and comes out at
    // 101.2 again.
    if (!maker.At(maker.OffsetOf(*last), last->elevation - sample.m_dElevation, &point)) return false;
    if (!AppendPoint(*line, point, station)) return false;
    line->closed = true;
  }
  // The ended lines have to leave the active list now, or the searches below would find them
  // again.
  MoveClosed(lists);

  FEATURE_LINE* centre = FindLine(lists, 0);
  if (centre == nullptr && (centre = NewLine(lists, 0, "")) == nullptr) return false;
  const FEATURE_POINT* previous = LastPoint(*centre);
  const bool hadCentre = previous != nullptr;
  // Copied before the new centre point is added, because lines starting at this sample may have to
  // reach back to the previous centre.
  const FEATURE_POINT previousCentre = hadCentre ? *previous : FEATURE_POINT{};
  FEATURE_POINT centrePoint;
  if (!maker.At(0, section->centreAdjustment, &centrePoint)) return false;
  if (!AppendPoint(*centre, centrePoint, station)) return false;
  centre->seen = true;

  for (int side = 0; side < 2; ++side) {
    const std::vector<CROSS_SECTION_VERTEX>& vertices = section->sides[side].vertices;
    FEATURE_LINE* formerOutermost = outermost[side] != 0 ? FindLine(lists, outermost[side]) : nullptr;
    const FEATURE_POINT formerOuterPoint = formerOutermost != nullptr && LastPoint(*formerOutermost) != nullptr
                                               ? *LastPoint(*formerOutermost)
                                               : FEATURE_POINT{};
    for (auto it = vertices.rbegin(); it != vertices.rend(); ++it) {
      FEATURE_LINE* line = FindLine(lists, it->number);
      if (line == nullptr) {
        if ((line = NewLine(lists, it->number, it->name)) == nullptr) return false;
        if (formerOutermost != nullptr) {
          // A new outer element starts where the outermost line of the side was.
          if (!AppendPoint(*line, formerOuterPoint, g->previousStation)) return false;
        } else if (!empty[side] && !g->sideWasEmpty[side] && hadCentre) {
          // The side had a template at the previous sample but no line, so the new line starts
          // from the centre of that sample. A side that had no template gets no such lead-in, and
          // its lines begin at this station.
          if (!AppendPoint(*line, previousCentre, g->previousStation)) return false;
        }
      }
      FEATURE_POINT point;
      if (!maker.At(it->offset, it->elevation, &point)) return false;
      if (!AppendPoint(*line, point, station)) return false;
      line->seen = true;
    }
    const int32_t count = static_cast<int32_t>(vertices.size());
    if (count >= std::abs(outermost[side])) continue;
    // Vanished vertices: their lines end on the new outermost vertex, or on the centre.
    FEATURE_POINT end = centrePoint;
    if (count > 0 && !maker.At(vertices.back().offset, vertices.back().elevation, &end)) return false;
    for (const std::unique_ptr<FEATURE_LINE>& line : lists->active) {
      if (line->vertex == 0 || SideOf(line->vertex) != side || std::abs(line->vertex) <= count) continue;
      if (!AppendPoint(*line, end, station)) return false;
    }
  }
  // Lines that found no vertex at this sample, including those just brought to their end point,
  // are closed.
  for (const std::unique_ptr<FEATURE_LINE>& line : lists->active) {
    if (!line->seen) line->closed = true;
  }
  MoveClosed(lists);
  // Stored last, because the loop above still needs the state of the previous sample.
  g->sideWasEmpty[0] = empty[0];
  g->sideWasEmpty[1] = empty[1];
  return true;
}

// Layer lines are found by their code instead of a vertex number, one for each side. The mask
// comes from alignment_ApplyLayerOffset, with bit 1 for the left and bit 2 for the right.
bool AddLayerPoints(FEATURE_GENERATOR* g, const CSample& sample, int mask, const CFeatureLayer& layer) {
  FEATURE_LINE_LISTS* lists = g->lists;
  const CPointMaker maker(g, sample);
  for (int side = 0; side < 2; ++side) {
    const int32_t code = side == 0 ? layer.m_nLeftCode : layer.m_nRightCode;
    FEATURE_LINE* line = FindLine(lists, code);
    if ((mask & (1 << side)) == 0) {
      // Where the layer cannot be formed its line stops at the last point it had. If the layer
      // forms again further on, a new line begins.
      if (line != nullptr) line->closed = true;
      continue;
    }
    if (line == nullptr && (line = NewLine(lists, code, "")) == nullptr) return false;
    // Without a vertex of that code the point falls on the centre line at the design elevation.
    const CROSS_SECTION_VERTEX* vertex = alignment_FindVertexByCode(g->section, code);
    FEATURE_POINT point;
    if (!maker.At(vertex != nullptr ? vertex->offset : 0, vertex != nullptr ? vertex->elevation : 0, &point)) {
      return false;
    }
    point.extra[0] = sample.m_dStation;
    if (!AppendPoint(*line, point, sample.m_dStation)) return false;
  }
  MoveClosed(lists);
  return true;
}

// The step along a curve of radius r whose chord keeps within the tolerance. A tolerance above
// twice the radius has no such step and takes the element whole; a step that rounds below the
// tolerance would never advance and takes the tolerance.
double CurveStep(double radius, double tolerance, double length) {
  // The half-angle whose chord lies one tolerance inside the arc, doubled and turned into a
  // length. For a radius of 100 and a tolerance of 0.01 it is 200 * acos(0.9999), about 2.83.
  double step = 2 * radius * std::acos((radius - tolerance) / radius);
  if (!std::isfinite(step)) return length;
  // A step below the tolerance would also be read by Generate as the last sample of the element,
  // cutting the curve off after one point.
  if (step < tolerance) step = tolerance;
  return step;
}

enum class EStart { eStarted, eDone, eFailed };

// Prepares the next element that has a length and leaves its first sample to Generate, which adds
// the step before sampling. A straight is therefore set to its end with a step of 0 and gives one
// point, while a curve is set to its start, already sampled as the end of the element before. The
// element index is not advanced past a started element.
EStart StartElement(FEATURE_GENERATOR* g) {
  const std::vector<ALIGNMENT_NODE>& nodes = g->road->lists[0];
  for (; g->element < nodes.size(); ++g->element) {
    const ALIGNMENT_NODE& node = nodes[g->element];
    // Worked on as a copy, because the call takes the record by a pointer it may write through and
    // the road is constant here.
    ALIGNMENT_RECORD record = node.record;
    ALIGNMENT_VIEW view;
    if (!alignment_GetElementFields(node.type, &record, &view) || view.startStation == nullptr) return EStart::eFailed;
    g->elementStart = *view.startStation;
    g->station = g->elementStart;
    g->step = 0;
    if (view.kind == eViewHorizontalStart) {
      g->length = 0;
    } else if (view.kind == eViewStraight) {
      g->length = node.record.r[0];
      // An element without length would only repeat the previous point, so the loop goes on to the
      // next one.
      if (g->length == 0) continue;
      g->station = g->elementStart + g->length;
    } else if (view.kind == eViewArc) {
      int32_t direction;
      double radius, length, deflection;
      alignment_GetArcParameters(node.type, node.record, &direction, &radius, &length, &deflection);
      g->length = length;
      if (g->length == 0) continue;
      g->step = CurveStep(radius, g->tolerance, length);
    } else if (view.kind == eViewEntrySpiral || view.kind == eViewExitSpiral) {
      g->length = node.record.r[0];
      g->step = CurveStep(node.record.r[1], g->tolerance, g->length);
    } else {
      return EStart::eFailed;
    }
    if (g->elementStart == kNoValue || g->length == kNoValue) return EStart::eFailed;
    g->elementStarted = true;
    g->cutShort = false;
    return EStart::eStarted;
  }
  return EStart::eDone;
}

// The station of the next application of a list after the one at the cursor, or "no value".
double NextApplication(FEATURE_GENERATOR* g, int list, double passed) {
  const std::vector<ALIGNMENT_NODE>& nodes = g->road->lists[list];
  int32_t& position = g->applications->position[list];
  while (position >= 0 && static_cast<size_t>(position) < nodes.size() && nodes[position].record.r[0] <= passed) {
    ++position;
  }
  if (position < 0 || static_cast<size_t>(position) >= nodes.size()) return kNoValue;
  return nodes[position].record.r[0];
}

// "No value" stands for an absent station here and must not take part in the comparison as a
// number.
double Smaller(double a, double b) {
  if (a == kNoValue) return b;
  if (b == kNoValue) return a;
  return std::min(a, b);
}

// Computes the section afresh at every station, which the layer needs because it replaces the
// section in place. The design elevation goes into the sample, since the section's elevations are
// relative to it.
bool Evaluate(FEATURE_GENERATOR* g, const CFeatureLayer* layer) {
  CSample sample;
  sample.m_dStation = g->station;
  if (!alignment_PositionAtStation(g->road, g->horizontal, g->station, &sample.m_dNorth, &sample.m_dEast,
                                   &sample.m_dAzimuth) ||
      !alignment_ElevationAtStation(g->road, g->horizontal, g->station, &sample.m_dElevation) ||
      !alignment_ComputeCrossSection(g->road, g->horizontal, g->section, g->station)) {
    return false;
  }
  bool added;
  if (layer != nullptr) {
    const int mask = alignment_ApplyLayerOffset(g->road, g->section, layer->m_dOffset, layer->m_nSide,
                                                layer->m_nLeftCode, layer->m_nRightCode, layer->m_dWidthLimit);
    added = AddLayerPoints(g, sample, mask, *layer);
  } else {
    added = AddFeaturePoints(g, sample);
  }
  // Updated only after the points are added: new lines use the old value for the station they
  // start from.
  g->previousStation = g->station;
  return added;
}

// Starts the next element when none is under way. False when generation has ended, with the
// generator freed and the call's result (1 done, 0 failed) in `result`.
bool EnsureStarted(FEATURE_GENERATOR* g, int* done, int* result) {
  if (g->elementStarted) return true;
  const EStart started = StartElement(g);
  if (started == EStart::eStarted) return true;
  if (started == EStart::eFailed) Raise(g->road, 0x305);
  *done = started == EStart::eDone ? 1 : 0;
  *result = *done;
  alignment_FreeFeatureGenerator(g);
  return false;
}

// Takes up to maxStations samples and returns 1 with done at 0 if the road goes on. Failure,
// invalid arguments included, frees the generator and returns 0.
int Generate(FEATURE_GENERATOR* g, int* done, int maxStations, const CFeatureLayer* layer) {
  if (done != nullptr) *done = 0;
  if (g == nullptr || done == nullptr || maxStations <= 0) {
    if (g != nullptr) Raise(g->road, 0x303);
    alignment_FreeFeatureGenerator(g);
    return 0;
  }
  for (int processed = 0; processed < maxStations; ++processed) {
    int result = 0;
    if (!EnsureStarted(g, done, &result)) return result;
    const double end = g->elementStart + g->length;
    if (!g->cutShort) {
      // A step too small to move the station any more ends the element.
      const double next = g->station + g->step;
      g->station = g->step > 0 && next == g->station ? end : next;
    }
    // The end is sampled exactly, however the steps fall. The step of 0 marks this as the last
    // sample.
    if (g->station >= end) {  // the last sample of the element
      g->station = end;
      g->step = 0;
    }
    double carry = 0;
    const double stop = Smaller(g->nextTemplate, g->nextSuper);
    // A station at or past the next application is pulled back to it, and the rest is kept as the
    // carry. On a straight from 0 to 100 with applications at 40 and 70 the station starts at 100:
    // the passes sample 40 with a carry of 60, 70 with a carry of 30, and then 100.
    if (stop != kNoValue && g->station >= stop) {
      carry = g->station - stop;
      g->station = stop;
      // Left template, right template and superelevation may share a station. All those equal to
      // the stop move on together, so the place is sampled once.
      if (g->nextTemplate == stop) {
        if (g->nextLeft == stop) g->nextLeft = NextApplication(g, 2, stop);
        if (g->nextRight == stop) g->nextRight = NextApplication(g, 3, stop);
        g->nextTemplate = Smaller(g->nextLeft, g->nextRight);
      }
      if (g->nextSuper == stop) g->nextSuper = NextApplication(g, 4, stop);
    }
    if (!Evaluate(g, layer)) {
      alignment_FreeFeatureGenerator(g);
      return 0;
    }
    // Puts the station back where it was heading; the next pass tests it against the following
    // application before sampling it.
    g->station += carry;
    g->cutShort = carry > 0;
    // A carry means that an application was sampled instead of the element's end, so the element
    // is not finished yet.
    if (g->step < g->tolerance && carry == 0) {
      g->elementStarted = false;
      ++g->element;
      // The last element done finishes the road at once, not at the next call.
      if (!EnsureStarted(g, done, &result)) return result;
    }
  }
  return 1;
}

}  // namespace

// The chunks are linked by plain pointers, so the line has to free the whole chain itself.
FEATURE_LINE::~FEATURE_LINE() { FreeChunks(firstChunk); }

// On success the caller owns the generator until Generate frees it at the end or on a failure. On
// failure the out pointer stays null and the lists keep what they held.
int alignment_CreateFeatureGenerator(const ALIGNMENT_ROAD* road, double tolerance, double worldMax, double worldMin,
                                     FEATURE_LINE_LISTS* lists, FEATURE_GENERATOR** generator) {
  if (generator != nullptr) *generator = nullptr;
  if (road == nullptr || lists == nullptr || generator == nullptr) return 0;
  // A chord tolerance of 0 (or none) gives curve steps of 0 that never advance.
  if (!std::isfinite(tolerance) || tolerance <= 0 || tolerance == kNoValue) {
    Raise(road, 0x303);
    return 0;
  }
  FEATURE_GENERATOR* g = new (std::nothrow) FEATURE_GENERATOR;
  if (g == nullptr || !alignment_CreateCursor(&g->horizontal) || !alignment_CreateCursor(&g->applications) ||
      !alignment_CreateCrossSection(&g->section)) {
    Raise(road, 0x301);
    alignment_FreeFeatureGenerator(g);
    return 0;
  }
  g->road = road;
  g->lists = lists;
  g->tolerance = tolerance;
  g->worldMax = worldMax;
  g->worldMin = worldMin;
  // The lookahead starts at the first application of each list, matching the first stations read
  // below.
  for (int list = 0; list <= 4; ++list) alignment_MoveCursor(road, g->applications, list, 0);
  alignment_MoveCursor(road, g->horizontal, 0, 0);
  auto first = [&](int list) { return road->lists[list].empty() ? kNoValue : road->lists[list][0].record.r[0]; };
  g->nextLeft = first(2);
  g->nextRight = first(3);
  g->nextTemplate = Smaller(g->nextLeft, g->nextRight);
  g->nextSuper = first(4);
  // Lines of an earlier run are dropped here, after everything that can fail.
  alignment_FreeFeatureLines(lists);
  lists->road = road;
  *generator = g;
  return 1;
}

// Frees what the generator owns and leaves the generated lines alone, so they remain usable
// afterwards.
void alignment_FreeFeatureGenerator(FEATURE_GENERATOR* generator) {
  if (generator == nullptr) return;
  alignment_FreeCursor(generator->horizontal);
  alignment_FreeCursor(generator->applications);
  alignment_FreeCrossSection(generator->section);
  delete generator;
}

int alignment_GenerateFeatures(FEATURE_GENERATOR* generator, int* done, int maxStations) {
  return Generate(generator, done, maxStations, nullptr);
}

// The road must be the one the generator was made for; a mismatch frees the generator like any
// other failure. The layer is given anew with each call, and its lines are found by code, so a
// batch with other codes starts other lines and leaves the earlier ones open.
int alignment_GenerateLayerFeatures(const ALIGNMENT_ROAD* road, FEATURE_GENERATOR* generator, int* done,
                                    int maxStations, double offset, int side, int32_t leftCode, int32_t rightCode,
                                    double widthLimit) {
  if (generator != nullptr && road != generator->road) {
    Raise(road, 0x303);
    alignment_FreeFeatureGenerator(generator);
    if (done != nullptr) *done = 0;
    return 0;
  }
  const CFeatureLayer layer{offset, side, leftCode, rightCode, widthLimit};
  return Generate(generator, done, maxStations, &layer);
}

void alignment_FreeFeatureLines(FEATURE_LINE_LISTS* lists) {
  if (lists == nullptr) return;
  lists->active.clear();
  lists->finished.clear();
}

// Needed after the last batch: reaching the end of the road closes no lines, so the centre line
// and others still running would otherwise stay in the active list, untrimmed.
void alignment_FinishFeatureLines(FEATURE_LINE_LISTS* lists) {
  if (lists == nullptr) return;
  for (std::unique_ptr<FEATURE_LINE>& line : lists->active) {
    Trim(*line);
    lists->finished.push_back(std::move(line));
  }
  // Removes the empty owners left behind by the moves.
  lists->active.clear();
}

// Walks the chain from its start, so the cost grows with the index. Counting by capacity works
// because only the last chunk can be partly filled, and the test against the count keeps the index
// out of its unused part. With chunks of 100 points, index 250 is entry 50 of the third.
const FEATURE_POINT* alignment_FeaturePoint(const FEATURE_LINE* line, uint32_t index) {
  if (line == nullptr || index >= line->count) return nullptr;
  const FEATURE_CHUNK* chunk = line->firstChunk;
  while (chunk != nullptr && index >= chunk->capacity) {
    index -= chunk->capacity;
    chunk = chunk->next;
  }
  return chunk != nullptr ? &chunk->points[index] : nullptr;
}
