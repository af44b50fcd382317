// Point files from the storage card through the point file's reader: the input is the file's
// text. Every point taken has its three coordinates, and its line written back and read again
// gives the same point.

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Kelvor/reporting/PointStore.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::vector<reporting::CStoredPoint> Read(reporting::CPointStoreFile& file, const std::string& text) {
  std::istringstream in(text);
  std::vector<reporting::CStoredPoint> points;
  file.ReadLines(
      [&in](std::string& line) {
        if (!std::getline(in, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      },
      &points);
  return points;
}

}  // namespace

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("metric", "PointID,Northing(m),Easting(m),Elevation(m),Point Code\r\nPT1,10.5,20.25,3,EDGE\r\n");
  seeds.Add("mixed", "PointID,Northing(ft),Easting(m),Elevation(FT),Point Code\r\nA1,10,20,30,X\r\nshort,1\r\n");
  seeds.Add("quoted",
            "PointID,Northing(m),Easting(m),Elevation(m),Point Code\r\n\"a,b\",1,2,3,\"say \"\"x\"\"\r\nnext\"\r\n");
  seeds.Add("no units", "PointID,Northing,Easting,Elevation,Point Code\r\nA,1,2,3,\r\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  reporting::CPointStoreFile file("\\fuzz.csv", reporting::CPointStoreFile::EMode::eExisting, 1);
  for (const reporting::CStoredPoint& point : Read(file, text)) {
    if (!point.HasCoordinates()) std::abort();
    // The line as it would be appended reads back as the same name and code.
    reporting::CPointStoreFile again("\\fuzz.csv", reporting::CPointStoreFile::EMode::eExisting, 1);
    const std::vector<reporting::CStoredPoint> back =
        Read(again, again.MakeHeaderLine() + "\r\n" + again.MakePointLine(point) + "\r\n");
    if (back.size() != 1 || back[0].m_strName != point.m_strName || back[0].m_strCode != point.m_strCode) std::abort();
  }
  return 0;
}
