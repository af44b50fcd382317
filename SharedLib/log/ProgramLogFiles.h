#pragma once
// File helpers of the program log: folder enumeration, file names and appending one log to
// another. Paths are Windows paths (host/file/Path.h); patterns match ignoring case.

#include <functional>
#include <string>

#include "host/win/WinTypes.h"

// Calls `visit` with the full path (folder, "\", name as on disk) and size of every file of the
// folder matching the pattern, in name order; stops early when `visit` returns true.
void ForEachMatchingFile(const std::string& folder, const std::string& pattern,
                         const std::function<bool(const std::string& path, ULONGLONG size)>& visit);

// The name without the characters a file name cannot hold: < > : " / \ | * ?
std::string CleanFileName(const std::string& name);

// "<PREFIX>_<serial>_<yyyymmddhhmmss>.txt", the prefix in capitals, cleaned as a file name.
std::string BuildLogFileName(const std::string& prefix, const std::string& serial, const SYSTEMTIME& utc);

// Appends the source file's contents to the destination file. Failures are logged
// "FileAppend(): Couldn't open file %s. Error: %d" and the like; false then.
bool AppendFileSafely(const std::string& source, const std::string& destination);

// Case-insensitive (ASCII) three-way comparison.
int CompareIgnoreCase(const std::string& a, const std::string& b);
