/*
 * Keeps the points an operator records, in memory and in numbered comma-separated files beside the
 * loaded design. CPointStoreFile reads, creates and appends to one file, converting between stored
 * coordinates and the unit of each column. CPointStore picks the file, loads it and records new
 * points, writing each to the file before it joins the list in memory, and then works out the next
 * free name. Two locks guard it: m_fileLock covers file work and m_lock the data, and where both
 * are needed m_fileLock is taken first. Methods ending in Locked expect m_lock to be held.
 */
#include "Kelvor/reporting/PointStore.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "Kelvor/machine/Machine.h"
#include "Kelvor/machine/MachineMessages.h"
#include "Kelvor/machine/SettingsAccess.h"
#include "Kelvor/reporting/ProductionFiles.h"
#include "SharedLib/file/FileCE.h"
#include "SharedLib/file/FindAndAppendFiles.h"
#include "SharedLib/format/DoubleFormatter.h"
#include "SharedLib/log/ProgramLog.h"
#include "SharedLib/position/MachinePosition.h"
#include "SharedLib/position/MachinePositionStatus.h"
#include "SharedLib/threads/LatestMessage.h"
#include "SharedLib/trace/Trace.h"
#include "SharedLib/units/Utilities.h"
#include "host/file/FileSystem.h"
#include "settings/schema/CommonSections.h"
#include "settings/schema/DisplayUnits.h"

namespace reporting {

namespace {

namespace C = regid::Coverage;

// The largest number of nine digits, as many as CPointNamePattern::Parse keeps. It fits a 32-bit
// unsigned value, also after one more step.
constexpr unsigned kMaxNumber = 999999999;
constexpr size_t kFields = 5;

void Log(LONG level, const char* format, auto... args) {
  WriteCategoryTrace(GetDefaultTraceCategory(), level, format, args...);
}

// Zero counts as one digit; 99 gives 2 and 100 gives 3.
int DigitCount(unsigned number) {
  int digits = 1;
  while (number >= 10) {
    number /= 10;
    ++digits;
  }
  return digits;
}

// A whole number of decimal digits; false for an empty text or any other character.
bool ParseDigits(const std::string& text, unsigned long long* value) {
  // Eighteen digits stay below 10^18, so the sum in the loop cannot overflow 64 bits.
  if (text.empty() || text.size() > 18) return false;
  unsigned long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  *value = v;
  return true;
}

// A number with nothing but blanks around it; 1e308 otherwise.
double ParseCoordinate(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (end == begin) return kNoValue;
  while (*end == ' ' || *end == '\t') ++end;
  // The range test is false for NaN and for infinities, which strtod accepts as text, so they too
  // become kNoValue.
  if (*end != '\0' || !(value > -1e300 && value < 1e300)) return kNoValue;
  return value;
}

// The number of a point file name: the text after its last "_" up to its last "."; false when
// that is no number.
bool FileNumber(const std::string& name, unsigned long long* number) {
  // "Points_R7_012.csv" is cut to "Points_R7_012", and the text after the last "_" gives 12.
  std::string stem = name;
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos) stem.resize(dot);
  const size_t underscore = stem.rfind('_');
  if (underscore == std::string::npos) return false;
  return ParseDigits(stem.substr(underscore + 1), number);
}

// Three digits are a minimum, not a limit: 7 gives "007" and 1000 gives "1000".
std::string NumberText(unsigned long long number) {
  char text[32];
  std::snprintf(text, sizeof text, "%03llu", number);
  return text;
}

const char* ModeText(CPointStoreFile::EMode mode) { return mode == CPointStoreFile::EMode::eNew ? "new" : "existing"; }

// Guards the pointer below, not the store it points to, which has its own locks.
std::mutex g_storeLock;
std::shared_ptr<CPointStore> g_pStore;

}  // namespace

// ---- Names ----------------------------------------------------------------------------------

CPointNamePattern CPointNamePattern::Parse(const std::string& name) {
  // Splits a name into prefix and trailing number: "P09" gives "P", 9 and width 2. Without digits
  // the width is 0 and the number 1, so "Tree" formats as "Tree" and its first successor is
  // "Tree2". An empty name formats as "1".
  CPointNamePattern pattern;
  size_t digits = 0;
  while (digits < name.size() && name[name.size() - 1 - digits] >= '0' && name[name.size() - 1 - digits] <= '9')
    ++digits;
  pattern.m_strPrefix = name.substr(0, name.size() - digits);
  if (digits == 0) {
    pattern.m_nNumber = 1;
    pattern.m_nWidth = name.empty() ? 1 : 0;
    return pattern;
  }
  // More digits than the number holds: the leading ones stay in the prefix.
  const size_t kept = std::min<size_t>(digits, 9);
  pattern.m_strPrefix = name.substr(0, name.size() - kept);
  // At most nine digits get here, so the value fits an unsigned. "A1234567890123" is split into
  // "A1234" and 567890123.
  pattern.m_nNumber = static_cast<unsigned>(std::strtoul(name.substr(name.size() - kept).c_str(), nullptr, 10));
  pattern.m_nWidth = static_cast<int>(kept);
  return pattern;
}

// Leading zeros are kept through the width: number 7 with width 3 gives "007". The limit of 20
// keeps the text within the buffer.
std::string CPointNamePattern::Format() const {
  if (m_nWidth == 0) return m_strPrefix;
  char number[24];
  std::snprintf(number, sizeof number, "%0*u", std::min(m_nWidth, 20), m_nNumber);
  return m_strPrefix + number;
}

bool CPointNamePattern::Increment() {
  // Tested before anything changes, so a false result leaves the pattern as it was. A name already
  // at the maximum length is refused even if its number would not grow.
  if (m_strPrefix.size() + static_cast<size_t>(m_nWidth) >= kMaxNameLength) return false;
  m_nNumber = m_nNumber >= kMaxNumber ? 0 : m_nNumber + 1;
  // The width grows but never shrinks: "99" becomes "100", and 999999999 goes on to "000000000".
  m_nWidth = std::max(m_nWidth, DigitCount(m_nNumber));
  return true;
}

// ---- Lines --------------------------------------------------------------------------------------

std::vector<std::string> SplitPointFileLine(const std::string& line, bool* open) {
  // Starts with one empty field, so an empty line gives one field and not none. The line A,"1,2",x
  // gives the three fields A and 1,2 and x.
  std::vector<std::string> fields(1);
  bool quoted = false;
  bool fieldStart = true;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Two quotes inside a quoted field stand for one. This has to be tested before the closing
      // quote, or the first of the pair would end the field.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
      continue;
    }
    if (c == ',') {
      fields.emplace_back();
      fieldStart = true;
      continue;
    }
    // A quote opens a quoted field only as its first character. Further on it is ordinary text, so
    // 5" pipe is read unchanged.
    if (c == '"' && fieldStart) {
      quoted = true;
      fieldStart = false;
      continue;
    }
    fieldStart = false;
    fields.back() += c;
  }
  // Still quoted at the end means that the field goes on in the next line; ReadLines uses this to
  // join lines.
  if (open) *open = quoted;
  return fields;
}

// The counterpart of SplitPointFileLine: a field with a comma, quote or line break is put in
// quotes and its own quotes are doubled, so that 5" is written as "5""".
std::string QuotePointFileField(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string SafePointFileNamePart(const std::string& text) { return SafeNamePart(text); }

SPointColumnUnit MakePointColumnUnit(int distanceUnits) {
  CDistanceUnitsDescriptor descriptor;
  // Any value other than the two kinds of feet falls back to metres.
  MakeDistanceUnitsDescriptor(
      distanceUnits == eUsSurveyFeet || distanceUnits == eInternationalFeet ? distanceUnits : eMetres, true,
      &descriptor);
  return {descriptor.m_dFactor, descriptor.m_strLabel};
}

bool FindPointColumnUnit(const std::string& header, SPointColumnUnit* unit) {
  // The label is searched together with its brackets, so a letter in the column's name cannot pass
  // for a unit. Without a match the caller's unit stays unchanged.
  for (int kind : {eMetres, eInternationalFeet, eUsSurveyFeet}) {
    const SPointColumnUnit candidate = MakePointColumnUnit(kind);
    if (header.find("(" + candidate.m_strLabel + ")") != std::string::npos) {
      *unit = candidate;
      return true;
    }
  }
  return false;
}

// ---- The file -----------------------------------------------------------------------------------

CPointStoreFile::CPointStoreFile(std::string path, EMode mode, int distanceUnits)
    : m_strPath(std::move(path)), m_mode(mode) {
  // The starting unit for all three columns. Reading an existing file replaces it with what that
  // file's header names.
  for (SPointColumnUnit& unit : m_units) unit = MakePointColumnUnit(distanceUnits);
}

// ReadLines finds this line again by its five fields and the bracketed units, so a change here
// must still suit FindPointColumnUnit.
std::string CPointStoreFile::MakeHeaderLine() const {
  return "PointID,Northing(" + m_units[0].m_strLabel + "),Easting(" + m_units[1].m_strLabel + "),Elevation(" +
         m_units[2].m_strLabel + "),Point Code";
}

std::string CPointStoreFile::MakePointLine(const CStoredPoint& point) const {
  static const CQM_DoubleFormatter formatter(3, 3, 1, false, true, false, 1);
  const double values[3] = {point.m_dNorthing, point.m_dEasting, point.m_dElevation};
  std::string line = QuotePointFileField(point.m_strName);
  // kNoValue is passed on unscaled: multiplied by a factor for feet, 1e308 would overflow to
  // infinity.
  for (int i = 0; i < 3; ++i)
    line +=
        "," + (values[i] == kNoValue ? formatter.Format(kNoValue) : formatter.Format(values[i] * m_units[i].m_dFactor));
  return line + "," + QuotePointFileField(point.m_strCode);
}

bool CPointStoreFile::ParsePoint(const std::vector<std::string>& fields, CStoredPoint* point) const {
  // Reads five fields without checking, so the caller has to test the count first. Northing comes
  // before easting in the file.
  point->m_strName = fields[0];
  point->m_dNorthing = ParseCoordinate(fields[1]);
  point->m_dEasting = ParseCoordinate(fields[2]);
  point->m_dElevation = ParseCoordinate(fields[3]);
  double* values[3] = {&point->m_dNorthing, &point->m_dEasting, &point->m_dElevation};
  // kNoValue must stay exact, because a division would turn it into a number that no longer
  // compares equal to it.
  for (int i = 0; i < 3; ++i)
    if (*values[i] != kNoValue) *values[i] /= m_units[i].m_dFactor;
  point->m_strCode = fields[4];
  return point->HasCoordinates();
}

CPointStoreFile::ELoad CPointStoreFile::ReadLines(const std::function<bool(std::string&)>& nextLine,
                                                  std::vector<CStoredPoint>* points) {
  points->clear();
  // One record: a line, joined with the lines after it while a quoted field is open.
  const auto nextFields = [&nextLine](std::vector<std::string>* fields) {
    std::string record;
    if (!nextLine(record)) return false;
    bool open = false;
    *fields = SplitPointFileLine(record, &open);
    std::string more;
    // The length limit keeps a quote that is never closed from drawing in the whole rest of the
    // file. The joined record is split again from its start each time, since the splitter keeps no
    // state between calls.
    while (open && record.size() < kMaxLineLength && nextLine(more)) {
      record += "\r\n" + more;
      *fields = SplitPointFileLine(record, &open);
    }
    return true;
  };
  std::vector<std::string> fields;
  // The header: the first line of five fields, each numeric column naming its unit.
  for (;;) {
    // Lines before the header are passed over; reaching the end without a line of five fields
    // means there is no header.
    if (!nextFields(&fields)) return ELoad::eNoHeaderUnit;
    if (fields.size() == kFields) break;
  }
  // The units found here are kept, so points appended later are written in the file's own units
  // even when the display uses others.
  for (int i = 0; i < 3; ++i)
    if (!FindPointColumnUnit(fields[static_cast<size_t>(i) + 1], &m_units[i])) return ELoad::eNoHeaderUnit;
  // The count is tested first, so no further line is read once the list is full. Records with
  // another number of fields, or without usable coordinates, are skipped and the reading goes on.
  while (points->size() < kMaxPoints && nextFields(&fields)) {
    if (fields.size() != kFields) continue;
    CStoredPoint point;
    if (ParsePoint(fields, &point)) points->push_back(std::move(point));
  }
  return ELoad::eLoaded;
}

CPointStoreFile::ELoad CPointStoreFile::LoadOrCreate(std::vector<CStoredPoint>* points) {
  points->clear();
  // A new file goes straight to the creation below. An existing one gets there only if it could
  // not be opened and is not on the disk.
  if (m_mode == EMode::eExisting) {
    CFileCE file(kBufferSize);
    const bool opened = file.OpenFile(m_strPath.c_str(), CFileCE::modeRead);
    Log(eTraceInfo, "OpenCSVFile %s %i", m_strPath.c_str(), opened ? 1 : 0);
    if (opened) {
      const ELoad result = ReadLines(
          [&file](std::string& line) {
            if (!file.ReadLine(line)) return false;
            if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
            Log(eTraceDebug, "ReadPoint %s", line.c_str());
            return true;
          },
          points);
      file.Close();
      Log(eTraceInfo, "CloseCSVFile %s", m_strPath.c_str());
      return result;
    }
    // A file that is there but cannot be read holds the operator's points: it is not replaced.
    if (::GetFileAttributes(m_strPath.c_str()) != INVALID_FILE_ATTRIBUTES) {
      // From here on AppendPoint refuses, and RecordPoint reports eFileError.
      m_bWritable = false;
      Log(eTraceError, "point file %s exists but cannot be read: left as it is, no points recorded", m_strPath.c_str());
      return ELoad::eUnreadable;
    }
  }
  CFileCE file(kBufferSize);
  const bool created = file.OpenFile(m_strPath.c_str(), CFileCE::modeCreate | CFileCE::modeWrite);
  Log(eTraceInfo, "CreateCSVFile %s %i", m_strPath.c_str(), created ? 1 : 0);
  if (!created) {
    m_bWritable = false;
    return ELoad::eFailed;
  }
  const bool written = file.WriteLine(MakeHeaderLine());
  const bool closed = file.Close();
  Log(eTraceInfo, "CloseCSVFile %s", m_strPath.c_str());
  // The file counts as created only if the header was written and the close succeeded as well.
  return written && closed ? ELoad::eCreated : ELoad::eFailed;
}

// Opens and closes the file for each point, so it is not held open between two recordings.
bool CPointStoreFile::AppendPoint(const CStoredPoint& point) {
  if (!m_bWritable) return false;
  CFileCE file(kBufferSize);
  const bool opened = file.OpenFile(m_strPath.c_str(), CFileCE::modeWrite | CFileCE::modeNoTruncate);
  Log(eTraceInfo, "AppendCSVFile %s %i", m_strPath.c_str(), opened ? 1 : 0);
  if (!opened) return false;
  // Puts the new line after those already there; if the seek fails nothing is written.
  if (file.Seek(0, CFileCE::end) < 0) {
    file.Close();
    return false;
  }
  const std::string line = MakePointLine(point);
  Log(eTraceInfo, "AppendPoint %s", line.c_str());
  const bool written = file.WriteLine(line);
  const bool closed = file.Close();
  Log(eTraceInfo, "CloseCSVFile %s", m_strPath.c_str());
  return written && closed;
}

// ---- The store ----------------------------------------------------------------------------------

SPointStoreServices MakeDefaultPointStoreServices() {
  SPointStoreServices services;
  services.m_latestPosition = [] { return KeepLatestMessage::GetLatest<CMachinePosition>::Get(0); };
  services.m_machinePart = [] {
    const std::shared_ptr<const CMachine> machine = GetMachine();
    // A machine without a name is told apart by the serial of its control box.
    if (machine && !machine->m_strMachineName.empty()) return machine->m_strMachineName;
    return GetControlBoxSerial().m_strSerial;
  };
  services.m_publishUIEvent = [](int event) { PublishSimpleUIEvent(event, 0); };
  return services;
}

CPointStore::CPointStore(SPointStoreServices services) : m_services(std::move(services)) {}

// Gives the full path of the file to use, or an empty text when no design is loaded. With the
// design \d\Road.dxf, the machine part R7 and files 001 and 002 there, a new file is
// \d\Points_R7_003.csv and otherwise 002 is taken. With no file yet both cases give 001.
std::string CPointStore::ChoosePointFile(bool newFile) const {
  const std::string design = ReadString(ESection::eNavigation, regid::Navigation::LoadedFile);
  if (design.empty()) return std::string();
  const size_t slash = design.rfind('\\');
  const std::string folder = slash == std::string::npos ? std::string() : design.substr(0, slash);
  const std::string machine = SafePointFileNamePart(m_services.m_machinePart ? m_services.m_machinePart() : "");
  const std::string prefix = "Points_" + machine + "_";

  // The series is read by number, whatever its digits, so that it goes on past 999.
  std::vector<std::string> names;
  FindAndAppendFiles(folder, prefix + "*.csv", names);
  std::string newest;
  unsigned long long highest = 0;
  for (const std::string& name : names) {
    unsigned long long number = 0;
    if (name.size() < prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!FileNumber(name, &number) || number > 999999999999ULL) continue;
    // Compares values and not texts, so 1000 follows 999. The test for an empty name lets a file
    // numbered 0 count too.
    if (newest.empty() || number > highest) {
      highest = number;
      newest = name;
    }
  }
  std::string name;
  if (newFile || newest.empty())
    name = prefix + NumberText(newest.empty() ? 1 : highest + 1) + ".csv";
  else
    name = newest;
  return (slash == std::string::npos ? std::string() : folder + "\\") + name;
}

// Returns false only when there is no path. A file that could not be read or made is still
// installed and gives true, with no points in the list.
bool CPointStore::OpenPointFile(bool newFile) {
  const std::string path = ChoosePointFile(newFile);
  if (path.empty()) return false;
  const CPointStoreFile::EMode mode = newFile ? CPointStoreFile::EMode::eNew : CPointStoreFile::EMode::eExisting;
  Log(eTraceInfo, "point store: %s file %s", ModeText(mode), path.c_str());

  std::lock_guard<std::mutex> files(m_fileLock);
  auto file = std::make_unique<CPointStoreFile>(path, mode, GetDistanceUnits());
  // Lets CapturePosition refuse at once during the load. m_lock is not held meanwhile, so readers
  // still get the old points until the exchange below.
  m_bLoading.store(true);
  std::vector<CStoredPoint> points;
  const CPointStoreFile::ELoad result = file->LoadOrCreate(&points);
  {
    std::lock_guard<std::mutex> data(m_lock);
    m_points.clear();
    m_names.clear();
    for (const CStoredPoint& point : points) AddPointLocked(point);
    // The next name follows the points just read, or starts at "1" when an expected file had to be
    // created. A new file made on request leaves the name in the settings as it is, so the
    // numbering runs on.
    if (result == CPointStoreFile::ELoad::eLoaded ||
        (result == CPointStoreFile::ELoad::eCreated && mode == CPointStoreFile::EMode::eExisting))
      UpdateNextNameLocked();
    m_pFile = std::move(file);
  }
  m_bLoading.store(false);
  return true;
}

// Drops only the file; the points stay in memory. Until another file is opened RecordPoint fails
// with eFileError.
void CPointStore::ClosePointFile() {
  {
    std::lock_guard<std::mutex> files(m_fileLock);
    std::lock_guard<std::mutex> data(m_lock);
    m_pFile.reset();
  }
  // Sent after both locks are released, so a handler may call back into the store.
  if (m_services.m_publishUIEvent) m_services.m_publishUIEvent(80);
}

void CPointStore::StartNewPointFile() {
  ClosePointFile();
  // Opening the new file also empties the list. Without a design nothing is opened and the old
  // points stay in memory.
  OpenPointFile(true);
}

bool CPointStore::ClearPoints() {
  std::lock_guard<std::mutex> files(m_fileLock);
  const std::string path = ChoosePointFile(true);
  std::unique_ptr<CPointStoreFile> file;
  if (!path.empty()) {
    // The old file stays: a cleared map is one that starts again, not one whose points are lost.
    Log(eTraceInfo, "point store: clearing the points, new file %s", path.c_str());
    file = std::make_unique<CPointStoreFile>(path, CPointStoreFile::EMode::eNew, GetDistanceUnits());
    std::vector<CStoredPoint> none;
    // The new file has to exist before anything is dropped, so a failure leaves the points and the
    // old file in use. Without a design this step is skipped and only the memory is cleared.
    if (file->LoadOrCreate(&none) != CPointStoreFile::ELoad::eCreated) {
      Log(eTraceError, "point store: %s cannot be made: the points stay", path.c_str());
      return false;
    }
  }
  {
    std::lock_guard<std::mutex> data(m_lock);
    m_points.clear();
    m_names.clear();
    if (file) m_pFile = std::move(file);
  }
  // m_lock is free again but m_fileLock is still held. A handler run directly from here may read
  // the points but must not open, close, clear or record. The same holds for the event in
  // RecordPoint.
  if (m_services.m_publishUIEvent) m_services.m_publishUIEvent(85);
  return true;
}

// With capture false this only tells whether a position of high accuracy is at hand. With true it
// also keeps that position for the next RecordPoint.
bool CPointStore::CapturePosition(bool capture) {
  if (m_bLoading.load()) return false;
  const std::shared_ptr<const CMachinePosition> position =
      m_services.m_latestPosition ? m_services.m_latestPosition() : nullptr;
  if (!position || !position->GetStatus() || !position->GetStatus()->IsHighAccuracy()) return false;
  if (capture) {
    std::lock_guard<std::mutex> data(m_lock);
    m_captured = position->GetFocusPoint(position->m_nBladeFocus);
    m_bCaptured = true;
  }
  return true;
}

bool CPointStore::RecordPoint(int* reason) {
  int ignored = eNoReason;
  int& why = reason ? *reason : ignored;
  why = eNoReason;
  std::lock_guard<std::mutex> files(m_fileLock);
  CStoredPoint point;
  {
    std::lock_guard<std::mutex> data(m_lock);
    C3DCoord at = m_captured;
    const bool captured = m_bCaptured;
    // A captured position serves one attempt only, even if that attempt fails further down. The
    // next call then takes the latest position.
    m_bCaptured = false;
    if (!captured) {
      const std::shared_ptr<const CMachinePosition> position =
          m_services.m_latestPosition ? m_services.m_latestPosition() : nullptr;
      // Only a position taken now is tested here; a captured one passed the same test in
      // CapturePosition.
      if (m_bLoading.load() || !position || !position->GetStatus() || !position->GetStatus()->IsHighAccuracy()) {
        why = eInsufficientAccuracy;
        return false;
      }
      at = position->GetFocusPoint(position->m_nBladeFocus);
    }
    point.m_strName = ReadString(ESection::eCoverage, C::RecordedPointsNextName);
    point.m_strCode = ReadString(ESection::eCoverage, C::RecordedPointsNextCode);
    point.m_dEasting = at.x;
    point.m_dNorthing = at.y;
    point.m_dElevation = at.z;
    // A name taken with no free name left in its pattern cannot be told apart in the file.
    CStoredPoint probe = point;
    // The search works on a copy, so the point itself keeps the name read from the settings.
    if (m_names.count(point.m_strName) != 0 && !MakeUniqueNameLocked(&probe)) {
      Log(eTraceWarning, "point store: no free point name after %s", point.m_strName.c_str());
      why = eFileError;
      return false;
    }
  }
  // The file comes first: a point that could not be written does not enter the list. m_fileLock
  // keeps m_pFile in place while m_lock is left free for readers.
  if (!m_pFile || !m_pFile->AppendPoint(point)) {
    why = eFileError;
    return false;
  }
  std::string next;
  {
    std::lock_guard<std::mutex> data(m_lock);
    AddPointLocked(point);
    CStoredPoint copy = point;
    // After P09, with P10 already in use, the next name is P11. If no name is free the copy keeps
    // its own, and the next recording under it is refused above.
    MakeUniqueNameLocked(&copy);
    next = copy.m_strName;
  }
  if (m_services.m_publishUIEvent) m_services.m_publishUIEvent(85);
  WriteString(ESection::eCoverage, C::RecordedPointsNextName, next);
  return true;
}

bool CPointStore::MakeUniqueName(CStoredPoint* point) const {
  std::lock_guard<std::mutex> data(m_lock);
  return MakeUniqueNameLocked(point);
}

bool CPointStore::MakeUniqueNameLocked(CStoredPoint* point) const {
  CPointNamePattern pattern = CPointNamePattern::Parse(point->m_strName);
  // Among names.size() + 1 distinct candidates one is free, so the search ends there at most.
  for (size_t tries = 0; tries <= m_names.size() + 1; ++tries) {
    // Steps on before the first test, so the name passed in is never offered again. When no name
    // is found the point is left unchanged.
    if (!pattern.Increment()) return false;
    const std::string candidate = pattern.Format();
    if (m_names.count(candidate) == 0) {
      point->m_strName = candidate;
      return true;
    }
  }
  return false;
}

void CPointStore::UpdateNextNameLocked() {
  // The name "1" serves both for an empty list and for a last point whose pattern has no free name
  // left.
  std::string next = CPointNamePattern::Parse("").Format();
  if (!m_points.empty()) {
    CStoredPoint copy = m_points.back();
    if (MakeUniqueNameLocked(&copy)) next = copy.m_strName;
  }
  WriteString(ESection::eCoverage, C::RecordedPointsNextName, next);
}

// The list and the names must change together, because the search for a free name looks only at
// m_names.
void CPointStore::AddPointLocked(const CStoredPoint& point) {
  m_points.push_back(point);
  m_names.insert(point.m_strName);
}

void CPointStore::GetRecentNames(std::vector<std::string>* names, size_t limit) const {
  std::lock_guard<std::mutex> data(m_lock);
  names->clear();
  std::vector<CPointNamePattern> taken;
  // Goes from the newest point back and offers one name per prefix: A1, B7, A2 gives A3 and B8.
  for (auto it = m_points.rbegin(); it != m_points.rend() && names->size() < limit; ++it) {
    CPointNamePattern pattern = CPointNamePattern::Parse(it->m_strName);
    if (std::any_of(taken.begin(), taken.end(), [&](const CPointNamePattern& p) { return p.SamePrefix(pattern); }))
      continue;
    taken.push_back(pattern);
    // The result is not compared with the names in use. A name of full length cannot be stepped on
    // and is offered as it is.
    pattern.Increment();
    names->push_back(pattern.Format());
  }
}

void CPointStore::GetRecentCodes(std::vector<std::string>* codes, size_t limit) const {
  std::lock_guard<std::mutex> data(m_lock);
  codes->clear();
  // Newest first and each code once; an empty code counts as a code too.
  for (auto it = m_points.rbegin(); it != m_points.rend() && codes->size() < limit; ++it)
    if (std::find(codes->begin(), codes->end(), it->m_strCode) == codes->end()) codes->push_back(it->m_strCode);
}

bool CPointStore::IsNameUsed(const std::string& name) const {
  std::lock_guard<std::mutex> data(m_lock);
  return m_names.count(name) != 0;
}

std::vector<CStoredPoint> CPointStore::GetPoints() const {
  std::lock_guard<std::mutex> data(m_lock);
  // A copy, so the caller can go through it without the lock while recording goes on.
  return m_points;
}

size_t CPointStore::GetPointCount() const {
  std::lock_guard<std::mutex> data(m_lock);
  return m_points.size();
}

std::string CPointStore::GetFilePath() const {
  std::lock_guard<std::mutex> data(m_lock);
  return m_pFile ? m_pFile->GetPath() : std::string();
}

// ---- The program's store ---------------------------------------------------------------------------

std::shared_ptr<CPointStore> GetPointStore() {
  std::lock_guard<std::mutex> guard(g_storeLock);
  // The caller gets a share in the store, which keeps it alive even if it is replaced meanwhile.
  return g_pStore;
}

void SetPointStore(std::shared_ptr<CPointStore> store) {
  std::lock_guard<std::mutex> guard(g_storeLock);
  g_pStore = std::move(store);
}

void ClearPointStore(const CPointStore* store) {
  std::lock_guard<std::mutex> guard(g_storeLock);
  // Resets only if the given store is still the current one, so a late call for an old store does
  // not remove its successor.
  if (g_pStore.get() == store) g_pStore.reset();
}

}  // namespace reporting
