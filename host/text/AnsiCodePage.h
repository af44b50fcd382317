#pragma once
// The system's ANSI code page, Windows-1252, and conversions between it and the program's UTF-8
// texts: text files written by the system's line writer and read by its line reader hold it.
// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which the code page leaves unassigned, stand for the
// control characters of the same number, as the platform's conversion maps them; a character
// the code page cannot hold becomes '?'.

#include <string>
#include <string_view>

namespace host {

constexpr unsigned kSystemAnsiCodePage = 1252;

std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace host
