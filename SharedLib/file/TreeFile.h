#pragma once
// Configuration files of registry trees: a header line of UTF-16LE text ended by a zero
// character, then the trees, each a key record:
//   key:   0x0101, name (UTF-16LE with its zero), the sub-key records, the value records, 0xFFFF
//   value: 0x0202, name (UTF-16LE with its zero), type (32 bits), size (32 bits), data
// little-endian, every marker at an even offset of the tree part (a 0xFE byte pads a field that
// ends at an odd offset). The header holds at most 1024 characters, the tree part at most
// 262144 bytes.

#include <string>
#include <vector>

#include "host/win/WinTypes.h"

class CFileCE;

constexpr size_t kTreeFileMaxHeaderChars = 1024;
constexpr size_t kTreeFileMaxTreeBytes = 262144;

// One tree to write: a key path below HKEY_CURRENT_USER and the name the file gives it.
struct CTreeFileKey {
  std::string m_strKeyPath;
  std::string m_strName;
};

// Writes the header and the trees to the open file. False, with a log line, when the header is
// too long, the trees do not fit (or hold a name over 255 characters or data over 65536 bytes),
// a key cannot be read, or a write fails.
bool WriteTreeFile(CFileCE* file, const std::string& header, const std::vector<CTreeFileKey>& keys);

// Reads the header line from the file's start: characters up to the first zero, at most 1025.
bool ReadTreeFileHeader(HANDLE file, std::string* header);

// Restores the tree named treeName (matched exactly) at targetKeyPath below HKEY_CURRENT_USER.
// The file's trees are parsed whole before anything is written, so a damaged or truncated file
// writes nothing. False when the tree is not in the file, the file is damaged, or a write fails.
bool ReadTreeFromFile(HANDLE file, const std::string& targetKeyPath, const std::string& treeName);
