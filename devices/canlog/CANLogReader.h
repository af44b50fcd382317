#pragma once
// Reads CAN log files back for the playback. Four layouts are taken: binary "CANLOGV1.<n>"
// files, the "Input Logger file v1.<n>" text layout (lines in the ASC style), and two layouts
// without a header (fixed 18-byte records, or variable records like version 1). A malformed file
// or a truncated record ends the reading with a clear line (GetError); the records read before it
// stay read.

#include <cstdint>
#include <string>
#include <vector>

struct CCANLogRecord {
  bool transmitted = false;
  bool identified = false;
  uint32_t time = 0;  // ms
  uint32_t identifier = 0;
  uint8_t length = 0;
  uint8_t data[8] = {};
  uint8_t channel = 0;
};

// Writes records in the text layout ("Input Logger file v1.0" and one ASC-style line per record:
// seconds, channel 1, identifier in hexadecimal with "x", Rx or Tx, d, length, data bytes), which
// ASC readers elsewhere also take. False (with the cause logged) when the file cannot be written.
bool WriteCANTextLog(const std::string& path, const std::vector<CCANLogRecord>& records);

enum class ECANLogLayout { None, Binary, Text, Fixed18, Variable };

class CCANLogReader {
 public:
  // Reads the file and decides its layout; false (with GetError) when it cannot be read.
  bool Open(const std::string& path);
  // The same over bytes already in memory.
  void OpenBytes(std::vector<uint8_t> bytes);
  // False at the end of the file, and where a record is truncated or the header is malformed
  // (then GetError says so).
  bool ReadRecord(CCANLogRecord& record);

  ECANLogLayout GetLayout() const { return m_layout; }
  const std::string& GetError() const { return m_strError; }

  // One text line in the layout's pattern; false for a line that is not a record.
  static bool ParseTextLine(const char* line, CCANLogRecord& record);

 private:
  void Detect();
  bool ReadBinary(CCANLogRecord& record);
  bool ReadText(CCANLogRecord& record);
  void Fail(const std::string& text);

  std::string m_strPath;
  std::vector<uint8_t> m_bytes;
  size_t m_nOffset = 0;
  ECANLogLayout m_layout = ECANLogLayout::None;
  std::string m_strError;
};
