// The road design file reader over any text a storage card may hold: the header line goes to
// ParseHeader, then the bytes are written to a file that is read as a road and validated; a road
// that validates answers a station/offset, a cross-section and a short run of feature lines.
// A failed read or validation leaves no road, and the design memory budget ends where it began.

#include <cstdlib>
#include <fstream>
#include <string>

#include "NavigationEngineLib/road/AlignmentCrossSection.h"
#include "NavigationEngineLib/road/AlignmentFeatureLines.h"
#include "NavigationEngineLib/road/AlignmentGeometry.h"
#include "NavigationEngineLib/road/RDXRoadDesignFileReader.h"
#include "NavigationEngineLib/road/RoadingEngineWrapper.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "NavigationEngineLib/testing/SDR33Writer.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char kInput[] = "\\scratch\\road\\input.rdx";

const std::string& InputHostPath() {
  static const std::string path = fuzz::ScratchFolder("road") + "/input.rdx";
  return path;
}

CSDR33Writer Road(char angleUnit, char distanceUnit, char order, char direction) {
  CSDR33Writer file;
  file.Header(angleUnit, distanceUnit, order, direction)
      .RoadHeader("R1")
      .Start84(0, 10, 5000, 6000)
      .Straight(10, 100)
      .Spiral(40, 200)
      .ArcRadiusLength(50, -200)
      .Spiral(40, 200)
      .ArcDeflectionLength(20, 60, '1')
      .ArcRadiusDeflection(10, 300)
      .Spiral(30, 300)
      .Spiral(30, 300)
      .Straight(0, 50)
      .VerticalStart(0, 100)
      .VerticalArc(100, 102, 2000)
      .Parabola(200, 101, 80)
      .AsymmetricParabola(300, 102, 40, 60)
      .VerticalPoint(500, 100)
      .TemplateHeader("LEFT")
      .ElementByGrade(CSDR33Writer::Grade(-2), 3.5, 0, '2', '1', "L|edge")
      .ElementByOffsets(1, -0.1, '1', '1', "shoulder")
      .SideSlopeDitch(CSDR33Writer::Grade(50), CSDR33Writer::Grade(50), 1)
      .TemplateHeader("RIGHT")
      .ElementByGrade(CSDR33Writer::Grade(-2), 3.5, 0, '2', '1', "R|edge")
      .SideSlope(CSDR33Writer::GradeCode('1'), CSDR33Writer::Grade(25))
      .TemplateHeader("DITCH")
      .ElementByOffsets(2, 0, '1', '1', "$TE_SPDFMAE$")
      .SideSlopeNamed(CSDR33Writer::Grade(50), CSDR33Writer::Grade(25), 2, "slopes")
      .Apply(0, "LEFT", "RIGHT")
      .ApplyFlagged(200, '0', "DITCH", '1', "")
      .Superelevation(0, CSDR33Writer::Grade(-2), CSDR33Writer::Grade(-2), 0, 0, '1')
      .Superelevation(150, CSDR33Writer::Grade(4), CSDR33Writer::GradeCode('5'), 0.5, 0, '3')
      .Line("30DL" + CSDR33Writer::N(0) + CSDR33Writer::N(0));
  return file;
}

void Query(CRoadingEngineWrapper& wrapper) {
  const ALIGNMENT_ROAD* road = wrapper.GetRoad();
  ALIGNMENT_CURSOR* cursor = nullptr;
  if (!alignment_CreateCursor(&cursor)) return;
  double north, east, azimuth;
  if (alignment_PositionAtStation(road, cursor, road->horizontalStart, &north, &east, &azimuth)) {
    const double point[3] = {north + 3, east - 4, 0};
    alignment_LocateNearestElement(road, cursor, point);
    double station, offset, footNorth, footEast;
    alignment_StationOffset(road, cursor, point, &station, &offset, &footNorth, &footEast, &azimuth);
  }
  ALIGNMENT_CROSS_SECTION* section = wrapper.GetCrossSection(0);
  if (section != nullptr && alignment_ComputeCrossSection(road, cursor, section, road->horizontalStart)) {
    CROSS_SECTION_ELEVATION elevation;
    alignment_ElevationAtOffset(section, 5, &elevation);
    alignment_ApplyLayerOffset(road, section, -0.3, 0, 1000, 1001, 100);
  }
  alignment_FreeCursor(cursor);
  FEATURE_LINE_LISTS lists;
  FEATURE_GENERATOR* generator = nullptr;
  if (alignment_CreateFeatureGenerator(road, 0.05, 15000000, -1000000, &lists, &generator)) {
    int done = 0;
    if (alignment_GenerateFeatures(generator, &done, 500) && done == 0) alignment_FreeFeatureGenerator(generator);
  }
  alignment_FreeFeatureLines(&lists);
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("metric", Road('1', '1', '1', '1').Text());
  seeds.Add("feet-gons-ccw", Road('2', '2', '2', '2').Text());
  seeds.Add("survey-feet-mils", Road('3', '3', '3', '1').Text());
  CSDR33Writer noRoad;
  noRoad.Header().Start(0, 0, 5000, 5000);
  seeds.Add("no-road-header", noRoad.Text());
  seeds.AddFile("sample-road.SDR", std::string(QUENRIX_SAMPLE_SITE_DIR) + "/sample-road.SDR");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    CRoadingEngineWrapper wrapper;
    CRDXRoadDesignFileReader reader(&wrapper, kInput);
    reader.ParseHeader(text.substr(0, text.find_first_of("\r\n")).c_str());
  }
  std::ofstream(InputHostPath(), std::ios::binary | std::ios::trunc).write(text.data(), static_cast<long>(size));
  {
    CRoadingEngineWrapper wrapper;
    if (wrapper.CreateRoad(kInput)) {
      CRDXRoadDesignFileReader reader(&wrapper, kInput);
      const bool read = reader.OpenAndReadHeader() && reader.ReadRoad();
      if (read && wrapper.Validate()) {
        wrapper.AssignElementCodes();
        Query(wrapper);
      } else if (read && wrapper.GetRoad() != nullptr) {
        std::abort();  // a failed validation leaves no road
      }
    }
  }
  if (CDesignMemoryBudget::GetUsed() != 0) std::abort();
  return 0;
}
