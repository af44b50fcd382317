#pragma once
// Feature lines of a validated road: one 3D polyline per template vertex plus the centre line,
// sampled along the horizontal alignment in steps that keep a curve's chord within a tolerance,
// with extra samples at every template and superelevation application. Generation is
// incremental; the lines belong to the caller's lists.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "NavigationEngineLib/road/Alignment.h"

struct FEATURE_POINT {
  double azimuth = 0;  // of the alignment at the sample
  double north = 0, east = 0, elevation = 0;
  double extra[2] = {};  // extra[0]: the station, in layer mode
};

constexpr uint32_t kFeatureChunkPoints = 16;

// Points in chunks of 16; a finished line's last chunk is cut to the points it holds.
struct FEATURE_CHUNK {
  std::unique_ptr<FEATURE_POINT[]> points;
  uint32_t capacity = 0;
  FEATURE_CHUNK* next = nullptr;  // owned
};

struct FEATURE_LINE {
  FEATURE_LINE() = default;
  ~FEATURE_LINE();
  FEATURE_LINE(const FEATURE_LINE&) = delete;
  FEATURE_LINE& operator=(const FEATURE_LINE&) = delete;

  std::string name;    // of the template element
  int32_t vertex = 0;  // 0 centre line, -1, -2 ... left, 1, 2 ... right, layer codes for layer edges
  double firstStation = 0;
  double lastStation = 0;
  uint32_t count = 0;
  FEATURE_CHUNK* firstChunk = nullptr;  // owned
  FEATURE_CHUNK* lastChunk = nullptr;
  uint32_t lastChunkCount = 0;
  bool closed = false;
  bool seen = false;
};

// Owned by the caller; the generator fills them.
struct FEATURE_LINE_LISTS {
  const ALIGNMENT_ROAD* road = nullptr;
  std::vector<std::unique_ptr<FEATURE_LINE>> active;
  std::vector<std::unique_ptr<FEATURE_LINE>> finished;
};

struct FEATURE_GENERATOR;

// tolerance: the largest distance of a chord from its curve, positive; points must lie within
// [worldMin, worldMax] north and east.
int alignment_CreateFeatureGenerator(const ALIGNMENT_ROAD* road, double tolerance, double worldMax, double worldMin,
                                     FEATURE_LINE_LISTS* lists, FEATURE_GENERATOR** generator);
void alignment_FreeFeatureGenerator(FEATURE_GENERATOR* generator);
// Processes up to maxStations stations. When the road is done, done is 1; then, and on
// failure (0), the generator has been freed.
int alignment_GenerateFeatures(FEATURE_GENERATOR* generator, int* done, int maxStations);
// As alignment_GenerateFeatures, with every cross-section replaced by its layer and only the two
// layer-edge lines (vertex numbers leftCode and rightCode) produced.
int alignment_GenerateLayerFeatures(const ALIGNMENT_ROAD* road, FEATURE_GENERATOR* generator, int* done,
                                    int maxStations, double offset, int side, int32_t leftCode, int32_t rightCode,
                                    double widthLimit);
void alignment_FreeFeatureLines(FEATURE_LINE_LISTS* lists);
// Appends the active lines to the finished ones.
void alignment_FinishFeatureLines(FEATURE_LINE_LISTS* lists);
// The point at an index of a line, or null.
const FEATURE_POINT* alignment_FeaturePoint(const FEATURE_LINE* line, uint32_t index);
