/*
 * Parses numbers, splits and escapes strings, fills placeholders in message texts, formats bytes
 * and times, converts distances and slopes, and computes a CRC. The functions keep no state
 * between calls except for the message box pair, where MessageBoxWithFont and its hook share a
 * hook handle through a thread-local variable. kNoValue marks a missing number: the StringToDouble
 * functions return it for text that does not parse, and the unit converters hand it on instead of
 * computing with it. For distances and slopes a kind number picks the row or case that decides the
 * conversion.
 */
#include "SharedLib/units/Utilities.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <type_traits>

#include "SharedLib/bitmap/Fonts.h"
#include "SharedLib/numeric/Numeric.h"
#include "SharedLib/platform/ResourceString.h"
#include "host/dialog/DialogManager.h"
#include "host/kernel/Memory.h"
#include "host/kernel/Thread.h"
#include "host/kernel/Tick.h"

namespace {

// Plain comparisons do not depend on the locale and also accept a negative char, for which the
// library's isspace is undefined.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The two feet differ by about two parts in a million: 100000 m is 328083.333 of the first and
// 328083.990 of the second, so they are not interchangeable.
constexpr double kUsSurveyFeetPerMetre = 3.28083333333;
constexpr double kFeetPerMetre = 3.28083989501;
// A FILETIME counts steps of 100 ns, so 10000 of them make a millisecond.
constexpr ULONGLONG kTicksPerMs = 10000;
constexpr ULONGLONG kMsPerWeek = 7ull * 24 * 3600 * 1000;

}  // namespace

// Reads the longest number at the start of the text, after white space, and sets end behind it.
// The end is first set to the start of the text, so a caller tells "no number" from a real 0 by
// end == text. Null text gives 0.
double ParseDouble(const char* text, const char** end) {
  const char* p = text;
  if (end) *end = text;
  if (!p) return 0;
  while (IsSpace(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;

  bool anyDigit = false;
  DWORD first = 0, second = 0;
  int secondDigits = 0, extraDigits = 0;
  for (; IsDigit(*p); ++p) {
    anyDigit = true;
    const DWORD d = static_cast<DWORD>(*p - '0');
    // Nine decimal digits fit in a DWORD, so first takes the leading nine and second the next
    // nine. "1234567890123" gives first 123456789, second 123 and secondDigits 4, hence 123456789
    // * 10^4 + 123.
    if (first < 100000000) {
      first = first * 10 + d;
    } else if (second < 100000000) {
      second = second * 10 + d;
      ++secondDigits;
    } else {
      // Digits after these eighteen are only counted: they keep the magnitude right but their
      // values are dropped.
      ++extraDigits;
    }
  }
  double value = static_cast<double>(first) * std::pow(10.0, secondDigits) + second;
  if (extraDigits) value *= std::pow(10.0, extraDigits);

  if (*p == '.') {
    ++p;
    DWORD part = 0;
    int count = 0;
    // The fraction is also read in two groups of nine digits, the second scaled by a further 1e9;
    // later digits are skipped so that end still lands behind the whole number.
    for (; IsDigit(*p) && count < 9; ++p, ++count) part = part * 10 + static_cast<DWORD>(*p - '0');
    if (count) {
      anyDigit = true;
      value += part / std::pow(10.0, count);
      part = 0;
      int more = 0;
      for (; IsDigit(*p) && more < 9; ++p, ++more) part = part * 10 + static_cast<DWORD>(*p - '0');
      if (more) value += part / 1e9 / std::pow(10.0, more);
      while (IsDigit(*p)) ++p;
    }
  }
  // A lone sign or point is no number; end still points at the start of the text.
  if (!anyDigit) return 0;
  if (negative) value = -value;

  if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
    const char* q = p + 1;
    const bool negativeExponent = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    // The exponent letter is consumed only if a digit follows, so "5em" gives 5 with end at the
    // "e". A "d" is accepted in place of the "e".
    if (IsDigit(*q)) {
      int exponent = 0;
      // The cap stops the exponent from overflowing an int while the remaining digits are still
      // consumed.
      for (; IsDigit(*q); ++q)
        if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
      value *= std::pow(10.0, negativeExponent ? -exponent : exponent);
      p = q;
    }
  }
  if (end) *end = p;
  return value;
}

// Takes the same white space, sign and end convention as ParseDouble, but stops at the first
// character that is not a digit: "12.7" gives 12 with end at the point.
int ParseInt(const char* text, const char** end) {
  const char* p = text;
  if (end) *end = text;
  if (!p) return 0;
  while (IsSpace(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (!IsDigit(*p)) return 0;
  // Unsigned arithmetic wraps instead of overflowing, so too long a number gives a wrapped value,
  // not an error, and "-2147483648" comes out exactly.
  unsigned value = 0;
  for (; IsDigit(*p); ++p) value = value * 10 + static_cast<unsigned>(*p - '0');
  if (end) *end = p;
  return static_cast<int>(negative ? 0u - value : value);
}

// Skips blanks only, not tabs, and knows no prefix: "0x1F" gives 0 with end at the "x". Beyond
// eight digits the leading ones are shifted out, so the last eight remain.
DWORD ParseHex(const char* text, const char** end) {
  const char* p = text;
  if (end) *end = text;
  if (!p) return 0;
  while (*p == ' ') ++p;
  DWORD value = 0;
  bool any = false;
  for (;; ++p) {
    int d;
    if (IsDigit(*p)) {
      d = *p - '0';
    } else if (*p >= 'a' && *p <= 'f') {
      d = *p - 'a' + 10;
    } else if (*p >= 'A' && *p <= 'F') {
      d = *p - 'A' + 10;
    } else {
      break;
    }
    value = (value << 4) | static_cast<DWORD>(d);
    any = true;
  }
  if (any && end) *end = p;
  return value;
}

// Unlike StringToDouble this uses strtod, which follows the C locale's decimal point and also
// accepts forms such as "inf" and hexadecimal.
double StringToDoubleOrInvalid(const char* text) {
  if (!text) return kNoValue;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return end == text ? kNoValue : value;
}

double StringToDouble(const std::string& text, double decimals) {
  const char* end = nullptr;
  const double value = ParseDouble(text.c_str(), &end);
  if (end == text.c_str()) return kNoValue;
  // Passing kNoValue as the number of decimals means no rounding.
  return decimals == kNoValue ? value : RoundToDecimalPlaces(value, decimals);
}

// Raises the magnitude of the base and puts its sign back, so -8 to the power 1/3 is about -2, and
// -2 to the power 2 is -4. The zero tests come first because log(0) is not finite; a zero exponent
// wins, so 0 to the power 0 is 1.
double SignedPower(double base, double exponent) {
  if (exponent == 0) return 1;
  if (base == 0) return 0;
  const double magnitude = std::exp(exponent * std::log(std::fabs(base)));
  return base < 0 ? -magnitude : magnitude;
}

// "a,,b," split at the comma gives "a", "", "b", "" with keepEmpty and "a", "b" without. Empty
// text gives no parts in either case. Earlier contents of parts are discarded.
size_t SplitString(const std::string& text, char separator, std::vector<std::string>* parts, bool keepEmpty) {
  parts->clear();
  std::string field;
  for (char c : text) {
    if (c != separator) {
      field += c;
      continue;
    }
    if (keepEmpty || !field.empty()) parts->push_back(field);
    field.clear();
  }
  // The loop stores a field only when it meets a separator, so the last one is stored here; a
  // trailing separator counts as being followed by one more empty field.
  if (!field.empty() || (keepEmpty && !text.empty() && text.back() == separator)) parts->push_back(field);
  return parts->size();
}

// Only A to Z and 0 to 9 pass; lower-case letters are dropped as well.
std::string KeepLettersAndDigits(const std::string& text) {
  std::string kept;
  for (char c : text)
    if ((c >= 'A' && c <= 'Z') || IsDigit(c)) kept += c;
  return kept;
}

// Wraps the text in quotes and writes characters from 256 up as a backslash, an x, the code in
// decimal and a "#": code 937 becomes \x937#. The "#" ends the number, so that a digit following
// in the text is not taken into it. UnescapeDescription reads this form.
std::u16string EscapeForDescription(const std::u16string& text) {
  std::u16string out = u"\"";
  for (char16_t c : text) {
    if (c >= 256) {
      out += u"\\x";
      for (char digit : std::to_string(static_cast<unsigned>(c))) out += static_cast<char16_t>(digit);
      out += u'#';
    } else if (c == u'\n') {
      out += u"\\n";
    } else if (c == u'\t') {
      out += u"\\t";
    } else if (c == u'"') {
      out += u"\\\"";
    } else {
      out += c;
    }
  }
  return out + u"\"";
}

std::u16string UnescapeDescription(const std::u16string& text) {
  // The first and last characters are dropped as the quotes without being looked at; text shorter
  // than two characters gives an empty result.
  std::u16string inner = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::u16string();
  std::u16string plain;
  for (size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == u'\\' && i + 1 < inner.size()) {
      const char16_t next = inner[i + 1];
      if (next == u'n' || next == u't' || next == u'"') {
        plain += next == u'n' ? u'\n' : next == u't' ? u'\t' : u'"';
        ++i;
        continue;
      }
    }
    plain += inner[i];
  }
  // The second pass decodes the numbered characters, working on the result of the first.
  std::u16string out;
  for (size_t i = 0; i < plain.size();) {
    if (plain[i] == u'\\' && i + 1 < plain.size() && plain[i + 1] == u'x') {
      const size_t hash = plain.find(u'#', i + 2);
      if (hash == std::u16string::npos) {
        out += plain.substr(i);  // undecodable: the rest stays as it is
        break;
      }
      // Backslashes are not escaped: a backslash and an x that are not followed by digits and
      // the "#" belong to the text.
      const bool digits = hash > i + 2 && std::all_of(plain.begin() + static_cast<std::ptrdiff_t>(i + 2),
                                                      plain.begin() + static_cast<std::ptrdiff_t>(hash),
                                                      [](char16_t c) { return c >= u'0' && c <= u'9'; });
      if (!digits) {
        // Only the backslash and the x are copied, so the text after them is still searched for
        // codes.
        out += plain.substr(i, 2);
        i += 2;
        continue;
      }
      unsigned code = 0;
      for (size_t j = i + 2; j < hash; ++j) code = code * 10 + static_cast<unsigned>(plain[j] - u'0');
      out += static_cast<char16_t>(code);
      i = hash + 1;
      continue;
    }
    out += plain[i++];
  }
  return out;
}

std::string IntToString(int value) { return std::to_string(value); }

namespace {

// Replaces %1 up to %count, and %% by one percent sign; any other percent sign stays as it is. The
// single pass never rescans inserted text, so an argument containing "%2" appears literally. The
// number is one digit, so count may be at most 9.
std::string ReplacePlaceholders(const std::string& text, const std::string* arguments, int count) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next >= '1' && next < '1' + count) {
        out += arguments[next - '1'];
        ++i;
        continue;
      }
      if (next == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Copies up to the terminating zero or the limit and returns the characters copied, without the
// terminator. A size of 0 means no limit, so the buffer must then be large enough. With terminate
// one place is reserved: size 4 and "abcdef" store "abc" and a zero, and return 3.
template <class From, class To>
size_t CopyBuffer(const From* text, To* buffer, size_t size, bool terminate) {
  if (!text || !buffer) return 0;
  const size_t limit = size == 0 ? static_cast<size_t>(-1) : (terminate ? size - 1 : size);
  size_t n = 0;
  // Only the low byte of each character survives: the wide 0x0141 is stored as 0x41, and the
  // narrow byte 0xE9 widens to 0x00E9 without sign extension.
  for (; text[n] && n < limit; ++n) buffer[n] = static_cast<To>(static_cast<std::make_unsigned_t<From>>(text[n]) & 0xFF);
  if (terminate && (size == 0 || n < size)) buffer[n] = 0;
  return n;
}

}  // namespace

std::string FormatString1(const std::string& text, const std::string& a1) { return ReplacePlaceholders(text, &a1, 1); }

std::string FormatString2(const std::string& text, const std::string& a1, const std::string& a2) {
  const std::string arguments[] = {a1, a2};
  return ReplacePlaceholders(text, arguments, 2);
}

std::string FormatString3(const std::string& text, const std::string& a1, const std::string& a2,
                          const std::string& a3) {
  const std::string arguments[] = {a1, a2, a3};
  return ReplacePlaceholders(text, arguments, 3);
}

std::string FormatMessageFromResource(UINT id, const std::vector<std::string>& arguments) {
  return FormatSystemMessage(LoadResourceString(id), arguments);
}

// Expands the message syntax of the Windows FormatMessage with string arguments: "%1!s! m" with
// "5" gives "5 m". A format between exclamation marks is skipped, not applied.
std::string FormatSystemMessage(const std::string& text, const std::vector<std::string>& arguments) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[i + 1];
    if (next >= '1' && next <= '9') {
      size_t end = i + 2;
      size_t number = static_cast<size_t>(next - '0');
      // A second digit belongs to the number, so "%10" is argument ten, never argument one
      // followed by a 0.
      if (end < text.size() && text[end] >= '0' && text[end] <= '9') number = number * 10 + (text[end++] - '0');
      if (end < text.size() && text[end] == '!') {
        size_t close = text.find('!', end + 1);
        if (close != std::string::npos) end = close + 1;
      }
      if (number <= arguments.size()) {
        out += arguments[number - 1];
      } else {
        // A placeholder without an argument stays in the text as written, its format included.
        out.append(text, i, end - i);
      }
      // One less than end, because the loop's own increment follows.
      i = end - 1;
      continue;
    }
    ++i;
    switch (next) {
      // %0 ends the message; whatever follows it is dropped.
      case '0': return out;
      case 'n': out += "\r\n"; break;
      case '%':
      case '!':
      case '.': out += next; break;
      default:
        out += '%';
        out += next;
    }
  }
  return out;
}

namespace {

// Non-null only while the hook waits for its box. It is per thread because the hook is installed
// for the calling thread alone.
thread_local HHOOK t_hMessageBoxFontHook = nullptr;

// Acts once, on the first window activated on the thread after the hook is set, which is taken to
// be the message box. By then its child controls exist, so fonts and button captions can be
// changed before the user sees them in use.
LRESULT MessageBoxFontHook(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK hook = t_hMessageBoxFontHook;
  if (code != HCBT_ACTIVATE || !hook) return CallNextHookEx(hook, code, wParam, lParam);
  HWND box = reinterpret_cast<HWND>(wParam);
  if (HFONT font = GetFontSlot(40)) {
    SendMessage(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  if (HWND yes = GetDlgItem(box, IDYES)) SetWindowText(yes, LoadResourceString(20082).c_str());
  if (HWND no = GetDlgItem(box, IDNO)) SetWindowText(no, LoadResourceString(20083).c_str());
  // Cleared to tell MessageBoxWithFont that the hook removes itself; the local copy is still
  // needed to pass the event on and to unhook.
  t_hMessageBoxFontHook = nullptr;
  LRESULT result = CallNextHookEx(hook, code, wParam, lParam);
  UnhookWindowsHookEx(hook);
  return result;
}

}  // namespace

// The hook must be in place before the call, since MessageBox returns only after the box has
// closed. If the hook cannot be set, the box appears with its normal font and captions.
int MessageBoxWithFont(HWND owner, const char* text, const char* caption, UINT style) {
  t_hMessageBoxFontHook = SetWindowsHookEx(WH_CBT, MessageBoxFontHook, nullptr, GetCurrentThreadId());
  const int pressed = MessageBox(owner, text, caption, style);
  if (HHOOK hook = t_hMessageBoxFontHook) {  // the box never activated
    t_hMessageBoxFontHook = nullptr;
    UnhookWindowsHookEx(hook);
  }
  return pressed;
}

ULONGLONG GetAvailableVirtualMemory() {
  MEMORYSTATUSEX status{};
  // The call fails unless the structure's size is filled in first; a failure is reported as 0.
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullAvailVirtual : 0;
}

size_t CopyNarrowToWideBuffer(const char* text, char16_t* buffer, size_t size, bool terminate) {
  return CopyBuffer(text, buffer, size, terminate);
}

size_t CopyWideToNarrowBuffer(const char16_t* text, char* buffer, size_t size, bool terminate) {
  return CopyBuffer(text, buffer, size, terminate);
}

// The bytes 0x0A and 0xFF give "[0a ff]". Zero length gives "[]", while a null pointer gives
// "N/A".
std::string FormatHexBytes(const BYTE* data, size_t length) {
  if (!data) return "N/A";
  std::string text = "[";
  char part[4];
  for (size_t i = 0; i < length; ++i) {
    std::snprintf(part, sizeof part, "%02x", data[i]);
    if (i) text += ' ';
    text += part;
  }
  return text + "]";
}

std::string FormatPrintableBytes(const BYTE* data, size_t length) {
  std::string text = "<";
  for (size_t i = 0; data && i < length; ++i) text += (data[i] >= 0x20 && data[i] < 0x7F) ? static_cast<char>(data[i]) : '.';
  return text + ">";
}

std::string FormatBytesHexAndText(const BYTE* data, size_t length) {
  return FormatPrintableBytes(data, length) + " " + FormatHexBytes(data, length);
}

std::string GetUtcTimestampString() {
  SYSTEMTIME st{};
  GetSystemTime(&st);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                st.wSecond);
  return text;
}

std::string FormatLogTimestamp() {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  SYSTEMTIME st{};
  GetSystemTime(&st);
  const char* month = st.wMonth >= 1 && st.wMonth <= 12 ? kMonths[st.wMonth - 1] : "???";
  char text[48];
  std::snprintf(text, sizeof text, "%02d%s %02d:%02d:%02d.%03d", st.wDay, month, st.wHour, st.wMinute, st.wSecond,
                st.wMilliseconds);
  return text;
}

// Counts whole weeks and the remaining milliseconds from 6 January 1980, 00:00. Eight days after
// that start give week 1 and 86400000 ms.
void GetGpsWeekAndMillisecondsAt(const SYSTEMTIME& utc, WORD* week, DWORD* milliseconds) {
  SYSTEMTIME epoch{};
  epoch.wYear = 1980;
  epoch.wMonth = 1;
  epoch.wDay = 6;
  FILETIME now, start;
  // A date that cannot be converted yields week 1000 and 0 ms, not an error.
  if (!SystemTimeToFileTime(&utc, &now) || !SystemTimeToFileTime(&epoch, &start)) {
    *week = 1000;
    *milliseconds = 0;
    return;
  }
  const ULONGLONG a = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  const ULONGLONG b = (static_cast<ULONGLONG>(start.dwHighDateTime) << 32) | start.dwLowDateTime;
  // The values are unsigned, so a time before the start is caught here and gives week 0 and 0 ms
  // instead of a huge difference.
  const ULONGLONG ms = a > b ? (a - b) / kTicksPerMs : 0;
  *week = static_cast<WORD>(ms / kMsPerWeek);
  *milliseconds = static_cast<DWORD>(ms % kMsPerWeek);
}

void GetGpsWeekAndMilliseconds(WORD* week, DWORD* milliseconds) {
  SYSTEMTIME st{};
  GetSystemTime(&st);
  GetGpsWeekAndMillisecondsAt(st, week, milliseconds);
}

// A kind outside 0 to 5 leaves the descriptor untouched. The precision flag affects only the
// number of decimals.
void MakeDistanceUnitsDescriptor(int kind, bool precision, CDistanceUnitsDescriptor* d) {
  struct Row {
    double factor;
    const char* label;
    int decimals;
    int precisionDecimals;
    double step;
  };
  // The kind is the index into this table, so the rows must stay in the order of the kind numbers.
  // The factor is units per metre.
  static const Row kRows[] = {{kUsSurveyFeetPerMetre, "FT", 2, 3, 0.05}, {1, "m", 3, 3, 0.01},
                              {kFeetPerMetre, "ft", 2, 3, 0.05},         {100, "cm", 1, 1, 0.01},
                              {kFeetPerMetre * 10, "(1/10 ft)", 0, 0, 0.05}, {kFeetPerMetre * 12, "in", 2, 2, 0.5}};
  if (kind < 0 || kind > 5) return;
  const Row& row = kRows[kind];
  d->m_nKind = kind;
  d->m_bImperial = kind != eMetres && kind != eCentimetres;
  d->m_dFactor = row.factor;
  d->m_strLabel = row.label;
  d->m_nDecimals = precision ? row.precisionDecimals : row.decimals;
  d->m_dStep = row.step;
}

double ConvertDistanceToMetres(double value, int kind) {
  // An unknown kind must return here, because MakeDistanceUnitsDescriptor would not fill the
  // descriptor whose factor is divided by below. 250 cm divided by 100 gives 2.5 m.
  if (value == kNoValue || kind == eMetres || kind < 0 || kind > 5) return value;
  CDistanceUnitsDescriptor d;
  MakeDistanceUnitsDescriptor(kind, false, &d);
  return value / d.m_dFactor;
}

// A factor of 0 marks the kinds that go through the tangent and have no constant factor; only kind
// 3, in degrees, has one. For a kind not listed, label, decimals and factor keep their former
// values.
void MakeSlopeUnitsDescriptor(int kind, bool precision, int extra, CSlopeUnitsDescriptor* d) {
  d->m_nKind = kind;
  d->m_nExtra = extra;
  switch (kind) {
    case 0: d->m_strLabel = ""; d->m_nDecimals = 2; d->m_dFactor = 0; break;
    case 1: d->m_strLabel = "%"; d->m_nDecimals = 1; d->m_dFactor = 0; break;
    case 2: d->m_strLabel = "%"; d->m_nDecimals = 2; d->m_dFactor = 0; break;
    case 3: d->m_strLabel = "\xC2\xB0"; d->m_nDecimals = precision ? 2 : 1; d->m_dFactor = 180 / std::numbers::pi; break;
    case 5: d->m_strLabel = ""; d->m_nDecimals = 3; d->m_dFactor = 0; break;
    default: break;
  }
}

CSlopeValueScaler::CSlopeValueScaler(int kind, bool invertSign)
    : m_nKind(kind), m_bInvertSign(invertSign), m_dFactor(180 / std::numbers::pi) {}

// The angle is in radians. For pi/4 kinds 0 and 5 give 1, kinds 1 and 2 give 100 and kind 3 gives
// 45. An unknown kind gives kNoValue.
double CSlopeValueScaler::AngleToSlope(double angle) const {
  if (angle == kNoValue) return kNoValue;
  double value;
  switch (m_nKind) {
    case 0: case 5: value = std::tan(angle); break;
    case 1: case 2: value = 100 * std::tan(angle); break;
    case 3: value = angle * m_dFactor; break;
    default: return kNoValue;
  }
  return m_bInvertSign ? -value : value;
}

double CSlopeValueScaler::SlopeToAngle(double value) const {
  if (value == kNoValue) return kNoValue;
  double angle;
  switch (m_nKind) {
    case 0: case 5: angle = std::atan(value); break;
    case 1: case 2: angle = std::atan(value / 100); break;
    case 3: angle = value / m_dFactor; break;
    default: return kNoValue;
  }
  // Negating after the conversion matches AngleToSlope, because the arc tangent of a negated value
  // is the negated angle; the two methods therefore undo each other for angles within a quarter
  // turn of zero.
  return m_bInvertSign ? -angle : angle;
}

bool IsHeadingReversed(double first, double second) {
  if (first == kNoValue || second == kNoValue) return false;
  // fmod keeps the sign of the difference, so a negative one is lifted into the range from 0 to a
  // full turn. Headings of 350 and 10 degrees give -340, then 20, which is not reversed; 10 and
  // 190 give 180, which is. Exactly a quarter turn does not count.
  double d = std::fmod(second - first, kTwoPi);
  if (d < 0) d += kTwoPi;
  return d > kHalfPi && d < 3 * kHalfPi;
}

DWORD Crc32(const BYTE* data, size_t length) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (data && length > 0) {
    // zlib takes the length as a uInt, which can be narrower than size_t, so long data goes in
    // pieces of at most 1 GiB with the running value carried over. Null or empty data gives 0.
    const uInt chunk = length > 0x40000000u ? 0x40000000u : static_cast<uInt>(length);
    crc = crc32(crc, data, chunk);
    data += chunk;
    length -= chunk;
  }
  return static_cast<DWORD>(crc);
}
