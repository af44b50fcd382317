#pragma once
// Reads a firmware image from a Motorola S-record text file one data record at a time, checking
// every field and the checksum. Only S3 records (32-bit addresses) carry data; every other record
// type is passed over. The file is streamed through a 4096-byte buffer. A malformed record or a
// read failure ends the reading for good (m_bError); the end of the file sets m_bEndOfFile.

#include <cstdint>
#include <memory>
#include <string>

#include "SharedLib/bus/StorageCardActivity.h"
#include "host/win/WinTypes.h"

struct SRecord {
  static constexpr unsigned kMaxData = 128;
  uint8_t count = 0;  // the byte count field: address, data and checksum bytes
  uint32_t address = 0;
  uint8_t data[kMaxData] = {};  // count - 5 bytes are valid
  uint8_t checksum = 0;

  unsigned DataLength() const { return count >= 5 ? count - 5u : 0u; }
  // The characters of the record's line without its line end.
  unsigned LineLength() const { return 2u * count + 4u; }
};

class CUpgradeFirmwareFileReader {
 public:
  static constexpr unsigned kBufferSize = 4096;
  // The longest line a record can have: count 255. A record of 128 data bytes, the most the upgrade
  // takes, has a line of 270 characters, so lines are read to this length and not cut shorter.
  static constexpr unsigned kMaxLineLength = 2 * 255 + 4;

  CUpgradeFirmwareFileReader() = default;
  virtual ~CUpgradeFirmwareFileReader();
  CUpgradeFirmwareFileReader(const CUpgradeFirmwareFileReader&) = delete;
  CUpgradeFirmwareFileReader& operator=(const CUpgradeFirmwareFileReader&) = delete;

  // Opens the file for reading (others may read it but not write it). False when it cannot be
  // opened, or when it is empty (then closed again, with m_bEndOfFile set). The firmware upgrade's
  // card activity is announced from the opening until the closing, on the thread that does them.
  bool Open(const std::string& path);
  void Close();
  // The next S3 record with at most maxDataBytes data bytes (no more than 128 are ever taken).
  // False at the end of the file or on a fault; m_bError tells which.
  bool ReadRecord(SRecord& record, unsigned maxDataBytes);

  DWORD GetFileLength() const { return m_dwFileLength; }

  bool m_bEndOfFile = false;
  bool m_bError = false;

 private:
  // One line without its end ("\n" or "\r\n"); longer lines are cut at kMaxLineLength + 1
  // characters, the rest skipped. False when nothing could be read.
  bool ReadLine(std::string& line);
  bool FillBuffer();
  bool Fail(const char* format, ...);

  HANDLE m_hFile = nullptr;
  std::unique_ptr<CStorageCardActivity> m_pReading;  // while the file is open
  DWORD m_dwFileLength = 0;
  DWORD m_dwPosition = 0;  // bytes consumed from the file
  char m_buffer[kBufferSize];
  DWORD m_dwBufferUsed = 0;
  DWORD m_dwBufferRead = 0;
  std::string m_line;
};
