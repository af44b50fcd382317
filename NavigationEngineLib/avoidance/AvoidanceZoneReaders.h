#pragma once
// The two readers of avoidance-zone files and the step that turns what they read into zones.
//
// CAvoidanceZoneLWKReader reads the avoidance stream of a "*.avoid.jxl" file: polygons (given
// fill colour 8) and, when the file says it holds underground services, lines and polylines with
// elevations; any other entity stops the read as unsupported (6).
//
// CAvoidanceZoneInputReader reads a "*.avoid.dxf" drawing: every polyline becomes a closed,
// counter-clockwise polygon of at least a triangle; a line, point, circle, arc or text stops the
// read as a bad record (0x81060006).

#include <cstdint>
#include <memory>
#include <string>

#include "NavigationEngineLib/dxfstore/KelvorDrawingDXFReader.h"
#include "NavigationEngineLib/linework/LWKReader.h"

class CAvoidanceZoneEntities;

constexpr uint32_t kZoneReadAborted = 0x81060001;
constexpr uint32_t kZoneReadFailure = 0x81060003;
constexpr uint32_t kZoneBadRecord = 0x81060006;
constexpr uint32_t kZoneBadFile = 0x8106000A;
constexpr uint32_t kZoneBadHeader = 0x8106000B;
constexpr uint32_t kZoneOutOfRange = 0x8106000C;
constexpr uint32_t kZoneOutOfMemory = 0x8106000D;
constexpr uint32_t kZoneSiteExtents = 0x8106000E;
constexpr uint32_t kZoneOtherLineworkError = 0x8106000F;

// The log text of a design-file read code; "Unknown Error" for codes without one.
const char* GetReadErrorText(uint32_t code);

class CAvoidanceZoneLWKReader : public CLWKReader {
 public:
  CAvoidanceZoneLWKReader(CGraphicalEntityStore& store, bool linesAllowed)
      : CLWKReader(store), m_bLinesAllowed(linesAllowed) {}

 protected:
  LWKReadError::ERR AddEntity(CGraphicalEntity* entity) override;

 private:
  bool m_bLinesAllowed;
};

class CAvoidanceZoneInputReader : public Plimvar::CKelvorDrawingDXFReader {
 public:
  CAvoidanceZoneInputReader(CGraphicalEntityStore& store, const char* path, uint32_t bufferSize)
      : CKelvorDrawingDXFReader(store, path, bufferSize), m_strPath(path) {}

  const std::string& GetPath() const { return m_strPath; }

 protected:
  uint32_t DrawPolyline(uint32_t count, const Plimvar::CDxfPoint* points, int32_t colour) override;
  // A face is a zone's polyline like any other, not a member of a face group.
  uint32_t DrawFace(const Plimvar::CDxfPoint* corners, int count, int32_t colour) override {
    return CBaseDXFReader::DrawFace(corners, count, colour);
  }
  uint32_t DrawLine(const Plimvar::CDxfPoint&, const Plimvar::CDxfPoint&, int32_t) override { return Invalid("line"); }
  uint32_t DrawPoint(const Plimvar::CDxfPoint&, int32_t) override { return Invalid("point"); }
  uint32_t DrawCircle(const Plimvar::CDxfPoint&, const Plimvar::CDxfPoint&, int32_t) override {
    return Invalid("circle");
  }
  uint32_t DrawArc(const Plimvar::CDxfPoint&, const Plimvar::CDxfPoint&, const Plimvar::CDxfPoint&, bool,
                   int32_t) override {
    return Invalid("arc");
  }
  uint32_t DrawText(const LOGFONT&, const Plimvar::CDxfPoint&, const Plimvar::CDxfPoint&, const std::string&, bool,
                    bool, bool, bool, double, const std::string&, int32_t, int32_t) override {
    return Invalid("text");
  }

 private:
  static uint32_t Invalid(const char* what);

  std::string m_strPath;
};

// Zones from the entities of a store, in its order, numbered from the counter: polygons (when
// enabled) and lines or polylines with elevations (when enabled), grouped by their line-group
// identifier into one underground-services zone of the radius each. Returns 0.
uint32_t BuildZones(CAvoidanceZoneEntities& set, CGraphicalEntityStore& store, int32_t& counter, double radius,
                    bool polygons, bool lines);

// One "*.avoid.jxl" file into the set (its zones numbered from the counter): 0, or the code of
// the failure, logged. The abort check runs as the linework reader's.
uint32_t LoadLineworkZones(const std::string& path, CAvoidanceZoneEntities& zones, int32_t& counter,
                           const EntityAbortCallback& abort);
// One "*.avoid.dxf" file into the set, its points in the distance units: 0, or the code of the
// failure, logged. The reader is kept in *inUse while it reads (when given), so that a fast
// shutdown can close its file.
uint32_t LoadDxfZones(const std::string& path, CAvoidanceZoneEntities& zones, int32_t& counter, int distanceUnits,
                      Plimvar::CDxfReader::ProgressCallback progress, void* user,
                      std::unique_ptr<CAvoidanceZoneInputReader>* inUse);
