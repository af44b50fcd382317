#pragma once
// Writes linework streams and linework containers for the tests, the fuzz seeds and the
// benchmarks: the bytes of each field in the order the readers take them, little-endian.
// Containers come out as flat files (index at the end) or, through `gsf createole` (libgsf-bin,
// a writer independent of ours), as OLE compound files holding the same streams.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "NavigationEngineLib/testing/ContainerBytes.h"
#include "SharedLib/numeric/IntegerPoint.h"

namespace lwk {

// Record types and attribute flags of the stream format.
enum : uint8_t {
  kLine = 0,
  kPolyline = 1,
  kPolygon = 2,
  kSmoothed = 3,
  kArc = 4,
  kPoint = 5,
  kText = 6,
  kCircle = 7,
  kEnd = 8
};
enum : uint8_t { kElevations = 0x01, kStations = 0x02, kIdentifier = 0x04, kCrossSlopes = 0x08 };

struct CVertex {
  CIntegerPoint m_point;
  int32_t m_nElevation = 0;  // metres x 10000
  float m_fLeftSlope = 1e38f, m_fRightSlope = 1e38f;
  double m_dStation = 0;
};

class CStream {
 public:
  // The 18-byte header: tag, an uninterpreted byte, the version, the integer-space origin.
  explicit CStream(uint8_t version = 5, int32_t originX = 0, int32_t originY = 0) : m_nVersion(version) {
    m_bytes.Text("VKQLINES").Byte(0).Byte(version).I32(originX).I32(originY);
  }

  // One byte (type in bits 0..4, flags 0..2 in bits 5..7) before version 5, else two.
  CStream& RecordHeader(uint8_t type, uint8_t flags, uint16_t identifier = 0) {
    if (m_nVersion >= 5)
      m_bytes.Byte(type).Byte(flags);
    else
      m_bytes.Byte(static_cast<uint8_t>(type | (flags & 0x07) << 5));
    if (flags & kIdentifier) m_bytes.U16(identifier);
    return *this;
  }
  // Point, then elevation, cross slopes and station as the flags say.
  CStream& Vertices(const std::vector<CVertex>& vertices, uint8_t flags) {
    for (const CVertex& v : vertices) {
      m_bytes.I32(v.m_point.x).I32(v.m_point.y);
      if (flags & kElevations) m_bytes.I32(v.m_nElevation);
      if (flags & kCrossSlopes) m_bytes.F32(v.m_fLeftSlope).F32(v.m_fRightSlope);
      if (flags & kStations) m_bytes.F64(v.m_dStation);
    }
    return *this;
  }
  CStream& Line(const CVertex& a, const CVertex& b, uint8_t flags = 0, uint16_t id = 0, uint8_t colour = 2) {
    RecordHeader(kLine, flags, id);
    m_bytes.Byte(1).Byte(colour).Byte(0);  // width, colour code, unused
    return Vertices({a, b}, flags);
  }
  CStream& Polyline(const std::vector<CVertex>& vertices, uint8_t flags = 0, uint16_t id = 0, uint8_t colour = 9) {
    RecordHeader(kPolyline, flags, id);
    m_bytes.Byte(2).Byte(colour);                  // width, colour code
    for (int i = 0; i < 17; ++i) m_bytes.Byte(0);  // not interpreted
    m_bytes.U16(static_cast<uint32_t>(vertices.size()));
    return Vertices(vertices, flags);
  }
  // The stored rectangle is given, so a test can make one that misses the vertices.
  CStream& Polygon(const std::vector<CVertex>& vertices, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY,
                   uint8_t flags = 0, uint16_t id = 0) {
    RecordHeader(kPolygon, flags, id);
    m_bytes.Byte(1).Byte(4).Byte(13).Byte(0);  // width, colour code 4, fill code 13, not filled
    m_bytes.I32(minX).I32(minY).I32(maxX).I32(maxY).U16(static_cast<uint32_t>(vertices.size()));
    return Vertices(vertices, flags);
  }
  CStream& Polygon(const std::vector<CVertex>& vertices, uint8_t flags = 0) {
    CIntegerPoint lo = vertices.at(0).m_point, hi = lo;
    for (const CVertex& v : vertices) {
      lo = {std::min(lo.x, v.m_point.x), std::min(lo.y, v.m_point.y)};
      hi = {std::max(hi.x, v.m_point.x), std::max(hi.y, v.m_point.y)};
    }
    return Polygon(vertices, lo.x, lo.y, hi.x, hi.y, flags);
  }
  CStream& Text(const std::string& ascii, const CIntegerPoint& at, uint8_t font = 0) {
    RecordHeader(kText, 0);
    m_bytes.Byte(3).Byte(font).I32(5000).Byte(0).F32(0.0f);                        // colour, font, height, style, angle
    m_bytes.I32(at.x).I32(at.y).I32(at.x + 10000).I32(at.y + 5000);                // rect
    m_bytes.I32(at.x).I32(at.y).Byte(0).U16(static_cast<uint32_t>(ascii.size()));  // insertion, alignment
    for (char c : ascii) m_bytes.U16(static_cast<uint8_t>(c));
    return *this;
  }
  // Start and end clockwise round the centre; stations only after the 12 uninterpreted bytes.
  CStream& Arc(const CVertex& start, const CVertex& end, const CIntegerPoint& centre, uint8_t flags = 0,
               double startStation = 0, double endStation = 0) {
    RecordHeader(kArc, flags);
    m_bytes.Byte(1)
        .Byte(6)
        .Byte(0)
        .I32(centre.x - 100000)
        .I32(centre.y - 100000)
        .I32(centre.x + 100000)
        .I32(centre.y + 100000);
    m_bytes.I32(centre.x).I32(centre.y);
    Vertices({start, end}, flags & ~kStations);
    for (int i = 0; i < 12; ++i) m_bytes.Byte(0);
    if (flags & kStations) m_bytes.F64(startStation).F64(endStation);
    return *this;
  }
  // A point never carries attributes, whatever its flags say.
  CStream& Point(const CIntegerPoint& at, uint8_t flags = 0) {
    RecordHeader(kPoint, flags);
    m_bytes.Byte(7).Byte(0).I32(at.x).I32(at.y);
    return *this;
  }
  // Per vertex: point, elevation, cross slopes, the smoothing pair of the segment ending there
  // (from the second vertex), station.
  CStream& Smoothed(const std::vector<CVertex>& vertices, uint8_t flags = 0) {
    RecordHeader(kSmoothed, flags);
    m_bytes.Byte(1).Byte(8).Byte(0).I32(0).I32(0).I32(1).I32(1).U16(static_cast<uint32_t>(vertices.size()));
    for (size_t i = 0; i < vertices.size(); ++i) {
      const CVertex& v = vertices[i];
      m_bytes.I32(v.m_point.x).I32(v.m_point.y);
      if (flags & kElevations) m_bytes.I32(v.m_nElevation);
      if (flags & kCrossSlopes) m_bytes.F32(v.m_fLeftSlope).F32(v.m_fRightSlope);
      if (i > 0) m_bytes.F32(0.25f).F32(-0.25f);
      if (flags & kStations) m_bytes.F64(v.m_dStation);
    }
    return *this;
  }
  CStream& Circle(const CIntegerPoint& centre, float radiusMetres) {
    RecordHeader(kCircle, 0);
    m_bytes.Byte(1).Byte(5).Byte(0).I32(centre.x).I32(centre.y).F32(radiusMetres);
    return *this;
  }
  CStream& Raw(const std::vector<uint8_t>& bytes) {
    m_bytes.Bytes(bytes);
    return *this;
  }
  CStream& End() {
    if (m_nVersion >= 5)
      m_bytes.Byte(kEnd).Byte(0);
    else
      m_bytes.Byte(kEnd);
    return *this;
  }
  const std::vector<uint8_t>& Get() const { return m_bytes.Get(); }

 private:
  uint8_t m_nVersion;
  CContainerBytes m_bytes;
};

struct CAlignmentName {
  uint16_t m_nIdentifier = 0;
  uint8_t m_nFlags = 0;  // bit 1: a range follows
  std::string m_strName;
  uint16_t m_nStoredLength = 0xFFFF;  // 0xFFFF: the name's own length
  double m_dFirst = 0, m_dSecond = 0;
};

// The container header stream, version 1.minor, with the fields its version has.
inline std::vector<uint8_t> ContainerHeader(uint8_t minor, int32_t originX, int32_t originY, uint16_t cellSize,
                                            uint8_t flags = 0, const std::vector<CAlignmentName>& names = {},
                                            double value = 0) {
  CContainerBytes b;
  b.Text("VKQINDEX").Byte(1).Byte(minor).I32(originX).I32(originY).U16(cellSize);
  if (minor >= 3) b.Byte(flags);
  if (minor >= 6) b.Byte(0).F64(value);
  if (minor >= 2) {
    b.U16(static_cast<uint32_t>(names.size()));
    for (const CAlignmentName& n : names) {
      const uint16_t length =
          n.m_nStoredLength == 0xFFFF ? static_cast<uint16_t>(n.m_strName.size()) : n.m_nStoredLength;
      b.U16(n.m_nIdentifier).Byte(n.m_nFlags).U16(length);
      for (char c : n.m_strName) b.U16(static_cast<uint8_t>(c));
      if (n.m_nFlags & 0x02) b.F64(n.m_dFirst).F64(n.m_dSecond);
    }
  }
  return b.Get();
}

// A container: the header stream and named pages ("3X4.LWK", "3D-ALL.LWK" ...).
class CContainer {
 public:
  explicit CContainer(std::vector<uint8_t> header) : m_header(std::move(header)) {}
  CContainer& Page(const std::string& name, std::vector<uint8_t> bytes) {
    m_vecPages.emplace_back(name, std::move(bytes));
    return *this;
  }

  // Index offset, header stream, pages, then the index: tag, count, (name, offset, size) each.
  std::string Flat() const {
    CContainerBytes file;
    file.U32(0);
    const uint32_t headerOffset = static_cast<uint32_t>(file.Size());
    file.Bytes(m_header);
    std::vector<uint32_t> offsets;
    for (const auto& page : m_vecPages) {
      offsets.push_back(static_cast<uint32_t>(file.Size()));
      file.Bytes(page.second);
    }
    file.PatchU32(0, static_cast<uint32_t>(file.Size()));
    file.Text("VKQINDEX").U32(static_cast<uint32_t>(m_vecPages.size() + 1));
    file.Name("header").U32(headerOffset).U32(static_cast<uint32_t>(m_header.size()));
    for (size_t i = 0; i < m_vecPages.size(); ++i)
      file.Name(m_vecPages[i].first).U32(offsets[i]).U32(static_cast<uint32_t>(m_vecPages[i].second.size()));
    return file.AsString();
  }

  // The same streams in an OLE compound file at `path` (an "index" stream lists the names);
  // false when `gsf` is not installed or fails.
  bool WriteOle(const std::filesystem::path& path) const {
    namespace fs = std::filesystem;
    const fs::path folder = path.parent_path() / (path.filename().string() + ".parts");
    fs::create_directories(folder);
    std::vector<std::string> names = {"header", "index"};
    Write(folder / "header", m_header);
    CContainerBytes index;
    index.Text("VKQINDEX");
    for (const auto& page : m_vecPages) {
      index.Name(page.first);
      Write(folder / page.first, page.second);
      names.push_back(page.first);
    }
    Write(folder / "index", index.Get());
    std::string command = "cd '" + folder.string() + "' && gsf createole '" + fs::absolute(path).string() + "'";
    // "./" keeps names such as "-2X1.LWK" from being read as options.
    for (const std::string& name : names) command += " './" + name + "'";
    command += " >/dev/null 2>&1";
    const bool ok = std::system(command.c_str()) == 0 && fs::exists(path);
    fs::remove_all(folder);
    return ok;
  }

  static bool HaveGsf() { return std::system("command -v gsf >/dev/null 2>&1") == 0; }

 private:
  static void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  std::vector<uint8_t> m_header;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> m_vecPages;
};

}  // namespace lwk
