/*
 * Implements the searching, cutting, editing and formatting of a byte string held in one
 * std::string, m_s. Positions and counts from callers are checked or clamped before they become
 * size_t, because a negative int would turn into a huge offset. Null text arguments mostly act as
 * empty text. The formatting calls all end in AppendFormatV, which first rewrites the format
 * through TranslatePrintfFormat. GetBuffer and ReleaseBuffer work as a pair around direct writes
 * by the caller.
 */
#include "host/mfc/String.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/resources/ResourceModule.h"

namespace host {

// Copies the format and rewrites only the part between a % and its conversion letter. For
// "%-5I64d" it copies "%-5", turns I64 into "ll", and the next turn of the loop copies the d as
// ordinary text, giving "%-5lld". Modifiers not named here, as in "%ld", pass through the same
// way. A null format gives an empty one.
std::string TranslatePrintfFormat(const char* format) {
  std::string out;
  if (!format) return out;
  for (const char* p = format; *p;) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    out += *p++;
    // Both characters of %% are taken together; otherwise the second % would be read as the start
    // of a new conversion.
    if (*p == '%') {
      out += *p++;
      continue;
    }
    // Flags, width, precision.
    while (*p && strchr("-+ #0123456789.*'", *p)) out += *p++;
    // Length modifiers.
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      out += "ll";
      p += 3;
    } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
      p += 3;
    } else if (p[0] == 'I') {
      out += 'z';
      ++p;
    } else if ((p[0] == 'l' || p[0] == 'h') && (p[1] == 's' || p[1] == 'S')) {
      out += 's';
      p += 2;
      continue;
    } else if ((p[0] == 'l' || p[0] == 'h') && (p[1] == 'c' || p[1] == 'C')) {
      out += 'c';
      p += 2;
      continue;
    } else if (p[0] == 'w' && (p[1] == 's' || p[1] == 'c')) {
      out += p[1];
      p += 2;
      continue;
    }
    // Only the capital letters need changing here, since to the C library %S and %C mean wide
    // text, while the arguments are char.
    if (*p == 'S') {
      out += 's';
      ++p;
    } else if (*p == 'C') {
      out += 'c';
      ++p;
    }
  }
  return out;
}

}  // namespace host

int CString::CompareNoCase(const char* other) const { return Sign(strcasecmp(m_s.c_str(), other ? other : "")); }

CString CString::Left(int count) const { return CString(m_s.substr(0, static_cast<size_t>(std::clamp(count, 0, GetLength())))); }

// The count is clamped before the subtraction, which would otherwise wrap below zero for a count
// longer than the string.
CString CString::Right(int count) const {
  count = std::clamp(count, 0, GetLength());
  return CString(m_s.substr(m_s.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

// The start is clamped first, so that the room left for count cannot be negative. With 11 bytes,
// Mid(50, 2) becomes start 11, count 0, and yields an empty string.
CString CString::Mid(int first, int count) const {
  first = std::clamp(first, 0, GetLength());
  count = std::clamp(count, 0, GetLength() - first);
  return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::SpanIncluding(const char* set) const {
  return Left(static_cast<int>(strspn(m_s.c_str(), set ? set : "")));
}

CString CString::SpanExcluding(const char* set) const {
  return Left(static_cast<int>(strcspn(m_s.c_str(), set ? set : "")));
}

// A start equal to the length is allowed and simply finds no character; beyond that, or below
// zero, the answer is -1.
int CString::Find(char ch, int start) const {
  if (start < 0 || start > GetLength()) return -1;
  const size_t at = m_s.find(ch, static_cast<size_t>(start));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char* sub, int start) const {
  if (!sub || start < 0 || start > GetLength()) return -1;
  const size_t at = m_s.find(sub, static_cast<size_t>(start));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const {
  const size_t at = m_s.rfind(ch);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(const char* set) const {
  const size_t at = m_s.find_first_of(set ? set : "");
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

// The caller passes the same start back each time and tests it after the call. In ";one;;two" a
// start of 0 returns "one" and sets start to 5; the next call skips the second delimiter and
// returns "two".
CString CString::Tokenize(const char* delimiters, int& start) const {
  const std::string delims = delimiters ? delimiters : "";
  if (start < 0 || start >= GetLength()) {
    start = -1;
    return CString();
  }
  const size_t from = m_s.find_first_not_of(delims, static_cast<size_t>(start));
  if (from == std::string::npos) {
    start = -1;
    return CString();
  }
  size_t to = m_s.find_first_of(delims, from);
  if (to == std::string::npos) to = m_s.size();
  // After a last token with no delimiter behind it, start lands past the end rather than at -1, so
  // the caller still takes that token; the following call reports the end.
  start = static_cast<int>(std::min(to + 1, m_s.size() + 1));
  return CString(m_s.substr(from, to - from));
}

int CString::Replace(char from, char to) {
  int n = 0;
  for (char& c : m_s)
    if (c == from) {
      c = to;
      ++n;
    }
  return n;
}

int CString::Replace(const char* from, const char* to) {
  // An empty search text would match at every position and the loop would never finish.
  if (!from || !*from) return 0;
  const std::string f = from, t = to ? to : "";
  int n = 0;
  // The search resumes behind the inserted text, so a replacement containing the search text is
  // not replaced again: "a" to "aa" turns "aba" into "aabaa" and returns 2.
  for (size_t at = m_s.find(f); at != std::string::npos; at = m_s.find(f, at + t.size())) {
    m_s.replace(at, f.size(), t);
    ++n;
  }
  return n;
}

int CString::Remove(char ch) {
  const size_t before = m_s.size();
  std::erase(m_s, ch);
  return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, char ch) { return Insert(index, std::string(1, ch).c_str()); }

// An index below zero inserts at the front and one past the end appends.
int CString::Insert(int index, const char* text) {
  m_s.insert(static_cast<size_t>(std::clamp(index, 0, GetLength())), text ? text : "");
  return GetLength();
}

// An index outside the string or a count below one changes nothing; a count that is too large
// removes up to the end.
int CString::Delete(int index, int count) {
  if (index >= 0 && index < GetLength() && count > 0)
    m_s.erase(static_cast<size_t>(index), static_cast<size_t>(std::min(count, GetLength() - index)));
  return GetLength();
}

namespace {
constexpr const char* kSpace = " \t\r\n\v\f";
}

CString& CString::TrimLeft(const char* set) {
  // No match means every byte is in the set, or the string is empty, so everything goes.
  const size_t at = m_s.find_first_not_of(set ? set : "");
  m_s.erase(0, at == std::string::npos ? m_s.size() : at);
  return *this;
}

CString& CString::TrimRight(const char* set) {
  const size_t at = m_s.find_last_not_of(set ? set : "");
  m_s.erase(at == std::string::npos ? 0 : at + 1);
  return *this;
}

CString& CString::Trim(const char* set) { return TrimRight(set).TrimLeft(set); }
CString& CString::Trim() { return Trim(kSpace); }
CString& CString::Trim(char ch) { return Trim(std::string(1, ch).c_str()); }
CString& CString::TrimLeft() { return TrimLeft(kSpace); }
CString& CString::TrimLeft(char ch) { return TrimLeft(std::string(1, ch).c_str()); }
CString& CString::TrimRight() { return TrimRight(kSpace); }
CString& CString::TrimRight(char ch) { return TrimRight(std::string(1, ch).c_str()); }

CString& CString::MakeUpper() {
  for (char& c : m_s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return *this;
}

CString& CString::MakeLower() {
  for (char& c : m_s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(m_s.begin(), m_s.end());
  return *this;
}

// Clears the string before the arguments are read, so none of them may point into this string's
// own text.
void CString::FormatV(const char* format, va_list args) {
  m_s.clear();
  AppendFormatV(format, args);
}

void CString::AppendFormatV(const char* format, va_list args) {
  const std::string fmt = host::TranslatePrintfFormat(format);
  // The measuring pass uses up the list it is given, so it works on a copy and leaves args for the
  // writing pass.
  va_list copy;
  va_copy(copy, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int n = vsnprintf(nullptr, 0, fmt.c_str(), copy);
  va_end(copy);
  // Covers both a formatting error and an empty result; the existing text stays as it was.
  if (n <= 0) return;
  const size_t old = m_s.size();
  // One extra byte takes the terminator vsnprintf writes, and the last resize drops it. Appending
  // "-007" to "a" goes from 1 byte to 6, then back to 5.
  m_s.resize(old + static_cast<size_t>(n) + 1);
  vsnprintf(m_s.data() + old, static_cast<size_t>(n) + 1, fmt.c_str(), args);
#pragma GCC diagnostic pop
  m_s.resize(old + static_cast<size_t>(n));
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}

BOOL CString::LoadString(UINT id) {
  auto module = host::GetCurrentResourceModule();
  // Having no current module is treated like a missing id.
  const std::string* text = module ? module->FindString(id) : nullptr;
  if (!text) {
    m_s.clear();
    return FALSE;
  }
  m_s = *text;
  return TRUE;
}

LPSTR CString::GetBuffer(int minLength) {
  // Only grows. The length is minLength until ReleaseBuffer, and the added bytes are zero, which
  // lets ReleaseBuffer find the end of a shorter text.
  if (minLength > GetLength()) m_s.resize(static_cast<size_t>(minLength));
  return m_s.data();
}

LPSTR CString::GetBufferSetLength(int length) {
  m_s.resize(static_cast<size_t>(std::max(0, length)));
  return m_s.data();
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0)
    m_s.resize(strlen(m_s.c_str()));
  else
    m_s.resize(static_cast<size_t>(std::min(newLength, GetLength())));
}

int CString::StringLength(const char* text) { return text ? static_cast<int>(strlen(text)) : 0; }
