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

TraceHandle Trace(ETraceLevel level) { return TraceHandle{GetDefaultTraceCategory(), level}; }

// A field's characters alone (the line may end inside it).
std::string FieldText(const char* line, size_t length, size_t column, int width) {
  if (column >= length || width <= 0) return std::string();
  return std::string(line + column, std::min(length - column, static_cast<size_t>(width)));
}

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
  if (end == start || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

bool ParseInteger(const std::string& text, int32_t* value) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(start, &end, 10);
  if (end == start || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

// A supported version text holds `first` and, after it, one of the later texts.
bool HasAfter(const std::string& text, const char* first, std::initializer_list<const char*> later) {
  const size_t at = text.find(first);
  if (at == std::string::npos) return false;
  for (const char* candidate : later) {
    if (text.find(candidate, at + std::strlen(first)) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

CRDXRoadDesignFileReader::CRDXRoadDesignFileReader(CRoadingEngineWrapper* wrapper, const char* path)
    : m_pWrapper(wrapper), m_file(4096), m_strPath(path != nullptr ? path : "") {}

CRDXRoadDesignFileReader::~CRDXRoadDesignFileReader() { m_file.Close(); }

bool CRDXRoadDesignFileReader::ReadLine(char* buffer) {
  if (!m_file.ReadString(buffer, kLineBuffer)) return false;
  if (std::strlen(buffer) <= kLineLimit) return true;
  // Too long for any record: the rest of the line goes with it.
  char rest[kLineBuffer];
  while (m_file.ReadString(rest, kLineBuffer) && std::strlen(rest) > kLineLimit) {
  }
  return true;
}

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

bool CRDXRoadDesignFileReader::ParseHeader(const char* line) {
  if (line == nullptr || std::strlen(line) != 46) return false;
  std::string version;
  int32_t angleUnit = 0, distanceUnit = 0, order = 0, direction = 0;
  const RDX_FIELD fields[] = {
      {5, 4},         {2, 16, &version},  {5, 20}, {0, 1, &angleUnit}, {0, 1, &distanceUnit}, {5, 2},
      {0, 1, &order}, {0, 1, &direction},
  };
  if (ParseFields(line, 8, fields) != 5 || !IsSupportedRoadFileVersion(version)) {
    WriteTraceIfEnabled(Trace(eTraceError), "RDX Road Design File Reader: Invalid file header");
    return false;
  }
  if (order < 1 || order > 3) return false;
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

bool CRDXRoadDesignFileReader::IsSupportedRoadFileVersion(const std::string& version) {
  if (version.find("GD") != std::string::npos) return HasAfter(version, "GD", {"V07-50", "V07", "V06-50"});
  return HasAfter(version, "SDR33", {"V04"});
}

bool CRDXRoadDesignFileReader::IsDesignRecord(const char* line) {
  return line != nullptr && std::strlen(line) >= 4 && line[2] == 'D' && line[3] == 'L';
}

int CRDXRoadDesignFileReader::ParseFields(const char* line, int count, const RDX_FIELD* fields) {
  if (line == nullptr || fields == nullptr) return -1;
  const size_t length = std::strlen(line);
  size_t column = 0;
  int parsed = 0;
  for (int i = 0; i < count; ++i) {
    const RDX_FIELD& field = fields[i];
    if (field.width < 0) return -1;
    const std::string text = FieldText(line, length, column, field.width);
    column += static_cast<size_t>(field.width);
    switch (field.kind) {
      case 0: {
        int32_t value = 0;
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
      case 2:
      case 4:
        *static_cast<std::string*>(field.destination) = Trimmed(host::AnsiToUtf8(text));
        ++parsed;
        break;
      case 3: {
        char* out = static_cast<char*>(field.destination);
        if (field.capacity == 0) return -1;
        const size_t first = std::min(text.find_first_not_of(' '), text.size());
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

const char* CRDXRoadDesignFileReader::Substring(const char* line, size_t column, size_t count) {
  const size_t length = std::strlen(line);
  count = std::min(count, sizeof m_szScratch - 1);
  const size_t start = std::min(column, length);
  const size_t copied = std::min(count, length - start);
  std::memcpy(m_szScratch, line + start, copied);
  m_szScratch[copied] = '\0';
  return m_szScratch;
}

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
      if (ParseFields(text, 2, fields) != 1) return kNoValue;
      return std::atan(value / 100);
    }
    case 5: return kNoValue;
    default:
      WriteTraceIfEnabled(Trace(eTraceWarning), "RDX Road Design File Reader: Invalid 'New Grade' field - %s", text);
      return kNoValue;
  }
}

int32_t CRDXRoadDesignFileReader::ParsePivot(const char* text) {
  if (text == nullptr || std::strlen(text) != 1) return 1;
  if (text[0] == '1') return 0;
  if (text[0] == '3') return 2;
  return 1;
}

int32_t CRDXRoadDesignFileReader::ParseFlag(const char* text) {
  return text != nullptr && std::strlen(text) == 1 && text[0] == '2' ? 1 : 0;
}

double CRDXRoadDesignFileReader::Azimuth(double value) const {
  const double azimuth = value / m_dAngleFactor;
  return m_bClockwise ? azimuth : alignment_NormaliseAngle(kTwoPi - azimuth);
}

CRDXRoadDesignFileReader::ERecord CRDXRoadDesignFileReader::Add(int32_t type, const ALIGNMENT_RECORD& record) {
  // What the road grows by is charged before it grows.
  if (!m_pWrapper->ChargeMemory(sizeof(ALIGNMENT_NODE) + record.name.size())) return ERecord::eLowMemory;
  return m_pWrapper->AddElement(type, record) ? ERecord::eAdded : ERecord::eRejected;
}

CRDXRoadDesignFileReader::ERecord CRDXRoadDesignFileReader::ReadRecord(const char* line, const std::string& code) {
  const size_t length = std::strlen(line);
  ALIGNMENT_RECORD rec;
  double v[4] = {};
  // Fields of 16 columns from column 4, `count` of them, into v; the record must be `expected`
  // characters long.
  const auto numbers = [&](size_t expected, int count) {
    if (length != expected) return false;
    RDX_FIELD fields[5] = {{5, 4}};
    for (int i = 0; i < count; ++i) fields[i + 1] = {1, 16, &v[i]};
    return ParseFields(line, count + 1, fields) == count;
  };
  const auto grade = [&](size_t column) { return ParseGrade(Substring(line, column, 17)); };
  const auto text = [&](size_t column, size_t width) {
    std::string out;
    const RDX_FIELD fields[] = {{5, static_cast<int>(column)}, {4, static_cast<int>(width), &out}};
    ParseFields(line, 2, fields);
    return out;
  };
  const auto reject = [] { return ERecord::eRejected; };

  if (code == "29" || code == "84") {
    if (!numbers(code == "29" ? 68 : 84, 4)) return reject();
    rec.r[0] = Azimuth(v[1]);
    rec.r[1] = Distance(v[0]);
    const bool eastFirst = code == "84" && m_nCoordinateOrder == 2;
    rec.r[2] = Distance(eastFirst ? v[3] : v[2]);
    rec.r[3] = Distance(eastFirst ? v[2] : v[3]);
    rec.r[4] = 0;  // elevation
    return Add(eAlignmentHorizontalStart, rec);
  }
  if (code == "31") {
    if (!numbers(36, 2)) return reject();
    rec.r[0] = Distance(v[1]);
    rec.r[1] = Azimuth(v[0]);
    return Add(eAlignmentStraight, rec);
  }
  if (code == "32" || code == "B4") {
    if (!numbers(36, 2)) return reject();
    rec.r[0] = Distance(std::fabs(v[1]));
    rec.r[1] = code == "32" ? Distance(v[0]) : Angle(v[0]);
    alignment_SetSlotInts(rec, 2, v[1] >= 0 ? 1 : 0, 0);
    return Add(code == "32" ? eAlignmentArcRadiusLength : eAlignmentArcRadiusDeflection, rec);
  }
  if (code == "B3") {
    int32_t direction = 0;
    const RDX_FIELD fields[] = {{5, 4}, {1, 16, &v[0]}, {1, 16, &v[1]}, {0, 1, &direction}};
    if (length != 37 || ParseFields(line, 4, fields) != 3) return reject();
    rec.r[0] = Angle(v[0]);
    alignment_SetSlotInts(rec, 1, direction, 0);
    rec.r[2] = Distance(v[1]);
    return Add(eAlignmentArcDeflectionLength, rec);
  }
  if (code == "33") {
    if (!numbers(36, 2)) return reject();
    rec.r[0] = Distance(v[0]);
    rec.r[1] = Distance(std::fabs(v[1]));
    // The file gives no second radius: an exit spiral straight after an entry spiral ends
    // straight, as every other spiral does until the engine sets it.
    rec.r[2] = kNoValue;
    return Add(eAlignmentSpiral, rec);
  }
  if (code == "34" || code == "37") {
    if (!numbers(36, 2)) return reject();
    rec.r[0] = Distance(v[0]);
    rec.r[1] = Distance(v[1]);
    return Add(code == "34" ? eAlignmentVerticalStart : eAlignmentVerticalPoint, rec);
  }
  if (code == "35" || code == "36") {
    if (!numbers(52, 3)) return reject();
    for (int i = 0; i < 3; ++i) rec.r[i] = Distance(v[i]);
    return Add(code == "35" ? eAlignmentVerticalArc : eAlignmentSymmetricParabola, rec);
  }
  if (code == "B8") {
    if (!numbers(68, 4)) return reject();
    for (int i = 0; i < 4; ++i) rec.r[i] = Distance(v[i]);
    return Add(eAlignmentAsymmetricParabola, rec);
  }
  if (code == "38" || code == "B9") {
    std::string names[2];
    int32_t flags[2] = {};
    int parsed = -1;
    int expected = 3;
    if (code == "38") {
      const RDX_FIELD fields[] = {{5, 4}, {1, 16, &v[0]}, {4, 16, &names[0]}, {4, 16, &names[1]}};
      parsed = length == 52 ? ParseFields(line, 4, fields) : -1;
      flags[0] = names[0].empty() ? 1 : 0;
      flags[1] = names[1].empty() ? 1 : 0;
    } else {
      const RDX_FIELD fields[] = {
          {5, 4}, {1, 16, &v[0]}, {0, 1, &flags[0]}, {4, 16, &names[0]}, {0, 1, &flags[1]}, {4, 16, &names[1]}};
      parsed = length == 54 ? ParseFields(line, 6, fields) : -1;
      expected = 5;
    }
    if (parsed != expected) return reject();
    for (int side = 0; side < 2; ++side) {
      ALIGNMENT_RECORD application;
      application.r[0] = Distance(v[0]);
      alignment_SetSlotInts(application, 1, flags[side], 0);
      application.name = names[side];
      const ERecord added = Add(side == 0 ? eAlignmentLeftTemplate : eAlignmentRightTemplate, application);
      if (added != ERecord::eAdded) return added;  // a refused left one keeps the right one out
    }
    return ERecord::eAdded;
  }
  if (code == "39") {
    if (length < 20) return reject();
    rec.name = text(4, 16);
    return Add(eAlignmentTemplateHeader, rec);
  }
  if (code == "46") {
    const RDX_FIELD fields[] = {{5, 21}, {1, 16, &v[0]}, {1, 16, &v[1]}};
    if (length != 103 || ParseFields(line, 3, fields) != 2) return reject();
    rec.r[0] = grade(4);
    if (rec.r[0] == kNoValue) return reject();
    rec.r[1] = Distance(v[0]);
    rec.r[2] = Distance(v[1]);
    alignment_SetSlotInts(rec, 3, ParseFlag(Substring(line, 85, 1)), ParseFlag(Substring(line, 86, 1)));
    rec.name = text(87, 16);
    return Add(eAlignmentTemplateByGrade, rec);
  }
  if (code == "B5") {
    if (length != 54) return reject();
    const RDX_FIELD fields[] = {{5, 4}, {1, 16, &v[0]}, {1, 16, &v[1]}};
    if (ParseFields(line, 3, fields) != 2) return reject();
    rec.r[0] = Distance(v[0]);
    rec.r[1] = Distance(v[1]);
    alignment_SetSlotInts(rec, 2, ParseFlag(Substring(line, 36, 1)), ParseFlag(Substring(line, 37, 1)));
    rec.name = text(38, 16);
    return Add(eAlignmentTemplateByOffsets, rec);
  }
  if (code == "47" || code == "83" || code == "97") {
    const size_t expected = code == "47" ? 38 : code == "83" ? 54 : 70;
    if (length != expected) return reject();
    rec.r[0] = grade(4);
    rec.r[1] = grade(21);
    rec.r[3] = 0;
    if (code != "47") {
      const RDX_FIELD fields[] = {{5, 38}, {1, 16, &v[0]}};
      if (ParseFields(line, 2, fields) != 1) return reject();
      rec.r[3] = Distance(v[0]);
    }
    // The engine frees the name of a side slope; it is read for the record's sake only.
    if (code == "97") rec.name = text(54, 16);
    return Add(eAlignmentSideSlope, rec);
  }
  if (code == "44") {
    const RDX_FIELD stationField[] = {{5, 4}, {1, 16, &v[0]}};
    const RDX_FIELD widenings[] = {{5, 54}, {1, 16, &v[1]}, {1, 16, &v[2]}};
    if (length != 87 || ParseFields(line, 2, stationField) != 1 || ParseFields(line, 3, widenings) != 2) {
      return reject();
    }
    rec.r[0] = Distance(v[0]);
    rec.r[1] = grade(20);
    rec.r[2] = grade(37);
    rec.r[3] = Distance(v[1]);
    rec.r[4] = Distance(v[2]);
    alignment_SetSlotInts(rec, 5, ParsePivot(Substring(line, 86, 1)), 0);
    return Add(eAlignmentSuperelevation, rec);
  }
  return ERecord::eAdded;  // other codes are not road design data
}

bool CRDXRoadDesignFileReader::ReadRoad() {
  CDesignMemoryCharge bufferCharge;
  std::unique_ptr<char[]> line;
  if (bufferCharge.Add(kLineBuffer)) line.reset(new (std::nothrow) char[kLineBuffer]);
  if (!line) {
    WriteTraceIfEnabled(Trace(eTraceFatal), "RDX reader out of memory!");
    m_file.Close();
    return false;
  }
  // Line numbers are the file's own: the header is line 1.
  uint32_t number = 1;
  bool found = false;
  while (!found && ReadLine(line.get())) {
    ++number;
    found = IsDesignRecord(line.get()) && std::strncmp(line.get(), "28", 2) == 0;
  }
  bool failed = false;
  bool lowMemory = false;
  if (found) {
    while (!failed && ReadLine(line.get())) {
      ++number;
      if (CDesignMemoryBudget::GetLimit() < CDesignMemoryBudget::GetUsed() + kLowMemoryBytes) {
        WriteTraceIfEnabled(Trace(eTraceInfo), "RDX load failed due to low memory");
        failed = lowMemory = true;
        break;
      }
      if (!IsDesignRecord(line.get())) continue;
      const std::string code(line.get(), 2);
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
        failed = result != ERecord::eAdded;
      }
    }
  }
  if (failed || !found) m_pWrapper->DestroyRoad();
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
