/*
 * Turns a scratchpad into its text file and walks its records by kind. Write collects the heading
 * lines and what GetLines returns for each record, then adds the line ends and sends the lines one
 * by one, so a record knows nothing of files. Append sets the order that both Write and the
 * finders follow.
 */
#include "devices/totalstation/ScratchPad.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "SharedLib/file/FileCE.h"

namespace {

constexpr double kUnitsPerTurn = 4000000.0;

// The buffer has room for the longest shortest-form double (about 24 characters), so the error
// code is not read. The text does not depend on the locale: 1.0 becomes "1".
std::string Number(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The argument's type picks the overload. An int would match double and long equally well and not
// compile, hence the cast of the window number.
std::string Line(const char* name, const std::string& value) { return std::string(name) + "=" + value; }
std::string Line(const char* name, double value) { return Line(name, Number(value)); }
std::string Line(const char* name, long value) { return Line(name, std::to_string(value)); }

}  // namespace

// Truncates toward zero for both signs: 1 radian is 636619.77 units and gives 636619, -1 radian
// gives -636619. Angles are not wrapped to one turn.
long RadiansToScratchPadUnits(double radians) {
  return static_cast<long>(std::trunc(radians * kUnitsPerTurn / (2.0 * std::numbers::pi)));
}

std::vector<std::string> CScratchPad::CInstrumentPoint::GetLines() const {
  return {"[Instrument Point]",
          Line("Name", m_strName),
          Line("Northing", m_dNorthing),
          Line("Easting", m_dEasting),
          Line("Elevation", m_dElevation),
          Line("Inst. Height", m_dInstrumentHeight),
          Line("Angle Correction", m_dAngleCorrection)};
}

std::vector<std::string> CScratchPad::CReferencePoint::GetLines() const {
  return {"[Reference Point]",
          Line("Name", m_strName),
          Line("Northing", m_dNorthing),
          Line("Easting", m_dEasting),
          Line("Elevation", m_dElevation),
          Line("Horz. Angle", m_lHorizontalAngle),
          Line("Vert. Angle", m_lVerticalAngle),
          Line("Slope Distance", m_lSlopeDistance)};
}

std::vector<std::string> CScratchPad::CEnvironmental::GetLines() const {
  return {"[Environmental]", Line("PPM", m_dPpm), Line("Horizontal Scale", m_dHorizontalScale),
          Line("Temperature", m_dTemperature), Line("Pressure", m_dPressure)};
}

std::vector<std::string> CScratchPad::CSearchWindow::GetLines() const {
  return {"[Search Window]",     Line("Top", m_lTop),     Line("Bottom", m_lBottom),
          Line("Left", m_lLeft), Line("Right", m_lRight), Line("Window Number", static_cast<long>(m_nWindowNumber))};
}

CScratchPad::CScratchPad(std::string id, int major, int minor, int build, const SYSTEMTIME& time)
    : m_strId(std::move(id)), m_nMajor(major), m_nMinor(minor), m_nBuild(build), m_time(time) {}

void CScratchPad::Append(std::shared_ptr<const CRecordBase> record) {
  // Null is dropped here because Write calls GetLines on the list's entries without a check.
  if (record) m_records.push_back(std::move(record));
}

bool CScratchPad::Write(CFileCE& file) const {
  char version[48], date[16], time[16];
  std::snprintf(version, sizeof version, "%d.%d.%d", m_nMajor, m_nMinor, m_nBuild);
  // The remainders cap the digits, so the text fits its 16 bytes whatever the time holds.
  std::snprintf(date, sizeof date, "%04u-%02u-%02u", m_time.wYear % 10000u, m_time.wMonth % 100u, m_time.wDay % 100u);
  std::snprintf(time, sizeof time, "%02u:%02u:%02u", m_time.wHour % 100u, m_time.wMinute % 100u, m_time.wSecond % 100u);
  std::vector<std::string> lines = {Line("ScratchPad ID", m_strId), Line("Version", version), Line("Date", date),
                                    Line("Time", time)};
  for (const auto& record : m_records)
    for (std::string& line : record->GetLines()) lines.push_back(std::move(line));
  for (std::string& line : lines) {
    line += "\r\n";
    // The first failed write ends the output; lines already written stay in the file.
    if (!file.Write(line.data(), static_cast<UINT>(line.size()))) return false;
  }
  return true;
}

namespace {

// The next record after `*record` (from the start when null) whose accessor answers.
template <class T, class Accessor>
bool FindNextOfKind(const std::vector<std::shared_ptr<const CScratchPad::CRecordBase>>& records, const T** record,
                    Accessor accessor) {
  // Take records A, x, B with x of another kind. Null starts with passed set and gives A; A sets
  // it on reaching A and gives B; B finds nothing more and ends with false and null. A record that
  // is not in the list ends the same way.
  bool passed = *record == nullptr;
  for (const auto& candidate : records) {
    const T* typed = candidate ? (candidate.get()->*accessor)() : nullptr;
    if (!typed) continue;
    if (passed) {
      *record = typed;
      return true;
    }
    if (typed == *record) passed = true;
  }
  *record = nullptr;
  return false;
}

}  // namespace

bool CScratchPad::FindNextEnvironmental(const CEnvironmental** record) const {
  return FindNextOfKind(m_records, record, &CRecordBase::AsEnvironmental);
}
bool CScratchPad::FindNextHexDual3DBodyMeasureUp(const CHexDual3DBodyMeasureUp** record) const {
  return FindNextOfKind(m_records, record, &CRecordBase::AsHexDual3DBodyMeasureUp);
}
bool CScratchPad::FindNextHexSingle3DBodyMeasureUp(const CHexSingle3DBodyMeasureUp** record) const {
  return FindNextOfKind(m_records, record, &CRecordBase::AsHexSingle3DBodyMeasureUp);
}
bool CScratchPad::FindNextHex2DBodyMeasureUp(const CHex2DBodyMeasureUp** record) const {
  return FindNextOfKind(m_records, record, &CRecordBase::AsHex2DBodyMeasureUp);
}
bool CScratchPad::FindNextHexArmMeasureUp(const CHexArmMeasureUp** record) const {
  return FindNextOfKind(m_records, record, &CRecordBase::AsHexArmMeasureUp);
}
