/*
 * Turns a signed speed demand into a valve drive direction and command from a small calibration
 * table, and moves that table between a stored blob, a text file section and preset XML. Text and
 * XML are parsed into a local table, range-checked, tested for rising order and given fresh
 * largest speeds before it replaces the caller's record, so a refused input changes nothing. Blobs
 * are copied byte for byte without the order test. Lookups therefore hold the count to the table
 * size themselves. After entries are set one by one, the largest speeds must be recomputed before
 * demands are clamped.
 */
#include "settings/registry/ValveCalibrationData.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <type_traits>

#include "SharedLib/trace/Trace.h"

// Zeroes the reserved bytes too, since the record is stored as raw memory. A local table starts
// with indeterminate bytes, so it needs this call before it is filled.
void CValveCalibrationData::Clear() { std::memset(this, 0, sizeof *this); }

// Clamping comes before the narrowing cast: 300 becomes 32, where a bare cast to a byte would give
// 44. A negative count becomes 0.
void CValveCalibrationData::SetCount(int count) { m_bCount = static_cast<BYTE>(std::clamp(count, 0, kMaxEntries)); }

namespace {

// One lookup for const and mutable records; the constness of Record picks the entry type. The
// bound is the table size, not the count, so setters can fill entries before the count is set, as
// ReadXml does. Null means a bad index or direction.
template <typename Record, typename Entry = std::conditional_t<std::is_const_v<Record>, const CValveCalibrationEntry,
                                                               CValveCalibrationEntry>>
Entry* EntryOf(Record& record, int i, int direction) {
  if (i < 0 || i >= CValveCalibrationData::kMaxEntries) return nullptr;
  if (direction == CValveCalibrationData::kRaise) return &record.m_raise[i];
  if (direction == CValveCalibrationData::kLower) return &record.m_lower[i];
  return nullptr;
}

}  // namespace

void CValveCalibrationData::SetCommand(int i, int direction, BYTE command) {
  if (CValveCalibrationEntry* entry = EntryOf(*this, i, direction)) entry->m_bCommand = command;
}

void CValveCalibrationData::SetSpeed(int i, int direction, WORD speed) {
  if (CValveCalibrationEntry* entry = EntryOf(*this, i, direction)) entry->m_wSpeed = speed;
}

// The count is tested here and negative indexes are refused in EntryOf, so an entry left beyond
// the count reads as 0.
BYTE CValveCalibrationData::GetCommand(int i, int direction) const {
  const CValveCalibrationEntry* entry = i < GetCount() ? EntryOf(*this, i, direction) : nullptr;
  return entry ? entry->m_bCommand : 0;
}

WORD CValveCalibrationData::GetSpeed(int i, int direction) const {
  const CValveCalibrationEntry* entry = i < GetCount() ? EntryOf(*this, i, direction) : nullptr;
  return entry ? entry->m_wSpeed : 0;
}

// Works on the size of the demand and puts the sign back at the end. With a slowest raise entry of
// 100 and a largest of 300, 40 gives 100 and 500 gives 300; a lower table with the same speeds
// turns -40 into -100. An empty table gives zero, as both limits are 0.
float CValveCalibrationData::ClampDemand(float demand) const {
  if (demand == 0.0f || !std::isfinite(demand)) return 0.0f;
  const int direction = demand > 0.0f ? kRaise : kLower;
  const float floor = GetSpeed(0, direction);
  const float largest = demand > 0.0f ? m_fMaxRaiseSpeed : m_fMaxLowerSpeed;
  const float size = std::fabs(demand);
  const float held = size < floor ? floor : std::min(size, largest);
  return demand > 0.0f ? held : -held;
}

// Finds the first entry at least as fast as the demand and interpolates from the one before it.
// The fraction of the demand is dropped first, so 0.5 is looked up as 0 and gets the first entry's
// command.
std::pair<int, int> CValveCalibrationData::CommandForDemand(float demand) const {
  const int count = GetCount();
  if (demand == 0.0f || count == 0 || !std::isfinite(demand)) return {kDriveLower, 0};
  const int direction = demand > 0.0f ? kRaise : kLower;
  const int code = demand > 0.0f ? kDriveRaise : kDriveLower;
  // Beyond the table's range the demand is as fast as the last entry; the cast stays in range.
  const long speed = static_cast<long>(std::min(std::fabs(demand), 65536.0f));
  // A demand slower than the table starts at the first entry's command; nothing is extrapolated
  // down towards zero.
  if (GetSpeed(0, direction) >= speed) return {code, GetCommand(0, direction)};
  for (int i = 1; i < count; ++i) {
    const long v1 = GetSpeed(i, direction);
    if (v1 < speed) continue;
    const long v0 = GetSpeed(i - 1, direction);
    const long c0 = GetCommand(i - 1, direction);
    const long c1 = GetCommand(i, direction);
    if (v1 == v0) return {code, static_cast<int>(c0)};
    // Here v0 < speed <= v1, so the divisor is positive. Between entries (100, 20) and (300, 60),
    // a demand of 150 gives 20 + 40 * 50 / 200 = 30. Integer division drops any remainder, and
    // multiplying first keeps the precision.
    const long command = c0 + (c1 - c0) * (speed - v0) / (v1 - v0);
    return {code, static_cast<int>(std::max(command, 0L))};
  }
  return {code, GetCommand(count - 1, direction)};
}

// Looks at every entry instead of taking the last, because a table from a blob has not been tested
// for rising order. The raw count is held to the table size for the same reason.
void CValveCalibrationData::UpdateMaxima() {
  const int count = std::min<int>(m_bCount, kMaxEntries);
  WORD raise = 0;
  WORD lower = 0;
  for (int i = 0; i < count; ++i) {
    raise = std::max(raise, m_raise[i].m_wSpeed);
    lower = std::max(lower, m_lower[i].m_wSpeed);
  }
  m_fMaxRaiseSpeed = raise;
  m_fMaxLowerSpeed = lower;
}

bool ConvertValveCalibrationBlob(const BYTE* bytes, size_t size, LONG timestamp, CValveCalibrationData* record,
                                 LONG* timestampOut) {
  // Clearing first leaves zeros in the tail that a 258-byte blob does not cover, and makes the
  // record empty on the failure paths. The source bytes must not lie inside the record.
  record->Clear();
  *timestampOut = timestamp;
  if (!bytes) return false;
  if (size == CValveCalibrationData::kSize) {
    std::memcpy(record, bytes, size);
    return true;
  }
  if (size == CValveCalibrationData::kOlderSize) {
    std::memcpy(record, bytes, size);
    record->UpdateMaxima();
    return true;
  }
  return false;
}

// Writes the full layout with the largest speeds as they stand, so they must be current: reading
// 268 bytes back does not recompute them.
CRegistryTimestampedBlob MakeValveCalibrationBlob(const CValveCalibrationData& record, LONG timestamp) {
  CRegistryTimestampedBlob blob;
  blob.SetData(static_cast<LONG>(sizeof record), reinterpret_cast<const BYTE*>(&record));
  blob.SetTimestamp(timestamp);
  return blob;
}

namespace {

TraceHandle ErrorTrace() { return TraceHandle{GetDefaultTraceCategory(), eTraceError}; }

// Drops one carriage return left by getline, so files with CR LF and with bare LF line ends
// compare alike. False means no line could be read.
bool ReadLine(std::istream& input, std::string* line) {
  if (!std::getline(input, *line)) return false;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

// A number of the text to the nearest integer: 0 when the text is not a number, -1 (refused by
// every field) when it is not finite or too large for any field.
long NearestInteger(const std::string& text) {
  // Reading stops at the first character that is no part of the number, so "12.6 x" gives 13.
  // Blank text gives 0, which fits a field and is not refused here.
  const char* start = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  if (end == start) return 0;
  // The bound also keeps the rounded value inside a 32-bit long.
  if (!std::isfinite(value) || std::fabs(value) > 1e9) return -1;
  return std::lround(value);
}

// Sets entry i of a direction; false when the speed or the command does not fit its field.
bool SetEntry(CValveCalibrationData& table, int i, int direction, long speed, long command) {
  // Tested before the casts, which would otherwise wrap a value such as 256 to command 0.
  if (speed < 0 || speed > 0xFFFF || command < 0 || command > 0xFF) return false;
  table.SetSpeed(i, direction, static_cast<WORD>(speed));
  table.SetCommand(i, direction, static_cast<BYTE>(command));
  return true;
}

// An entry line: "speed, command".
bool ReadEntryLine(std::istream& input, CValveCalibrationData& table, int i, int direction, bool* fits) {
  std::string line;
  if (!ReadLine(input, &line)) return false;
  // False is kept for a line that is missing or has no comma. A value that does not fit only
  // clears *fits, which is never set to true here, so the caller must start it as true.
  const size_t comma = line.find(',');
  if (comma == std::string::npos) return false;
  if (!SetEntry(table, i, direction, NearestInteger(line.substr(0, comma)), NearestInteger(line.substr(comma + 1))))
    *fits = false;
  return true;
}

}  // namespace

bool CValveCalibrationData::IsSoundTable() const {
  // Tests the raw count, since GetCount would hide one that is too large, and does so first
  // because the loops index by it. Equal neighbours pass; a falling speed or command does not.
  if (m_bCount > kMaxEntries) return false;
  for (const CValveCalibrationEntry* entries : {m_raise, m_lower})
    for (int i = 0; i < m_bCount; ++i) {
      if (entries[i].m_bCommand > kMaxCommand) return false;
      if (i > 0 && (entries[i].m_wSpeed < entries[i - 1].m_wSpeed || entries[i].m_bCommand < entries[i - 1].m_bCommand))
        return false;
    }
  return true;
}

bool CValveCalibrationData::ReadText(std::istream& input, const std::string& path) {
  std::string line;
  if (!ReadLine(input, &line)) {
    WriteTraceIfEnabled(ErrorTrace(), "CValveCalibrationTable: Failed to read header from file \"%s\"", path.c_str());
    return false;
  }
  if (line.rfind("Entries: ", 0) != 0) {
    WriteTraceIfEnabled(ErrorTrace(), "CValveCalibrationTable: Error parsing header from file \"%s\"", path.c_str());
    return false;
  }
  // 9 is the length of "Entries: ". Text that is no number counts as 0, and an empty table is
  // accepted and replaces the record, unlike in ReadXml.
  const long count = std::strtol(line.c_str() + 9, nullptr, 10);
  if (count < 0 || count > kMaxEntries) {
    WriteTraceIfEnabled(ErrorTrace(), "CValveCalibrationTable: Entry count %ld out of range in file \"%s\"", count,
                        path.c_str());
    return false;
  }
  // The table is read aside and taken only whole.
  CValveCalibrationData table;
  table.Clear();
  table.SetCount(static_cast<int>(count));
  bool bFits = true;
  const int n = static_cast<int>(count);
  // The skipped lines are not compared with anything, so their number must match what WriteText
  // puts between the blocks.
  for (int part = 0; part < 2; ++part) {
    // Before the raise entries an empty line and a header, before the lower ones two empty lines
    // and a header.
    for (int skip = 0; skip < 2 + part; ++skip) ReadLine(input, &line);
    for (int i = 0; i < n; ++i) {
      if (!ReadEntryLine(input, table, i, part == 0 ? kRaise : kLower, &bFits)) {
        WriteTraceIfEnabled(ErrorTrace(), "CValveCalibrationTable: Failed to read entry %d from file \"%s\"", i,
                            path.c_str());
        return false;
      }
    }
  }
  if (!bFits || !table.IsSoundTable()) {
    WriteTraceIfEnabled(ErrorTrace(), "CValveCalibrationTable: Entries out of order or out of range in file \"%s\"",
                        path.c_str());
    return false;
  }
  table.UpdateMaxima();
  *this = table;
  return true;
}

// The largest speeds are not written, as ReadText recomputes them. Commands are cast to int
// because a stream would print a byte as a character. The closing empty line is left unread by
// ReadText.
void CValveCalibrationData::WriteText(std::ostream& output) const {
  const int n = GetCount();
  output << "Entries: " << n << "\r\n\r\nRaise values [velocity, command]:\r\n";
  for (int i = 0; i < n; ++i) output << m_raise[i].m_wSpeed << ", " << int(m_raise[i].m_bCommand) << "\r\n";
  output << "\r\n\r\nLower values [velocity, command]:\r\n";
  for (int i = 0; i < n; ++i) output << m_lower[i].m_wSpeed << ", " << int(m_lower[i].m_bCommand) << "\r\n";
  output << "\r\n";
}

int CValveCalibrationData::ReadXml(const tinyxml2::XMLElement& element) {
  const tinyxml2::XMLElement* child = element.FirstChildElement();
  CValveCalibrationData table;
  table.Clear();
  bool bSound = child != nullptr;
  int counts[2] = {0, 0};
  for (int part = 0; part < 2 && bSound; ++part) {
    const char* name = part == 0 ? "Raise" : "Lower";
    // The child pointer runs on from the first part to the second, so all "Raise" elements must
    // come before the "Lower" ones. A "Lower" first leaves the raise count at 0 and the table is
    // refused; elements after the lower list are ignored.
    for (; child && std::strcmp(child->Name(), name) == 0; child = child->NextSiblingElement()) {
      if (counts[part] == kMaxEntries) {
        bSound = false;
        break;
      }
      // An attribute that is missing or not an integer reads as 0, which fits the field; the order
      // test then decides.
      const long speed = child->IntAttribute("Velocity", 0);
      const long command = child->IntAttribute("Command", 0);
      bSound = SetEntry(table, counts[part]++, part == 0 ? kRaise : kLower, speed, command) && bSound;
    }
  }
  // Set only now, as the length is unknown until the lists end. IsSoundTable checks just this many
  // entries, which is enough once both lengths are known to be equal.
  table.SetCount(counts[1]);
  if (!bSound || counts[1] == 0 || counts[0] != counts[1] || !table.IsSoundTable()) {
    WriteTraceIfEnabled(ErrorTrace(), "Unable to parse valve calibration table");
    return 0;
  }
  table.UpdateMaxima();
  *this = table;
  return counts[1];
}

void CValveCalibrationData::WriteXml(tinyxml2::XMLElement& element) const {
  // New nodes must come from the element's own document, which owns their memory; tinyxml2 does
  // not link nodes of another document.
  tinyxml2::XMLDocument* document = element.GetDocument();
  for (int part = 0; part < 2; ++part)
    for (int i = 0; i < GetCount(); ++i) {
      const CValveCalibrationEntry& entry = part == 0 ? m_raise[i] : m_lower[i];
      tinyxml2::XMLElement* child = document->NewElement(part == 0 ? "Raise" : "Lower");
      child->SetAttribute("Velocity", int(entry.m_wSpeed));
      child->SetAttribute("Command", int(entry.m_bCommand));
      element.InsertEndChild(child);
    }
}

namespace {

constexpr const char kSectionHeader[] = "Valve Calibration Table (valve mask:";

}  // namespace

// The bytes 41 42 00 give "Serial#: AB (414200)". The hexadecimal part covers bytes after the zero
// too, so serials with the same visible text still differ when lines are compared.
std::string FormatSerialLine(const BYTE* bytes, size_t size) {
  if (!bytes || size == 0) return "Serial#:";
  char buffer[32];
  if (size == 4) {
    int32_t value = 0;
    std::memcpy(&value, bytes, 4);
    std::snprintf(buffer, sizeof buffer, "Serial#: %d", value);
    return buffer;
  }
  // The text stops at the first zero byte. A byte above 0x7F is a character of the module's 8-bit
  // code page (its value is the code point) and goes into the line, as every text here, in UTF-8.
  std::string line = "Serial#: ";
  for (size_t i = 0; i < size && bytes[i] != 0; ++i) {
    const BYTE b = bytes[i];
    if (b < 0x80) {
      line += static_cast<char>(b);
    } else {
      // Two UTF-8 bytes are enough for code points up to 0xFF: E9 becomes C3 A9.
      line += static_cast<char>(0xC0 | (b >> 6));
      line += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  line += " (";
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(buffer, sizeof buffer, "%02x", bytes[i]);
    line += buffer;
  }
  return line + ")";
}

// Seconds are not printed, so a time read back is the start of its minute.
std::string FormatTimeLine(time_t time) {
  std::tm local{};
  const bool bLocal = localtime_r(&time, &local) != nullptr;
  char line[96];
  std::snprintf(line, sizeof line, "Time: %d %d %d %02d:%02d", bLocal ? local.tm_year + 1900 : 0,
                bLocal ? local.tm_mon + 1 : 0, bLocal ? local.tm_mday : 0, bLocal ? local.tm_hour : -1,
                bLocal ? local.tm_min : -1);
  return line;
}

bool ParseValveCalibrationSectionHeader(const std::string& line, int* mask, int* version) {
  // The prefix is 36 characters, so the mask starts at 37, and after a one-digit mask the version
  // fills 49 to 51, as in "(valve mask: 4, version: 2.0)". The outputs stay untouched when the
  // prefix differs.
  if (line.compare(0, sizeof kSectionHeader - 1, kSectionHeader) != 0) return false;
  *mask = line.size() > 37 ? static_cast<int>(std::strtol(line.c_str() + 37, nullptr, 10)) : 0;
  const std::string text = line.size() >= 52 ? line.substr(49, 3) : std::string();
  *version = text == "1.0" ? 1 : (text == "2.0" ? 2 : 0);
  return true;
}

// Version 2.0 tells ReadTable to expect the time line written here. The serial line must come
// without a line end.
void WriteValveCalibrationSection(std::ostream& output, int mask, const std::string& serialLine, time_t time,
                                  const CValveCalibrationData& record) {
  char line[96];
  std::snprintf(line, sizeof line, "Valve Calibration Table (valve mask: %d, version: 2.0)\r\n", mask);
  output << line << serialLine << "\r\n" << FormatTimeLine(time) << "\r\n";
  record.WriteText(output);
}

// The line is consumed even when the serial differs, leaving the rest of that section unread in
// the stream.
int CheckSerialLine(std::istream& input, const std::string& expectedSerialLine, bool allowAnySerial) {
  std::string line;
  if (!ReadLine(input, &line)) return eValveSectionFailed;
  if (line != expectedSerialLine && !allowAnySerial) return eValveSectionOtherModule;
  return eValveSectionLoaded;
}

bool ReadTimeLine(std::istream& input, const std::string& path, time_t* time) {
  std::string line;
  if (!ReadLine(input, &line)) {
    WriteTraceIfEnabled(ErrorTrace(), "Controls | Failed to read time from file \"%s\"", path.c_str());
    return false;
  }
  if (line.rfind("Time: ", 0) != 0) {
    WriteTraceIfEnabled(ErrorTrace(), "Controls | Error parsing time from file \"%s\"", path.c_str());
    return false;
  }
  // Number by number: whatever follows the minute (a trailing blank) is not read.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  if (std::sscanf(line.c_str() + 6, "%d %d %d %d:%d", &year, &month, &day, &hour, &minute) != 5) return false;
  if (year == 1970 && month == 1 && day == 1 && hour == 0 && minute == 0) return false;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  // Lets mktime work out whether summer time applied on that date; 0 would shift summer times by
  // an hour.
  local.tm_isdst = -1;
  *time = std::mktime(&local);
  return true;
}

int ReadTable(std::istream& input, int version, const std::string& expectedSerialLine, bool allowAnySerial,
              const std::string& path, CValveCalibrationData* record, time_t* time) {
  // An unknown version is refused before any line is consumed.
  if (version == 0) return eValveSectionFailed;
  const int serial = CheckSerialLine(input, expectedSerialLine, allowAnySerial);
  if (serial != eValveSectionLoaded) return serial;
  time_t stamp = 0;
  // Version 1 has no time line, so its time is reported as 0.
  if (version >= 2 && !ReadTimeLine(input, path, &stamp)) return eValveSectionFailed;
  if (!record->ReadText(input, path)) return eValveSectionFailed;
  // Stored only after the table was taken, so record and time change together; a null time is
  // allowed.
  if (time) *time = stamp;
  return eValveSectionLoaded;
}
