#pragma once
// Miscellaneous text, number, time and unit helpers shared by the whole program: locale-free
// number parsing, byte-buffer dumps for the device logs, the escaping of texts in screen
// descriptions, time stamps and the GPS week, distance and slope unit descriptors and
// conversions, heading comparison, a signed power and the standard CRC-32.

#include <cstddef>
#include <string>
#include <vector>

#include "host/win/WinTypes.h"
#include "host/user/WinUser.h"

// ---- Numbers from text -------------------------------------------------------------------------

// Independent of the locale: white space, a sign, up to 18 significant integer digits (more
// only scale), up to 18 fraction digits, an optional exponent (D, E, d or e with at least one
// digit). *end (when given) points after the last character used, or at the text when it holds
// no digit (result 0).
double ParseDouble(const char* text, const char** end = nullptr);
// White space, a sign, decimal digits; no overflow check.
int ParseInt(const char* text, const char** end = nullptr);
// Leading spaces, then hexadecimal digits in either case.
DWORD ParseHex(const char* text, const char** end = nullptr);
// The C library's conversion, or 1e308 when nothing was converted.
double StringToDoubleOrInvalid(const char* text);
// ParseDouble of the text, or 1e308 when it holds no number; rounded half away from zero to
// `decimals` places unless decimals is 1e308.
double StringToDouble(const std::string& text, double decimals);
// sign(base) x |base|^exponent; 1 for exponent 0, 0 for base 0.
double SignedPower(double base, double exponent);

// ---- Text ---------------------------------------------------------------------------------------

// Splits at every separator; empty fields only with keepEmpty (a trailing separator then gives a
// last empty field). Returns the number of parts.
size_t SplitString(const std::string& text, char separator, std::vector<std::string>* parts, bool keepEmpty);
// Only A..Z and 0..9, in order.
std::string KeepLettersAndDigits(const std::string& text);
// Quoted, with line feed as \n, tab as \t, a quote as \" and characters of code 256 and more as
// \x<decimal>#. The text is UTF-16, as in the screen descriptions.
std::u16string EscapeForDescription(const std::u16string& text);
std::u16string UnescapeDescription(const std::u16string& text);
std::string IntToString(int value);
// The text with its placeholders %1, %2 and %3 replaced by the arguments ("%%" stays "%").
std::string FormatString1(const std::string& text, const std::string& a1);
std::string FormatString2(const std::string& text, const std::string& a1, const std::string& a2);
std::string FormatString3(const std::string& text, const std::string& a1, const std::string& a2,
                          const std::string& a3);
// A text with the system's message placeholders filled: %1 to %99 take the arguments in order
// (a "!format!" after the number is accepted and ignored: the arguments are texts already), %n is
// a line break, %0 ends the message, %%, %! and %. stand for their character. A placeholder
// without an argument stays as it is.
std::string FormatSystemMessage(const std::string& text, const std::vector<std::string>& arguments);
// The same for the string resource `id`.
std::string FormatMessageFromResource(UINT id, const std::vector<std::string>& arguments);
// The system message box with the program's fonts and texts: for the one box, a hook on the
// calling thread gives the box and each of its child windows font slot 40 and the Yes and No
// buttons the texts of string resources 20082 and 20083, then removes itself. The button
// pressed, as MessageBox returns it.
int MessageBoxWithFont(HWND owner, const char* text, const char* caption, UINT style);
// Bytes of memory the process can still get: the available physical memory, bounded by the
// memory limits of its cgroups and by its address-space limit (GlobalMemoryStatusEx).
ULONGLONG GetAvailableVirtualMemory();
// Copy until the end of the text or `size` characters (size - 1 with terminate, which then
// writes a terminating zero); size 0 means no limit. A 16-bit character becomes its low byte.
// Returns the characters copied.
size_t CopyNarrowToWideBuffer(const char* text, char16_t* buffer, size_t size, bool terminate);
size_t CopyWideToNarrowBuffer(const char16_t* text, char* buffer, size_t size, bool terminate);

// ---- Byte buffers -------------------------------------------------------------------------------

// "[01 ff]"; "N/A" without a buffer.
std::string FormatHexBytes(const BYTE* data, size_t length);
// "<..ab.>" with "." for bytes that are not printable.
std::string FormatPrintableBytes(const BYTE* data, size_t length);
std::string FormatBytesHexAndText(const BYTE* data, size_t length);

// ---- Time ---------------------------------------------------------------------------------------

// The current UTC time as "YYYYMMDD_HHMMSS".
std::string GetUtcTimestampString();
// The current UTC time as "18Dec 21:15:49.153".
std::string FormatLogTimestamp();
// Whole weeks since 1980-01-06 00:00:00 UTC and the milliseconds into the week (no leap
// seconds); week 1000 and 0 ms when the time cannot be converted.
void GetGpsWeekAndMilliseconds(WORD* week, DWORD* milliseconds);
void GetGpsWeekAndMillisecondsAt(const SYSTEMTIME& utc, WORD* week, DWORD* milliseconds);

// ---- Units and angles ---------------------------------------------------------------------------

enum EDistanceUnits : int {
  eUsSurveyFeet = 0,
  eMetres = 1,
  eInternationalFeet = 2,
  eCentimetres = 3,
  eTenthsOfFeet = 4,
  eInches = 5,
};

struct CDistanceUnitsDescriptor {
  int m_nKind = -1;
  bool m_bImperial = false;
  double m_dFactor = 1;  // display units per metre
  std::string m_strLabel;
  int m_nDecimals = 0;
  double m_dStep = 0;  // increment of edit fields
};
// Kinds outside the table leave the descriptor as it was.
void MakeDistanceUnitsDescriptor(int kind, bool precision, CDistanceUnitsDescriptor* descriptor);
// 1e308 passes through; metres and unknown kinds are unchanged.
double ConvertDistanceToMetres(double value, int kind);

struct CSlopeUnitsDescriptor {
  int m_nKind = -1;
  std::string m_strLabel;
  int m_nDecimals = 0;
  int m_nExtra = 0;
  double m_dFactor = 0;
};
void MakeSlopeUnitsDescriptor(int kind, bool precision, int extra, CSlopeUnitsDescriptor* descriptor);

// Angles (radians) to slope display values and back: ratio (kinds 0 and 5), percent (1, 2),
// degrees (3). 1e308 passes through and is the answer for other kinds.
class CSlopeValueScaler {
 public:
  CSlopeValueScaler(int kind, bool invertSign);
  double AngleToSlope(double angle) const;
  double SlopeToAngle(double value) const;

 private:
  int m_nKind;
  bool m_bInvertSign;
  double m_dFactor;
};

// True when the second heading points more than a quarter turn away from the first (radians);
// false when either is 1e308.
bool IsHeadingReversed(double first, double second);

// The standard CRC-32 (as zlib computes it).
DWORD Crc32(const BYTE* data, size_t length);
