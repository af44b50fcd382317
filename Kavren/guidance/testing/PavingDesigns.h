#pragma once
// Test support: small designs of the paving program written below the test's root folder. The
// paged surface design is the plane z = 100 + 0.02 x - 0.01 y over 200 m square from the grid
// origin (testdata/kavren/guidance/plane-tiles, made by make-fixtures.py there), with a boundary
// linework stream; linework designs are containers of linework streams with a named-alignment
// list. Paths are program paths ("\Designs\Road\road.JXD").

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "NavigationEngineLib/testing/ContainerBytes.h"
#include "NavigationEngineLib/testing/LineworkBytes.h"

namespace kavren::testing {

constexpr int32_t kPlaneOriginE = 600000;
constexpr int32_t kPlaneOriginN = 5200000;
constexpr double kPlaneSlopeX = 0.02;
constexpr double kPlaneSlopeY = -0.01;

// The plane's height at a world point.
inline double PlaneHeight(double x, double y) {
  return 100 + kPlaneSlopeX * (x - kPlaneOriginE) + kPlaneSlopeY * (y - kPlaneOriginN);
}

inline std::vector<uint8_t> ReadPlaneTile(const std::string& name) {
  std::ifstream in(std::string(QUENRIX_TESTDATA_DIR) + "/kavren/guidance/plane-tiles/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The index stream of a paged surface design with surface 0, version 1.minor.
inline std::vector<uint8_t> PagedIndex(uint8_t minor = 4, uint16_t grid = 100) {
  CContainerBytes b;
  b.Text("VKQINDEX").Byte(1).Byte(minor).I32(kPlaneOriginE).I32(kPlaneOriginN).U16(grid);
  b.U16(1);
  if (minor >= 2) b.Byte(0);
  b.U16(0);
  if (minor >= 2) b.U16(0);
  b.Name("Design");
  b.U16(0);
  return b.Get();
}

// A linework stream in the plane's frame: a polyline through points given in metres from the
// grid origin, with stations and elevations, and the identifier when one is given (a named
// alignment's number).
struct CLinePoint {
  double m_dX, m_dY, m_dStation, m_dElevation;
};
inline std::vector<uint8_t> PolylineStream(const std::vector<CLinePoint>& points, uint16_t identifier = 0) {
  std::vector<lwk::CVertex> vertices;
  for (const CLinePoint& p : points) {
    lwk::CVertex v;
    v.m_point = {static_cast<int32_t>(p.m_dX * 10000), static_cast<int32_t>(p.m_dY * 10000)};
    v.m_nElevation = static_cast<int32_t>(p.m_dElevation * 10000);
    v.m_dStation = p.m_dStation;
    vertices.push_back(v);
  }
  return lwk::CStream(5, kPlaneOriginE, kPlaneOriginN)
      .Polyline(vertices,
                lwk::kElevations | lwk::kStations | static_cast<uint8_t>(identifier != 0 ? lwk::kIdentifier : 0),
                identifier)
      .End()
      .Get();
}

// The paged design's container: the index, the plane's pages (all, or the names given) and the
// boundary linework round the design.
inline std::string PagedDesign(const std::vector<std::string>& pages = {}) {
  lwk::CContainer container(PagedIndex());
  std::vector<std::string> names = pages;
  if (names.empty())
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 3; ++y) names.push_back(std::to_string(x) + "X" + std::to_string(y) + "X0.ZRV");
  for (const std::string& name : names) container.Page(name, ReadPlaneTile(name));
  container.Page("BOUNDARY-0.LWK",
                 PolylineStream({{0, 0, 0, 100}, {200, 0, 200, 104}, {200, 200, 400, 102}, {0, 200, 600, 98}}));
  return container.Flat();
}

// A linework container: named-alignment list, then the streams ("ALIGNMENT-1.LWK", "0X0.LWK" ...).
inline std::string LineworkDesign(const std::vector<lwk::CAlignmentName>& names,
                                  const std::vector<std::pair<std::string, std::vector<uint8_t>>>& streams) {
  lwk::CContainer container(lwk::ContainerHeader(4, kPlaneOriginE, kPlaneOriginN, 100, 1, names));
  for (const auto& [name, bytes] : streams) container.Page(name, bytes);
  return container.Flat();
}

// The master alignment of the fixtures: west to east along y = 50 m, stations 1000 to 1180.
inline std::vector<uint8_t> MasterAlignmentStream() {
  return PolylineStream({{10, 50, 1000, 100.1}, {100, 50, 1090, 101.9}, {190, 50, 1180, 103.7}});
}

}  // namespace kavren::testing
