#pragma once
// Building old settings trees and reading them back in the upgrade tests. Section paths are
// relative to the settings root, as in the upgrade steps.

#include <map>
#include <string>
#include <vector>

#include "SharedLib/numeric/Coord.h"
#include "host/win/WinTypes.h"
#include "settings/testing/SettingsTestSupport.h"

namespace upgradetest {

// The sections the upgrade tests build old trees in.
inline constexpr char kMachine[] = "Machine";
inline constexpr char kDimensions[] = "Machine\\Dimensions";
inline constexpr char kApplication[] = "Machine\\Application";
inline constexpr char kControls[] = "Machine\\Controls";
inline constexpr char kGPS[] = "Machine\\GPS";

// The local time of midnight at the start of that day, as a 32-bit time stamp.
LONG LocalMidnight(int day, int month, int year);

void PutRaw(const std::string& section, const std::string& name, DWORD type, const std::vector<BYTE>& data);
void PutByte(const std::string& section, const std::string& name, BYTE value);
void PutDouble(const std::string& section, const std::string& name, double value);
void PutCoord(const std::string& section, const std::string& name, const C3DCoord& value);
void PutText(const std::string& section, const std::string& name, const std::string& text);
void PutVersion(DWORD version);

// The stored bytes; empty when the value is missing. type is set to 0 then.
std::vector<BYTE> GetRaw(const std::string& section, const std::string& name, DWORD* type = nullptr);
bool Has(const std::string& section, const std::string& name);
// -1 when missing or not 1 byte long.
int GetByte(const std::string& section, const std::string& name);
// NaN when missing or not 8 bytes long.
double GetDouble(const std::string& section, const std::string& name);
bool GetCoord(const std::string& section, const std::string& name, C3DCoord* value);
// Fails the test unless the coordinate is stored and equals `expected`.
void ExpectCoord(const std::string& section, const std::string& name, const C3DCoord& expected);
std::string GetText(const std::string& section, const std::string& name);

// Every value below the settings root, "path\name" to type and data, for comparing trees.
using TreeSnapshot = std::map<std::string, std::pair<DWORD, std::vector<BYTE>>>;
TreeSnapshot SnapshotSettings();

}  // namespace upgradetest
