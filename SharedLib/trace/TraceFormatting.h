#pragma once
// Formatting helpers for trace texts.

#include <cstddef>
#include <string>

#include "host/win/WinTypes.h"

// "%d: " followed by the system's text for the error code, without a trailing line break.
std::string FormatSystemErrorText(DWORD error);

// One 76-character line per started group of 16 bytes: "\r\n", 8 blanks, "0x%04x    ", the bytes
// as upper-case hex pairs in 8 groups of two bytes each followed by a blank, then the bytes as
// characters (32 to 126 as they are, others "."); past the end of the data, blanks.
std::string FormatHexDump(const void* data, size_t length);

// Upper-case hex pairs separated by one blank ("0A FF 10"); empty for no bytes.
std::string FormatHexByteString(size_t length, const void* data);

// Copies at most 255 bytes of a text into a 256-byte buffer for "%s" in trace formats, without
// cutting a UTF-8 character, and terminates it. Returns the buffer.
char* CopyWideToNarrow(char* destination, const char* source);

// Whether an assertion location was recorded; nothing records one, so false with 0 and null.
bool GetRecordedAssertion(const char** sourceFile, LONG* line);
