/*
 * Turns YVQ text into plane designs and back, and checks whether a folder can take a new one.
 * Reading runs in one pass: four header lines, the values of the type, then the boundary from
 * version 2 on, with the first failure passed up as a reason string that is logged in one place.
 * Writing puts out the same lines in the same order from the same identifier, keywords and degree
 * factor, so a change of layout has to be made on both sides. The folder check goes by file names
 * alone and opens nothing.
 */
#include "NavigationEngineLib/engines/YVQDesignFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "SharedLib/bus/StorageCardActivity.h"
#include "SharedLib/file/FileCE.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/text/StringFormat.h"
#include "SharedLib/trace/Trace.h"
#include "host/file/FileSystem.h"

namespace {

TraceHandle Trace(ETraceLevel level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// Compared with the whole first line, so extra spaces or another case make the file unrecognised.
constexpr const char* kIdentifier = "Quenrix Surface Design";
// By design type 1 to 4.
constexpr const char* kKeywords[] = {"CONSTANT ELEVATION", "DUAL SLOPE 1", "DUAL SLOPE 2", "EMPTY DESIGN"};
constexpr UINT kFileBufferSize = 4096;
// A value line is read into an 80-character buffer: a longer one never counts as a value.
constexpr size_t kMaxValueLine = 78;
// One range serves northings and eastings, and both ends belong to it.
constexpr double kWorldMinimum = -1000000;
constexpr double kWorldMaximum = 15000000;
constexpr double kElevationLimit = 10000;
constexpr double kSlopeLimitDegrees = 90;
// Degrees per radian: values from the file are divided by it, values going to the file multiplied.
constexpr double kDegrees = 180 / kPi;

bool InWorld(double value) { return value >= kWorldMinimum && value <= kWorldMaximum; }
bool ElevationInLimits(double value) { return value >= -kElevationLimit && value <= kElevationLimit; }
// Strict, unlike the other limits, because the tangent grows without bound towards 90 degrees; at
// 89.999 the grade is already about 57296.
bool SlopeInLimits(double degrees) { return std::fabs(degrees) < kSlopeLimitDegrees; }

std::string Trim(const std::string& text) {
  // The unsigned char matters: std::isspace is undefined for the negative values a plain char can
  // hold.
  const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  const auto first = std::find_if_not(text.begin(), text.end(), space);
  // base() turns the reverse iterator into the position just past the last character kept. For
  // blank text first is the end and last the beginning, so the comparison below gives an empty
  // string.
  const auto last = std::find_if_not(text.rbegin(), text.rend(), space).base();
  return first < last ? std::string(first, last) : std::string();
}

// One whole finite decimal number.
bool ParseValue(const std::string& line, double& value) {
  // The length counts before trimming, so 76 spaces and "1.5", 79 characters together, are
  // refused.
  if (line.size() > kMaxValueLine) return false;
  const std::string text = Trim(line);
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but never clears it, so an old value would look like a
  // failure here.
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  // The end pointer refuses trailing text such as "12.5m", and isfinite refuses "nan" and "inf",
  // which strtod accepts as numbers.
  return end == text.c_str() + text.size() && errno != ERANGE && std::isfinite(value);
}

// Reads one file; the first failure leaves its reason and stops the read.
class CYVQReader {
 public:
  explicit CYVQReader(const std::string& path) : m_strPath(path), m_file(kFileBufferSize) {}

  // The single way out of a read: whichever step failed, the reason is logged once and the file
  // closed.
  std::unique_ptr<CPlaneDesign> Read() {
    std::unique_ptr<CPlaneDesign> design = ReadDesign();
    if (design == nullptr)
      WriteTraceIfEnabled(Trace(eTraceError), "Error reading %s YVQ file: %s", m_strPath.c_str(), m_pReason);
    m_file.Close();
    return design;
  }

 private:
  // Keeps the pointer and not a copy, so a reason must outlive the reader; string literals do.
  std::unique_ptr<CPlaneDesign> Fail(const char* reason) {
    m_pReason = reason;
    return nullptr;
  }

  // A missing line and a line that is no number give the same answer. Values before the bad line
  // are already stored, so the array is not to be used after false.
  bool ReadValues(double* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      std::string line;
      if (!m_file.ReadLine(line) || !ParseValue(line, values[i])) return false;
    }
    return true;
  }

  std::unique_ptr<CPlaneDesign> ReadDesign() {
    if (!m_file.OpenFile(m_strPath.c_str(), CFileCE::modeRead | CFileCE::shareDenyWrite))
      return Fail("Exception opening file.");
    // All four lines are read before one is judged, so any file of fewer lines is reported as a
    // failed read and not as a missing identifier.
    std::string lines[4];
    for (std::string& line : lines)
      if (!m_file.ReadLine(line)) return Fail("ReadLine() failed");
    if (lines[0] != kIdentifier) return Fail("YVQ Identifier not found");
    const auto keyword = std::find(std::begin(kKeywords), std::end(kKeywords), lines[3]);
    if (keyword == std::end(kKeywords)) return Fail("Unrecognised YVQ Design type");
    // The keyword's place in the table is its type less one: "DUAL SLOPE 2" is at index 2 and
    // gives type 3. The table must therefore keep the order of the types.
    auto design = std::make_unique<CPlaneDesign>(static_cast<int>(keyword - std::begin(kKeywords)) + 1);
    // The values are read before the version line is judged, so a file with both wrong reports the
    // value.
    if (const char* reason = ReadTypeValues(*design)) return Fail(reason);
    design->m_strName = lines[2];
    unsigned major = 0, minor = 0;
    // "V02.01" gives 2 and 1; "V3" fills only one number and is refused.
    if (std::sscanf(lines[1].c_str(), "V%u.%u", &major, &minor) != 2) return Fail("Version line incorrect format");
    if (major < 1 || major > 3) return Fail("Unrecognised file version (must be <= V03.xx)");
    design->m_nVersionMajor = static_cast<uint8_t>(major);
    // The minor version is kept in one byte, so 300 is stored as 255. The major needs no cap after
    // the check above.
    design->m_nVersionMinor = static_cast<uint8_t>(std::min(minor, 255u));
    // A version 1 file ends with its values; lines after them stay unread.
    if (major >= 2)
      if (const char* reason = ReadBoundary(*design)) return Fail(reason);
    return design;
  }

  // The reason the values fail, or null.
  const char* ReadTypeValues(CPlaneDesign& design) {
    constexpr const char* kNotRead = "ReadDoubleValueLine() failed";
    constexpr const char* kOutsideWorld = "Northing/Easting out of range";
    constexpr const char* kElevation = "Elevation is out of range.";
    constexpr const char* kSteep = "Slope >= 90 degrees";
    // Eight is the longest list, that of the design given by two points.
    double v[8];
    switch (design.m_nType) {
      case ePlaneConstantElevation:
        if (!ReadValues(v, 1)) return kNotRead;
        if (!ElevationInLimits(v[0])) return kElevation;
        design.m_dElevation = v[0];
        // Returns at once since there are no slopes; the two sloping types break out to the grade
        // calculation at the end.
        return nullptr;
      case ePlaneDualSlopeByAzimuth:
        // N0, E0, Z0, azimuth, mainfall, left and right angles.
        if (!ReadValues(v, 7)) return kNotRead;
        if (!InWorld(v[0]) || !InWorld(v[1])) return kOutsideWorld;
        if (!ElevationInLimits(v[2])) return kElevation;
        design.m_dOriginNorthing = v[0];
        design.m_dOriginEasting = v[1];
        design.m_dOriginElevation = v[2];
        // Unlike a slope, an azimuth may be any finite number; it is wrapped, so -90 degrees
        // becomes 270.
        design.m_dAzimuth = NormaliseAngle(v[3] / kDegrees);
        if (!SlopeInLimits(v[4]) || !SlopeInLimits(v[5]) || !SlopeInLimits(v[6])) return kSteep;
        design.m_dMainfallAngle = v[4] / kDegrees;
        design.m_dLeftAngle = v[5] / kDegrees;
        design.m_dRightAngle = v[6] / kDegrees;
        break;
      case ePlaneDualSlopeByPoints: {
        // N0, E0, Z0, N1, E1, Z1, left and right angles.
        if (!ReadValues(v, 8)) return kNotRead;
        if (!InWorld(v[0]) || !InWorld(v[1]) || !InWorld(v[3]) || !InWorld(v[4])) return kOutsideWorld;
        if (!ElevationInLimits(v[2]) || !ElevationInLimits(v[5])) return kElevation;
        if (!SlopeInLimits(v[6]) || !SlopeInLimits(v[7])) return kSteep;
        design.m_dOriginNorthing = v[0];
        design.m_dOriginEasting = v[1];
        design.m_dOriginElevation = v[2];
        design.m_dSecondNorthing = v[3];
        design.m_dSecondEasting = v[4];
        design.m_dSecondElevation = v[5];
        design.m_dLeftAngle = v[6] / kDegrees;
        design.m_dRightAngle = v[7] / kDegrees;
        // The mainfall runs from the first point to the second. With 30 north, 40 east and 5 up,
        // the distance is 50, the angle atan2(5, 50), about 5.7 degrees, and the azimuth atan2(40,
        // 30), about 53.1.
        const double dN = v[3] - v[0], dE = v[4] - v[1], dZ = v[5] - v[2];
        const bool samePlace = dN == 0 && dE == 0;
        // Two points on one spot are accepted at equal heights, as a level mainfall with azimuth
        // 0; at different heights the slope would be vertical.
        if (dZ != 0 && samePlace) return "Slope = 90 degrees";
        design.m_dMainfallAngle = dZ != 0 ? std::atan2(dZ, std::sqrt(dN * dN + dE * dE)) : 0;
        design.m_dAzimuth = samePlace ? 0 : NormaliseAngle(std::atan2(dE, dN));
        break;
      }
      // An empty design has no value lines; its boundary follows the keyword directly.
      default: return nullptr;
    }
    design.m_dMainfallGrade = std::tan(design.m_dMainfallAngle);
    design.m_dLeftGrade = std::tan(design.m_dLeftAngle);
    design.m_dRightGrade = std::tan(design.m_dRightAngle);
    return nullptr;
  }

  const char* ReadBoundary(CPlaneDesign& design) {
    std::string line;
    unsigned long count = 0;
    if (!m_file.ReadLine(line) || std::sscanf(line.c_str(), "%lu", &count) != 1)
      return "Boundary polygon not found or less than 3 vertices";
    // Too few vertices for an area are no error: the design loads without a boundary, and the
    // vertex lines can stay unread because nothing follows them.
    if (count == 1 || count == 2) {
      WriteTraceIfEnabled(Trace(eTraceWarning), "Insufficient boundary vertices specified...ignoring");
      return nullptr;
    }
    if (count == 0) return nullptr;
    // The count only bounds the loop. One larger than the file holds meets the end of the file and
    // fails as an unread vertex.
    for (unsigned long i = 0; i < count; ++i) {
      double northingEasting[2];
      if (!ReadValues(northingEasting, 2)) return "Vertex value not read";
      if (!InWorld(northingEasting[0]) || !InWorld(northingEasting[1])) return "Vertex value outside world extents";
      // The file gives the northing first, the polygon takes the easting first: the lines "10" and
      // "0" become x = 0, y = 10.
      design.AppendVertex(northingEasting[1], northingEasting[0]);
    }
    design.m_nBoundaryVertexCount = static_cast<int>(count);
    return nullptr;
  }

  std::string m_strPath;
  CFileCE m_file;
  const char* m_pReason = "";
};

// Keeps the dot and takes the last one: "a.b.yvq" gives ".YVQ", a name without a dot an empty
// string.
std::string UpperExtension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return {};
  std::string extension = name.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  return extension;
}

bool IsDesignFileName(const std::string& name) {
  const std::string extension = UpperExtension(name);
  // Paged surfaces and 3D lines count too: a plane design beside them would hide them, being
  // found first when the folder's design file is looked for.
  for (const char* design : {".YVQ", ".RDX", ".SDR", ".DTX", ".VQY", ".JXD", ".JXL"})
    if (extension == design) return true;
  // Any twelve-character name that starts with "SDR" counts as well, such as "SDR12345.xyz". This
  // test looks at the name as it stands, so here case matters.
  return name.size() == 12 && name.compare(0, 3, "SDR") == 0;
}

}  // namespace

std::unique_ptr<CPlaneDesign> ReadYVQDesign(const std::string& path) {
  // Declared first so that it lasts until the reader has closed the file and is gone.
  const CStorageCardActivity opening(eCardActivityFiles);
  return CYVQReader(path).Read();
}

// With these settings 1 is written as "1.0" and no more than ten decimals come out.
CYVQFileWriter::CYVQFileWriter() : m_formatter(10, 1, 1, false, true, false, 1) {}

bool CYVQFileWriter::WriteYVQDesign(const CPlaneDesign* design, const std::string& path) const {
  if (design == nullptr) return false;
  CFileCE file(kFileBufferSize);
  const char* reason = nullptr;
  // Empty text from the formatter means that the value has no written form, and ends the write
  // like a failed line.
  const auto values = [&](std::initializer_list<double> list) {
    for (double value : list) {
      const std::string text = m_formatter.Format(value);
      if (text.empty() || !file.WriteLine(text)) return false;
    }
    return true;
  };
  // A lambda, so that each early return still passes through the close below.
  const auto write = [&]() -> const char* {
    if (!file.OpenFile(path.c_str(), CFileCE::modeCreate | CFileCE::modeWrite)) return "Exception opening file.";
    const int type = design->m_nType;
    // Has to come before the keyword lookup, which uses type - 1 as its index.
    if (type < ePlaneConstantElevation || type > ePlaneEmptyDesign) return "Unrecognised YVQ design type";
    std::string version;
    AssignFormattedString(&version, "V%02u.%02u", unsigned{design->m_nVersionMajor}, unsigned{design->m_nVersionMinor});
    if (!file.WriteLine(kIdentifier) || !file.WriteLine(version) || !file.WriteLine(design->m_strName) ||
        !file.WriteLine(kKeywords[type - 1]))
      return "YVQHeader could not be written.";
    constexpr const char* kNotWritten = "WriteLine() failed";
    const CPlaneDesign& d = *design;
    if (type == ePlaneConstantElevation && !values({d.m_dElevation})) return kNotWritten;
    if (type == ePlaneDualSlopeByAzimuth || type == ePlaneDualSlopeByPoints) {
      // Both sloping types share the origin before and the side angles after; only the part
      // between them differs, two angles or the second point.
      if (!values({d.m_dOriginNorthing, d.m_dOriginEasting, d.m_dOriginElevation})) return kNotWritten;
      if (type == ePlaneDualSlopeByAzimuth && !values({d.m_dAzimuth * kDegrees, d.m_dMainfallAngle * kDegrees}))
        return kNotWritten;
      if (type == ePlaneDualSlopeByPoints && !values({d.m_dSecondNorthing, d.m_dSecondEasting, d.m_dSecondElevation}))
        return kNotWritten;
      if (!values({d.m_dLeftAngle * kDegrees, d.m_dRightAngle * kDegrees})) return kNotWritten;
    }
    // Version 1 gets no count line, as the reader looks for none. From version 2 the count is
    // always written, a plain 0 when there is no boundary, and comes from the polygon itself and
    // not from m_nBoundaryVertexCount.
    if (d.m_nVersionMajor > 1) {
      const size_t count = d.m_boundary.GetCount();
      std::string line;
      AssignFormattedString(&line, "%lu", static_cast<unsigned long>(count));
      if (!file.WriteLine(line)) return kNotWritten;
      for (size_t i = 0; i < count; ++i)
        if (!values({d.m_boundary.GetVertex(i).y, d.m_boundary.GetVertex(i).x})) return kNotWritten;
    }
    return nullptr;
  };
  // The close follows whatever the result, and its failure is reported only when there is no
  // earlier reason, so the log names the first cause.
  reason = write();
  // A write the disk did not take fails here, not silently.
  if (!file.Close() && reason == nullptr) reason = "WriteLine() failed";
  if (reason == nullptr) return true;
  WriteTraceIfEnabled(Trace(eTraceError), "Error writing %s YVQ file: %s", path.c_str(), reason);
  return false;
}

int PrepareYVQDesignFolder(const std::string& folder, bool create) {
  const DWORD attributes = GetFileAttributes(folder.c_str());
  // A plain file of that name is treated like a missing folder; with create set, CreateDirectory
  // then fails on it.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    if (!create) return eYVQFolderReady;
    if (!CreateDirectory(folder.c_str(), nullptr)) {
      WriteTraceIfEnabled(Trace(eTraceError), "FAILED to create directory for YVQ file.");
      return eYVQFolderNotCreated;
    }
    return eYVQFolderReady;
  }
  std::vector<std::string> names;
  FindAndAppendFiles(folder, "*.*", names);
  for (const std::string& name : names) {
    if (!IsDesignFileName(name)) continue;
    WriteTraceIfEnabled(Trace(eTraceError), "A design file (%s) already exists in %s.", name.c_str(), folder.c_str());
    // The first design file settles the answer, so only one is logged even if there are more.
    return eYVQFolderHoldsDesign;
  }
  return eYVQFolderReady;
}
