/*
 * Turns text lines into a checked header and then into packed elevations, one per call. Open comes
 * first, then ReadHeader, then ReadNextElevation until it returns true; m_header and m_nPoints are
 * set only once a header has passed its checks, and the elevation reads depend on both. The two
 * stages report through m_nReason, so a caller needs GetReason after a true result to tell a full
 * grid from a failure.
 */
#include "NavigationEngineLib/surface/DTMFileReader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"
#include "host/kernel/Tick.h"

namespace {

TraceHandle Trace(ETraceLevel level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

constexpr UINT kFileBufferSize = 4096;
constexpr uint64_t kMaxPoints = 1000000;
constexpr double kWorldMinimum = -1000000;
constexpr double kWorldMaximum = 15000000;
constexpr double kElevationLimit = 10000;

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A whole unsigned decimal number (digits only).
bool ParseUnsigned(const std::string& text, uint64_t& value) {
  // Nineteen digits reach at most 9999999999999999999, which is below 2 to the power 64, so
  // strtoull cannot overflow. The digit test also refuses "-2", which strtoull would accept and
  // wrap to a huge value.
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

// A whole finite decimal number; no "nan", "inf" or hexadecimal forms.
bool ParseReal(const std::string& text, double& value) {
  if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  char* end = nullptr;
  // strtod sets errno but does not clear it, so an ERANGE left by an earlier call would refuse a
  // good number.
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  // The end test refuses text that strtod leaves over, such as the "e" of "1e"; the ERANGE test
  // refuses "1e999".
  return end == text.c_str() + text.size() && errno != ERANGE && std::isfinite(value);
}

bool InWorld(double value) { return value >= kWorldMinimum && value <= kWorldMaximum; }

}  // namespace

void CDTMHeader::GetPoint(double column, double row, double& easting, double& northing) const {
  const double s = std::sin(m_dRotation);
  const double c = std::cos(m_dRotation);
  // The row axis points along (sin, cos) of the rotation and the column axis a quarter turn
  // clockwise from it, along (cos, -sin). With rotation 0, a column spacing of 2 and a row spacing
  // of 5, column 2 of row 1 lies 4 east and 5 north of the origin.
  easting = m_dOriginEasting + row * m_dRowSpacing * s + column * m_dColumnSpacing * c;
  northing = m_dOriginNorthing + row * m_dRowSpacing * c - column * m_dColumnSpacing * s;
}

CDTMFileReader::CDTMFileReader(std::string path) : m_strPath(std::move(path)), m_file(kFileBufferSize) {}

CDTMFileReader::~CDTMFileReader() { Close(); }

bool CDTMFileReader::Open() {
  if (!m_file.OpenFile(m_strPath.c_str(), CFileCE::modeRead | CFileCE::shareDenyWrite)) return false;
  m_file.DetectLineEnd();
  return true;
}

void CDTMFileReader::Close() {
  if (m_file.IsOpen()) m_file.Close();
}

std::optional<CDTMHeader> CDTMFileReader::ReadHeader() {
  const DWORD start = GetTickCount();
  CDTMHeader header;
  auto fail = [this](int reason) {
    m_nReason = reason;
    WriteTraceIfEnabled(Trace(eTraceError), "ReadHeader Failed : Reason = %d.", reason);
    return std::nullopt;
  };
  // All nine lines are read before one is judged, so a short file gives eDTMLineUnreadable even
  // when its identifier is wrong.
  std::string lines[9];
  for (std::string& line : lines) {
    if (!m_file.ReadLine(line)) return fail(eDTMLineUnreadable);
  }
  header.m_strIdentifier = Trim(lines[0]);
  if (header.m_strIdentifier != "DTM 1.0") return fail(eDTMBadIdentifier);
  header.m_strDesignName = lines[1].substr(0, 20);
  uint64_t columns = 0, rows = 0;
  if (!ParseUnsigned(Trim(lines[2]), columns)) return fail(eDTMColumnsNotANumber);
  // Capping each count before they are multiplied keeps the product at 10 to the power 12 or less,
  // well within 64 bits, and makes the later casts to uint32_t lossless.
  if (columns < 2 || columns > kMaxPoints) return fail(eDTMColumnsOutOfRange);
  if (!ParseUnsigned(Trim(lines[3]), rows)) return fail(eDTMRowsNotANumber);
  if (rows < 2 || rows > kMaxPoints) return fail(eDTMRowsOutOfRange);
  if (!ParseReal(Trim(lines[4]), header.m_dOriginNorthing)) return fail(eDTMOriginNorthingNotANumber);
  if (!InWorld(header.m_dOriginNorthing)) return fail(eDTMOriginNorthingOutOfRange);
  if (!ParseReal(Trim(lines[5]), header.m_dOriginEasting)) return fail(eDTMOriginEastingNotANumber);
  if (!InWorld(header.m_dOriginEasting)) return fail(eDTMOriginEastingOutOfRange);
  if (!ParseReal(Trim(lines[6]), header.m_dRotation)) return fail(eDTMRotationNotANumber);
  header.m_dRotation = std::fmod(header.m_dRotation, 2 * std::numbers::pi);
  // fmod keeps the sign of its first argument, so -1.5 pi comes through unchanged and becomes 0.5
  // pi here.
  if (header.m_dRotation < 0) header.m_dRotation += 2 * std::numbers::pi;
  if (!ParseReal(Trim(lines[7]), header.m_dColumnSpacing)) return fail(eDTMColumnSpacingNotANumber);
  if (!(header.m_dColumnSpacing >= 0.1)) return fail(eDTMColumnSpacingTooSmall);
  if (!ParseReal(Trim(lines[8]), header.m_dRowSpacing)) return fail(eDTMRowSpacingNotANumber);
  if (!(header.m_dRowSpacing >= 0.1)) return fail(eDTMRowSpacingTooSmall);
  header.m_nColumns = static_cast<uint32_t>(columns);
  header.m_nRows = static_cast<uint32_t>(rows);
  if (columns * rows > kMaxPoints) {
    WriteTraceIfEnabled(Trace(eTraceError), "DTM Header indicates that there are too many (%I64d) elevations!",
                        static_cast<long long>(columns * rows));
    return fail(eDTMTooManyElevations);
  }
  header.GetPoint(static_cast<double>(columns - 1), 0, header.m_dRowEndEasting, header.m_dRowEndNorthing);
  header.GetPoint(0, static_cast<double>(rows - 1), header.m_dColumnEndEasting, header.m_dColumnEndNorthing);
  header.GetPoint(static_cast<double>(columns - 1), static_cast<double>(rows - 1), header.m_dFarEasting,
                  header.m_dFarNorthing);
  // The extreme coordinates of a grid lie at its corners, so these three and the origin checked
  // above bound every point between them.
  for (double value : {header.m_dRowEndEasting, header.m_dRowEndNorthing, header.m_dColumnEndEasting,
                       header.m_dColumnEndNorthing, header.m_dFarEasting, header.m_dFarNorthing}) {
    if (!InWorld(value)) return fail(eDTMCornerOutOfRange);
  }
  m_header = header;
  m_nPoints = columns * rows;
  WriteTraceIfEnabled(Trace(eTraceDebug), "Header Load Time : %d ticks \r\n", static_cast<int>(GetTickCount() - start));
  return header;
}

// Returns true, which ReadNextElevation passes on as "finished", so a caller's loop ends on a
// failure just as it does on the last point.
bool CDTMFileReader::FailElevation(std::unique_ptr<CPackedElevationGrid>& grid, int reason) {
  m_nReason = reason;
  grid.reset();
  WriteTraceIfEnabled(Trace(eTraceError), "ReadElevations Failed : Reason = %d.", reason);
  return true;
}

bool CDTMFileReader::ReadNextElevation(std::unique_ptr<CPackedElevationGrid>& grid, double& z) {
  if (!m_header) {
    WriteTraceIfEnabled(Trace(eTraceError), "ReadNextElevation called when no DTM Header exists!");
    return FailElevation(grid, eDTMNoHeader);
  }
  // The first failure sticks: later calls read nothing and keep its reason.
  if (m_nReason != eDTMReadOK) return true;
  std::string line;
  // A call after the last point also fails and deletes the full grid, so a caller must stop at the
  // first true.
  if (m_nPointsRead >= m_nPoints || !m_file.ReadLine(line)) return FailElevation(grid, eDTMLineUnreadable);
  // A longer line would have been cut by the reader the format was made for; taking it in parts
  // would move every later point, so it is refused.
  if (line.size() > kMaxElevationLine) return FailElevation(grid, eDTMElevationNotANumber);
  const std::string text = Trim(line);
  z = kNoValue;
  if (!text.empty()) {
    if (!ParseReal(text, z)) return FailElevation(grid, eDTMElevationNotANumber);
    if (z < -kElevationLimit || z > kElevationLimit) {
      WriteTraceIfEnabled(Trace(eTraceError),
                          "Grid point outside the maximum design elevation limits (min %lf,max %lf)", -kElevationLimit,
                          kElevationLimit);
      return FailElevation(grid, eDTMElevationOutOfLimits);
    }
  }
  if (m_nPointsRead == 0) {
    // Every point takes at least its line end, all but the last: a file too short for the
    // header's count is refused before the grid is made.
    const LONGLONG left = m_file.GetLength() - m_file.GetPosition();
    // A negative difference has to be caught before the cast, which would turn it into a huge
    // count that passes. For 6 points, 5 bytes must remain after the first line.
    if (left < 0 || static_cast<uint64_t>(left) < m_nPoints - 1) {
      WriteTraceIfEnabled(Trace(eTraceError), "DTM file is too short for the header's %I64d elevations",
                          static_cast<long long>(m_nPoints));
      return FailElevation(grid, eDTMLineUnreadable);
    }
    grid = CPackedElevationGrid::Create(static_cast<uint32_t>(m_nPoints));
    if (grid == nullptr) {
      WriteTraceIfEnabled(Trace(eTraceError), "DTM grid of %I64d elevations does not fit in the design memory",
                          static_cast<long long>(m_nPoints));
      return FailElevation(grid, eDTMElevationNotStored);
    }
  }
  if (grid == nullptr || !grid->SetElevation(m_nPointsRead, z)) return FailElevation(grid, eDTMElevationNotStored);
  // Raised only after the point is stored, so it serves both as the index of the next point and as
  // the count of stored ones.
  ++m_nPointsRead;
  return m_nPointsRead == m_nPoints;
}
