#pragma once
// The calibration table of one blade valve: for each direction up to 32 entries of valve command
// against blade speed, slowest first, and the largest speed of each direction. The record is
// stored byte for byte (268 bytes, little-endian) as a timestamped registry blob per valve.
//
// Byte layout: 0 entry count (both directions), 1 reserved, 2 + 4i raise entry i (speed u16,
// command u8, reserved u8), 130 + 4i lower entry i, 258 reserved u16, 260 largest raise speed
// (float), 264 largest lower speed (float). The cleared record is all zero bytes. Records of
// earlier releases are the first 258 bytes of this layout, without the two largest speeds.

#include <bit>
#include <cstddef>
#include <ctime>
#include <iosfwd>
#include <string>
#include <utility>

#include "host/win/WinTypes.h"
#include "settings/RegistryBlob.h"

namespace tinyxml2 {
class XMLElement;
}

struct CValveCalibrationEntry {
  WORD m_wSpeed;  // mm/s at the valve's lever length, or 10000 x rad/s for an angular valve
  BYTE m_bCommand;
  BYTE m_bReserved;
};

struct CValveCalibrationData {
  static constexpr int kMaxEntries = 32;
  static constexpr size_t kSize = 268;
  static constexpr size_t kOlderSize = 258;  // the layout without the two largest speeds

  BYTE m_bCount;
  BYTE m_bReserved;
  CValveCalibrationEntry m_raise[kMaxEntries];
  CValveCalibrationEntry m_lower[kMaxEntries];
  WORD m_wReserved;
  float m_fMaxRaiseSpeed;
  float m_fMaxLowerSpeed;

  static constexpr int kRaise = 1;  // direction numbers of the accessors
  static constexpr int kLower = 2;
  static constexpr int kDriveRaise = 2;  // drive direction codes of CommandForDemand
  static constexpr int kDriveLower = 1;

  void Clear();
  // The count is held to kMaxEntries, so no accessor reads past the tables.
  void SetCount(int count);
  int GetCount() const { return m_bCount < kMaxEntries ? m_bCount : kMaxEntries; }
  // Writes nothing for another direction number or an index outside the tables.
  void SetCommand(int i, int direction, BYTE command);
  void SetSpeed(int i, int direction, WORD speed);
  // 0 for an index at or beyond the count, or another direction number.
  BYTE GetCommand(int i, int direction) const;
  WORD GetSpeed(int i, int direction) const;
  // A signed speed demand held between the direction's slowest and largest speed; 0 stays 0, and
  // a demand that is not finite gives 0.
  float ClampDemand(float demand) const;
  // (drive direction code, valve command) for a signed speed demand, interpolated between entries;
  // (kDriveLower, 0) for 0, an empty table or a demand that is not finite.
  std::pair<int, int> CommandForDemand(float demand) const;
  // The largest speed of each direction over entries 0 .. count-1 (0 when there are none).
  void UpdateMaxima();

  // A table read from a file or a preset is taken only whole and only when it is sound: at most
  // kMaxEntries entries, in each direction speeds and commands rising (each at least the one
  // before) and commands at most kMaxCommand. A refused table leaves the record as it was.
  static constexpr int kMaxCommand = 250;
  bool IsSoundTable() const;

  // The table block of a valve calibration file: "Entries: n", the raise and the lower entries
  // as "speed, command" lines, every line ending in CR LF. ReadText reads from the current line of
  // input (path names the file in the log lines) and takes the table with its largest speeds;
  // false, with an error line, when the block cannot be read or the table is refused.
  bool ReadText(std::istream& input, const std::string& path);
  void WriteText(std::ostream& output) const;
  // The table in a preset file: "Raise" children, then "Lower" children, each with integer
  // "Velocity" and "Command" attributes. ReadXml answers the count of entries taken: 0 when the
  // element has no child element, the lists are empty or differ in length, or the table is
  // refused (with the error line "Unable to parse valve calibration table").
  int ReadXml(const tinyxml2::XMLElement& element);
  // Appends the entries to element as ReadXml reads them.
  void WriteXml(tinyxml2::XMLElement& element) const;
};

static_assert(std::endian::native == std::endian::little, "the record is stored as it lies in memory");
static_assert(sizeof(CValveCalibrationData) == CValveCalibrationData::kSize);
static_assert(offsetof(CValveCalibrationData, m_raise) == 2);
static_assert(offsetof(CValveCalibrationData, m_lower) == 130);
static_assert(offsetof(CValveCalibrationData, m_wReserved) == 258);
static_assert(offsetof(CValveCalibrationData, m_fMaxRaiseSpeed) == 260);
static_assert(offsetof(CValveCalibrationData, m_fMaxLowerSpeed) == 264);

// The record from stored blob bytes: 268 bytes are taken as they are, 258 bytes (the older
// layout) are copied and gain their largest speeds; any other size gives the cleared record and
// false. The time stamp is passed through.
bool ConvertValveCalibrationBlob(const BYTE* bytes, size_t size, LONG timestamp, CValveCalibrationData* record,
                                 LONG* timestampOut);
// The 268 record bytes with the time stamp.
CRegistryTimestampedBlob MakeValveCalibrationBlob(const CValveCalibrationData& record, LONG timestamp);

// A section of a valve calibration file: a header line naming the valve by its mask (4 left,
// 1 right, 2 auxiliary) and the section's version, the serial line of the valve module, the
// calibration time and the table block. A file holds one section per calibrated valve.
enum EValveCalibrationSectionResult {
  eValveSectionLoaded = 1,
  eValveSectionFailed = 3,
  eValveSectionOtherModule = 4,  // written for another valve module
};

// The serial line of a valve module's serial blob: "Serial#:" for an empty blob, "Serial#: %d"
// for a 4-byte one, else the bytes as text (up to the first zero byte; a byte above 0x7F in
// UTF-8) and as lowercase hexadecimal: "Serial#: %s (%s)".
std::string FormatSerialLine(const BYTE* bytes, size_t size);
// "Time: %d %d %d %02d:%02d" in local time (year, month, day, hour, minute); "Time: 0 0 0 -1:-1"
// when the time does not convert.
std::string FormatTimeLine(time_t time);
// True when line is a section header; the mask and the version (1, 2, or 0 for any other).
bool ParseValveCalibrationSectionHeader(const std::string& line, int* mask, int* version);
// The whole section, every line ending in CR LF; the time is printed in local time.
void WriteValveCalibrationSection(std::ostream& output, int mask, const std::string& serialLine, time_t time,
                                  const CValveCalibrationData& record);
// Reads the next line as the serial line: eValveSectionLoaded when it equals expectedSerialLine
// or any serial is allowed, eValveSectionOtherModule when it differs, eValveSectionFailed when
// there is none.
int CheckSerialLine(std::istream& input, const std::string& expectedSerialLine, bool allowAnySerial);
// Reads the next line as the time line: year, month, day, hour and minute, read number by number
// (what follows the minute is not read). False, with an error line when the line is missing or
// does not start with "Time: ", also for 1970-01-01 00:00; time is set only on success.
bool ReadTimeLine(std::istream& input, const std::string& path, time_t* time);
// Reads on from the line after a section header of the given version: the serial line
// (CheckSerialLine), for version 2 the time line (ReadTimeLine), then the table block. The
// record (and the time) change only when the result is eValveSectionLoaded.
int ReadTable(std::istream& input, int version, const std::string& expectedSerialLine, bool allowAnySerial,
              const std::string& path, CValveCalibrationData* record, time_t* time);
