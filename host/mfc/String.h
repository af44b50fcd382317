#pragma once
// CString: a UTF-8 string over std::string with the members the program uses. Lengths and
// indexes count bytes. Format takes the MSVC printf conversions (%I64d, %I32u, %Id, %S, %hs,
// %ls, %C …), mapped to their C99 spellings before vsnprintf; strings are always char strings.

#include <algorithm>
#include <cstdarg>
#include <string>
#include <string_view>

#include "host/win/WinTypes.h"

class CString {
 public:
  CString() = default;
  CString(const char* text) : m_s(text ? text : "") {}  // NOLINT: converts as the original does
  CString(const char* text, int length) : m_s(text ? std::string(text, static_cast<size_t>(std::max(0, length))) : "") {}
  CString(const std::string& text) : m_s(text) {}  // NOLINT
  CString(std::string&& text) : m_s(std::move(text)) {}  // NOLINT
  CString(std::string_view text) : m_s(text) {}  // NOLINT
  explicit CString(char ch, int repeat = 1) : m_s(static_cast<size_t>(std::max(0, repeat)), ch) {}

  operator LPCSTR() const { return m_s.c_str(); }  // NOLINT
  LPCSTR GetString() const { return m_s.c_str(); }
  const std::string& str() const { return m_s; }
  std::string& str() { return m_s; }

  int GetLength() const { return static_cast<int>(m_s.size()); }
  bool IsEmpty() const { return m_s.empty(); }
  void Empty() { m_s.clear(); }
  // Out-of-range indexes read as '\0' and are ignored when written.
  char GetAt(int i) const { return i >= 0 && i < GetLength() ? m_s[static_cast<size_t>(i)] : '\0'; }
  void SetAt(int i, char ch) {
    if (i >= 0 && i < GetLength()) m_s[static_cast<size_t>(i)] = ch;
  }
  char operator[](int i) const { return GetAt(i); }

  CString& operator=(const char* text) {
    m_s = text ? text : "";
    return *this;
  }
  CString& operator=(const std::string& text) {
    m_s = text;
    return *this;
  }
  CString& operator=(char ch) {
    m_s.assign(1, ch);
    return *this;
  }
  CString& operator+=(const CString& other) {
    m_s += other.m_s;
    return *this;
  }
  CString& operator+=(const char* text) {
    if (text) m_s += text;
    return *this;
  }
  CString& operator+=(const std::string& text) {
    m_s += text;
    return *this;
  }
  CString& operator+=(char ch) {
    m_s += ch;
    return *this;
  }
  void Append(const char* text) { *this += text; }
  void Append(const char* text, int length) {
    if (text && length > 0) m_s.append(text, static_cast<size_t>(length));
  }
  void AppendChar(char ch) { m_s += ch; }
  void SetString(const char* text) { *this = text; }
  void SetString(const char* text, int length) { *this = CString(text, length); }

  friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
  friend CString operator+(const CString& a, const char* b) { return CString(a.m_s + (b ? b : "")); }
  friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_s); }
  friend CString operator+(const CString& a, char b) { return CString(a.m_s + b); }
  friend CString operator+(char a, const CString& b) { return CString(std::string(1, a) + b.m_s); }

  int Compare(const char* other) const { return Sign(m_s.compare(other ? other : "")); }
  int CompareNoCase(const char* other) const;
  int Collate(const char* other) const { return Compare(other); }
  int CollateNoCase(const char* other) const { return CompareNoCase(other); }
  friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
  friend bool operator==(const CString& a, const char* b) { return a.m_s == (b ? b : ""); }
  friend bool operator==(const char* a, const CString& b) { return b == a; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
  friend bool operator!=(const char* a, const CString& b) { return !(b == a); }
  friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }
  friend bool operator>(const CString& a, const CString& b) { return a.m_s > b.m_s; }
  friend bool operator<=(const CString& a, const CString& b) { return a.m_s <= b.m_s; }
  friend bool operator>=(const CString& a, const CString& b) { return a.m_s >= b.m_s; }

  // Counts are clamped to the string.
  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString SpanIncluding(const char* set) const;
  CString SpanExcluding(const char* set) const;
  // -1 when not found.
  int Find(char ch, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(const char* set) const;
  // The next token after *start, skipping leading delimiters; start becomes -1 (and the
  // result empty) when there are no more.
  CString Tokenize(const char* delimiters, int& start) const;

  // Return the number of replacements or removals; Insert and Delete return the new length.
  int Replace(char from, char to);
  int Replace(const char* from, const char* to);
  int Remove(char ch);
  int Insert(int index, char ch);
  int Insert(int index, const char* text);
  int Delete(int index, int count = 1);

  CString& Trim();
  CString& Trim(char ch);
  CString& Trim(const char* set);
  CString& TrimLeft();
  CString& TrimLeft(char ch);
  CString& TrimLeft(const char* set);
  CString& TrimRight();
  CString& TrimRight(char ch);
  CString& TrimRight(const char* set);
  // ASCII letters only: other UTF-8 text stays as it is.
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();

  void Format(const char* format, ...);
  void FormatV(const char* format, va_list args);
  void AppendFormat(const char* format, ...);
  void AppendFormatV(const char* format, va_list args);
  // From the current resource module's string table; false (the string emptied) when missing.
  BOOL LoadString(UINT id);

  // A writable buffer of at least minLength bytes (plus the terminator); ReleaseBuffer(-1) takes
  // the length up to the first '\0'.
  LPSTR GetBuffer(int minLength);
  LPSTR GetBuffer() { return GetBuffer(GetLength()); }
  LPSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);
  void FreeExtra() { m_s.shrink_to_fit(); }

  static int StringLength(const char* text);

 private:
  static int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }
  std::string m_s;
};

namespace host {
// The MSVC printf conversions rewritten for the C library: %I64 → %ll, %I32 → nothing, %I → %z,
// %S and %ls and %hs → %s, %C and %lc and %hc → %c.
std::string TranslatePrintfFormat(const char* format);
}  // namespace host
