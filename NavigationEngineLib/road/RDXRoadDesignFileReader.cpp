/*
 * Loads one road from a text file of fixed-column records into a road held by the wrapper.
 * OpenAndReadHeader must succeed first: it checks the header line, keeps the units, coordinate
 * order and angle direction for later conversions, and leaves the file open. ReadRoad then carries
 * on from the next line, looks for the first road record and hands each design record to the
 * reader that a table gives for its two-character code. Each reader checks the line's exact
 * length, cuts it into fields, converts them and passes an element to the wrapper through Add. Any
 * refused record or lack of memory ends the load and destroys the road.
 */
#include "NavigationEngineLib/road/RDXRoadDesignFileReader.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "NavigationEngineLib/road/RoadingEngineWrapper.h"
#include "NavigationEngineLib/storage/DesignMemoryBudget.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/trace/Trace.h"
#include "host/text/AnsiCodePage.h"

namespace {

// The headroom below which a read stops rather than grow the road further.
constexpr uint64_t kLowMemoryBytes = 307200;

// Built at each call, so a message goes to the category that is the default at that moment.
TraceHandle Trace(ETraceLevel level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// A field's characters alone (the line may end inside it).
std::string FieldText(const char* line, size_t length, size_t column, int width) {
  // A column at or past the end gives an empty text, which ParseFields takes as blank and so as 0.
  // The readers therefore check the line's length themselves.
  if (column >= length || width <= 0) return std::string();
  return std::string(line + column, std::min(length - column, static_cast<size_t>(width)));
}

// An empty text counts as blank too, since find_first_not_of finds nothing in it.
bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// As a scanf conversion on the field's characters: leading white space, then as much of a
// number as there is. A value that is not finite does not count.
bool ParseDouble(const std::string& text, double* value) {
  const char* start = text.c_str();
  char* end = nullptr;
  const double parsed = std::strtod(start, &end);
  // When strtod finds no number it leaves end at start, which tells a missing value from a real 0.
  // Text after the number is ignored, so "12.5m" gives 12.5.
  if (end == start || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

bool ParseInteger(const std::string& text, int32_t* value) {
  const char* start = text.c_str();
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make a
  // good number fail.
  errno = 0;
  const long parsed = std::strtol(start, &end, 10);
  // The two limit checks matter where long has 64 bits: 3000000000 parses there without ERANGE but
  // does not fit an int32_t.
  if (end == start || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

// A supported version text holds `first` and, after it, one of the later texts.
bool HasAfter(const std::string& text, const char* first, std::initializer_list<const char*> later) {
  const size_t at = text.find(first);
  if (at == std::string::npos) return false;
  for (const char* candidate : later) {
    // The search starts behind the first text, so "GD V07" passes and "V07 GD" does not.
    if (text.find(candidate, at + std::strlen(first)) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// A null path becomes an empty string, so the later c_str() calls have something to work on.
// Nothing is opened here.
CRDXRoadDesignFileReader::CRDXRoadDesignFileReader(CRoadingEngineWrapper* wrapper, const char* path)
    : m_pWrapper(wrapper), m_file(4096), m_strPath(path != nullptr ? path : "") {}

CRDXRoadDesignFileReader::~CRDXRoadDesignFileReader() { m_file.Close(); }

// Returns false at the end of the file. One call uses up one line of the file even when the line
// is too long, which keeps the line numbers counted by ReadRoad right.
bool CRDXRoadDesignFileReader::ReadLine(char* buffer) {
  if (!m_file.ReadString(buffer, kLineBuffer)) return false;
  if (std::strlen(buffer) <= kLineLimit) return true;
  // Too long for any record: the rest of the line goes with it.
  char rest[kLineBuffer];
  // Each piece longer than the limit means the line goes on; the first shorter piece is its tail
  // and ends the loop.
  while (m_file.ReadString(rest, kLineBuffer) && std::strlen(rest) > kLineLimit) {
  }
  return true;
}

// On success the file stays open and stands behind the header, where ReadRoad picks it up. On
// every failure after opening it is closed here.
bool CRDXRoadDesignFileReader::OpenAndReadHeader() {
  if (!m_file.OpenFile(m_strPath.c_str(), CFileCE::modeRead | CFileCE::shareDenyWrite)) return false;
  std::unique_ptr<char[]> line(new (std::nothrow) char[kLineBuffer]);
  if (!line || !ReadLine(line.get())) {
    m_file.Close();
    return false;
  }
  const bool accepted = ParseHeader(line.get());
  if (!accepted) m_file.Close();
  return accepted;
}

// The members are set only after all checks have passed, so a refused header leaves the earlier
// units and order in place.
bool CRDXRoadDesignFileReader::ParseHeader(const char* line) {
  if (line == nullptr || std::strlen(line) != 46) return false;
  std::string version;
  int32_t angleUnit = 0, distanceUnit = 0, order = 0, direction = 0;
  // The widths add up to 46, the length required above: 4 + 16 + 20 + 1 + 1 + 2 + 1 + 1. The
  // skipped fields of kind 5 are not counted by ParseFields, so eight entries give a count of 5.
  const RDX_FIELD fields[] = {
      {5, 4},         {2, 16, &version},  {5, 20}, {0, 1, &angleUnit}, {0, 1, &distanceUnit}, {5, 2},
      {0, 1, &order}, {0, 1, &direction},
  };
  if (ParseFields(line, 8, fields) != 5 || !IsSupportedRoadFileVersion(version)) {
    WriteTraceIfEnabled(Trace(eTraceError), "RDX Road Design File Reader: Invalid file header");
    return false;
  }
  // A blank digit parses as 0 and counts as read, so it is these range checks that refuse it.
  if (order < 1 || order > 3) return false;
  // The angle factors are file units per radian: 90 with the first factor is 90 / (180 / pi), a
  // quarter turn. The digit in the file starts at 1, hence the index less one.
  static constexpr double kAngleFactors[] = {180 / kPi, 200 / kPi, 3200 / kPi};
  static constexpr double kDistanceFactors[] = {1.0, 3.28083989501, 3.28083333333};
  if (angleUnit < 1 || angleUnit > 3 || distanceUnit < 1 || distanceUnit > 3) return false;
  if (direction != 1 && direction != 2) return false;
  m_nCoordinateOrder = order;
  m_dAngleFactor = kAngleFactors[angleUnit - 1];
  m_dDistanceFactor = kDistanceFactors[distanceUnit - 1];
  m_bClockwise = direction == 1;
  if (!m_bClockwise) {
    WriteTraceIfEnabled(Trace(eTraceWarning),
                        "RDX Road Design File Reader: file specifies counter-clockwise angle measurements - this "
                        "may be ignored by other Quenrix products");
  }
  return true;
}

// A text that contains "GD" is judged by the GD list alone and does not fall through to the SDR33
// test.
bool CRDXRoadDesignFileReader::IsSupportedRoadFileVersion(const std::string& version) {
  if (version.find("GD") != std::string::npos) return HasAfter(version, "GD", {"V07-50", "V07", "V06-50"});
  return HasAfter(version, "SDR33", {"V04"});
}

// The length is tested before columns 2 and 3 are read, so a short line is simply no design
// record.
bool CRDXRoadDesignFileReader::IsDesignRecord(const char* line) {
  return line != nullptr && std::strlen(line) >= 4 && line[2] == 'D' && line[3] == 'L';
}

// Returns how many fields were read, or -1 for a bad call: a null argument, a negative width, an
// unknown kind or a text buffer of no size. A number that fails to parse is left out of the count
// and its destination keeps its old value, so callers compare the count with the one they expect.
// Fields before a failure have already been written.
int CRDXRoadDesignFileReader::ParseFields(const char* line, int count, const RDX_FIELD* fields) {
  if (line == nullptr || fields == nullptr) return -1;
  const size_t length = std::strlen(line);
  size_t column = 0;
  int parsed = 0;
  for (int i = 0; i < count; ++i) {
    const RDX_FIELD& field = fields[i];
    if (field.width < 0) return -1;
    const std::string text = FieldText(line, length, column, field.width);
    // The column moves on by the full width whatever the field held, so one bad field does not
    // shift those behind it.
    column += static_cast<size_t>(field.width);
    switch (field.kind) {
      case 0: {
        int32_t value = 0;
        // A blank number is accepted as 0. ParseInteger leaves value untouched when it fails, so
        // the 0 set above is what gets stored.
        if (ParseInteger(text, &value) || IsBlank(text)) {
          *static_cast<int32_t*>(field.destination) = value;
          ++parsed;
        }
        break;
      }
      case 1: {
        double value = 0;
        if (ParseDouble(text, &value) || IsBlank(text)) {
          *static_cast<double*>(field.destination) = value;
          ++parsed;
        }
        break;
      }
      // Texts count as read even when empty, so a missing name does not make a record fail by its
      // count.
      case 2:
      case 4:
        *static_cast<std::string*>(field.destination) = Trimmed(host::AnsiToUtf8(text));
        ++parsed;
        break;
      case 3: {
        char* out = static_cast<char*>(field.destination);
        if (field.capacity == 0) return -1;
        // For a field of blanks alone find_first_not_of gives npos; min turns that into the text's
        // size, so nothing is copied.
        const size_t first = std::min(text.find_first_not_of(' '), text.size());
        // One byte is held back for the terminator: a capacity of 8 takes at most 7 characters.
        const size_t copied = std::min(text.size() - first, field.capacity - 1);
        std::memcpy(out, text.data() + first, copied);
        out[copied] = '\0';
        ++parsed;
        break;
      }
      case 5: break;
      default: return -1;
    }
  }
  return parsed;
}

// The result points into one scratch buffer of the reader, so it is good only until the next call.
// A start past the line's end gives an empty string.
const char* CRDXRoadDesignFileReader::Substring(const char* line, size_t column, size_t count) {
  const size_t length = std::strlen(line);
  count = std::min(count, sizeof m_szScratch - 1);
  const size_t start = std::min(column, length);
  const size_t copied = std::min(count, length - start);
  std::memcpy(m_szScratch, line + start, copied);
  m_szScratch[copied] = '\0';
  return m_szScratch;
}

// The text is one code digit and 16 columns of value, and the result is an angle in radians. Codes
// 3 and 4 give a percentage: -2 becomes atan(-0.02), about -0.0199973. A blank digit reads as 0
// and so means level. Code 5 returns kNoValue without a warning, and it is up to the caller
// whether that is acceptable.
double CRDXRoadDesignFileReader::ParseGrade(const char* text) {
  if (text == nullptr || std::strlen(text) != 17) return kNoValue;
  int32_t code = 0;
  double value = 0;
  const RDX_FIELD codeField[] = {{0, 1, &code}};
  if (ParseFields(text, 1, codeField) != 1) return kNoValue;
  switch (code) {
    case 0: return 0;
    case 1: return kHalfPi;
    case 2: return -kHalfPi;
    case 3:
    case 4: {
      const RDX_FIELD fields[] = {{5, 1}, {1, 16, &value}};
      // The skipped digit does not count, so one field read is full success.
      if (ParseFields(text, 2, fields) != 1) return kNoValue;
      return std::atan(value / 100);
    }
    case 5: return kNoValue;
    default:
      WriteTraceIfEnabled(Trace(eTraceWarning), "RDX Road Design File Reader: Invalid 'New Grade' field - %s", text);
      return kNoValue;
  }
}

// The file's digits 1, 2 and 3 become 0, 1 and 2; anything else, an empty text included, falls
// back to the middle value 1.
int32_t CRDXRoadDesignFileReader::ParsePivot(const char* text) {
  if (text == nullptr || std::strlen(text) != 1) return 1;
  if (text[0] == '1') return 0;
  if (text[0] == '3') return 2;
  return 1;
}

// Only the digit 2 sets the flag; a blank or any other character leaves it off.
int32_t CRDXRoadDesignFileReader::ParseFlag(const char* text) {
  return text != nullptr && std::strlen(text) == 1 && text[0] == '2' ? 1 : 0;
}

// A counter-clockwise angle is mirrored: a quarter turn becomes 2 pi - pi / 2 = 3 pi / 2. An angle
// of 0 would become a full turn, which normalising brings back to 0.
double CRDXRoadDesignFileReader::Azimuth(double value) const {
  const double azimuth = value / m_dAngleFactor;
  return m_bClockwise ? azimuth : alignment_NormaliseAngle(kTwoPi - azimuth);
}

CRDXRoadDesignFileReader::ERecord CRDXRoadDesignFileReader::Add(int32_t type, const ALIGNMENT_RECORD& record) {
  // What the road grows by is charged before it grows.
  if (!m_pWrapper->ChargeMemory(sizeof(ALIGNMENT_NODE) + record.name.size())) return ERecord::eLowMemory;
  return m_pWrapper->AddElement(type, record) ? ERecord::eAdded : ERecord::eRejected;
}

// One record line as its reader takes it apart.
struct CRDXRoadDesignFileReader::SRecordLine {
  const char* line;
  size_t length;
  std::string code;
  double v[4] = {};
  // Fields of 16 columns from column 4, `count` of them, into v; the record must be `expected`
  // characters long.
  bool Numbers(size_t expected, int count) {
    // The expected length may exceed 4 + 16 * count when a record has columns that are not used.
    // The two arrays limit count to 4.
    if (length != expected) return false;
    RDX_FIELD fields[5] = {{5, 4}};
    for (int i = 0; i < count; ++i) fields[i + 1] = {1, 16, &v[i]};
    return ParseFields(line, count + 1, fields) == count;
  }
  // Kind 4 trims the text and converts it to UTF-8, so the result may have more bytes than the
  // field has columns.
  std::string Text(size_t column, size_t width) const {
    std::string out;
    const RDX_FIELD fields[] = {{5, static_cast<int>(column)}, {4, static_cast<int>(width), &out}};
    ParseFields(line, 2, fields);
    return out;
  }
};

double CRDXRoadDesignFileReader::Grade(const SRecordLine& r, size_t column) {
  return ParseGrade(Substring(r.line, column, 17));
}

// The record codes of road design data, each with its reader; any other code is not road design
// data and is passed over.
const CRDXRoadDesignFileReader::SRecordKind CRDXRoadDesignFileReader::kRecordKinds[] = {
    {"29", &CRDXRoadDesignFileReader::ReadHorizontalStart},
    {"84", &CRDXRoadDesignFileReader::ReadHorizontalStart},
    {"31", &CRDXRoadDesignFileReader::ReadStraight},
    {"32", &CRDXRoadDesignFileReader::ReadArcByRadius},
    {"B4", &CRDXRoadDesignFileReader::ReadArcByRadius},
    {"B3", &CRDXRoadDesignFileReader::ReadArcDeflectionLength},
    {"33", &CRDXRoadDesignFileReader::ReadSpiral},
    {"34", &CRDXRoadDesignFileReader::ReadVerticalPoint},
    {"37", &CRDXRoadDesignFileReader::ReadVerticalPoint},
    {"35", &CRDXRoadDesignFileReader::ReadVerticalCurve},
    {"36", &CRDXRoadDesignFileReader::ReadVerticalCurve},
    {"B8", &CRDXRoadDesignFileReader::ReadAsymmetricParabola},
    {"38", &CRDXRoadDesignFileReader::ReadTemplateApplication},
    {"B9", &CRDXRoadDesignFileReader::ReadTemplateApplication},
    {"39", &CRDXRoadDesignFileReader::ReadTemplateHeader},
    {"46", &CRDXRoadDesignFileReader::ReadElementByGrade},
    {"B5", &CRDXRoadDesignFileReader::ReadElementByOffsets},
    {"47", &CRDXRoadDesignFileReader::ReadSideSlope},
    {"83", &CRDXRoadDesignFileReader::ReadSideSlope},
    {"97", &CRDXRoadDesignFileReader::ReadSideSlope},
    {"44", &CRDXRoadDesignFileReader::ReadSuperelevation},
};

CRDXRoadDesignFileReader::ERecord CRDXRoadDesignFileReader::ReadRecord(const char* line, const std::string& code) {
  // Each code occurs once in the table, so the order of its rows does not matter.
  for (const SRecordKind& kind : kRecordKinds) {
    if (code != kind.code) continue;
    SRecordLine record{line, std::strlen(line), code};
    return (this->*kind.read)(record);
  }
  // Passing over an unknown code has to look like success, since ReadRoad ends the load on any
  // other result.
  return ERecord::eAdded;  // not road design data
}

CRDXRoadDesignFileReader::ERecord CRDXRoadDesignFileReader::ReadHorizontalStart(SRecordLine& r) {
  // Four numbers fill 68 characters. An 84 record has 16 more, which are required to be there but
  // are not read.
  if (!r.Numbers(r.code == "29" ? 68 : 84, 4)) return ERecord::eRejected;
  ALIGNMENT_RECORD rec;
  // The file gives the station before the azimuth, while the engine's record wants them the other
  // way round.
  rec.r[0] = Azimuth(r.v[1]);
  rec.r[1] = Distance(r.v[0]);
  // The coordinate order from the header applies to code 84 alone, and only order 2 swaps the
  // pair; a 29 record is taken as it stands.
  const bool eastFirst = r.code == "84" && m_nCoordinateOrder == 2;
  rec.r[2] = Distance(eastFirst ? r.v[3] : r.v[2]);
  rec.r[3] = Distance(eastFirst ? r.v[2] : r.v[3]);
  rec.r[4] = 0;  // elevation
  return Add(eAlignmentHorizontalStart, rec);
}

CRDXRoadDesignFileReader::ERecord CRDXRoadDesignFileReader::ReadStraight(SRecordLine& r) {
  if (!r.Numbers(36, 2)) return ERecord::eRejected;
  ALIGNMENT_RECORD rec;
  // Here too the file's order, azimuth then length, is turned round for the engine.
  rec.r[0] = Distance(r.v[1]);
  rec.r[1] = Azimuth(r.v[0]);
  return Add(eAlignmentStraight, rec);
}

// 32: radius and length; B4: radius and deflection. A negative radius turns left.
CRDXRoadDesignFileReader::ERecord CRDXRoadDesignFileReader::ReadArcByRadius(SRecordLine& r) {
  if (!r.Numbers(36, 2)) return ERecord::eRejected;
  const bool byLength = r.code == "32";
  ALIGNMENT_RECORD rec;
  // The sign goes into the direction flag below, so the radius itself is stored without it. A file
  // radius of -200 becomes 200 with direction 0, and a radius of 0 counts as a right turn.
  rec.r[0] = Distance(std::fabs(r.v[1]));
  rec.r[1] = byLength ? Distance(r.v[0]) : Angle(r.v[0]);
  alignment_SetSlotInts(rec, 2, r.v[1] >= 0 ? 1 : 0, 0);
  return Add(byLength ? eAlignmentArcRadiusLength : eAlignmentArcRadiusDeflection, rec);
}

CRDXRoadDesignFileReader::ERecord CRDXRoadDesignFileReader::ReadArcDeflectionLength(SRecordLine& r) {
  int32_t direction = 0;
  const RDX_FIELD fields[] = {{5, 4}, {1, 16, &r.v[0]}, {1, 16, &r.v[1]}, {0, 1, &direction}};
  // The direction is a digit of its own in this record, which makes the length 4 + 16 + 16 + 1 =
  // 37. It is passed on as read.
  if (r.length != 37 || ParseFields(r.line, 4, fields) != 3) return ERecord::eRejected;
  ALIGNMENT_RECORD rec;
  rec.r[0] = Angle(r.v[0]);
  alignment_SetSlotInts(rec, 1, direction, 0);
  rec.r[2] = Distance(r.v[1]);
  return Add(eAlignmentArcDeflectionLength, rec);
}

CRDXRoadDesignFileReader::ERecord CRDXRoadDesignFileReader::ReadSpiral(SRecordLine& r) {
  if (!r.Numbers(36, 2)) return ERecord::eRejected;
  ALIGNMENT_RECORD rec;
  rec.r[0] = Distance(r.v[0]);
  // The sign is dropped: the hand of a spiral comes from its neighbours in the road, not from this
  // record.
  rec.r[1] = Distance(std::fabs(r.v[1]));
  // The file gives no second radius: an exit spiral straight after an entry spiral ends
  // straight, as every other spiral does until the engine sets it.
  rec.r[2] = kNoValue;
  return Add(eAlignmentSpiral, rec);
}

// 34: the vertical start; 37: a vertical point.
CRDXRoadDesignFileReader::ERecord CRDXRoadDesignFileReader::ReadVerticalPoint(SRecordLine& r) {
  if (!r.Numbers(36, 2)) return ERecord::eRejected;
  ALIGNMENT_RECORD rec;
  rec.r[0] = Distance(r.v[0]);
  rec.r[1] = Distance(r.v[1]);
  return Add(r.code == "34" ? eAlignmentVerticalStart : eAlignmentVerticalPoint, rec);
}

// 35: a vertical arc; 36: a symmetric parabola.
CRDXRoadDesignFileReader::ERecord CRDXRoadDesignFileReader::ReadVerticalCurve(SRecordLine& r) {
  if (!r.Numbers(52, 3)) return ERecord::eRejected;
  ALIGNMENT_RECORD rec;
  // All three values are lengths or levels, so a single conversion serves the whole row.
  for (int i = 0; i < 3; ++i) rec.r[i] = Distance(r.v[i]);
  return Add(r.code == "35" ? eAlignmentVerticalArc : eAlignmentSymmetricParabola, rec);
}

CRDXRoadDesignFileReader::ERecord CRDXRoadDesignFileReader::ReadAsymmetricParabola(SRecordLine& r) {
  if (!r.Numbers(68, 4)) return ERecord::eRejected;
  ALIGNMENT_RECORD rec;
  for (int i = 0; i < 4; ++i) rec.r[i] = Distance(r.v[i]);
  return Add(eAlignmentAsymmetricParabola, rec);
}

// The left and the right template from a station: 38 flags an empty name, B9 gives the flags.
CRDXRoadDesignFileReader::ERecord CRDXRoadDesignFileReader::ReadTemplateApplication(SRecordLine& r) {
  std::string names[2];
  int32_t flags[2] = {};
  int parsed = -1;
  int expected = 3;
  if (r.code == "38") {
    const RDX_FIELD fields[] = {{5, 4}, {1, 16, &r.v[0]}, {4, 16, &names[0]}, {4, 16, &names[1]}};
    // A wrong length gives -1, which cannot equal the expected count, so one test further down
    // covers both kinds of failure.
    parsed = r.length == 52 ? ParseFields(r.line, 4, fields) : -1;
    flags[0] = names[0].empty() ? 1 : 0;
    flags[1] = names[1].empty() ? 1 : 0;
  } else {
    const RDX_FIELD fields[] = {
        {5, 4}, {1, 16, &r.v[0]}, {0, 1, &flags[0]}, {4, 16, &names[0]}, {0, 1, &flags[1]}, {4, 16, &names[1]}};
    parsed = r.length == 54 ? ParseFields(r.line, 6, fields) : -1;
    // A B9 record has two flags more than a 38, so five fields count instead of three.
    expected = 5;
  }
  if (parsed != expected) return ERecord::eRejected;
  for (int side = 0; side < 2; ++side) {
    ALIGNMENT_RECORD application;
    // Both sides start at the same station, so one line of the file adds two elements, the left
    // one first.
    application.r[0] = Distance(r.v[0]);
    alignment_SetSlotInts(application, 1, flags[side], 0);
    application.name = names[side];
    const ERecord added = Add(side == 0 ? eAlignmentLeftTemplate : eAlignmentRightTemplate, application);
    if (added != ERecord::eAdded) return added;  // a refused left one keeps the right one out
  }
  return ERecord::eAdded;
}

CRDXRoadDesignFileReader::ERecord CRDXRoadDesignFileReader::ReadTemplateHeader(SRecordLine& r) {
  // The name ends at column 20. Longer lines are accepted and the rest of them is ignored.
  if (r.length < 20) return ERecord::eRejected;
  ALIGNMENT_RECORD rec;
  rec.name = r.Text(4, 16);
  return Add(eAlignmentTemplateHeader, rec);
}

CRDXRoadDesignFileReader::ERecord CRDXRoadDesignFileReader::ReadElementByGrade(SRecordLine& r) {
  const RDX_FIELD fields[] = {{5, 21}, {1, 16, &r.v[0]}, {1, 16, &r.v[1]}};
  // The columns are 4 for the code, 17 for the grade, two numbers of 16, 32 that are not read, two
  // flags and a name of 16, which makes 103.
  if (r.length != 103 || ParseFields(r.line, 3, fields) != 2) return ERecord::eRejected;
  ALIGNMENT_RECORD rec;
  rec.r[0] = Grade(r, 4);
  // An element needs a slope, so a grade without a value, code 5 included, refuses the whole
  // record.
  if (rec.r[0] == kNoValue) return ERecord::eRejected;
  rec.r[1] = Distance(r.v[0]);
  rec.r[2] = Distance(r.v[1]);
  alignment_SetSlotInts(rec, 3, ParseFlag(Substring(r.line, 85, 1)), ParseFlag(Substring(r.line, 86, 1)));
  rec.name = r.Text(87, 16);
  return Add(eAlignmentTemplateByGrade, rec);
}

CRDXRoadDesignFileReader::ERecord CRDXRoadDesignFileReader::ReadElementByOffsets(SRecordLine& r) {
  if (r.length != 54) return ERecord::eRejected;
  const RDX_FIELD fields[] = {{5, 4}, {1, 16, &r.v[0]}, {1, 16, &r.v[1]}};
  if (ParseFields(r.line, 3, fields) != 2) return ERecord::eRejected;
  ALIGNMENT_RECORD rec;
  rec.r[0] = Distance(r.v[0]);
  rec.r[1] = Distance(r.v[1]);
  // The flags sit directly behind the two numbers, at 4 + 32 = 36 and 37, and the name fills the
  // last 16 of the 54 columns.
  alignment_SetSlotInts(rec, 2, ParseFlag(Substring(r.line, 36, 1)), ParseFlag(Substring(r.line, 37, 1)));
  rec.name = r.Text(38, 16);
  return Add(eAlignmentTemplateByOffsets, rec);
}

// 47: cut and fill grades; 83 adds a ditch width; 97 a name as well.
CRDXRoadDesignFileReader::ERecord CRDXRoadDesignFileReader::ReadSideSlope(SRecordLine& r) {
  // Two grades of 17 behind the code give 38; the ditch width and the name add 16 each, giving 54
  // and 70.
  const size_t expected = r.code == "47" ? 38 : r.code == "83" ? 54 : 70;
  if (r.length != expected) return ERecord::eRejected;
  ALIGNMENT_RECORD rec;
  // Unlike an element by grade, a side slope may lack a value here: kNoValue is passed on to the
  // engine.
  rec.r[0] = Grade(r, 4);
  rec.r[1] = Grade(r, 21);
  rec.r[3] = 0;
  if (r.code != "47") {
    const RDX_FIELD fields[] = {{5, 38}, {1, 16, &r.v[0]}};
    if (ParseFields(r.line, 2, fields) != 1) return ERecord::eRejected;
    rec.r[3] = Distance(r.v[0]);
  }
  // The engine frees the name of a side slope; it is read for the record's sake only.
  if (r.code == "97") rec.name = r.Text(54, 16);
  return Add(eAlignmentSideSlope, rec);
}

CRDXRoadDesignFileReader::ERecord CRDXRoadDesignFileReader::ReadSuperelevation(SRecordLine& r) {
  const RDX_FIELD stationField[] = {{5, 4}, {1, 16, &r.v[0]}};
  // The grades in columns 20 to 53 are skipped here, because they have a format of their own and
  // are read by Grade below.
  const RDX_FIELD widenings[] = {{5, 54}, {1, 16, &r.v[1]}, {1, 16, &r.v[2]}};
  if (r.length != 87 || ParseFields(r.line, 2, stationField) != 1 || ParseFields(r.line, 3, widenings) != 2) {
    return ERecord::eRejected;
  }
  ALIGNMENT_RECORD rec;
  rec.r[0] = Distance(r.v[0]);
  rec.r[1] = Grade(r, 20);
  rec.r[2] = Grade(r, 37);
  rec.r[3] = Distance(r.v[1]);
  rec.r[4] = Distance(r.v[2]);
  alignment_SetSlotInts(rec, 5, ParsePivot(Substring(r.line, 86, 1)), 0);
  return Add(eAlignmentSuperelevation, rec);
}

// Needs a successful OpenAndReadHeader before it and can run once per opening, since the file is
// closed on every way out.
bool CRDXRoadDesignFileReader::ReadRoad() {
  CDesignMemoryCharge bufferCharge;
  std::unique_ptr<char[]> line;
  // The buffer is allocated only if its charge is accepted, so a refused charge and a failed
  // allocation both end up at the null test.
  if (bufferCharge.Add(kLineBuffer)) line.reset(new (std::nothrow) char[kLineBuffer]);
  if (!line) {
    WriteTraceIfEnabled(Trace(eTraceFatal), "RDX reader out of memory!");
    m_file.Close();
    return false;
  }
  // Line numbers are the file's own: the header is line 1.
  uint32_t number = 1;
  bool found = false;
  // Everything ahead of the first road record is skipped unread, whatever its code.
  while (!found && ReadLine(line.get())) {
    ++number;
    found = IsDesignRecord(line.get()) && std::strncmp(line.get(), "28", 2) == 0;
  }
  bool failed = false;
  bool lowMemory = false;
  if (found) {
    while (!failed && ReadLine(line.get())) {
      ++number;
      // Used memory is added to instead of subtracted from the limit, so use above the limit still
      // counts as low. Headroom of exactly 307200 bytes is enough to go on.
      if (CDesignMemoryBudget::GetLimit() < CDesignMemoryBudget::GetUsed() + kLowMemoryBytes) {
        WriteTraceIfEnabled(Trace(eTraceInfo), "RDX load failed due to low memory");
        failed = lowMemory = true;
        break;
      }
      if (!IsDesignRecord(line.get())) continue;
      const std::string code(line.get(), 2);
      // A file may hold several roads; the load stops at the second road record and counts as a
      // success.
      if (code == "28") break;  // the next road
      if (code == "00") {
        failed = true;
      } else if (code == "30") {
        WriteTraceIfEnabled(Trace(eTraceWarning),
                            "RDX Road Design File Reader: Horizontal point record encountered; ignoring (line %d",
                            static_cast<int>(number));
      } else {
        const ERecord result = ReadRecord(line.get(), code);
        if (result == ERecord::eLowMemory) {
          WriteTraceIfEnabled(Trace(eTraceInfo), "RDX load failed due to low memory");
          lowMemory = true;
        }
        // A refusal ends the loop with number still at the line that caused it, which the error
        // message relies on.
        failed = result != ERecord::eAdded;
      }
    }
  }
  // The elements added so far would be a partial road, so the whole road goes; the wrapper then
  // has none.
  if (failed || !found) m_pWrapper->DestroyRoad();
  // Lack of memory says nothing about the file's format and has already been reported, so no line
  // is blamed for it.
  if (failed && !lowMemory) {
    WriteTraceIfEnabled(Trace(eTraceError),
                        "RDX Road Design File Reader: Error reading File \"%s\" - Invalid Format on line: %u",
                        m_strPath.c_str(), number);
  }
  if (!found) {
    WriteTraceIfEnabled(Trace(eTraceError), "RDX Road Design File Reader: Error reading File %s - No Road Header",
                        m_strPath.c_str());
  }
  m_file.Close();
  // A file without a road holds nothing to load.
  return !failed && found;
}
