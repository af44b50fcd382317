#pragma once
// Test support of the store-key migrations: old entries written below the settings root in their
// raw stored forms, and the key texts the migrations persist in the AppSettings keys.

#include <string>
#include <vector>

#include "host/win/WinTypes.h"

namespace migrationtest {

// section below the settings root, as the migrations name it ("\Machine\Controls") or without
// the leading backslash ("Machine\Controls"). A write that fails fails the test.
std::string SectionPath(const std::string& section);
void WriteBytes(const std::string& section, const std::string& entry, const std::vector<BYTE>& bytes);
void WriteByte(const std::string& section, const std::string& entry, BYTE value);
void WriteWord(const std::string& section, const std::string& entry, WORD value);
void WriteDword(const std::string& section, const std::string& entry, DWORD value);
// Consecutive IEEE doubles, little-endian: one for a double entry, three for a coordinate, any
// number for a list blob; `fillerBytes` bytes 0xAB after them make a blob of a size that holds
// no whole number of doubles.
void WriteDoubles(const std::string& section, const std::string& entry, const std::vector<double>& values,
                  size_t fillerBytes = 0);
void WriteDouble(const std::string& section, const std::string& entry, double value);
void WriteText(const std::string& section, const std::string& entry, const std::string& text);

// The text persisted for the key in the AppSettings key of its family; false when there is none.
bool ReadPersistedText(const std::string& keyName, std::string* text);
// Number of values in the AppSettings key of a family ("Machine", "Common" or "Operation").
size_t CountPersistedValues(const std::string& family);

}  // namespace migrationtest
